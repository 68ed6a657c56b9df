#include "rest/transaction.hpp"

#include <array>
#include <charconv>
#include <vector>

namespace nerith::rest {

namespace {

constexpr const char* begin_read_only = "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY";
constexpr const char* begin_read_write = "BEGIN ISOLATION LEVEL READ COMMITTED READ WRITE";
constexpr const char* commit_sql = "COMMIT";
constexpr const char* rollback_sql = "ROLLBACK";

// Everything is transaction-local (the `true`), so nothing leaks to the next user of the
// pooled connection. The role is switched last: the settings before it need no privilege.
constexpr const char* settings_sql =
    "SELECT set_config('search_path', 'public, extensions', true), "
    "set_config('request.jwt.claims', $2, true), "
    "set_config('request.method', $3, true), "
    "set_config('request.path', $4, true), "
    "set_config('request.headers', $5, true), "
    "set_config('request.cookies', '{}', true), "
    "set_config('role', $1, true)";

db::pg_error broken(PGconn* c) {
  return db::pg_error{"08006", c != nullptr ? PQerrorMessage(c) : "no connection", "", ""};
}

/// One statement queued in a pipeline.
struct queued {
  const char* sql;
  std::vector<const char*> values;
  std::vector<int> lengths;
};

queued make_queued(const char* sql, std::span<const db::param> params) {
  queued q{sql, {}, {}};
  for (const db::param& p : params) {
    q.values.push_back(p ? p->c_str() : nullptr);
    q.lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  return q;
}

long to_long(std::string_view v) {
  long n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

/// Sends the statements as one pipeline and collects one result per statement. The first
/// failing statement's error is reported; the ones after it were skipped by the server.
common::result<std::vector<db::pg_result_ptr>, db::pg_error> run_pipeline(PGconn* c,
                                                                          std::vector<queued>& qs) {
  if (PQenterPipelineMode(c) != 1) return common::fail(broken(c));
  for (queued& q : qs) {
    if (PQsendQueryParams(c, q.sql, static_cast<int>(q.values.size()), nullptr, q.values.data(),
                          q.lengths.data(), nullptr, 0) != 1) {
      (void)PQexitPipelineMode(c);
      return common::fail(broken(c));
    }
  }
  if (PQpipelineSync(c) != 1) return common::fail(broken(c));
  std::vector<db::pg_result_ptr> results;
  std::optional<db::pg_error> first_error;
  for (std::size_t i = 0; i < qs.size(); ++i) {
    db::pg_result_ptr r(PQgetResult(c));
    if (!r) return common::fail(broken(c));
    const auto status = PQresultStatus(r.get());
    if (status == PGRES_FATAL_ERROR && !first_error) first_error = db::error_from(r.get(), c);
    // Each statement's results end with a null result.
    while (PGresult* extra = PQgetResult(c)) PQclear(extra);
    results.push_back(std::move(r));
    if (PQstatus(c) != CONNECTION_OK) return common::fail(broken(c));
  }
  db::pg_result_ptr sync(PQgetResult(c));
  if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) return common::fail(broken(c));
  if (PQexitPipelineMode(c) != 1) return common::fail(broken(c));
  if (first_error) return common::fail(*first_error);
  return results;
}

outcome outcome_of(const PGresult* r, bool bare) {
  outcome o;
  if (bare) {
    const char* n = PQcmdTuples(const_cast<PGresult*>(r));
    o.rows = n != nullptr && *n != '\0' ? to_long(n) : 0;
    return o;
  }
  if (PQntuples(r) < 1 || PQnfields(r) < 3) return o;
  if (PQgetisnull(r, 0, 0) == 0) o.total = to_long(PQgetvalue(r, 0, 0));
  o.rows = to_long(PQgetvalue(r, 0, 1));
  if (PQgetisnull(r, 0, 2) == 0) {
    o.body.emplace(PQgetvalue(r, 0, 2), static_cast<std::size_t>(PQgetlength(r, 0, 2)));
  }
  return o;
}

}  // namespace

common::result<common::unit, db::pg_error> run_in_transaction(
    db::connection& conn, const request_settings& s, const statement& st, bool read_only,
    const std::function<bool(const outcome&)>& decide) {
  PGconn* c = conn.native();
  const std::array<db::param, 5> settings{s.role, s.claims_json, s.method, s.path, s.headers_json};
  std::vector<queued> qs;
  qs.push_back(make_queued(read_only ? begin_read_only : begin_read_write, {}));
  qs.push_back(make_queued(settings_sql, settings));
  qs.push_back(make_queued(st.text.c_str(), st.params));
  // A read has nothing to decide before ending: its COMMIT rides in the same round trip.
  if (read_only) qs.push_back(make_queued(commit_sql, {}));
  auto results = run_pipeline(c, qs);
  if (!results) {
    if (conn.healthy()) (void)conn.exec_script(rollback_sql);
    return common::fail(results.error());
  }
  const bool keep = decide(outcome_of(results.value()[2].get(), st.bare));
  if (read_only) return common::unit{};
  auto end = conn.exec_script(keep ? commit_sql : rollback_sql);
  if (!end) {
    if (conn.healthy()) (void)conn.exec_script(rollback_sql);
    return common::fail(end.error());
  }
  return common::unit{};
}

}  // namespace nerith::rest
