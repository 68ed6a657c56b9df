/*
 * Turns an HTTP request into an `api_request` by syntax alone, without knowing which tables or
 * functions exist. `read_request` settles the path and method first, then the headers, then walks
 * the query parameters, and the first error ends the work, so this order decides which error a
 * caller sees. Dotted keys are split into an embed path and a final word, which is how filters,
 * ordering and paging reach nested tables. What can't be decided without the catalogue, such as
 * whether a GET call's parameter is an argument or a filter, is passed on undecided.
 */
#include "rest/request.hpp"

#include <charconv>

#include "rest/grammar.hpp"
#include "rest/url.hpp"

namespace nerith::rest {

namespace {

using common::fail;

constexpr std::string_view object_media = "application/vnd.pgrst.object+json";

// Strips spaces and tabs only. The result is a view into the caller's text, so that text has to
// outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returns at least one part, even for an empty key, so callers may use `back()` without a check.
// Empty parts are kept: `a..b` gives `a`, an empty part and `b`.
std::vector<std::string> split_dots(std::string_view key) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t dot = key.find('.');
    parts.emplace_back(key.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    key.remove_prefix(dot + 1);
  }
}

std::optional<long> read_count(std::string_view text) {
  long v = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // The whole text must be a number: an empty text, `5x` and a value too large for `long` all give
  // nothing. `-1` parses well enough and is turned away by the sign test.
  if (ec != std::errc{} || ptr != end || v < 0) return std::nullopt;
  return v;
}

parse_error bad(std::string code, std::string message, std::string details = {}) {
  return parse_error{std::move(code), std::move(message), std::move(details), ""};
}

/// Only the `public` schema is exposed.
std::optional<parse_error> check_profile(const common::http_request& req) {
  for (const char* name : {"accept-profile", "content-profile"}) {
    const std::string* p = req.header(name);
    // An empty header counts as absent. Both headers are checked whatever the method is.
    if (p != nullptr && !p->empty() && trim(*p) != "public") {
      return bad("PGRST106", "The schema must be one of the following: public");
    }
  }
  return std::nullopt;
}

/// JSON (or anything) by default; the single-object type asks for exactly one row.
std::optional<parse_error> read_accept(const std::string* accept, bool& want_object) {
  if (accept == nullptr || accept->empty()) return std::nullopt;
  std::string_view rest = *accept;
  bool acceptable = false;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view media = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // Parameters such as `;q=0.5` are cut off and not weighed, so the order of preference in the
    // header has no effect.
    media = trim(media.substr(0, media.find(';')));
    if (media == object_media) {
      // Returning here lets the single-object type win wherever it stands in the list, even after
      // `application/json`.
      want_object = true;
      return std::nullopt;
    }
    if (media == "application/json" || media == "*/*" || media == "application/*" ||
        media.empty()) {
      acceptable = true;
    }
  }
  if (acceptable) return std::nullopt;
  return bad("PGRST107", "None of these media types are available: " + *accept);
}

/// `Range: 0-9` (items); the client library never sends it, older callers may.
std::optional<parse_error> read_range(const std::string* range, api_request& out) {
  if (range == nullptr || range->empty()) return std::nullopt;
  std::string_view r = trim(*range);
  if (r.starts_with("items=")) r.remove_prefix(6);
  const std::size_t dash = r.find('-');
  if (dash == std::string_view::npos) return std::nullopt;  // ignored, as unparsable ranges are
  const auto from = read_count(r.substr(0, dash));
  const std::string_view to_text = r.substr(dash + 1);
  // A range such as `-5` has no start and is ignored. `0-9` stores 0 and 9, and `5-` stores 5 and
  // leaves the end open.
  if (!from) return std::nullopt;
  out.range_from = *from;
  if (!to_text.empty()) {
    const auto to = read_count(to_text);
    if (!to) return std::nullopt;
    if (*to < *from) {
      return bad("PGRST103", "Requested range not satisfiable",
                 "The lower boundary must be lower than or equal to the upper boundary in the "
                 "Range header.");
    }
    out.range_to = *to;
  }
  return std::nullopt;
}

