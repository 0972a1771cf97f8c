#include "vault/file_changes.hpp"

#include <cerrno>
#include <random>

#include "crypto/digest.hpp"

namespace tavrenok::vault {

namespace {

constexpr std::string_view kRemovedPrefix = "..rm-";
constexpr std::string_view kArrivedMark = ".arrived-";
// A staged name is ".." kStagedPurpose "-", the mark of what the change saw (kNothingSeen when it saw
// no bytes), "-", the mark of the content staged, "-" and random hex digits.
constexpr std::string_view kStagedPurpose = "new";
constexpr std::string_view kNothingSeen = "none";
constexpr std::size_t kMarkSize = 32;

// How many times a file is put in place while others keep appearing and going at its name.
constexpr int kPlaceAttempts = 8;

// A file system without hard links.
bool no_hard_links(const VaultError& error) {
  const auto code = error.os_error();
  return code == EPERM || code == EXDEV || code == ENOSYS || code == EMLINK || code == ENOTSUP;
}

Result<std::string, VaultError> mark_of(std::string_view bytes) {
  auto digest = crypto::short_digest_hex({bytes});
  if (!digest) return Err{VaultError::crypto_failed(digest.error().message())};
  return std::move(*digest);
}

// What sibling_temporary_path is given to make a staged name.
Result<std::string, VaultError> staged_purpose(std::optional<std::string_view> seen,
                                               std::string_view content) {
  std::string seen_mark(kNothingSeen);
  if (seen) {
    auto mark = mark_of(*seen);
    if (!mark) return mark;
    seen_mark = std::move(*mark);
  }
  auto content_mark = mark_of(content);
  if (!content_mark) return content_mark;
  return std::string(kStagedPurpose) + "-" + seen_mark + "-" + *content_mark;
}

}  // namespace

Result<std::string, VaultError> staged_path(const std::string& path, std::optional<std::string_view> seen,
                                            std::string_view content) {
  auto purpose = staged_purpose(seen, content);
  if (!purpose) return purpose;
  return sibling_temporary_path(path, *purpose);
}

bool is_staged_name(std::string_view name) {
  return name.starts_with("..") && name.substr(2).starts_with(kStagedPurpose) &&
         name.substr(2 + kStagedPurpose.size()).starts_with("-");
}

bool holds_its_changes_own(std::string_view name, std::string_view content) {
  if (!is_staged_name(name)) return false;
  const auto marks = name.substr(2 + kStagedPurpose.size() + 1);
  const auto first_end = marks.find('-');
  if (first_end == std::string_view::npos) return false;
  const auto seen_mark = marks.substr(0, first_end);
  const auto content_mark = marks.substr(first_end + 1, kMarkSize);
  if (content_mark.size() != kMarkSize || marks.substr(first_end + 1 + kMarkSize, 1) != "-") return false;
  auto mark = mark_of(content);
  return mark && (*mark == content_mark || *mark == seen_mark);
}

std::string arrived_name(const std::string& path) {
  // Unique within the folder is enough; this is no secret.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string mark(kArrivedMark);
  auto bits = generator();
  for (int i = 0; i < 16; ++i, bits >>= 4) mark += kHex[bits & 0xF];
  const auto slash = path.find_last_of('/');
  const auto name_at = slash == std::string::npos ? 0 : slash + 1;
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= name_at) dot = path.size();
  return path.substr(0, dot) + mark + path.substr(dot);
}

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
    steps_.push_back({StepKind::CreatedFolder, std::move(folder), {}, false, {}});
  }
  return made_itself;
}

Result<std::string, VaultError> FileChanges::keep_aside(const std::string& path, std::string kept) {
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

void FileChanges::see(const std::string& path) {
  SeenFile seen;
  if (vault_.exists(path)) {
    seen.present = true;
    auto content = vault_.read_file(path);
    seen.readable = content.ok();
    if (content) seen.content = std::move(*content);
  }
  seen_.insert_or_assign(path, std::move(seen));
}

void FileChanges::saw(const std::string& path, std::string content) {
  seen_.insert_or_assign(path, SeenFile{true, true, std::move(content)});
}

bool FileChanges::holds(const std::string& name, const SeenFile& seen) const {
  if (!seen.present || !seen.readable) return false;
  auto content = vault_.read_file(name);
  return content && *content == seen.content;
}

Result<std::optional<std::string>, VaultError> FileChanges::put_in_place(const std::string& staged,
                                                                         const std::string& path,
                                                                         std::string_view marks) {
  for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
    auto swapped = vault_.exchange(staged, path);
    if (swapped) return std::optional<std::string>(staged);
    if (is_exchange_refused(swapped.error())) {
      // The weaker form: the file in place is kept by a second name right before the new one is
      // renamed over it, so only what arrives between those two steps is lost.
      if (!vault_.exists(path)) {
        if (auto moved = vault_.rename(staged, path); !moved) return pass_up(moved);
        return std::optional<std::string>();
      }
      // Named like the staged file: a left-over of it is told apart the same way.
      auto aside = keep_aside(path, sibling_temporary_path(path, marks));
      if (!aside) return pass_up(aside);
      if (auto moved = vault_.rename(staged, path); !moved) {
        (void)vault_.remove_file(*aside);
        return pass_up(moved);
      }
      return std::optional<std::string>(std::move(*aside));
    }
    if (swapped.error().os_error() != ENOENT) return pass_up(swapped);
    // Nothing in place: a link refuses a file that arrives meanwhile, which is then swapped out.
    auto linked = vault_.link(staged, path);
    if (linked) {
      (void)vault_.remove_file(staged);
      return std::optional<std::string>();
    }
    if (linked.error().os_error() == EEXIST) continue;
    if (!no_hard_links(linked.error())) return pass_up(linked);
    if (!vault_.exists(path)) {
      if (auto moved = vault_.rename(staged, path); !moved) return pass_up(moved);
      return std::optional<std::string>();
    }
  }
  return Err{VaultError::io_failed_at(vault_.path_of(path), EBUSY)};
}

