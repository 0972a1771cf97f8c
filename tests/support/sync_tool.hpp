#pragma once

// Two machines that share a folder through a file-sync tool, each machine a folder of its own (three
// or more: one SyncedFolders for each pair of them that can reach each other).
// sync() does what such a tool does once both machines are online: a file changed on one side
// only is copied across (a removal too), a file changed on both sides keeps the first machine's
// version under its name and the second's as a conflict copy beside it, and a changed file beats
// a removal. Folders are made and removed alike. Links are not followed and not copied.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrenok::testing_support {

// The naming styles of conflict copies that sync tools use.
enum class ConflictStyle {
  SyncConflict,    // config.sync-conflict-20261216-030540-HICI6EZ.enc
  OwnersCopy,      // config (Alice's conflicted copy 2026-12-16).enc
  ConflictedCopy,  // config (conflicted copy 2026-12-16 101010).enc
};

// The name of the conflict copy of `file_name` in `style`: the mark goes before the last extension.
inline std::string conflict_name(std::string_view file_name, ConflictStyle style) {
  const auto dot = file_name.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
  const std::string_view extension =
      stem.size() == file_name.size() ? std::string_view{} : file_name.substr(dot);
  std::string mark;
  switch (style) {
    case ConflictStyle::SyncConflict:
      mark = ".sync-conflict-20261216-030540-HICI6EZ";
      break;
    case ConflictStyle::OwnersCopy:
      mark = " (Alice's conflicted copy 2026-12-16)";
      break;
    case ConflictStyle::ConflictedCopy:
      mark = " (conflicted copy 2026-12-16 101010)";
      break;
  }
  return std::string(stem) + mark + std::string(extension);
}

// The same, each copy told apart by its device and a count, as a tool that names each conflict
// copy by the time it made it: two conflicts of one file never share a name.
inline std::string numbered_conflict_name(std::string_view file_name, std::string_view device, int count) {
  const auto dot = file_name.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
  const std::string_view extension =
      stem.size() == file_name.size() ? std::string_view{} : file_name.substr(dot);
  std::string time = std::to_string(count);
  time.insert(0, time.size() < 6 ? 6 - time.size() : 0, '0');
  return std::string(stem) + ".sync-conflict-20261216-" + time + "-" + std::string(device) +
         std::string(extension);
}

class SyncedFolders {
 public:
  // Both folders must exist; whatever they hold counts as changed since the last sync.
  SyncedFolders(std::filesystem::path first, std::filesystem::path second,
                ConflictStyle style = ConflictStyle::SyncConflict)
      : first_(std::move(first)), second_(std::move(second)), style_(style) {}

  const std::filesystem::path& first() const { return first_; }
  const std::filesystem::path& second() const { return second_; }
  void set_style(ConflictStyle style) { style_ = style; }
  // Names each conflict copy apart, by this device name and a count (numbered_conflict_name).
  void number_conflicts(std::string device) { device_ = std::move(device); }

  // Brings one file across now, as the tool does while a program works in the receiving folder: it
  // is renamed over the file there while that is still as the tool last synced it, else put beside
  // it as a conflict copy. Renamed over, the file counts as synced. False when the file is the same on both
  // sides or missing on the sending one.
  bool bring(const std::string& path, bool into_first) {
    const std::filesystem::path& from = into_first ? second_ : first_;
    const std::filesystem::path& to = into_first ? first_ : second_;
    const auto sent = read_file(from / path);
    const auto there = read_file(to / path);
    if (!sent || sent == there) return false;
    if (there == find(synced_, path)) {
      put(to, path, sent);
      // Both sides now hold what it last synced: a later change on either is a normal edit.
      synced_[path] = *sent;
    } else {
      put(to, conflict_path(path), sent);
    }
    return true;
  }

  // Brings both folders to the same content.
  void sync() {
    const Tree a = read_tree(first_);
    const Tree b = read_tree(second_);
    std::set<std::string> folders;
    for (const Tree* tree : {&a, &b}) folders.insert(tree->folders.begin(), tree->folders.end());
    for (const auto& folder : folders) {  // outer folders sort first
      const bool in_a = a.folders.contains(folder);
      const bool in_b = b.folders.contains(folder);
      if (in_a != in_b && !synced_folders_.contains(folder)) {
        std::filesystem::create_directories((in_a ? second_ : first_) / folder);
      }
    }
    std::set<std::string> paths;
    using Files = std::map<std::string, std::string>;
    for (const Files* files : {&a.files, &b.files, static_cast<const Files*>(&synced_)}) {
      for (const auto& [path, content] : *files) paths.insert(path);
    }
    for (const auto& path : paths) {
      const auto base = find(synced_, path);
      const auto in_a = find(a.files, path);
      const auto in_b = find(b.files, path);
      const bool changed_a = in_a != base;
      const bool changed_b = in_b != base;
      if (!changed_a && !changed_b) continue;
      if (changed_a && changed_b && in_a == in_b) continue;
      // The side that changed wins, and when both did, a changed file beats a removal.
      const bool only_a = !changed_b || (changed_a && !in_b);
      const bool only_b = !changed_a || (changed_b && !in_a);
      if (only_a) {
        put(second_, path, in_a);
      } else if (only_b) {
        put(first_, path, in_b);
      } else {
        const std::string copy = conflict_path(path);
        put(second_, path, in_a);
        put(first_, copy, in_b);
        put(second_, copy, in_b);
      }
    }
    // A folder removed on one side goes on the other when nothing is left in it; innermost first.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      const bool in_a = a.folders.contains(*folder);
      const bool in_b = b.folders.contains(*folder);
      if (in_a != in_b && synced_folders_.contains(*folder)) {
        std::error_code ignored;
        std::filesystem::remove((in_a ? first_ : second_) / *folder, ignored);
      }
    }
    const Tree now = read_tree(first_);
    synced_ = now.files;
    synced_folders_ = now.folders;
  }

 private:
  struct Tree {
    std::map<std::string, std::string> files;  // path below the folder -> content
    std::set<std::string> folders;
  };

  std::string conflict_path(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + (device_.empty() ? conflict_name(name, style_)
                                     : numbered_conflict_name(name, device_, ++conflicts_));
  }

  static std::optional<std::string> read_file(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  static std::optional<std::string> find(const std::map<std::string, std::string>& files,
                                         const std::string& path) {
    const auto found = files.find(path);
    return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
  }

  static Tree read_tree(const std::filesystem::path& root) {
    Tree tree;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
      const std::string path = std::filesystem::relative(it->path(), root).string();
      if (it->is_symlink()) {
        it.disable_recursion_pending();
      } else if (it->is_directory()) {
        tree.folders.insert(path);
      } else if (it->is_regular_file()) {
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        tree.files.emplace(path, content.str());
      }
    }
    return tree;
  }

  // Writes the file whole through a temporary name, or removes it when `content` is nothing.
  static void put(const std::filesystem::path& root, const std::string& path,
                  const std::optional<std::string>& content) {
    const auto target = root / path;
    if (!content) {
      std::filesystem::remove(target);
      return;
    }
    std::filesystem::create_directories(target.parent_path());
    const auto temporary = target.parent_path() / ".sync-tool-temporary";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << *content;
      if (!out) throw std::runtime_error("the sync tool could not write " + temporary.string());
    }
    std::filesystem::rename(temporary, target);
  }

  std::filesystem::path first_;
  std::filesystem::path second_;
  ConflictStyle style_;
  std::string device_;
  int conflicts_ = 0;
  std::map<std::string, std::string> synced_;
  std::set<std::string> synced_folders_;
};

}  // namespace tavrenok::testing_support
