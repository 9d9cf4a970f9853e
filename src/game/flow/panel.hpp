#pragma once
// The two bases every panel derives from, and the quit confirmation.
#include "engine/core/registry.hpp"
#include "engine/ui/animator.hpp"

namespace game {

// Marker of panels the back key may address.
struct IOnBack {
  virtual ~IOnBack() = default;
};

// A full-screen panel.
class Panel : public eng::Component, public IOnBack {
 public:
  virtual void Deactive();
  virtual void SetUp();
  virtual void Refresh() {}
  virtual void Active();
  virtual void Init() = 0;
  virtual void Back() {}
  virtual void Close() {}
  virtual void OnBack() {}
  bool visible() const;
};

// A pop-up. Deactive asks its animator to close; the closing clip then calls ClosePanel (or
// OnClose), which pop-ups override to hide themselves.
class PanelInterface : public eng::Component, public eng::IAnimationEventReceiver {
 public:
  virtual void Deactive();
  virtual void ClosePanel() {}
  virtual void SetUp();
  virtual void Active();
  virtual void OnClose() {}
  bool visible() const;
  void OnAnimationEvent(const std::string& function) override;

 protected:
  // Hides the object; what overrides of ClosePanel usually do.
  void Hide();
};

// The quit confirmation, opened by the back key on the home screen.
class Exit : public Panel, public eng::IAnimationEventReceiver {
  SF_COMPONENT(Exit)
 public:
  static inline Exit* Instance = nullptr;
  eng::Handle<eng::GameObject> text;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void SetUp() override;
  void Deactive() override;
  void OnClose();
  // Leaves the app once the player's store is on disk.
  void Quit();
  void OnAnimationEvent(const std::string& function) override;
};

}  // namespace game
