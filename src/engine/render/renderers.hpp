#pragma once
// Every render component: camera, shapes, sprites, meshes, lines, text and particles.
#include "engine/render/art_registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/material.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/shape_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/text_mesh.hpp"

namespace eng {

// Adds every render component type to the registry so prefab files can name them.
void RegisterRenderTypes();

}  // namespace eng
