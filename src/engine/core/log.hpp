/*
 * Passes engine messages at three levels straight to spdlog's default logger. Init has an empty
 * body, so logging works without calling it first.
 */
#pragma once
#include <spdlog/spdlog.h>

namespace eng::log {
inline void Init() {}
template <typename... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) { spdlog::info(fmt, std::forward<Args>(args)...); }
template <typename... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) { spdlog::warn(fmt, std::forward<Args>(args)...); }
template <typename... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) { spdlog::error(fmt, std::forward<Args>(args)...); }
}  // namespace eng::log
