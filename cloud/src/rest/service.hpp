#pragma once
// /rest/v1: tables, views and functions of schema `public` over HTTP, the way the hosted
// service answers them. One request runs parse -> plan -> SQL -> transaction -> response.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/http_types.hpp"
#include "db/pool.hpp"
#include "rest/catalogue.hpp"
#include "rest/transaction.hpp"

namespace nerith::rest {

struct service_options {
  /// Cap on rows of one top-level read (the hosted default).
  std::optional<long> max_rows = 1000;
  /// Reload the catalogue when someone runs NOTIFY pgrst, 'reload schema'.
  bool listen_for_reload = true;
  /// Database connections each event loop may hold for requests.
  std::size_t connections_per_loop = 8;
};

class service {
 public:
  explicit service(db::pool& pool, service_options opt = {});
  ~service();
  service(const service&) = delete;
  service& operator=(const service&) = delete;

  using answer_handler = std::function<void(common::http_response)>;

  /// Answers one request on the event loop `loop` runs (the caller's thread), with that
  /// loop's own connections; `req.path` is below /rest/v1. `done` runs on the loop. Each loop may
  /// call this at the same time.
  void handle(const common::http_request& req, const common::auth_context& who,
              boost::asio::io_context& loop, answer_handler done);

  /// Re-reads the schema (after migrations, or when told to).
  void reload_catalogue();

 private:
  std::shared_ptr<const catalogue> snapshot();
  void listen_loop();

  db::pool& m_pool;
  service_options m_options;
  std::mutex m_mutex;
  std::shared_ptr<const catalogue> m_catalogue;
  statement_cache m_statements;
  std::atomic<bool> m_stop{false};
  std::thread m_listener;
};

}  // namespace nerith::rest
