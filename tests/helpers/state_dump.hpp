#pragma once
// Reading a headless run's --dump-state file.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace sftest {

inline nlohmann::json ReadJsonFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str(), nullptr, false);
}

// The text of the Text component of the object at `path` in a state dump, or "".
inline std::string TextAt(const nlohmann::json& dump, const std::string& path) {
  std::function<std::string(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& o, const std::string& at) -> std::string {
    const std::string here = at + "/" + o.value("name", "");
    if (here == path)
      for (auto& c : o.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "Text") return c.value("text", "");
    if (path.rfind(here, 0) != 0) return "";
    for (auto& ch : o.value("children", nlohmann::json::array()))
      if (auto t = walk(ch, here); !t.empty()) return t;
    return "";
  };
  for (auto& r : dump["scene"]["roots"])
    if (auto t = walk(r, ""); !t.empty()) return t;
  return "";
}

}  // namespace sftest
