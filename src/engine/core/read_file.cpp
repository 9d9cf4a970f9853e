#include "engine/core/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

std::string ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  // Non-blocking, so opening a FIFO with no writer returns at once; fstat then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return path + ": cannot open: " + std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return path + ": cannot read: " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (size > maxBytes)
    return path + ": too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")";
  // One byte more than allowed, so a file that grew since fstat is still caught.
  out.resize(static_cast<size_t>(size) + 1);
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return path + ": cannot read: " + std::strerror(errno);
    }
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) {
    out.clear();
    return path + ": too large (more than " + std::to_string(maxBytes) + " bytes)";
  }
  out.resize(got);
  return {};
}

}  // namespace eng
