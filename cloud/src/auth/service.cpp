/*
 * Answers the account endpoints: sign-up, password and refresh grants, the user record, logout and
 * password recovery. handle picks a method of impl by path and HTTP method; that method checks its
 * input, leases a connection where it needs one, and turns the result or an auth_error into a
 * response. New sessions are opened by sign_in, whose callers begin the transaction before it and
 * commit after it, so tokens leave only once their rows are committed. Access tokens are signed
 * JWTs, yet authenticate also looks up the session row, so deleting a session ends their use here.
 */
#include "auth/service.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "auth/random_token.hpp"
#include "auth/redirect.hpp"
#include "auth/sql.hpp"
#include "common/query_string.hpp"

namespace nerith::auth {

using common::http_request;
using common::http_response;
using json = nlohmann::json;

namespace {

constexpr const char* k_api_version = "2024-01-01";
constexpr std::size_t k_min_password = 6;
constexpr std::size_t k_max_password = 72;  // bcrypt ignores every byte after the 72nd

// One auth failure as the client library reads it.
struct auth_error {
  int status;
  std::string code;
  std::string message;
  json extra = json::object();
};

// Dates written year-month-day sort as text in date order, so a string comparison finds clients at
// 2024-01-01 or later. A missing header counts as an old client.
bool wants_versioned_errors(const http_request& req) {
  const auto* v = req.header("x-supabase-api-version");
  return v != nullptr && *v >= std::string(k_api_version);
}

http_response json_response(const http_request& req, int status, const json& body) {
  http_response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  // Any client that sent a version gets one back, but it is this server's version and not the one
  // asked for.
  if (req.header("x-supabase-api-version") != nullptr) {
    r.headers.emplace_back("X-Supabase-Api-Version", k_api_version);
  }
  r.body = body.dump();
  return r;
}

// extra is the starting object, so its fields sit beside the code and message. What "code" holds
// depends on the form: a weak password gives "weak_password" there in the versioned form, but the
// number 422 in the older one, with the text under error_code.
http_response error_response(const http_request& req, const auth_error& e) {
  json body = e.extra.is_object() ? e.extra : json::object();
  if (wants_versioned_errors(req)) {
    body["code"] = e.code;
    body["message"] = e.message;
  } else {
    // Clients that predate the versioned form read error_code and msg.
    body["code"] = e.status;
    body["error_code"] = e.code;
    body["msg"] = e.message;
  }
  auto r = json_response(req, e.status, body);
  r.headers.emplace_back("x-sb-error-code", e.code);
  return r;
}

// Every database error gets the code unexpected_failure. A caller that knows more, such as signup,
// overwrites status and code afterwards.
auth_error db_failure(const db::pg_error& e) {
  std::string message = e.message;
  if (!e.detail.empty()) message += " (" + e.detail + ")";
  // The caller did nothing wrong when the database is away; say "later", not "broken".
  return {db::unavailable(e) ? 503 : 500, "unexpected_failure", message};
}

// Either a value or the error to answer with, so helpers can fail without needing the request or
// building a response.
template <class T>
using outcome = common::result<T, auth_error>;

std::string lower_ascii(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes of UTF-8 text become where char is signed.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// Checks the shape only: one @ with text on both sides, at most 255 bytes, and no blanks, line
// breaks, angle brackets or double quotes. "a@b" passes; "@b", "a@" and "a@b@c" do not. Callers
// trim and lower the address first.
bool plausible_email(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() &&
         email.find('@', at + 1) == std::string::npos && email.size() <= 255 &&
         email.find_first_of(" \t\r\n<>\"") == std::string::npos;
}

// Returns nullopt for an acceptable password. Sizes count bytes, as bcrypt's limit does: 36
// two-byte characters make 72 and still fit, 37 make 74 and are refused instead of being cut
// silently.
std::optional<auth_error> check_password(const std::string& password) {
  if (password.size() < k_min_password) {
    return auth_error{422, "weak_password", "Password should be at least 6 characters.",
                      json{{"weak_password", {{"reasons", json::array({"length"})}}}}};
  }
  if (password.size() > k_max_password) {
    return auth_error{400, "validation_failed", "Password cannot be longer than 72 characters"};
  }
  return std::nullopt;
}

outcome<json> parse_body(const http_request& req) {
  // An absent body is read as {}, so a missing field is reported by the endpoint's own check and
  // not as a JSON error.
  if (req.body.empty()) return json::object();
  // The last argument turns exceptions off; a syntax error then comes back as a discarded value.
  auto body = json::parse(req.body, nullptr, false);
  if (body.is_discarded()) {
    return common::fail(auth_error{400, "bad_json", "Could not parse request body as JSON"});
  }
  if (!body.is_object()) {
    return common::fail(auth_error{400, "bad_json", "Request body must be a JSON object"});
  }
  return body;
}

// A missing field and one of another type both give empty text, so callers test only for empty:
// {"email": 5} is answered like a body without an email.
std::string text_field(const json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The scheme is compared without regard to case. A missing header, another scheme and a blank
// token all give nullopt, which authenticate answers with 401.
std::optional<std::string> bearer_token(const http_request& req) {
  const auto* h = req.header("authorization");
  if (h == nullptr || h->size() < 7 || lower_ascii(h->substr(0, 7)) != "bearer ")
    return std::nullopt;
  auto token = trim(std::string_view(*h).substr(7));
  if (token.empty()) return std::nullopt;
  return token;
}

// Runs `sql` with the given parameters on a leased connection.
common::result<db::rows, db::pg_error> run(db::connection& c, std::string_view sql,
                                           std::vector<db::param> params = {}) {
  // Values travel as parameters apart from the SQL text, so callers never build a statement out of
  // request data.
  return c.exec(sql, params);
}

}  // namespace

// State shared by all requests. Sign-up, token, recovery and verification have separate limiters,
// so failed sign-ins do not use up the allowance for a password recovery. pool is held by
// reference and must outlive the service.
struct service::impl {
  db::pool& pool;
  settings cfg;
  outbox mailbox;
  rate_limiter token_limiter;
  rate_limiter signup_limiter;
  rate_limiter recover_limiter;
  rate_limiter verify_limiter;
  std::string dummy_hash;  // checked when the e-mail is unknown, so timing reveals nothing

  // Members are initialised in the order of their declaration, so cfg must stay above mailbox and
  // the limiters, which read it. They read cfg and not s, because s has been moved from by then.
  impl(db::pool& p, settings s)
      : pool(p),
        cfg(std::move(s)),
        mailbox(cfg.outbox_dir),
        token_limiter(cfg.token_limit),
        signup_limiter(cfg.signup_limit),
        recover_limiter(cfg.recover_limit),
        verify_limiter(cfg.verify_limit) {
    // Uses the same cost as real passwords, so that checking it takes comparable work. If hashing
    // fails the text stays empty, and password_grant still refuses unknown addresses through its
    // known flag.
    auto h = hash_password(random_token(16), cfg.bcrypt_cost);
    if (h) dummy_hash = h.value();
  }

  // ---- tokens and sessions -------------------------------------------------------------

  // The refresh token is derived from its row and the secret instead of being stored, so a
  // copy of the database holds only digests, yet the active token of a session can be
  // handed out again when a client lost the answer that carried it.
  std::string refresh_token_text(std::string_view row_id, std::string_view session_id) const {
    // The same row id, session id and secret give the same 40 hex characters, which is how
    // refresh_grant rebuilds a lost token. After a change of cfg.jwt_secret a rebuilt text no
    // longer matches the stored digest, while tokens already handed out are still found by theirs.
    return hmac_sha256_hex(cfg.jwt_secret,
                           "refresh-token:" + std::string(row_id) + ":" + std::string(session_id))
        .substr(0, 40);
  }

  // Reads the user as the database has it now. sign_in and update_user therefore call it after
  // their writes, on the same connection, so that the answer shows the new state.
  outcome<json> load_user(db::connection& c, const std::string& user_id) {
    auto r = run(c, sql::user_json, {user_id});
    if (!r) return common::fail(db_failure(r.error()));
    if (r->count() == 0)
      return common::fail(
          auth_error{403, "user_not_found", "User from sub claim in JWT does not exist"});
    return json::parse(r->value(0, 0));
  }

  // Adds a refresh token to the session; parent is the digest of the token it replaces.
  outcome<std::string> add_refresh_token(db::connection& c, const std::string& user_id,
                                         const std::string& session_id, const db::param& parent) {
    // The id is fetched before the insert because the token text is derived from it, and the
    // digest of that text belongs in the inserted row.
    auto id = run(c, sql::next_refresh_id);
    if (!id) return common::fail(db_failure(id.error()));
    const std::string row_id(id->value(0, 0));
    const std::string token = refresh_token_text(row_id, session_id);
    // The row receives the digest and not the token. A session's first token has no parent; for
    // later ones the parent is what lets refresh_grant recognise a client that repeats its
    // request.
    auto ins =
        run(c, sql::insert_refresh_token, {row_id, sha256_hex(token), user_id, parent, session_id});
    if (!ins) return common::fail(db_failure(ins.error()));
    return token;
  }

  outcome<std::string> create_session(db::connection& c, const std::string& user_id,
                                      const http_request& req) {
    const std::string session_id = random_uuid();
    // A missing user agent or client address becomes an empty parameter, not an empty string.
    const auto* agent = req.header("user-agent");
    auto r = run(c, sql::insert_session,
                 {session_id, user_id, agent ? db::param(*agent) : db::param(),
                  req.client_address.empty() ? db::param() : db::param(req.client_address)});
    if (!r) return common::fail(db_failure(r.error()));
    return session_id;
  }

  json session_answer(const json& user, const std::string& session_id,
                      const std::string& refresh_token, const std::string& method) {
    // One reading of the clock feeds every time in the token and the answer, so they agree: with
    // now at 1000 and a lifetime of 3600 seconds, exp and expires_at are both 4600.
    const auto now = unix_now();
    // user is const, so operator[] requires id, app_metadata and user_metadata to exist, and the
    // user query has to supply them. For the fields read through value(), the default covers a
    // missing key but not one that holds null.
    const json claims = {
        {"iss", cfg.api_origin + "/auth/v1"},
        {"sub", user["id"]},
        {"aud", user.value("aud", std::string("authenticated"))},
        {"exp", now + cfg.access_token_seconds},
        {"iat", now},
        {"email", user.value("email", std::string())},
        {"phone", user.value("phone", std::string())},
        {"app_metadata", user["app_metadata"]},
        {"user_metadata", user["user_metadata"]},
        {"role", user.value("role", std::string("authenticated"))},
        {"aal", "aal1"},
        {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
        {"session_id", session_id},
        {"is_anonymous", user.value("is_anonymous", false)},
    };
    // The signed claims keep the metadata as it was at this moment. A change made through
    // update_user reaches the access token only with the next refresh or sign-in.
    return {{"access_token", jwt_sign(claims, cfg.jwt_secret)},
            {"token_type", "bearer"},
            {"expires_in", cfg.access_token_seconds},
            {"expires_at", now + cfg.access_token_seconds},
            {"refresh_token", refresh_token},
            {"user", user}};
  }

  // Opens a session for the user inside the caller's transaction and returns its answer.
  outcome<json> sign_in(db::connection& c, const std::string& user_id, const http_request& req,
                        const std::string& method) {
    // Neither BEGIN nor COMMIT is issued here. When a step fails the caller returns without
    // committing, so no half-made session is kept. The session has to come before its refresh
    // token, whose text is derived from the session id.
    auto touch = run(c, sql::touch_sign_in, {user_id});
    if (!touch) return common::fail(db_failure(touch.error()));
    auto session = create_session(c, user_id, req);
    if (!session) return common::fail(session.error());
    auto token = add_refresh_token(c, user_id, session.value(), std::nullopt);
    if (!token) return common::fail(token.error());
    auto user = load_user(c, user_id);
    if (!user) return common::fail(user.error());
    return session_answer(user.value(), session.value(), token.value(), method);
  }

  // Checks the Bearer access token and that its session still exists.
  struct caller {
    std::string user_id;
    // Names the session a local logout closes, and the one that is spared when the others are
    // closed.
    std::string session_id;
  };
  outcome<caller> authenticate(db::connection& c, const http_request& req) {
    auto token = bearer_token(req);
    if (!token) {
      return common::fail(
          auth_error{401, "no_authorization", "This endpoint requires a valid Bearer token"});
    }
    // The token is verified before any of its claims is used or sent to the database.
    auto claims = jwt_verify(*token, cfg.jwt_secret, unix_now());
    if (!claims) {
      return common::fail(auth_error{
          403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + claims.error()});
    }
    const auto& cl = claims.value();
    // contains has to come first: cl is const, and operator[] on a const object needs the key to
    // exist.
    if (!cl.contains("sub") || !cl["sub"].is_string() || cl["sub"].get<std::string>().empty()) {
      return common::fail(auth_error{403, "bad_jwt", "invalid claim: missing sub claim"});
    }
    caller who{cl["sub"].get<std::string>(), ""};
    if (cl.contains("session_id") && cl["session_id"].is_string()) {
      who.session_id = cl["session_id"].get<std::string>();
    }
    // A token that names no session is answered like one whose session is gone, since no logout
    // could ever end it.
    if (who.session_id.empty()) {
      return common::fail(auth_error{403, "session_not_found",
                                     "Session from session_id claim in JWT does not exist"});
    }
    // A signed token stays valid until its exp, so this lookup is what makes a logout or a
    // password change take effect at once. Session and user are passed together, so the pair from
    // the token is what gets looked up.
    auto s = run(c, sql::session_exists, {who.session_id, who.user_id});
    if (!s) return common::fail(db_failure(s.error()));
    if (s->count() == 0) {
      return common::fail(auth_error{403, "session_not_found",
                                     "Session from session_id claim in JWT does not exist"});
    }
    return who;
  }

  // Endpoints keep the result in a local variable and reach the connection through it, so that
  // variable must live as long as the connection is used.
  outcome<db::lease> lease() {
    auto l = pool.acquire();
    if (!l) return common::fail(db_failure(l.error()));
    return std::move(l).value();
  }

  static outcome<common::unit> begin(db::connection& c) {
    auto r = c.exec_script("BEGIN");
    if (!r) return common::fail(db_failure(r.error()));
    return common::unit{};
  }
  // The result has to be checked before success is answered: after a failed COMMIT the rows behind
  // the new tokens may not exist.
  static outcome<common::unit> commit(db::connection& c) {
    auto r = c.exec_script("COMMIT");
    if (!r) return common::fail(db_failure(r.error()));
    return common::unit{};
  }

  // ---- endpoints -------------------------------------------------------------------------

  http_response signup(const http_request& req) {
    // The limiter comes first, so a refused request costs neither parsing nor the slow password
    // hash.
    if (!signup_limiter.allow(req.client_address)) return too_many(req);
    auto body = parse_body(req);
    if (!body) return error_response(req, body.error());
    const std::string email = lower_ascii(trim(text_field(body.value(), "email")));
    const std::string password = text_field(body.value(), "password");
    if (email.empty()) {
      return error_response(req,
                            {400, "validation_failed", "To signup, please provide your email"});
    }
    if (!plausible_email(email)) {
      return error_response(
          req, {400, "validation_failed", "Unable to validate email address: invalid format"});
    }
    if (auto bad = check_password(password)) return error_response(req, *bad);
    json data = json::object();
    // The metadata is optional at sign-up: anything but an object is dropped and {} is stored.
    if (auto it = body->find("data"); it != body->end() && it->is_object()) data = *it;
    // bcrypt is slow on purpose, so the hash is made before a connection is leased and a
    // transaction opened.
    auto hashed = hash_password(password, cfg.bcrypt_cost);
    if (!hashed) return error_response(req, {500, "unexpected_failure", hashed.error()});

    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    if (auto b = begin(c); !b) return error_response(req, b.error());
    // This lookup gives the ordinary duplicate its clear answer. Two sign-ups at the same moment
    // can both pass it; the insert then fails for one of them, and the 23505 branch below gives
    // the same answer.
    auto existing = run(c, sql::user_by_email, {email});
    if (!existing) return error_response(req, db_failure(existing.error()));
    if (existing->count() > 0) {
      return error_response(req, {422, "user_already_exists", "User already registered"});
    }
    const std::string user_id = random_uuid();
    auto ins = run(c, sql::insert_user, {user_id, email, hashed.value(), data.dump()});
    if (!ins) {
      const auto& e = ins.error();
      // 23505 is PostgreSQL's unique violation. The constraint name is tested as well, because a
      // trigger may break a unique rule of another table, and that must not be reported as a
      // registered address.
      if (e.sqlstate == "23505" && e.message.find("users_email_key") != std::string::npos) {
        return error_response(req, {422, "user_already_exists", "User already registered"});
      }
      // A trigger of the application (its profile row, say) refused the account. Its own
      // words travel with the error: the sign-up screen tells a taken username apart by
      // them. A refusal is answered as a client error, because the client library replaces
      // the message of every 5xx answer with an empty one.
      auto err = db_failure(e);
      err.message = "Database error saving new user: " + err.message;
      // Class 23 holds the integrity violations, so a 23505 on another constraint becomes 409.
      // P0001 is what a plain RAISE EXCEPTION yields and becomes 400. Other errors keep the 503 or
      // 500 set by db_failure.
      if (e.sqlstate.rfind("23", 0) == 0) {
        err.status = 409;
        err.code = "conflict";
      } else if (e.sqlstate == "P0001") {
        err.status = 400;
        err.code = "validation_failed";
      }
      return error_response(req, err);
    }
    // User, identity, session and first refresh token are committed together; an error on the way
    // returns before the commit.
    auto ident = run(c, sql::insert_identity, {user_id, email});
    if (!ident) return error_response(req, db_failure(ident.error()));
    auto answer = sign_in(c, user_id, req, "password");
    if (!answer) return error_response(req, answer.error());
    if (auto cm = commit(c); !cm) return error_response(req, cm.error());
    return json_response(req, 200, answer.value());
  }

  http_response token(const http_request& req) {
    if (!token_limiter.allow(req.client_address)) return too_many(req);
    // The grant type comes from the query string and the credentials from the body. The body is
    // parsed first, so broken JSON is reported before an unknown grant, and a missing grant_type
    // is answered like an unknown one.
    const auto query = common::parse_query(req.query);
    auto grant = query.find("grant_type");
    auto body = parse_body(req);
    if (!body) return error_response(req, body.error());
    if (grant != query.end() && grant->second == "password")
      return password_grant(req, body.value());
    if (grant != query.end() && grant->second == "refresh_token")
      return refresh_grant(req, body.value());
    return error_response(req, {400, "invalid_credentials", "unsupported_grant_type"});
  }

  http_response password_grant(const http_request& req, const json& body) {
    const std::string email = lower_ascii(trim(text_field(body, "email")));
    const std::string password = text_field(body, "password");
    if (email.empty() || password.empty()) {
      return error_response(req, {400, "validation_failed", "missing email or phone"});
    }
    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    auto found = run(c, sql::user_by_email, {email});
    if (!found) return error_response(req, db_failure(found.error()));
    // Column 1 holds the password hash. An account without one is treated like an unknown address.
    const bool known = found->count() > 0 && !found->is_null(0, 1);
    const std::string stored = known ? std::string(found->value(0, 1)) : dummy_hash;
    // Must run before known is looked at: returning early for an unknown address would skip the
    // slow check and show in the response time.
    const bool matches = verify_password(password, stored);
    if (!known || !matches) {
      return error_response(req, {400, "invalid_credentials", "Invalid login credentials"});
    }
    // The ban is mentioned only after the password matched, so someone without it does not learn
    // of the ban. PostgreSQL writes a true boolean as "t" in text form.
    if (found->value(0, 2) == "t") {
      return error_response(req, {400, "user_banned", "User is banned"});
    }
    const std::string user_id(found->value(0, 0));
    // The transaction starts only now, so the slow password check does not hold one open.
    if (auto b = begin(c); !b) return error_response(req, b.error());
    auto answer = sign_in(c, user_id, req, "password");
    if (!answer) return error_response(req, answer.error());
    if (auto cm = commit(c); !cm) return error_response(req, cm.error());
    return json_response(req, 200, answer.value());
  }

  // Swaps a refresh token for a new one. A live token is revoked and gets a child. A revoked one
  // gets the existing child again if it is the parent of the active token, a new child if it was
  // revoked no longer than refresh_reuse_seconds ago, and otherwise ends the session. With a limit
  // of 10, an older token shown 4 seconds after its revocation still gets a child; after 11
  // seconds it ends the family.
  http_response refresh_grant(const http_request& req, const json& body) {
    const std::string presented = text_field(body, "refresh_token");
    // Tokens issued here have 40 characters, so one under 12 cannot match and is refused without
    // touching the database.
    if (presented.size() < 12) {
      return error_response(req, {400, "validation_failed", "Refresh token is not valid"});
    }
    const std::string digest = sha256_hex(presented);
    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    if (auto b = begin(c); !b) return error_response(req, b.error());
    // Locking the presented row serialises concurrent refreshes of one token: the second
    // caller waits, then finds it revoked and takes the rules for reuse below.
    auto row = run(c, sql::lock_refresh_token, {digest});
    if (!row) return error_response(req, db_failure(row.error()));
    const auto not_found = auth_error{400, "refresh_token_not_found",
                                      "Invalid Refresh Token: Refresh Token Not Found"};
    // Column 3 is the session id. Without it there is no session to lock and no way to derive a
    // token, so the row counts as not found.
    if (row->count() == 0 || row->is_null(0, 3)) return error_response(req, not_found);
    const std::string user_id(row->value(0, 1));
    const bool revoked = row->value(0, 2) == "t";
    const std::string session_id(row->value(0, 3));
    // strtod gives 0 for text that is not a number; the figure matters only in the revoked branch
    // below.
    const double seconds_since_revoked =
        std::strtod(std::string(row->value(0, 4)).c_str(), nullptr);
    // The lock on the presented row orders requests that carry the same token. The session lock is
    // for different tokens of one family, say a parent and its child arriving together. Row first
    // and session second is the order to keep, since mixed orders can deadlock.
    auto session = run(c, sql::lock_session, {session_id});
    if (!session) return error_response(req, db_failure(session.error()));
    if (session->count() == 0) return error_response(req, not_found);
    const auto already_used =
        auth_error{400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
    // A family ended for reuse stays ended, whatever the age of the token presented.
    if (session->value(0, 1) == "t") return error_response(req, already_used);

    // Stays empty unless the existing child is rebuilt; empty is the signal below to revoke and
    // issue anew.
    std::string issued;
    if (revoked) {
      auto active = run(c, sql::active_refresh_token, {session_id});
      if (!active) return error_response(req, db_failure(active.error()));
      // Column 1 of the active row is the digest of its parent. The match reaches back one
      // generation only: in a chain A, B, C with C active, showing B returns C again, while
      // showing A goes on to the age test.
      const bool parent_of_active =
          active->count() > 0 && !active->is_null(0, 1) && active->value(0, 1) == digest;
      if (parent_of_active) {
        // The client swapped this token but never saw the answer: give it the same child.
        issued = refresh_token_text(active->value(0, 0), session_id);
      } else if (seconds_since_revoked > static_cast<double>(cfg.refresh_reuse_seconds)) {
        // Reused long after it was swapped: someone else may hold the family. End it.
        auto rv = run(c, sql::revoke_session_tokens, {session_id});
        if (!rv) return error_response(req, db_failure(rv.error()));
        auto ended = run(c, sql::end_session, {session_id});
        if (!ended) return error_response(req, db_failure(ended.error()));
        // This refusal has to commit, unlike the other error returns here: leaving without it
        // would discard the revocation and keep the family alive.
        if (auto cm = commit(c); !cm) return error_response(req, cm.error());
        return error_response(req, already_used);
      }
    }
    if (issued.empty()) {
      // Reached by a live token and by a revoked one still inside the reuse time. The child
      // records the presented digest as its parent, which the retry test above depends on.
      auto swap = run(c, sql::revoke_refresh_token, {digest});
      if (!swap) return error_response(req, db_failure(swap.error()));
      auto child = add_refresh_token(c, user_id, session_id, digest);
      if (!child) return error_response(req, child.error());
      issued = child.value();
    }
    auto touched = run(c, sql::touch_session, {session_id});
    if (!touched) return error_response(req, db_failure(touched.error()));
    auto user = load_user(c, user_id);
    if (!user) return error_response(req, user.error());
    // Tested before the commit, so a banned user gets no new token and the swap is not committed.
    if (!user.value()["banned_until"].is_null()) {
      return error_response(req, {400, "user_banned", "User is banned"});
    }
    if (auto cm = commit(c); !cm) return error_response(req, cm.error());
    return json_response(req, 200, session_answer(user.value(), session_id, issued, "password"));
  }

  http_response get_user(const http_request& req) {
    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    auto who = authenticate(c, req);
    if (!who) return error_response(req, who.error());
    // The user is read from the database and not from the claims, so changes made since the token
    // was signed are visible.
    auto user = load_user(c, who->user_id);
    if (!user) return error_response(req, user.error());
    return json_response(req, 200, user.value());
  }

  // Each given field is checked, and the new hash made, before the transaction begins, so a
  // malformed data field is refused before a new address has been written. Fields that are absent
  // stay as they are.
  http_response update_user(const http_request& req) {
    auto body = parse_body(req);
    if (!body) return error_response(req, body.error());
    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    auto who = authenticate(c, req);
    if (!who) return error_response(req, who.error());
    // The mere presence of the key refuses the whole request, even with null as its value. This
    // metadata goes into the signed access token, so users may not set it themselves.
    if (body->contains("app_metadata")) {
      return error_response(req, {403, "not_admin", "User not allowed"});
    }
    std::optional<std::string> new_hash;
    if (auto it = body->find("password"); it != body->end() && !it->is_null()) {
      if (!it->is_string())
        return error_response(req, {400, "validation_failed", "password must be text"});
      const auto password = it->get<std::string>();
      if (auto bad = check_password(password)) return error_response(req, *bad);
      auto current = run(c, sql::password_of, {who->user_id});
      if (!current) return error_response(req, db_failure(current.error()));
      // bcrypt salts every hash, so the old password can be recognised only by verifying the new
      // text against the stored hash, not by comparing two hashes. An account without a password
      // skips the test.
      if (current->count() > 0 && !current->is_null(0, 0) &&
          verify_password(password, current->value(0, 0))) {
        return error_response(
            req, {422, "same_password", "New password should be different from the old password."});
      }
      auto hashed = hash_password(password, cfg.bcrypt_cost);
      if (!hashed) return error_response(req, {500, "unexpected_failure", hashed.error()});
      new_hash = hashed.value();
    }
    std::optional<std::string> new_email;
    if (auto it = body->find("email"); it != body->end() && it->is_string()) {
      auto email = lower_ascii(trim(it->get<std::string>()));
      if (!plausible_email(email)) {
        return error_response(
            req, {400, "validation_failed", "Unable to validate email address: invalid format"});
      }
      new_email = email;
    }
    std::optional<std::string> data;
    // null means "no change", as it does for the password above.
    if (auto it = body->find("data"); it != body->end() && !it->is_null()) {
      if (!it->is_object())
        return error_response(req, {400, "validation_failed", "data must be an object"});
      data = it->dump();
    }
    if (auto b = begin(c); !b) return error_response(req, b.error());
    if (new_email) {
      auto clash = run(c, sql::user_by_email, {*new_email});
      if (!clash) return error_response(req, db_failure(clash.error()));
      // Sending the address one already has is no clash, because the row found is then the
      // caller's own.
      if (clash->count() > 0 && clash->value(0, 0) != who->user_id) {
        return error_response(req, {422, "email_exists",
                                    "A user with this email address has already been registered"});
      }
      auto r = run(c, sql::set_email, {who->user_id, *new_email});
      if (!r) return error_response(req, db_failure(r.error()));
    }
    if (data) {
      auto r = run(c, sql::merge_user_metadata, {who->user_id, *data});
      if (!r) return error_response(req, db_failure(r.error()));
    }
    // The new password and the removal of the other sessions commit together, so neither takes
    // effect without the other.
    if (new_hash) {
      auto r = run(c, sql::set_password, {who->user_id, *new_hash});
      if (!r) return error_response(req, db_failure(r.error()));
      // A new password ends every other device's session; this one stays signed in.
      auto others = run(c, sql::delete_other_sessions, {who->user_id, who->session_id});
      if (!others) return error_response(req, db_failure(others.error()));
    }
    auto user = load_user(c, who->user_id);
    if (!user) return error_response(req, user.error());
    if (auto cm = commit(c); !cm) return error_response(req, cm.error());
    return json_response(req, 200, user.value());
  }

  http_response logout(const http_request& req) {
    const auto query = common::parse_query(req.query);
    const auto scope_it = query.find("scope");
    const std::string scope = scope_it == query.end() ? "global" : scope_it->second;
    // Has to be checked here, because the choice below treats everything other than local and
    // others as global. Without a scope all sessions of the user are closed, the calling one
    // included.
    if (scope != "global" && scope != "local" && scope != "others") {
      return error_response(
          req, {400, "validation_failed", "Unsupported logout scope \"" + scope + "\""});
    }
    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    auto who = authenticate(c, req);
    if (!who) return error_response(req, who.error());
    // Each scope needs one statement, which PostgreSQL commits on its own, so no transaction is
    // opened.
    common::result<db::rows, db::pg_error> r =
        scope == "local"    ? run(c, sql::delete_session, {who->session_id})
        : scope == "others" ? run(c, sql::delete_other_sessions, {who->user_id, who->session_id})
                            : run(c, sql::delete_user_sessions, {who->user_id});
    if (!r) return error_response(req, db_failure(r.error()));
    // A 204 answer has no body, so it is built by hand instead of through json_response, and the
    // version header has to be repeated here.
    http_response done;
    done.status = 204;
    if (req.header("x-supabase-api-version") != nullptr) {
      done.headers.emplace_back("X-Supabase-Api-Version", k_api_version);
    }
    return done;
  }

  // Browsers send the word null as the Origin of an opaque page. It becomes empty text, which
  // choose_redirect skips.
  std::string origin_hint(const http_request& req) const {
    const auto* origin = req.header("origin");
    return origin != nullptr && *origin != "null" ? *origin : std::string();
  }

  http_response recover(const http_request& req) {
    if (!recover_limiter.allow(req.client_address)) return too_many(req);
    auto body = parse_body(req);
    if (!body) return error_response(req, body.error());
    const std::string email = lower_ascii(trim(text_field(body.value(), "email")));
    if (email.empty())
      return error_response(req, {400, "validation_failed", "Password recovery requires an email"});
    if (!plausible_email(email)) {
      return error_response(
          req, {400, "validation_failed", "Unable to validate email address: invalid format"});
    }
    const auto query = common::parse_query(req.query);
    const auto requested = query.count("redirect_to") ? query.at("redirect_to") : std::string();
    // A refused redirect_to is replaced silently and not reported. verify_link checks the address
    // again, because the one in the link can be edited before it is opened.
    const std::string redirect =
        choose_redirect(requested, origin_hint(req), cfg.api_origin, cfg.site_url);

    auto l = lease();
    if (!l) return error_response(req, l.error());
    db::connection& c = *l.value();
    auto found = run(c, sql::user_by_email, {email});
    if (!found) return error_response(req, db_failure(found.error()));
    // Unknown addresses get the same answer, so the form cannot be used to find accounts.
    if (found->count() == 0) return json_response(req, 200, json::object());
    const std::string user_id(found->value(0, 0));
    const std::string token = random_token(48);
    // The digest is saved, outside any explicit transaction, before the mail goes out, so a
    // delivered link finds its row at once.
    auto saved = run(c, sql::set_recovery_token, {user_id, sha256_hex(token)});
    if (!saved) return error_response(req, db_failure(saved.error()));
    // The token consists of a-z and 0-9 and needs no escaping. The redirect does: an & or # of its
    // own would otherwise end the redirect_to value early.
    const std::string link = cfg.api_origin + "/auth/v1/verify?token=" + token +
                             "&type=recovery&redirect_to=" + common::percent_encode(redirect);
    mail_message m;
    m.to = email;
    m.subject = "Reset your password";
    m.text =
        "Someone asked to reset the password of your Nerith Studio account.\n\n"
        "Follow this link to choose a new password:\n" +
        link + "\n\nIf it was not you, ignore this message; the link expires in one hour.\n";
    m.link = link;
    m.kind = "recovery";
    if (auto sent = mailbox.deliver(m); !sent) {
      return error_response(
          req, {500, "unexpected_failure", "Error sending recovery email: " + sent.error()});
    }
    return json_response(req, 200, json::object());
  }

  // Consumes a recovery token and opens a session; nullopt when it is unknown or expired.
  outcome<json> redeem_recovery(const http_request& req, const std::string& token) {
    auto l = lease();
    if (!l) return common::fail(l.error());
    db::connection& c = *l.value();
    if (auto b = begin(c); !b) return common::fail(b.error());
    // Taking the token and opening the session share one transaction, so if sign_in fails the
    // token is not used up and the link can be tried again.
    auto found = run(c, sql::take_recovery_token,
                     {sha256_hex(token), std::to_string(cfg.recovery_link_seconds)});
    if (!found) return common::fail(db_failure(found.error()));
    if (found->count() == 0) {
      return common::fail(auth_error{403, "otp_expired", "Email link is invalid or has expired"});
    }
    // The method name goes into the amr claim and marks a session opened through a link instead of
    // a password.
    auto answer = sign_in(c, std::string(found->value(0, 0)), req, "otp");
    if (!answer) return common::fail(answer.error());
    if (auto cm = commit(c); !cm) return common::fail(cm.error());
    return answer;
  }

  // Serves the browser that followed the mailed link, so success and failure alike are answered
  // with a redirect to a page that can show them. Nothing here is reported as JSON.
  http_response verify_link(const http_request& req) {
    const auto query = common::parse_query(req.query);
    auto get = [&](const char* k) { return query.count(k) ? query.at(k) : std::string(); };
    const std::string redirect =
        choose_redirect(get("redirect_to"), "", cfg.api_origin, cfg.site_url);
    const std::string base = redirect.substr(0, redirect.find('#'));
    http_response r;
    r.status = 303;
    // The Location header may carry live tokens, so the response must not be kept in a cache.
    r.headers.emplace_back("Cache-Control", "no-store");
    // Adds to the shared r and returns a copy of it. Call it once at most and return its result,
    // since a second call would add another Location header.
    auto fail_to = [&](const std::string& code, const std::string& description) {
      r.headers.emplace_back(
          "Location", base + "#error=access_denied&error_code=" + code +
                          "&error_description=" + common::percent_encode(description) + "&sb=");
      return r;
    };
    // Tested only after the redirect is known, because the refusal too is sent to that page and
    // not through too_many.
    if (!verify_limiter.allow(req.client_address)) {
      return fail_to("over_request_rate_limit", "Request rate limit reached");
    }
    if (get("type") != "recovery")
      return fail_to("validation_failed", "Unsupported verification type");
    auto answer = redeem_recovery(req, get("token"));
    if (!answer) return fail_to(answer.error().code, answer.error().message);
    const auto& s = answer.value();
    // A JWT uses base64url characters and dots, the refresh token is hex and the times are digits,
    // so none of them needs the percent encoding that the error text gets.
    r.headers.emplace_back(
        "Location", base + "#access_token=" + s["access_token"].get<std::string>() +
                        "&expires_at=" + std::to_string(s["expires_at"].get<std::int64_t>()) +
                        "&expires_in=" + std::to_string(s["expires_in"].get<std::int64_t>()) +
                        "&refresh_token=" + s["refresh_token"].get<std::string>() +
                        "&sb=&token_type=bearer&type=recovery");
    return r;
  }

  http_response verify_post(const http_request& req) {
    if (!verify_limiter.allow(req.client_address)) return too_many(req);
    auto body = parse_body(req);
    if (!body) return error_response(req, body.error());
    const std::string type = text_field(body.value(), "type");
    if (type != "recovery") {
      return error_response(req, {400, "validation_failed", "Unsupported verification type"});
    }
    // Both fields are treated alike: redeem_recovery hashes whatever it is given, so token_hash
    // must carry the token from the link and not its digest.
    std::string token = text_field(body.value(), "token_hash");
    if (token.empty()) token = text_field(body.value(), "token");
    if (token.empty())
      return error_response(req,
                            {400, "validation_failed", "Verify requires a token or a token hash"});
    auto answer = redeem_recovery(req, token);
    if (!answer) return error_response(req, answer.error());
    return json_response(req, 200, answer.value());
  }

  http_response too_many(const http_request& req) {
    return error_response(req, {429, "over_request_rate_limit", "Request rate limit reached"});
  }

  // Touches no database, so a 200 shows only that the process answers requests.
  http_response health(const http_request& req) {
    return json_response(req, 200,
                         {{"name", "nerith-cloud auth"},
                          {"version", "1"},
                          {"description", "accounts and sessions of the local cloud"}});
  }

  // Fixed values that mirror what the code does: signup opens a session at once without a
  // confirmation mail, hence mailer_autoconfirm, and accounts are found by e-mail only.
  http_response public_settings(const http_request& req) {
    return json_response(req, 200,
                         {{"external", {{"email", true}, {"phone", false}}},
                          {"disable_signup", false},
                          {"mailer_autoconfirm", true},
                          {"phone_autoconfirm", false},
                          {"sms_provider", ""},
                          {"saml_enabled", false}});
  }
};

service::service(db::pool& pool, settings s) : m_impl(std::make_unique<impl>(pool, std::move(s))) {}
// Defined here, where impl is a complete type, because unique_ptr needs that to destroy it.
service::~service() = default;

// The reference points into the service and must not be used after it is destroyed.
const outbox& service::mail() const {
  return m_impl->mailbox;
}

// Paths are compared whole and without the /auth/v1 prefix that the mailed links carry, so the
// caller has to remove it first. "/user/" does not match "/user".
http_response service::handle(const http_request& req) {
  const std::string& p = req.path;
  const std::string& m = req.method;
  if (p == "/health" && m == "GET") return m_impl->health(req);
  if (p == "/settings" && m == "GET") return m_impl->public_settings(req);
  if (p == "/signup" && m == "POST") return m_impl->signup(req);
  if (p == "/token" && m == "POST") return m_impl->token(req);
  if (p == "/user" && m == "GET") return m_impl->get_user(req);
  if (p == "/user" && m == "PUT") return m_impl->update_user(req);
  if (p == "/logout" && m == "POST") return m_impl->logout(req);
  if (p == "/recover" && m == "POST") return m_impl->recover(req);
  if (p == "/verify" && m == "GET") return m_impl->verify_link(req);
  if (p == "/verify" && m == "POST") return m_impl->verify_post(req);
  // Tells a wrong method from a wrong path: DELETE /user gives 405, GET /users gives 404. A new
  // endpoint has to be added to this list as well as to the dispatch above.
  const bool known = p == "/health" || p == "/settings" || p == "/signup" || p == "/token" ||
                     p == "/user" || p == "/logout" || p == "/recover" || p == "/verify";
  return error_response(req, known ? auth_error{405, "method_not_allowed", "Method not allowed"}
                                   : auth_error{404, "not_found", "Not found"});
}

}  // namespace nerith::auth
