/*
 * Builds the HUD layout, keeps pointers to its items and fades it in and out as a scenario flag
 * changes. The fade runs on the root's alpha, while the layout's visible switch is set before a
 * fade-in and cleared only after a fade-out has ended. The constructor leaves the layout
 * invisible, and the first update in the shown state brings it up. When no layout could be made
 * the pointers stay null, and the methods here test for that.
 */
#include "minimap/hud/minimap_hud_frame.h"

#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "scenario/scenario_flags.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::minimap {

namespace {

vrx::ui::Item* FindHudItem(vrx::ui::Layout* layout, const char* name) {
  vrx::ui::Item* item = ui::FindNamedItem(layout != nullptr ? layout->root : nullptr, name);
  if (item == nullptr) VRX_LOG(3, "minimap: the HUD layout has no item \"%s\"", name);
  return item;
}

}  // namespace

HudFrame::HudFrame(vrx::Texture* texture) {
  states.user = this;
  states.states[kStateShown] = StateShown;
  states.states[kStateHidden] = StateHidden;
  states.Reset(kStateShown);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroupMask, true) : nullptr;
  if (layout == nullptr) return;
  vrx::ui::Item* image = FindHudItem(layout, "minimap_rt");
  // The type must be checked before the static_cast below, which does not check it; a wrong item
  // is treated like a missing one.
  if (image != nullptr && image->GetTypeHash() != vrx::ui::kVertexSpriteTypeHash) {
    VRX_LOG(3, "minimap: the HUD item \"minimap_rt\" is not a vertex sprite");
    image = nullptr;
  }
  minimapImage = static_cast<vrx::ui::VertexSprite*>(image);
  outsideMarkerRoot = FindHudItem(layout, "outside_marker_root");
  frame = FindHudItem(layout, "frame");
  cameraDirTemplate = FindHudItem(layout, "camera_dir");
  lookFovTemplate = FindHudItem(layout, "look_fov_template");
  keyHelp = FindHudItem(layout, "key_help");
  if (minimapImage != nullptr) minimapImage->SetCircleMesh(kDiscSegments);
  BindTexture(texture);
  layout->visible = 0;
}

HudFrame::~HudFrame() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
}

void HudFrame::BindTexture(vrx::Texture* texture) {
  if (minimapImage == nullptr) return;
  minimapImage->SetTexture(texture, false);
  if (texture == nullptr || texture->GetDesc().width == 0 || texture->GetDesc().height == 0) return;
  // A 512 by 256 texture gives the scales 0.5 and 1.0. The size test above keeps a zero side out
  // of the division.
  minimapImage->effectiveTexelScale = vrx::Vector2{kBaseSize / static_cast<float>(texture->GetDesc().width),
                                                   kBaseSize / static_cast<float>(texture->GetDesc().height)};
  vrx::ui::NoteDrawChange();
}

void HudFrame::Update(float dt) { states.Update(dt); }

void HudFrame::StateShown(HudFrame* self, float) {
  vrx::ui::Item* root = self->layout != nullptr ? self->layout->root : nullptr;
  // Frame 0 of the state is its entry, so the fade starts once per change and not again each
  // frame.
  if (self->states.stack[self->states.depth].framesInState == 0 && root != nullptr) {
    self->layout->visible = 1;
    root->alpha.Start(1.0f, kFadeSeconds, vrx::kKeepEasing);
  }
  if (scenario::GetFlag(kFlagHidden)) self->states.ChangeState(kStateHidden);
  if (self->keyHelp != nullptr) self->keyHelp->SetHidden(scenario::GetFlag(kFlagNoKeyHelp));
}

void HudFrame::StateHidden(HudFrame* self, float) {
  vrx::ui::Item* root = self->layout != nullptr ? self->layout->root : nullptr;
  if (root == nullptr) return;
  if (self->states.stack[self->states.depth].framesInState == 0) root->alpha.Start(0.0f, kFadeSeconds, vrx::kKeepEasing);
  // The flag is tested before the fade's end: cleared in mid-fade, it leads back to shown without
  // the layout having been made invisible.
  if (!scenario::GetFlag(kFlagHidden)) {
    self->states.ChangeState(kStateShown);
  } else if (root->alpha.IsFinished()) {
    self->layout->visible = 0;
  }
}

}  // namespace tenvo::minimap
