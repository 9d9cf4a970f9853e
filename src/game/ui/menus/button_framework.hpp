#pragma once
// A manager that owns a list of buttons and hears which one was picked, and the press-animated
// buttons that open the chapter menu and turn the pages of a level list.
#include <memory>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/buttons.hpp"
#include "game/level/catalogue.hpp"

namespace game {

class ButtonAbstract;
class LevelButtonManager;

using DataPtr = std::shared_ptr<Data>;

class ButtonManager : public eng::Component {
 public:
  eng::Handle<eng::GameObject> content;  // its children are the buttons
  eng::Handle<ButtonManager> next, previous;
  DataPtr data;
  std::vector<eng::Handle<ButtonAbstract>> list;
  bool isInit = false;

  virtual void Clean() {}
  virtual void Init() {}
  virtual void SetUp(DataPtr d) { data = std::move(d); }
  virtual void Refresh() {}
  virtual void OnSelected(ButtonAbstract* button) { (void)button; }
  virtual void Active();
  virtual void Deactive();
  // Chains the listed buttons to each other, the last one back to the first.
  void LinkList();
  void Hide() { Deactive(); }
  void Show() { Active(); }
  bool visible() const;
};

class ButtonAbstract : public eng::Component {
 public:
  eng::Handle<ButtonManager> manager;
  eng::Handle<ButtonAbstract> next, previous;
  DataPtr data;
  bool isInit = false;

  virtual void Init(ButtonManager* m) { manager = m; isInit = true; }
  virtual void SetUp(DataPtr d) { data = std::move(d); }
  virtual void Refresh() {}
  virtual void Sfx();
  virtual void Clean() {}
  virtual void OnSelected();
};

// A tap on something locked: it shakes, and the page's "Toast" line (a child of an ancestor,
// when there is one) says why for a moment. Runs in real time; an empty `why` only shakes.
void Refuse(eng::GameObject* target, const std::string& why);

// The home screen's way into the chapter menu.
class SelectChapter : public AnimatedButton {
  SF_COMPONENT(SelectChapter)
 protected:
  void Action() override;
};

// Page arrows of a level list. The next-page arrow takes one press at a time.
class NextChapter : public AnimatedButton {
  SF_COMPONENT(NextChapter)
 public:
  eng::Handle<LevelButtonManager> levelButtonManager;
  bool isClick = false;
  // A press cut short by hiding the arrow must not keep it locked.
  void OnEnable() override;
  void OnPointerDown(eng::Vec2 at) override;
  void DoActive() override;

 protected:
  void Action() override;
};

class PreviousChapter : public AnimatedButton {
  SF_COMPONENT(PreviousChapter)
 public:
  eng::Handle<LevelButtonManager> levelButtonManager;

 protected:
  void Action() override;
};

}  // namespace game
