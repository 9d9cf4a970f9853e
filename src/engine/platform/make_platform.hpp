#pragma once
#include <memory>

#include "engine/app/app.hpp"

namespace eng {

// The back end the options ask for: a window; headless with a screenshot, the software
// canvas; headless otherwise, the base platform that draws nothing. Null when a window was
// asked for and none could be opened (the error is logged).
std::unique_ptr<Platform> MakePlatform(const AppOptions& options);

}  // namespace eng
