#include "vault/file_changes.hpp"

namespace tavrenok::vault {

FileChanges::~FileChanges() { roll_back(); }

Result<bool, VaultError> FileChanges::create_directories(const std::string& path) {
  auto created = fs_.create_directories(path);
  if (!created) {
    return pass_up(created);
  }
  const bool made_itself = !created->empty() && created->back() == path;
  for (auto& folder : *created) {
    steps_.push_back({StepKind::CreatedFolder, std::move(folder), {}, std::nullopt});
  }
  return made_itself;
}

Status<VaultError> FileChanges::write_file(const std::string& path, std::string_view content) {
  std::optional<std::string> previous;
  if (fs_.exists(path)) {
    auto old = fs_.read_file(path);
    if (!old) {
      return pass_up(old);
    }
    previous = std::move(*old);
  }
  // Recorded before the write: a write can fail after its rename (the folder flush), with the new
  // content already in place, and must then be put back like one that succeeded.
  steps_.push_back({StepKind::WroteFile, path, {}, std::move(previous)});
  return fs_.write_file(path, content);
}

Status<VaultError> FileChanges::remove(const std::string& path) {
  std::string aside = sibling_temporary_path(path, "removed");
  if (auto moved = fs_.rename(path, aside); !moved) {
    return moved;
  }
  steps_.push_back({StepKind::MovedAside, path, std::move(aside), std::nullopt});
  return Unit{};
}

Status<VaultError> FileChanges::rename(const std::string& from, const std::string& to) {
  if (auto moved = fs_.rename(from, to); !moved) {
    return moved;
  }
  steps_.push_back({StepKind::Renamed, from, to, std::nullopt});
  return Unit{};
}

void FileChanges::commit() {
  for (const auto& step : steps_) {
    if (step.kind == StepKind::MovedAside) {
      (void)fs_.remove_tree(step.other);
    }
  }
  steps_.clear();
}

void FileChanges::roll_back() {
  // Best effort: a step that cannot be undone must not stop the others from being undone.
  // Reverse iterators rather than views::reverse, which clang 14 (the fuzz build) cannot compile.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    const auto& step = *it;
    switch (step.kind) {
      case StepKind::CreatedFolder:
        (void)fs_.remove_empty_directory(step.path);
        break;
      case StepKind::WroteFile:
        if (step.previous) {
          (void)fs_.write_file(step.path, *step.previous);
        } else {
          (void)fs_.remove_file(step.path);
        }
        break;
      case StepKind::MovedAside:
        (void)fs_.rename(step.other, step.path);
        break;
      case StepKind::Renamed:
        (void)fs_.rename(step.other, step.path);
        break;
    }
  }
  steps_.clear();
}

}  // namespace tavrenok::vault
