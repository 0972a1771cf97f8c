#pragma once

// OpenSSL reports failures on a thread-local queue; this turns them into one error text.

#include <string>
#include <string_view>

namespace tavrenok::crypto::detail {

// The reason of the earliest queued error, or `fallback` when none is queued; empties the queue.
std::string take_openssl_error(std::string_view fallback);

}  // namespace tavrenok::crypto::detail
