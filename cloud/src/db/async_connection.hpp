#pragma once
// A pooled connection driven by an Asio event loop: statements go out as one libpq pipeline
// in non-blocking mode and the loop is told when the answers are in, so the thread that
// serves HTTP never sleeps on the database and no other thread has to take the work over.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.hpp"

namespace nerith::db {

/// One step of a pipeline: preparing a named statement, or running one (named or unnamed).
/// The text and the values are borrowed: they must live until the pipeline's handler runs.
struct pipeline_step {
  enum class kind : std::uint8_t { prepare, run } what = kind::run;
  std::string name;
  const std::string* text = nullptr;
  std::vector<const char*> values;
  std::vector<int> lengths;
};

/// One result per step, in order. A failed step's error comes first in `error`; the steps
/// after it were skipped by the server (their results say so).
struct pipeline_answer {
  std::vector<pg_result_ptr> results;
  std::optional<pg_error> error;
};

class async_connection {
 public:
  using handler = std::function<void(common::result<pipeline_answer, pg_error>)>;

  /// Takes an open connection over and puts it in non-blocking mode on `ex`'s loop.
  static common::result<std::unique_ptr<async_connection>, pg_error> adopt(
      boost::asio::any_io_executor ex, connection c);
  ~async_connection();
  async_connection(const async_connection&) = delete;
  async_connection& operator=(const async_connection&) = delete;

  /// Sends the steps as one pipeline and calls `done` on the loop once every answer is in,
  /// or with a connection error (sqlstate 08006) if the server went away. One pipeline at a
  /// time; `done` is never called from inside run().
  void run(std::vector<pipeline_step> steps, handler done);

  connection& plain() { return m_conn; }
  /// When the server last completed a pipeline on this connection.
  std::chrono::steady_clock::time_point last_answer() const { return m_last_answer; }
  PGconn* native() { return m_conn.native(); }

 private:
  async_connection(boost::asio::any_io_executor ex, connection c);
  void flush();
  void read();
  void wait(boost::asio::posix::stream_descriptor::wait_type what);
  void finish(common::result<pipeline_answer, pg_error> outcome);
  void fail_connection();

  connection m_conn;
  boost::asio::posix::stream_descriptor m_socket;
  std::vector<pipeline_step> m_steps;
  handler m_done;
  pipeline_answer m_answer;
  std::size_t m_step = 0;
  bool m_have_step_result = false;
  std::chrono::steady_clock::time_point m_last_answer{};
  // Cleared on destruction, so a wait completing after it (cancelled) touches nothing.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace nerith::db
