/*
 * Turns each command's reply record into compact JSON text, mostly by joining pieces. Strings go
 * through models::json_string, records through models::write_compact, and timestamps through
 * format_rfc3339_offset. Project lists are built as an ordered_json tree, because counts and
 * damaged marks must be added to each environment object after its stored fields. A
 * configuration's document texts are already compact JSON and are pasted in as they are.
 */
#include "commands/replies.hpp"

#include "models/json_io.hpp"

namespace tavrenok::commands {

namespace {

// Joins each item's compact JSON with commas; an empty vector gives "[]".
template <typename T>
std::string json_array(const std::vector<T>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += models::write_compact(items[i]);
  }
  text += ']';
  return text;
}

// The projects, with each environment's count of other versions (when counted) and then its damaged
// mark (when marked) added last to its object.
std::string projects_with_marks(const std::vector<models::ProjectMeta>& projects,
                                const std::vector<std::vector<std::size_t>>* counts,
                                const DamagedMarks& damaged) {
  // Without counts or marks the reply is the plain records, so building the tree is skipped.
  if (counts == nullptr && damaged.empty()) return json_array(projects);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t p = 0; p < projects.size(); ++p) {
    nlohmann::ordered_json project = models::to_ordered_json(projects[p]);
    auto& environments = project["environments"];
    for (std::size_t e = 0; e < environments.size(); ++e) {
      if (counts != nullptr) {
        // A project or environment beyond the bounds of the counts gets 0 instead of an
        // out-of-range read; with counts of size 1, project p = 1 gets 0 for each of its
        // environments.
        const bool counted = p < counts->size() && e < (*counts)[p].size();
        environments[e]["other_versions"] = counted ? (*counts)[p][e] : 0;
      }
      // Only a true mark is written; a missing or false entry adds no key, so marks shorter than
      // the list are allowed.
      if (p < damaged.size() && e < damaged[p].size() && damaged[p][e]) environments[e]["damaged"] = true;
    }
    list.push_back(std::move(project));
  }
  return models::dump_compact(list);
}

// Each version object is written by hand, keys in the order id, updated_at, property_count.
std::string version_list(const std::vector<vault::OtherVersion>& versions) {
  std::string text = "[";
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (i > 0) text += ',';
    text += "{\"id\":" + models::json_string(versions[i].id) +
            ",\"updated_at\":" + models::json_string(models::format_rfc3339_offset(versions[i].updated_at)) +
            ",\"property_count\":" + std::to_string(versions[i].property_count) + "}";
  }
  text += ']';
  return text;
}

}  // namespace

std::string reply_json(const UnlockResponse& reply) {
  // The counts are passed as a pointer so that only a reply carrying them writes "other_versions"
  // into every environment.
  const std::string projects = projects_with_marks(
      reply.projects, reply.other_versions ? &*reply.other_versions : nullptr, reply.damaged);
  return "{\"user\":" + models::write_compact(reply.user) + ",\"projects\":" + projects + "}";
}

std::string reply_json(const ConfigResponse& reply) {
  // A damaged configuration answers with the names, the damage text and the versions only; a
  // missing version list becomes an empty array here, while the healthy reply below leaves the key
  // out.
  if (reply.damaged) {
    return "{\"project\":" + models::json_string(reply.project) +
           ",\"environment\":" + models::json_string(reply.environment) +
           ",\"damaged\":" + models::json_string(*reply.damaged) + ",\"other_versions\":" +
           version_list(reply.other_versions.value_or(std::vector<vault::OtherVersion>{})) + "}";
  }
  std::string out;
  // Reserves room for both document texts plus 256 bytes for names, keys and numbers, so the
  // appends below seldom reallocate.
  out.reserve(reply.documents.data.size() + reply.documents.flattened.size() + 256);
  out += "{\"project\":";
  out += models::json_string(reply.project);
  out += ",\"environment\":";
  out += models::json_string(reply.environment);
  out += ",\"data\":";
  // The data and flattened texts are appended without quoting, since each is already JSON text.
  out += reply.documents.data;
  out += ",\"flattened\":";
  out += reply.documents.flattened;
  out += ",\"property_count\":";
  out += std::to_string(reply.property_count);
  out += ",\"updated_at\":";
  out += models::json_string(models::format_rfc3339_offset(reply.updated_at));
  if (reply.other_versions) {
    out += ",\"other_versions\":";
    out += version_list(*reply.other_versions);
  }
  out += '}';
  return out;
}

std::string reply_json(const StoreResponse& reply) {
  return "{\"project\":" + models::json_string(reply.project) +
         ",\"environment\":" + models::json_string(reply.environment) +
         ",\"property_count\":" + std::to_string(reply.property_count) + "}";
}

std::string reply_json(const UserListResponse& reply) {
  return "{\"users\":" + json_array(reply.users) + "}";
}

std::string reply_json(const models::User& user) { return models::write_compact(user); }

std::string reply_json(const std::vector<models::ProjectMeta>& projects) { return json_array(projects); }

std::string reply_json(const ProjectListResponse& reply) {
  // This list carries no counts, only damaged marks.
  return projects_with_marks(reply.projects, nullptr, reply.damaged);
}

std::string reply_json(const std::vector<vault::SearchResult>& results) {
  return vault::to_compact_json(results);
}

std::string reply_json(Unit) { return "null"; }

std::string reply_json(bool answer) { return answer ? "true" : "false"; }

}  // namespace tavrenok::commands
