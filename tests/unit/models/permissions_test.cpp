/*
 * Checks the role rules. refusal gives nothing when a role may perform an action and the refusal
 * text otherwise; read_refusal decides from an environment's name whether a role may read it.
 */
#include "models/permissions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace tavrenok::models {
namespace {

TEST(Permissions, EachRoleAndActionGiveYesOrTheRefusalText) {
  const std::optional<std::string> yes;
  // An empty optional marks an allowed action. Each row lists its answers in kAllRoles order, so
  // adding or reordering roles means changing every row.
  const std::map<Action, std::array<std::optional<std::string>, 4>> table = {
      // Admin, Editor, Viewer, Developer
      {Action::StoreConfig,
       {yes, "Only Admin can store configs", "Only Admin can store configs", "Only Admin can store configs"}},
      {Action::UpdateConfig,
       {yes, yes, "Viewer role cannot update configs", "Developer role cannot update configs"}},
      {Action::RenameProject,
       {yes, "Only Admin can rename projects", "Only Admin can rename projects",
        "Only Admin can rename projects"}},
      {Action::DeleteEnvironment,
       {yes, "Only Admin can delete environments", "Only Admin can delete environments",
        "Only Admin can delete environments"}},
      {Action::ManageUsers,
       {yes, "Only Admin can manage users", "Only Admin can manage users", "Only Admin can manage users"}},
      {Action::ListUsers,
       {yes, "Only Admin can list users", "Only Admin can list users", "Only Admin can list users"}},
  };
  for (const auto& [action, answers] : table) {
    for (std::size_t i = 0; i < kAllRoles.size(); ++i) {
      EXPECT_EQ(refusal(kAllRoles[i], action), answers[i])
          << display_text(kAllRoles[i]) << ", action " << static_cast<int>(action);
    }
  }
}

TEST(Permissions, ReadsFollowTheRoleEnvironmentRule) {
  EXPECT_EQ(read_refusal(Role::Developer, "production"),
            "Developer role cannot access production environment");
  // Only the name "production" is refused to a Developer here; "UAT" passes.
  EXPECT_EQ(read_refusal(Role::Developer, "UAT"), std::nullopt);
  // The name is placed between "access " and " environment", so an empty name leaves two spaces.
  EXPECT_EQ(read_refusal(Role::Developer, ""), "Developer role cannot access  environment");
  for (Role role : {Role::Admin, Role::Editor, Role::Viewer}) {
    EXPECT_EQ(read_refusal(role, "production"), std::nullopt) << display_text(role);
  }
}

}  // namespace
}  // namespace tavrenok::models
