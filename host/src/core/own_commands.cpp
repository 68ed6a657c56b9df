#include "own_commands.hpp"

#include "args.hpp"
#include "discord/presence.hpp"
#include "discord/worker.hpp"

namespace nerith::host {
namespace {

/// The `clientId` argument: a missing or null one reads as empty, which the connection then
/// refuses with its own error text.
result<std::string> client_id_arg(const json& args) {
  auto id = optional_string_arg(args, "clientId");
  if (!id) return fail(id.error());
  return id->value_or(std::string());
}

/// Runs `work` on the Discord worker and delivers its answer on the main thread.
template <class Work>
void off_main_thread(const own_command_context& ctx, reply_fn reply, Work work) {
  ctx.worker.post(
      [to_main = ctx.to_main_thread, reply = std::move(reply), work = std::move(work)]() mutable {
        call_result answer = json(nullptr);
        try {
          auto done = work();
          if (!done) answer = fail(done.error());
        } catch (const std::exception& e) {
          answer = fail(std::string("discord presence failed: ") + e.what());
        }
        to_main([reply = std::move(reply), answer = std::move(answer)]() mutable {
          reply(std::move(answer));
        });
      });
}

}  // namespace

void register_own_commands(command_table& table, const own_command_context& ctx) {
  // The Discord commands may wait on a socket for seconds; they answer later, from the worker.
  table.add("discord_presence_connect", [ctx](const json& args, reply_fn reply) {
    auto id = client_id_arg(args);
    if (!id) return reply(fail(id.error()));
    off_main_thread(ctx, std::move(reply),
                    [&presence = ctx.presence, id = *id] { return presence.connect(id); });
  });
  table.add("discord_presence_set_activity", [ctx](const json& args, reply_fn reply) {
    auto id = client_id_arg(args);
    if (!id) return reply(fail(id.error()));
    const auto it = args.find("activity");
    json activity = it != args.end() ? *it : json(nullptr);
    off_main_thread(ctx, std::move(reply),
                    [&presence = ctx.presence, id = *id, activity = std::move(activity)] {
                      return presence.set_activity(id, activity);
                    });
  });
  table.add("discord_presence_clear", [ctx](const json&, reply_fn reply) {
    off_main_thread(ctx, std::move(reply), [&presence = ctx.presence] { return presence.clear(); });
  });
}

}  // namespace nerith::host
