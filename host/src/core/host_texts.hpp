#pragma once
// The few words the host itself shows on top of the page, in the languages the interface has.
#include <string_view>

namespace nerith::host {

enum class host_text {
  /// Shown over the page while it finishes its saves before the window closes.
  saving_before_close,
};

/// The text in `language` (a BCP 47 tag such as "es", "es-MX" or a locale such as "es_ES.UTF-8");
/// English for a language the host does not have.
std::string_view host_text_in(host_text id, std::string_view language);

}  // namespace nerith::host
