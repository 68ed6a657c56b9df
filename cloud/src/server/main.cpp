// nerith-cloud: the local cloud. Prepares the database, then serves the auth, rest, storage
// and realtime APIs on 127.0.0.1 until it is stopped.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "auth/service.hpp"
#include "auth/token_authenticator.hpp"
#include "db/migrations.hpp"
#include "db/pool.hpp"
#include "server/http_server.hpp"
#include "server/options.hpp"
#include "server/secrets.hpp"
#ifdef NERITH_HAVE_REST
#include "rest/service.hpp"
#endif
#ifdef NERITH_HAVE_STORAGE
#include "storage/service.hpp"
#endif
#ifdef NERITH_HAVE_REALTIME
#include "realtime/hub.hpp"
#endif

namespace {

using namespace nerith;

// PostgreSQL may still be starting when we are; wait for it rather than fail the start.
common::result<db::connection, db::pg_error> connect_with_patience(const std::string& conninfo) {
  // The deadline is looked at only after a failed attempt, so there is at least one try even when
  // opening takes long. On giving up, the caller gets the error of the last attempt.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    auto c = db::connection::open(conninfo);
    if (c || std::chrono::steady_clock::now() > deadline) return c;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

// Writes a temporary file in the same directory and renames it over the real one, so a reader
// finds either the old complete file or the new one, not half of it.
bool write_public_config(const std::filesystem::path& dir, const std::string& url,
                         const std::string& anon_key) {
  const auto path = dir / "public-config.json";
  const auto tmp = dir / "public-config.json.new";
  {
    // The inner block ends the stream's life, which flushes and closes the file before it is
    // renamed.
    std::ofstream out(tmp, std::ios::trunc);
    out << nlohmann::json{{"url", url}, {"anonKey", anon_key}}.dump() << "\n";
    if (!out) return false;
  }
  ::chmod(tmp.c_str(), 0644);
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Brings the parts up in order of need: secrets, database schema, pool, listener, services,
// routes, public config. Each object refers to ones declared above it, and locals are destroyed in
// reverse, so keep that order when adding one. Setup failures return 1; a normal stop returns 0.
int run(const server::options& opt) {
  auto keys = server::load_or_create_secrets(opt.data_dir);
  if (!keys) {
    std::cerr << "nerith-cloud: " << keys.error() << "\n";
    return 1;
  }
  {
    // This connection is for setup only and goes out of scope before the pool is created.
    auto conn = connect_with_patience(opt.pg_conninfo);
    if (!conn) {
      std::cerr << "nerith-cloud: cannot reach PostgreSQL: " << conn.error().message << "\n";
      return 1;
    }
    // The base SQL runs before the migrations, and an empty directory option skips its step.
    if (!opt.sql_dir.empty()) {
      auto base = db::apply_sql_dir(conn.value(), opt.sql_dir);
      if (!base) {
        std::cerr << "nerith-cloud: database setup failed in " << base.error().describe() << "\n";
        return 1;
      }
    }
    if (!opt.migrations_dir.empty()) {
      auto applied = db::apply_migrations(conn.value(), opt.migrations_dir);
      if (!applied) {
        std::cerr << "nerith-cloud: migration failed: " << applied.error().describe() << "\n";
        return 1;
      }
      for (const auto& name : applied->applied)
        std::cerr << "nerith-cloud: applied " << name << "\n";
      // A migration edited after it was applied is only reported; the start goes on with the
      // schema as it is.
      for (const auto& name : applied->changed_since_applied) {
        std::cerr << "nerith-cloud: warning: " << name
                  << " changed after it was applied; the change is not applied\n";
      }
    }
  }

  db::pool pool(opt.pg_conninfo, static_cast<std::size_t>(opt.pool_size));
  auth::token_authenticator authn(keys->jwt_secret);
#ifdef NERITH_HAVE_REALTIME
  // Declared before the listener: sockets it accepted may still run while the listener's
  // io_context winds down.
  realtime::hub realtime_hub(pool, opt.pg_conninfo, authn);
#endif
  // The constructor already binds, so port() is the real port even when the option is 0. The URL
  // built from it goes into the auth settings and the public config, which is why the listener
  // comes before both.
  server::http_server listener(static_cast<std::uint16_t>(opt.port));
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
#ifdef NERITH_HAVE_REALTIME
  listener.set_realtime(&realtime_hub);
#endif
  auth::settings auth_cfg;
  auth_cfg.jwt_secret = keys->jwt_secret;
  auth_cfg.api_origin = url;
  auth_cfg.site_url = opt.site_url;
  auth_cfg.outbox_dir = opt.data_dir / "outbox";
  auth_cfg.refresh_reuse_seconds = opt.refresh_reuse_seconds;
  // The four limits differ in their rate but share one burst setting.
  const auto limit = [&](double per_window) {
    return auth::rate_limit{per_window, opt.rate_burst};
  };
  auth_cfg.token_limit = limit(opt.rate_token);
  auth_cfg.signup_limit = limit(opt.rate_signup);
  auth_cfg.recover_limit = limit(opt.rate_recover);
  auth_cfg.verify_limit = limit(opt.rate_verify);
  auth::service auth_api(pool, auth_cfg);

  // The handlers below capture the services by reference. That holds because listener.run() blocks
  // in this function and joins its threads before the services go out of scope.
  server::router routes(authn);
  routes.mount(
      "/auth/v1", [&](const common::http_request& req) { return auth_api.handle(req); },
      server::error_style::auth, opt.body_limit);
  routes.mount(
      "/outbox", [&](const common::http_request&) { return auth_api.mail().page(); },
      server::error_style::plain, opt.body_limit);
#ifdef NERITH_HAVE_REST
  rest::service_options rest_cfg;
  rest_cfg.connections_per_loop = static_cast<std::size_t>(opt.loop_connections);
  rest::service rest_api(pool, rest_cfg);
  // Naming loop_handler picks the mount overload whose requests run on an event loop. The handler
  // returns nothing; the answer goes through `done`.
  routes.mount(
      "/rest/v1",
      server::loop_handler([&](const common::http_request& req, const common::auth_context& who,
                               boost::asio::io_context& loop, server::answer_handler done) {
        rest_api.handle(req, who, loop, std::move(done));
      }),
      server::error_style::rest, opt.body_limit);
#endif
#ifdef NERITH_HAVE_STORAGE
  storage::service storage_api(pool, opt.data_dir);
  // The final false lets requests without a key through; they reach the service as the anon role.
  routes.mount(
      "/storage/v1",
      [&](const common::http_request& req, const common::auth_context& who) {
        return storage_api.handle(req, who);
      },
      server::error_style::storage, opt.storage_body_limit, false);
#endif

  // The port is listening by now, so a client that reads the file and connects at once waits in
  // the backlog until run() accepts it.
  if (!write_public_config(opt.data_dir, url, keys->anon_key)) {
    std::cerr << "nerith-cloud: cannot write " << (opt.data_dir / "public-config.json") << "\n";
    return 1;
  }
  std::cout << "nerith-cloud listening on " << url << std::endl;
  listener.run(routes, opt.threads, opt.loops);
  // The config is removed because its URL stops working with the server. A failed removal is
  // ignored and does not change the exit status.
  std::error_code ec;
  std::filesystem::remove(opt.data_dir / "public-config.json", ec);
  return 0;
}

}  // namespace

// Exit status 2 means the command line was not accepted, 1 that starting or serving failed.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto opt = nerith::server::parse_options(args);
  if (!opt) {
    // The usage text already ends in a newline while the short messages do not, so one is added
    // only where needed.
    std::cerr << opt.error() << (opt.error().back() == '\n' ? "" : "\n");
    return 2;
  }
  // Catches what is thrown rather than returned, such as the listener's constructor finding the
  // port taken.
  try {
    return run(opt.value());
  } catch (const std::exception& e) {
    std::cerr << "nerith-cloud: " << e.what() << "\n";
    return 1;
  }
}
