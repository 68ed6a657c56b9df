#pragma once
// Who is present on one channel: each joined subscription may track one record under a key
// (several subscriptions may share a key, e.g. one writer in two windows). Changes come back
// as diffs in the shape clients merge: {"joins": {key: {"metas": [...]}}, "leaves": {...}}.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace nerith::realtime {

class presence_table {
 public:
  struct diff {
    nlohmann::json joins = nlohmann::json::object();
    nlohmann::json leaves = nlohmann::json::object();
    bool empty() const { return joins.empty() && leaves.empty(); }
    nlohmann::json to_json() const { return {{"joins", joins}, {"leaves", leaves}}; }
  };

  /// Tracks (or re-tracks) the record of subscription `sub` under `key`. A re-track replaces
  /// the old record: the diff names the old one as leaving and the new one as joining.
  diff track(std::uint64_t sub, const std::string& key, const nlohmann::json& record,
             const std::string& phx_ref);
  /// Drops the record of `sub`, if any.
  diff untrack(std::uint64_t sub);
  /// The full state: {key: {"metas": [{"phx_ref": ..., ...record}]}}.
  nlohmann::json state() const;
  bool empty() const { return m_entries.empty(); }

 private:
  struct entry {
    std::string key;
    nlohmann::json meta;  // the record plus phx_ref
  };
  static void add_meta(nlohmann::json& side, const entry& e);
  std::map<std::uint64_t, entry> m_entries;  // ordered by subscription, so state is stable
};

}  // namespace nerith::realtime
