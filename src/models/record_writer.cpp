#include <string>

#include "base/secret_wipe.hpp"
#include "models/json_io.hpp"
#include "models/secret_text.hpp"

namespace tavrenok::models {

namespace {

using ordered_json = nlohmann::ordered_json;

ordered_json timestamp_json(Timestamp t) { return format_rfc3339(t); }

template <typename T>
ordered_json list_json(const std::vector<T>& items) {
  ordered_json list = ordered_json::array();
  for (const T& item : items) list.push_back(to_ordered_json(item));
  return list;
}

ordered_json string_list_json(const std::vector<std::string>& items) {
  ordered_json list = ordered_json::array();
  for (const std::string& item : items) list.push_back(item);
  return list;
}

}  // namespace

ordered_json to_ordered_json(Role role) { return std::string(json_word(role)); }

ordered_json to_ordered_json(const User& user) {
  ordered_json out = ordered_json::object();
  out["id"] = user.id;
  out["username"] = user.username;
  out["role"] = to_ordered_json(user.role);
  out["created_at"] = timestamp_json(user.created_at);
  out["passphrase_fingerprint"] = user.passphrase_fingerprint;
  out["assigned_projects"] = string_list_json(user.assigned_projects);
  out["assigned_environments"] = string_list_json(user.assigned_environments);
  return out;
}

ordered_json to_ordered_json(const EnvironmentMeta& environment) {
  ordered_json out = ordered_json::object();
  out["name"] = environment.name;
  out["property_count"] = environment.property_count;
  out["stored_at"] = timestamp_json(environment.stored_at);
  out["updated_at"] = timestamp_json(environment.updated_at);
  return out;
}

ordered_json to_ordered_json(const ProjectMeta& project) {
  ordered_json out = ordered_json::object();
  out["name"] = project.name;
  out["environments"] = list_json(project.environments);
  out["created_at"] = timestamp_json(project.created_at);
  return out;
}

ordered_json to_ordered_json(const VaultManifest& manifest) {
  ordered_json out = ordered_json::object();
  out["version"] = manifest.version;
  out["created_at"] = timestamp_json(manifest.created_at);
  out["users"] = list_json(manifest.users);
  out["projects"] = list_json(manifest.projects);
  out["vault_key"] = manifest.vault_key;
  return out;
}

std::string write_compact(const User& user) { return dump_compact(to_ordered_json(user)); }

std::string write_compact(const ProjectMeta& project) { return dump_compact(to_ordered_json(project)); }

DocumentTexts write_documents(const ConfigEntry& entry) {
  return {dump_compact(entry.data), entry.flattened.is_object() ? dump_compact(entry.flattened) : "{}"};
}

std::string write_compact(const ConfigEntry& entry, const DocumentTexts& documents) {
  // Assembled by hand so that the document is written without a copy into an ordered tree.
  std::string out;
  out.reserve(documents.data.size() + documents.flattened.size() + 256);
  out += "{\"project\":";
  out += json_string(entry.project);
  out += ",\"environment\":";
  out += json_string(entry.environment);
  out += ",\"data\":";
  out += documents.data;
  out += ",\"flattened\":";
  out += documents.flattened;
  out += ",\"stored_at\":";
  out += json_string(format_rfc3339(entry.stored_at));
  out += ",\"updated_at\":";
  out += json_string(format_rfc3339(entry.updated_at));
  out += '}';
  return out;
}

std::string write_compact(const ConfigEntry& entry) { return write_compact(entry, write_documents(entry)); }

std::string write_pretty(const VaultManifest& manifest) {
  // The vault key goes in last, into a buffer already large enough, so that neither the
  // tree nor a reallocation leaves a copy of it behind.
  ordered_json tree = to_ordered_json(manifest);
  base::wipe(tree["vault_key"].get_ref<std::string&>());
  tree["vault_key"] = "";
  std::string text = tree.dump(2, ' ', false, ordered_json::error_handler_t::replace);
  constexpr std::string_view kTail = "\"\"\n}";  // the empty key's quotes and the closing brace
  std::string out;
  out.reserve(text.size() + detail::json_string_bound(manifest.vault_key));
  out.append(text, 0, text.size() - kTail.size());
  detail::append_json_string(out, manifest.vault_key);
  out += "\n}";
  return out;
}

}  // namespace tavrenok::models
