#include "own_commands.hpp"

namespace nerith::host {

void register_own_commands(command_table& table) {
  // Nothing is registered yet: the Discord activity and icon variant commands arrive with their
  // modules, and until then the page gets a clear refusal rather than a silent success.
  (void)table;
}

}  // namespace nerith::host
