#include "models/entry_summary.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/utf8.hpp"
#include "models/json_io.hpp"
#include "models/json_skim.hpp"
#include "models/record_fields.hpp"

namespace tavrenok::models {

namespace {

constexpr auto& kPartNames = detail::kFieldNames<ConfigEntry>;
constexpr std::size_t kParts = kPartNames.size();

// Levels of objects and arrays below the entry's own brace, which counts as one.
constexpr std::size_t kBelowEntry = kMaxJsonDepth;

// Reads the parts as the entry reader does, except that the two documents are stepped over: of
// the flattened map only its members are counted. A listing reads every entry of the vault, and
// building or decoding the documents was most of its time.
class SummaryReader {
 public:
  explicit SummaryReader(std::string_view text) : json_(text) {}

  std::optional<EntrySummary> read() {
    if (json_.take('{')) {
      if (!read_members()) return std::nullopt;
    } else if (json_.take('[')) {
      if (!read_elements()) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (!json_.at_end()) return std::nullopt;
    for (bool part : seen_) {
      if (!part) return std::nullopt;
    }
    return EntrySummary{std::move(entry_.project), std::move(entry_.environment), property_count_,
                        entry_.stored_at, entry_.updated_at};
  }

 private:
  // Unknown keys are stepped over; a repeated part is no entry.
  bool read_members() {
    if (json_.take('}')) return true;
    do {
      auto key = json_.read_string();
      if (!key || !json_.take(':')) return false;
      const auto part = static_cast<std::size_t>(std::find(kPartNames.begin(), kPartNames.end(), *key) -
                                                 kPartNames.begin());
      if (part == kParts) {
        if (!json_.skip_value(kBelowEntry)) return false;
        continue;
      }
      if (seen_[part] || !read_part(part)) return false;
    } while (json_.take(','));
    return json_.take('}');
  }

  // The parts in order, and no more of them.
  bool read_elements() {
    if (json_.take(']')) return true;
    std::size_t part = 0;
    do {
      if (part == kParts || !read_part(part++)) return false;
    } while (json_.take(','));
    return json_.take(']');
  }

  bool read_part(std::size_t part) {
    seen_[part] = true;
    return detail::visit_field<ConfigEntry>(part, [this](const auto& field) {
      auto& value = entry_.*field.member;
      using Value = std::remove_cvref_t<decltype(value)>;
      if constexpr (std::is_same_v<Value, nlohmann::json>) {
        return detail::is_field(field, &ConfigEntry::flattened) ? count_flattened()
                                                                : json_.skip_value(kBelowEntry);
      } else if constexpr (std::is_same_v<Value, Timestamp>) {
        return read_time(value);
      } else {
        return read_text(value);
      }
    });
  }

  bool read_text(std::string& out) {
    auto text = json_.read_string();
    if (!text) return false;
    out = std::move(*text);
    return true;
  }

  bool read_time(Timestamp& out) {
    auto text = json_.read_string();
    if (!text) return false;
    auto parsed = parse_rfc3339(*text);
    if (!parsed) return false;
    out = *parsed;
    return true;
  }

  // Members with one key count once, the last one kept, as the entry reader keeps them. The
  // program writes the keys in byte order, so that only other text needs them sorted here.
  bool count_flattened() {
    if (!json_.take('{')) return false;
    if (json_.take('}')) return true;
    std::vector<std::string_view> keys;
    bool ascending = true;
    do {
      auto key = json_.skip_string();
      if (!key || !json_.take(':') || !json_.skip_value(kBelowEntry - 1)) return false;
      ascending =
          ascending && key->find('\\') == std::string_view::npos && (keys.empty() || keys.back() < *key);
      keys.push_back(*key);
    } while (json_.take(','));
    if (!json_.take('}')) return false;
    property_count_ = ascending ? keys.size() : distinct(keys);
    return true;
  }

  static std::size_t distinct(const std::vector<std::string_view>& keys) {
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const auto key : keys) names.push_back(detail::JsonSkim::decoded(key));
    std::sort(names.begin(), names.end());
    return static_cast<std::size_t>(std::unique(names.begin(), names.end()) - names.begin());
  }

  detail::JsonSkim json_;
  // The parts read so far; its documents stay empty.
  ConfigEntry entry_;
  std::uint64_t property_count_ = 0;
  std::array<bool, kParts> seen_{};
};

}  // namespace

std::optional<EntrySummary> read_entry_summary(std::string_view text) {
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return SummaryReader(text).read();
}

}  // namespace tavrenok::models
