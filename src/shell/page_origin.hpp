#pragma once

// Which page a call of the window's bridge comes from. A load changes the web view's active
// address when it starts, while the previous page keeps running its scripts until the new
// document commits; so a call counts as the application's own only when the committed page
// and the active address both are.

#include <string_view>

#include "shell/permission_grant.hpp"

namespace tavrenok::shell {

class PageOrigin {
 public:
  // A new document has committed at `uri`.
  void committed(std::string_view uri);

  ExecutionContext of_call(std::string_view active_uri) const;

 private:
  bool committed_is_app_ = false;  // nothing has committed yet
};

}  // namespace tavrenok::shell
