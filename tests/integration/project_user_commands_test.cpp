// Project, search and user commands through the dispatcher in-process.

#include <gtest/gtest.h>

#include "integration/dispatch_support.hpp"

namespace tavrenok {
namespace {

using testing_support::config_args;
using testing_support::err;

// Session and project listings show the time with "Z". get_config shows it as "+00:00", as the
// RenameProject test expects.
const std::string kT = "2031-03-01T09:30:12.345678Z";

// environment("dev", 2) gives {"name":"dev","property_count":2,"stored_at":kT,"updated_at":kT}, in
// the order the replies use.
std::string environment(const std::string& name, int count) {
  return R"({"name":")" + name + R"(","property_count":)" + std::to_string(count) + R"(,"stored_at":")" + kT +
         R"(","updated_at":")" + kT + R"("})";
}

// The projects as "get_session" lists them: each environment also counts its other versions.
std::string with_version_counts(std::string projects, int count = 0) {
  // end matches only the close of an environment entry, since project entries end with created_at.
  const std::string end = R"("updated_at":")" + std::string(kT) + R"("})";
  const std::string counted =
      R"("updated_at":")" + std::string(kT) + R"(","other_versions":)" + std::to_string(count) + "}";
  // The search resumes after the inserted text, so a listing with two environments gets
  // ",\"other_versions\":0" in each, once.
  for (auto at = projects.find(end); at != std::string::npos; at = projects.find(end, at + counted.size())) {
    projects.replace(at, end.size(), counted);
  }
  return projects;
}

std::string project(const std::string& name, const std::string& environments) {
  return R"({"name":")" + name + R"(","environments":[)" + environments + R"(],"created_at":")" + kT +
         R"("})";
}

std::string user(const std::string& name, const std::string& role) {
  return R"({"id":"<ID>","username":")" + name + R"(","role":")" + role + R"(","created_at":")" + kT +
         R"(","passphrase_fingerprint":"<FP>","assigned_projects":[],"assigned_environments":[]})";
}

std::string ok(const std::string& value) { return "{\"ok\":" + value + "}"; }

class ProjectUserCommands : public testing_support::FourUserVault {
 protected:
  void SetUp() override {
    FourUserVault::SetUp();
    // Payments/dev has two leaves (db:host and Port); production and uat have one each. That gives
    // the counts in payments and billing below.
    for (const auto& [p, e, doc] : {std::tuple{"Payments", "dev", R"({"db":{"host":"d"},"Port":1})"},
                                    {"Payments", "production", R"({"db":{"host":"p"}})"},
                                    {"Billing", "uat", R"({"dbname":"b"})"}}) {
      ASSERT_TRUE(call("store_config", nlohmann::json::parse(config_args(p, e, "jsonContent", doc)))
                      .starts_with("{\"ok\":"));
    }
  }

  const std::string payments =
      project("Payments", environment("dev", 2) + "," + environment("production", 1));
  const std::string billing = project("Billing", environment("uat", 1));
};

// oldName is matched without regard to case and newName is trimmed. The reply lists every project,
// with Settlements still first. In get_config data, "Port" sorts before "db".
TEST_F(ProjectUserCommands, RenameProject) {
  const std::string renamed =
      project("Settlements", environment("dev", 2) + "," + environment("production", 1)) + "," + billing;
  run({
      {"rename_project", R"({"oldName":"payments","newName":"  Settlements "})", ok("[" + renamed + "]")},
      {"get_session", "{}",
       ok(R"({"user":)" + user("alice", "admin") + R"(,"projects":[)" + with_version_counts(renamed) + "]}")},
      {"get_config", config_args("settlements", "dev"),
       R"({"ok":{"project":"Settlements","environment":"dev","data":{"Port":1,"db":{"host":"d"}},)"
       R"("flattened":{"Port":1,"db:host":"d"},"property_count":2,"updated_at":"2031-03-01T09:30:12.345678+00:00",)"
       R"("other_versions":[]}})"},
  });
  sign_in("eddie");
  const auto before = call("get_session", nlohmann::json::object());
  run({{"rename_project", R"({"oldName":"Billing","newName":"Other"})",
        err("Access denied: Only Admin can rename projects")}});
  // The editor's refused rename leaves the session reply byte for byte the same.
  EXPECT_EQ(call("get_session", nlohmann::json::object()), before);
}

TEST_F(ProjectUserCommands, DeleteEnvironment) {
  // Deleting Billing's only environment drops Billing from the list. Each reply lists the projects
  // that remain.
  run({
      {"delete_environment", config_args("Billing", "UAT"), ok("[" + payments + "]")},
      {"delete_environment", config_args("Payments", "dev"),
       ok("[" + project("Payments", environment("production", 1)) + "]")},
      {"get_config", config_args("Payments", "dev"), err("Config not found: Payments/dev")},
  });
  sign_in("vera");
  run({{"delete_environment", config_args("Payments", "production"),
        err("Access denied: Only Admin can delete environments")}});
}

