#pragma once

// Routes each call of the page: "plugin:" names through the permission check to their
// plug-in, on the main loop; every other name to the program's own command handler on the
// command worker, which only the application's own pages reach.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.hpp"
#include "shell/command_worker.hpp"
#include "shell/permission_grant.hpp"
#include "shell/plugin.hpp"

namespace tavrenok::shell {

struct CallOrigin {
  std::string window_label;
  ExecutionContext context = ExecutionContext::Remote;
};

class Bridge {
 public:
  Bridge(const PermissionAuthority& authority, CommandHandler commands, const std::vector<Plugin>& plugins);

  void handle(Call call, const CallOrigin& origin, Responder responder) const;

  // Waits for the program's commands already asked for, at most `bound`; whether they all ended.
  bool finish_commands(std::chrono::milliseconds bound) const { return commands_.finish_within(bound); }

 private:
  const PermissionAuthority& authority_;
  const std::vector<Plugin>& plugins_;
  mutable CommandWorker commands_;
};

std::string command_not_allowed(std::string_view name);

}  // namespace tavrenok::shell
