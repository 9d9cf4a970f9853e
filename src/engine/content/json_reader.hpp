#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.hpp"

namespace eng {

// Bounds applied while the text is read, before any tree exists, so a hostile file
// cannot make the reader build something huge or deep.
struct JsonLimits {
  size_t maxDepth = 80;     // nested lists and objects
  size_t maxText = 4096;    // bytes of a string or key
  size_t maxItems = 4096;   // items of a list, keys of an object
};

// One step from the document to the value being read when reading stopped.
struct JsonStep {
  std::string key;  // empty for a list item
  size_t index = 0;
  bool isIndex() const { return key.empty(); }
};

struct JsonReadError {
  std::string message;
  std::vector<JsonStep> where;
};

// Parses `text` into `out`. On failure returns false, fills `err` and leaves in `out` what
// was read so far (so the caller can name the place). Never throws.
bool ReadJson(std::string_view text, const JsonLimits& limits, Json& out, JsonReadError& err);

}  // namespace eng
