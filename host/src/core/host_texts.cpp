/*
 * Picks the host's own wording by the primary part of a language tag, with English as the
 * fallback.
 */
#include "host_texts.hpp"

namespace nerith::host {
namespace {

struct texts {
  std::string_view saving_before_close;
};

constexpr texts k_english{"Saving…"};
constexpr texts k_spanish{"Guardando…"};

const texts& texts_for(std::string_view language) {
  // "es_ES.UTF-8" is cut at the underscore to "es", while "esperanto" has no separator, stays
  // whole and gets English.
  const auto primary = language.substr(0, language.find_first_of("-_.@"));
  if (primary == "es" || primary == "ES") return k_spanish;
  return k_english;
}

}  // namespace

std::string_view host_text_in(host_text id, std::string_view language) {
  const texts& t = texts_for(language);
  switch (id) {
    case host_text::saving_before_close:
      return t.saving_before_close;
  }
  return k_english.saving_before_close;
}

}  // namespace nerith::host
