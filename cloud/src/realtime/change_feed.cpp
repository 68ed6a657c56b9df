#include "realtime/change_feed.hpp"

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "db/connection.hpp"
#include "realtime/hub.hpp"

namespace nerith::realtime {

namespace {

// Oldest first; ids are taken when the row changes, so a later id may commit earlier. Rows are
// removed by id once delivered, never by "everything below", so a late commit is not skipped.
constexpr const char* k_read_sql =
    "select id, schema_name, table_name, change_type, coalesce(record::text, 'null'), "
    "coalesce(old_record::text, 'null'), commit_timestamp from realtime.nerith_changes "
    "order by id limit 200";
constexpr const char* k_remove_sql =
    "delete from realtime.nerith_changes where id = any(string_to_array($1, ',')::bigint[])";

enum class drain_result { done, db_lost };

drain_result drain(db::connection& conn, hub& h) {
  for (;;) {
    auto r = conn.exec(k_read_sql);
    if (!r) return drain_result::db_lost;
    if (r->count() == 0) return drain_result::done;
    std::vector<row_change> changes(static_cast<std::size_t>(r->count()));
    for (int i = 0; i < r->count(); ++i) {
      row_change& c = changes[static_cast<std::size_t>(i)];
      c.schema = r->value(i, 1);
      c.table = r->value(i, 2);
      c.type = r->value(i, 3);
      c.record = nlohmann::json::parse(r->value(i, 4), nullptr, false);
      c.old_record = nlohmann::json::parse(r->value(i, 5), nullptr, false);
      c.commit_timestamp = r->value(i, 6);
    }
    // When the checks cannot run, the change they stopped at and those after it stay for the
    // next try.
    const std::size_t done = h.deliver_many(changes);
    const bool stopped = done < changes.size();
    std::string delivered;
    for (std::size_t i = 0; i < done; ++i) {
      if (!delivered.empty()) delivered.push_back(',');
      delivered.append(r->value(static_cast<int>(i), 0));
    }
    if (!delivered.empty()) {
      const std::array<db::param, 1> p = {delivered};
      if (!conn.exec(k_remove_sql, p)) return drain_result::db_lost;
    }
    if (stopped) return drain_result::db_lost;
    if (r->count() < 200) return drain_result::done;
  }
}

}  // namespace

change_feed::change_feed(hub& owner, std::string conninfo)
    : m_hub(owner), m_conninfo(std::move(conninfo)), m_thread([this] { run(); }) {}

change_feed::~change_feed() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void change_feed::run() {
  using namespace std::chrono_literals;
  bool first_connect = true;
  auto backoff = 200ms;
  while (!m_stop) {
    auto opened = db::connection::open(m_conninfo);
    if (!opened) {
      std::this_thread::sleep_for(backoff);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(3000));
      continue;
    }
    db::connection conn = std::move(opened.value());
    if (first_connect) {
      // Nobody is subscribed yet: what was captured while the cloud was down is nobody's.
      if (!conn.exec_script(
              "delete from realtime.nerith_changes; delete from realtime.nerith_watched")) {
        std::this_thread::sleep_for(backoff);
        continue;
      }
      first_connect = false;
    } else {
      m_hub.rewatch_all();
    }
    if (!conn.exec_script("listen nerith_realtime")) {
      std::this_thread::sleep_for(backoff);
      continue;
    }
    backoff = 200ms;
    bool pending = true;  // read once after (re)connecting: changes may have waited for us
    bool lost = false;
    while (!m_stop && !lost) {
      if (pending) {
        pending = false;
        if (drain(conn, m_hub) == drain_result::db_lost) {
          if (!conn.healthy()) {
            lost = true;
            break;
          }
          // The pool lost its connections but ours lives: try again shortly.
          std::this_thread::sleep_for(backoff);
          pending = true;
          continue;
        }
      }
      // A notice that arrived while drain() ran its queries was read off the socket with their
      // answers and waits in libpq's queue: the socket has nothing more to say, so polling it
      // would hold that change back until the timeout.
      bool queued = false;
      while (PGnotify* note = PQnotifies(conn.native())) {
        PQfreemem(note);
        queued = true;
      }
      if (queued) {
        pending = true;
        continue;
      }
      pollfd pfd{PQsocket(conn.native()), POLLIN, 0};
      const int n = ::poll(&pfd, 1, 250);
      if (n < 0) continue;
      if (n > 0 && PQconsumeInput(conn.native()) == 0) {
        lost = true;
        break;
      }
      while (PGnotify* note = PQnotifies(conn.native())) {
        PQfreemem(note);
        pending = true;
      }
      if (PQstatus(conn.native()) != CONNECTION_OK) lost = true;
    }
  }
}

}  // namespace nerith::realtime
