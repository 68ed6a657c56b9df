#include "rest/transaction.hpp"

#include <array>
#include <charconv>
#include <span>
#include <string_view>
#include <vector>

namespace nerith::rest {

namespace {

constexpr const char* begin_read_write = "BEGIN ISOLATION LEVEL READ COMMITTED READ WRITE";
constexpr const char* commit_sql = "COMMIT";
constexpr const char* rollback_sql = "ROLLBACK";

// Everything is transaction-local (the `true`), so nothing leaks to the next user of the
// pooled connection. The role is switched last: the settings before it need no privilege.
constexpr std::string_view request_settings_sql =
    "SELECT set_config('search_path', 'public, extensions', true), "
    "set_config('request.jwt.claims', $2, true), "
    "set_config('request.method', $3, true), "
    "set_config('request.path', $4, true), "
    "set_config('request.headers', $5, true), "
    "set_config('request.cookies', '{}', true), ";
constexpr std::string_view switch_role_sql = "set_config('role', $1, true)";
// A read needs no BEGIN and no COMMIT: the statements of one pipeline, up to its sync, run
// as one implicit transaction, which the sync ends. Read-only is switched on inside it
// instead (allowed at any point, unlike the other way round), before the role.
constexpr std::string_view read_only_sql = "set_config('transaction_read_only', 'on', true), ";

void queue(std::vector<db::pipeline_step>& qs, statement_cache& cache, PGconn* c,
           const std::string& text, std::span<const db::param> params) {
  const statement_cache::slot slot = cache.lookup(c, text);
  if (slot.prepare) {
    db::pipeline_step p;
    p.what = db::pipeline_step::kind::prepare;
    p.name = slot.name;
    p.text = &text;
    p.values.resize(params.size());
    qs.push_back(std::move(p));
  }
  db::pipeline_step q;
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

namespace {

/// What one request's transaction needs until it ends: the borrowed connection and the
/// values its pipeline points into.
struct transaction_run {
  std::shared_ptr<db::loop_lease> conn;
  statement_cache* cache = nullptr;
  std::array<db::param, 5> settings;
  const statement* st = nullptr;
  bool read_only = false;
  bool ended = false;  // the pipeline carried its own COMMIT or ROLLBACK
  std::function<bool(const outcome&)> decide;
  transaction_done done;
  std::vector<std::string> prepared;  // statement texts this pipeline prepares
};

const std::string k_begin_rw = begin_read_write;
const std::string k_settings = std::string(request_settings_sql).append(switch_role_sql);
const std::string k_read_settings =
    std::string(request_settings_sql).append(read_only_sql).append(switch_role_sql);
const std::string k_commit = commit_sql;
const std::string k_rollback = rollback_sql;

void end_with(const std::shared_ptr<transaction_run>& run,
              common::result<common::unit, db::pg_error> outcome) {
  auto done = std::move(run->done);
  run->conn.reset();
  done(std::move(outcome));
}

/// A failed statement leaves the transaction aborted: it is rolled back before the
/// connection goes back. A connection that cannot even do that is closed by its lease
/// (see loop_lease) instead of being handed on, so nothing of this request leaks.
void fail(const std::shared_ptr<transaction_run>& run, db::pg_error e) {
  db::connection& plain = (*run->conn)->plain();
  if (!plain.healthy() || !plain.in_transaction()) return end_with(run, common::fail(std::move(e)));
  std::vector<db::pipeline_step> rollback;
  queue(rollback, *run->cache, (*run->conn)->native(), k_rollback, {});
  (*run->conn)
      ->run(std::move(rollback),
            [run, e = std::move(e)](common::result<db::pipeline_answer, db::pg_error>) mutable {
              end_with(run, common::fail(std::move(e)));
            });
}

void finish(const std::shared_ptr<transaction_run>& run, bool keep) {
  std::vector<db::pipeline_step> end;
  queue(end, *run->cache, (*run->conn)->native(), keep ? k_commit : k_rollback, {});
  (*run->conn)
      ->run(std::move(end), [run](common::result<db::pipeline_answer, db::pg_error> answer) {
        if (!answer) return fail(run, answer.error());
        if (answer->error) return fail(run, *answer->error);
        end_with(run, common::unit{});
      });
}

}  // namespace

void run_in_transaction(std::shared_ptr<db::loop_lease> conn, statement_cache& cache,
                        const request_settings& s, const statement& st, bool read_only,
                        std::optional<bool> settled, std::function<bool(const outcome&)> decide,
                        transaction_done done) {
  auto run = std::make_shared<transaction_run>();
  run->conn = std::move(conn);
  run->cache = &cache;
  run->settings = {s.role, s.claims_json, s.method, s.path, s.headers_json};
  run->st = &st;
  run->read_only = read_only;
  run->decide = std::move(decide);
  run->done = std::move(done);
  PGconn* c = (*run->conn)->native();
  std::vector<db::pipeline_step> qs;
  qs.reserve(8);
  if (!read_only) queue(qs, cache, c, k_begin_rw, {});
  queue(qs, cache, c, read_only ? k_read_settings : k_settings, run->settings);
  queue(qs, cache, c, st.text, st.params);
  const std::size_t main_index = qs.size() - 1;
  // A write whose fate does not hang on its outcome ends in the same round trip.
  if (!read_only && settled) {
    queue(qs, cache, c, *settled ? k_commit : k_rollback, {});
    run->ended = true;
  }
  std::vector<std::size_t> prepares;  // indexes of the steps that prepare a statement
  for (std::size_t i = 0; i < qs.size(); ++i) {
    if (qs[i].what == db::pipeline_step::kind::prepare) prepares.push_back(i);
  }
  std::vector<const std::string*> prepared_texts;
  for (std::size_t i : prepares) prepared_texts.push_back(qs[i].text);
  (*run->conn)
      ->run(std::move(qs), [run, main_index, prepares, prepared_texts](
                               common::result<db::pipeline_answer, db::pg_error> answer) {
        PGconn* pc = (*run->conn)->native();
        // A prepare that failed, or whose connection broke, is forgotten so the next request on
        // this connection prepares it again.
        for (std::size_t k = 0; k < prepares.size(); ++k) {
          const bool ok = answer && prepares[k] < answer->results.size() &&
                          PQresultStatus(answer->results[prepares[k]].get()) == PGRES_COMMAND_OK;
          if (!ok) run->cache->forget(pc, *prepared_texts[k]);
        }
        if (!answer) return fail(run, answer.error());
        if (answer->error) return fail(run, *answer->error);
        const bool keep = run->decide(outcome_of(answer->results[main_index].get(), run->st->bare));
        if (run->read_only || run->ended) return end_with(run, common::unit{});
        finish(run, keep);
      });
}

}  // namespace nerith::rest
