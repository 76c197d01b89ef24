// The orbment screen's 3D orbment: chara 65400 with its slot bases, quartz, locks, lines, cursors
// and cover as attach objects, drawn by an off-screen screen onto the layout sprite "sprite" under
// "orbment", faded on a change of character, tilted by stick B and the mouse, with a cursor that
// moves between the six slots (campmenu_orbment_view_cursor.cpp). The orbment screen and the shop
// each own one and step it after their own state.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Layout;
}
namespace tenvo::chara {
class Actor;
}

namespace tenvo::campmenu {

class OrbmentView {
 public:
  static constexpr uint32_t kNoChara = 0xFFFF;
  static constexpr uint32_t kOrbmentChrId = 65400;
  static constexpr int32_t kSlotCount = 6;

  OrbmentView();
  ~OrbmentView();
  OrbmentView(const OrbmentView&) = delete;
  OrbmentView& operator=(const OrbmentView&) = delete;

  // The chara loader's callback for the orbment chara: loads its attach objects.
  void LoadParts(chara::Actor* actor);
  // Keeps the owner's layout and finds "orbment", "sprite" and "name" in it.
  void SetLayout(vrx::ui::Layout* layout);
  // Builds the view for a chara (0xFFFF: none).
  void Setup(uint32_t chrId);
  // Changes the chara: fades out, then rebuilds (no fade-out for 0xFFFF).
  void SetChara(uint32_t chrId);
  // One frame, after the owner's own state step.
  void Update(float dt);
  // Frees the off-screen screen and a pending cover load; the owner calls it before deleting.
  void Release();

  void ShowCursors(float time);
  void HideCursors(float time);
  void PlaceCursorsOnSlot(int32_t slot);
  void OpenCover();
  void CloseCover();
  void ShowQuartzNames();
  void HideQuartzNames();
  void RefreshLocks(uint32_t chrId);
  void RefreshQuartz(uint32_t chrId);
  void RefreshSlotNames();
  void HighlightSlot(int32_t slot);
  void ClearHighlight();
  // Tweens the layout item "origin" so that the slot under the cursor lines up with (x, y, z).
  void MoveOriginToSlot(float x, float y, float z, float time);
  void ResetOrigin(float time);
  // Whether the "orbment" item's mouse control (one sub-item per slot) is on.
  void SetMouseControl(bool enabled);

  // Read and written by the owners.
  chara::Actor* actor = nullptr;  // the orbment chara, the owner's chara loader's
  int32_t cursorSlot = -1;        // the slot under the cursor, -1 none
  uint32_t chrId = kNoChara;
  bool cursorInput = false;
  bool rotationInput = false;
  bool slotMode = false;
  bool coverOpen = false;
  bool clicked = false;  // the "orbment" item was clicked this frame
};

}  // namespace tenvo::campmenu
