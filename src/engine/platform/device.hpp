#pragma once
// Services of the device the game runs on, behind one interface so that another platform is
// a new implementation. Everything here is called on the main thread.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace eng {

class DeviceServices {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  virtual ~DeviceServices() = default;
  // 32 lower-case hex digits naming this install of the app; the same on every run.
  virtual std::string DeviceId() = 0;
  virtual std::string PackageId() const = 0;
  virtual std::string ProductName() const = 0;
  virtual std::string Version() const = 0;  // dotted numbers, "1.0.0"
  // False when the device knows it has no network (or the run was started offline).
  virtual bool Reachable() = 0;
  // Opens an https link in the browser or store; anything else is refused (false).
  virtual bool OpenLink(const std::string& url) = 0;
  // Buzzes for `milliseconds` where the device can; the caller checks the player's switch.
  virtual void Vibrate(int milliseconds) = 0;
  // The player's preferred language and region, "en-US" or "en"; "en" when unknown.
  virtual std::string Locale() = 0;
  // The wall clock (dates of offers and reminders), never used for play.
  virtual WallTime Now() = 0;
};

// The desktop back end: systemd's machine id, GIO's network monitor and SDL.
class DesktopDevice : public DeviceServices {
 public:
  struct Options {
    // Where the install id is kept when the machine id is not used; empty: kept in memory.
    std::filesystem::path dataDir;
    // Use the machine id seen through the app's own key; false for a data folder that is
    // one of several players on this machine (each folder then has an install id of its own).
    bool useMachineId = true;
    bool offline = false;
    // Links are only logged (headless runs and tests must not start a browser).
    bool openLinks = true;
    // The wall clock starts here and moves with the engine's real time.
    std::optional<WallTime> now;
  };
  explicit DesktopDevice(Options o);
  std::string DeviceId() override;
  std::string PackageId() const override;
  std::string ProductName() const override;
  std::string Version() const override;
  bool Reachable() override;
  bool OpenLink(const std::string& url) override;
  void Vibrate(int milliseconds) override;
  std::string Locale() override;
  WallTime Now() override;
  int vibrations() const { return vibrations_; }
  const std::string& lastLink() const { return lastLink_; }

 private:
  Options opts_;
  std::string id_;
  int vibrations_ = 0;
  std::string lastLink_;
};

// A random id of 32 hex digits kept in dataDir/install-id (created on first use, written by
// atomic rename); a fresh one each call when the folder cannot hold it.
std::string InstallId(const std::filesystem::path& dataDir);
// Writes `text` to `file` with mode 0600 through a temporary file and a rename, so a reader
// sees the old or the new content, never a part. False (and logged) on failure.
bool WritePrivateFile(const std::filesystem::path& file, const std::string& text);
// 32 hex digits from the system's random source.
std::string RandomHex(size_t bytes = 16);

// The device of this run (a DesktopDevice without a data folder until one is installed).
DeviceServices& Device();
void SetDevice(std::unique_ptr<DeviceServices> d);  // null: back to the default

}  // namespace eng
