#pragma once
// The local post office: a writer's machine has no mail server, so messages the auth service
// would e-mail are written as files and listed on a page the writer can open.
#include <filesystem>
#include <mutex>
#include <string>

#include "common/http_types.hpp"

namespace nerith::auth {

struct mail_message {
  std::string to;
  std::string subject;
  std::string text;
  std::string link;  // the action link inside the text, kept apart for the page
  std::string kind;  // "recovery"
};

class outbox {
 public:
  explicit outbox(std::filesystem::path dir) : m_dir(std::move(dir)) {}
  /// Writes one JSON file per mail (owner-only: it holds a sign-in link); an error text if
  /// the folder cannot be written.
  common::result<common::unit, std::string> deliver(const mail_message& m);
  /// GET /outbox: the mails, newest first, as a plain HTML page.
  common::http_response page() const;
  const std::filesystem::path& dir() const { return m_dir; }

 private:
  std::filesystem::path m_dir;
  std::mutex m_mutex;
};

}  // namespace nerith::auth
