/*
 * Answers the game's questions about the desktop it runs on: an id, reachability, locale, clock,
 * and links to open. Device() hands out one shared instance, building a default on first use
 * unless SetDevice has put another in place. The id comes from the machine where that works, else
 * from a file saved through WritePrivateFile, and is then held for the life of the object. Systemd
 * and GIO are build options; without them the code falls back instead of failing.
 */
#include "engine/platform/device.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"

#ifdef SF_HAVE_SYSTEMD
#include <systemd/sd-id128.h>
#endif
#ifdef SF_HAVE_GIO
#include <gio/gio.h>
#endif

#ifndef SF_PACKAGE_ID
#define SF_PACKAGE_ID "org.slatefable.game"
#endif
#ifndef SF_VERSION
#define SF_VERSION "0.0.0"
#endif
#ifndef SF_PRODUCT_NAME
#define SF_PRODUCT_NAME "Slate Fable"
#endif

namespace eng {

namespace {

bool IsHexId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Empty without systemd or when the call fails; DeviceId then turns to InstallId.
std::string MachineAppId() {
#ifdef SF_HAVE_SYSTEMD
  // The app's own key: the machine id itself never leaves the machine.
  const sd_id128_t kApp = {.bytes = {0x5f, 0x0a, 0x3c, 0x91, 0x7e, 0x24, 0x4b, 0xd8, 0x9a, 0x61, 0x0e, 0xc2, 0x77, 0x13, 0x58, 0xb4}};
  sd_id128_t id;
  if (sd_id128_get_machine_app_specific(kApp, &id) == 0) {
    char text[SD_ID128_STRING_MAX];
    return sd_id128_to_string(id, text);
  }
#endif
  return {};
}

std::unique_ptr<DeviceServices>& Installed() {
  static std::unique_ptr<DeviceServices> d;
  return d;
}

}  // namespace

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    // An error or an interrupted call ends the loop; got then marks where random_device takes
    // over, so the string is still filled to its full length.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < bytes) {
    std::random_device rd;
    for (size_t i = got; i < bytes; ++i) raw[i] = static_cast<char>(rd());
  }
  static const char* kHex = "0123456789abcdef";
  std::string out;
  // Unsigned matters: the byte 0xA7 must shift down to 10, not to a negative index, to give "a7".
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool WritePrivateFile(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Beside the target, so the rename stays within one file system and can replace the old file in
  // one step.
  const std::filesystem::path tmp = file.string() + ".tmp-" + RandomHex(4);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    log::Warn("cannot write {}: {}", file.string(), std::strerror(errno));
    return false;
  }
  size_t off = 0;
  bool ok = true;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n <= 0) {
      ok = false;
      break;
    }
    off += static_cast<size_t>(n);
  }
  // Flushed before the rename, so the final name is not given to data a crash could still lose.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) {
    log::Warn("cannot write {}: {}", file.string(), std::strerror(errno));
    ::unlink(tmp.c_str());
  }
  return ok;
}

std::string InstallId(const std::filesystem::path& dataDir) {
  if (dataDir.empty()) return RandomHex();
  const auto file = dataDir / "install-id";
  std::ifstream in(file);
  std::string id;
  if (in && std::getline(in, id) && IsHexId(id)) return id;
  id = RandomHex();
  // A failed save is not fatal: this id is still returned, but the next call makes another.
  WritePrivateFile(file, id + "\n");
  return id;
}

DesktopDevice::DesktopDevice(Options o) : opts_(std::move(o)) {}

std::string DesktopDevice::DeviceId() {
  if (!id_.empty()) return id_;
  if (opts_.useMachineId) id_ = MachineAppId();
  // With no data folder InstallId makes a new id each call; keeping it in id_ is what makes
  // repeated calls agree.
  if (id_.empty()) id_ = InstallId(opts_.dataDir);
  return id_;
}

std::string DesktopDevice::PackageId() const { return SF_PACKAGE_ID; }
std::string DesktopDevice::ProductName() const { return SF_PRODUCT_NAME; }
std::string DesktopDevice::Version() const { return SF_VERSION; }

bool DesktopDevice::Reachable() {
  if (opts_.offline) return false;
#ifdef SF_HAVE_GIO
  if (GNetworkMonitor* m = g_network_monitor_get_default()) return g_network_monitor_get_network_available(m);
#endif
  return true;
}

bool DesktopDevice::OpenLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() > 2048 || url.find_first_of(" \n\r\t\"'") != std::string::npos) {
    log::Warn("not opening a link that is not a plain https address");
    return false;
  }
  lastLink_ = url;
  if (!opts_.openLinks) {
    log::Info("link {}", url);
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    log::Warn("cannot open {}: {}", url, SDL_GetError());
    return false;
  }
  return true;
}

void DesktopDevice::Vibrate(int milliseconds) {
  // No vibrator on the desktop; counted so the switch can be checked.
  ++vibrations_;
  spdlog::debug("vibrate {} ms", milliseconds);
  Trace::Event("vibrate", [&] { return Json{{"ms", milliseconds}}; });
}

std::string DesktopDevice::Locale() {
  std::string out = "en";
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    if (list[0].language) {
      out = list[0].language;
      if (list[0].country) out += std::string("-") + list[0].country;
    }
    SDL_free(list);
  }
  return out;
}

DeviceServices::WallTime DesktopDevice::Now() {
  if (!opts_.now) return std::chrono::system_clock::now();
  // Before a runtime exists the clock stands at the chosen start; a realTime of 90.5 puts it 90.5
  // seconds later.
  const double real = Runtime::Exists() ? Runtime::Get().clock.realTime : 0.0;
  return *opts_.now + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(real));
}

DeviceServices& Device() {
  auto& d = Installed();
  if (!d) d = std::make_unique<DesktopDevice>(DesktopDevice::Options{.dataDir = {}, .useMachineId = true, .offline = false, .openLinks = false, .now = {}});
  return *d;
}

// Destroys the old device, so a reference taken from Device() earlier must not be used afterwards.
void SetDevice(std::unique_ptr<DeviceServices> d) { Installed() = std::move(d); }

}  // namespace eng
