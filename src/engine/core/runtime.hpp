#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/time/routine.hpp"
#include "engine/time/time.hpp"
#include "engine/time/tween.hpp"

namespace eng {

// A part of the engine that takes part in the frame (physics, input, animators, render).
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void FrameBegin() {}                 // input and platform events
  virtual void ServicesPhase() {}              // answers handed over to the main thread
  virtual void PhysicsStep(float dt) {}        // one world step
  virtual void AfterPhysicsStep() {}           // queued contact and trigger events
  virtual void LatePhase(float gameDt, float realDt) {}  // animators and the like
  virtual void FrameEnd() {}                   // after deferred destroys (render)
  virtual void BeforeSceneClear() {}
};

// The running engine: one at a time, made current when constructed.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Get();
  static bool Exists();

  // One frame of realDt seconds of real time, in the fixed order of the engine.
  void Frame(float realDt);

  template <typename T>
  T& Sub() {
    for (auto& s : subsystems_)
      if (auto* p = dynamic_cast<T*>(s.get())) return *p;
    auto p = std::make_unique<T>();
    T& ref = *p;
    subsystems_.push_back(std::move(p));
    return ref;
  }
  template <typename T>
  T* FindSub() const {
    for (auto& s : subsystems_)
      if (auto* p = dynamic_cast<T*>(s.get())) return p;
    return nullptr;
  }
  void AddSub(std::unique_ptr<Subsystem> s) { subsystems_.push_back(std::move(s)); }

  Scene scene;
  Clock clock;
  Scheduler scheduler;
  TweenManager tweens;
  Random random;
  // Draws that only change how things look or sound (particles, clip choice), kept apart so
  // that adding an effect never changes how a level plays out.
  Random cosmeticRandom{0x5EEDu};

 private:
  std::vector<std::unique_ptr<Subsystem>> subsystems_;
};

inline Scene& CurrentScene() { return Runtime::Get().scene; }

}  // namespace eng
