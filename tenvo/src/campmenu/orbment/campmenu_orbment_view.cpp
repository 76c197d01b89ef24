#include "campmenu/orbment/campmenu_orbment_view.h"

namespace tenvo::campmenu {

// Waits on the 3D orbment and its cursor: until then the view keeps its flags and draws nothing.
OrbmentView::OrbmentView() = default;
OrbmentView::~OrbmentView() = default;

void OrbmentView::LoadParts(chara::Actor* /*actor*/) {}
void OrbmentView::SetLayout(vrx::ui::Layout* /*layout*/) {}
void OrbmentView::Setup(uint32_t newChrId) {
  chrId = newChrId;
  slotMode = false;
  coverOpen = false;
}
void OrbmentView::SetChara(uint32_t newChrId) { chrId = newChrId; }
void OrbmentView::Update(float /*dt*/) { clicked = false; }
void OrbmentView::Release() {}
void OrbmentView::ShowCursors(float /*time*/) {}
void OrbmentView::HideCursors(float /*time*/) {}
void OrbmentView::PlaceCursorsOnSlot(int32_t /*slot*/) {}
void OrbmentView::OpenCover() { coverOpen = true; }
void OrbmentView::CloseCover() { coverOpen = false; }
void OrbmentView::ShowQuartzNames() { slotMode = true; }
void OrbmentView::HideQuartzNames() { slotMode = false; }
void OrbmentView::RefreshLocks(uint32_t /*chrId*/) {}
void OrbmentView::RefreshQuartz(uint32_t /*chrId*/) {}
void OrbmentView::RefreshSlotNames() {}
void OrbmentView::HighlightSlot(int32_t /*slot*/) {}
void OrbmentView::ClearHighlight() {}
void OrbmentView::MoveOriginToSlot(float /*x*/, float /*y*/, float /*z*/, float /*time*/) {}
void OrbmentView::ResetOrigin(float /*time*/) {}
void OrbmentView::SetMouseControl(bool /*enabled*/) {}

}  // namespace tenvo::campmenu
