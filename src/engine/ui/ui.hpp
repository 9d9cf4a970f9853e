#pragma once
// The UI module in one include: widgets, layout, pointer routing, animators and skeletons.
#include "engine/ui/animator.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/clips.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/pointer_events.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/skeleton_animation.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_system.hpp"
