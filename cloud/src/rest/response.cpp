/*
 * Turns a plan and what its statement returned into an HTTP response, paired with a flag that says
 * whether the transaction may be kept. shape_response picks the path by action; a set-returning
 * function borrows the read path, and inserts, updates and removals share the write path. Refusals
 * go out through fail_with, which sets the flag to false. commit_in_advance predicts the same flag
 * before the statement runs, so its conditions must change together with the checks in
 * shape_write.
 */
#include "rest/response.hpp"

#include <nlohmann/json.hpp>

#include "rest/errors.hpp"
#include "rest/url.hpp"

namespace nerith::rest {

namespace {

constexpr const char* json_type = "application/json; charset=utf-8";
constexpr const char* object_type = "application/vnd.pgrst.object+json; charset=utf-8";

shaped fail_with(api_error e, bool anonymous) {
  return shaped{error_response(e, anonymous), false};
}

api_error not_single(long rows) {
  // The message is today's; the details keep the older wording because older clients turn an
  // error whose details say "Results contain 0 rows" into an empty maybe-single answer.
  return api_error{"PGRST116", "Cannot coerce the result to a single JSON object",
                   "Results contain " + std::to_string(rows) +
                       " rows, application/vnd.pgrst.object+json requires 1 row",
                   "", false};
}

std::string total_text(const std::optional<long>& total) {
  return total ? std::to_string(*total) : "*";
}

std::string content_range(long offset, long rows, const std::optional<long>& total) {
  if (rows <= 0) return "*/" + total_text(total);
  return std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" + total_text(total);
}

void add_applied(common::http_response& r, const preferences& prefs) {
  if (prefs.applied.empty()) return;
  std::string v;
  for (const std::string& a : prefs.applied) v += (v.empty() ? "" : ", ") + a;
  r.headers.emplace_back("Preference-Applied", v);
}

/// `/table?id=eq.1` for the first written row, from its key columns.
std::string location_of(const plan& p, const std::string& body) {
  // With exceptions turned off, malformed text parses to a discarded value, so a bad or empty body
  // yields just the table path.
  const auto rows = nlohmann::json::parse(body, nullptr, false);
  std::string loc = "/" + p.root.table->name;
  if (rows.is_discarded() || !rows.is_array() || rows.empty()) return loc;
  char sep = '?';
  for (const auto& [k, v] : rows.front().items()) {
    const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
    loc += sep + url_encode(k) + "=eq." + url_encode(text);
    sep = '&';
  }
  return loc;
}

shaped shape_read(const plan& p, const outcome& o, bool anonymous) {
  shaped s;
  common::http_response& r = s.response;
  const long offset = p.root.offset.value_or(0);
  // An offset equal to the total still passes and answers with an empty window; only going past it
  // is refused. Without a count the total is unknown and the check is skipped.
  if (o.total && offset > *o.total) {
    api_error e{"PGRST103", "Requested range not satisfiable",
                "An offset of " + std::to_string(offset) + " was requested, but there are only " +
                    std::to_string(*o.total) + " rows.",
                "", false};
    shaped f = fail_with(e, anonymous);
    f.response.headers.emplace_back("Content-Range", "*/" + std::to_string(*o.total));
    return f;
  }
  if (p.want_object && o.rows != 1) return fail_with(not_single(o.rows), anonymous);
  r.status = 200;
  // Partial content needs a known total: 3 rows of 10 give 206, 3 of 3 stay at 200.
  if (o.total && o.rows < *o.total) r.status = 206;
  r.headers.emplace_back("Content-Type", p.want_object ? object_type : json_type);
  r.headers.emplace_back("Content-Range", content_range(offset, o.rows, o.total));
  if (p.prefs.count) add_applied(r, p.prefs);
  if (!p.head && o.body) r.body = p.want_object ? unwrap_single(*o.body) : *o.body;
  return s;
}

shaped shape_write(const plan& p, const outcome& o, bool anonymous) {
  shaped s;
  common::http_response& r = s.response;
  // The rows have been written by now, so this refusal depends on the false commit flag to undo
  // them. Without strict handling the limit is ignored.
  if (p.prefs.strict && p.prefs.max_affected && o.rows > *p.prefs.max_affected) {
    return fail_with(
        api_error{"PGRST124", "Query result exceeds max-affected preference constraint",
                  "The query affects " + std::to_string(o.rows) + " rows", "", false},
        anonymous);
  }
  if (p.want_object && o.rows != 1) return fail_with(not_single(o.rows), anonymous);
  const bool insert = p.what == action::insert;
  const std::optional<long> total = p.prefs.count ? std::optional<long>(o.rows) : std::nullopt;
  r.headers.emplace_back("Content-Range",
                         insert ? "*/" + total_text(total) : content_range(0, o.rows, total));
  add_applied(r, p.prefs);
  switch (p.prefs.ret) {
    case return_pref::representation:
      r.status = insert ? 201 : 200;
      r.headers.emplace_back("Content-Type", p.want_object ? object_type : json_type);
      r.body = o.body ? (p.want_object ? unwrap_single(*o.body) : *o.body) : "[]";
      break;
    case return_pref::headers_only:
      r.status = insert ? 201 : 204;
      if (insert && o.body) r.headers.emplace_back("Location", location_of(p, *o.body));
      break;
    case return_pref::minimal:
      r.status = insert ? 201 : 204;
      break;
  }
  s.commit = !p.prefs.rollback;
  return s;
}

shaped shape_call(const plan& p, const outcome& o, bool anonymous) {
  const function_info& fn = *p.call.fn;
  shaped s;
  common::http_response& r = s.response;
  if (fn.returns == return_kind::none) {
    r.status = 204;
    s.commit = !p.prefs.rollback;
    return s;
  }
  if (fn.returns_set) {
    s = shape_read(p, o, anonymous);
    // Assigning !rollback alone would overwrite the false of a refused answer, and the function's
    // effects would be kept behind an error.
    s.commit = s.commit && !p.prefs.rollback;
    return s;
  }
  r.status = 200;
  r.headers.emplace_back("Content-Type", json_type);
  if (!p.head && o.body) {
    // A single composite comes back as the one-row array the select built.
    r.body = fn.returns == return_kind::composite ? unwrap_single(*o.body) : *o.body;
  }
  s.commit = !p.prefs.rollback;
  return s;
}

}  // namespace

// Cuts the text between the first `[` and the last `]` without parsing it, so inner brackets
// survive. It does not check that there is just one element; shape_read and shape_write compare
// the row count first. Missing brackets, or only whitespace between them, give `null`.
std::string unwrap_single(const std::string& a) {
  const std::size_t open = a.find('[');
  const std::size_t close = a.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close <= open) return "null";
  std::string inner = a.substr(open + 1, close - open - 1);
  const std::size_t first = inner.find_first_not_of(" \n\t\r");
  if (first == std::string::npos) return "null";
  const std::size_t last = inner.find_last_not_of(" \n\t\r");
  return inner.substr(first, last - first + 1);
}

std::optional<bool> commit_in_advance(const plan& p) {
  // Mirrors the refusals of shape_write: each one depends on the outcome.
  if (p.what == action::read || p.what == action::call) return std::nullopt;
  // These are the two refusals that hang on the row count; with neither possible, shape_write can
  // only end in !rollback.
  if (p.want_object || (p.prefs.strict && p.prefs.max_affected)) return std::nullopt;
  return !p.prefs.rollback;
}

shaped shape_response(const plan& p, const outcome& o, bool anonymous) {
  switch (p.what) {
    case action::read:
      return shape_read(p, o, anonymous);
    case action::call:
      return shape_call(p, o, anonymous);
    default:
      return shape_write(p, o, anonymous);
  }
}

}  // namespace nerith::rest
