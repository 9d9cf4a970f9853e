/*
 * Turns bytes from OpenSSL into printable text: digests and random ids become two hex digits a
 * byte, random codes one character a byte. A digest or random source that fails throws, so a
 * caller gets no partly filled string. The text comparison needs no library and visits every byte
 * once the lengths agree.
 */
#include "crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace sfs {

namespace {
std::string Hex(const unsigned char* p, size_t n) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}
}  // namespace

std::string Sha256Hex(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) throw std::runtime_error("sha-256 failed");
  return Hex(md, len);
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
  return Hex(raw.data(), raw.size());
}

std::string RandomCode(size_t length) {
  // 32 letters and digits without 0/O and 1/I: easy to read off one screen and type on another.
  static const char* kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::vector<unsigned char> raw(length);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
  std::string out;
  // 256 is a multiple of 32, so each character stands for exactly 8 byte values and none is
  // favoured; another alphabet size could skew this.
  for (unsigned char b : raw) out += kAlphabet[b % 32];
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace sfs
