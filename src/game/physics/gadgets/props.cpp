/*
 * Turns collisions into sound and impact feedback, and keeps the looks of simple props up to date.
 * The props share no state: each collision handler applies its own test, by energy, speed or tag,
 * and stays silent when it fails. ColorObjectController can tag its object "Ground", which is one
 * of the tags BlockController listens for, so a coloured shape can make a block clack.
 */
#include "game/physics/gadgets/props.hpp"

#include <algorithm>

#include "engine/audio/clip_library.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"

namespace game {

namespace {
// Without a SoundManager the clack is skipped, so props also work in a scene that has no sound.
void Clack() {
  if (auto* s = SoundManager::Instance) s->ObjVObj();
}
}  // namespace

const eng::ComponentType& PhysicBlock::Type() {
  static eng::ComponentType& t = eng::Describe<PhysicBlock>("PhysicBlock")
                                     .Field("rb", &PhysicBlock::rb)
                                     .Field("threshold", &PhysicBlock::threshold, 0, 1e7)
                                     .type();
  return t;
}

void PhysicBlock::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
  if (impactSFXs.empty()) impactSFXs = {eng::ClipLibrary::Get("impact_2"), eng::ClipLibrary::Get("impact_3")};
}

void PhysicBlock::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (!rb) return;
  const float v = col.relativeVelocity.Length();
  // With the default threshold of 800, a block of mass 4 struck at 20 gives exactly 800 and stays
  // quiet; at 21 it gives 882 and thuds. Only the block's own mass counts, not that of what it
  // hits.
  if (0.5f * rb->mass * v * v <= threshold) return;
  ++hits_;
  gadget::RandomSfx(impactSFXs, 0.8f);
  gadget::Shake(0.09f, 0.05f);
  // A collision may carry no contact points; the puff then appears at the body's position.
  gadget::Impact(col.contacts.empty() ? rb->position() : col.contacts.front().point);
}

const eng::ComponentType& Sphere::Type() {
  static eng::ComponentType& t = eng::Describe<Sphere>("Sphere").Field("mask", &Sphere::mask).type();
  return t;
}

void Sphere::Awake() {
  transform()->SetLocalRotation(0);
  // Measured after the rotation is reset, so a tilt at the start does not enter the offset of a
  // mask that is a child. It runs from mask to sphere, which is why Update subtracts it: with an
  // offset of (0.2, -0.4), a sphere at (5, 1) puts the mask at (4.8, 1.4).
  if (mask) offsetPos = transform()->position() - mask->transform().position();
}

void Sphere::Update() {
  if (!mask) return;
  mask->transform().SetPosition(transform()->position() - offsetPos);
  // Position and angle are set in world space each frame, so the sphere's rolling does not carry
  // the mask round.
  mask->transform().SetEulerAngles(defaultAngle);
}

const eng::ComponentType& StickController::Type() {
  static eng::ComponentType& t = eng::Describe<StickController>("StickController")
                                     .Field("_rigid", &StickController::_rigid)
                                     .Field("minBreak", &StickController::minBreak, 0, 1000)
                                     .type();
  return t;
}

void StickController::Awake() {
  if (!_rigid) _rigid = GetComponent<eng::Rigidbody2D>();
}

void StickController::OnCollisionEnter2D(const eng::Collision2D& col) {
  // The speed it struck at: by the time a contact is reported the hit has already slowed it.
  f = col.relativeVelocity.Length();
  if (f > minBreak) Clack();
}

const eng::ComponentType& BlockController::Type() {
  static eng::ComponentType& t = eng::Describe<BlockController>("BlockController").type();
  return t;
}

void BlockController::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (col.gameObject && (col.gameObject->CompareTag("Block") || col.gameObject->CompareTag("Ground"))) Clack();
}

const eng::ComponentType& ColorObjectController::Type() {
  static eng::ComponentType& t = eng::Describe<ColorObjectController>("ColorObjectController")
                                     .Field("spriteRenderer", &ColorObjectController::spriteRenderer)
                                     .Field("color", &ColorObjectController::color, 0, 5)
                                     .Field("isCircle", &ColorObjectController::isCircle)
                                     .type();
  return t;
}

void ColorObjectController::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<eng::SpriteRenderer>();
  ChangeColor(color);
}

void ColorObjectController::ChangeColor(int cl) {
  // Clamping keeps the index inside the six entries of listColor: 9 becomes 5 (orange) and -1
  // becomes 0 (brown).
  color = std::clamp(cl, 0, 5);
  if (spriteRenderer) spriteRenderer->color = listColor[static_cast<size_t>(color)];
  if (color != static_cast<int>(ObjectColor::brown) && !isCircle) gameObject()->SetTag("Ground");
}

}  // namespace game
