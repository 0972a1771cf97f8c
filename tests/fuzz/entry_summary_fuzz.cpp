// libFuzzer target: the two readers that check a document's syntax without building it, against the
// full entry reader. The listing's summary steps over the documents by hand, and the partial reads
// leave one document unbuilt; for every text each must agree with the full reader on whether it is
// an entry, and on what it reports of it.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "models/entry_summary.hpp"
#include "models/json_io.hpp"

namespace {

constexpr std::string_view kTimes =
    R"("stored_at":"2026-12-16T03:05:40Z","updated_at":"2026-12-16T03:05:41Z")";

// The first byte picks where the rest goes: the whole text, or one part of an otherwise sound entry,
// so that most inputs reach the documents.
std::string entry_around(const std::uint8_t* data, std::size_t size) {
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string piece(rest);
  switch (data[0] % 5) {
    case 0:
      return piece;
    case 1:
      return R"({"data":)" + piece + R"(,"environment":"e","flattened":{"k":1},"project":"P",)" +
             std::string(kTimes) + "}";
    case 2:
      return R"({"data":{},"environment":"e","flattened":)" + piece + R"(,"project":"P",)" +
             std::string(kTimes) + "}";
    case 3:
      return R"(["P","e",)" + piece + R"(,{},"2026-12-16T03:05:40Z","2026-12-16T03:05:41Z"])";
    default:
      return R"({"data":1,"environment":"e","flattened":{},"project":")" + piece + "\"," +
             std::string(kTimes) + "}";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text = entry_around(data, size);
  const auto summary = tavrenok::models::read_entry_summary(text);
  const auto full = tavrenok::models::read_config_entry(text);
  if (summary.has_value() != static_cast<bool>(full)) std::abort();
  if (summary && (summary->project != full->project || summary->environment != full->environment ||
                  summary->property_count != full->flattened.size() ||
                  summary->stored_at != full->stored_at || summary->updated_at != full->updated_at)) {
    std::abort();
  }
  using tavrenok::models::EntryParts;
  for (const EntryParts parts : {EntryParts::WithoutFlattened, EntryParts::WithoutData}) {
    auto partial = tavrenok::models::read_config_entry(text, parts);
    if (static_cast<bool>(partial) != static_cast<bool>(full)) std::abort();
    if (!partial) continue;
    // What was left out reads as an empty map or document; the rest is the full reader's.
    if (parts == EntryParts::WithoutFlattened) {
      partial->flattened = full->flattened;
    } else {
      partial->data = full->data;
    }
    if (!(*partial == *full)) std::abort();
  }
  return 0;
}
