#pragma once
// Runs sf_test_helper as a child process whose standard output the test reads (kill tests).
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace test_helpers {

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// sf_test_helper <cmd> <file> <first>; pid -1 when it could not be started.
inline Child SpawnHelper(const std::string& file, int first, std::string cmd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  std::string exe = SF_TEST_HELPER, path = file, from = std::to_string(first);
  char* argv[] = {exe.data(), cmd.data(), path.data(), from.data(), nullptr};
  Child c;
  // A loaded machine can refuse a spawn for a moment; that is not what these tests are about.
  int rc = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    rc = posix_spawn(&c.pid, exe.c_str(), &fa, nullptr, argv, environ);
    if (rc != EAGAIN && rc != ENOMEM) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (rc != 0) {
    std::fprintf(stderr, "posix_spawn failed: %s\n", std::strerror(rc));
    c.pid = -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  c.out = fds[0];
  return c;
}

inline std::string ReadAll(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

}  // namespace test_helpers
