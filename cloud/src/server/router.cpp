/*
 * Sends each request to the module mounted under the longest matching prefix, after working out
 * who is calling, and shapes errors the way that module's clients expect. A server asks blocks()
 * first: requests that may block go to the one-argument handle() on a worker, the others to the
 * overload that takes a loop and answers through a callback. Both paths strip the prefix, turn
 * exceptions into a 500 and add the CORS headers once. Request handling only reads the route
 * table, so mount everything before serving.
 */
#include "server/router.hpp"

#include <nlohmann/json.hpp>

namespace nerith::server {

using common::http_request;
using common::http_response;
using json = nlohmann::json;

namespace {

// supabase-js reads these from answers; a browser hides any header not listed here. Without
// X-Supabase-Api-Version the client cannot see auth error codes; without Content-Range it
// cannot see counts.
constexpr const char* k_exposed =
    "Content-Range, Content-Location, Content-Length, Content-Type, Location, Range-Unit, "
    "Preference-Applied, Proxy-Status, X-Total-Count, Link, X-Supabase-Api-Version, "
    "x-sb-error-code, ETag, Last-Modified, Cache-Control";
// Sent in a preflight answer only when the page did not name the headers it wants.
constexpr const char* k_allowed_headers =
    "authorization, x-client-info, apikey, content-type, x-supabase-api-version, accept, "
    "accept-profile, content-profile, prefer, range, range-unit, x-upsert, cache-control, "
    "x-metadata, content-range";

// A bearer token wins over the apikey header. The scheme is compared without regard to case, and 7
// is the length of `bearer ` with its space. Another scheme, or a bearer header with nothing but
// spaces after it, falls back to apikey; an empty result means no credentials.
std::string bearer_or_key(const http_request& req) {
  if (const auto* h = req.header("authorization"); h != nullptr && h->size() > 7) {
    std::string scheme = h->substr(0, 7);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "bearer ") {
      auto token = h->substr(7);
      while (!token.empty() && token.front() == ' ') token.erase(0, 1);
      if (!token.empty()) return token;
    }
  }
  if (const auto* k = req.header("apikey"); k != nullptr) return *k;
  return {};
}

}  // namespace

// Builds a JSON error in the shape of one API. The status is repeated in the body only for
// storage, as a string: 413 gives `"statusCode":"413"`.
http_response style_error(error_style style, int status, const std::string& code,
                          const std::string& message) {
  http_response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  json body;
  switch (style) {
    case error_style::auth:
      body = {{"code", code}, {"message", message}};
      r.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
      break;
    case error_style::rest:
      // The two null fields are sent on purpose, so the object has the same keys for every rest
      // error built here.
      body = {{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}};
      if (status == 401) {
        r.headers.emplace_back(
            "WWW-Authenticate",
            "Bearer error=\"invalid_token\", error_description=\"" + message + "\"");
      }
      break;
    case error_style::storage:
      body = {{"statusCode", std::to_string(status)},
              {"code", code},
              {"error", code},
              {"message", message}};
      break;
    case error_style::plain:
      body = {{"code", code}, {"message", message}};
      break;
  }
  r.body = body.dump();
  return r;
}

// Appends without looking for existing headers, so call it once per answer. The origin is echoed
// when there is one, which makes the answer depend on it; Vary tells caches so.
void add_cors(const http_request& req, http_response& res) {
  const auto* origin = req.header("origin");
  res.headers.emplace_back("Access-Control-Allow-Origin", origin != nullptr ? *origin : "*");
  res.headers.emplace_back("Vary", "Origin");
  res.headers.emplace_back("Access-Control-Expose-Headers", k_exposed);
}

// Each mount overload fills exactly one of the three handler slots, and the rest of the router
// tells the kinds apart by which slot is set. Here `key_required` decides whether a request
// without a token is refused or served as anon.
void router::mount(std::string prefix, caller_handler h, error_style style, std::size_t limit,
                   bool key_required) {
  m_routes.push_back({std::move(prefix), std::move(h), {}, {}, style, limit, key_required});
}

// A plain handler is called without any look at the caller, so the false here has no effect on it.
void router::mount(std::string prefix, plain_handler h, error_style style, std::size_t limit) {
  m_routes.push_back({std::move(prefix), {}, std::move(h), {}, style, limit, false});
}

// Loop routes always require a key.
void router::mount(std::string prefix, loop_handler h, error_style style, std::size_t limit) {
  m_routes.push_back({std::move(prefix), {}, {}, std::move(h), style, limit, true});
}

// Matches whole path segments: `/rest/v1` takes `/rest/v1` and `/rest/v1/items` but not
// `/rest/v10`. The path must come without its query. The result points into m_routes and is null
// when nothing matches.
const router::route* router::find(std::string_view path) const {
  const route* best = nullptr;
  for (const auto& r : m_routes) {
    const bool under = path == r.prefix || (path.size() > r.prefix.size() &&
                                            path.compare(0, r.prefix.size(), r.prefix) == 0 &&
                                            path[r.prefix.size()] == '/');
    // The longest prefix wins whatever the mounting order; of two equal prefixes the first one
    // mounted stays.
    if (under && (best == nullptr || r.prefix.size() > best->prefix.size())) best = &r;
  }
  return best;
}

// Takes the raw request target, so the query is cut off before the lookup. Paths without a route
// get 1 MiB, 1048576 bytes.
std::size_t router::body_limit(std::string_view path) const {
  const route* r = find(path.substr(0, path.find('?')));
  return r != nullptr ? r->body_limit : 1u << 20;
}

