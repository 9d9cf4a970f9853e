#pragma once
#include <cstddef>
#include <string>

namespace eng {

// Reads a whole file that comes from outside (a level, a script, a settings file) into
// `out`. Only a regular file of at most `maxBytes` is read, and its size is checked before
// anything is read: a FIFO, a device such as /dev/zero or a folder is refused at once and
// never blocks. Returns "" or "<path>: why", one line fit for the user.
std::string ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out);

}  // namespace eng
