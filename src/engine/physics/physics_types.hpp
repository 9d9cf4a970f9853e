#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace eng {

class Collider2D;
class Rigidbody2D;
class GameObject;

// Layer masks: bit n stands for layer n.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr int kLayerCount = 32;
inline uint32_t LayerBit(int layer) { return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u; }

enum class RigidbodyType2D : int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D : int32_t { Force = 0, Impulse = 1 };

struct ContactPoint2D {
  Vec2 point;   // world
  Vec2 normal;  // points from the other collider towards the receiver
};

// What a receiver learns about a contact. "collider"/"rigidbody"/"gameObject" are the other
// side; "otherCollider"/"otherRigidbody" are the receiver's own.
struct Collision2D {
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  GameObject* gameObject = nullptr;
  std::vector<ContactPoint2D> contacts;
  // Other's centre-of-mass velocity minus the receiver's, taken before the solver ran.
  Vec2 relativeVelocity;
  int contactCount() const { return static_cast<int>(contacts.size()); }
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

}  // namespace eng
