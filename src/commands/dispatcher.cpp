/*
 * Maps IPC command names to handlers. Each table row pairs a name with its argument keys and a
 * lambda that reads the decoded Arguments, calls the command function and turns its Result into a
 * CallReply. dispatch finds the row by exact name, decodes the body against that row's keys and
 * runs it. An unknown name gives no reply, and command_not_found_json supplies the text for that
 * case. wipe_call_body clears every string value in a JSON body, or the whole byte payload.
 */
#include "commands/dispatcher.hpp"

#include <array>
#include <span>

#include "base/command_texts.hpp"
#include "base/secret_wipe.hpp"
#include "commands/app_state.hpp"
#include "commands/arguments.hpp"
#include "commands/config_commands.hpp"
#include "commands/project_commands.hpp"
#include "commands/property_commands.hpp"
#include "commands/replies.hpp"
#include "commands/session_commands.hpp"
#include "commands/user_commands.hpp"
#include "models/json_io.hpp"

namespace tavrenok::commands {

namespace {

// A failure payload is the message encoded as a JSON string, with the success flag false.
CallReply failure(std::string_view message) { return {false, models::json_string(message)}; }

// Both overloads give the same shape: on success the value goes through reply_json. On failure a
// vault error contributes its message(), and a plain string error is sent as it is.
template <typename T>
CallReply reply_with(const Result<T, vault::VaultError>& result) {
  if (!result) return failure(result.error().message());
  return {true, reply_json(result.value())};
}

template <typename T>
CallReply reply_with(const Result<T, std::string>& result) {
  if (!result) return failure(result.error());
  return {true, reply_json(result.value())};
}

// The key tables are constexpr arrays whose names live in static storage, which is what lets
// Arguments keep string_views into them.
constexpr std::array<ArgumentKey, 0> kNoKeys{};
constexpr std::array<ArgumentKey, 1> kVaultPath{"vaultPath"};
// Keys are decoded in table order, so when several are wrong, the error names the first one listed
// here.
constexpr std::array<ArgumentKey, 3> kVaultUserPassphrase{"vaultPath", "username", "passphrase"};
// "repairMembers": an admin writes the members record anew from their own copy before the session opens.
constexpr std::array<ArgumentKey, 4> kUnlockVault{"vaultPath", "username", "passphrase",
                                                  ArgumentKey::optional_boolean_key("repairMembers")};
constexpr std::array<ArgumentKey, 2> kProjectEnvironment{"project", "environment"};
// "version": the id of another version of the configuration, to read instead of it.
constexpr std::array<ArgumentKey, 3> kGetConfig{"project", "environment",
                                                ArgumentKey::optional_key("version")};
// "expectedUpdatedAt", here and below: the "updated_at" of the configuration as the page last loaded it.
constexpr std::array<ArgumentKey, 5> kResolveVersion{"project", "environment", "id",
                                                     ArgumentKey::boolean_key("keep"),
                                                     ArgumentKey::optional_key("expectedUpdatedAt")};
// jsonContent must arrive as a string and is parsed later by read_document; a JSON object sent in
// its place fails decoding as a "map".
constexpr std::array<ArgumentKey, 3> kProjectEnvironmentJson{"project", "environment", "jsonContent"};
constexpr std::array<ArgumentKey, 4> kUpdateConfigRaw{"project", "environment", "jsonContent",
                                                      ArgumentKey::optional_key("expectedUpdatedAt")};
constexpr std::array<ArgumentKey, 4> kUpdateProperty{"project", "environment", "propertyKey", "newValue"};
constexpr std::array<ArgumentKey, 3> kDeleteProperty{"project", "environment", "propertyKey"};
constexpr std::array<ArgumentKey, 2> kRename{"oldName", "newName"};
constexpr std::array<ArgumentKey, 1> kQuery{"query"};
constexpr std::array<ArgumentKey, 3> kAddUser{"username", "role", "newPassphrase"};
constexpr std::array<ArgumentKey, 1> kUsername{"username"};

// Names match byte for byte, nothing else.
constexpr auto kCommands = std::to_array<Command>({
    {"check_vault", kVaultPath,
     [](AppState&, const Arguments& a) { return reply_with(check_vault(a["vaultPath"])); }},
    {"unlock_vault", kUnlockVault,
     [](AppState& s, const Arguments& a) {
       return reply_with(
           unlock_vault(s, a["vaultPath"], a["username"], a["passphrase"], a.flag("repairMembers")));
     }},
    {"lock_vault", kNoKeys,
     [](AppState& s, const Arguments&) {
       // Locking always reports success and answers with the JSON literal null.
       lock_vault(s);
       return CallReply{true, "null"};
     }},
    {"get_session", kNoKeys, [](AppState& s, const Arguments&) { return reply_with(get_session(s)); }},
    {"get_config", kGetConfig,
     [](AppState& s, const Arguments& a) {
       // The braces build a ConfigName from two argument views, which stay valid because the
       // Arguments outlives the call.
       return reply_with(get_config(s, {a["project"], a["environment"]}, a.optional_text("version")));
     }},
    {"store_config", kProjectEnvironmentJson,
     [](AppState& s, const Arguments& a) {
       return reply_with(store_config(s, {a["project"], a["environment"]}, a["jsonContent"]));
     }},
    {"update_property", kUpdateProperty,
     [](AppState& s, const Arguments& a) {
       return reply_with(
           update_property(s, {a["project"], a["environment"]}, a["propertyKey"], a["newValue"]));
     }},
    {"delete_property", kDeleteProperty,
     [](AppState& s, const Arguments& a) {
       return reply_with(delete_property(s, {a["project"], a["environment"]}, a["propertyKey"]));
     }},
    {"update_config_raw", kUpdateConfigRaw,
     [](AppState& s, const Arguments& a) {
       return reply_with(update_config_raw(s, {a["project"], a["environment"]}, a["jsonContent"],
                                           a.optional_text("expectedUpdatedAt")));
     }},
    {"rename_project", kRename,
     [](AppState& s, const Arguments& a) {
       return reply_with(rename_project(s, a["oldName"], a["newName"]));
     }},
    {"delete_environment", kProjectEnvironment,
     [](AppState& s, const Arguments& a) {
       return reply_with(delete_environment(s, {a["project"], a["environment"]}));
     }},
    {"init_vault", kVaultUserPassphrase,
     [](AppState& s, const Arguments& a) {
       return reply_with(init_vault(s, a["vaultPath"], a["username"], a["passphrase"]));
     }},
    {"search_configs", kQuery,
     [](AppState& s, const Arguments& a) { return reply_with(search_configs(s, a["query"])); }},
    {"add_user", kAddUser,
     [](AppState& s, const Arguments& a) {
       return reply_with(add_user(s, a["username"], a["role"], a["newPassphrase"]));
     }},
    {"remove_user", kUsername,
     [](AppState& s, const Arguments& a) { return reply_with(remove_user(s, a["username"])); }},
    {"list_users", kNoKeys, [](AppState& s, const Arguments&) { return reply_with(list_users(s)); }},
    {"resolve_version", kResolveVersion,
     [](AppState& s, const Arguments& a) {
       return reply_with(resolve_version(s, {a["project"], a["environment"]}, a["id"], a.flag("keep"),
                                         a.optional_text("expectedUpdatedAt")));
     }},
});

}  // namespace

// Exposes the same static table that dispatch searches.
std::span<const Command> command_table() { return kCommands; }

std::optional<CallReply> dispatch(AppState& state, std::string_view name, const CallBody& body) {
  for (const auto& command : kCommands) {
    // Names compare as exact bytes, so "Get_Config" matches no row.
    if (command.name != name) continue;
    auto arguments = decode_arguments(command.name, command.keys, body);
    // A decoding failure is still a reply, with success false. Only a name with no row gives
    // nullopt.
    if (!arguments) return failure(arguments.error());
    // The Arguments is destroyed when dispatch returns, which wipes its copies of any passphrases.
    return command.run(state, arguments.value());
  }
  return std::nullopt;
}

namespace {

// Iterative: a page may send arguments nested far deeper than a stack allows.
void wipe_strings(nlohmann::json& root) {
  // An explicit stack of pointers visits every node. The pointers stay valid because the JSON is
  // never resized during the walk.
  std::vector<nlohmann::json*> pending{&root};
  while (!pending.empty()) {
    auto* value = pending.back();
    pending.pop_back();
    if (value->is_string()) {
      base::wipe(value->get_ref<std::string&>());
    } else if (value->is_structured()) {
      // Iterating an object yields its values, so only string values are wiped, never object keys.
      for (auto& element : *value) pending.push_back(&element);
    }
  }
}

}  // namespace

void wipe_call_body(CallBody& body) {
  if (auto* json = std::get_if<nlohmann::json>(&body)) {
    wipe_strings(*json);
  } else {
    // A body that is not JSON is taken to be the byte vector; std::get would throw if the variant
    // held anything else.
    base::wipe(std::get<std::vector<std::uint8_t>>(body));
  }
}

std::string command_not_found_json(std::string_view name) {
  // The not-found text comes from base::command_not_found and is sent as a JSON string.
  return models::json_string(base::command_not_found(name));
}

}  // namespace tavrenok::commands
