/*
 * Stores each mail as a JSON file in one folder and builds an HTML page from whatever that folder
 * holds. The folder is the only link between the two: deliver writes under the mutex, and page
 * reads the files afresh on each call, so mails outlive a restart. File names start with a UTC
 * time, and the page's order rests on that.
 */
#include "auth/outbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "auth/random_token.hpp"

namespace nerith::auth {

namespace {

// UTC keeps the stamps in order when local clocks change. The result must fit in 64 bytes with its
// terminator, so formats have to stay short.
std::string utc_stamp(const char* format) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Both kinds of quote are escaped as well, because the result is also placed inside an href
// attribute. The ampersand in the input is replaced in the same single pass, so entities added
// here are not escaped twice.
std::string html_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

common::result<common::unit, std::string> outbox::deliver(const mail_message& m) {
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  // An existing folder is not an error here, so this can run for every mail.
  std::filesystem::create_directories(m_dir, ec);
  if (ec) return common::fail("cannot create the outbox folder: " + ec.message());
  ::chmod(m_dir.c_str(), 0700);
  const nlohmann::json doc = {{"to", m.to},     {"subject", m.subject},
                              {"text", m.text}, {"link", m.link},
                              {"kind", m.kind}, {"sent_at", utc_stamp("%Y-%m-%dT%H:%M:%SZ")}};
  // The time prefix orders the files; the random part keeps two mails in one second apart.
  const auto name = utc_stamp("%Y%m%dT%H%M%SZ") + "-" + random_token(8) + ".json";
  const auto path = m_dir / name;
  // O_EXCL makes a name clash fail instead of overwriting an earlier mail. Giving the mode at
  // creation means the file is never readable by other users, not even briefly.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return common::fail(std::string("cannot write to the outbox: ") + std::strerror(errno));
  const std::string body = doc.dump(2) + "\n";
  // A short write counts as a failure, since the file would not hold the whole document.
  const bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  ::close(fd);
  if (!written) return common::fail(std::string("cannot write to the outbox"));
  return common::unit{};
}

common::http_response outbox::page() const {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code passed, a folder that does not exist yet gives an empty loop, and the page
  // says there is no mail.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Sorting through reverse iterators puts the greatest name, and so the latest time, first.
  // Within one second the random part decides.
  std::sort(files.rbegin(), files.rend());
  std::ostringstream html;
  html << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Local outbox</title>"
          "<style>body{font:15px sans-serif;margin:2em;max-width:50em}"
          "article{border-bottom:1px solid #ccc;padding:1em 0}pre{white-space:pre-wrap}</style>"
          "</head><body><h1>Local outbox</h1>"
          "<p>Mail the local cloud would have sent, newest first.</p>";
  if (files.empty()) html << "<p>No mail yet.</p>";
  for (const auto& file : files) {
    std::ifstream in(file);
    // A file that is not a JSON object is left out, so one damaged mail does not take down the
    // page.
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) continue;
    // A missing or non-text field reads as empty, where a direct get would throw.
    auto text = [&](const char* key) {
      return doc.contains(key) && doc[key].is_string() ? doc[key].get<std::string>() : "";
    };
    html << "<article><h2>" << html_escape(text("subject"))
         << "</h2><p>To: " << html_escape(text("to")) << " &middot; "
         << html_escape(text("sent_at")) << "</p>";
    if (!text("link").empty()) {
      html << "<p><a href=\"" << html_escape(text("link")) << "\">Open the link</a></p>";
    }
    html << "<pre>" << html_escape(text("text")) << "</pre></article>";
  }
  html << "</body></html>";
  common::http_response r;
  r.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  // The page carries action links, so browsers are told not to keep a copy.
  r.headers.emplace_back("Cache-Control", "no-store");
  r.body = html.str();
  return r;
}

}  // namespace nerith::auth
