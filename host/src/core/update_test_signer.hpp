/*
 * Produces the signed and packed inputs of the update tests in memory, with no stored key or
 * archive. A `signer` draws a key pair and a key id when it is constructed, then writes the public
 * key and its signatures as minisign-style text that is base64-encoded once more as a whole. Key
 * and signatures carry the same id, which ties them together. Setup problems are reported through
 * gtest expectations, so the helpers belong inside a running test.
 */
#pragma once
// Test helper: signs update packages the way the release tooling does, with a key made for the
// test, and builds small update packages.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace nerith::host {

/// Signs the way the release tooling does, with a key made for the test.
class signer {
 public:
  signer() {
    // This has to come before the key and random calls. It returns 1 when the library is already
    // initialised, as with a second signer, so only a negative value is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(m_pk, m_sk);
    randombytes_buf(m_key_id, sizeof m_key_id);
  }

  std::string public_key_file() const {
    // Two bytes of algorithm, eight of key id and 32 of key make 42 bytes, or 56 base64
    // characters. The key says "Ed" even when the signatures are prehashed.
    const std::string key = std::string("Ed") + bytes(m_key_id, 8) + bytes(m_pk, 32);
    return b64("untrusted comment: nerith update key\n" + b64(key) + "\n");
  }

  std::string sign(const std::string& data, bool prehashed,
                   const std::string& trusted = "timestamp:1") const {
    std::string message = data;
    // In prehashed mode the 64-byte BLAKE2b digest is signed in place of the data, and the
    // signature's tag becomes "ED" so that a verifier knows which of the two to check.
    if (prehashed) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      message = bytes(digest, sizeof digest);
    }
    const std::string sig = detached(message);
    // The second signature covers the raw first signature followed by the trusted comment, so
    // changing that comment afterwards makes it fail.
    const std::string global = detached(sig + trusted);
    return b64("untrusted comment: signature\n" +
               b64(std::string(prehashed ? "ED" : "Ed") + bytes(m_key_id, 8) + sig) +
               "\ntrusted comment: " + trusted + "\n" + b64(global) + "\n");
  }

  static std::string b64(const std::string& raw) {
    // The computed length includes the NUL: 3 raw bytes ask for 5 characters, of which 4 are kept.
    std::string out(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                      raw.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
  }

 private:
  static std::string bytes(const unsigned char* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  std::string detached(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), m_sk);
    return bytes(sig, sizeof sig);
  }

  unsigned char m_pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char m_sk[crypto_sign_SECRETKEYBYTES];
  unsigned char m_key_id[8];
};

/// One member of a test package.
struct package_member {
  std::string name;
  // For a symlink this is the target of the link, not file data.
  std::string contents;
  bool symlink = false;
};

/// A gzip-compressed tar holding `members`.
inline std::string make_update_package(const std::vector<package_member>& members) {
  // The compressed archive has to fit into this 1 MiB, so members should stay small.
  std::string out(1 << 20, '\0');
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  EXPECT_EQ(archive_write_open_memory(a, out.data(), out.size(), &used), ARCHIVE_OK);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    if (m.symlink) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, m.contents.c_str());
      archive_entry_set_perm(e, 0777);
      archive_write_header(a, e);
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0755);
      // A tar header states the size of the data after it, so the size must be set before the
      // header is written.
      archive_entry_set_size(e, static_cast<la_int64_t>(m.contents.size()));
      archive_write_header(a, e);
      archive_write_data(a, m.contents.data(), m.contents.size());
    }
    archive_entry_free(e);
  }
  // Closing flushes the end of the gzip stream into `out` and brings `used` up to date, so the
  // string may be cut to length only afterwards.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace nerith::host
