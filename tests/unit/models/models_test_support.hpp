#pragma once

// Shared texts for the models tests: a valid user, and a manifest around any user or
// environment text, since users and environments are read inside the manifest.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "models/json_io.hpp"
#include "models/timestamp.hpp"

namespace tavrenok::models::testing {

// A JSON text read by the module's own reader, failing the test when it does not read.
inline nlohmann::json parsed(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : nlohmann::json();
}

// 2031-03-01T09:30:00Z
inline Timestamp base_time() {
  using namespace std::chrono;
  return Timestamp{sys_days{year{2031} / 3 / 1} + hours{9} + minutes{30}};
}

inline constexpr std::string_view kUserJson =
    R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"alice","role":"admin",)"
    R"("created_at":"2026-12-15T05:30:00.120Z","passphrase_fingerprint":"q83vEjRWeJCrze8SNFZ4kA==",)"
    R"("assigned_projects":[],"assigned_environments":[]})";

inline std::string manifest_with_users(std::string_view users) {
  return R"({"version":"1.0.0","created_at":"2026-12-15T05:30:00Z","users":[)" + std::string(users) +
         R"(],"projects":[],"vault_key":""})";
}

inline std::string manifest_with_environment(std::string_view environment) {
  return R"({"version":"1.0.0","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[)"
         R"({"name":"shop","environments":[)" +
         std::string(environment) + R"(],"created_at":"2026-12-15T05:30:00Z"}],"vault_key":""})";
}

inline std::string environment_with_count(std::string_view count) {
  return R"({"name":"dev","property_count":)" + std::string(count) +
         R"(,"stored_at":"2026-12-15T05:30:00Z","updated_at":"2026-12-15T05:30:00Z"})";
}

}  // namespace tavrenok::models::testing
