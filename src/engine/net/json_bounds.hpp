#pragma once
// Reading JSON that came over the network: the text is measured before it is parsed, so a
// deep or huge document is refused without building it. Header-only (the server uses it too).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng::net {

struct JsonLimits {
  size_t maxBytes = 256 * 1024;
  int maxDepth = 8;         // nested arrays and objects
  size_t maxItems = 4096;   // values of every array and object together
};

// True when `text` stays inside the limits (it may still not be valid JSON).
inline bool WithinJsonLimits(std::string_view text, const JsonLimits& lim) {
  if (text.size() > lim.maxBytes) return false;
  int depth = 0;
  size_t items = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > lim.maxDepth) return false;
        break;
      case ']':
      case '}': --depth; break;
      case ',':
        if (++items > lim.maxItems) return false;
        break;
      default: break;
    }
  }
  return true;
}

// The parsed document, or nothing when it is over the limits or not JSON. Never throws.
inline std::optional<nlohmann::json> ReadJson(std::string_view text, const JsonLimits& lim = {}) {
  if (!WithinJsonLimits(text, lim)) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// True for a segment we are willing to put into a path or a body: [A-Za-z0-9._-]{1,64},
// except "." and "..", which a proxy on the way could read as path steps.
inline bool IsSafeSegment(std::string_view s) {
  if (s.empty() || s.size() > 64 || s == "." || s == "..") return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// `s` for one path segment: every byte but A-Z a-z 0-9 - . _ ~ as %XX. Checked segments pass
// through unchanged; this is the second guard, should a check ever let more through.
inline std::string PercentEncode(std::string_view s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace eng::net
