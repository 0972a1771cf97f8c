// Configuration files that anyone who can write the vault folder damaged or copied into another
// environment's folder, with a file manager and no key: each member works in a session of their own,
// and none reads through such a file what their role keeps from them. Admins and editors see it
// listed as damaged and repair it in the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "crypto/envelopes.hpp"
#include "integration/dispatch_support.hpp"
#include "models/timestamp.hpp"

namespace tavrenok {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::call;
using testing_support::config_args;
using testing_support::err;
namespace fs = std::filesystem;

const std::string kStale =
    "This configuration was changed by someone else since you opened it. Refresh to see the change; your "
    "text is kept.";

std::string damaged_text(const std::string& project, const std::string& environment) {
  return "Config " + project + " / " + environment +
         " cannot be opened: the file is damaged or belongs elsewhere";
}

json ok_value(const std::string& line) {
  const auto reply = json::parse(line);
  EXPECT_TRUE(reply.contains("ok")) << line;
  return reply.value("ok", json());
}

// The environment's object in a reply's project list, keys in the order written; null when unlisted.
ordered_json listed(const std::string& line, const std::string& project, const std::string& environment) {
  const auto reply = ordered_json::parse(line);
  const auto& value = reply.at("ok");
  const auto& projects = value.contains("projects") ? value.at("projects") : value;
  for (const auto& p : projects) {
    if (p.at("name") != project) continue;
    for (const auto& e : p.at("environments")) {
      if (e.at("name") == environment) return e;
    }
  }
  return nullptr;
}

// Whether a search's reply holds a hit in Payments / dev.
bool finds_in_payments_dev(const std::string& line) {
  const auto hits = ok_value(line);
  EXPECT_FALSE(hits.empty()) << line;  // the other configurations are still searched
  for (const auto& hit : hits) {
    if (hit.at("project") == "Payments" && hit.at("environment") == "dev") return true;
  }
  return false;
}

void write(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

// Alice (admin), eddie (editor), vera (viewer) and dev (developer), each in a session of their own.
// Payments holds production and dev, each with a password.
class DamagedConfigs : public testing_support::FourUserVault {
 protected:
  void SetUp() override {
    FourUserVault::SetUp();
    for (const auto& [project, environment, document] :
         {std::tuple{"Payments", "production", R"({"db":{"password":"prod-secret","host":"p"}})"},
          {"Payments", "dev", R"({"db":{"password":"dev-secret"}})"},
          {"Billing", "dev", R"({"db":{"password":"billing"}})"}}) {
      ASSERT_TRUE(FourUserVault::call("store_config",
                                      json::parse(config_args(project, environment, "jsonContent", document)))
                      .starts_with("{\"ok\":"));
    }
    for (const auto& [name, passphrase] :
         {std::pair{"alice", "pa"}, {"eddie", "peddie"}, {"vera", "pvera"}, {"dev", "pdev"}}) {
      const auto reply = call(name, "unlock_vault",
                              {{"vaultPath", dir.str()}, {"username", name}, {"passphrase", passphrase}});
      ASSERT_TRUE(reply.starts_with("{\"ok\":")) << reply;
    }
    dev_before = listed(call("alice", "get_session", json::object()), "Payments", "dev");
    ASSERT_FALSE(dev_before.is_null());
  }

  std::string call(const std::string& member, std::string_view cmd, const json& args) {
    return testing_support::call(sessions[member], cmd, args);
  }
  fs::path folder(const std::string& project, const std::string& environment) const {
    return dir.path() / ".vault/configs" / project / environment;
  }

  std::map<std::string, commands::AppState> sessions;
  ordered_json dev_before;  // Payments / dev in alice's list before anything was copied
};

// One copy a file manager makes, or a damage; dev's folder then holds a file that does not open, or
// an entry that belongs elsewhere.
struct Copy {
  const char* what;
  const char* from;  // below .vault/configs; nothing: the file is overwritten with text
  const char* to;
};

const Copy kCopies[] = {
    {"ProductionOverDev", "payments/production/config.enc", "payments/dev/config.enc"},
    {"AnotherProjectsDevOverDev", "billing/dev/config.enc", "payments/dev/config.enc"},
    {"TextOverDev", nullptr, "payments/dev/config.enc"},
};

class CopiedOrDamaged : public DamagedConfigs, public ::testing::WithParamInterface<Copy> {};

TEST_P(CopiedOrDamaged, NobodyReadsThroughItAdminsAndEditorsSeeItDamagedAndAnAdminsStoreReplacesIt) {
  const fs::path configs = dir.path() / ".vault/configs";
  if (GetParam().from != nullptr) {
    fs::copy_file(configs / GetParam().from, configs / GetParam().to, fs::copy_options::overwrite_existing);
  } else {
    write(configs / GetParam().to, "not a sealed file");
  }

  for (const std::string member : {"vera", "dev"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(call(member, "get_config", json::parse(config_args("Payments", "dev"))),
              err(damaged_text("Payments", "dev")));
    const auto found = call(member, "search_configs", {{"query", "password"}});
    EXPECT_FALSE(finds_in_payments_dev(found)) << found;
    if (member == "dev") {
      EXPECT_EQ(found.find("prod-secret"), std::string::npos) << found;
    }
    const auto session = call(member, "get_session", json::object());
    EXPECT_TRUE(listed(session, "Payments", "dev").is_null()) << session;
    EXPECT_EQ(session.find("damaged"), std::string::npos) << session;
  }

  for (const std::string member : {"alice", "eddie"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(call(member, "get_config", json::parse(config_args("payments", "DEV"))),
              R"({"ok":{"project":"payments","environment":"DEV","damaged":")" +
                  damaged_text("payments", "DEV") + R"(","other_versions":[]}})");
    // Listed as the list had it, marked last.
    ordered_json expected = dev_before;
    expected["damaged"] = true;
    const auto session = call(member, "get_session", json::object());
    EXPECT_EQ(listed(session, "Payments", "dev").dump(), expected.dump()) << session;
    EXPECT_FALSE(listed(session, "Payments", "production").contains("damaged")) << session;
    EXPECT_FALSE(finds_in_payments_dev(call(member, "search_configs", {{"query", "password"}})));
  }
  // The mark is in the replies only: the copy that a change writes does not hold it.
  ASSERT_TRUE(call("alice", "update_property",
                   {{"project", "Payments"},
                    {"environment", "production"},
                    {"propertyKey", "db:host"},
                    {"newValue", R"("q")"}})
                  .starts_with("{\"ok\":"));
  std::ifstream in(dir.path() / ".vault/manifest_alice.enc", std::ios::binary);
  const auto copy = crypto::decrypt(std::string(std::istreambuf_iterator<char>(in), {}), "pa");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->find("damaged"), std::string::npos);
  const auto unlocked =
      call("alice", "unlock_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}});
  EXPECT_EQ(listed(unlocked, "Payments", "dev")["damaged"], true) << unlocked;

  EXPECT_EQ(call("alice", "store_config",
                 json::parse(config_args("Payments", "dev", "jsonContent", R"({"db":{"password":"new"}})"))),
            R"({"ok":{"project":"Payments","environment":"dev","property_count":1}})");
  EXPECT_EQ(ok_value(call("dev", "get_config", json::parse(config_args("Payments", "dev"))))["data"],
            (json{{"db", {{"password", "new"}}}}));
  const auto session = call("alice", "get_session", json::object());
  EXPECT_FALSE(listed(session, "Payments", "dev").contains("damaged")) << session;
}

TEST_P(CopiedOrDamaged, AnAdminDeletesIt) {
  const fs::path configs = dir.path() / ".vault/configs";
  if (GetParam().from != nullptr) {
    fs::copy_file(configs / GetParam().from, configs / GetParam().to, fs::copy_options::overwrite_existing);
  } else {
    write(configs / GetParam().to, "not a sealed file");
  }
  // Production damaged as well: the list that the deletion replies with still marks it.
  write(folder("payments", "production") / "config.enc", "");
  ASSERT_NE(call("alice", "get_session", json::object()).find("damaged"), std::string::npos);
  const auto deleted = call("alice", "delete_environment", json::parse(config_args("Payments", "dev")));
  EXPECT_TRUE(listed(deleted, "Payments", "dev").is_null()) << deleted;
  EXPECT_EQ(listed(deleted, "Payments", "production")["damaged"], true) << deleted;
  EXPECT_FALSE(fs::exists(folder("payments", "dev")));
  EXPECT_EQ(call("alice", "delete_environment", json::parse(config_args("Payments", "production"))),
            R"({"ok":[{"name":"Billing","environments":[{"name":"dev","property_count":1,"stored_at":")" +
                models::format_rfc3339(testing_support::fixed_time()) + R"(","updated_at":")" +
                models::format_rfc3339(testing_support::fixed_time()) + R"("}],"created_at":")" +
                models::format_rfc3339(testing_support::fixed_time()) + R"("}]})");
}

