/*
 * Builds the test build's dialog answer source from two environment variables, which are read
 * once, when the source is made. Each dialog request takes the first answer from the answers file,
 * rewrites the file without it, and logs the request together with how it was answered. When no
 * answer is left, the real dialog is shown. A failure to read, parse or write the file, or an
 * answer meant for another dialog, becomes the dialog's error reply.
 */
#include "shell/plugins/scripted_dialog_answers.hpp"

#include <cstdlib>
#include <filesystem>

#include "base/result.hpp"
#include "shell/plugins/atomic_write.hpp"
#include "shell/plugins/fs_operations.hpp"

namespace tavrenok::shell::plugins {

namespace {

using Json = nlohmann::json;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

void log_request(const std::filesystem::path& log, const DialogRequest& request, const char* answer) {
  if (log.empty()) {
    return;
  }
  // A failed log write is ignored, so logging never changes the answer.
  WriteOptions append;
  append.append = true;
  const Json line{{"dialog", request.dialog}, {"arguments", request.arguments}, {"answer", answer}};
  (void)write_file_bytes(log, bytes_of(line.dump() + "\n"), append);
}

// The next scripted answer, removed from the file; null when none is left.
Result<Json, std::string> take_answer(const std::filesystem::path& answers) {
  if (answers.empty() || !path_exists(answers)) {
    return Json();
  }
  auto bytes = read_file_bytes(answers);
  if (!bytes) {
    return pass_up(bytes);
  }
  // Parsed without exceptions: text that is not JSON yields a discarded value, which fails the
  // array check below. An empty file counts as an empty list.
  Json list = bytes->empty() ? Json::array() : Json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (!list.is_array()) {
    return Err{"Scripted dialog answers are not a JSON list: " + answers.string()};
  }
  if (list.empty()) {
    return Json();
  }
  Json next = list.front();
  list.erase(list.begin());
  // The answer is removed before it is checked against the dialog, so one that does not fit is
  // still used up.
  if (auto written = write_file_bytes(answers, bytes_of(list.dump())); !written) {
    return pass_up(written);
  }
  return next;
}

}  // namespace

DialogAnswerSource scripted_dialog_answers_from_environment() {
  const char* answers = std::getenv("TAVRENOK_TEST_DIALOG_ANSWERS");
  const char* log = std::getenv("TAVRENOK_TEST_DIALOG_LOG");
  if (answers == nullptr && log == nullptr) {
    return {};
  }
  return [answers = std::filesystem::path(answers != nullptr ? answers : ""),
          log = std::filesystem::path(log != nullptr ? log : "")](
             const DialogRequest& request) -> std::optional<Reply> {
    auto next = take_answer(answers);
    if (!next) {
      log_request(log, request, "scripted");
      return Reply::error_text(next.error());
    }
    // Null also comes back when only the log variable is set, so every dialog is then shown for
    // real and logged as "shown".
    if (next->is_null()) {
      log_request(log, request, "shown");
      return std::nullopt;
    }
    log_request(log, request, "scripted");
    if (!next->is_object() || next->value("dialog", "") != request.dialog || !next->contains("reply")) {
      return Reply::error_text("Scripted answer " + next->dump() + " does not fit a " + request.dialog +
                               " dialog");
    }
    return Reply::success_json((*next)["reply"].dump());
  };
}

}  // namespace tavrenok::shell::plugins
