#include "spelling.hpp"

#include <algorithm>
#include <cctype>

#include "args.hpp"

namespace nerith::host {

result<std::vector<std::string>> spelling_dictionaries(std::string_view language) {
  // Only the primary subtag decides: the dictionaries we depend on are one per language.
  const auto cut = language.find_first_of("-_");
  std::string primary(language.substr(0, cut));
  std::transform(primary.begin(), primary.end(), primary.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (primary == "en") return std::vector<std::string>{"en_US"};
  if (primary == "es") return std::vector<std::string>{"es_ES"};
  return fail("no spelling dictionary for language '" + std::string(language) + "'");
}

void register_spelling_command(command_table& table, spelling_apply_fn apply) {
  table.add_sync("set_spell_checking", [apply = std::move(apply)](const json& args) -> call_result {
    auto enabled = bool_arg(args, "enabled");
    if (!enabled) return fail(enabled.error());
    std::vector<std::string> wanted;
    if (*enabled) {
      auto language = string_arg(args, "language");
      if (!language) return fail(language.error());
      auto dictionaries = spelling_dictionaries(*language);
      if (!dictionaries) return fail(dictionaries.error());
      wanted = std::move(*dictionaries);
    }
    auto loaded = apply(*enabled, wanted);
    if (!loaded) return fail(loaded.error());
    if (*enabled && loaded->empty()) {
      // Checking without a dictionary marks nothing, which a writer would read as "no
      // mistakes"; off, and said, is the honest state.
      (void)apply(false, {});
      std::string names;
      for (const auto& d : wanted) names += (names.empty() ? "" : ", ") + d;
      return fail("spelling dictionary not installed: " + names);
    }
    return json{{"enabled", *enabled}, {"dictionaries", *loaded}};
  });
}

}  // namespace nerith::host
