#include "rest/errors.hpp"

#include <nlohmann/json.hpp>

namespace nerith::rest {

namespace {

struct code_status {
  std::string_view code;
  int status;
};

// Request errors found before or instead of running SQL.
constexpr code_status own_codes[] = {
    {"PGRST002", 503},  // the schema could not be read yet
    {"PGRST100", 400},  // unparsable query string, select, filter or order
    {"PGRST102", 400},  // body is not valid JSON, or rows with different keys
    {"PGRST103", 416},  // offset past the end, or an inverted Range
    {"PGRST106", 406},  // a schema other than public
    {"PGRST107", 406},  // Accept names nothing we produce
    {"PGRST108", 400},  // filter/order on a resource that is not embedded
    {"PGRST116", 406},  // single object asked, not exactly one row
    {"PGRST117", 405},  // method not supported on this path
    {"PGRST118", 400},  // ordering by a to-many embed
    {"PGRST119", 400},  // spreading a to-many embed
    {"PGRST122", 400},  // unknown preference with handling=strict
    {"PGRST123", 400},  // aggregates are disabled
    {"PGRST124", 400},  // more rows affected than max-affected allows
    {"PGRST125", 404},  // no such path
    {"PGRST200", 400},  // no relationship to embed
    {"PGRST201", 300},  // several relationships fit the embed
    {"PGRST202", 404},  // no function with these argument names
    {"PGRST203", 300},  // several overloads fit
    {"PGRST204", 400},  // a written column does not exist
    {"PGRST205", 404},  // no such table or view
};

// SQLSTATEs with their own status; classes follow below, everything else is a bad request.
constexpr code_status exact_states[] = {
    {"23503", 409},  // foreign key violation
    {"23505", 409},  // unique violation
    {"25006", 405},  // a write inside a read-only (GET) transaction
    {"42883", 404},  // undefined function
    {"42P01", 404},  // undefined table
    {"42P17", 500},  // infinite recursion in a policy
    {"21000", 500},  // cardinality violation
    {"53400", 500},  // configuration limit exceeded
    {"57P01", 503},  // the server is shutting down (a fast stop)
    {"57P02", 503},  // the server crashed and is resetting its backends
    {"57P03", 503},  // the server is starting up or recovering
    {"P0001", 400},  // RAISE EXCEPTION in a function: the caller's mistake
};

constexpr code_status state_classes[] = {
    {"08", 503}, {"09", 500}, {"0L", 403}, {"0P", 403}, {"25", 500}, {"28", 403}, {"2D", 500},
    {"38", 500}, {"39", 500}, {"3B", 500}, {"40", 500}, {"53", 503}, {"54", 500}, {"55", 500},
    {"57", 500}, {"58", 500}, {"F0", 500}, {"HV", 500}, {"P0", 500}, {"XX", 500},
};

}  // namespace

int status_for_sqlstate(std::string_view s, bool anonymous) {
  if (s == "42501") return anonymous ? 401 : 403;
  // PTnnn: a function chose the HTTP status itself.
  if (s.size() == 5 && s.starts_with("PT")) {
    int v = 0;
    for (char c : s.substr(2)) {
      if (c < '0' || c > '9') return 400;
      v = v * 10 + (c - '0');
    }
    return v >= 100 && v <= 599 ? v : 400;
  }
  for (const code_status& e : exact_states) {
    if (e.code == s) return e.status;
  }
  for (const code_status& c : state_classes) {
    if (s.starts_with(c.code)) return c.status;
  }
  return 400;
}

int status_for_code(std::string_view code, bool anonymous) {
  for (const code_status& e : own_codes) {
    if (e.code == code) return e.status;
  }
  return status_for_sqlstate(code, anonymous);
}

api_error from_pg(const db::pg_error& e) {
  return api_error{e.sqlstate, e.message, e.detail, e.hint, false};
}

common::http_response error_response(const api_error& e, bool anonymous) {
  using json = nlohmann::json;
  json body = {{"code", e.code}, {"message", e.message}};
  if (e.details.empty()) {
    body["details"] = nullptr;
  } else if (e.details_is_json) {
    body["details"] = json::parse(e.details, nullptr, false);
  } else {
    body["details"] = e.details;
  }
  body["hint"] = e.hint.empty() ? json(nullptr) : json(e.hint);
  common::http_response r;
  r.status = e.status != 0 ? e.status : status_for_code(e.code, anonymous);
  r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  if (r.status == 401) r.headers.emplace_back("WWW-Authenticate", "Bearer");
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

}  // namespace nerith::rest
