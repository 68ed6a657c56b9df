/*
 * Pins down which JSON shapes the argument readers accept and the exact error text for the rest.
 * Bytes and whole numbers are tested through tables of labelled rows, each run as its own test;
 * the other readers get direct checks. Since messages are compared in full, rewording one in
 * args.cpp means changing its rows here.
 */
#include "args.hpp"

#include <gtest/gtest.h>

namespace nerith::host {
namespace {

// One row for bytes_arg. The label appears in failure output, so a failing row can be found
// without decoding its JSON.
struct bytes_case {
  const char* label;
  json args;
  bool ok;
  std::string expected;  // decoded bytes, or the error text
};

class bytes_arg_test : public testing::TestWithParam<bytes_case> {};

TEST_P(bytes_arg_test, decodes_or_names_the_argument) {
  const auto& c = GetParam();
  const auto r = bytes_arg(c.args, "contents");
  // Has to stop the test on a mismatch: the next line picks value or error by r.ok() and would
  // otherwise compare an error text with expected bytes.
  ASSERT_EQ(r.ok(), c.ok) << c.label;
  EXPECT_EQ(r.ok() ? r.value() : r.error(), c.expected) << c.label;
}

// The first row's explicit length 4 keeps the zero byte in the expected string; 104, 105, 0, 255
// must come back as four bytes. The padded and unpadded rows differ only in the final '=' and must
// both give "hello". The byte rows sit just outside the range, at 256 and -1.
INSTANTIATE_TEST_SUITE_P(
    cases, bytes_arg_test,
    testing::Values(
        bytes_case{"array",
                   {{"contents", json::array({104, 105, 0, 255})}},
                   true,
                   std::string("hi\0\xff", 4)},
        bytes_case{"empty array", {{"contents", json::array()}}, true, ""},
        bytes_case{"base64 padded", {{"contents", {{"base64", "aGVsbG8="}}}}, true, "hello"},
        bytes_case{"base64 unpadded", {{"contents", {{"base64", "aGVsbG8"}}}}, true, "hello"},
        bytes_case{"base64 empty", {{"contents", {{"base64", ""}}}}, true, ""},
        bytes_case{"base64 garbage",
                   {{"contents", {{"base64", "a$b"}}}},
                   false,
                   "argument 'contents' must be valid base64"},
        bytes_case{"byte too big",
                   {{"contents", json::array({1, 256})}},
                   false,
                   "argument 'contents' must be an array of integers from 0 to 255"},
        bytes_case{"negative byte",
                   {{"contents", json::array({-1})}},
                   false,
                   "argument 'contents' must be an array of integers from 0 to 255"},
        bytes_case{"text",
                   {{"contents", "hello"}},
                   false,
                   "argument 'contents' must be an array of bytes or {base64: text}"},
        bytes_case{"object without base64",
                   {{"contents", {{"b64", "aGk="}}}},
                   false,
                   "argument 'contents' must be an array of bytes or {base64: text}"},
        bytes_case{"missing", json::object(), false, "missing argument 'contents'"}));

// One row for int_arg; a non-empty error means the value must be refused with exactly that text.
struct scalar_case {
  const char* label;
  json args;
  std::string error;  // empty: accepted
};

class int_arg_test : public testing::TestWithParam<scalar_case> {};

TEST_P(int_arg_test, range_and_type_are_checked) {
  const auto& c = GetParam();
  // The bounds are fixed here and repeated in the expected messages, so both have to change
  // together.
  const auto r = int_arg(c.args, "width", 1, 16384);
  EXPECT_EQ(r.ok(), c.error.empty()) << c.label;
  if (!r.ok()) {
    EXPECT_EQ(r.error(), c.error) << c.label;
  }
}

// Which message a row expects shows the order of the checks. 12.5 lies within the range and so
// reaches the whole-number check, while 0 and 1e12 stop at the range before any conversion to an
// integer. Null is a value of the wrong type, not a missing argument, so it gets the type message.
INSTANTIATE_TEST_SUITE_P(
    cases, int_arg_test,
    testing::Values(
        scalar_case{"whole", {{"width", 1280}}, ""},
        scalar_case{"whole as float", {{"width", 1280.0}}, ""},
        scalar_case{"fraction", {{"width", 12.5}}, "argument 'width' must be a whole number"},
        scalar_case{"text", {{"width", "1280"}}, "argument 'width' must be a number"},
        scalar_case{"zero", {{"width", 0}}, "argument 'width' must be between 1 and 16384"},
        scalar_case{"huge", {{"width", 1e12}}, "argument 'width' must be between 1 and 16384"},
        scalar_case{"null", {{"width", nullptr}}, "argument 'width' must be a number"},
        scalar_case{"missing", json::object(), "missing argument 'width'"}));

TEST(string_args, wrong_types_name_the_argument) {
  EXPECT_EQ(string_arg({{"path", 3}}, "path").error(), "argument 'path' must be text");
  EXPECT_EQ(optional_string_arg({{"title", true}}, "title").error(),
            "argument 'title' must be text or null");
  // Null is a success holding an empty optional, so the result is unwrapped first and the optional
  // checked after.
  EXPECT_FALSE(optional_string_arg({{"title", nullptr}}, "title").value().has_value());
  EXPECT_EQ(bool_arg({{"fullscreen", "yes"}}, "fullscreen").error(),
            "argument 'fullscreen' must be true or false");
}

TEST(filters_arg, reads_names_and_extensions_and_refuses_other_shapes) {
  // json::array makes the one-element list explicit; nested braces alone are read as an object
  // whenever they look like name and value pairs.
  const auto ok = filters_arg(
      {{"filters", {{{"name", "Word"}, {"extensions", json::array({"docx"})}}}}}, "filters");
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_EQ(ok->at(0).name, "Word");
  EXPECT_EQ(ok->at(0).extensions, std::vector<std::string>{"docx"});
  // Leaving the filters out is allowed and gives an empty list, not an error.
  EXPECT_TRUE(filters_arg(json::object(), "filters")->empty());
  // The outer shape is right here and only the extensions are plain text where a list is needed;
  // the next check gets the outer shape wrong.
  EXPECT_FALSE(
      filters_arg({{"filters", {{{"name", "Word"}, {"extensions", "docx"}}}}}, "filters").ok());
  EXPECT_FALSE(filters_arg({{"filters", "docx"}}, "filters").ok());
}

}  // namespace
}  // namespace nerith::host
