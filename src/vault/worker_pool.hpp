#pragma once

// Runs independent tasks (key derivations, as a rule) on a few threads and waits for all of them,
// so the calling operation stays synchronous for its caller.

#include <cstddef>
#include <functional>

namespace tavrenok::vault {

// At most the number of cores; each derivation holds 19 MiB while it runs.
std::size_t worker_count(std::size_t tasks);

// Calls task(i) for every i in [0, count), on at most worker_count(count) threads, and returns
// when all calls have returned. An exception from a task is rethrown here after the join.
void run_parallel(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace tavrenok::vault
