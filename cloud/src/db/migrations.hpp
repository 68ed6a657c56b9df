#pragma once
// Brings a database to the schema the cloud serves: first the stand-in for what a hosted
// project provides (applied on every start, written to be repeatable), then the
// application's migrations, each once, in file-name order.
#include <filesystem>
#include <string>
#include <vector>

#include "db/connection.hpp"

namespace nerith::db {

/// A failed file: which one and what PostgreSQL said.
struct migration_error {
  std::string file;
  pg_error error;
  /// "<file>: <message> (<detail>)" for the start-up log.
  std::string describe() const;
};

/// What apply_migrations did, for the start-up log.
struct migration_report {
  std::vector<std::string> applied;
  std::vector<std::string> changed_since_applied;  // recorded checksum differs: not re-run
};

/// Runs every *.sql file of `dir` in name order, each in its own transaction.
common::result<std::vector<std::string>, migration_error> apply_sql_dir(
    connection& c, const std::filesystem::path& dir);

/// Runs the *.sql files of `dir` not yet recorded in nerith_meta.applied_migrations, each in
/// its own transaction together with its record, and stops at the first failure.
common::result<migration_report, migration_error> apply_migrations(
    connection& c, const std::filesystem::path& dir);

}  // namespace nerith::db
