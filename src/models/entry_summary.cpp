#include "models/entry_summary.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "models/json_io.hpp"

namespace tavrenok::models {

namespace {

// The entry's parts in the order of its array form; "data" is only stepped over.
enum Part : std::size_t { Project, Environment, Data, Flattened, StoredAt, UpdatedAt, kParts };
constexpr std::array<std::string_view, kParts> kPartNames{"project",   "environment", "data",
                                                          "flattened", "stored_at",   "updated_at"};

// Walks the parse events, keeping only the top-level parts and the count of the flattened map's
// members. Depth 1 is inside the entry's own brace or bracket.
class SummaryReader : public nlohmann::json::json_sax_t {
 public:
  EntrySummary summary;
  std::array<bool, kParts> seen{};
  bool wrong_type = false;

  bool null() override { return leaf(); }
  bool boolean(bool /*value*/) override { return leaf(); }
  bool number_integer(number_integer_t /*value*/) override { return leaf(); }
  bool number_unsigned(number_unsigned_t /*value*/) override { return leaf(); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return leaf(); }
  bool binary(binary_t& /*value*/) override { return leaf(); }
  bool string(string_t& value) override {
    if (depth_ == 1) {
      const auto part = current_part();
      if (part == Project) {
        summary.project = std::move(value);
      } else if (part == Environment) {
        summary.environment = std::move(value);
      } else if (part == StoredAt || part == UpdatedAt) {
        auto parsed = parse_rfc3339(value);
        if (!parsed) return fail();
        (part == StoredAt ? summary.stored_at : summary.updated_at) = *parsed;
      } else if (part == Flattened) {
        return fail();
      }
      mark();
      ++position_;
    }
    return true;
  }
  bool start_object(std::size_t /*size*/) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*size*/) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_part_ = kParts;
      for (std::size_t i = 0; i < kParts; ++i) {
        if (kPartNames[i] == name) key_part_ = i;
      }
    } else if (depth_ == 2 && in_flattened_) {
      ++summary.property_count;
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    return false;
  }

 private:
  std::size_t current_part() const { return top_is_object_ ? key_part_ : position_; }
  void mark() {
    if (current_part() < kParts) seen[current_part()] = true;
  }
  bool fail() {
    wrong_type = true;
    return false;
  }
  // A value that is no string nor container: only the document may be one.
  bool leaf() {
    if (depth_ == 1) {
      const auto part = current_part();
      if (part != Data && part < kParts) return fail();
      mark();
      ++position_;
    }
    return depth_ > 0;
  }
  bool open(bool is_object) {
    if (depth_ == 0) {
      top_is_object_ = is_object;
    } else if (depth_ == 1) {
      const auto part = current_part();
      if (part == Flattened) {
        if (!is_object) return fail();
        in_flattened_ = true;
      } else if (part != Data && part < kParts) {
        return fail();
      }
      mark();
    }
    if (++depth_ > kMaxJsonDepth + 1) return false;
    return true;
  }
  bool close() {
    --depth_;
    if (depth_ == 1) {
      in_flattened_ = false;
      ++position_;
    }
    return true;
  }

  std::size_t depth_ = 0;
  std::size_t key_part_ = kParts;
  std::size_t position_ = 0;
  bool top_is_object_ = true;
  bool in_flattened_ = false;
};

}  // namespace

std::optional<EntrySummary> read_entry_summary(std::string_view text) {
  SummaryReader reader;
  const bool read = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
  if (!read || reader.wrong_type) {
    return std::nullopt;
  }
  for (bool part : reader.seen) {
    if (!part) return std::nullopt;
  }
  return std::move(reader.summary);
}

}  // namespace tavrenok::models
