#pragma once
#include <sys/types.h>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// Forks `n` worker processes; worker w runs `work(w, fd)` with the write end of a pipe of its
// own and exits. Returns the pid and read end of each worker that started.
std::vector<std::pair<pid_t, int>> ForkWorkers(int n, const std::function<void(int w, int fd)>& work);

// Writes all of `bytes` to `fd`; false once the reader is gone.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace game
