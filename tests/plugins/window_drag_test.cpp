/*
 * Checks drag_action. It maps a page's window request to a move, a maximize toggle, nothing or a
 * refusal. The result depends on the origin PageOrigin judges from the committed and active
 * addresses, and on whether the mouse button is held.
 */
#include "shell/plugins/window_drag.hpp"

#include <gtest/gtest.h>

#include "shell/page_origin.hpp"

namespace tavrenok::shell::plugins {
namespace {

constexpr const char* kApp = "tavrenok://localhost/";
constexpr const char* kDropped = "file:///home/u/Downloads/page.html";

// The origin comes from the bridge's own judgement of the page that is showing.
ExecutionContext origin_of(const char* committed, const char* active) {
  PageOrigin page;
  page.committed(committed);
  return page.of_call(active);
}

TEST(DragAction, AnswersOnlyTheApplicationsOwnPage) {
  struct Case {
    const char* name;
    const char* committed;
    const char* active;
    const char* request;
    bool held;
    DragAction action;
  };
  // A request acts only when both addresses are the app's; a mismatch in either direction is
  // refused. For the app page, move needs the button held, toggle-maximize does not, and an
  // unknown request gives None rather than Refuse.
  const Case cases[] = {
      {"the app page's move while the button is held", kApp, kApp, "move", true, DragAction::Move},
      {"the app page's move after the button was let go", kApp, kApp, "move", false, DragAction::None},
      {"the app page's double press", kApp, kApp, "toggle-maximize", false, DragAction::ToggleMaximize},
      {"the app page's unknown request", kApp, kApp, "close", true, DragAction::None},
      {"a dropped page's move", kDropped, kDropped, "move", true, DragAction::Refuse},
      {"a dropped page's double press", kDropped, kDropped, "toggle-maximize", false, DragAction::Refuse},
      {"a dropped page loading the app, not yet committed", kDropped, kApp, "move", true, DragAction::Refuse},
      {"the app page leaving for another", kApp, "https://example.com/", "move", true, DragAction::Refuse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drag_action(c.request, origin_of(c.committed, c.active), c.held), c.action) << c.name;
  }
}

}  // namespace
}  // namespace tavrenok::shell::plugins
