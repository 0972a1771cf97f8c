#pragma once

// The file-system plug-in "fs". Every path must be absolute (or a "file:" address) and
// within the plug-in's global scope; the work runs on the plug-ins' worker thread.
//
//   read_text_file {path, options}   -> the file's bytes; fails unless they are UTF-8 text
//   read_file      {path, options}   -> the file's bytes
//   write_text_file  body: the text's bytes; headers "path" (URI-encoded) and "options"
//                    (JSON text: append, create, createNew, mode) -> null; the file is
//                    replaced atomically
//   exists   {path, options}                      -> true or false
//   mkdir    {path, options: {recursive, mode}}   -> null
//   read_dir {path, options} -> [{name, isDirectory, isFile, isSymlink}], by name
//   remove   {path, options: {recursive}}         -> null

#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

Plugin fs_plugin();

}  // namespace tavrenok::shell::plugins
