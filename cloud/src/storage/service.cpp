/*
 * Serves buckets and objects over HTTP: handle picks the operation from path and method, decodes
 * the names and passes them to upload, read, remove, list or buckets. Each operation leases one
 * pooled connection and runs the caller's statements inside a caller_transaction, so the database
 * policies decide what that caller may do; load_bucket and public reads run outside it. Rows live
 * in the database and bytes in files under m_root, named after the row's id and version. That ties
 * the two together in a fixed order: new bytes are in place before the commit, and old bytes go
 * after it.
 */
#include "storage/service.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "storage/errors.hpp"
#include "storage/object_path.hpp"
#include "storage/request_parts.hpp"
#include "storage/signature.hpp"

namespace nerith::storage {

namespace {

using common::http_request;
using common::http_response;
using json = nlohmann::json;

// ---- SQL, each with its parameters bound --------------------------------------------------

// Run as the server's own role: bucket settings are configuration, not user data.
constexpr const char* k_bucket_sql =
    "select public, file_size_limit, coalesce(array_to_json(allowed_mime_types)::text, 'null') "
    "from storage.buckets where id = $1";

// The caller's role and claims for this transaction only, the way the policies expect them.
constexpr const char* k_scope_sql =
    "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
    "set_config('request.jwt.claim.role', $1, true), set_config('request.jwt.claim.sub', $3, "
    "true), "
    "set_config('storage.operation', $4, true)";

// This fragment is joined with || to the right of the metadata parameter, so its lastModified wins
// over a key of the same name. now() is the start time of the transaction.
constexpr const char* k_last_modified =
    "jsonb_build_object('lastModified', to_char(now() at time zone 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))";

// Parameters are id, bucket, key, owner, metadata, user metadata and version, in that order. The
// upsert embeds this text after its own WITH clause and reuses $2 and $3, so renumbering here
// changes both statements and the array in upload.
const std::string k_insert_sql =
    std::string(
        "insert into storage.objects (id, bucket_id, name, owner, owner_id, metadata, "
        "user_metadata, version) values ($1::uuid, $2, $3, $4::uuid, $4, $5::jsonb || ") +
    k_last_modified + ", $6::jsonb, $7)";

// Both replacing statements also answer the version they replaced, whose bytes go once the
// new row is committed. A version read from an older snapshot (two uploads of one key at
// once) at worst leaves a stale file behind; it never names the bytes of the current row.
const std::string k_upsert_sql =
    "with prev as (select version from storage.objects where bucket_id = $2 and name = $3) " +
    k_insert_sql +
    " on conflict (bucket_id, name) do update set metadata = excluded.metadata, "
    "user_metadata = excluded.user_metadata, version = excluded.version, owner = excluded.owner, "
    "owner_id = excluded.owner_id, updated_at = now() "
    "returning id::text, coalesce((select version from prev), '')";

// Joining through prev is what makes the old version available, since o.version in the RETURNING
// list would already be the new one. A null $4 keeps the stored user metadata. When no row
// matches, nothing is returned and upload answers that the key does not exist.
const std::string k_update_sql =
    std::string(
        "with prev as (select id, version from storage.objects where bucket_id = $1 and name = $2) "
        "update storage.objects o set metadata = $3::jsonb || ") +
    k_last_modified +
    ", user_metadata = coalesce($4::jsonb, o.user_metadata), version = $5, updated_at = now() "
    "from prev where o.id = prev.id returning o.id::text, coalesce(prev.version, '')";

// Read takes these by position: id, metadata, HTTP date and full row as columns 0 to 3. Both read
// statements append the version as column 4.
constexpr const char* k_object_columns =
    "o.id::text, o.metadata::text, "
    "to_char(o.updated_at at time zone 'GMT', 'Dy, DD Mon YYYY HH24:MI:SS \"GMT\"'), "
    "jsonb_build_object('id', o.id, 'name', o.name, 'bucket_id', o.bucket_id, 'version', "
    "o.version, "
    "'created_at', o.created_at, 'updated_at', o.updated_at, 'last_accessed_at', "
    "o.last_accessed_at, 'metadata', o.metadata, 'user_metadata', o.user_metadata)::text";

// No access check appears in this text; it relies on the role that caller_transaction has set
// before it runs.
const std::string k_read_sql = std::string("select ") + k_object_columns +
                               ", coalesce(o.version, '')" +
                               " from storage.objects o where o.bucket_id = $1 and o.name = $2";

// Public reads skip the policies but only in buckets marked public.
const std::string k_public_read_sql =
    std::string("select ") + k_object_columns + ", coalesce(o.version, '')" +
    " from storage.objects o join storage.buckets b on b.id = o.bucket_id "
    "where b.public and o.bucket_id = $1 and o.name = $2";

// The keys travel as one JSON array in $2, so the statement stays the same for one key or a
// thousand. What comes back is id, row as JSON and version for the rows really deleted.
constexpr const char* k_delete_sql =
    "delete from storage.objects o where o.bucket_id = $1 and o.name in "
    "(select jsonb_array_elements_text($2::jsonb)) returning o.id::text, to_jsonb(o)::text, "
    "coalesce(o.version, '')";

// One level of a folder listing: objects directly below the prefix, and one row (without id)
// per sub-folder. The ORDER BY column is picked from a fixed list, never from the request.
std::string list_sql(const std::string& order_column, bool descending) {
  // With prefix "a/" the objects "a/x.png", "a/b/1" and "a/b/2" leave the rests "x.png", "b/1" and
  // "b/2". The first becomes a row with its id, the other two fold into one row "b" without one.
  // $3 filters on the beginning of the item name, ignoring case. The sort order appears twice and
  // must stay the same in both places: the inner one decides which rows fall on the page, the
  // outer one their order in the JSON array. When sorting by a date, nulls first puts folders
  // ahead of objects.
  return "with items as ("
         "  select case when strpos(rest, '/') > 0 then split_part(rest, '/', 1) else rest end "
         "           as item, strpos(rest, '/') > 0 as is_folder, id, created_at, updated_at, "
         "         last_accessed_at, metadata"
         "  from (select o.*, substr(o.name, length($2) + 1) as rest from storage.objects o"
         "        where o.bucket_id = $1 and left(o.name, length($2)) = $2) s"
         "), rows as ("
         "  select item as name, null::uuid as id, null::timestamptz as created_at,"
         "         null::timestamptz as updated_at, null::timestamptz as last_accessed_at,"
         "         null::jsonb as metadata from items where is_folder group by item"
         "  union all"
         "  select item, id, created_at, updated_at, last_accessed_at, metadata"
         "  from items where not is_folder"
         ") select coalesce(jsonb_agg(to_jsonb(r) order by r." +
         order_column + (descending ? " desc" : " asc") +
         " nulls first, r.name), '[]')::text from ("
         "  select * from rows where $3 = '' or lower(left(name, length($3))) = lower($3)"
         "  order by " +
         order_column + (descending ? " desc" : " asc") +
         " nulls first, name limit $4 offset $5) r";
}

// The aggregate yields exactly one row, '[]' when there are no buckets, so the caller may read row
// 0 unchecked. The single-bucket statement can yield none and needs the count check.
constexpr const char* k_buckets_sql =
    "select coalesce(jsonb_agg(to_jsonb(b) order by b.name), '[]')::text from storage.buckets b";
constexpr const char* k_one_bucket_sql =
    "select to_jsonb(b)::text from storage.buckets b where b.id = $1";

// ---- helpers ------------------------------------------------------------------------------

std::string hex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, so the byte 0xAF becomes "af".
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 0xF]);
  }
  return out;
}

