#include "commands/replies.hpp"

#include "models/json_io.hpp"

namespace tavrenok::commands {

namespace {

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

}  // namespace

std::string reply_json(const UnlockResponse& reply) {
  return "{\"user\":" + models::write_compact(reply.user) + ",\"projects\":" + json_array(reply.projects) +
         "}";
}

std::string reply_json(const ConfigResponse& reply) {
  std::string out;
  out.reserve(reply.documents.data.size() + reply.documents.flattened.size() + 256);
  out += "{\"project\":";
  out += models::json_string(reply.project);
  out += ",\"environment\":";
  out += models::json_string(reply.environment);
  out += ",\"data\":";
  out += reply.documents.data;
  out += ",\"flattened\":";
  out += reply.documents.flattened;
  out += ",\"property_count\":";
  out += std::to_string(reply.property_count);
  out += ",\"updated_at\":";
  out += models::json_string(models::format_rfc3339_offset(reply.updated_at));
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

std::string reply_json(const std::vector<vault::SearchResult>& results) {
  return vault::to_compact_json(results);
}

std::string reply_json(Unit) { return "null"; }

std::string reply_json(bool answer) { return answer ? "true" : "false"; }

}  // namespace tavrenok::commands