// Finds the entry for an embed path or adds one, so `limit` and `offset` for the same path end up
// together. The reference points into `r.paging` and may dangle once another entry is added, so
// use it at once.
scoped_paging& paging_for(api_request& r, const embed_path& path) {
  for (scoped_paging& p : r.paging) {
    if (p.path == path) return p;
  }
  r.paging.push_back(scoped_paging{path, std::nullopt, std::nullopt});
  return r.paging.back();
}

}  // namespace

common::result<preferences, parse_error> read_preferences(const std::string* header) {
  preferences p;
  if (header == nullptr) return p;
  std::vector<std::string> unknown;
  std::string_view rest = *header;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    const std::string_view key = trim(item.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : trim(item.substr(eq + 1));
    bool known = true;
    if (key == "return" && value == "minimal") {
      p.ret = return_pref::minimal;
    } else if (key == "return" && value == "representation") {
      p.ret = return_pref::representation;
    } else if (key == "return" && value == "headers-only") {
      p.ret = return_pref::headers_only;
    } else if (key == "count" && (value == "exact" || value == "planned" || value == "estimated")) {
      p.count = true;
    } else if (key == "resolution" && value == "merge-duplicates") {
      p.resolution = resolution_pref::merge_duplicates;
    } else if (key == "resolution" && value == "ignore-duplicates") {
      p.resolution = resolution_pref::ignore_duplicates;
    } else if (key == "missing" && (value == "default" || value == "null")) {
      p.missing_default = value == "default";
    } else if (key == "tx" && (value == "commit" || value == "rollback")) {
      p.rollback = value == "rollback";
    } else if (key == "handling" && (value == "strict" || value == "lenient")) {
      p.strict = value == "strict";
    } else if (key == "max-affected" && read_count(value)) {
      p.max_affected = read_count(value);
    } else {
      // Reached by unknown keys and also by known keys with a value not listed above, such as
      // `return=all` or a `max-affected` that is not a count.
      known = false;
      unknown.emplace_back(item);
    }
    if (known) p.applied.emplace_back(item);
  }
  // Checked after the loop so that `handling=strict` also covers items that stand before it.
  // Without it, unknown items are dropped and merely stay out of `applied`.
  if (p.strict && !unknown.empty()) {
    std::string list;
    for (const std::string& u : unknown) list += (list.empty() ? "" : ", ") + u;
    return fail(bad("PGRST122", "Invalid preferences given with handling=strict",
                    "Invalid preferences: " + list));
  }
  return p;
}

// The last part of the key is the column or the word `or`/`and`, and what precedes it is the embed
// path. `chapters.title` with `eq.x` becomes a test on `title` under the path `chapters`;
// `chapters.not.or` becomes a negated group under the same path.
common::result<scoped_logic, parse_error> read_filter_param(const std::string& key,
                                                            const std::string& value) {
  std::vector<std::string> parts = split_dots(key);
  const std::string last = parts.back();
  if (last == "or" || last == "and") {
    parts.pop_back();
    bool negated = false;
    if (!parts.empty() && parts.back() == "not") {
      negated = true;
      parts.pop_back();
    }
    auto tree = parse_logic(value, last == "or", negated);
    if (!tree) return fail(tree.error());
    return scoped_logic{std::move(parts), std::move(tree).value()};
  }
  parts.pop_back();
  auto col = parse_field(last);
  if (!col) return fail(col.error());
  auto cond = parse_filter(value);
  if (!cond) return fail(cond.error());
  scoped_logic out{std::move(parts), {}};
  out.node.what = logic_node::kind::leaf;
  out.node.leaf = std::move(cond).value();
  // Set after the line above, because that assignment replaces the whole leaf, its column
  // included.
  out.node.leaf.col = std::move(col).value();
  return out;
}

