#pragma once
// Password hashing with bcrypt ($2b$), the format hosted accounts are stored in, so an
// account can move between the local cloud and a hosted project.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nerith::auth {

/// Lowest work factor we issue; each step doubles the cost of guessing.
inline constexpr int k_bcrypt_cost = 10;

/// Hashes a password with a fresh random salt; an error text if the system refuses.
common::result<std::string, std::string> hash_password(std::string_view password,
                                                       int cost = k_bcrypt_cost);
/// True when the password matches the stored hash (compared in constant time).
bool verify_password(std::string_view password, std::string_view stored_hash);

}  // namespace nerith::auth
