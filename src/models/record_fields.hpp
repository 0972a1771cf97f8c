#pragma once

// Internal to the models module: each stored record's fields, in the order of its array form and
// under the names of its object form. The reader, the writer and the entry summary all go by these
// tables, so a field's name and place are written once.

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "models/config_entry.hpp"
#include "models/records.hpp"

namespace tavrenok::models::detail {

template <typename Record, typename Value>
struct Field {
  using value_type = Value;
  std::string_view name;
  Value Record::*member;
};

template <typename Record, typename Value>
constexpr Field<Record, Value> field(std::string_view name, Value Record::*member) {
  return {name, member};
}

// `name` is the record's name in messages; with `last_optional` a record may lack the last field of
// its array form (the manifest's vault key, absent from the per-user form). The last `object_only`
// fields are keys of the object form only, which older programs wrote without: they may be absent,
// and the array form holds none of them.
template <typename Record>
struct RecordFields;

template <>
struct RecordFields<User> {
  static constexpr std::string_view name = "User";
  static constexpr bool last_optional = false;
  static constexpr std::size_t object_only = 0;
  static constexpr auto fields = std::tuple{field("id", &User::id),
                                            field("username", &User::username),
                                            field("role", &User::role),
                                            field("created_at", &User::created_at),
                                            field("passphrase_fingerprint", &User::passphrase_fingerprint),
                                            field("assigned_projects", &User::assigned_projects),
                                            field("assigned_environments", &User::assigned_environments)};
};

template <>
struct RecordFields<EnvironmentMeta> {
  static constexpr std::string_view name = "EnvironmentMeta";
  static constexpr bool last_optional = false;
  static constexpr std::size_t object_only = 0;
  static constexpr auto fields = std::tuple{
      field("name", &EnvironmentMeta::name), field("property_count", &EnvironmentMeta::property_count),
      field("stored_at", &EnvironmentMeta::stored_at), field("updated_at", &EnvironmentMeta::updated_at)};
};

template <>
struct RecordFields<ProjectMeta> {
  static constexpr std::string_view name = "ProjectMeta";
  static constexpr bool last_optional = false;
  static constexpr std::size_t object_only = 0;
  static constexpr auto fields =
      std::tuple{field("name", &ProjectMeta::name), field("environments", &ProjectMeta::environments),
                 field("created_at", &ProjectMeta::created_at)};
};

template <>
struct RecordFields<VaultManifest> {
  static constexpr std::string_view name = "VaultManifest";
  static constexpr bool last_optional = true;
  static constexpr std::size_t object_only = 1;
  static constexpr auto fields = std::tuple{field("version", &VaultManifest::version),
                                            field("created_at", &VaultManifest::created_at),
                                            field("users", &VaultManifest::users),
                                            field("projects", &VaultManifest::projects),
                                            field("vault_key", &VaultManifest::vault_key),
                                            field("members_counter", &VaultManifest::members_counter)};
};

template <>
struct RecordFields<ConfigEntry> {
  static constexpr std::string_view name = "ConfigEntry";
  static constexpr bool last_optional = false;
  static constexpr std::size_t object_only = 0;
  static constexpr auto fields =
      std::tuple{field("project", &ConfigEntry::project),     field("environment", &ConfigEntry::environment),
                 field("data", &ConfigEntry::data),           field("flattened", &ConfigEntry::flattened),
                 field("stored_at", &ConfigEntry::stored_at), field("updated_at", &ConfigEntry::updated_at)};
};

template <typename Record>
concept StoredRecord = requires {
  RecordFields<Record>::fields;
};

template <typename Record>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(RecordFields<Record>::fields)>;

// The names in field order.
template <typename Record>
inline constexpr auto kFieldNames = std::apply(
    [](const auto&... fields) { return std::array<std::string_view, sizeof...(fields)>{fields.name...}; },
    RecordFields<Record>::fields);

// Calls `visit` with each field in order.
template <typename Record, typename Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply([&](const auto&... fields) { (visit(fields), ...); }, RecordFields<Record>::fields);
}

// What `visit` gives for the field at `index`, which must be below kFieldCount.
template <typename Record, std::size_t I = 0, typename Visit>
constexpr decltype(auto) visit_field(std::size_t index, Visit&& visit) {
  if constexpr (I + 1 < kFieldCount<Record>) {
    if (index != I) return visit_field<Record, I + 1>(index, std::forward<Visit>(visit));
  }
  return visit(std::get<I>(RecordFields<Record>::fields));
}

template <typename Record, typename Value, typename Other>
constexpr bool is_field(const Field<Record, Other>& field, Value Record::*member) {
  if constexpr (std::is_same_v<Value, Other>) {
    return field.member == member;
  } else {
    return false;
  }
}

// The place of `member` among its record's fields.
template <typename Record, typename Value>
constexpr std::size_t field_index(Value Record::*member) {
  std::size_t index = 0;
  std::size_t found = kFieldCount<Record>;
  for_each_field<Record>([&](const auto& field) {
    if (is_field(field, member)) found = index;
    ++index;
  });
  return found;
}

template <typename Record, typename Value>
constexpr std::string_view field_name(Value Record::*member) {
  return kFieldNames<Record>[field_index(member)];
}

}  // namespace tavrenok::models::detail
