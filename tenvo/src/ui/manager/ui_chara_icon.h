// The overhead marker of a chara: an icon row shown over the chara's head (or at a point of its
// own) on the row's layout, fading in while its intro clip plays, staying on its loop clip or
// dismissing itself, and fading out, with the event marker and the "new" mark of the talk
// prompts. The UI manager makes them and keeps the live ones; the chara's event marker is one.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}
namespace tenvo::fieldmap {
class LookPoint;
}

namespace tenvo::ui {

class CharaIcon {
 public:
  // Opening fades in and waits out the intro clip; shown plays the loop clip (or closes at once
  // without the loop bit); closing fades out; a closed icon is deleted by its owner.
  enum State : int32_t {
    kStateNone = 0,
    kStateOpening = 1,
    kStateShown = 2,
    kStateClosing = 3,
    kStateClosed = 4,
  };
  static constexpr float kFadeInTime = 0.2f;
  // The fade-out of an emotion balloon, and of every other icon.
  static constexpr float kEmotionFadeOutTime = 0.2f;
  static constexpr float kFadeOutTime = 0.1f;
  // Show's flag bits: stay on the loop clip, play no sound, put the icon on the chara's portrait
  // screen (which also makes a marker secondary, replaced only by another such), follow the head.
  static constexpr int32_t kFlagLoop = 0x1;
  static constexpr int32_t kFlagSilent = 0x2;
  static constexpr int32_t kFlagSecondary = 0x4;
  static constexpr int32_t kFlagFollowHead = 0x8;
  // The render layers of the portrait screens: this plus the screen index.
  static constexpr int32_t kPortraitLayerBase = 500;

  CharaIcon() = default;
  CharaIcon(const CharaIcon&) = delete;
  CharaIcon& operator=(const CharaIcon&) = delete;
  // A marker that is still its look point's marker leaves the point first; the layout goes.
  ~CharaIcon();

  // One row of the icon table: the id users ask for, its resident layout, the clip played at
  // set-up and the one it loops on when it stays, its scale and y offset on a portrait screen, the
  // sound it is shown with (0 none) and its layout groups (0x800 is added).
  struct IconParam {
    int32_t id;
    int32_t layout;
    const char* introClip;
    const char* loopClip;
    float scale;
    float yOffset;
    int32_t se;
    uint32_t group;
  };
  // The row of an id; null for 11-21 and anything above 41 or below 0.
  static const IconParam* FindIconParam(int32_t id);
  // The map icon ids of the event markers.
  static constexpr int32_t kEventMarkerMain = 426;
  static constexpr int32_t kEventMarkerQuest = 427;
  static constexpr int32_t kEventMarkerSub = 428;

  // Takes the icon row of the id and makes its layout instance, playing the row's intro clip; false
  // for an id without a row (no layout is made and the earlier row stays). The chara, look point
  // and head following are cleared either way.
  bool Setup(int32_t id);
  // An emotion balloon (or any row) over the chara: set up, placed at the head plus `offset` at
  // `scale`, opened with the flag bits above, its row's sound played unless silent. False for an
  // id without a row.
  bool Show(int32_t id, chara::Actor* actor, const vmath::Vector3& offsetFromHead, float scale, int32_t flags);
  // The marker's event: 426 "ev_main", 427 "ev_quest", 428 "ev_sub"; any other id hides it. Nothing
  // on an icon without an event marker (the emotions).
  void SetEventMarker(int32_t kind);
  // Whether the icon row shows the talk layout, the one that fades by distance.
  bool HasFadeDistances() const { return layout == kLayoutTalk; }
  // Such a row's root fades out from `distance` (when above 0) to 2 beyond it; other rows keep none.
  void SetFadeStart(float distance);
  // Places the root at a point of the world at once.
  void PlaceAt(const vmath::Vector3& point);
  // State 1 with the loop bit; a set-up marker only.
  void Open(bool stays);
  // Dismisses the icon (state 3); one already closing or closed keeps its course.
  void Close();
  // One step of the state machine, then the head following: hidden while the chara is culled.
  void Update(float dt);
  // Not yet closing or closed.
  bool IsActive() const { return state == kStateOpening || state == kStateShown; }
  bool IsClosed() const { return state == kStateClosed; }

  // The layout of the prompts over NPCs and look points.
  static constexpr int32_t kLayoutTalk = 11;

  const IconParam* row = nullptr;
  // The row's layout instance (owned) and its event marker and "new" mark (talk layout only).
  vrx::ui::Layout* instance = nullptr;
  vrx::ui::Item* evMarker = nullptr;
  vrx::ui::Item* newMark = nullptr;
  int32_t iconId = -1;
  // The resident layout of the icon row; -1 before a row is taken.
  int32_t layout = -1;
  int32_t state = kStateNone;
  int32_t eventMarkerKind = -1;
  // The chara the marker is bound to (not owned) and its id, which outlives the binding.
  chara::Actor* chara = nullptr;
  uint32_t chrId = 0xFFFF;
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  vmath::Vector3 offset{0.0f, 0.0f, 0.0f};
  // The look point the marker stands over (not owned); the point unbinds it when it lets go.
  fieldmap::LookPoint* lookPoint = nullptr;
  bool followHead = false;
  bool secondary = false;
  // Stays on its loop clip after the intro; shown as an emotion (the longer fade-out); placed on a
  // portrait screen.
  bool loop = false;
  bool emotion = false;
  bool onPortraitScreen = false;
  bool badgeHidden = false;
  float fadeDistances[2] = {-1.0f, -1.0f};
  // Set on a change of state: the new state's first frame is still to run.
  bool stateEntered = false;

 private:
  void ChangeState(int32_t next);
  // The root's alpha, faded or at once; nothing without a layout.
  vrx::ui::Item* Root() const;
  void StepOpening();
  void StepShown();
  void StepClosing();
  // Puts the root on the render layer of a portrait screen and the layout on its camera.
  void UseScreen(int32_t screen);
};

}  // namespace tenvo::ui
