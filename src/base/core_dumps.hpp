#pragma once

// The process's memory holds passphrases, vault keys and decrypted documents: none of it may
// end up in a core file or be read by another process of the same user.

namespace tavrenok::base {

// No core file is written for this process or the programs it starts, and it is no longer
// dumpable: its /proc files and ptrace are closed to anyone without the ptrace capability.
// False when either could not be set; called first thing, before any secret is read.
bool disable_core_dumps() noexcept;

}  // namespace tavrenok::base
