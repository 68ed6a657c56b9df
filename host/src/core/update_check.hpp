#pragma once
// Reading the update manifest and checking a downloaded package's signature.
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace nerith::host {

/// The newer release a manifest announces for this platform.
struct update_offer {
  std::string version;
  std::string date;
  std::string body;  // release notes
  std::string url;
  std::string signature;  // Base64 of the two-line-plus signature file
};

/// Orders semantic versions ("0.3.9" < "0.3.10" < "0.4.0"); a pre-release ("-beta.2") sorts
/// before its release and after "-beta.1"; build metadata ("+5") is ignored. Text that is not
/// MAJOR.MINOR.PATCH is an error rather than "older".
result<int> compare_versions(std::string_view a, std::string_view b);

/// The offer in `manifest_text` for `platform` when it is newer than `current`; nothing when it
/// is not. Errors name what is wrong with the manifest. A package address must be https, or
/// plain http on this machine's loopback address.
result<std::optional<update_offer>> parse_update_manifest(std::string_view manifest_text,
                                                          std::string_view platform,
                                                          std::string_view current);

/// Checks `data` against `signature_b64` with the key `public_key_b64`. Both are Base64 of small
/// text files: the key file is a comment line then a key line (Base64 of "Ed", an 8-byte key id
/// and the 32-byte Ed25519 key); the signature file is a comment line then a signature line
/// (Base64 of "Ed" or "ED", the same key id and 64 signature bytes; "ED" signs the BLAKE2b-512
/// digest of the data rather than the data), optionally followed by a trusted comment and its
/// signature, which are verified too when present.
result<unit> verify_update_signature(std::string_view data, std::string_view signature_b64,
                                     std::string_view public_key_b64);

/// The platform key the manifest lists packages under for this build.
std::string_view update_platform_key();

}  // namespace nerith::host
