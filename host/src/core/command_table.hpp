#pragma once
// Every operation the page can call, by name, and the one path a call takes: size limit,
// permission check, argument parsing, handler, answer.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "permissions.hpp"
#include "result.hpp"

namespace nerith::host {

using json = nlohmann::json;

/// A call's answer: a value (null for "nothing") or the error text the page's promise rejects with.
using call_result = result<json>;
/// Delivers the answer; may be called later (dialogs answer after the user does), exactly once.
using reply_fn = std::function<void(call_result)>;
/// Handles one operation.
using handler_fn = std::function<void(const json& args, reply_fn reply)>;
using sync_handler_fn = std::function<call_result(const json& args)>;

/// Most argument text an ordinary call may carry.
inline constexpr std::size_t k_max_call_bytes = 1024 * 1024;
/// File writes carry the whole file: 64 MiB of bytes as base64, plus room for the other fields.
inline constexpr std::size_t k_max_write_call_bytes = 90u * 1024 * 1024;

class command_table {
 public:
  /// Registers an operation that may answer later.
  void add(std::string name, handler_fn handler);
  /// Registers an operation that answers at once.
  void add_sync(std::string name, sync_handler_fn handler);
  bool contains(std::string_view name) const;

  /// Runs `name` for `window` with `args_text` (a JSON object, or empty for none). Refusals,
  /// malformed input and a handler's exception all become an error answer; the host carries on.
  void dispatch(const permission_table& permissions, std::string_view window, std::string_view name,
                std::string_view args_text, const reply_fn& reply) const;

 private:
  std::map<std::string, handler_fn, std::less<>> m_handlers;
};

}  // namespace nerith::host
