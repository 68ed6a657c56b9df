/*
 * Keeps at most one record per subscription and reports changes as joins and leaves grouped by
 * key. Tracking and untracking edit m_entries, and add_meta builds both the diffs and the full
 * state.
 */
#include "realtime/presence.hpp"

namespace nerith::realtime {

using nlohmann::json;

void presence_table::add_meta(json& side, const entry& e) {
  if (!side.contains(e.key)) side[e.key] = {{"metas", json::array()}};
  side[e.key]["metas"].push_back(e.meta);
}

presence_table::diff presence_table::track(std::uint64_t sub, const std::string& key,
                                           const json& record, const std::string& phx_ref) {
  diff d;
  if (auto it = m_entries.find(sub); it != m_entries.end()) {
    add_meta(d.leaves, it->second);
    m_entries.erase(it);
  }
  entry e;
  e.key = key;
  // A record that is not an object becomes an empty one, because the string key below cannot be
  // set on an array or a number. Setting phx_ref last overwrites one sent in the record.
  e.meta = record.is_object() ? record : json::object();
  e.meta["phx_ref"] = phx_ref;
  add_meta(d.joins, e);
  m_entries.emplace(sub, std::move(e));
  return d;
}

presence_table::diff presence_table::untrack(std::uint64_t sub) {
  diff d;
  if (auto it = m_entries.find(sub); it != m_entries.end()) {
    add_meta(d.leaves, it->second);
    m_entries.erase(it);
  }
  return d;
}

json presence_table::state() const {
  json s = json::object();
  for (const auto& [sub, e] : m_entries) add_meta(s, e);
  return s;
}

}  // namespace nerith::realtime
