#include <string>
#include <type_traits>
#include <vector>

#include "base/secret_wipe.hpp"
#include "models/json_io.hpp"
#include "models/record_fields.hpp"
#include "models/secret_text.hpp"

namespace tavrenok::models {

namespace {

using ordered_json = nlohmann::ordered_json;

ordered_json value_json(const std::string& text) { return text; }
ordered_json value_json(std::uint64_t number) { return number; }
ordered_json value_json(Timestamp t) { return format_rfc3339(t); }
ordered_json value_json(Role role) { return to_ordered_json(role); }
template <detail::StoredRecord Record>
ordered_json value_json(const Record& record) {
  return to_ordered_json(record);
}

template <typename T>
ordered_json value_json(const std::vector<T>& items) {
  ordered_json list = ordered_json::array();
  for (const T& item : items) list.push_back(value_json(item));
  return list;
}

// The record's fields in order, under their names.
template <typename Record>
ordered_json record_json(const Record& record) {
  ordered_json out = ordered_json::object();
  detail::for_each_field<Record>(
      [&](const auto& field) { out[std::string(field.name)] = value_json(record.*field.member); });
  return out;
}

}  // namespace

ordered_json to_ordered_json(Role role) { return std::string(json_word(role)); }
ordered_json to_ordered_json(const User& user) { return record_json(user); }
ordered_json to_ordered_json(const EnvironmentMeta& environment) { return record_json(environment); }
ordered_json to_ordered_json(const ProjectMeta& project) { return record_json(project); }
ordered_json to_ordered_json(const VaultManifest& manifest) {
  ordered_json out = record_json(manifest);
  // A copy without a members record is written as before.
  if (manifest.members_counter == 0)
    out.erase(std::string(detail::field_name(&VaultManifest::members_counter)));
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
  detail::for_each_field<ConfigEntry>([&](const auto& field) {
    out += out.empty() ? '{' : ',';
    out += json_string(field.name);
    out += ':';
    const auto& value = entry.*field.member;
    using Value = std::remove_cvref_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, nlohmann::json>) {
      out += detail::is_field(field, &ConfigEntry::flattened) ? documents.flattened : documents.data;
    } else if constexpr (std::is_same_v<Value, Timestamp>) {
      out += json_string(format_rfc3339(value));
    } else {
      out += json_string(value);
    }
  });
  out += '}';
  return out;
}

std::string write_compact(const ConfigEntry& entry) { return write_compact(entry, write_documents(entry)); }

std::string write_pretty(const VaultManifest& manifest) {
  // The vault key goes in last, into a buffer already large enough, so that neither the
  // tree nor a reallocation leaves a copy of it behind.
  const std::string key_name(detail::field_name(&VaultManifest::vault_key));
  ordered_json tree = to_ordered_json(manifest);
  base::wipe(tree[key_name].get_ref<std::string&>());
  tree.erase(key_name);
  tree[key_name] = "";  // last, whatever follows it among the fields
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