// Gives the content fingerprint that upload stores as the ETag. It identifies bytes for caching
// and grants no access.
std::string md5_hex(const std::string& data) {
  // The buffer fits the largest digest OpenSSL has; `len` then says how much of it is used, 16
  // bytes for MD5 and so 32 digits.
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md.data(), &len, EVP_md5(), nullptr);
  return hex(md.data(), len);
}

// Builds a version 4 UUID, or returns nullopt when the random source fails, so that no predictable
// or repeated id is handed out.
std::optional<std::string> random_uuid() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) return std::nullopt;
  // Four bits of byte 6 carry the UUID version and two bits of byte 8 the variant; the rest stays
  // random. For example 0xAB becomes 0x4B here, and 0xFF becomes 0xBF on the next line.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  const std::string h = hex(b.data(), b.size());
  // Cuts the 32 digits into the usual groups of 8, 4, 4, 4 and 12.
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20);
}

// A transaction as the caller: role, claims and the storage operation set for it alone.
// Rolls back unless committed, so a refused or failed request leaves no row behind.
class caller_transaction {
 public:
  // Keeps a reference, so the connection must outlive this object. The operations declare it after
  // their lease, which makes a pending rollback run before the lease is destroyed.
  explicit caller_transaction(db::connection& c) : m_conn(c) {}
  caller_transaction(const caller_transaction&) = delete;
  caller_transaction& operator=(const caller_transaction&) = delete;
  ~caller_transaction() {
    // A destructor has nobody to report to, so the result is dropped.
    if (m_open) (void)m_conn.exec_script("rollback");
  }

  common::result<common::unit, db::pg_error> begin(const common::auth_context& caller,
                                                   const std::string& operation, bool read_only) {
    // The role name goes into set_config and decides which policies apply, so anything but these
    // three is turned away before a transaction is even opened. 42501 is PostgreSQL's code for
    // insufficient privilege.
    if (caller.role != "anon" && caller.role != "authenticated" && caller.role != "service_role") {
      return common::fail(db::pg_error{"42501", "unknown role", "", ""});
    }
    auto b = m_conn.exec_script(read_only ? "begin read only" : "begin");
    if (!b) return common::fail(b.error());
    // Set before the scope statement runs, so that a failure there is rolled back too.
    m_open = true;
    // Same order as $1 to $4 in k_scope_sql. Empty claims are sent as "{}" so that the setting
    // still holds valid JSON.
    const std::array<db::param, 4> p = {caller.role,
                                        caller.claims_json.empty() ? "{}" : caller.claims_json,
                                        caller.user_id, operation};
    auto s = m_conn.exec(k_scope_sql, p);
    if (!s) return common::fail(s.error());
    return common::unit{};
  }

