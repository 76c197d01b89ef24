/*
 * Owns a member page's tab strip and two status windows and keeps them in step. The order is
 * construction, Load, Attach, then UpdateChara as time passes, since Attach builds from the
 * layouts that Load asked for. The strip decides which member is selected and the windows follow
 * it. An object whose allocation failed stays null, and the methods carry on with the others.
 */
#include "campmenu/hub/campmenu_member_frame.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

vrx::ui::Item* FindFrameHolder(vrx::ui::Item* root, const char* name) {
  vrx::ui::Item* item = root != nullptr ? root->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  // A null root is logged in the same way as a missing item.
  if (item == nullptr) VRX_LOG(3, kMessageMemberFrameItemMissing, name);
  return item;
}

}  // namespace

MemberFrame::MemberFrame(int32_t partyListIndex) {
  tabStrip = new (std::nothrow) ui::CharaSelectTab(partyListIndex);
  panel = new (std::nothrow) ui::StatusPanel();
  previousPanel = new (std::nothrow) ui::StatusPanel();
}

MemberFrame::~MemberFrame() {
  delete tabStrip;
  tabStrip = nullptr;
  // Each window gives back the layout id this frame registered for it.
  delete panel;
  panel = nullptr;
  delete previousPanel;
  previousPanel = nullptr;
}

void MemberFrame::Load(int32_t tabLayoutId, int32_t panelLayoutId, int32_t previousPanelLayoutId) {
  if (tabStrip != nullptr) tabStrip->Load(tabLayoutId);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // An id is kept only once it is ours, so that the destructor never drops another's registration.
  if (panel != nullptr && ui->RegisterLayout(kPanelLayoutPath, panelLayoutId)) panel->layoutId = panelLayoutId;
  if (previousPanel != nullptr && ui->RegisterLayout(kPanelLayoutPath, previousPanelLayoutId)) {
    previousPanel->layoutId = previousPanelLayoutId;
  }
}

void MemberFrame::Attach(vrx::ui::Item* root) {
  if (tabStrip != nullptr) {
    tabStrip->Create();
    vrx::ui::Item* holder = FindFrameHolder(root, "chara_select_root");
    if (holder != nullptr && tabStrip->tree != nullptr) {
      // Half the width to the left centres a strip that runs rightwards from its origin: a width
      // of 600 gives x -300.
      tabStrip->tree->translation.Set(vmath::Vector3(-tabStrip->stripWidth / 2.0f, 0.0f, 0.0f));
      holder->AddChild(tabStrip->tree, nullptr);
    }
  }
  struct Place {
    ui::StatusPanel* window;
    const char* holder;
  };
  for (const Place& place : {Place{panel, "status_root"}, Place{previousPanel, "temp_status_root"}}) {
    // A window that cannot be created is skipped without stopping the other, and its holder is
    // then not looked up or logged.
    if (place.window == nullptr || !place.window->Create(kPanelParts)) continue;
    vrx::ui::Item* holder = FindFrameHolder(root, place.holder);
    if (holder != nullptr) holder->AddChild(place.window->root, nullptr);
  }
  // The twin gets no member here; it receives its first one at the first tab change.
  if (panel != nullptr) panel->SetChara(GetSelectedChara());
}

int32_t MemberFrame::GetSelectedChara() const { return tabStrip != nullptr ? tabStrip->GetCurrentChrId() : kNoChara; }

bool MemberFrame::UpdateChara(float dt) {
  if (tabStrip == nullptr || !tabStrip->Update(dt)) return false;
  // The twin must copy the member before the main window changes. Going from member 3 to 5, the
  // twin takes 3 and the window then takes 5; in the other order both would show 5.
  if (previousPanel != nullptr && panel != nullptr) previousPanel->SetChara(panel->charaId);
  if (panel != nullptr) panel->SetChara(GetSelectedChara());
  return true;
}

}  // namespace tenvo::campmenu