Status<VaultError> FileChanges::write_seen(const std::string& path, std::string_view content,
                                           const SeenFile& seen) {
  std::optional<std::string_view> seen_bytes;
  if (seen.present && seen.readable) seen_bytes = seen.content;
  auto marks = staged_purpose(seen_bytes, content);
  if (!marks) return pass_up(marks);
  const std::string staged = sibling_temporary_path(path, *marks);
  if (auto written = vault_.write_file(staged, content); !written) {
    if (vault_.exists(staged)) (void)vault_.remove_file(staged);
    return written;
  }
  auto placed = put_in_place(staged, path, *marks);
  if (!placed) {
    if (vault_.exists(staged)) (void)vault_.remove_file(staged);
    return pass_up(placed);
  }
  if (!*placed) {
    steps_.push_back({StepKind::WroteFile, path, {}, false, {}});
    return Unit{};
  }
  Step step{StepKind::Swapped, path, std::move(**placed), false, std::string(content)};
  if (!holds(step.other, seen)) {
    // A teammate's file that arrived after the change looked: never lost.
    const std::string kept = arrived_name(path);
    if (auto moved = vault_.rename(step.other, kept); !moved) {
      steps_.push_back(std::move(step));  // a roll-back swaps it back into place
      return moved;
    }
    step.other = kept;
    step.arrived = true;
  }
  steps_.push_back(std::move(step));
  return Unit{};
}

Status<VaultError> FileChanges::write_file(const std::string& path, std::string_view content) {
  if (const auto seen = seen_.find(path); seen != seen_.end()) {
    return write_seen(path, content, seen->second);
  }
  std::string kept;
  if (vault_.exists(path)) {
    auto aside = keep_aside(path, sibling_temporary_path(path, "kept"));
    if (!aside) {
      return pass_up(aside);
    }
    kept = std::move(*aside);
  }
  // Recorded before the write: a write can fail after its rename (the folder flush), with the new
  // content already in place, and must then be put back like one that succeeded.
  steps_.push_back({StepKind::WroteFile, path, std::move(kept), false, {}});
  return vault_.write_file(path, content);
}

Status<VaultError> FileChanges::remove(const std::string& path) {
  const auto seen = seen_.find(path);
  if (seen != seen_.end() && !(seen->second.present && seen->second.readable)) {
    // Nothing the change read can be what is there now: it stays, beside.
    const std::string kept = arrived_name(path);
    if (auto moved = vault_.rename(path, kept); !moved) return moved;
    steps_.push_back({StepKind::Renamed, path, kept, false, {}});
    return Unit{};
  }
  std::string aside = removed_aside_path(path);
  if (seen != seen_.end()) {
    // Aside under a staged name marked with what the change saw: a stop before the comparison below
    // leaves it to the left-over sweep, which keeps it as an arrival unless it holds just that.
    auto marked = staged_path(path, seen->second.content, seen->second.content);
    if (!marked) return pass_up(marked);
    aside = std::move(*marked);
  }
  if (auto moved = vault_.rename(path, aside); !moved) {
    return moved;
  }
  if (seen != seen_.end() && !holds(aside, seen->second)) {
    // Not the file the change read: one that arrived meanwhile stays, beside.
    const std::string kept = arrived_name(path);
    if (auto moved = vault_.rename(aside, kept); !moved) {
      steps_.push_back({StepKind::MovedAside, path, std::move(aside), false, {}});
      return moved;
    }
    steps_.push_back({StepKind::Renamed, path, kept, false, {}});
    return Unit{};
  }
  steps_.push_back({StepKind::MovedAside, path, std::move(aside), false, {}});
  return Unit{};
}

Status<VaultError> FileChanges::rename(const std::string& from, const std::string& to) {
  if (auto moved = vault_.rename(from, to); !moved) {
    return moved;
  }
  steps_.push_back({StepKind::Renamed, from, to, false, {}});
  return Unit{};
}

void FileChanges::commit() {
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const auto& step = steps_[i];
    if (step.kind == StepKind::MovedAside) {
      (void)vault_.remove_tree(moved_since(step.other, i));
    } else if ((step.kind == StepKind::WroteFile || (step.kind == StepKind::Swapped && !step.arrived)) &&
               !step.other.empty()) {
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
      case StepKind::Swapped:
        swap_back(step);
        break;
    }
  }
  steps_.clear();
}

void FileChanges::swap_back(const Step& step) {
  if (auto swapped = vault_.exchange(step.other, step.path); !swapped) {
    // Where the file system cannot swap, the displaced file goes back over the change's own.
    (void)vault_.rename(step.other, step.path);
    return;
  }
  if (holds(step.other, {true, true, step.written})) {
    (void)vault_.remove_file(step.other);
  } else if (!step.arrived) {
    (void)vault_.rename(step.other, arrived_name(step.path));
  }
}

}  // namespace tavrenok::vault