  common::result<common::unit, db::pg_error> commit() {
    auto c = m_conn.exec_script("commit");
    // Cleared whatever the outcome, so the destructor sends no rollback after a commit has been
    // tried.
    m_open = false;
    if (!c) return common::fail(c.error());
    return common::unit{};
  }

 private:
  db::connection& m_conn;
  // True from a successful "begin" until commit is called.
  bool m_open = false;
};

// Settings of one bucket. An absent optional means no restriction, which differs from an empty
// allowed_mime list: that one refuses every type.
struct bucket_info {
  bool is_public = false;
  std::optional<std::uint64_t> size_limit;
  std::optional<std::vector<std::string>> allowed_mime;
};

// Sets no role of its own, so it has to run outside a caller_transaction to read the settings as
// the server. Upload, remove and list call it before they begin one, read after its commit.
common::result<bucket_info, storage_error> load_bucket(db::connection& c,
                                                       const std::string& bucket) {
  const std::array<db::param, 1> p = {bucket};
  auto r = c.exec(k_bucket_sql, p);
  if (!r) return common::fail(from_pg(r.error()));
  if (r->count() == 0) return common::fail(no_such_bucket());
  bucket_info b;
  // PostgreSQL writes a true boolean as "t" in text form.
  b.is_public = r->value(0, 0) == "t";
  if (!r->is_null(0, 1)) b.size_limit = std::stoull(std::string(r->value(0, 1)));
  // A bucket without a list arrives as the text null, which parses but is no array, so
  // allowed_mime stays absent. The last argument turns parse exceptions off.
  const json allowed = json::parse(r->value(0, 2), nullptr, false);
  if (allowed.is_array()) b.allowed_mime = allowed.get<std::vector<std::string>>();
  return b;
}

// Writes the bytes next to their final place and fsyncs them, so a crash never leaves a
// half-written object under its real name.
bool write_file(const std::filesystem::path& path, const std::string& data) {
  // O_EXCL makes the call fail if the name already exists instead of writing over another upload's
  // bytes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than offered, so the loop goes on from `done`. A call interrupted
  // by a signal is repeated.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before upload renames the file; otherwise a crash could leave the
  // final name pointing at missing bytes.
  if (ok && ::fsync(fd) != 0) ok = false;
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// Reads exactly `length` bytes from `offset` or returns nullopt. A file that has become shorter
// since its size was taken is thus an error, not a truncated body.
std::optional<std::string> read_file(const std::filesystem::path& path, std::uint64_t offset,
                                     std::uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(static_cast<std::streamoff>(offset));
  std::string out(length, '\0');
  in.read(out.data(), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(in.gcount()) != length) return std::nullopt;
  return out;
}

// Returns the decoded value of the first parameter with that name. Absent, empty and undecodable
// all give an empty string, so a caller that must know whether the parameter is there asks
// has_query_param.
std::string query_param(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    const std::size_t eq = part.find('=');
    if (part.substr(0, eq) == name) {
      if (eq == std::string::npos) return "";
      auto d = percent_decode(part.substr(eq + 1));
      return d ? d.value() : "";
    }
    start = end + 1;
  }
  return {};
}

// Matches the name only as a whole parameter, with or without a value: "download", "download=x"
// and "a=1&download" count, "xdownload=1" does not.
bool has_query_param(const std::string& query, const std::string& name) {
  return query == name || query.starts_with(name + "=") || query.starts_with(name + "&") ||
         query.find("&" + name + "=") != std::string::npos ||
         query.find("&" + name + "&") != std::string::npos || query.ends_with("&" + name);
}

http_response json_response(std::string body) {
  http_response r;
  r.headers.emplace_back("content-type", "application/json");
  r.body = std::move(body);
  return r;
}

