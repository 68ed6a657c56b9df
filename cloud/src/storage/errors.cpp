/*
 * Builds the storage error values and turns them into HTTP answers. The small functions each fill
 * in a fixed status and code; from_pg picks among them by SQLSTATE, and to_response writes the
 * result as JSON. The initialisers follow the field order status, code, error, message, and as the
 * last three are all strings, swapping two compiles but sends clients the wrong text.
 */
#include "storage/errors.hpp"

#include <nlohmann/json.hpp>

namespace nerith::storage {

storage_error no_such_bucket() {
  return {404, "NoSuchBucket", "Bucket not found", "Bucket not found"};
}
storage_error no_such_key() {
  return {404, "NoSuchKey", "not_found", "Object not found"};
}
storage_error invalid_key(const std::string& why) {
  return {400, "InvalidKey", "Invalid key", why};
}
storage_error access_denied(const std::string& message) {
  return {403, "AccessDenied", "Unauthorized", message};
}
storage_error duplicate() {
  return {409, "Duplicate", "Duplicate", "The resource already exists"};
}
storage_error too_large() {
  return {413, "EntityTooLarge", "Payload too large",
          "The object exceeded the maximum allowed size"};
}
storage_error invalid_mime(const std::string& mime) {
  return {415, "InvalidMimeType", "invalid_mime_type", "mime type " + mime + " is not supported"};
}
storage_error contents_mismatch(const std::string& why) {
  return {415, "InvalidMimeType", "invalid_mime_type", why};
}
storage_error invalid_request(const std::string& message) {
  return {400, "InvalidRequest", "Invalid Input", message};
}
storage_error internal(const std::string& message) {
  return {500, "InternalError", "internal", message};
}

storage_error database_unavailable() {
  return {503, "DatabaseError", "database_unavailable",
          "The database is not available right now; try again shortly"};
}

storage_error from_pg(const db::pg_error& e) {
  // Asked first, so that a lost connection gives the repeatable 503 and does not fall through to
  // the 500 at the end.
  if (db::unavailable(e)) return database_unavailable();
  // Policy refusals keep Postgres' own sentence ("new row violates row-level security policy").
  if (e.sqlstate == "42501") return access_denied(e.message);
  if (e.sqlstate == "23505") return duplicate();
  // A foreign key violation, read here as a row that names a bucket which does not exist.
  if (e.sqlstate == "23503") return no_such_bucket();
  // Class 22 holds the data exceptions, such as 22P02 for a badly formed value, which the caller
  // can correct.
  if (e.sqlstate.starts_with("22")) return invalid_request(e.message);
  // Postgres' own text is dropped here, so internal details stay out of the answer.
  return internal("database error");
}

common::http_response to_response(const storage_error& e) {
  common::http_response r;
  // For a missing key the HTTP status is 400 and the body says "404"; database_unavailable() gives
  // 503 in both.
  r.status = e.status >= 500 ? e.status : 400;
  nlohmann::json body = {{"statusCode", std::to_string(e.status)},
                         {"code", e.code},
                         {"error", e.error},
                         {"message", e.message}};
  r.headers.emplace_back("content-type", "application/json");
  r.body = body.dump();
  return r;
}

}  // namespace nerith::storage