common::result<api_request, parse_error> read_request(const common::http_request& req) {
  api_request r;
  auto path = url_decode(req.path);
  if (!path) return fail(bad("PGRST100", "Invalid path specified in request URL"));
  std::string_view p = *path;
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  bool rpc = false;
  if (p.starts_with("rpc/")) {
    rpc = true;
    p.remove_prefix(4);
  }
  // The path is decoded before this test, so an encoded slash, `%2F`, counts as a separator too.
  // `/rpc/lookup/` has become `lookup` by now, while `/a/b` is refused.
  if (p.empty() || p.find('/') != std::string_view::npos) {
    return fail(bad("PGRST125", "Invalid path specified in request URL"));
  }
  r.target.assign(p);

  const std::string& m = req.method;
  if (m == "GET" || m == "HEAD") {
    r.what = rpc ? action::call : action::read;
    r.head = m == "HEAD";
    r.read_only = true;
  } else if (m == "POST") {
    r.what = rpc ? action::call : action::insert;
    r.read_only = false;
  } else if (!rpc && m == "PATCH") {
    r.what = action::update;
    r.read_only = false;
  } else if (!rpc && m == "DELETE") {
    r.what = action::remove;
    r.read_only = false;
  } else {
    return fail(bad("PGRST117", "Unsupported HTTP method: " + m));
  }

  if (auto e = check_profile(req)) return fail(*e);
  if (auto e = read_accept(req.header("accept"), r.want_object)) return fail(*e);
  if (auto e = read_range(req.header("range"), r)) return fail(*e);
  auto prefs = read_preferences(req.header("prefer"));
  if (!prefs) return fail(prefs.error());
  r.prefs = std::move(prefs).value();

  auto params = split_query(req.query);
  if (!params) return fail(bad("PGRST100", "Invalid query string: a percent escape is broken"));
  // A GET call carries its arguments in the query. A POST call has them in the body, so its query
  // parameters are read as filters.
  const bool rpc_args_in_query = rpc && r.read_only;
  for (auto& [key, value] : *params) {
    if (key == "select") {
      auto items = parse_select(value);
      if (!items) return fail(items.error());
      r.select = std::move(items).value();
      r.select_given = true;
      continue;
    }
    if (key == "columns") {
      auto names = parse_name_list(value, "columns parameter");
      if (!names) return fail(names.error());
      r.columns = std::move(names).value();
      continue;
    }
    if (key == "on_conflict") {
      auto names = parse_name_list(value, "on_conflict parameter");
      if (!names) return fail(names.error());
      r.on_conflict = std::move(names).value();
      continue;
    }
    if (key == "apikey") continue;  // a key sent in the URL is never a column
    std::vector<std::string> parts = split_dots(key);
    const std::string& last = parts.back();
    if (last == "order" || last == "limit" || last == "offset") {
      // A copy, because `last` refers to the element that `pop_back` destroys on the next line.
      const std::string word = last;
      parts.pop_back();
      if (word == "order") {
        auto terms = parse_order(value);
        if (!terms) return fail(terms.error());
        r.orders.push_back(scoped_order{std::move(parts), std::move(terms).value()});
      } else {
        const auto n = read_count(value);
        if (!n) {
          return fail(bad("PGRST100", "failed to parse " + word + " (" + value + ")",
                          "expected a non-negative integer"));
        }
        // A repeated `limit` or `offset` for one path overwrites the earlier value, whereas
        // repeated `order` parameters are all kept, in sequence.
        scoped_paging& pg = paging_for(r, parts);
        (word == "limit" ? pg.limit : pg.offset) = *n;
      }
      continue;
    }
    if (rpc_args_in_query) {
      // Kept as raw text for the planner, which knows the function's argument names. Words handled
      // above, such as `select` or `limit`, don't get this far and so can't be passed as arguments
      // here.
      r.open_params.emplace_back(key, value);
      continue;
    }
    auto filter = read_filter_param(key, value);
    if (!filter) return fail(filter.error());
    r.filters.push_back(std::move(filter).value());
  }
  return r;
}

}  // namespace nerith::rest
