/*
 * Checks the shape and freshness of new hashes, the inputs that must be refused, and hashes made
 * elsewhere.
 */
#include "auth/password.hpp"

#include <gtest/gtest.h>

namespace nerith::auth {
namespace {

TEST(password, hashes_as_bcrypt_2b_with_a_fresh_salt_and_verifies) {
  auto a = hash_password("correct horse", 10);
  auto b = hash_password("correct horse", 10);
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(a.value().rfind("$2b$10$", 0), 0u) << a.value();
  // 7 characters of prefix and cost, 22 of salt and 31 of digest make 60.
  EXPECT_EQ(a.value().size(), 60u);
  EXPECT_NE(a.value(), b.value());
  EXPECT_TRUE(verify_password("correct horse", a.value()));
  EXPECT_TRUE(verify_password("correct horse", b.value()));
}

TEST(password, refuses_wrong_passwords_and_unusable_hashes) {
  // Cost 4 is the lowest bcrypt allows and keeps the test quick.
  auto h = hash_password("secret1", 4);
  ASSERT_TRUE(h.ok());
  EXPECT_FALSE(verify_password("secret2", h.value()));
  EXPECT_FALSE(verify_password("", h.value()));
  EXPECT_FALSE(verify_password("secret1", ""));
  EXPECT_FALSE(verify_password("secret1", "not-a-hash"));
  // The first 40 characters still hold the whole 29-character setting, so this exercises the
  // length comparison.
  EXPECT_FALSE(verify_password("secret1", h.value().substr(0, 40)));
  // The explicit length 9 keeps the NUL and the 'x'. Without the NUL check, crypt_r would stop
  // after "secret1" and the hash would match.
  EXPECT_FALSE(verify_password(std::string("secret1\0x", 9), h.value()));
  EXPECT_FALSE(hash_password(std::string("a\0b", 3), 4).ok());
}

TEST(password, verifies_hashes_made_by_other_bcrypt_implementations) {
  // A published bcrypt test vector, in the $2a$ and $2b$ spellings (identical for short
  // passwords): accounts moved from elsewhere must keep working.
  for (const char* stored : {"$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW",
                             "$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"}) {
    EXPECT_TRUE(verify_password("U*U", stored)) << stored;
    EXPECT_FALSE(verify_password("U*V", stored)) << stored;
  }
}

}  // namespace
}  // namespace nerith::auth