// "/a/b/c" -> {"a","b","c"} without decoding; the key part is decoded as a whole later.
std::vector<std::string> split_path(const std::string& path, std::size_t max_parts) {
  std::vector<std::string> out;
  std::size_t start = path.starts_with('/') ? 1 : 0;
  // The comparison includes equality so that a trailing slash yields an empty last part:
  // "/bucket/" gives "bucket" and "", which handle treats like "/bucket".
  while (start <= path.size()) {
    // The last allowed part takes the remainder with its slashes. With three parts
    // "/object/pics/a/b.png" gives "object", "pics" and "a/b.png".
    if (out.size() + 1 == max_parts) {
      out.push_back(path.substr(start));
      break;
    }
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Bucket and key after decoding and checking, as decode_target returns them; the operations expect
// names in this form.
struct target {
  std::string bucket;
  std::string key;
};

// Decodes first and checks afterwards, so an escaped character is judged as the character it
// stands for.
common::result<std::string, storage_error> decode_bucket(const std::string& raw) {
  auto d = percent_decode(raw);
  if (!d) return common::fail(invalid_request("Invalid bucket name"));
  auto b = check_bucket_id(d.value());
  if (!b) return common::fail(invalid_request(b.error()));
  return b.value();
}

// Upload, read and single deletes all get their key from here, so one object is looked up under
// the same normalised name in each of them.
common::result<target, storage_error> decode_target(const std::string& raw_bucket,
                                                    const std::string& raw_key) {
  auto b = decode_bucket(raw_bucket);
  if (!b) return common::fail(b.error());
  auto d = percent_decode(raw_key);
  if (!d) return common::fail(invalid_key("Invalid key: " + raw_key));
  auto k = normalise_key(d.value());
  if (!k) return common::fail(invalid_key(k.error()));
  return target{b.value(), k.value()};
}

}  // namespace

service::service(db::pool& pool, std::filesystem::path data_dir)
    : m_pool(pool), m_root(std::move(data_dir) / "storage") {
  // Half-written uploads of an earlier run never got their row; nothing points at them.
  std::error_code ec;
  // The error code is ignored because the folder may not exist yet. Since the whole folder goes,
  // no upload into the same data_dir may be running at this point.
  std::filesystem::remove_all(m_root / ".tmp", ec);
}

std::filesystem::path service::object_file(const std::string& bucket, const std::string& id,
                                           const std::string& version) const {
  // Two-character fan-out keeps folders small; `bucket`, `id` and `version` are ours (checked
  // names and generated UUIDs), never request text.
  const std::string name = version.empty() ? id : id + "." + version;
  return m_root / bucket / id.substr(0, 2) / name;
}

// Call this only once the row change is committed, because the files cannot be brought back.
// Errors are ignored: a leftover file wastes space but no row names it.
void service::remove_content(const std::string& bucket, const std::string& id,
                             const std::string& version) const {
  std::error_code ec;
  if (!version.empty()) std::filesystem::remove(object_file(bucket, id, version), ec);
  // The file of the same object from before versions had files of their own, if any.
  std::filesystem::remove(object_file(bucket, id, ""), ec);
}

http_response service::handle(const http_request& req, const common::auth_context& caller) {
  // Three parts at most, so the third still holds the whole key with its slashes and escapes.
  const auto parts = split_path(req.path, 3);
  const std::string& method = req.method;
  if (parts.empty()) return to_response(invalid_request("Route not found"));

  if (parts[0] == "bucket") {
    if (method != "GET") return to_response(invalid_request("Route not found"));
    // A null id asks for the full list of buckets.
    if (parts.size() == 1 || parts[1].empty()) return buckets(caller, nullptr);
    auto b = decode_bucket(parts[1]);
    if (!b) return to_response(b.error());
    return buckets(caller, &b.value());
  }
  if (parts[0] != "object" || parts.size() < 2)
    return to_response(invalid_request("Route not found"));

  // The second segment is either a keyword or a bucket name, and keywords are tried first. Adding
  // a keyword therefore hides any bucket of that name from the short /object/<bucket>/<key> form.
  const std::string& first = parts[1];
  const std::string rest = parts.size() > 2 ? parts[2] : std::string();

  if (first == "list" && method == "POST") {
    auto b = decode_bucket(rest);
    if (!b) return to_response(b.error());
    return list(caller, b.value(), req.body);
  }
  if (first == "public" || first == "authenticated" || first == "info") {
    if (method != "GET" && method != "HEAD") return to_response(invalid_request("Route not found"));
    // `rest` still holds bucket and key together. The slash is put in front because split_path
    // drops one leading slash, and the limit of two keeps "a/b.png" in one piece.
    const auto sub = split_path("/" + rest, 2);
    std::string raw_bucket = sub.empty() ? "" : sub[0];
    std::string raw_key = sub.size() > 1 ? sub[1] : "";
    bool is_public = first == "public";
    if (first == "info" && (raw_bucket == "public" || raw_bucket == "authenticated")) {
      // /object/info/public/<bucket>/<key> and /object/info/authenticated/...
      is_public = raw_bucket == "public";
      const auto inner = split_path("/" + raw_key, 2);
      raw_bucket = inner.empty() ? "" : inner[0];
      raw_key = inner.size() > 1 ? inner[1] : "";
    }
    auto t = decode_target(raw_bucket, raw_key);
    if (!t) return to_response(t.error());
    // A null caller selects the public read, which skips the policies but requires a public
    // bucket.
    return read(req, is_public ? nullptr : &caller, t->bucket, t->key, first == "info");
  }
  if (first == "sign" || first == "move" || first == "copy" || first == "upload") {
    return to_response(invalid_request("This operation is not supported by the local cloud"));
  }

  // /object/<bucket>[/<key>]
  if (method == "DELETE" && rest.empty()) {
    auto b = decode_bucket(first);
    if (!b) return to_response(b.error());
    return remove(caller, b.value(), req.body, nullptr);
  }
  auto t = decode_target(first, rest);
  if (!t) return to_response(t.error());
  if (method == "POST") return upload(req, caller, t->bucket, t->key, false);
  if (method == "PUT") return upload(req, caller, t->bucket, t->key, true);
  if (method == "GET" || method == "HEAD") return read(req, &caller, t->bucket, t->key, false);
  if (method == "DELETE") return remove(caller, t->bucket, {}, &t->key);
  return to_response(invalid_request("Route not found"));
}

// Stores one object in steps that run from cheap to final: take the body apart, check it against
// the bucket, write the row, write the file, commit. `update` demands an existing object; without
// it the row is inserted, and an existing one is replaced only when x-upsert is "true". Every
// early return after the transaction has begun rolls the row back through the destructor of tx.
http_response service::upload(const http_request& req, const common::auth_context& caller,
                              const std::string& bucket, const std::string& key, bool update) {
  // Take the body apart first: nothing below depends on the database yet.
  std::string data;
  std::string content_type;
  std::string cache_control;
  std::optional<std::string> user_metadata;
  const std::string* ct_header = req.header("content-type");
  const std::string ct = ct_header != nullptr ? *ct_header : "";
  if (auto boundary = multipart_boundary(ct)) {
    auto m = parse_multipart(req.body, *boundary);
    if (!m) return to_response(invalid_request(m.error()));
    data = std::move(m->file);
    content_type = m->content_type;
    // The form field carries bare seconds, so "3600" becomes "max-age=3600". The header used
    // further down is already a full value and is taken unchanged.
    if (m->cache_control) cache_control = "max-age=" + *m->cache_control;
    if (m->metadata) user_metadata = *m->metadata;
  } else {
    data = req.body;
    content_type = ct;
  }
  if (content_type.empty()) content_type = "application/octet-stream";
  if (cache_control.empty()) {
    const std::string* cc = req.header("cache-control");
    cache_control = cc != nullptr ? *cc : "no-cache";
  }
  if (user_metadata) {
    // Parsing here gives the client a clear message instead of a database error from the jsonb
    // cast. Valid JSON that is not an object, such as a list, is refused too.
    const json m = json::parse(*user_metadata, nullptr, false);
    if (m.is_discarded() || !m.is_object()) {
      return to_response(invalid_request("metadata must be a JSON object"));
    }
    user_metadata = m.dump();
  }
  // The general limit comes before the lease, so an oversized upload does not occupy a connection.
  // The bucket's own limit needs its row and follows later.
  if (data.size() > max_upload_bytes) return to_response(too_large());
  const std::string* upsert_header = req.header("x-upsert");
  const bool upsert = !update && upsert_header != nullptr && *upsert_header == "true";

  auto lease = m_pool.acquire();
  if (!lease) return to_response(from_pg(lease.error()));
  db::connection& conn = *lease.value();

  auto bucket_row = load_bucket(conn, bucket);
  if (!bucket_row) return to_response(bucket_row.error());
  if (bucket_row->size_limit && data.size() > *bucket_row->size_limit) {
    return to_response(too_large());
  }
  if (bucket_row->allowed_mime && !mime_allowed(content_type, *bucket_row->allowed_mime)) {
    return to_response(invalid_mime(base_mime(content_type)));
  }
  // Picture buckets are served in place, so what they hold must really be the picture it
  // says it is: a page declared as image/png would otherwise be one link away from running.
  if (bucket_row->allowed_mime && is_picture_bucket(*bucket_row->allowed_mime)) {
    if (auto why = picture_mismatch(base_mime(content_type), data)) {
      return to_response(contents_mismatch(*why));
    }
  }

  // The version is new for each upload, while the id is used only if the row turns out to be new;
  // an existing object keeps its own.
  const auto fresh_id = random_uuid();
  const auto version = random_uuid();
  if (!fresh_id || !version) return to_response(internal("no randomness available"));
  // The quotes are part of an HTTP entity tag. They are stored with it because read sends the
  // value and compares it with If-None-Match as it stands.
  const std::string etag = "\"" + md5_hex(data) + "\"";
  // Read looks these names up again for its headers and the info answer, so a renamed key must
  // change there as well and would still be missing from rows already stored.
  const json metadata = {{"eTag", etag},
                         {"size", data.size()},
                         {"mimetype", content_type},
                         {"cacheControl", cache_control},
                         {"contentLength", data.size()},
                         {"httpStatusCode", 200}};

  // The row goes in first, as the caller: if the policies refuse it, no byte reaches the disk.
  caller_transaction tx(conn);
  auto began = tx.begin(caller, update ? "storage.object.update" : "storage.object.upload", false);
  if (!began) return to_response(from_pg(began.error()));

  std::string id = *fresh_id;
  std::optional<std::string> replaced;  // the version whose bytes this upload supersedes
  // A caller without a user id passes an empty param instead of an empty string, which the cast to
  // uuid would reject.
  const db::param owner = caller.user_id.empty() ? db::param{} : db::param{caller.user_id};
  if (update) {
    const std::array<db::param, 5> p = {bucket, key, metadata.dump(), user_metadata, *version};
    auto r = conn.exec(k_update_sql, p);
    if (!r) return to_response(from_pg(r.error()));
    // No row means the object is missing or not open to this caller; both get the same answer.
    if (r->count() == 0) return to_response(no_such_key());
    // The object keeps its id, so the new file lands beside the old one and differs in the version
    // part of its name.
    id = std::string(r->value(0, 0));
    replaced = std::string(r->value(0, 1));
  } else {
    const std::array<db::param, 7> p = {id,      bucket, key, owner, metadata.dump(), user_metadata,
                                        *version};
    auto r = conn.exec(upsert ? k_upsert_sql : k_insert_sql, p);
    if (!r) return to_response(from_pg(r.error()));
    // Only the upsert returns a row. An id other than the fresh one shows that the key existed and
    // its row was updated, so the file must use that id and the old version is due for removal.
    // The same id means a new row with nothing to replace.
    if (upsert && r->count() == 1 && std::string_view(r->value(0, 0)) != id) {
      id = std::string(r->value(0, 0));
      replaced = std::string(r->value(0, 1));
    }
  }

  // The bytes land under a name of their own before the row that points at them commits: a
  // crash before the commit leaves the old row and its old bytes, one after it the new pair.
  std::error_code ec;
  const std::filesystem::path final_path = object_file(bucket, id, *version);
  // Kept under m_root, as the final folders are, because rename cannot move a file between file
  // systems.
  const std::filesystem::path tmp_dir = m_root / ".tmp";
  std::filesystem::create_directories(final_path.parent_path(), ec);
  std::filesystem::create_directories(tmp_dir, ec);
  const std::filesystem::path tmp_path = tmp_dir / (id + "." + *version);
  // Returning here drops tx, whose rollback takes the new row back.
  if (!write_file(tmp_path, data)) return to_response(internal("could not store the object"));
  std::filesystem::rename(tmp_path, final_path, ec);
  if (ec) {
    std::filesystem::remove(tmp_path, ec);
    return to_response(internal("could not store the object"));
  }
  auto committed = tx.commit();
  if (!committed) {
    // The row still names the version it had; these bytes belong to nobody.
    std::filesystem::remove(final_path, ec);
    return to_response(from_pg(committed.error()));
  }
  // Runs after the commit: a crash in between leaves an unused file, whereas removing first could
  // leave a row without bytes.
  if (replaced) remove_content(bucket, id, *replaced);
  return json_response(json{{"Id", id}, {"Key", bucket + "/" + key}}.dump());
}

// Answers GET, HEAD and info requests. A null `caller` means a public read. The row is fetched and
// its transaction closed before the file is opened, and info_only returns from the row alone
// without looking at the file.
http_response service::read(const http_request& req, const common::auth_context* caller,
                            const std::string& bucket, const std::string& key, bool info_only) {
  auto lease = m_pool.acquire();
  if (!lease) return to_response(from_pg(lease.error()));
  db::connection& conn = *lease.value();

  std::string id, metadata_text, last_modified, info_text, version;
  {
    const std::array<db::param, 2> p = {bucket, key};
    // Stays empty for a public read, where k_public_read_sql makes the check on the bucket itself.
    std::optional<caller_transaction> tx;
    if (caller != nullptr) {
      tx.emplace(conn);
      auto began = tx->begin(*caller, "storage.object.get", true);
      if (!began) return to_response(from_pg(began.error()));
    }
    auto r = conn.exec(caller != nullptr ? k_read_sql : k_public_read_sql, p);
    if (!r) return to_response(from_pg(r.error()));
    if (r->count() == 0) {
      // Say "no such bucket" only when the bucket is really missing; a hidden object and a
      // missing one look the same.
      if (tx) (void)tx->commit();
      // The commit just above has ended the caller's role, so this lookup sees the bucket even if
      // the caller could not.
      if (!load_bucket(conn, bucket)) return to_response(no_such_bucket());
      return to_response(no_such_key());
    }
    // The values are copied into strings that outlive `r`, which ends with this block.
    id = r->value(0, 0);
    metadata_text = r->value(0, 1);
    last_modified = r->value(0, 2);
    info_text = r->value(0, 3);
    version = r->value(0, 4);
    if (tx) {
      auto c = tx->commit();
      if (!c) return to_response(from_pg(c.error()));
    }
  }
  const json metadata = json::parse(metadata_text, nullptr, false);
  // Falls back when the metadata is not an object or the entry is absent or not a string, so a row
  // with incomplete metadata can still be served.
  auto meta_string = [&](const char* name, const char* fallback) {
    return metadata.is_object() && metadata.contains(name) && metadata[name].is_string()
               ? metadata[name].get<std::string>()
               : std::string(fallback);
  };

  if (info_only) {
    // Adds flat fields taken from the metadata to the row's own JSON.
    json info = json::parse(info_text, nullptr, false);
    info["size"] = metadata.is_object() ? metadata.value("size", 0) : 0;
    info["content_type"] = meta_string("mimetype", "application/octet-stream");
    info["etag"] = meta_string("eTag", "");
    info["cache_control"] = meta_string("cacheControl", "no-cache");
    info["last_modified"] = meta_string("lastModified", "");
    return json_response(info.dump());
  }

  std::filesystem::path file = object_file(bucket, id, version);
  std::error_code ec;
  // Range checks and Content-Range use the size on disk, not the one recorded in the metadata.
  auto size = std::filesystem::file_size(file, ec);
  if (ec && !version.empty()) {
    // Stored before each version had a file of its own.
    file = object_file(bucket, id, "");
    // Success clears ec, so the check below fails only when neither file exists.
    size = std::filesystem::file_size(file, ec);
  }
  if (ec) return to_response(internal("the object's content is missing"));

  http_response res;
  const std::string etag = meta_string("eTag", "");
  const std::string mimetype = meta_string("mimetype", "application/octet-stream");
  res.headers.emplace_back("content-type", mimetype);
  // Browsers must take the stored type at its word, and only pictures are shown in place:
  // anything else (a page, a script, an SVG) is saved, never run as the cloud's own page.
  res.headers.emplace_back("x-content-type-options", "nosniff");
  res.headers.emplace_back("cache-control", meta_string("cacheControl", "no-cache"));
  if (!etag.empty()) res.headers.emplace_back("etag", etag);
  res.headers.emplace_back("last-modified", last_modified);
  res.headers.emplace_back("accept-ranges", "bytes");
  // Two things lead to a download: the request asks for it, or the stored type is not one that
  // served_inline accepts. Without a name in the query the last segment of the key is used,
  // "b.png" for "a/b.png".
  if (has_query_param(req.query, "download") || !served_inline(base_mime(mimetype))) {
    std::string name = query_param(req.query, "download");
    if (name.empty())
      name = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
    // The name is quoted, so quotes and line breaks must not reach the header.
    std::string safe;
    // Quotes, backslashes and control bytes become underscores, so `a"b` is sent as `a_b`.
    for (char c : name)
      safe.push_back((c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c);
    res.headers.emplace_back("content-disposition", "attachment; filename=\"" + safe + "\"");
  }
  const std::string* inm = req.header("if-none-match");
  // Tested before the range, so a client whose copy is current gets 304 even if it asked for a
  // part. The weak form with W/ in front is accepted as well.
  if (inm != nullptr && !etag.empty() && (*inm == etag || *inm == "W/" + etag)) {
    res.status = 304;
    return res;
  }

  std::uint64_t offset = 0;
  std::uint64_t length = size;
  const std::string* range_header = req.header("range");
  if (range_header != nullptr) {
    const auto rr = parse_range(*range_header, size);
    if (rr.kind == range_kind::unsatisfiable) {
      // Starts a new response so that the object's type, ETag and cache headers do not end up on
      // the error.
      http_response bad;
      bad.status = 416;
      bad.headers.emplace_back("x-content-type-options", "nosniff");
      bad.headers.emplace_back("content-range", "bytes */" + std::to_string(size));
      return bad;
    }
    if (rr.kind == range_kind::partial) {
      offset = rr.range.first;
      // Both ends are inclusive, hence the + 1: 0 to 9 is 10 bytes, sent with "bytes 0-9/100" for
      // an object of 100.
      length = rr.range.last - rr.range.first + 1;
      res.status = 206;
      res.headers.emplace_back("content-range", "bytes " + std::to_string(rr.range.first) + "-" +
                                                    std::to_string(rr.range.last) + "/" +
                                                    std::to_string(size));
    }
  }
  // HEAD shares everything up to here, so its status and headers match those of a GET, but the
  // file is not read.
  if (req.method == "HEAD") return res;
  auto bytes = read_file(file, offset, length);
  if (!bytes) return to_response(internal("could not read the object"));
  res.body = std::move(*bytes);
  return res;
}

// Deletes either `single_key` or the keys listed under "prefixes" in the body. The two forms
// answer differently: a single key that matches nothing is an error, while the list form returns
// the rows it removed, possibly none.
http_response service::remove(const common::auth_context& caller, const std::string& bucket,
                              const std::string& body, const std::string* single_key) {
  json names = json::array();
  if (single_key != nullptr) {
    // Taken as it is, since decode_target has already normalised it; keys from the body go through
    // normalise_key below.
    names.push_back(*single_key);
  } else {
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("prefixes") || !j["prefixes"].is_array()) {
      return to_response(invalid_request("body must be {\"prefixes\": [...]}"));
    }
    if (j["prefixes"].size() > 1000) return to_response(invalid_request("too many prefixes"));
    for (const auto& p : j["prefixes"]) {
      if (!p.is_string()) return to_response(invalid_request("prefixes must be strings"));
      // A key that cannot exist cannot be removed either; it simply matches nothing.
      auto k = normalise_key(p.get<std::string>());
      if (k) names.push_back(k.value());
    }
  }

  auto lease = m_pool.acquire();
  if (!lease) return to_response(from_pg(lease.error()));
  db::connection& conn = *lease.value();
  // Checked up front so that a missing bucket is reported as such and not as an empty result.
  if (auto b = load_bucket(conn, bucket); !b) return to_response(b.error());

  caller_transaction tx(conn);
  auto began = tx.begin(caller, "storage.object.delete", false);
  if (!began) return to_response(from_pg(began.error()));
  const std::array<db::param, 2> p = {bucket, names.dump()};
  auto r = conn.exec(k_delete_sql, p);
  if (!r) return to_response(from_pg(r.error()));
  // Remembered until after the commit, when the files of these rows can be removed.
  std::vector<std::pair<std::string, std::string>> gone;  // id, version
  json removed = json::array();
  for (int i = 0; i < r->count(); ++i) {
    gone.emplace_back(r->value(i, 0), r->value(i, 2));
    removed.push_back(json::parse(r->value(i, 1)));
  }
  auto c = tx.commit();
  if (!c) return to_response(from_pg(c.error()));
  // Files go only after the rows are gone for good.
  for (const auto& [id, version] : gone) remove_content(bucket, id, version);
  if (single_key != nullptr) {
    if (removed.empty()) return to_response(no_such_key());
    return json_response(json{{"message", "Successfully deleted"}}.dump());
  }
  return json_response(removed.dump());
}

// Lists one folder level. Missing fields, and options or text fields of the wrong kind where the
// type is tested, fall back to defaults: 100 entries from the start, sorted by name ascending. An
// empty body counts as an empty object.
http_response service::list(const common::auth_context& caller, const std::string& bucket,
                            const std::string& body) {
  const json j = body.empty() ? json::object() : json::parse(body, nullptr, false);
  if (!j.is_object()) return to_response(invalid_request("body must be a JSON object"));
  std::string prefix =
      j.contains("prefix") && j["prefix"].is_string() ? j["prefix"].get<std::string>() : "";
  while (prefix.starts_with('/')) prefix.erase(0, 1);
  // The closing slash makes the prefix a folder: "a" becomes "a/" and no longer matches "abc.png".
  // An empty prefix stays empty and means the top level.
  if (!prefix.empty() && !prefix.ends_with('/')) prefix.push_back('/');
  long limit = 100;
  long offset = 0;
  if (j.contains("limit") && j["limit"].is_number_integer()) limit = j["limit"].get<long>();
  if (j.contains("offset") && j["offset"].is_number_integer()) offset = j["offset"].get<long>();
  if (limit < 0 || limit > 1000 || offset < 0)
    return to_response(invalid_request("bad limit or offset"));
  std::string search =
      j.contains("search") && j["search"].is_string() ? j["search"].get<std::string>() : "";
  std::string column = "name";
  bool descending = false;
  if (j.contains("sortBy") && j["sortBy"].is_object()) {
    const json& s = j["sortBy"];
    const std::string c = s.value("column", "name");
    // The column name is pasted into the SQL text, where a parameter cannot stand, so only these
    // four may pass. Any other name leaves the sort on "name".
    if (c == "name" || c == "created_at" || c == "updated_at" || c == "last_accessed_at") {
      column = c;
    }
    descending = s.value("order", "asc") == "desc";
  }

  auto lease = m_pool.acquire();
  if (!lease) return to_response(from_pg(lease.error()));
  db::connection& conn = *lease.value();
  if (auto b = load_bucket(conn, bucket); !b) return to_response(b.error());
  caller_transaction tx(conn);
  auto began = tx.begin(caller, "storage.object.list", true);
  if (!began) return to_response(from_pg(began.error()));
  // Same order as $1 to $5 in list_sql; limit and offset are sent as text.
  const std::array<db::param, 5> p = {bucket, prefix, search, std::to_string(limit),
                                      std::to_string(offset)};
  auto r = conn.exec(list_sql(column, descending), p);
  if (!r) return to_response(from_pg(r.error()));
  // The aggregate answers with one row even for an empty folder, so row 0 exists.
  std::string out(r->value(0, 0));
  (void)tx.commit();
  return json_response(std::move(out));
}

// Reads the buckets table as the caller, without load_bucket, so the policies decide which buckets
// show up. A null `id` returns all of those, otherwise just the named one.
http_response service::buckets(const common::auth_context& caller, const std::string* id) {
  auto lease = m_pool.acquire();
  if (!lease) return to_response(from_pg(lease.error()));
  db::connection& conn = *lease.value();
  caller_transaction tx(conn);
  auto began = tx.begin(caller, "storage.bucket.list", true);
  if (!began) return to_response(from_pg(began.error()));
  if (id == nullptr) {
    auto r = conn.exec(k_buckets_sql);
    if (!r) return to_response(from_pg(r.error()));
    std::string out(r->value(0, 0));
    (void)tx.commit();
    return json_response(std::move(out));
  }
  const std::array<db::param, 1> p = {*id};
  auto r = conn.exec(k_one_bucket_sql, p);
  if (!r) return to_response(from_pg(r.error()));
  // A bucket hidden from this caller gives no row either and is answered like a missing one.
  if (r->count() == 0) return to_response(no_such_bucket());
  std::string out(r->value(0, 0));
  (void)tx.commit();
  return json_response(std::move(out));
}

}  // namespace nerith::storage
