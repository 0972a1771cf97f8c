#include "vault/file_changes.hpp"

#include <cerrno>

namespace tavrenok::vault {

namespace {

constexpr std::string_view kRemovedPrefix = "..rm-";

}  // namespace

std::string removed_aside_path(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto cut = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, cut) + std::string(kRemovedPrefix) + path.substr(cut);
}

std::optional<std::string> removed_entry_name(std::string_view name) {
  if (!name.starts_with(kRemovedPrefix) || name.size() == kRemovedPrefix.size()) {
    return std::nullopt;
  }
  return std::string(name.substr(kRemovedPrefix.size()));
}

FileChanges::~FileChanges() { roll_back(); }

Result<bool, VaultError> FileChanges::create_directories(const std::string& path) {
  auto created = vault_.create_directories(path);
  if (!created) {
    return pass_up(created);
  }
  const bool made_itself = !created->empty() && created->back() == path;
  for (auto& folder : *created) {
    steps_.push_back({StepKind::CreatedFolder, std::move(folder), {}});
  }
  return made_itself;
}

Result<std::string, VaultError> FileChanges::keep_aside(const std::string& path) {
  const std::string kept = sibling_temporary_path(path, "kept");
  auto linked = vault_.link(path, kept);
  if (linked) {
    return kept;
  }
  // A file system without hard links gets a copy, written before anything changes.
  const auto code = linked.error().os_error();
  if (code != EPERM && code != EXDEV && code != ENOSYS && code != EMLINK && code != ENOTSUP) {
    return pass_up(linked);
  }
  auto old = vault_.read_file(path);
  if (!old) {
    return pass_up(old);
  }
  if (auto copied = vault_.write_file(kept, *old); !copied) {
    return pass_up(copied);
  }
  return kept;
}

Status<VaultError> FileChanges::write_file(const std::string& path, std::string_view content) {
  std::string kept;
  if (vault_.exists(path)) {
    auto aside = keep_aside(path);
    if (!aside) {
      return pass_up(aside);
    }
    kept = std::move(*aside);
  }
  // Recorded before the write: a write can fail after its rename (the folder flush), with the new
  // content already in place, and must then be put back like one that succeeded.
  steps_.push_back({StepKind::WroteFile, path, std::move(kept)});
  return vault_.write_file(path, content);
}

Status<VaultError> FileChanges::remove(const std::string& path) {
  std::string aside = removed_aside_path(path);
  if (auto moved = vault_.rename(path, aside); !moved) {
    return moved;
  }
  steps_.push_back({StepKind::MovedAside, path, std::move(aside)});
  return Unit{};
}

Status<VaultError> FileChanges::rename(const std::string& from, const std::string& to) {
  if (auto moved = vault_.rename(from, to); !moved) {
    return moved;
  }
  steps_.push_back({StepKind::Renamed, from, to});
  return Unit{};
}

void FileChanges::commit() {
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const auto& step = steps_[i];
    if (step.kind == StepKind::MovedAside) {
      (void)vault_.remove_tree(moved_since(step.other, i));
    } else if (step.kind == StepKind::WroteFile && !step.other.empty()) {
      (void)vault_.remove_file(moved_since(step.other, i));
    }
  }
  steps_.clear();
}

std::string FileChanges::moved_since(std::string path, std::size_t step) const {
  for (std::size_t i = step + 1; i < steps_.size(); ++i) {
    const auto& later = steps_[i];
    if (later.kind != StepKind::Renamed) continue;
    if (path.starts_with(later.path) && path.size() > later.path.size() && path[later.path.size()] == '/') {
      path = later.other + path.substr(later.path.size());
    }
  }
  return path;
}

void FileChanges::roll_back() {
  // Best effort: a step that cannot be undone must not stop the others from being undone.
  // Reverse iterators rather than views::reverse, which clang 14 (the fuzz build) cannot compile.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    const auto& step = *it;
    switch (step.kind) {
      case StepKind::CreatedFolder:
        (void)vault_.remove_empty_directory(step.path);
        break;
      case StepKind::WroteFile:
        // Renaming takes no room, so it works on a disk that has filled up meanwhile. When the
        // write never replaced the file, both names are links to it and rename() does nothing.
        if (!step.other.empty()) {
          (void)vault_.rename(step.other, step.path);
          if (vault_.exists(step.other)) {
            (void)vault_.remove_file(step.other);
          }
        } else {
          (void)vault_.remove_file(step.path);
        }
        break;
      case StepKind::MovedAside:
      case StepKind::Renamed:
        (void)vault_.rename(step.other, step.path);
        break;
    }
  }
  steps_.clear();
}

}  // namespace tavrenok::vault
