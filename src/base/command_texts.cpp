/*
 * Builds the text "Command <name> not found" for an unknown command.
 */
#include "base/command_texts.hpp"

namespace tavrenok::base {

std::string command_not_found(std::string_view name) {
  std::string text = "Command ";
  text.append(name).append(" not found");
  return text;
}

}  // namespace tavrenok::base
