#pragma once
// What the exposed schema holds: tables and views with their columns and keys, the foreign
// keys that make embedding possible, and the callable functions. Every name a request uses is
// looked up here before it reaches SQL text.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/result.hpp"

namespace nerith::rest {

struct column_info {
  std::string name;
  std::string type;          // format_type(): "uuid", "text[]", "timestamp with time zone"
  bool not_null = false;
  bool generated = false;    // GENERATED ... STORED: never written
  std::string default_sql;   // the column's DEFAULT as PostgreSQL prints it; empty: none
};

struct table_info {
  std::string name;
  bool is_view = false;
  std::vector<column_info> columns;
  std::vector<std::string> primary_key;
  std::vector<std::vector<std::string>> unique_keys;  // the primary key included

  const column_info* column(std::string_view n) const;
  /// True when `cols` (in any order) is exactly one of the unique keys.
  bool is_unique(const std::vector<std::string>& cols) const;

  std::unordered_map<std::string, std::size_t> by_name;
};

struct foreign_key {
  std::string name;
  std::string table;
  std::vector<std::string> columns;
  std::string ref_table;
  std::vector<std::string> ref_columns;
};

enum class return_kind : std::uint8_t { scalar, composite, none };

struct function_arg {
  std::string name;
  std::string type;
  bool has_default = false;
};

struct function_info {
  std::string name;
  std::vector<function_arg> args;     // input arguments in order
  return_kind returns = return_kind::scalar;
  bool returns_set = false;
  std::string return_type;
  std::vector<column_info> result_columns;  // composite results
  char volatility = 'v';              // 'i'mmutable, 's'table, 'v'olatile
};

/// One snapshot of the schema; replaced whole on reload, never changed in place.
class catalogue {
 public:
  /// Builds a snapshot from the JSON document the catalogue query produces (see load.cpp);
  /// tests build one from a small hand-written document.
  static common::result<catalogue, std::string> from_json(std::string_view json);

  const table_info* table(std::string_view name) const;
  std::vector<const function_info*> functions(std::string_view name) const;
  const std::vector<foreign_key>& foreign_keys() const { return m_fks; }
  /// Type names accepted after `::` (PostgreSQL's own names, e.g. int4, text, jsonb).
  bool has_type(std::string_view name) const;
  /// A similarly named table for error hints, or empty.
  std::string near_table(std::string_view name) const;

 private:
  std::unordered_map<std::string, table_info> m_tables;
  std::unordered_multimap<std::string, function_info> m_functions;
  std::vector<foreign_key> m_fks;
  std::unordered_set<std::string> m_types;
};

}  // namespace nerith::rest
