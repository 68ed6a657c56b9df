/*
 * Takes each request from parsing through planning and SQL to its answer, and keeps the schema
 * snapshot that planning needs. handle does the parsing and planning on the caller's thread, then
 * passes a shared job to the loop's connection pool, whose callbacks run the transaction and
 * deliver the answer. A separate listener thread reloads the snapshot on notification. The two
 * sides share only the snapshot pointer, guarded by the mutex, and the stop flag.
 */
#include "rest/service.hpp"

#include <poll.h>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "rest/errors.hpp"
#include "rest/load.hpp"
#include "rest/plan.hpp"
#include "rest/request.hpp"
#include "rest/response.hpp"
#include "rest/sql.hpp"
#include "rest/transaction.hpp"

namespace nerith::rest {

namespace {

constexpr const char* listen_sql = "LISTEN pgrst";

api_error schema_unavailable(const std::string& why) {
  return api_error{"PGRST002", "Could not query the database for the schema cache. Retrying.", why,
                   "", false};
}

std::string headers_json(const common::http_request& req) {
  nlohmann::json h = nlohmann::json::object();
  // A repeated header name overwrites the earlier value, so the last one wins.
  for (const auto& [k, v] : req.headers) h[k] = v;
  // Header bytes that are not valid UTF-8 are replaced; the default handler would throw instead.
  return h.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string claims_of(const common::auth_context& who, const std::string& role) {
  if (!who.claims_json.empty()) return who.claims_json;
  return nlohmann::json{{"role", role}}.dump();
}

}  // namespace

service::service(db::pool& pool, service_options opt) : m_pool(pool), m_options(opt) {
  if (m_options.listen_for_reload) m_listener = std::thread([this] { listen_loop(); });
}

service::~service() {
  // The flag has to be set before the join, or the listener would keep looping and the join would
  // not return.
  m_stop = true;
  if (m_listener.joinable()) m_listener.join();
}

std::shared_ptr<const catalogue> service::snapshot() {
  {
    // The inner scope releases the mutex before reload_catalogue takes it again; holding it across
    // the call would deadlock. If the load fails, the result is null and handle answers with an
    // error.
    std::lock_guard lock(m_mutex);
    if (m_catalogue) return m_catalogue;
  }
  reload_catalogue();
  std::lock_guard lock(m_mutex);
  return m_catalogue;
}

void service::reload_catalogue() {
  auto lease = m_pool.acquire();
  if (!lease) return;
  auto loaded = load_catalogue(*lease.value());
  if (!loaded) return;  // keep serving the last good snapshot
  auto fresh = std::make_shared<const catalogue>(std::move(loaded).value());
  // Locked only for the swap. Loading happens outside the mutex, so requests go on taking the old
  // snapshot meanwhile.
  std::lock_guard lock(m_mutex);
  m_catalogue = std::move(fresh);
}

void service::listen_loop() {
  // A connection of its own, so notifications arrive while the pool's connections are busy.
  while (!m_stop) {
    auto conn = db::connection::open(m_pool.conninfo());
    if (!conn || !conn->exec_script(listen_sql)) {
      // Waits one second in all, 20 steps of 50 ms, so that a stop request need not sit out the
      // whole pause.
      for (int i = 0; i < 20 && !m_stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    PGconn* c = conn->native();
    while (!m_stop && conn->healthy()) {
      pollfd fd{PQsocket(c), POLLIN, 0};
      // The 200 ms timeout lets the loop look at the stop flag even when no notification arrives.
      if (::poll(&fd, 1, 200) <= 0) continue;
      if (PQconsumeInput(c) != 1) break;
      bool reload = false;
      // Drains all waiting notifications before reloading, so a burst of five costs one catalogue
      // read. The payload is copied because PQfreemem releases the memory behind it.
      while (PGnotify* n = PQnotifies(c)) {
        const std::string payload = n->extra != nullptr ? n->extra : "";
        reload = reload || payload.empty() || payload == "reload schema";
        PQfreemem(n);
      }
      if (reload) reload_catalogue();
    }
  }
}

namespace {

/// One request from plan to answer; kept alive by the callbacks until the answer is out.
struct pending {
  std::optional<plan> p;
  statement st;
  request_settings settings;
  shaped answer;
  bool anonymous = false;
  service::answer_handler done;
};

}  // namespace

void service::handle(const common::http_request& req, const common::auth_context& who,
                     boost::asio::io_context& loop, answer_handler done) {
  const std::string role = who.role.empty() ? "anon" : who.role;
  const bool anonymous = role == "anon";
  // Answers known before any database work still leave through the loop, as the rest do.
  auto answer_now = [&](common::http_response res) {
    // Moves the handler out of handle's own parameter, so this can be used only once; each use
    // therefore returns straight away.
    boost::asio::post(
        loop, [done = std::move(done), res = std::move(res)]() mutable { done(std::move(res)); });
  };

  auto parsed = read_request(req);
  if (!parsed) return answer_now(error_response(from_parse(parsed.error()), anonymous));

  auto cat = snapshot();
  if (!cat)
    return answer_now(
        error_response(schema_unavailable("the schema could not be read"), anonymous));

  plan_options popt;
  popt.max_rows = m_options.max_rows;
  auto planned = make_plan(*cat, std::move(parsed).value(), req.body, popt);
  if (!planned) return answer_now(error_response(planned.error(), anonymous));

  auto job = std::make_shared<pending>();
  job->p.emplace(std::move(planned).value());
  job->st = build_statement(*job->p);
  job->settings =
      request_settings{role, claims_of(who, role), req.method, req.path, headers_json(req)};
  job->anonymous = anonymous;
  // From here on the job owns the handler, and answer_now must no longer be called.
  job->done = std::move(done);

  auto& pool = db::loop_pool::of(loop, m_pool.conninfo(), m_options.connections_per_loop);
  // The callbacks hold the job by shared pointer but the service by plain `this`, so the service
  // must outlive the requests in progress.
  pool.acquire([this, job](common::result<std::shared_ptr<db::loop_lease>, db::pg_error> lease) {
    if (!lease) return job->done(error_response(from_pg(lease.error()), job->anonymous));
    run_in_transaction(
        std::move(lease).value(), m_statements, job->settings, job->st, job->p->read_only,
        commit_in_advance(*job->p),
        [job](const outcome& o) {
          try {
            // The answer is shaped first because its flag decides whether the work is kept; it
            // then waits in the job until the transaction reports back.
            job->answer = shape_response(*job->p, o, job->anonymous);
          } catch (const std::exception& e) {
            // A fault of ours must cost this request, not the loop that serves the others.
            job->answer = shaped{
                error_response(from_pg(db::pg_error{
                                   "XX000", std::string("internal error: ") + e.what(), "", ""}),
                               job->anonymous),
                false};
          }
          return job->answer.commit;
        },
        [job](common::result<common::unit, db::pg_error> ran) {
          // A database error replaces the answer already shaped, so a client is not told of
          // success when the transaction failed.
          if (!ran) return job->done(error_response(from_pg(ran.error()), job->anonymous));
          job->done(std::move(job->answer.response));
        });
  });
}

}  // namespace nerith::rest
