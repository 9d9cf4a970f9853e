/*
 * Spawns the server binary, learns its port by polling a file the child writes, and on destruction
 * stops the child and deletes its folder. All of the start-up happens in the constructor, which
 * reports failure through running() instead of throwing, so a test checks that before it uses
 * port() or url(). Start, Kill and Stop share pid_: above zero it is a child still to be reaped,
 * and -1 means there is none.
 */
#pragma once
// A slate-fable-server of its own for one test: a fresh database in a temporary folder, a
// free loopback port, stopped (SIGTERM, then SIGKILL) when the object goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "postgres_db.hpp"

extern char** environ;

namespace sftest {

inline std::filesystem::path FreshFolder(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() /
             ("sf-" + tag + "-" + std::to_string(::getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs `argv` and waits for it; returns its exit code (-1 when it could not start).
inline int RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A process ended by a signal has no exit code, so it gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> extra = {}, std::string dbArg = "")
      : dir_(FreshFolder("server")), dbArg_(dbArg.empty() ? db().string() : std::move(dbArg)) {
    Start(std::move(extra));
  }
  ~ServerProcess() {
    // The server must be gone before the folder that can hold its database is removed.
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Tells whether a child is still to be reaped; one that exited by itself counts as running until
  // Kill or Stop.
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::filesystem::path db() const { return dir_ / "server.db"; }
  // `slate-fable-server config set KEY VALUE` on this server's database.
  int ConfigSet(const std::string& key, const std::string& value) const {
    return RunProcess({SF_SERVER_BIN, "--db", dbArg_, "config", "set", key, value});
  }
  // Kills the server at once, as a crash would.
  void Kill() {
    // Needed as a guard: kill() with -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Up to 200 waits of 10 ms, so about two seconds for a clean exit before SIGKILL.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  void Start(std::vector<std::string> extra) {
    const auto portFile = dir_ / "port";
    std::vector<std::string> argv{SF_SERVER_BIN, "--listen", "127.0.0.1", "--port", "0", "--port-file", portFile.string(), "--db", dbArg_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
      return;
    }
    // Up to 500 waits of 10 ms, about five seconds. A missing or empty file leaves p at 0 and the
    // polling goes on.
    for (int i = 0; i < 500 && port_ == 0; ++i) {
      std::ifstream in(portFile);
      int p = 0;
      if (in >> p && p > 0) port_ = p;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (port_ == 0) Stop();
  }

  // Declared before dbArg_ because the constructor calls db(), which reads dir_, to initialise
  // dbArg_.
  std::filesystem::path dir_;
  std::string dbArg_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace sftest
