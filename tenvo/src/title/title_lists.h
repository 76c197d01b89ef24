// The title screen's two lists: the commands (continue, new game, load game, system, exit) and the
// difficulties (very easy to nightmare) with a highlight that slides to the cursor row and opens
// to show the row's help text. The title screen opens them, switches their input and reads their
// decided row.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio.h"
#include "core/math/vrx_tween.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::ui::plugin {
class BlinkColor;
}

namespace tenvo::title {

// The command list, bound to the title layout's "main".
class TopMenu : public ui::ListMenuBase {
 public:
  enum Command : int32_t { kContinue = 0, kNewGame = 1, kLoadGame = 2, kSystem = 3, kExit = 4, kCommandCount = 5 };
  static constexpr int32_t kVisibleRows = 5;
  static constexpr float kRowPitch = 87.0f;

  class Item : public ui::ListMenuItem {
   public:
    // Takes the row item out of its layout parent; the list holds it from then on.
    Item(vrx::ui::Item* rowItem, int32_t command);
    ~Item() override;
    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    vrx::ui::Sprite* base = nullptr;
    // Owned by the base sprite's plug-ins.
    ui::plugin::BlinkColor* blink = nullptr;
    int32_t command = 0;

   private:
    vrx::ui::Item* root = nullptr;  // owned
  };

  explicit TopMenu(vrx::ui::Item* mainItem);
  ~TopMenu() override;

  // Greys continue without a newest save and starts on the command the saves suggest.
  void Open(uint32_t flags) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  bool IsFinished() const override { return false; }

  // The row of a command; null when the layout lacks it.
  Item* FindCommand(int32_t command) const;

  // The decide sound of the exit command, which the title waits on before quitting.
  vrx::audio::PlayId decideSound = vrx::audio::kNoPlayId;
};

// The difficulty list, bound to the title layout's "difficulty".
class DifficultMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 5;
  static constexpr float kRowPitch = 88.0f;
  static constexpr int32_t kNormal = 2;
  static constexpr int32_t kDifficultyCount = 5;
  static constexpr float kClosedHeight = 16.0f;
  static constexpr float kOpenHeight = 128.0f;
  static constexpr float kMoveTime = 0.1f;
  static constexpr uint32_t kHelpKeys[kDifficultyCount] = {0xC1FDC383, 0x99A07E5E, 0x73E9E4D5, 0x11D7FB1B,
                                                           0x241DA268};

  class Item : public ui::ListMenuItem {
   public:
    Item(vrx::ui::Item* rowItem, int32_t difficulty);
    ~Item() override;
    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    vrx::ui::Sprite* base = nullptr;
    int32_t difficulty = 0;

   private:
    vrx::ui::Item* root = nullptr;  // owned
  };

  // The sliding highlight over the cursor row with the row's help text.
  struct Highlight {
    vrx::ui::Item* cursor = nullptr;
    vrx::ui::Item* base = nullptr;
    vrx::ui::Text* text = nullptr;
    vrx::Tween<float> height;
    DifficultMenu* owner = nullptr;
  };

  explicit DifficultMenu(vrx::ui::Item* difficultyItem);
  ~DifficultMenu() override;

  // Always opens on normal, with the highlight on it and closed.
  void Open(uint32_t flags) override;
  // The list, then, while it takes input, the highlight.
  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  bool IsFinished() const override { return false; }

  const Highlight& GetHighlight() const { return *highlight; }

 private:
  // Starts the highlight towards the cursor row over `time`, closed and faded out.
  void MoveHighlight(float time);
  void UpdateHighlight(float dt);
  void StartOnNormal();

  Highlight* highlight = nullptr;  // owned
};

}  // namespace tenvo::title
