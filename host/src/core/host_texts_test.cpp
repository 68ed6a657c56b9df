/*
 * Runs a table of language tags through host_text_in, covering bare, regional, locale-style,
 * unknown and empty ones.
 */
#include "host_texts.hpp"

#include <gtest/gtest.h>

namespace nerith::host {
namespace {

TEST(host_texts, follow_the_language_and_fall_back_to_english) {
  // "esperanto" guards against matching on the first two letters, which would give it Spanish.
  const struct {
    const char* language;
    const char* saving;
  } cases[] = {
      {"en", "Saving…"},       {"en-GB", "Saving…"},          {"es", "Guardando…"},
      {"es-MX", "Guardando…"}, {"es_ES.UTF-8", "Guardando…"}, {"fr", "Saving…"},
      {"", "Saving…"},         {"esperanto", "Saving…"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host_text_in(host_text::saving_before_close, c.language), c.saving) << c.language;
}

}  // namespace
}  // namespace nerith::host