TEST_F(ProjectUserCommands, SearchConfigs) {
  const std::string dev_host = R"({"project":"Payments","environment":"dev","key":"db:host","value":"d"})";
  const std::string dev_port = R"({"project":"Payments","environment":"dev","key":"Port","value":1})";
  const std::string prod_host =
      R"({"project":"Payments","environment":"production","key":"db:host","value":"p"})";
  const std::string uat_name = R"({"project":"Billing","environment":"uat","key":"dbname","value":"b"})";
  // An empty query matches every key. "DB" matches db:host and dbname regardless of case. Within
  // dev, Port comes before db:host.
  run({
      {"search_configs", R"({"query":""})",
       ok("[" + dev_port + "," + dev_host + "," + prod_host + "," + uat_name + "]")},
      {"search_configs", R"({"query":"DB"})", ok("[" + dev_host + "," + prod_host + "," + uat_name + "]")},
      {"search_configs", R"({"query":"nothing"})", ok("[]")},
  });
  // A copy written before the stores would list no project, so the developer is added after them.
  ASSERT_TRUE(call("add_user", {{"username", "dana"}, {"role", "developer"}, {"newPassphrase", "pdana"}})
                  .starts_with("{\"ok\":"));
  sign_in("dana");
  // The developer's results hold dev and uat but not production.
  run({{"search_configs", R"({"query":"db"})", ok("[" + dev_host + "," + uat_name + "]")}});
}

TEST_F(ProjectUserCommands, AddUserReadsTheRoleText) {
  // Role text is read regardless of case, and user names are stored in lower case ("Zoe" becomes
  // "zoe"). So "zoe" then collides as already existing.
  run({
      {"add_user", R"({"username":"Zoe","role":"VIEWER","newPassphrase":"pzoe"})", ok(user("zoe", "viewer"))},
      {"add_user", R"({"username":"Yan","role":"DeVeLoPeR","newPassphrase":"py"})",
       ok(user("yan", "developer"))},
      {"add_user", R"({"username":"x","role":"Super User","newPassphrase":"px"})",
       err("Access denied: Invalid role: Super User")},
      {"add_user", R"({"username":"zoe","role":"admin","newPassphrase":"pz2"})",
       err("User already exists: zoe")},
  });
  sign_in("eddie");
  // For eddie an unknown role is reported before the permission check, while a valid role gets the
  // "Only Admin" refusal.
  run({
      {"add_user", R"({"username":"x","role":"ADMINS","newPassphrase":"px"})",
       err("Access denied: Invalid role: ADMINS")},
      {"add_user", R"({"username":"x","role":"Admin","newPassphrase":"px"})",
       err("Access denied: Only Admin can manage users")},
  });
  sign_in("zoe");
  EXPECT_TRUE(call("get_session", nlohmann::json::object()).starts_with(R"({"ok":{"user":{"id":)"));
}

TEST_F(ProjectUserCommands, ListAndRemoveUsers) {
  const std::string four = user("alice", "admin") + "," + user("eddie", "editor") + "," +
                           user("vera", "viewer") + "," + user("dev", "developer");
  // list_users ignores extra arguments and lists users in the order they were added. After its
  // first removal, vera can neither be removed again nor unlock.
  run({
      {"list_users", R"({"ignored":[1]})", ok(R"({"users":[)" + four + "]}")},
      {"add_user", R"({"username":"zoe","role":"editor","newPassphrase":"pz"})", ok(user("zoe", "editor"))},
      {"list_users", "{}", ok(R"({"users":[)" + four + "," + user("zoe", "editor") + "]}")},
      {"remove_user", R"({"username":"vera"})", ok("null")},
      {"remove_user", R"({"username":"vera"})", err("User not found: vera")},
      {"list_users", "{}",
       ok(R"({"users":[)" + user("alice", "admin") + "," + user("eddie", "editor") + "," +
          user("dev", "developer") + "," + user("zoe", "editor") + "]}")},
      {"unlock_vault", R"({"vaultPath":"{V}","username":"vera","passphrase":"pvera"})",
       err("User not found: vera")},
  });
  // Editor and developer are refused both listing and removing.
  for (const auto& [name, role] : {std::pair{"eddie", "editor"}, {"dev", "developer"}}) {
    sign_in(name);
    run({{"list_users", "{}", err("Access denied: Only Admin can list users")},
         {"remove_user", R"({"username":"zoe"})", err("Access denied: Only Admin can manage users")}});
  }
}

}  // namespace
}  // namespace tavrenok
