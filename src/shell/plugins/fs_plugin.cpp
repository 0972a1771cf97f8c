/*
 * Registers the file-system commands. Each handler checks its path against the call's scope and
 * parses its options on the main thread, then does the file work on a background thread and
 * answers from there. Most commands go through path_command, which reads "path" and "options" from
 * the argument object; write_text_file instead takes its text as the body and its path and options
 * from headers. Results and errors become Reply values through the small converters at the top.
 */
#include "shell/plugins/fs_plugin.hpp"

#include <glib.h>

#include <filesystem>
#include <memory>

#include "base/secret_wipe.hpp"
#include "shell/glib_owner.hpp"
#include "shell/plugins/background_work.hpp"
#include "shell/plugins/call_arguments.hpp"
#include "shell/plugins/fs_operations.hpp"
#include "shell/plugins/fs_options.hpp"
#include "shell/plugins/fs_path.hpp"

namespace tavrenok::shell::plugins {

namespace {

using Json = nlohmann::json;
using Path = std::filesystem::path;

Reply null_or_error(const Status<std::string>& status) {
  // Success carries the JSON null, so the page's promise resolves with null.
  return status ? Reply::success_json("null") : Reply::error_text(status.error());
}

Reply bytes_or_error(Result<std::vector<std::uint8_t>, std::string> bytes) {
  return bytes ? Reply::success_bytes(std::move(*bytes)) : Reply::error_text(bytes.error());
}

Reply entries_or_error(const Path& folder, const Result<std::vector<DirectoryEntry>, std::string>& entries) {
  if (!entries) {
    return Reply::error_text(entries.error());
  }
  Json list = Json::array();
  for (const DirectoryEntry& entry : *entries) {
    list.push_back({{"name", entry.name},
                    {"isDirectory", entry.is_directory},
                    {"isFile", entry.is_file},
                    {"isSymlink", entry.is_symlink}});
  }
  // dump refuses text that is not valid UTF-8 by throwing type_error.
  try {
    return Reply::success_json(list.dump());
  } catch (const Json::type_error&) {
    // A name the page could not send back unchanged would name another file.
    return Reply::error_text("Cannot read folder " + folder.string() + ": an entry's name is not UTF-8 text");
  }
}

// The reply of `work`, computed on the worker thread, answers the call.
void answer_in_background(Responder responder, std::function<Reply()> work) {
  // std::function needs a copyable callable; sharing the responder gives that without copying it.
  auto shared = std::make_shared<Responder>(std::move(responder));
  run_in_background([shared, work = std::move(work)] { shared->respond(work()); });
}

// A command whose arguments are {path, options}: both are checked on the main thread, the
// file work runs in the background.
using PathWork = std::function<Reply(const Path&, const FsOptions&)>;

PluginHandler path_command(PathWork work) {
  return [work = std::move(work)](const PluginCall& call, Responder responder) {
    auto text = text_argument(call, "path");
    if (!text) {
      return responder.reject(text.error());
    }
    // The scope is tested on the resolved, normalized path, before any options are read.
    auto path = resolve_scoped_path(*text, call.scope);
    if (!path) {
      return responder.reject(path.error());
    }
    auto options = parse_fs_options(member_or_null(call, "options"));
    if (!options) {
      return responder.reject(options.error());
    }
    answer_in_background(std::move(responder),
                         [work, path = std::move(*path), options = *options] { return work(path, options); });
  };
}

// The header value is returned as given; any decoding is left to the caller.
Result<std::string, std::string> header(const PluginCall& call, const char* name) {
  const auto it = call.headers.find(name);
  if (it == call.headers.end()) {
    return Err{"Missing header \"" + std::string(name) + "\" of " + call.key};
  }
  return it->second;
}

void write_text_file(PluginCall call, Responder responder) {
  // The text arrives as raw bytes in the body, not as JSON.
  auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.body);
  if (bytes == nullptr) {
    return responder.reject("Invalid arguments of " + call.key + ": expected the text's bytes as the body");
  }
  auto encoded = header(call, "path");
  if (!encoded) {
    return responder.reject(encoded.error());
  }
  // The path header is URI-encoded; g_uri_unescape_string gives null for an escape it cannot
  // decode.
  const GCharPtr decoded(g_uri_unescape_string(encoded->c_str(), nullptr));
  if (!decoded) {
    return responder.reject("Invalid header \"path\" of " + call.key + ": not a URI-encoded path");
  }
  auto path = resolve_scoped_path(decoded.get(), call.scope);
  if (!path) {
    return responder.reject(path.error());
  }
  const auto options_text = call.headers.find("options");
  // No header means null options, and so every default; parsing without exceptions marks bad text
  // as discarded.
  const Json options_json =
      options_text == call.headers.end() ? Json() : Json::parse(options_text->second, nullptr, false);
  if (options_json.is_discarded()) {
    return responder.reject("Invalid header \"options\" of " + call.key + ": not JSON");
  }
  auto options = parse_fs_options(options_json);
  if (!options) {
    return responder.reject(options.error());
  }
  answer_in_background(std::move(responder),
                       [path = std::move(*path), write = options->write, text = std::move(*bytes)]() mutable {
                         Reply reply = null_or_error(write_file_bytes(path, text, write));
                         // An export is a decrypted configuration.
                         base::wipe(text);
                         return reply;
                       });
}

}  // namespace

Plugin fs_plugin() {
  Plugin plugin;
  plugin.name = "fs";
  // The two reads differ only in the UTF-8 check of read_text_file_bytes.
  plugin.commands["read_text_file"] = path_command(
      [](const Path& path, const FsOptions&) { return bytes_or_error(read_text_file_bytes(path)); });
  plugin.commands["read_file"] =
      path_command([](const Path& path, const FsOptions&) { return bytes_or_error(read_file_bytes(path)); });
  // Registered directly, since its path comes from a header rather than from the argument object.
  plugin.commands["write_text_file"] = write_text_file;
  plugin.commands["exists"] = path_command([](const Path& path, const FsOptions&) {
    // The answer is the JSON literal true or false; a dangling link counts as existing, since the
    // link itself is tested, and a failed check counts as false.
    return Reply::success_json(path_exists(path) ? "true" : "false");
  });
  plugin.commands["mkdir"] = path_command([](const Path& path, const FsOptions& options) {
    return null_or_error(make_directory(path, options.recursive, options.mode));
  });
  plugin.commands["read_dir"] = path_command(
      [](const Path& path, const FsOptions&) { return entries_or_error(path, read_directory(path)); });
  plugin.commands["remove"] = path_command([](const Path& path, const FsOptions& options) {
    return null_or_error(remove_path(path, options.recursive));
  });
  return plugin;
}

}  // namespace tavrenok::shell::plugins
