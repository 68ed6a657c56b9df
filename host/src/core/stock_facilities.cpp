/*
 * Fills a command_table with named handlers that connect a page's JSON calls to the desktop
 * services, the file scope and the configuration. Handlers that take arguments parse them first
 * and stop at the first failing result, passing its error on; null is the answer when there is
 * nothing to report. Commands added with add_sync return their answer, while those added with add
 * give it through reply, which callbacks can hold on to. The update commands share one state
 * object and need an order: a check creates the handle, a download looks it up, and an install
 * takes the stored package.
 */
#include "stock_facilities.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "args.hpp"
#include "platform/desktop_services.hpp"
#include "update_check.hpp"
#include "update_install.hpp"

namespace nerith::host {
namespace fs = std::filesystem;
namespace {

// Passed to http_get as the size limit for the update manifest; the package download uses
// k_max_update_bytes instead.
constexpr std::size_t k_max_manifest_bytes = 1024 * 1024;
constexpr std::size_t k_max_read_bytes = 64u * 1024 * 1024;

// Reads errno, so it must run straight after the failed call, before another system call can
// overwrite the value.
std::string errno_text(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

/// Closes a file descriptor exactly once.
class fd_handle {
 public:
  explicit fd_handle(int fd) : m_fd(fd) {}
  fd_handle(const fd_handle&) = delete;
  fd_handle& operator=(const fd_handle&) = delete;
  ~fd_handle() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor no longer closes
  // it.
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// The whole content lands under a temporary name and replaces the target in one rename, so a
// failed write (disk full, killed mid-way) leaves the previous file intact.
result<unit> write_whole_file(const fs::path& target, std::string_view bytes) {
  std::random_device rd;
  // The temporary file sits in the target's own directory because rename cannot move a file across
  // file systems. A target named a.pdf gets a name such as .a.pdf.part-123.
  const fs::path temp =
      target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(rd()));
  // O_EXCL makes the open fail if the name already exists, so a leftover or foreign file is never
  // written into.
  fd_handle fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (fd.get() < 0) return fail(errno_text("cannot create", temp));
  std::size_t done = 0;
  // write may accept fewer bytes than asked, so the loop continues from done. With empty input it
  // does not run, and the target becomes an empty file.
  while (done < bytes.size()) {
    const auto n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    // A signal interrupted the call before anything was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero progress counts as a failure too; otherwise the loop could spin forever.
    if (n <= 0) {
      // The message is built before unlink, which may change errno.
      const auto err = errno_text("cannot write", target);
      ::unlink(temp.c_str());
      return fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Data is flushed before the rename, so the new name does not point at content that was never
  // stored. If fsync fails, close is skipped and fd_handle closes the descriptor; if close itself
  // fails, release has already given up ownership, so it is not closed a second time.
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    const auto err = errno_text("cannot write", target);
    ::unlink(temp.c_str());
    return fail(err);
  }
  // Up to this point the target is untouched. The rename swaps it in one step, so a reader sees
  // either the old content or the new.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const auto err = errno_text("cannot replace", target);
    ::unlink(temp.c_str());
    return fail(err);
  }
  return unit{};
}

// Reads at most the size seen when the file was opened. Bytes appended later are left out, and a
// file that shrinks meanwhile yields a shorter string.
result<std::string> read_whole_file(const fs::path& path) {
  // O_NOFOLLOW refuses a path whose last component is a symbolic link.
  fd_handle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return fail(errno_text("cannot open", path));
  struct stat st {};
  // The size and type come from the open descriptor, not from the path, so they describe the very
  // file that is read below.
  if (::fstat(fd.get(), &st) != 0) return fail(errno_text("cannot read", path));
  // Directories and devices are turned away here, since their reported size says nothing useful
  // about readable content.
  if (!S_ISREG(st.st_mode)) return fail("not a file: " + path.string());
  // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
  // exactly 64 MiB still passes.
  if (static_cast<std::size_t>(st.st_size) > k_max_read_bytes) {
    return fail("file too large to read (limit 64 MiB): " + path.string());
  }
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    const auto n = ::read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno_text("cannot read", path));
    // End of file came earlier than the recorded size; the resize below cuts off the unused zero
    // bytes.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

// The cast keeps values in 0 to 255. Where char is signed, byte 0xE9 would otherwise appear as -23
// instead of 233.
json bytes_json(std::string_view bytes) {
  json out = json::array();
  for (const char ch : bytes) out.push_back(static_cast<unsigned char>(ch));
  return out;
}

json size_json(size_px s) {
  return {{"width", s.width}, {"height", s.height}};
}
json position_json(position_px p) {
  return {{"x", p.x}, {"y", p.y}};
}
// An absent monitor becomes JSON null, so the page can tell it from a monitor with zero sizes.
json monitor_json(const std::optional<monitor_info>& m) {
  if (!m) return nullptr;
  return {{"name", m->name},
          {"position", position_json(m->position)},
          {"size", size_json(m->size)},
          {"scaleFactor", m->scale_factor}};
}

// Shared by the message and question dialogs. Only message is required: missing title and labels
// become empty strings and a missing kind means info. A kind outside the three names is an error,
// not a fallback to info.
result<message_request> message_args(const json& args) {
  message_request r;
  auto message = string_arg(args, "message");
  if (!message) return fail(message.error());
  r.message = std::move(message).value();
  auto title = optional_string_arg(args, "title");
  if (!title) return fail(title.error());
  r.title = title->value_or("");
  auto kind = optional_string_arg(args, "kind");
  if (!kind) return fail(kind.error());
  // The outer result says whether the argument was well formed and the inner optional whether it
  // was given, hence the two dereferences.
  if (!kind->has_value() || **kind == "info") {
    r.kind = message_kind::info;
  } else if (**kind == "warning") {
    r.kind = message_kind::warning;
  } else if (**kind == "error") {
    r.kind = message_kind::error;
  } else {
    return fail(std::string("argument 'kind' must be \"info\", \"warning\" or \"error\""));
  }
  auto ok_label = optional_string_arg(args, "okLabel");
  if (!ok_label) return fail(ok_label.error());
  r.ok_label = ok_label->value_or("");
  auto cancel_label = optional_string_arg(args, "cancelLabel");
  if (!cancel_label) return fail(cancel_label.error());
  r.cancel_label = cancel_label->value_or("");
  return r;
}

}  // namespace

// The handlers keep references to the configuration and the desktop services, so both must outlive
// the table. The update state is held by shared_ptr instead, because it has to survive after this
// function returns and also while a download callback is pending.
void register_updater(command_table& table, const facility_context& ctx) {
  const app_config& config = ctx.config;
  desktop_services& desktop = ctx.desktop;
  // Offers found by a check, by resource id, until the page closes them; a downloaded package
  // waits here for `install`.
  struct update_state {
    std::map<std::int64_t, update_offer> offers;
    std::map<std::int64_t, std::string> packages;
    // Handles start at 1, matching the lower bound the commands give int_arg, and are not reused,
    // so a closed handle cannot come to mean a later offer.
    std::int64_t next_rid = 1;
  };
  auto state = std::make_shared<update_state>();

  table.add("updater:check", [&config, &desktop, state](const json&, reply_fn reply) {
    // Without both an endpoint and a key, no request is sent: a package could not be verified
    // afterwards.
    if (config.update_endpoint.empty() || config.update_public_key.empty()) {
      reply(fail(std::string("update endpoint not configured")));
      return;
    }
    desktop.http_get(
        config.update_endpoint, k_max_manifest_bytes, nullptr,
        [&config, &desktop, state, reply](result<std::string> body) {
          if (!body) {
            // "No content" is how an update server says there is nothing newer.
            if (body.error() == k_http_no_content) {
              reply(json(nullptr));
              return;
            }
            reply(fail("update check failed: " + body.error()));
            return;
          }
          // Three outcomes follow: an error for a manifest that cannot be used, an empty optional
          // answered with null when there is no offer, or an offer to store.
          auto offer = parse_update_manifest(body.value(), update_platform_key(), config.version);
          if (!offer) {
            reply(fail(offer.error()));
            return;
          }
          if (!offer->has_value()) {
            reply(json(nullptr));
            return;
          }
          const auto rid = state->next_rid++;
          // The offer is moved into the map and then read through this reference, which stays
          // valid because std::map does not relocate its elements.
          const auto& o = state->offers.emplace(rid, std::move(offer->value())).first->second;
          // A copy the writer cannot change (the Debian package's, under /usr) is told to go
          // through the system's package manager instead of being offered an install that
          // can only fail.
          const auto prefix = installation_prefix(desktop.executable_path());
          // False when no prefix was found or when the in-place check fails. It only informs the
          // page; install repeats both checks.
          const bool installable = prefix && check_update_in_place(prefix.value());
          reply(json{{"rid", rid},
                     {"version", o.version},
                     {"currentVersion", config.version},
                     {"date", o.date},
                     {"body", o.body},
                     {"installable", installable}});
        });
  });

  // Fetches the offer's package and checks its signature; `then` gets the verified bytes.
  const auto fetch_verified = [&config, &desktop, state](
                                  const json& args, reply_fn reply,
                                  std::function<void(std::int64_t, std::string, reply_fn)> then) {
    // A bad or unknown handle is answered before any network traffic starts.
    auto rid = int_arg(args, "rid", 1, INT32_MAX);
    if (!rid) return reply(fail(rid.error()));
    const auto it = state->offers.find(rid.value());
    if (it == state->offers.end())
      return reply(fail("unknown update handle " + std::to_string(rid.value())));
    // Copied, because the page may close the handle and erase the map entry while the download is
    // still running.
    const update_offer offer = it->second;
    // The page hears "update-progress" about once per percent (or per MiB when the size is
    // unknown), not once per network chunk.
    auto last = std::make_shared<std::size_t>(0);
    auto progress = [&desktop, last, id = rid.value()](std::size_t received, std::size_t total) {
      // With a total of 5000 bytes the step is 50: 40 bytes received stay silent and 60 are
      // reported. For totals under 100 the division gives 0, so the step is raised to 1.
      const std::size_t step = total > 0 ? std::max<std::size_t>(total / 100, 1) : 1024 * 1024;
      // The second condition lets the final chunk through even if it is smaller than a step, so
      // the page gets to see the download complete.
      if (received - *last < step && received != total) return;
      *last = received;
      desktop.emit_event("update-progress", json{{"rid", id},
                                                 {"downloaded", received},
                                                 {"total", total > 0 ? json(total) : json(nullptr)}}
                                                .dump());
    };
    desktop.http_get(offer.url, k_max_update_bytes, progress,
                     [&config, offer, id = rid.value(), reply, then](result<std::string> package) {
                       if (!package)
                         return reply(fail("update download failed: " + package.error()));
                       // The signature is checked over the complete package in memory, and then
                       // runs only after it matches. Both ways of installing depend on this, as
                       // neither verifies again.
                       auto verified = verify_update_signature(package.value(), offer.signature,
                                                               config.update_public_key);
                       if (!verified) return reply(fail(verified.error()));
                       then(id, std::move(package).value(), reply);
                     });
  };
  // Runs its checks from cheap to costly and stops at the first error. install_update_layout is
  // called only once the executable, its prefix, the writability and the package layout have all
  // been accepted.
  const auto install = [&desktop](const std::string& package) -> call_result {
    const fs::path self = desktop.executable_path();
    if (self.empty()) return fail(std::string("cannot find this executable"));
    auto prefix = installation_prefix(self);
    if (!prefix) return fail(prefix.error());
    if (auto writable = check_update_in_place(prefix.value()); !writable)
      return fail(writable.error());
    auto files = read_update_layout(package);
    if (!files) return fail(files.error());
    auto installed = install_update_layout(prefix.value(), files.value());
    if (!installed) return fail(installed.error());
    return json(nullptr);
  };

  table.add("updater:download", [fetch_verified, state](const json& args, reply_fn reply) {
    fetch_verified(args, std::move(reply),
                   [state](std::int64_t rid, std::string package, reply_fn done) {
                     // Downloading the same handle again replaces the stored package instead of
                     // failing.
                     state->packages.insert_or_assign(rid, std::move(package));
                     done(json(nullptr));
                   });
  });
  // Works only on a package that updater:download has stored. The check's offer alone is not
  // enough.
  table.add_sync("updater:install", [install, state](const json& args) -> call_result {
    auto rid = int_arg(args, "rid", 1, INT32_MAX);
    if (!rid) return fail(rid.error());
    const auto it = state->packages.find(rid.value());
    if (it == state->packages.end())
      return fail("update " + std::to_string(rid.value()) + " is not downloaded");
    return install(it->second);
  });
  // The verified package goes straight to install and is not kept in the state, so a later
  // updater:install with this handle still needs its own download.
  table.add("updater:download_and_install",
            [fetch_verified, install](const json& args, reply_fn reply) {
              fetch_verified(args, std::move(reply),
                             [install](std::int64_t, std::string package, reply_fn done) {
                               done(install(package));
                             });
            });
  // Update handles are the only resources the page holds; closing one forgets its offer and
  // any downloaded package.
  table.add_sync("resources:close", [state](const json& args) -> call_result {
    auto rid = int_arg(args, "rid", 1, INT32_MAX);
    if (!rid) return fail(rid.error());
    // The offer decides whether a handle exists, so closing it twice reports an unknown resource
    // the second time.
    if (state->offers.erase(rid.value()) == 0)
      return fail("unknown resource " + std::to_string(rid.value()));
    // Erasing is harmless when nothing was downloaded; otherwise it frees the package bytes.
    state->packages.erase(rid.value());
    return json(nullptr);
  });
}

void register_process(command_table& table, const facility_context& ctx) {
  desktop_services& desktop = ctx.desktop;
  table.add_sync("process:restart", [&desktop](const json&) -> call_result {
    auto r = desktop.restart();
    if (!r) return fail("restart failed: " + r.error());
    return json(nullptr);
  });
  table.add_sync("process:exit", [&desktop](const json& args) -> call_result {
    // A missing code means 0. The range 0 to 255 is what a POSIX exit status can carry, so a
    // larger number is refused instead of being cut down.
    int code = 0;
    if (args.contains("code")) {
      auto c = int_arg(args, "code", 0, 255);
      if (!c) return fail(c.error());
      code = static_cast<int>(c.value());
    }
    desktop.exit(code);
    return json(nullptr);
  });
}

void register_shell(command_table& table, const facility_context& ctx) {
  desktop_services& desktop = ctx.desktop;
  // The permission table has already matched `path` against the allowed target pattern.
  table.add_sync("shell:open", [&desktop](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    auto r = desktop.open_with_system(path.value());
    if (!r) return fail(r.error());
    return json(nullptr);
  });
}

void register_link_opener(command_table& table, const facility_context& ctx) {
  desktop_services& desktop = ctx.desktop;
  file_scope& files = ctx.files;
  table.add_sync("opener:open_url", [&desktop](const json& args) -> call_result {
    auto url = string_arg(args, "url");
    if (!url) return fail(url.error());
    const auto& u = url.value();
    const bool allowed = u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0 ||
                         u.rfind("mailto:", 0) == 0 || u.rfind("tel:", 0) == 0;
    if (!allowed) return fail("argument 'url' must be an http, https, mailto or tel address");
    auto r = desktop.open_with_system(u);
    if (!r) return fail(r.error());
    return json(nullptr);
  });
  table.add_sync("opener:reveal_item_in_dir", [&desktop, &files](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    // The scope check comes first, and its returned path, not the page's text, is what gets
    // opened.
    auto checked = files.check(path.value());
    if (!checked) return fail(checked.error());
    auto r = desktop.open_with_system("file://" + checked->parent_path().string());
    if (!r) return fail(r.error());
    return json(nullptr);
  });
}

void register_dialog(command_table& table, const facility_context& ctx) {
  desktop_services& desktop = ctx.desktop;
  file_scope& files = ctx.files;
  table.add("dialog:message", [&desktop](const json& args, reply_fn reply) {
    auto req = message_args(args);
    if (!req) return reply(fail(req.error()));
    // The reply is sent from the callback, so the page's call stays pending until the dialog
    // service runs it.
    desktop.show_message(req.value(), [reply] { reply(json(nullptr)); });
  });
  // Both commands answer with a boolean and differ only in the flag passed to show_question: true
  // for dialog:ask, false for dialog:confirm.
  for (const auto& [name, yes_no] :
       {std::pair{"dialog:ask", true}, std::pair{"dialog:confirm", false}}) {
    // The flag is copied into the lambda under its own name, because C++17 does not allow a
    // structured binding to be captured directly.
    table.add(name, [&desktop, yes_no = yes_no](const json& args, reply_fn reply) {
      auto req = message_args(args);
      if (!req) return reply(fail(req.error()));
      desktop.show_question(req.value(), yes_no, [reply](bool answer) { reply(json(answer)); });
    });
  }
  table.add("dialog:save", [&desktop, &files](const json& args, reply_fn reply) {
    save_request req;
    auto title = optional_string_arg(args, "title");
    if (!title) return reply(fail(title.error()));
    req.title = title->value_or("");
    auto default_path = optional_string_arg(args, "defaultPath");
    if (!default_path) return reply(fail(default_path.error()));
    req.default_path = default_path->value_or("");
    auto filters = filters_arg(args, "filters");
    if (!filters) return reply(fail(filters.error()));
    req.filters = std::move(filters).value();
    desktop.show_save_dialog(req, [&files, reply](std::optional<std::string> chosen) {
      // No chosen path is not an error: the page gets null and no file is granted.
      if (!chosen) return reply(json(nullptr));
      // The user's choice is the grant: this file, and only it, becomes writable.
      files.allow_picked_file(chosen.value());
      reply(json(chosen.value()));
    });
  });
}

// Each handler passes the page's path through files.check and then uses only the path that comes
// back. A new command here must do the same, or it would reach the disk outside the scope.
void register_file_system(command_table& table, const facility_context& ctx) {
  file_scope& files = ctx.files;
  // Bytes travel as `contents`: an array of integers or {base64: "..."}; the page's wrapper
  // sends base64, which is a third of the size.
  table.add_sync("fs:write_file", [&files](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    // Checked before the contents are decoded, so a refused path costs no decoding.
    auto target = files.check(path.value());
    if (!target) return fail(target.error());
    auto bytes = bytes_arg(args, "contents");
    if (!bytes) return fail(bytes.error());
    auto written = write_whole_file(target.value(), bytes.value());
    if (!written) return fail(written.error());
    return json(nullptr);
  });
  table.add_sync("fs:mkdir", [&files](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    auto target = files.check(path.value());
    if (!target) return fail(target.error());
    // By default one directory level is created, and its parent must already exist.
    bool recursive = false;
    if (args.contains("recursive")) {
      auto r = bool_arg(args, "recursive");
      if (!r) return fail(r.error());
      recursive = r.value();
    }
    std::error_code ec;
    if (recursive) {
      fs::create_directories(target.value(), ec);
    } else if (!fs::create_directory(target.value(), ec) && !ec) {
      return fail("already exists: " + target->string());
    }
    if (ec) return fail("cannot create " + target->string() + ": " + ec.message());
    return json(nullptr);
  });
  table.add_sync("fs:read_dir", [&files](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    auto target = files.check(path.value());
    if (!target) return fail(target.error());
    std::error_code ec;
    json out = json::array();
    for (const auto& entry : fs::directory_iterator(target.value(), ec)) {
      // Separate from ec, so an entry whose type cannot be read does not fail the listing; the
      // query then yields false. The first two queries follow links, so a link to a directory has
      // both isDirectory and isSymlink set.
      std::error_code e2;
      out.push_back({{"name", entry.path().filename().string()},
                     {"isDirectory", entry.is_directory(e2)},
                     {"isFile", entry.is_regular_file(e2)},
                     {"isSymlink", entry.is_symlink(e2)}});
    }
    if (ec) return fail("cannot list " + target->string() + ": " + ec.message());
    return out;
  });
  table.add_sync("fs:read_file", [&files](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    auto target = files.check(path.value());
    if (!target) return fail(target.error());
    auto bytes = read_whole_file(target.value());
    if (!bytes) return fail(bytes.error());
    // Answers with an array of integers: a file holding "Hi" arrives as [72,105].
    return bytes_json(bytes.value());
  });
  table.add_sync("fs:read_text_file", [&files](const json& args) -> call_result {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    auto target = files.check(path.value());
    if (!target) return fail(target.error());
    auto bytes = read_whole_file(target.value());
    if (!bytes) return fail(bytes.error());
    // Invalid UTF-8 is replaced rather than refused: the page asked for text.
    return json::parse(json(bytes.value()).dump(-1, ' ', false, json::error_handler_t::replace));
  });
}

void register_window(command_table& table, const facility_context& ctx) {
  desktop_services& d = ctx.desktop;
  // Registers a getter that takes no arguments and ignores whatever the page sends. It borrows the
  // table only while this function runs; the getter itself is moved into the handler and runs
  // afresh on each call.
  const auto query = [&table](const char* name, std::function<json()> get) {
    table.add_sync(name, [get = std::move(get)](const json&) -> call_result { return get(); });
  };
  query("window:is_maximized", [&d] { return json(d.is_maximized()); });
  query("window:is_minimized", [&d] { return json(d.is_minimized()); });
  query("window:is_fullscreen", [&d] { return json(d.is_fullscreen()); });
  query("window:is_focused", [&d] { return json(d.is_focused()); });
  query("window:is_visible", [&d] { return json(d.is_visible()); });
  query("window:is_decorated", [&d] { return json(d.is_decorated()); });
  query("window:is_resizable", [&d] { return json(d.is_resizable()); });
  // Maximising is what the presets rely on; minimising and closing are the title bar's.
  query("window:is_maximizable", [&d] { return json(d.is_resizable()); });
  query("window:is_minimizable", [] { return json(true); });
  query("window:is_closable", [] { return json(true); });
  query("window:inner_size", [&d] { return size_json(d.inner_size_physical()); });
  query("window:outer_size", [&d] { return size_json(d.outer_size_physical()); });
  query("window:inner_position", [&d] { return position_json(d.inner_position_physical()); });
  query("window:outer_position", [&d] { return position_json(d.outer_position_physical()); });
  query("window:scale_factor", [&d] { return json(d.scale_factor()); });
  query("window:title", [&d] { return json(d.title()); });
  query("window:theme", [&d] { return json(d.theme()); });
  query("window:current_monitor", [&d] { return monitor_json(d.current_monitor()); });
  query("window:primary_monitor", [&d] { return monitor_json(d.primary_monitor()); });
  // Yields an empty array when no monitors are reported, unlike the two single-monitor queries,
  // which give null.
  query("window:available_monitors", [&d] {
    json out = json::array();
    for (const auto& m : d.monitors()) out.push_back(monitor_json(m));
    return out;
  });
  table.add_sync("window:maximize", [&d](const json&) -> call_result {
    d.maximize();
    return json(nullptr);
  });
  table.add_sync("window:unmaximize", [&d](const json&) -> call_result {
    d.unmaximize();
    return json(nullptr);
  });
  table.add_sync("window:center", [&d](const json&) -> call_result {
    d.center();
    return json(nullptr);
  });
  table.add_sync("window:set_fullscreen", [&d](const json& args) -> call_result {
    auto on = bool_arg(args, "fullscreen");
    if (!on) return fail(on.error());
    d.set_fullscreen(on.value());
    return json(nullptr);
  });
  table.add_sync("window:set_size", [&d](const json& args) -> call_result {
    // Both dimensions are validated before the window is touched, so a bad height does not leave a
    // changed width. The bounds also keep the casts to int below from losing anything.
    auto w = int_arg(args, "width", 1, 16384);
    if (!w) return fail(w.error());
    auto h = int_arg(args, "height", 1, 16384);
    if (!h) return fail(h.error());
    d.set_inner_size({static_cast<int>(w.value()), static_cast<int>(h.value())});
    return json(nullptr);
  });
}

void register_app_info(command_table& table, const facility_context& ctx) {
  // The handlers hold a reference and read the configuration when called, so it has to outlive the
  // table.
  const app_config& c = ctx.config;
  table.add_sync("app:version", [&c](const json&) -> call_result { return json(c.version); });
  table.add_sync("app:name", [&c](const json&) -> call_result { return json(c.product_name); });
  table.add_sync("app:identifier", [&c](const json&) -> call_result { return json(c.identifier); });
}

}  // namespace nerith::host
