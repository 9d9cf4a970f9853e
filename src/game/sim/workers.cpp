/*
 * Spreads work over forked child processes that each report back through a pipe, and loops on
 * write() until a whole buffer is out.
 */
#include "game/sim/workers.hpp"

#include <unistd.h>

namespace game {

std::vector<std::pair<pid_t, int>> ForkWorkers(int n, const std::function<void(int w, int fd)>& work) {
  std::vector<std::pair<pid_t, int>> kids;
  for (int w = 0; w < n; ++w) {
    int fd[2];
    if (pipe(fd) != 0) break;
    pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      work(w, fd[1]);
      close(fd[1]);
      // _exit, so the child runs none of the parent's exit handlers and flushes none of its copied
      // stdio.
      _exit(0);
    }
    close(fd[1]);
    if (pid < 0) {
      close(fd[0]);
      break;
    }
    kids.push_back({pid, fd[0]});
  }
  return kids;
}

bool WriteAll(int fd, std::string_view bytes) {
  for (size_t off = 0; off < bytes.size();) {
    ssize_t k = write(fd, bytes.data() + off, bytes.size() - off);
    if (k <= 0) return false;
    off += static_cast<size_t>(k);
  }
  return true;
}

}  // namespace game