// Answers outside handle(), from the head of the request alone, so it has to add the CORS headers
// itself; without them a browser would hide the error from the page.
http_response router::too_large(const http_request& req) const {
  const route* r = find(req.path);
  const auto style = r != nullptr ? r->style : error_style::plain;
  const std::string limit = std::to_string(r != nullptr ? r->body_limit : 1u << 20);
  http_response res =
      style == error_style::storage ? style_error(style, 413, "EntityTooLarge",
                                                  "The object exceeded the maximum allowed size")
      : style == error_style::rest
          ? style_error(style, 413, "PGRST413",
                        "Payload Too Large: the limit is " + limit + " bytes")
          : style_error(style, 413, "request_too_large",
                        "Request body is larger than the limit of " + limit + " bytes");
  add_cors(req, res);
  return res;
}

// Yields the caller, or the finished error answer in the style of the route. A token that is
// present is checked even where no key is required, so a bad one is refused and not treated as
// anon.
common::result<common::auth_context, http_response> router::caller_of(
    const route& r, const http_request& req) const {
  const std::string token = bearer_or_key(req);
  common::auth_context caller;
  if (token.empty()) {
    if (r.key_required) {
      return common::fail(style_error(r.style, 401,
                                      r.style == error_style::rest ? "PGRST302" : "Unauthorized",
                                      "No API key found in request"));
    }
    caller.role = "anon";
    caller.claims_json = R"({"role":"anon"})";
    return caller;
  }
  auto who = m_authn.from_token(token);
  if (!who) {
    // Storage reports a bad token as 403, the other styles as 401. The expired code depends on the
    // exact text `JWT expired` from the authenticator, so the two must change together.
    return common::fail(r.style == error_style::storage
                            ? style_error(r.style, 403, "InvalidJWT", who.error())
                            : style_error(r.style, 401,
                                          who.error() == "JWT expired" ? "PGRST303" : "PGRST301",
                                          who.error()));
  }
  return std::move(who).value();
}

// Modules see paths relative to their mount: `/auth/v1/token` arrives as `/token` and `/auth/v1`
// as `/`. Loop routes have neither handler used here and must go through the handle() overload
// that takes a loop.
http_response router::dispatch(const route& r, http_request& req) const {
  req.path = req.path.substr(r.prefix.size());
  if (req.path.empty()) req.path = "/";
  if (r.plain) return r.plain(req);
  auto caller = caller_of(r, req);
  if (!caller) return caller.error();
  return r.with_caller(req, caller.value());
}

// False for preflights, unknown paths and loop routes, which can all be answered on the event
// loop. Plain and caller handlers count as blocking.
bool router::blocks(const http_request& req) const {
  if (req.method == "OPTIONS") return false;
  const route* r = find(req.path);
  return r != nullptr && !r->on_loop;
}

void router::handle(http_request req, boost::asio::io_context& loop, answer_handler done) const {
  const route* r = req.method == "OPTIONS" ? nullptr : find(req.path);
  // The one-argument handle() adds its own CORS headers, so its answer goes to `done` directly and
  // not through the wrapper below.
  if (r == nullptr || !r->on_loop) return done(handle(std::move(req)));
  // Copied out because the answer may come after this function has returned and `req` is gone.
  const std::string origin =
      req.header("origin") != nullptr ? *req.header("origin") : std::string();
  auto with_cors = [origin, done = std::move(done)](http_response res) {
    // add_cors() reads nothing but the origin, so a request holding just that header is enough.
    http_request shape;
    if (!origin.empty()) shape.headers.emplace("origin", origin);
    add_cors(shape, res);
    done(std::move(res));
  };
  try {
    req.path = req.path.substr(r->prefix.size());
    if (req.path.empty()) req.path = "/";
    auto caller = caller_of(*r, req);
    if (!caller) return with_cors(std::move(caller).error());
    // The handler gets a copy of the callback, which leaves this one usable in the catch block.
    // The try covers only the call itself; work that continues later has to report its failures
    // through the callback.
    r->on_loop(req, caller.value(), loop, with_cors);
  } catch (const std::exception& e) {
    // A module bug must cost one request, not the server.
    with_cors(style_error(r->style, 500, "unexpected_failure",
                          std::string("internal error: ") + e.what()));
  }
}

// Preflights are answered before any route or key is looked at, because browsers send them without
// credentials.
http_response router::handle(http_request req) const {
  http_response res;
  if (req.method == "OPTIONS") {
    // Preflight: answer for any origin, echoing the headers the page wants to send.
    res.status = 204;
    const auto* wanted = req.header("access-control-request-headers");
    res.headers.emplace_back("Access-Control-Allow-Methods",
                             "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
    res.headers.emplace_back("Access-Control-Allow-Headers",
                             wanted != nullptr && !wanted->empty() ? *wanted : k_allowed_headers);
    res.headers.emplace_back("Access-Control-Max-Age", "86400");
    if (req.header("access-control-request-private-network") != nullptr) {
      res.headers.emplace_back("Access-Control-Allow-Private-Network", "true");
    }
    add_cors(req, res);
    return res;
  }
  const route* r = find(req.path);
  if (r == nullptr) {
    res = style_error(error_style::plain, 404, "not_found", "No such endpoint: " + req.path);
  } else {
    try {
      // dispatch() shortens req.path in place. That is harmless to the rest of this function,
      // since the route is already found and add_cors() reads only headers.
      res = dispatch(*r, req);
    } catch (const std::exception& e) {
      // A module bug must cost one request, not the server.
      res = style_error(r->style, 500,
                        r->style == error_style::storage ? "InternalError" : "unexpected_failure",
                        std::string("internal error: ") + e.what());
    }
  }
  // Comes after the catch so that the 404 and 500 answers carry the headers too.
  add_cors(req, res);
  return res;
}

}  // namespace nerith::server
