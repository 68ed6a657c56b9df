/*
 * Parses a textual row condition once into a row_filter, which can then be tested against many
 * rows. parse_filter splits the text into column, operator and value, and hands lists to
 * parse_list. matches turns the row's value into text and passes it to compare, which decides per
 * pair whether to compare as numbers or as text. Column types are not consulted, only the look of
 * both values.
 */
#include "realtime/row_filter.hpp"

#include <charconv>
#include <cmath>

namespace nerith::realtime {

namespace {

std::optional<double> as_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number: "6f1c" stops after the 6 and stays text. from_chars also
  // reads "inf" and "nan", which isfinite rejects so that they compare as words.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The value as the filter's text compares with it: strings as they are, others as JSON text.
std::optional<std::string> text_of(const nlohmann::json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// -1, 0, 1; numbers compare as numbers when both sides are numeric.
int compare(const std::string& a, const std::string& b) {
  const auto na = as_number(a);
  const auto nb = as_number(b);
  // As numbers, 9 is below 10 and "10" equals "10.0"; as text, both results would differ. If only
  // one side is numeric, the line below compares both as text, byte by byte.
  if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// "(a,\"b,c\",d)" -> {a, b,c, d}
common::result<std::vector<std::string>, std::string> parse_list(std::string_view s) {
  // The size test keeps a lone parenthesis from passing as both ends. "()" is accepted and gives
  // one empty string, not an empty list.
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') {
    return common::fail(std::string("in. needs a list in parentheses"));
  }
  s = s.substr(1, s.size() - 2);
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      // A backslash escapes only inside quotes, so \" adds a quote character without closing the
      // value. Outside quotes it is an ordinary character.
      if (c == '\\' && i + 1 < s.size()) {
        cur.push_back(s[++i]);
      } else if (c == '"') {
        quoted = false;
      } else {
        cur.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (quoted) return common::fail(std::string("unterminated quote in list"));
  // The last value has no comma after it and is added here, so "(a,)" gives "a" and an empty
  // string.
  out.push_back(cur);
  if (out.size() > 100) return common::fail(std::string("too many values in list"));
  return out;
}

}  // namespace

bool row_filter::matches(const nlohmann::json& row) const {
  if (!row.is_object()) return false;
  auto it = row.find(column);
  if (it == row.end()) return false;
  const auto v = text_of(*it);
  // Leaving before the switch makes a null fail neq as well, not just eq.
  if (!v) return false;
  // The single-value operators read values[0], so values must not be empty. parse_filter ensures
  // this, but a row_filter filled in by hand must do so too.
  switch (op) {
    case filter_op::eq:
      return compare(*v, values[0]) == 0;
    case filter_op::neq:
      return compare(*v, values[0]) != 0;
    case filter_op::lt:
      return compare(*v, values[0]) < 0;
    case filter_op::lte:
      return compare(*v, values[0]) <= 0;
    case filter_op::gt:
      return compare(*v, values[0]) > 0;
    case filter_op::gte:
      return compare(*v, values[0]) >= 0;
    case filter_op::in:
      for (const auto& candidate : values) {
        if (compare(*v, candidate) == 0) return true;
      }
      return false;
  }
  return false;
}

common::result<std::optional<row_filter>, std::string> parse_filter(std::string_view text) {
  if (text.empty()) return std::optional<row_filter>{};
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    return common::fail(std::string("filter must look like column=op.value"));
  }
  // The search starts after the equals sign, so a dot in the column name does no harm. In
  // "n=eq.10.0" the sign is at 1 and the dot at 4, giving operator "eq" and value "10.0"; later
  // dots and equals signs stay in the value.
  const std::size_t dot = text.find('.', eq + 1);
  if (dot == std::string_view::npos) {
    return common::fail(std::string("filter must look like column=op.value"));
  }
  row_filter f;
  f.column = std::string(text.substr(0, eq));
  const std::string_view op = text.substr(eq + 1, dot - eq - 1);
  const std::string_view value = text.substr(dot + 1);
  if (op == "eq") {
    f.op = filter_op::eq;
  } else if (op == "neq") {
    f.op = filter_op::neq;
  } else if (op == "lt") {
    f.op = filter_op::lt;
  } else if (op == "lte") {
    f.op = filter_op::lte;
  } else if (op == "gt") {
    f.op = filter_op::gt;
  } else if (op == "gte") {
    f.op = filter_op::gte;
  } else if (op == "in") {
    f.op = filter_op::in;
  } else {
    return common::fail("unsupported filter operator: " + std::string(op));
  }
  if (f.op == filter_op::in) {
    auto list = parse_list(value);
    if (!list) return common::fail(list.error());
    f.values = std::move(list.value());
  } else {
    // The value may be empty: "name=eq." matches rows whose name is an empty string.
    f.values.emplace_back(value);
  }
  return std::optional<row_filter>(std::move(f));
}

}  // namespace nerith::realtime
