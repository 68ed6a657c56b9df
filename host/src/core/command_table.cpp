/*
 * Keeps handlers by command name and takes a window's call through a fixed series of gates: grant,
 * size, JSON shape, argument permissions, handler lookup. A gate that fails replies with the
 * reason and returns, so the handler sees only a permitted JSON object.
 */
#include "command_table.hpp"

#include <exception>
#include <memory>

namespace nerith::host {

// Registering a name again replaces the earlier handler.
void command_table::add(std::string name, handler_fn handler) {
  m_handlers.insert_or_assign(std::move(name), std::move(handler));
}

// The handler's result is replied before dispatch returns; if it throws, no reply has gone out and
// dispatch sends the failure.
void command_table::add_sync(std::string name, sync_handler_fn handler) {
  add(std::move(name),
      [h = std::move(handler)](const json& args, reply_fn reply) { reply(h(args)); });
}

bool command_table::contains(std::string_view name) const {
  return m_handlers.find(name) != m_handlers.end();
}

void command_table::dispatch(const permission_table& permissions, std::string_view window,
                             std::string_view name, std::string_view args_text,
                             const reply_fn& reply) const {
  // Refuse ungranted names before even parsing what they carry.
  if (!permissions.is_granted(window, name)) {
    reply(fail("operation not permitted: " + std::string(name)));
    return;
  }
  // Checked before parsing, so oversized text costs no parse. A text of exactly the limit passes.
  const std::size_t limit = name == "fs:write_file" ? k_max_write_call_bytes : k_max_call_bytes;
  if (args_text.size() > limit) {
    reply(fail("arguments of " + std::string(name) + " are too large (" +
               std::to_string(args_text.size()) + " bytes, limit " + std::to_string(limit) + ")"));
    return;
  }
  json args = json::object();
  if (!args_text.empty()) {
    // With exceptions off, bad text yields a discarded value; a throw here would escape the try
    // block below.
    args = json::parse(args_text, nullptr, false);
    if (args.is_discarded()) {
      reply(fail("arguments of " + std::string(name) + " are not valid JSON"));
      return;
    }
    if (args.is_null()) args = json::object();
    if (!args.is_object()) {
      reply(fail("arguments of " + std::string(name) + " must be one object of named fields"));
      return;
    }
  }
  if (auto allowed = permissions.check(window, name, args); !allowed) {
    reply(fail(allowed.error()));
    return;
  }
  const auto it = m_handlers.find(name);
  if (it == m_handlers.end()) {
    // Granted but not built into this host: say so rather than pretend it worked.
    reply(fail("command not available in this build: " + std::string(name)));
    return;
  }
  // A handler that throws after answering must not answer twice.
  auto answered = std::make_shared<bool>(false);
  // Copies of this reply share one flag, which outlives dispatch if a handler keeps a copy to
  // answer later.
  reply_fn once = [answered, reply](call_result r) {
    if (*answered) return;
    *answered = true;
    reply(std::move(r));
  };
  try {
    it->second(args, once);
  } catch (const std::exception& e) {
    once(fail(std::string(name) + " failed: " + e.what()));
  }
}

}  // namespace nerith::host
