#include "rest/transaction.hpp"

#include <array>
#include <charconv>
#include <span>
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

/// One step of a pipeline: preparing a named statement, or running one (named or not).
struct queued {
  enum class kind : std::uint8_t { prepare, run } what = kind::run;
  std::string name;
  const std::string* text = nullptr;
  std::vector<const char*> values;
  std::vector<int> lengths;
};

void queue(std::vector<queued>& qs, statement_cache& cache, PGconn* c, const std::string& text,
           std::span<const db::param> params) {
  const statement_cache::slot slot = cache.lookup(c, text);
  if (slot.prepare) {
    queued p;
    p.what = queued::kind::prepare;
    p.name = slot.name;
    p.text = &text;
    p.values.resize(params.size());
    qs.push_back(std::move(p));
  }
  queued q;
  q.name = slot.name;
  q.text = &text;
  for (const db::param& v : params) {
    q.values.push_back(v ? v->c_str() : nullptr);
    q.lengths.push_back(v ? static_cast<int>(v->size()) : 0);
  }
  qs.push_back(std::move(q));
}

long to_long(std::string_view v) {
  long n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

bool send(PGconn* c, const queued& q) {
  const int n = static_cast<int>(q.values.size());
  if (q.what == queued::kind::prepare) return PQsendPrepare(c, q.name.c_str(), q.text->c_str(), n, nullptr) == 1;
  if (!q.name.empty()) {
    return PQsendQueryPrepared(c, q.name.c_str(), n, q.values.data(), q.lengths.data(), nullptr, 0) == 1;
  }
  return PQsendQueryParams(c, q.text->c_str(), n, nullptr, q.values.data(), q.lengths.data(), nullptr, 0) == 1;
}

/// Sends the steps as one pipeline and collects one result per step. The first failing
/// step's error is reported; the ones after it were skipped by the server. A failed prepare
/// is forgotten so the next request prepares it again.
common::result<std::vector<db::pg_result_ptr>, db::pg_error> run_pipeline(PGconn* c, statement_cache& cache,
                                                                          std::vector<queued>& qs) {
  auto forget_prepares = [&] {
    for (const queued& q : qs) {
      if (q.what == queued::kind::prepare) cache.forget(c, *q.text);
    }
  };
  if (PQenterPipelineMode(c) != 1) {
    forget_prepares();
    return common::fail(broken(c));
  }
  for (const queued& q : qs) {
    if (!send(c, q)) {
      forget_prepares();
      (void)PQexitPipelineMode(c);
      return common::fail(broken(c));
    }
  }
  if (PQpipelineSync(c) != 1) {
    forget_prepares();
    return common::fail(broken(c));
  }
  std::vector<db::pg_result_ptr> results;
  std::optional<db::pg_error> first_error;
  for (const queued& q : qs) {
    db::pg_result_ptr r(PQgetResult(c));
    if (!r) {
      forget_prepares();
      return common::fail(broken(c));
    }
    const auto status = PQresultStatus(r.get());
    if (q.what == queued::kind::prepare && status != PGRES_COMMAND_OK) cache.forget(c, *q.text);
    if (status == PGRES_FATAL_ERROR && !first_error) first_error = db::error_from(r.get(), c);
    // Each step's results end with a null result.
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

statement_cache::slot statement_cache::lookup(PGconn* c, const std::string& text) {
  std::lock_guard lock(m_mutex);
  per_connection& conn = m_connections[c];
  const int pid = PQbackendPID(c);
  if (conn.backend_pid != pid) {
    conn.backend_pid = pid;
    conn.names.clear();
  }
  if (auto it = conn.names.find(text); it != conn.names.end()) return slot{it->second, false};
  if (conn.names.size() >= max_per_connection) return slot{};
  std::string name = "nerith_rest_" + std::to_string(conn.names.size());
  conn.names.emplace(text, name);
  return slot{std::move(name), true};
}

void statement_cache::forget(PGconn* c, const std::string& text) {
  std::lock_guard lock(m_mutex);
  auto it = m_connections.find(c);
  if (it != m_connections.end()) it->second.names.erase(text);
}

common::result<common::unit, db::pg_error> run_in_transaction(
    db::connection& conn, statement_cache& cache, const request_settings& s, const statement& st,
    bool read_only, const std::function<bool(const outcome&)>& decide) {
  static const std::string begin_ro = begin_read_only;
  static const std::string begin_rw = begin_read_write;
  static const std::string settings_text = settings_sql;
  static const std::string commit_text = commit_sql;
  PGconn* c = conn.native();
  const std::array<db::param, 5> settings{s.role, s.claims_json, s.method, s.path, s.headers_json};
  std::vector<queued> qs;
  qs.reserve(8);
  queue(qs, cache, c, read_only ? begin_ro : begin_rw, {});
  queue(qs, cache, c, settings_text, settings);
  queue(qs, cache, c, st.text, st.params);
  const std::size_t main_index = qs.size() - 1;
  // A read has nothing to decide before ending: its COMMIT rides in the same round trip.
  if (read_only) queue(qs, cache, c, commit_text, {});
  auto results = run_pipeline(c, cache, qs);
  if (!results) {
    if (conn.healthy()) (void)conn.exec_script(rollback_sql);
    return common::fail(results.error());
  }
  const bool keep = decide(outcome_of(results.value()[main_index].get(), st.bare));
  if (read_only) return common::unit{};
  auto end = conn.exec_script(keep ? commit_sql : rollback_sql);
  if (!end) {
    if (conn.healthy()) (void)conn.exec_script(rollback_sql);
    return common::fail(end.error());
  }
  return common::unit{};
}

}  // namespace nerith::rest
