/*
 * Runs the .sql files of a directory over one connection, each in its own transaction. Both entry
 * points share the helpers for listing, reading and running; apply_sql_dir keeps no record and
 * repeats every file on each call, while apply_migrations skips names already in
 * nerith_meta.applied_migrations. That table must exist before apply_migrations is called. A
 * failure ends the run with earlier files still committed, so a later apply_migrations continues
 * with the files not yet recorded.
 */
#include "db/migrations.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace nerith::db {

namespace {

std::vector<std::filesystem::path> sql_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With ec passed, a directory that cannot be opened gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sql")
      files.push_back(entry.path());
  }
  // Names compare as text, so 10_b.sql sorts before 9_a.sql; numbers need leading zeros to run in
  // numeric order.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  return files;
}

common::result<std::string, migration_error> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in)
    return common::fail(migration_error{p.filename(), {"58030", "cannot read the file", "", ""}});
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sha256_hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    // High half first: byte 0x3f becomes 3 then f, and the 32-byte digest becomes 64 digits.
    out += k_digits[md[i] >> 4];
    out += k_digits[md[i] & 15];
  }
  return out;
}

// Runs one file's text inside a transaction, plus an optional bookkeeping statement.
common::result<common::unit, pg_error> run_in_transaction(connection& c, const std::string& text,
                                                          const std::string& record_name,
                                                          const std::string& checksum) {
  if (auto r = c.exec_script("BEGIN"); !r) return common::fail(r.error());
  if (auto r = c.exec_script(text); !r) {
    (void)c.exec_script("ROLLBACK");
    return common::fail(r.error());
  }
  // The record shares the file's transaction, so neither is kept without the other. A COMMIT
  // inside the file's own text would end that transaction early and break this.
  if (!record_name.empty()) {
    std::vector<param> params = {record_name, checksum};
    auto r = c.exec("insert into nerith_meta.applied_migrations (name, checksum) values ($1, $2)",
                    params);
    if (!r) {
      (void)c.exec_script("ROLLBACK");
      return common::fail(r.error());
    }
  }
  if (auto r = c.exec_script("COMMIT"); !r) return common::fail(r.error());
  return common::unit{};
}

}  // namespace

std::string migration_error::describe() const {
  std::string out = file + ": " + error.message;
  if (!error.detail.empty()) out += " (" + error.detail + ")";
  if (!error.hint.empty()) out += " hint: " + error.hint;
  return out;
}

common::result<std::vector<std::string>, migration_error> apply_sql_dir(
    connection& c, const std::filesystem::path& dir) {
  std::vector<std::string> done;
  (void)c.exec_script("set client_min_messages = warning");
  for (const auto& file : sql_files(dir)) {
    auto text = read_file(file);
    if (!text) return common::fail(text.error());
    // The empty name turns the bookkeeping insert off.
    if (auto r = run_in_transaction(c, text.value(), "", ""); !r) {
      return common::fail(migration_error{file.filename(), r.error()});
    }
    done.push_back(file.filename());
  }
  return done;
}

common::result<migration_report, migration_error> apply_migrations(
    connection& c, const std::filesystem::path& dir) {
  migration_report report;
  (void)c.exec_script("set client_min_messages = warning");
  auto recorded = c.exec("select name, checksum from nerith_meta.applied_migrations");
  if (!recorded)
    return common::fail(migration_error{"nerith_meta.applied_migrations", recorded.error()});
  std::map<std::string, std::string> known;
  for (int i = 0; i < recorded->count(); ++i) {
    known.emplace(recorded->value(i, 0), recorded->value(i, 1));
  }
  for (const auto& file : sql_files(dir)) {
    const std::string name = file.filename();
    auto text = read_file(file);
    if (!text) return common::fail(text.error());
    const std::string checksum = sha256_hex(text.value());
    // The file name alone decides whether to run: a renamed file counts as new and runs again,
    // while changed content under a known name is only reported.
    if (auto it = known.find(name); it != known.end()) {
      // An applied migration is history: editing it does not re-run it (a hosted project
      // would not either), but the start-up log says so.
      if (it->second != checksum) report.changed_since_applied.push_back(name);
      continue;
    }
    if (auto r = run_in_transaction(c, text.value(), name, checksum); !r) {
      return common::fail(migration_error{name, r.error()});
    }
    // Reached only after COMMIT succeeded; a failure above returns the error without this list.
    report.applied.push_back(name);
  }
  return report;
}

}  // namespace nerith::db
