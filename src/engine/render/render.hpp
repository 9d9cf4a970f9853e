#pragma once
// The render module in one include: components, the render system and the screen mapping.
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/viewport.hpp"
