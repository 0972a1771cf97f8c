/*
 * Carries out the configuration commands, each inside with_open_session, so the session lock is
 * held across the vault call and the reply. The JSON document, the optional expected update time
 * and the role check are tested before the vault operation runs. Other versions are fetched after
 * it, so the reply lists what remains. A damaged configuration gets a reply with only its names,
 * the reason and its other versions, but only for users the config-change check does not refuse.
 */
#include "commands/config_commands.hpp"

#include "commands/command_checks.hpp"
#include "models/json_io.hpp"
#include "models/timestamp.hpp"

namespace tavrenok::commands {

Result<nlohmann::json, vault::VaultError> read_document(std::string_view json_content) {
  auto document = models::parse_json(json_content);
  // located() gives the reader's error with its position, which becomes the InvalidJson text.
  if (!document) return Err{vault::VaultError::invalid_json(document.error().located())};
  return std::move(document.value());
}

ConfigResponse config_response(std::string project, std::string environment, const models::ConfigEntry& entry,
                               models::DocumentTexts documents) {
  // The two trailing fields start empty. get_config and resolve_version set other_versions
  // afterwards, while update_config_raw leaves it empty.
  return ConfigResponse{
      std::move(project), std::move(environment), std::move(documents), entry.flattened.size(),
      entry.updated_at,   std::nullopt,           std::nullopt};
}

namespace {

// The "updated_at" the page showed, as a time to compare within the change.
Result<std::optional<models::Timestamp>, vault::VaultError> read_expected_updated_at(
    std::optional<std::string_view> expected_updated_at) {
  // When no expected time is given, an empty optional goes on to the vault call and nothing is
  // compared.
  if (!expected_updated_at) return std::optional<models::Timestamp>{};
  auto parsed = models::parse_rfc3339(*expected_updated_at);
  // A text that is no time is the time of no stored configuration.
  if (!parsed) return Err{vault::VaultError::changed_since_opened()};
  return std::optional<models::Timestamp>{*parsed};
}

// What a damaged configuration shows to those who may repair it: its names as the caller gave them,
// why it cannot be opened, and its other versions, one of which may be kept in its place.
Result<ConfigResponse, vault::VaultError> damaged_response(SessionState& open, vault::ConfigName name,
                                                           std::string why) {
  auto versions = open.vault.other_versions(name, open.manifest, open.actor());
  if (!versions) return pass_up(versions);
  ConfigResponse reply;
  reply.project = std::string(name.project);
  reply.environment = std::string(name.environment);
  reply.other_versions = std::move(*versions);
  reply.damaged = std::move(why);
  return reply;
}

}  // namespace

Result<ConfigResponse, vault::VaultError> get_config(AppState& state, vault::ConfigName name,
                                                     std::optional<std::string_view> version) {
  return with_open_session(state, [&](SessionState& open) -> Result<ConfigResponse, vault::VaultError> {
    auto entry = version ? open.vault.get_other_version(name, *version, open.manifest, open.actor())
                         : open.vault.get_config(name, open.manifest, open.actor());
    // A damaged configuration is answered with a repair reply only for users refuse_config_change
    // lets through; for anyone else the DamagedConfig error is passed up unchanged.
    if (!entry && entry.error().kind() == vault::VaultErrorKind::DamagedConfig &&
        !refuse_config_change(open.user)) {
      return damaged_response(open, name, entry.error().message());
    }
    if (!entry) return pass_up(entry);
    // Other versions are listed both for a read of the current configuration and for a read of
    // another version.
    auto versions = open.vault.other_versions(name, open.manifest, open.actor());
    if (!versions) return pass_up(versions);
    auto documents = models::write_documents(*entry);
    auto reply = config_response(entry->project, entry->environment, *entry, std::move(documents));
    reply.other_versions = std::move(*versions);
    return reply;
  });
}

Result<ConfigResponse, vault::VaultError> resolve_version(
    AppState& state, vault::ConfigName name, std::string_view id, bool keep,
    std::optional<std::string_view> expected_updated_at) {
  return with_open_session(state, [&](SessionState& open) -> Result<ConfigResponse, vault::VaultError> {
    // The role check comes first, so a refused user gets the refusal even when the expected time
    // is malformed.
    if (auto refusal = refuse_config_change(open.user)) return Err{std::move(*refusal)};
    auto expected = read_expected_updated_at(expected_updated_at);
    if (!expected) return pass_up(expected);
    auto resolved = open.vault.resolve_version(name, id, keep, open.manifest, open.actor(), *expected);
    if (!resolved) return pass_up(resolved);
    // When the outcome is damaged, the reply carries the standard damaged-config message built
    // from the caller's names instead of an error.
    if (resolved->damaged) {
      return damaged_response(
          open, name,
          vault::VaultError::damaged_config(std::string(name.project), std::string(name.environment))
              .message());
    }
    auto versions = open.vault.other_versions(name, open.manifest, open.actor());
    if (!versions) return pass_up(versions);
    // Here the names come from the resolved entry, whereas update_config_raw replies under the
    // caller's names.
    auto reply = config_response(resolved->entry.project, resolved->entry.environment, resolved->entry,
                                 std::move(resolved->documents));
    reply.other_versions = std::move(*versions);
    return reply;
  });
}

Result<StoreResponse, vault::VaultError> store_config(AppState& state, vault::ConfigName name,
                                                      std::string_view json_content) {
  return with_open_session(state, [&](SessionState& open) -> Result<StoreResponse, vault::VaultError> {
    // No role check and no object-root rule apply here; any JSON value is handed to the vault
    // operation, which decides who may store.
    auto document = read_document(json_content);
    if (!document) return pass_up(document);
    auto stored = open.vault.store_config(name, std::move(document.value()), open.manifest, open.actor());
    if (!stored) return pass_up(stored);
    // The reply carries the count of flattened entries, not the document.
    return StoreResponse{stored->entry.project, stored->entry.environment, stored->entry.flattened.size()};
  });
}

Result<ConfigResponse, vault::VaultError> update_config_raw(
    AppState& state, vault::ConfigName name, std::string_view json_content,
    std::optional<std::string_view> expected_updated_at) {
  return with_open_session(state, [&](SessionState& open) -> Result<ConfigResponse, vault::VaultError> {
    if (auto refusal = refuse_config_change(open.user)) return Err{std::move(*refusal)};
    auto document = read_document(json_content);
    if (!document) return pass_up(document);
    // Only this path demands an object root, so a scalar or array from the advanced edit fails
    // here before the expected time is read.
    if (!document->is_object()) {
      return Err{vault::VaultError::invalid_json("Advanced edit requires a JSON object at the root")};
    }
    // Because the expected time is read after the document, a bad document is reported before a
    // malformed time.
    auto expected = read_expected_updated_at(expected_updated_at);
    if (!expected) return pass_up(expected);
    auto stored =
        open.vault.replace_config(name, std::move(document.value()), open.manifest, open.actor(), *expected);
    if (!stored) return pass_up(stored);
    return config_response(std::string(name.project), std::string(name.environment), stored->entry,
                           std::move(stored->documents));
  });
}

}  // namespace tavrenok::commands
