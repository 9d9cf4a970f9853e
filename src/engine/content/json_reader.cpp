#include "engine/content/json_reader.hpp"

namespace eng {

namespace {

// Builds the tree itself (instead of nlohmann's DOM parser) so limits stop reading at once
// and the partly read tree is there to say where a problem is.
class BoundedSax {
 public:
  BoundedSax(Json& root, const JsonLimits& lim) : root_(root), lim_(lim) {}

  bool null() { return Put(nullptr) != nullptr; }
  bool boolean(bool b) { return Put(b) != nullptr; }
  bool number_integer(Json::number_integer_t v) { return Put(v) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(v) != nullptr; }
  // Non-finite numbers never get here: the parser reports them as an overflow.
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(v) != nullptr; }
  bool string(Json::string_t& s) {
    if (s.size() > lim_.maxText) return Fail("text longer than " + std::to_string(lim_.maxText) + " bytes");
    return Put(std::move(s)) != nullptr;
  }
  bool binary(Json::binary_t&) { return Fail("binary value"); }
  bool start_object(size_t) { return Open(Json::object()); }
  bool start_array(size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& k) {
    Json* o = stack_.back();
    keys_.back() = k;
    keyOpen_.back() = true;
    if (k.size() > lim_.maxText) return Fail("key longer than " + std::to_string(lim_.maxText) + " bytes");
    if (o->size() >= lim_.maxItems) return Fail("more than " + std::to_string(lim_.maxItems) + " keys");
    // A repeated key is almost always a copy-and-paste slip; the last one would win silently.
    if (o->contains(k)) return Fail("key \"" + k + "\" appears twice");
    slot_ = &(*o)[k];
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    if (ex.id == 406) {
      // "number overflow parsing '1e999'": JSON has no infinity, so this is the only way in.
      auto q = what.find('\'');
      what = "number is not finite" + (q == std::string::npos ? std::string{} : ": " + what.substr(q));
    }
    return Fail(what);
  }

  std::string error;
  std::vector<JsonStep> Where() const {
    std::vector<JsonStep> out;
    for (size_t i = 0; i < stack_.size(); ++i) {
      const Json* c = stack_[i];
      if (c->is_object()) {
        // Between two members of the innermost object no key is being read.
        if (keys_[i].empty() || (i + 1 == stack_.size() && !keyOpen_[i])) break;
        out.push_back({keys_[i], 0});
      } else {
        bool childOpen = i + 1 < stack_.size();
        size_t n = c->size();
        out.push_back({{}, childOpen && n > 0 ? n - 1 : n});
      }
    }
    return out;
  }

 private:
  template <typename V>
  Json* Put(V&& v) {
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json* top = stack_.back();
    if (top->is_array()) {
      if (top->size() >= lim_.maxItems) {
        Fail("list longer than " + std::to_string(lim_.maxItems) + " items");
        return nullptr;
      }
      top->emplace_back(std::forward<V>(v));
      return &top->back();
    }
    *slot_ = Json(std::forward<V>(v));
    keyOpen_.back() = false;  // a container put here is read in a frame of its own
    return slot_;
  }
  bool Open(Json&& empty) {
    if (stack_.size() >= lim_.maxDepth) return Fail("nested deeper than " + std::to_string(lim_.maxDepth) + " levels");
    Json* j = Put(std::move(empty));
    if (!j) return false;
    stack_.push_back(j);
    keys_.emplace_back();
    keyOpen_.push_back(false);
    return true;
  }
  bool Close() {
    stack_.pop_back();
    keys_.pop_back();
    keyOpen_.pop_back();
    return true;
  }
  bool Fail(std::string msg) {
    if (error.empty()) error = std::move(msg);
    return false;
  }

  Json& root_;
  const JsonLimits& lim_;
  std::vector<Json*> stack_;
  std::vector<std::string> keys_;  // last key read in each open object
  std::vector<bool> keyOpen_;      // that key's value is not read yet
  Json* slot_ = nullptr;
};

// Messages may quote the input; keep them printable and valid UTF-8 for logs and JSON.
std::string Printable(std::string s) {
  for (char& c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80) c = '?';
  }
  return s;
}

}  // namespace

bool ReadJson(std::string_view text, const JsonLimits& limits, Json& out, JsonReadError& err) {
  out = Json();
  BoundedSax sax(out, limits);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const std::exception& e) {
    sax.error = e.what();
  }
  if (ok) return true;
  err.message = Printable(sax.error.empty() ? std::string("cannot read JSON") : sax.error);
  err.where = sax.Where();
  return false;
}

}  // namespace eng
