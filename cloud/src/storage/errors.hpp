#pragma once
// Storage's error answers. The client reads `statusCode`, `error` and `message` from the body;
// the HTTP status itself is 400 for every refusal and the body's status for our own failures
// (500, or 503 while the database is away), which is the shape the storage client library
// was written against.
#include <string>

#include "common/http_types.hpp"
#include "db/connection.hpp"

namespace nerith::storage {

/// One refusal: the status named in the body, a stable code and the texts.
struct storage_error {
  int status = 400;
  std::string code;   // "NoSuchKey", "AccessDenied", ...
  std::string error;  // "not_found", "Unauthorized", ...
  std::string message;
};

storage_error no_such_bucket();
storage_error no_such_key();
storage_error invalid_key(const std::string& why);
storage_error access_denied(const std::string& message);
storage_error duplicate();
storage_error too_large();
storage_error invalid_mime(const std::string& mime);
/// The bytes are not what the declared type says they are.
storage_error contents_mismatch(const std::string& why);
storage_error invalid_request(const std::string& message);
storage_error internal(const std::string& message);
/// The database cannot be reached right now; the request may be repeated.
storage_error database_unavailable();

/// A database failure mapped to what a storage client expects (42501 -> AccessDenied, ...).
storage_error from_pg(const db::pg_error& e);

/// The JSON body and HTTP status for an error.
common::http_response to_response(const storage_error& e);

}  // namespace nerith::storage
