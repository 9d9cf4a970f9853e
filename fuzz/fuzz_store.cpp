// A store file damaged by the input (pairs of a 16-bit offset and a byte, written over a
// sound file of a few pages). Opening never crashes; and when the file is taken as sound,
// a write that returned is there after reopening: no write is lost.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/storage/kv_store.hpp"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_store: %s\n%s\n", what, detail.c_str());
  std::abort();
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder in memory where there is one (every write syncs), and a sound store file.
const fs::path& Dir() {
  static const fs::path dir = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("sf-fuzz-store-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

const std::string& SoundFile() {
  static const std::string bytes = [] {
    const fs::path f = Dir() / "template.db";
    {
      eng::KeyValueStore s = eng::KeyValueStore::Open(f);
      for (int i = 0; i < 60; ++i) s.SetString("key" + std::to_string(i), std::string(40, static_cast<char>('a' + i % 26)));
      s.SetInt("CurrentLevel", 4);
      s.SetFloat("PinProgress", 0.5f);
      s.Flush();
    }
    return ReadBytes(f);
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = SoundFile();
  for (size_t i = 0; i + 3 <= size && i < 3 * 64; i += 3) {
    const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
    bytes[at] = static_cast<char>(data[i + 2]);
  }
  const fs::path file = Dir() / "store.db";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Dir(), ec))
    if (e.path().filename() != "template.db") fs::remove_all(e.path(), ec);
  WriteBytes(file, bytes);
  bool wrote = false;
  {
    eng::KeyValueStore s = eng::KeyValueStore::Open(file);
    if (!s.IsPersistent()) return 0;
    wrote = s.SetInt("CurrentLevel", 5) && s.SetString("probe", "written");
  }
  if (!wrote) return 0;
  eng::KeyValueStore again = eng::KeyValueStore::Open(file);
  if (!again.RecoveredFrom().empty()) Finding("a file taken as sound was called damaged after a write", again.RecoveredFrom().string());
  if (again.GetInt("CurrentLevel") != 5 || again.GetString("probe") != "written") Finding("a write that returned was lost", "");
  return 0;
}
