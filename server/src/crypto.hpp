#pragma once
#include <string>
#include <string_view>

namespace sfs {

// Lower-case hex of SHA-256 over `text`.
std::string Sha256Hex(std::string_view text);
// `bytes` random bytes from the system, as hex.
std::string RandomHex(size_t bytes);
// `length` random characters of an unambiguous upper-case alphabet of 32.
std::string RandomCode(size_t length);
// Compares without stopping at the first difference.
bool SameText(std::string_view a, std::string_view b);

}  // namespace sfs
