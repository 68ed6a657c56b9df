#pragma once
// File storage: buckets and objects. Bytes live on disk under the data folder, one file per
// object named by the object's id (so no key, however odd, can name a path outside its
// bucket's folder); the rows in storage.objects say what each file is, and the policies on
// that table decide, as the caller, who may create, read, replace or remove it.
#include <filesystem>
#include <string>

#include "common/http_types.hpp"
#include "db/pool.hpp"

namespace nerith::storage {

/// Upper bound for one upload, whatever the bucket allows.
inline constexpr std::size_t max_upload_bytes = 50 * 1024 * 1024;

class service {
 public:
  /// `data_dir` is the cloud's data folder; objects go under `data_dir/storage/<bucket>/`.
  service(db::pool& pool, std::filesystem::path data_dir);

  /// Answers one request; `req.path` is below `/storage/v1` (e.g. "/object/avatars/a.png").
  common::http_response handle(const common::http_request& req, const common::auth_context& caller);

 private:
  common::http_response upload(const common::http_request& req, const common::auth_context& caller,
                               const std::string& bucket, const std::string& key, bool update);
  common::http_response read(const common::http_request& req, const common::auth_context* caller,
                             const std::string& bucket, const std::string& key, bool info_only);
  common::http_response remove(const common::auth_context& caller, const std::string& bucket,
                               const std::string& body, const std::string* single_key);
  common::http_response list(const common::auth_context& caller, const std::string& bucket,
                             const std::string& body);
  common::http_response buckets(const common::auth_context& caller, const std::string* id);

  /// Where one version of an object's bytes lives. Every upload writes a new version next to
  /// the old one and the row names the current one, so a crash or a failed commit never
  /// leaves a row pointing at bytes it does not describe. Objects stored before versions had
  /// files of their own have an empty `version` and live under the bare id.
  std::filesystem::path object_file(const std::string& bucket, const std::string& id,
                                    const std::string& version) const;
  /// Removes the bytes of a version no row names any more; failures only leave a stale file.
  void remove_content(const std::string& bucket, const std::string& id,
                      const std::string& version) const;

  db::pool& m_pool;
  std::filesystem::path m_root;  // data_dir/storage
};

}  // namespace nerith::storage
