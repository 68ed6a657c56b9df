/*
 * Checks version ordering, manifest parsing and signature verification by calling the functions
 * directly, with no desktop or network. Most cases are tables of inputs with the expected order or
 * the exact error text, so rewording a message means changing it here too. The platform is passed
 * as a literal, so manifest results do not depend on the machine running the tests. Signature
 * cases sign their data during the test and then alter one thing at a time.
 */
#include "update_check.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "update_test_signer.hpp"

namespace nerith::host {
namespace {

TEST(compare_versions, orders_releases_and_prereleases) {
  struct c {
    const char* a;
    const char* b;
    int order;
  };
  // Several rows would fail under plain text comparison, such as 0.3.10 against 0.3.9 and beta.10
  // against beta.2. Others pin the rules that a number sorts before a word and that build metadata
  // does not count.
  for (const auto& [a, b, order] :
       {c{"0.3.10", "0.3.10", 0}, c{"0.3.10", "0.3.9", 1}, c{"0.3.10", "0.3.11", -1},
        c{"0.3.9", "0.3.10", -1}, c{"0.4.0", "0.3.99", 1}, c{"v0.3.11", "0.3.10", 1},
        c{"0.3.11-beta.1", "0.3.11", -1}, c{"0.3.11-beta.2", "0.3.11-beta.1", 1},
        c{"0.3.11-beta.10", "0.3.11-beta.2", 1}, c{"1.0.0-alpha", "1.0.0-alpha.1", -1},
        c{"1.0.0-1", "1.0.0-alpha", -1}, c{"0.3.11+build5", "0.3.11", 0}}) {
    const auto r = compare_versions(a, b);
    ASSERT_TRUE(r.ok()) << a << " " << b;
    EXPECT_EQ(r.value(), order) << a << " vs " << b;
  }
  // Each entry breaks the format in its own way. In "1.-2" the dash starts a pre-release, which
  // leaves "1." as the core with two parts where three are needed; "0.3.10 " fails because a space
  // is not a digit.
  for (const char* bad : {"", "x.y", "1..2", "1.-2", "0.3.10 ", "1.0", "1.2.3.4", "01.2.3", "1.2.x",
                          "1.2.3-", "1.2.3-beta..1", "1.2.3+"}) {
    EXPECT_FALSE(compare_versions(bad, "0.3.10").ok()) << bad;
  }
}

TEST(update_manifest, offers_only_a_newer_release_for_this_platform) {
  const char* newer = R"({"version":"0.3.11","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://updates.example/n.tar.gz","signature":"c2ln"}}})";
  auto offer = parse_update_manifest(newer, "linux-x86_64", "0.3.10");
  ASSERT_TRUE(offer.ok()) << offer.error();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ(offer->value().version, "0.3.11");
  EXPECT_EQ(offer->value().body, "Fixes");
  EXPECT_EQ(offer->value().date, "2026-12-01T00:00:00Z");

  // The same manifest against an equal version succeeds but holds nothing, which is how "no
  // update" differs from an error.
  const auto same = parse_update_manifest(newer, "linux-x86_64", "0.3.11");
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(same->has_value());

  // Parsing stops at the first problem, so each manifest is valid up to the point it tests. "0.4"
  // is reported as a bad version, for example, although its `platforms` is empty as well.
  const std::pair<const char*, const char*> broken[] = {
      {"[]", "failed to deserialize update response: not a JSON object"},
      {"<html>Bad gateway</html>", "failed to deserialize update response: not valid JSON"},
      {R"({"version":"0.4","platforms":{}})", "not a semantic version: 0.4"},
      {R"({"notes":"x"})", "update manifest has no version"},
      {R"({"version":"0.4.0"})", "update manifest has no platforms"},
      {R"({"version":"0.4.0","platforms":{"darwin-aarch64":{}}})",
       "update manifest has no package for linux-x86_64"},
      {R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"http://plain.example/x","signature":"s"}}})",
       "update package address must be https"},
      {R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"https://x.example/x"}}})",
       "update package has no signature"},
      {R"({"version":"0.4.0","url":"http://127.0.0.2.example/x","signature":"s"})",
       "update package address must be https"},
  };
  for (const auto& [text, error] : broken) {
    const auto r = parse_update_manifest(text, "linux-x86_64", "0.3.10");
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), error);
  }
}

// With no `platforms` object, the address and signature are taken from the top level.
TEST(update_manifest, a_single_platform_manifest_and_a_loopback_package_are_accepted) {
  const char* single =
      R"({"version":"0.4.0","url":"http://127.0.0.1:8123/p.tar.gz","signature":"c2ln"})";
  const auto offer = parse_update_manifest(single, "linux-x86_64", "0.3.10");
  ASSERT_TRUE(offer.ok()) << offer.error();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ(offer->value().url, "http://127.0.0.1:8123/p.tar.gz");
  // An older release is never offered, whatever it carries.
  const auto older = parse_update_manifest(single, "linux-x86_64", "0.10.0");
  ASSERT_TRUE(older.ok());
  // The running 0.10.0 is newer than 0.4.0 because 10 is greater than 4 as a number; as text,
  // "0.4.0" would sort later and be offered.
  EXPECT_FALSE(older->has_value());
}

TEST(update_signature, accepts_the_signed_package_and_nothing_else) {
  signer release;
  signer stranger;
  const std::string package = "package bytes \x01\x02";
  const auto key = release.public_key_file();

  // The package has to verify with either value of the second argument, and both values appear
  // again among the refusals below.
  EXPECT_TRUE(verify_update_signature(package, release.sign(package, false), key).ok());
  EXPECT_TRUE(verify_update_signature(package, release.sign(package, true), key).ok());

  // The first two are signed with the right key over different data, so the key id matches and the
  // signature itself fails. The stranger's is stopped earlier, at the key id. The last two never
  // get as far as a key comparison.
  const std::pair<std::string, std::string> refused[] = {
      {release.sign(package + "x", false), "update signature does not match the package"},
      {release.sign(package + "x", true), "update signature does not match the package"},
      {stranger.sign(package, false), "update was signed with another key"},
      {"%%%", "update signature is not valid base64"},
      {signer::b64("just one line"), "update signature is not a signature file"},
  };
  for (const auto& [sig, error] : refused) {
    const auto r = verify_update_signature(package, sig, key);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), error);
  }
}

// Shows that the comment has a check of its own, apart from the package signature.
TEST(update_signature, an_altered_trusted_comment_is_refused) {
  signer release;
  const std::string package = "pkg";
  std::string file;
  {
    // Decode, swap the trusted comment, re-encode: the package signature still holds, the
    // comment's does not.
    const std::string sig = release.sign(package, false, "timestamp:1");
    // Decoded data is shorter than its Base64, so the encoded size is always enough room; the
    // string is then cut to `len`.
    std::string raw(sig.size(), '\0');
    std::size_t len = 0;
    ASSERT_EQ(
        sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), sig.data(),
                          sig.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
        0);
    raw.resize(len);
    // The replacement has the same 11 characters except for the last digit, so the line layout and
    // the signature lines are untouched and only the comment differs.
    raw.replace(raw.find("timestamp:1"), 11, "timestamp:2");
    file = signer::b64(raw);
  }
  const auto r = verify_update_signature(package, file, release.public_key_file());
  ASSERT_FALSE(r.ok());
  // The exact text matters: a failure at the package signature would give another message and
  // would not prove that the comment was checked.
  EXPECT_EQ(r.error(), "update signature's comment was altered");
}

}  // namespace
}  // namespace nerith::host
