#pragma once
// Spell checking in the page's text fields. The page says whether the open manuscript wants it
// and in which language the writer works; the host picks the dictionaries for that language
// and hands them to the web view, whose engine marks misspellings and offers suggestions.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.hpp"
#include "result.hpp"

namespace nerith::host {

/// The dictionaries for an interface language ("en", "es"; a region such as "es-MX" or "en_GB"
/// reads as its language, since the app ships one dictionary per language). Unknown languages
/// are an error naming them.
result<std::vector<std::string>> spelling_dictionaries(std::string_view language);

/// Turns the web view's spell checking on with `dictionaries`, or off when `enabled` is false
/// (the list is then empty). Answers with the dictionaries the engine actually loaded, which
/// leaves out any that are not installed.
using spelling_apply_fn = std::function<result<std::vector<std::string>>(
    bool enabled, const std::vector<std::string>& dictionaries)>;

/// Registers `set_spell_checking` ({enabled: bool, language: text, needed when enabled}),
/// answering {enabled, dictionaries}. Switched on while none of the language's dictionaries
/// is installed, it fails with a text naming them, and spell checking stays off.
void register_spelling_command(command_table& table, spelling_apply_fn apply);

}  // namespace nerith::host
