// The update test's signing tool: makes a key pair for one test run and signs packages with it
// in the format the updater checks (the same one the release tooling writes).
//   nerith_update_sign keygen <secret-key-file>   prints the public key (Base64 of the key file)
//   nerith_update_sign sign <secret-key-file> <package>   prints the signature (Base64)
#include <sodium.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string b64(const std::string& raw) {
  std::string out(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The secret file holds the 8-byte key id, then the 64-byte secret key (which ends with the
// public key).
constexpr std::size_t k_id = 8;

int keygen(const char* secret_path) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  unsigned char id[k_id];
  crypto_sign_keypair(pk, sk);
  randombytes_buf(id, sizeof id);
  std::ofstream out(secret_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(id), sizeof id);
  out.write(reinterpret_cast<const char*>(sk), sizeof sk);
  if (!out) return 1;
  const std::string key = std::string("Ed") + std::string(reinterpret_cast<char*>(id), k_id) +
                          std::string(reinterpret_cast<char*>(pk), sizeof pk);
  std::cout << b64("untrusted comment: nerith update test key\n" + b64(key) + "\n") << "\n";
  return 0;
}

int sign(const char* secret_path, const char* package_path) {
  const std::string secret = read_file(secret_path);
  if (secret.size() != k_id + crypto_sign_SECRETKEYBYTES) return 1;
  const std::string data = read_file(package_path);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), reinterpret_cast<const unsigned char*>(secret.data() + k_id));
  const std::string line = std::string("Ed") + secret.substr(0, k_id) +
                           std::string(reinterpret_cast<char*>(sig), sizeof sig);
  std::cout << b64("untrusted comment: signature from the update test\n" + b64(line) + "\n")
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "keygen" && argc == 3) return keygen(argv[2]);
  if (verb == "sign" && argc == 4) return sign(argv[2], argv[3]);
  std::cerr << "usage: nerith_update_sign keygen <secret> | sign <secret> <package>\n";
  return 2;
}
