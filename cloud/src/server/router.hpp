#pragma once
// Sends each request to the module mounted at its prefix, establishes the caller for the
// data modules from the apikey / Bearer headers, and adds the CORS headers every answer
// needs (the interface runs on another origin: a browser tab or nerith://localhost).
#include <functional>
#include <string>
#include <vector>

#include "common/http_types.hpp"

namespace boost::asio {
class io_context;
}

namespace nerith::server {

/// Which error body a module's clients understand.
enum class error_style { auth, rest, storage, plain };

/// A module that acts for a caller (rest, storage).
using caller_handler =
    std::function<common::http_response(const common::http_request&, const common::auth_context&)>;
/// A module that checks credentials itself (auth) or needs none (the outbox page).
using plain_handler = std::function<common::http_response(const common::http_request&)>;
/// Receives an answer, on the event loop that serves the request.
using answer_handler = std::function<void(common::http_response)>;
/// A module that acts for a caller without ever blocking the loop it runs on (rest): it
/// answers through the handler once its database work is done.
using loop_handler = std::function<void(const common::http_request&, const common::auth_context&,
                                        boost::asio::io_context& loop, answer_handler)>;

class router {
 public:
  explicit router(const common::authenticator& authn) : m_authn(authn) {}

  /// Requests below `prefix` go to `h` with the caller; `key_required` answers 401 when
  /// neither an apikey nor a Bearer token came (public storage files need no key).
  void mount(std::string prefix, caller_handler h, error_style style, std::size_t body_limit,
             bool key_required = true);
  void mount(std::string prefix, plain_handler h, error_style style, std::size_t body_limit);
  void mount(std::string prefix, loop_handler h, error_style style, std::size_t body_limit);

  /// True when answering the request may block its thread (a module mounted with a plain or
  /// caller handler): the server runs those off its event loops.
  bool blocks(const common::http_request& req) const;
  /// The same answer as handle(), given to `done` on `loop`; a module mounted with a loop
  /// handler answers without blocking, any other is called in place.
  void handle(common::http_request req, boost::asio::io_context& loop, answer_handler done) const;

  /// One request in, one answer out; never throws. `req.path` is the full path here and
  /// reaches the module with the mount prefix removed.
  common::http_response handle(common::http_request req) const;

  /// The largest body accepted for a request target, checked before the body is read.
  std::size_t body_limit(std::string_view path) const;
  /// The 413 answer for a body over that limit, in the module's error shape.
  common::http_response too_large(const common::http_request& req) const;

 private:
  struct route {
    std::string prefix;
    caller_handler with_caller;
    plain_handler plain;
    loop_handler on_loop;
    error_style style;
    std::size_t body_limit;
    bool key_required;
  };
  const route* find(std::string_view path) const;
  common::http_response dispatch(const route& r, common::http_request& req) const;
  /// The caller of a request to a route that acts for one, or the answer refusing it.
  common::result<common::auth_context, common::http_response> caller_of(
      const route& r, const common::http_request& req) const;

  const common::authenticator& m_authn;
  std::vector<route> m_routes;
};

/// The error body of a style: {code,message} for auth, PostgREST's four fields for rest,
/// the storage service's {statusCode,code,error,message}.
common::http_response style_error(error_style style, int status, const std::string& code,
                                  const std::string& message);

/// Adds the CORS answer headers for the request's Origin.
void add_cors(const common::http_request& req, common::http_response& res);

}  // namespace nerith::server
