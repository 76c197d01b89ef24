// The note shortcut panel beside the field's minimap: while the player holds the note-shortcut
// action it turns out its four arms, one per notebook page, and a page's action opens the notebook
// there; the first-person toggle works from it too. The field reaches it through its
// NoteShortcutLink, which the application installs while the panel exists.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::notemenu {

class NoteShortcut {
 public:
  static constexpr int32_t kStateHidden = 0;
  static constexpr int32_t kStateShowing = 1;
  static constexpr int32_t kStateShown = 2;
  static constexpr int32_t kStateHiding = 3;
  static constexpr int32_t kLayoutId = 29;
  static constexpr uint32_t kLayoutGroupMask = 0x801;
  // The pivot's angle while the arms are folded away (-70 degrees).
  static constexpr float kFoldedAngle = -1.2217305f;
  static constexpr float kTurnTime = 0.2f;
  static constexpr int32_t kTurnEasing = 2;
  // The arms in the order up, down, left, right.
  static constexpr int32_t kArmCount = 4;

  // Creates layout 29 (visible) and finds its items; a missing item stays null and is logged.
  NoteShortcut();
  // Releases the layout.
  ~NoteShortcut();
  NoteShortcut(const NoteShortcut&) = delete;
  NoteShortcut& operator=(const NoteShortcut&) = delete;

  // One frame: the arms' colours outside the hidden state, then one step of the panel.
  // `pauseFlags` are the application's (bit 0 stops the panel's input).
  void Update(float dt, uint32_t pauseFlags);
  // From the hidden state only: the panel turns out.
  void RequestShow();
  // False in the hidden state; true in the hiding state (the turn goes on); else the panel
  // starts hiding and answers true.
  bool RequestHide();
  // A map load: the panel hidden at once, its pivot folded, a pending show dropped.
  void Reset();
  int32_t GetState() const { return state_; }
  // Whether the pivot's turn of a show or a hide is still running.
  bool IsTurning() const;

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* arms[kArmCount] = {};

 private:
  void EnterHidden();
  void StartTurn(float angle);
  void UpdateArmColors();
  void ReadInput(uint32_t pauseFlags);

  int32_t state_ = kStateHidden;
  bool showRequested_ = false;
  // The turn's own clock, which ends a show or a hide also without a pivot.
  float turnElapsed_ = 0.0f;
};

inline constexpr char kMessageNoShortcutItem[] = "notemenu: the note shortcut layout has no item \"%s\"";

}  // namespace tenvo::notemenu
