/*
 * Covers the choice of dictionary for a language and the set_spell_checking command built on it.
 * Calls go through the command table with the shipped grants to a fake engine, which records each
 * request and loads only what its installed list holds. The recorded calls show whether a failure
 * came before the engine was asked or after it had loaded nothing. The command is synchronous, so
 * its answer is there as soon as dispatch returns.
 */
#include "spelling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace nerith::host {
namespace {

struct dictionary_case {
  const char* language;
  // An empty optional expects an error, which is not the same as expecting an empty list.
  std::optional<std::vector<std::string>> dictionaries;  // nothing: refused
};

void PrintTo(const dictionary_case& c, std::ostream* os) {
  *os << '"' << c.language << '"';
}

class spelling_dictionaries_test : public testing::TestWithParam<dictionary_case> {};

TEST_P(spelling_dictionaries_test, one_dictionary_per_language) {
  const auto& c = GetParam();
  const auto got = spelling_dictionaries(c.language);
  // Has to be an ASSERT: the branches below read value() or error(), and either one throws if the
  // result holds the other.
  ASSERT_EQ(got.ok(), c.dictionaries.has_value()) << c.language;
  if (c.dictionaries) {
    EXPECT_EQ(got.value(), *c.dictionaries) << c.language;
  } else {
    EXPECT_EQ(got.error(), "no spelling dictionary for language '" + std::string(c.language) + "'");
  }
}

// "es-MX" is cut at the dash and "en_GB" at the underscore, and "ES" is lowered before comparing.
// "esp" has no separator, so it is compared whole and refused.
INSTANTIATE_TEST_SUITE_P(
    cases, spelling_dictionaries_test,
    testing::Values(dictionary_case{"en", std::vector<std::string>{"en_US"}},
                    dictionary_case{"es", std::vector<std::string>{"es_ES"}},
                    dictionary_case{"ES", std::vector<std::string>{"es_ES"}},
                    dictionary_case{"es-MX", std::vector<std::string>{"es_ES"}},
                    dictionary_case{"en_GB", std::vector<std::string>{"en_US"}},
                    dictionary_case{"fr", std::nullopt}, dictionary_case{"", std::nullopt},
                    // A prefix is not a language.
                    dictionary_case{"esp", std::nullopt}, dictionary_case{"e", std::nullopt}));

/// The web view's side, recorded: what it was asked and what it says it loaded.
struct fake_engine {
  std::vector<std::pair<bool, std::vector<std::string>>> calls;
  std::vector<std::string> installed{"en_US", "es_ES"};

  // The function keeps a pointer to this object, so the fake must stay in place for as long as the
  // command may be called.
  spelling_apply_fn apply() {
    return [this](bool on,
                  const std::vector<std::string>& wanted) -> result<std::vector<std::string>> {
      // Recorded before filtering, so a request that loads nothing still counts as a call.
      calls.emplace_back(on, wanted);
      std::vector<std::string> loaded;
      for (const auto& d : wanted) {
        if (std::find(installed.begin(), installed.end(), d) != installed.end())
          loaded.push_back(d);
      }
      return loaded;
    };
  }
};

class spelling_command_test : public testing::Test {
 protected:
  // Registering in the constructor body matters: m_engine is declared after m_table, and both
  // exist by now.
  spelling_command_test() { register_spelling_command(m_table, m_engine.apply()); }

  call_result call(std::string_view args) {
    std::optional<call_result> got;
    m_table.dispatch(default_permissions("main"), "main", "set_spell_checking", args,
                     [&](call_result r) { got = std::move(r); });
    EXPECT_TRUE(got.has_value());
    // The EXPECT above does not stop the test, so a missing answer becomes an error result instead
    // of reading an empty optional.
    return got ? std::move(*got) : call_result(fail(std::string("no answer")));
  }

  command_table m_table;
  fake_engine m_engine;
};

TEST_F(spelling_command_test, switches_on_with_the_languages_dictionary) {
  const auto r = call(R"({"enabled":true,"language":"es"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), (json{{"enabled", true}, {"dictionaries", {"es_ES"}}}));
  ASSERT_EQ(m_engine.calls.size(), 1u);
  EXPECT_EQ(m_engine.calls[0], (std::pair<bool, std::vector<std::string>>{true, {"es_ES"}}));
}

// The language is read only when `enabled` is true. An empty loaded list is no error here, and it
// reaches the page as [] rather than null.
TEST_F(spelling_command_test, switches_off_without_needing_a_language) {
  const auto r = call(R"({"enabled":false})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), (json{{"enabled", false}, {"dictionaries", json::array()}}));
  ASSERT_EQ(m_engine.calls.size(), 1u);
  EXPECT_FALSE(m_engine.calls[0].first);
}

TEST_F(spelling_command_test, a_missing_dictionary_leaves_checking_off_and_says_so) {
  // Takes effect although the command is already registered, because the fake reads the list at
  // each call.
  m_engine.installed = {"en_US"};
  const auto r = call(R"({"enabled":true,"language":"es"})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "spelling dictionary not installed: es_ES");
  // The first call asks for es_ES and loads nothing; the second switches checking off again.
  ASSERT_EQ(m_engine.calls.size(), 2u);
  EXPECT_FALSE(m_engine.calls.back().first);
}

struct bad_call {
  const char* args;
  const char* error;
};

void PrintTo(const bad_call& c, std::ostream* os) {
  *os << c.args;
}

class spelling_bad_call_test : public spelling_command_test,
                               public testing::WithParamInterface<bad_call> {};

// The rows stop at successive steps: no `enabled`, `enabled` of the wrong type, no `language`, and
// a language without a dictionary. An engine call in any of them would mean the state changed
// before the arguments were settled.
TEST_P(spelling_bad_call_test, is_refused_before_the_engine_is_touched) {
  const auto r = call(GetParam().args);
  ASSERT_FALSE(r.ok()) << GetParam().args;
  EXPECT_EQ(r.error(), GetParam().error);
  EXPECT_TRUE(m_engine.calls.empty());
}

// The "yes" row carries a valid language, so only the type of `enabled` can cause its error.
INSTANTIATE_TEST_SUITE_P(cases, spelling_bad_call_test,
                         testing::Values(bad_call{R"({})", "missing argument 'enabled'"},
                                         bad_call{R"({"enabled":"yes","language":"en"})",
                                                  "argument 'enabled' must be true or false"},
                                         bad_call{R"({"enabled":true})",
                                                  "missing argument 'language'"},
                                         bad_call{R"({"enabled":true,"language":"fr"})",
                                                  "no spelling dictionary for language 'fr'"}));

}  // namespace
}  // namespace nerith::host
