/*
 * Turns a JSON description of the schema into the lookup tables a catalogue answers from, and
 * fails as a whole when the description cannot be read. from_json fills tables, foreign keys,
 * functions and type names in one pass, using small helpers for columns and name lists. The
 * lookups return pointers into the catalogue's own containers, so those pointers are good only
 * while the catalogue lives and stays unchanged. Name lookups are exact and case-sensitive; only
 * near_table ignores letter case.
 */
#include "rest/catalogue.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nerith::rest {

namespace {

using json = nlohmann::json;

// Anything that is not an array, null included, gives an empty list. An element that is not a
// string throws, and from_json turns that into its failure result.
std::vector<std::string> names_of(const json& j) {
  std::vector<std::string> out;
  if (j.is_array()) {
    for (const json& n : j) out.push_back(n.get<std::string>());
  }
  return out;
}

column_info column_of(const json& c) {
  column_info col;
  col.name = c.at("name").get<std::string>();
  col.type = c.at("type").get<std::string>();
  col.not_null = c.value("notnull", false);
  col.generated = c.value("generated", false);
  // The type test lets a null default count as no default. The contains test has to come first,
  // because operator[] on a const json object requires the key to exist.
  if (c.contains("default") && c["default"].is_string()) col.default_sql = c["default"].get<std::string>();
  return col;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

}  // namespace

const column_info* table_info::column(std::string_view n) const {
  auto it = by_name.find(std::string(n));
  return it == by_name.end() ? nullptr : &columns[it->second];
}

bool table_info::is_unique(const std::vector<std::string>& cols) const {
  // Both sides are compared as sorted copies, so {"slug","org"} matches a key stored as
  // {"org","slug"}. A subset such as {"org"} does not match, nor does a list that repeats a
  // column.
  auto sorted = cols;
  std::sort(sorted.begin(), sorted.end());
  for (auto key : unique_keys) {
    std::sort(key.begin(), key.end());
    if (key == sorted) return true;
  }
  return false;
}

common::result<catalogue, std::string> catalogue::from_json(std::string_view text) {
  catalogue cat;
  try {
    const json doc = json::parse(text);
    for (const json& t : doc.value("tables", json::array())) {
      table_info info;
      info.name = t.at("name").get<std::string>();
      info.is_view = t.value("kind", std::string("r")) == "v" || t.value("kind", std::string("r")) == "m";
      for (const json& c : t.value("columns", json::array())) {
        // The index is the vector's size before the push, so the first column maps to 0. These two
        // lines must stay in this order or column() returns the wrong entry.
        info.by_name.emplace(c.at("name").get<std::string>(), info.columns.size());
        info.columns.push_back(column_of(c));
      }
      info.primary_key = names_of(t.value("pk", json::array()));
      for (const json& u : t.value("uniques", json::array())) info.unique_keys.push_back(names_of(u));
      cat.m_tables.emplace(info.name, std::move(info));
    }
    for (const json& f : doc.value("fks", json::array())) {
      cat.m_fks.push_back(foreign_key{f.at("name").get<std::string>(), f.at("table").get<std::string>(),
                                      names_of(f.at("columns")), f.at("ref_table").get<std::string>(),
                                      names_of(f.at("ref_columns"))});
    }
    for (const json& f : doc.value("functions", json::array())) {
      function_info fn;
      fn.name = f.at("name").get<std::string>();
      const std::string kind = f.value("kind", std::string("scalar"));
      fn.returns = kind == "composite" ? return_kind::composite
                   : kind == "void"    ? return_kind::none
                                       : return_kind::scalar;
      fn.returns_set = f.value("set", false);
      fn.return_type = f.value("type", std::string());
      const std::string vol = f.value("volatility", std::string("v"));
      fn.volatility = vol.empty() ? 'v' : vol[0];
      for (const json& a : f.value("args", json::array())) {
        fn.args.push_back(function_arg{a.value("name", std::string()), a.at("type").get<std::string>(),
                                       a.value("default", false)});
      }
      for (const json& c : f.value("columns", json::array())) fn.result_columns.push_back(column_of(c));
      // A multimap keeps overloads side by side under one name, whereas a repeated table name
      // above keeps only its first entry.
      cat.m_functions.emplace(fn.name, std::move(fn));
    }
    for (const json& t : doc.value("types", json::array())) cat.m_types.insert(t.get<std::string>());
  } catch (const json::exception& e) {
    // Covers malformed text, missing required keys and values of the wrong type alike. The
    // half-filled catalogue is discarded.
    return common::fail(std::string("schema description unreadable: ") + e.what());
  }
  return cat;
}

const table_info* catalogue::table(std::string_view name) const {
  auto it = m_tables.find(std::string(name));
  return it == m_tables.end() ? nullptr : &it->second;
}

std::vector<const function_info*> catalogue::functions(std::string_view name) const {
  std::vector<const function_info*> out;
  auto [from, to] = m_functions.equal_range(std::string(name));
  for (auto it = from; it != to; ++it) out.push_back(&it->second);
  return out;
}

bool catalogue::has_type(std::string_view name) const { return m_types.contains(std::string(name)); }

std::string catalogue::near_table(std::string_view name) const {
  // Good enough for a hint: the same name in another letter case, or with/without a plural s.
  const std::string want = lower(name);
  // Scans the tables in hash order, so if several names fit, which one comes back is unspecified.
  // For example, "Projects" is lowered to "projects" and finds a table "project" through the added
  // s.
  for (const auto& [n, t] : m_tables) {
    const std::string l = lower(n);
    if (l == want || l + "s" == want || l == want + "s") return n;
  }
  return {};
}

}  // namespace nerith::rest
