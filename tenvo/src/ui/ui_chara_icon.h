// The overhead marker of a chara: an icon row shown over the chara's head (or at a point of its
// own) on the row's layout, opening, shown and closing over a time, with the event marker and the
// "new" mark of the talk prompts. The UI manager makes them and keeps the live ones; the chara's
// event marker is one of them.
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
  enum State : int32_t {
    kStateNone = 0,
    kStateOpening = 1,
    kStateShown = 2,
    kStateClosing = 3,
    kStateClosed = 4,
  };
  // The time a marker takes to close when its closer gives none.
  static constexpr float kDefaultCloseTime = 0.2f;
  // ShowMarker's flag bit that makes a marker secondary.
  static constexpr int32_t kFlagSecondary = 0x4;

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
  // for an id without a row (no layout is made and the earlier row stays).
  bool Setup(int32_t id);
  // The marker's event: 426 "ev_main", 427 "ev_quest", 428 "ev_sub"; any other id hides it. Nothing
  // on an icon without an event marker (the emotions).
  void SetEventMarker(int32_t kind);
  // Whether the icon row shows the talk layout, the one that fades by distance.
  bool HasFadeDistances() const { return layout == kLayoutTalk; }
  // Such a row fades from `distance` (when above 0) to 2 beyond it; other rows keep none.
  void SetFadeStart(float distance) {
    if (distance <= 0.0f || !HasFadeDistances()) return;
    fadeDistances[0] = distance;
    fadeDistances[1] = distance + 2.0f;
  }
  // State 1; a set-up marker only.
  void Open();
  // State 3 over `time`; a marker already closing or closed keeps its course.
  void Close(float time);
  // Opening turns to shown; a shown marker with a display time closes once it is over; a closing
  // one is closed when its time has passed.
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
  bool badgeHidden = false;
  float fadeDistances[2] = {-1.0f, -1.0f};
  // Display time of a timed marker (0: until closed), then the closing time; both count up.
  float showTime = 0.0f;
  float closeTime = 0.0f;
  float elapsed = 0.0f;
};

}  // namespace tenvo::ui