INSTANTIATE_TEST_SUITE_P(Files, CopiedOrDamaged, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<Copy>& param) {
                           return std::string(param.param.what);
                         });

// A damaged config.enc beside a good conflict copy that a sync tool left: the copy is kept in its
// place in the program.
class DamagedWithAGoodCopy : public DamagedConfigs {
 protected:
  void SetUp() override {
    DamagedConfigs::SetUp();
    const fs::path config = folder("payments", "dev") / "config.enc";
    fs::copy_file(config, conflict_copy());
    std::ifstream in(config, std::ios::binary);
    const std::string whole(std::istreambuf_iterator<char>(in), {});
    write(config, whole.substr(0, whole.size() / 2));  // a transfer cut short
    const auto shown = ok_value(call("alice", "get_config", json::parse(config_args("Payments", "dev"))));
    ASSERT_EQ(shown["other_versions"].size(), 1u) << shown;
    id = shown["other_versions"][0]["id"];
  }
  fs::path conflict_copy() const {
    return folder("payments", "dev") / "config.sync-conflict-20261216-030540-HICI6EZ.enc";
  }
  json resolve(bool keep) const {
    return {{"project", "Payments"}, {"environment", "dev"}, {"id", id}, {"keep", keep}};
  }
  std::string damaged_reply(const std::string& versions) const {
    return R"({"ok":{"project":"Payments","environment":"dev","damaged":")" +
           damaged_text("Payments", "dev") + R"(","other_versions":)" + versions + "}}";
  }

  std::string id;
};

