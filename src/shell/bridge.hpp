#pragma once

// Routes each call of the page: "plugin:" names through the permission check to their
// plug-in, every other name to the program's own command handler, which only the
// application's own pages reach.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.hpp"
#include "shell/permission_grant.hpp"
#include "shell/plugin.hpp"

namespace tavrenok::shell {

// The program's own commands. Returns the reply, or nullopt for a name it does not know.
// Runs on the main thread and answers before it returns.
// The body is handed over mutable so the handler can wipe the secrets it carried once it has answered.
using CommandHandler = std::function<std::optional<Reply>(std::string_view name, CallBody& body)>;

struct CallOrigin {
  std::string window_label;
  ExecutionContext context = ExecutionContext::Remote;
};

class Bridge {
 public:
  Bridge(const PermissionAuthority& authority, CommandHandler commands, const std::vector<Plugin>& plugins);

  void handle(Call call, const CallOrigin& origin, Responder responder) const;

 private:
  const PermissionAuthority& authority_;
  CommandHandler commands_;
  const std::vector<Plugin>& plugins_;
};

std::string command_not_allowed(std::string_view name);

}  // namespace tavrenok::shell
