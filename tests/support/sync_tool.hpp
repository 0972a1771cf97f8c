#pragma once

// Two machines that share a folder through a file-sync tool, each machine a folder of its own.
// sync() does what such a tool does once both machines are online: a file changed on one side
// only is copied across (a removal too), a file changed on both sides keeps the first machine's
// version under its name and the second's as a conflict copy beside it, and a changed file beats
// a removal. Folders are made and removed alike. Links are not followed and not copied.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// The name of a conflict copy that a tool names by device and time, the time here a count, so
// that two conflicts of one file never share a name.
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
        const auto slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
        const std::string copy =
            folder + conflict_name(slash == std::string::npos ? path : path.substr(slash + 1), style_);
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
  std::map<std::string, std::string> synced_;
  std::set<std::string> synced_folders_;
};

// Three or more machines that share a folder through a sync tool, each a folder of its own, as
// tools that sync between many devices do it: each file's version carries a count per machine
// that changed it (a version vector), so a version replaces only one it follows, and two that do
// not follow each other are a conflict. sync(a, b) brings two machines that reach each other to the
// same files: the later version goes across, and of two in conflict the first machine's stays
// under the name and the other's becomes a conflict copy on both (numbered_conflict_name, by
// `device`), a changed file beating a removal. Only files are synced; links are not followed.
class SyncedMachines {
 public:
  // Whatever the folders hold counts as each machine's own change.
  explicit SyncedMachines(std::vector<std::filesystem::path> folders, std::string device = "DEVICE")
      : folders_(std::move(folders)), known_(folders_.size()), device_(std::move(device)) {}

  const std::filesystem::path& folder(std::size_t machine) const { return folders_[machine]; }

  void sync(std::size_t a, std::size_t b) {
    scan(a);
    scan(b);
    std::set<std::string> paths;
    for (const auto* files : {&known_[a], &known_[b]}) {
      for (const auto& [path, version] : *files) paths.insert(path);
    }
    for (const auto& path : paths) {
      const Version va = known_[a][path];
      const Version vb = known_[b][path];
      if (va.vector == vb.vector) continue;
      if (follows(va, vb)) {
        take(b, path, va);
      } else if (follows(vb, va)) {
        take(a, path, vb);
      } else {
        Version merged{va.content, va.vector};
        for (const auto& [machine, count] : vb.vector) {
          merged.vector[machine] = std::max(merged.vector[machine], count);
        }
        if (va.content != vb.content) {
          const bool b_wins = !va.content;
          merged.content = b_wins ? vb.content : va.content;
          const auto& loser = b_wins ? va.content : vb.content;
          if (loser) {
            const Version copy{loser, {{b_wins ? a : b, 1}}};
            const std::string copy_path = conflict_path(path);
            take(a, copy_path, copy);
            take(b, copy_path, copy);
          }
        }
        ++merged.vector[a];
        take(a, path, merged);
        take(b, path, merged);
      }
    }
  }

  // Brings one file from `from` into `to` now, as the tool does while a program works there: when
  // the version `from` holds follows the one `to` holds, it is renamed over the file there if that
  // is still as the tool last saw it (and then counts as synced), else put beside it as a conflict
  // copy. False when there is nothing newer to bring.
  bool bring(const std::string& path, std::size_t from, std::size_t to) {
    scan(from);
    const Version sent = known_[from][path];
    const Version there = known_[to][path];
    if (!sent.content || sent.vector == there.vector || !follows(sent, there)) return false;
    if (read(folders_[to] / path) == there.content) {
      take(to, path, sent);
    } else {
      const std::string copy_path = conflict_path(path);
      take(to, copy_path, Version{sent.content, {{from, 1}}});
    }
    return true;
  }

 private:
  struct Version {
    std::optional<std::string> content;  // nothing for a removal
    std::map<std::size_t, long> vector;
  };

  static bool follows(const Version& later, const Version& earlier) {
    return std::all_of(earlier.vector.begin(), earlier.vector.end(), [&later](const auto& entry) {
      const auto found = later.vector.find(entry.first);
      return found != later.vector.end() && found->second >= entry.second;
    });
  }

  static std::optional<std::string> read(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Notes the machine's own changes since the tool last looked.
  void scan(std::size_t machine) {
    const auto& root = folders_[machine];
    std::set<std::string> present;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
      if (it->is_symlink()) {
        it.disable_recursion_pending();
      } else if (it->is_regular_file()) {
        present.insert(std::filesystem::relative(it->path(), root).string());
      }
    }
    for (const auto& [path, version] : known_[machine]) present.insert(path);
    for (const auto& path : present) {
      Version& version = known_[machine][path];
      auto content = read(root / path);
      if (content != version.content) {
        version.content = std::move(content);
        ++version.vector[machine];
      }
    }
  }

  // The machine takes the version: its file written whole through a temporary name, or removed.
  void take(std::size_t machine, const std::string& path, const Version& version) {
    const auto target = folders_[machine] / path;
    known_[machine][path] = version;
    if (!version.content) {
      std::filesystem::remove(target);
      return;
    }
    std::filesystem::create_directories(target.parent_path());
    const auto temporary = target.parent_path() / ".sync-tool-temporary";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << *version.content;
      if (!out) throw std::runtime_error("the sync tool could not write " + temporary.string());
    }
    std::filesystem::rename(temporary, target);
  }

  std::string conflict_path(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + numbered_conflict_name(name, device_, ++conflicts_);
  }

  std::vector<std::filesystem::path> folders_;
  std::vector<std::map<std::string, Version>> known_;
  std::string device_;
  int conflicts_ = 0;
};

}  // namespace tavrenok::testing_support