TEST_F(DamagedWithAGoodCopy, IsShownWithItsVersionToAdminsAndEditorsAndToNobodyElse) {
  const std::string time = models::format_rfc3339_offset(testing_support::fixed_time());
  const std::string versions =
      R"([{"id":")" + id + R"(","updated_at":")" + time + R"(","property_count":1}])";
  for (const std::string member : {"alice", "eddie"}) {
    EXPECT_EQ(call(member, "get_config", json::parse(config_args("Payments", "dev"))),
              damaged_reply(versions));
    const auto session = call(member, "get_session", json::object());
    const auto listed_dev = listed(session, "Payments", "dev");
    EXPECT_EQ(listed_dev["other_versions"], 1) << session;
    EXPECT_EQ(listed_dev["damaged"], true) << session;
    EXPECT_EQ(call(member, "get_config", {{"project", "Payments"}, {"environment", "dev"}, {"version", id}}),
              R"({"ok":{"project":"Payments","environment":"dev","data":{"db":{"password":"dev-secret"}},)"
              R"("flattened":{"db:password":"dev-secret"},"property_count":1,"updated_at":")" +
                  time + R"(","other_versions":)" + versions + "}}");
  }
  for (const std::string member : {"vera", "dev"}) {
    EXPECT_EQ(call(member, "get_config", json::parse(config_args("Payments", "dev"))),
              err(damaged_text("Payments", "dev")));
    EXPECT_TRUE(listed(call(member, "get_session", json::object()), "Payments", "dev").is_null());
  }
}

TEST_F(DamagedWithAGoodCopy, KeepingTheCopyRepairsIt) {
  // The page cannot have shown a time of the damaged file: a keep or a discard naming one is stale.
  const auto before = testing_support::snapshot(dir.path());
  for (bool keep : {true, false}) {
    auto args = resolve(keep);
    args["expectedUpdatedAt"] = models::format_rfc3339_offset(testing_support::fixed_time());
    EXPECT_EQ(call("alice", "resolve_version", args), err(kStale)) << keep;
  }
  EXPECT_EQ(testing_support::snapshot(dir.path()), before);

  const auto kept = ok_value(call("eddie", "resolve_version", resolve(true)));
  EXPECT_EQ(kept["data"], (json{{"db", {{"password", "dev-secret"}}}}));
  EXPECT_EQ(kept["other_versions"], json::array());
  EXPECT_FALSE(fs::exists(conflict_copy()));
  EXPECT_EQ(ok_value(call("dev", "get_config", json::parse(config_args("Payments", "dev"))))["data"],
            kept["data"]);
  const auto session = call("alice", "get_session", json::object());
  EXPECT_FALSE(listed(session, "Payments", "dev").contains("damaged")) << session;
  EXPECT_EQ(listed(session, "Payments", "dev")["other_versions"], 0) << session;
}

// A rename moves the damaged file with its folder, seals it again no more than it reads it, and the
// list it replies with keeps the mark.
TEST_F(DamagedWithAGoodCopy, ARenameMovesItAndKeepsItsMark) {
  ASSERT_EQ(listed(call("alice", "get_session", json::object()), "Payments", "dev")["damaged"], true);
  const auto renamed = call("alice", "rename_project", {{"oldName", "Payments"}, {"newName", "Ledger"}});
  EXPECT_EQ(listed(renamed, "Ledger", "dev")["damaged"], true) << renamed;
  EXPECT_FALSE(listed(renamed, "Ledger", "production").contains("damaged")) << renamed;
  const auto shown = ok_value(call("alice", "get_config", json::parse(config_args("Ledger", "dev"))));
  EXPECT_EQ(shown["damaged"], damaged_text("Ledger", "dev"));
  EXPECT_EQ(shown["other_versions"].size(), 1u);
  const auto session = call("eddie", "get_session", json::object());
  EXPECT_EQ(listed(session, "Ledger", "dev")["damaged"], true) << session;
}

TEST_F(DamagedWithAGoodCopy, DiscardingTheCopyLeavesItDamaged) {
  EXPECT_EQ(call("alice", "resolve_version", resolve(false)), damaged_reply("[]"));
  EXPECT_FALSE(fs::exists(conflict_copy()));
  EXPECT_EQ(call("alice", "resolve_version", resolve(true)),
            err("No other version of Payments / dev has this id: it may have been kept, discarded or changed "
                "since. Refresh to see the versions there are; nothing was changed."));
  const auto session = call("alice", "get_session", json::object());
  EXPECT_EQ(listed(session, "Payments", "dev")["damaged"], true) << session;
  EXPECT_EQ(listed(session, "Payments", "dev")["other_versions"], 0) << session;
}

}  // namespace
}  // namespace tavrenok
