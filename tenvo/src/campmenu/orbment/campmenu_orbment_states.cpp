// The orbment page's states outside casting and quartz equipping: loading, opening, the two
// sub-menus and the switch between them, the cover choice, the information lists, the hooks and
// closing.
#include <cstdint>
#include <cstring>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_cover_list.h"
#include "campmenu/orbment/campmenu_orbment_info_lists.h"
#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "campmenu/orbment/campmenu_orbment_panels.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_status_list.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kOrbmentDecide = 20;
constexpr int32_t kOrbmentAction1 = 74;  // "menu_action1": the sub-menu, the cover
constexpr int32_t kOrbmentAction2 = 75;  // "menu_action2": the shown arts list
constexpr int32_t kOrbmentAction3 = 76;  // "menu_action3": the cover list, the automatic equip
constexpr int32_t kOrbmentAction4 = 77;  // "menu_action4": the information lists

constexpr int32_t kOrbmentSeDecided = 10000;
constexpr int32_t kOrbmentSeCancelled = 10001;
constexpr int32_t kOrbmentSeCharaChanged = 10004;
constexpr int32_t kOrbmentSeRefused = 10019;
constexpr int32_t kOrbmentSeSwitched = 40388;

constexpr float kOrbmentCursorFade = 0.05f;
constexpr float kOrbmentStripFade = 0.1f;
constexpr float kOrbmentFadeTime = 0.1f;
constexpr float kOrbmentFadeShown = 0.5f;
constexpr float kOrbmentCoverShift = -80.0f;

// Tests the pressed bit alone, so a reading whose other bits are set but not this one counts as no
// press.
bool Pressed(uint8_t bits) { return (bits & ui::kKeyPressed) != 0; }
bool Decided() { return Pressed(ui::ReadAction(kOrbmentDecide)); }
bool Cancelled() { return Pressed(ui::ReadMenuCancel()); }
bool Action(int32_t action) { return Pressed(ui::ReadExtAction(action, ui::kExtKeysAndPad)); }

}  // namespace

// ---- Loading and opening ----

void OrbmentMenu::StateLoad(Self* base, float) {
  // Spans several frames. The first asks the camp menu for the character, later ones wait for the
  // page's own loading and for that character, and the last creates the layout, builds the page
  // and goes to kStateOpen. Without a camp menu there is no character to wait for.
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    OrbmentView* view = self->view;
    if (self->camp != nullptr && view != nullptr) {
      self->camp->CreateChara(kOrbmentChrId, self->MakeViewLoader());
      // If the view still has no actor after CreateChara, it takes the one from the camp entry
      // with the same id.
      if (view->actor == nullptr) {
        for (const CampChara* entry : self->camp->charas) {
          if (entry->chrId == kOrbmentChrId) view->actor = entry->actor;
        }
      }
    }
    return;
  }
  if (!self->IsLoaded()) return;
  // Starts true only without a camp menu. Otherwise the entry for kOrbmentChrId must have reached
  // kLoaded, and the state stays here until it has.
  bool charaLoaded = self->camp == nullptr;
  if (self->camp != nullptr) {
    for (const CampChara* entry : self->camp->charas) {
      if (entry->chrId == kOrbmentChrId && entry->state.load() == CampChara::kLoaded) charaLoaded = true;
    }
  }
  if (!charaLoaded) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A missing manager or a layout id of 0 gives a null layout, which the next check turns into a
  // close.
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr || self->layout->root == nullptr) {
    // Without its layout the page has nothing to show: it closes.
    VRX_LOG(3, kMessageOrbmentItemMissing, kLayoutPath);
    // With a null layout StateClose goes straight to kStateFinished and plays no clip.
    self->stateMachine.Reset(kStateClose);
    return;
  }
  // Build comes after the layout check because the page needs the layout by now. When it fails the
  // layout does exist, so StateClose takes its normal path and waits for the "out" clip.
  if (!self->Build()) {
    self->stateMachine.Reset(kStateClose);
    return;
  }
  self->stateMachine.ChangeState(kStateOpen);
}

void OrbmentMenu::StateOpen(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // The sub-menu the page opens on decides the setup, whether the page cursor slides in, and the
  // state that follows.
  const bool quartz = self->GetPage() == kPageQuartz;
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    self->PlayHubClip("gear_in");
    if (self->view != nullptr) self->view->Setup(self->GetChara());
    if (quartz) {
      self->PlayClip("status_window_in");
      self->PlayClip("quartz_line_in");
      if (self->haveArtsList != nullptr) self->haveArtsList->SetActive(false, 0.0f);
      if (self->elemList != nullptr) self->elemList->SetActive(false, 0.0f);
      // The quartz sub-menu points with the view's slot cursors, so the page cursor is hidden at
      // once instead of fading.
      self->SetCursorAlphaNow(0.0f);
      if (self->view != nullptr) self->view->ShowCursors(kOrbmentCursorFade);
      self->SetViewInput(false, false);
      if (self->camp != nullptr) {
        const battle::Status* record = orbment::FindRecord(self->GetChara());
        const int32_t slot = self->view != nullptr ? self->view->cursorSlot : -1;
        // Checks both ends before the quartz array is indexed: slot -1 (no view or no slot) or a
        // slot at or past kQuartzSlotCount sends 0 to the help text.
        const bool inRange = slot >= 0 && slot < static_cast<int32_t>(battle::Status::kQuartzSlotCount);
        self->camp->SetItemHelpText(record != nullptr && inRange ? static_cast<int32_t>(record->quartz[slot]) : 0);
      }
      if (self->view != nullptr) {
        self->view->OpenCover();
        self->view->ShowQuartzNames();
      }
    } else {
      self->PlayClip("status_list_in");
      if (self->statusList != nullptr) {
        // The list opens over the length of its clip so that both end together, and its input
        // stays off meanwhile.
        self->statusList->Open(self->ClipLength("status_list_in"));
        if (self->statusList->menu != nullptr) self->statusList->menu->SetInputEnable(false);
      }
      if (self->haveArtsList != nullptr) self->haveArtsList->SetActive(true, 0.0f);
      if (self->elemList != nullptr) self->elemList->SetActive(true, 0.0f);
      vmath::Vector3 start = self->GetClipCursorTarget("in");
      // The cursor starts at half the layout's width, at the height of its final place: a width of
      // 1920 puts it at x 960. It is hidden there until the slide further down begins.
      start.x = static_cast<float>(self->layout->width) / 2.0f;
      if (self->cursor != nullptr) self->cursor->translation.Set(start);
      self->SetCursorAlphaNow(0.0f);
      ArtsListMenuBase* shown = self->GetShownArtsList();
      const ui::ListMenuBase* shownBase = shown;
      // Stays 0 unless the shown list is haveArtsList and its cursor is on a skill, so with the
      // element list shown the help text gets 0.
      int32_t skill = 0;
      if (shown == self->haveArtsList && self->haveArtsList != nullptr && self->haveArtsList->GetCursorSkill() != nullptr) {
        skill = self->haveArtsList->GetCursorSkill()->id;
      }
      if (self->camp != nullptr && shownBase != nullptr) self->camp->SetSkillHelpText(skill);
      if (self->view != nullptr) self->view->HideCursors(0.0f);
    }
  }
  // An alpha target of 0 means the slide has not begun. Starting the fade to 1 changes the target,
  // which keeps this block from restarting the slide on later frames.
  if (!quartz && self->cursor != nullptr && self->IsClipPlaying("in") && self->cursor->alpha.target == 0.0f) {
    const float length = self->ClipLength("in");
    const float time = self->layout->GetAnimationClipTime("in");
    // The slide waits for 30% of the clip: with a length of 0.5 and a time of 0.1 the ratio is 0.2
    // and it waits, at 0.2 the ratio is 0.4 and it starts. Testing the length first avoids a
    // division by zero.
    if (length > 0.0f && time / length > 0.3f) {
      ArtsListMenuBase* shown = self->GetShownArtsList();
      if (shown != nullptr && shown->GetRowCount() > 0) {
        // The slide lasts a whole clip length but starts 30% in, so it ends after the clip does.
        // That is why the state waits for the cursor's tweens as well as for the clip below.
        self->MoveCursorTo(self->GetClipCursorTarget("in"), length);
        self->cursor->alpha.Start(1.0f, length, vrx::kEasingLinear);
      } else {
        // With no row to point at, the cursor is put in place but stays invisible. Its alpha
        // target remains 0, so this repeats without effect until the clip ends.
        self->cursor->translation.Set(self->GetClipCursorTarget("in"));
        self->SetCursorAlphaNow(0.0f);
      }
    }
  }
  if (self->cursor != nullptr && (!self->cursor->translation.IsFinished() || !self->cursor->alpha.IsFinished())) return;
  if (self->IsClipPlaying("in")) return;
  // Exactly one hub page must count as open before this one goes on; until then the state is run
  // again each frame.
  if (self->CountOpenHubPages() != 1) return;
  // The sub-menu state is set first and the script wait pushed on top of it, so that popping the
  // wait lands in the sub-menu.
  self->stateMachine.ChangeState(quartz ? kStateQuartz : kStateArts);
  const int32_t request = self->camp != nullptr ? self->camp->openTab : 0;
  // A quartz-only request skips the opening script. An arts-only request is handed on as it is,
  // and any other value becomes kOpenHookTab.
  if (request == kOpenQuartzOnly || self->camp == nullptr) return;
  if (self->camp->RunOnCampMenuOpen(request == kOpenArtsOnly ? kOpenArtsOnly : kOpenHookTab)) {
    self->stateMachine.PushState(kStateWaitCampScript);
  }
}

void OrbmentMenu::StateWaitCampScript(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // Without a camp menu there is no script to wait for and the state pops on its first run.
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  self->stateMachine.PopState();
}

// ---- Switching sub-menus ----

void OrbmentMenu::StateArtsEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    // Switches from the quartz to the arts sub-menu. The first frame does the whole changeover and
    // pushes the script hook; later frames only wait for the clips.
    self->PlayClip("status_list_in");
    self->PlayClip("status_window_out");
    self->PlayClip("quartz_line_out");
    if (self->statusList != nullptr) {
      self->statusList->Open(self->ClipLength("status_list_in"));
      if (self->statusList->menu != nullptr) self->statusList->menu->SetInputEnable(false);
    }
    if (self->haveArtsList != nullptr) {
      // The arts list starts again from its first row each time the sub-menu is entered, whatever
      // row it was left on.
      self->haveArtsList->SetCursorIndex(0, 0, true);
      self->haveArtsList->SetActive(true, 0.0f);
      self->haveArtsList->UpdateUsable();
    }
    if (self->elemList != nullptr) {
      self->elemList->SetActive(true, 0.0f);
      self->elemList->PlaceCursor(0.0f);
    }
    // Runs after both lists have had their cursors set, and jumps there with Set because the move
    // should not be seen as a slide.
    if (self->cursor != nullptr) self->cursor->translation.Set(self->GetListCursorTarget(self->GetShownArtsList()));
    if (self->view != nullptr) self->view->HideCursors(0.0f);
    self->SetViewInput(false, false);
    self->FocusShownArtsList();
    if (self->view != nullptr) {
      self->view->CloseCover();
      self->view->HideQuartzNames();
    }
    // This flips the page instead of setting it, so it has to run once per switch. It comes before
    // the key help and the hook, which are meant for the sub-menu being entered.
    if (self->header != nullptr) self->header->TogglePage();
    self->UpdateKeyHelp();
    self->DimKeyHelpForMainState();
    // The hook runs on top of this state, and popping it resumes the clip wait below. That relies
    // on a resumed state not seeing its first frame again; otherwise the page would be flipped
    // back.
    self->stateMachine.PushState(kStateChangeMenuHook);
    return;
  }
  // Only these two clips hold the switch up; "quartz_line_out" may still be playing when StateArts
  // begins.
  if (self->IsClipPlaying("status_list_in") || self->IsClipPlaying("status_window_out")) return;
  self->stateMachine.ChangeState(kStateArts);
}

void OrbmentMenu::StateQuartzEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    // The counterpart of StateArtsEnter: the status list and arts lists go, and the view's slot
    // cursors, cover and quartz names come in.
    self->PlayClip("status_list_out");
    self->PlayClip("status_window_in");
    self->PlayClip("quartz_line_in");
    if (self->statusList != nullptr && self->statusList->listRoot != nullptr) {
      // The list root fades over the same length as its clip, so the rows are gone when the clip
      // ends.
      self->statusList->listRoot->alpha.Start(0.0f, self->ClipLength("status_list_out"), vrx::kEasingLinear);
      if (self->statusList->menu != nullptr) self->statusList->menu->Close();
    }
    if (self->haveArtsList != nullptr) {
      self->haveArtsList->SetActive(false, 0.0f);
      self->haveArtsList->UpdateUsable();
    }
    if (self->elemList != nullptr) {
      self->elemList->SetActive(false, 0.0f);
      // Clears any grey left on the element rows. Refresh is needed after each change because the
      // flag alone does not redraw the row.
      for (ui::ListMenuItem* row : self->elemList->rows) {
        row->flags &= ~ui::ListMenuItem::kFlagGreyed;
        row->Refresh();
      }
      self->elemList->PlaceCursor(0.0f);
    }
    self->SetCursorAlphaNow(0.0f);
    if (self->view != nullptr) self->view->ShowCursors(kOrbmentCursorFade);
    self->SetViewInput(false, false);
    self->ShowViewSlotHelp();
    if (self->view != nullptr) {
      self->view->OpenCover();
      self->view->ShowQuartzNames();
    }
    if (self->header != nullptr) self->header->TogglePage();
    self->UpdateKeyHelp();
    self->DimKeyHelpForMainState();
    self->stateMachine.PushState(kStateChangeMenuHook);
    return;
  }
  if (self->IsClipPlaying("status_list_out") || self->IsClipPlaying("status_window_in")) return;
  self->stateMachine.ChangeState(kStateQuartz);
}

// ---- The arts sub-menu ----

bool OrbmentMenu::HandleArtsListKey() {
  // Returns true when the key was used, and StateArts and StateQuartz then read no further key in
  // that frame. The input is turned off before the toggle so that the list being hidden is the one
  // that loses it.
  if (!Action(kOrbmentAction2)) return false;
  SetListsInput(false);
  ToggleArtsList();
  // The list now shown takes the input.
  SetListsInput(true);
  sound::PlaySE(kOrbmentSeDecided);
  return true;
}

void OrbmentMenu::StateArts(Self* base, float dt) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // This setup runs when the state is entered by ChangeState. After a pushed state pops, input has
  // to be given back by that state, as StateCloseRequest does.
  if (self->IsFirstFrame()) {
    self->UpdateKeyHelp();
    self->DimKeyHelpForMainState();
    if (self->charaTab != nullptr && self->charaTab->tree != nullptr) {
      self->charaTab->tree->alpha.Start(1.0f, kOrbmentStripFade, vrx::kEasingLinear);
    }
    self->SetListsInput(true);
    self->FocusShownArtsList();
    if (self->view != nullptr) self->view->rotationInput = true;
  }
  // A change of character ends the frame here, so a key pressed at the same moment does not act on
  // lists that have just changed.
  if (self->UpdateCharaSelect(dt)) {
    self->stateMachine.PushState(kStateChangeTabHook);
    return;
  }
  if (self->haveArtsList != nullptr && self->artsListMode == 0 && self->haveArtsList->decided) {
    const ui::ListMenuItem* row = self->haveArtsList->GetCursorItem();
    // A row can be cast only if it exists and is not greyed. The row count is tested too, since an
    // empty list has nothing under its cursor.
    if (self->haveArtsList->GetRowCount() > 0 && row != nullptr && (row->flags & ui::ListMenuItem::kFlagGreyed) == 0) {
      if (self->view != nullptr) self->view->rotationInput = false;
      self->SetListsInput(false);
      self->stateMachine.ChangeState(kStateTargetEnter);
      sound::PlaySE(kOrbmentSeDecided);
    } else {
      // A refusal stays in this state, so the list gets its input back and another row can be
      // chosen.
      self->haveArtsList->SetInputEnable(true);
      sound::PlaySE(kOrbmentSeRefused);
    }
    return;
  }
  if (self->HandleArtsListKey()) return;
  if (Action(kOrbmentAction1)) {
    // The lock is tested before any input is turned off, so a refused press leaves the page as it
    // was.
    if (self->IsLocked()) {
      sound::PlaySE(kOrbmentSeRefused);
      return;
    }
    self->SetListsInput(false);
    self->stateMachine.ChangeState(kStateQuartzEnter);
    sound::PlaySE(kOrbmentSeSwitched);
    return;
  }
  if (Action(kOrbmentAction3)) {
    if (self->IsLocked()) {
      sound::PlaySE(kOrbmentSeRefused);
      return;
    }
    self->SetListsInput(false);
    self->stateMachine.ChangeState(kStateCoverEnter);
    sound::PlaySE(kOrbmentSeDecided);
    return;
  }
  if (Action(kOrbmentAction4)) {
    if (self->view != nullptr) self->view->rotationInput = false;
    self->SetListsInput(false);
    // Both sub-menus share the information states, so the way back has to be stored before
    // leaving; FinishInfoList changes to it at the end.
    self->returnState = kStateArts;
    self->stateMachine.ChangeState(kStateArtsInfoEnter);
    sound::PlaySE(kOrbmentSeDecided);
    return;
  }
  if (Cancelled()) {
    if (self->view != nullptr) self->view->rotationInput = false;
    self->SetListsInput(false);
    // Pushed, not changed to: if the close hook decides to stay, popping returns to this state.
    // The input turned off just above is then restored by StateCloseRequest.
    self->stateMachine.PushState(kStateCloseRequest);
    sound::PlaySE(kOrbmentSeCancelled);
  }
}

// ---- The cover choice ----

void OrbmentMenu::StateCoverEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("status_list_out");
    const float length = self->ClipLength("status_list_out");
    if (self->statusList != nullptr && self->statusList->listRoot != nullptr) {
      self->statusList->listRoot->alpha.Start(0.0f, length, vrx::kEasingLinear);
      if (self->statusList->menu != nullptr) self->statusList->menu->Close();
    }
    vrx::ui::Item* orbmentItem = self->layout->root->Find("orbment", vrx::ui::kFindWholeTree, false);
    vrx::ui::Item* origin = orbmentItem != nullptr ? orbmentItem->Find("origin", vrx::ui::kFindWholeTree, false) : nullptr;
    if (self->view != nullptr && origin != nullptr) {
      // Uses the tween's target, not its present value, so the result is the same even if the
      // origin is still moving.
      const vmath::Vector3 at = origin->translation.target;
      // Moves the orbment 80 units towards lower x, so a target x of 100 becomes 20. It takes as
      // long as the status list's clip, and StateCoverLeave undoes it with ResetOrigin.
      self->view->MoveOriginToSlot(at.x + kOrbmentCoverShift, at.y, at.z, length);
    }
    if (ArtsListMenuBase* shown = self->GetShownArtsList()) shown->Close();
    if (self->coverList != nullptr) {
      self->coverList->SetupItems(self->GetChara(), true);
      self->coverList->Open(0);
      self->MoveCursorTo(self->GetListCursorTarget(self->coverList), 0.1f);
      if (self->cursor != nullptr) self->cursor->alpha.Start(1.0f, 0.1f, vrx::kEasingLinear);
      if (self->camp != nullptr) {
        const CoverSelectMenu::ListMenuItem* row = self->coverList->GetCursorRow();
        // A row without an item, or no row at all, sends 0.
        self->camp->SetItemHelpText(row != nullptr && row->row != nullptr ? static_cast<int32_t>(row->row->id) : 0);
      }
    }
    if (self->header != nullptr) self->header->SetCoverMode(1);
    self->UpdateKeyHelp();
    self->DimKeyHelp(false, false, false, !self->IsLocked());
  }
  if (self->IsClipPlaying("status_list_out")) return;
  self->stateMachine.ChangeState(kStateCover);
}

void OrbmentMenu::StateCover(Self* base, float dt) {
  auto* self = static_cast<OrbmentMenu*>(base);
  CoverSelectMenu* list = self->coverList;
  if (self->IsFirstFrame()) {
    if (list != nullptr) list->SetInputEnable(true);
    self->OnCoverFocus();
  }
  // Updates the tab directly instead of through UpdateCharaSelect, so changing character here
  // pushes no script hook and the cover list stays up for the new character.
  if (self->charaTab != nullptr && self->charaTab->Update(dt)) {
    const uint32_t chrId = self->GetChara();
    if (self->view != nullptr) self->view->SetChara(chrId);
    if (list != nullptr) list->SetupItems(chrId, false);
    self->OnCoverFocus();
    sound::PlaySE(kOrbmentSeCharaChanged);
    return;
  }
  if (list != nullptr && list->decided) {
    // Input goes back to the list before the choice is judged, so the list can be used again
    // whether the cover is set or refused.
    list->SetInputEnable(true);
    const uint32_t chrId = self->GetChara();
    const int32_t partyIndex = self->camp != nullptr ? self->camp->partyListIndex : -1;
    const fieldmap::Party* party = FindPartyList(partyIndex);
    battle::Status* record = orbment::FindRecord(chrId);
    const CoverSelectMenu::ListMenuItem* row = list->GetCursorRow();
    // The null test on the party has to come before Contains. Party index 4 and above is refused;
    // -1, used without a camp menu, passes this first test and depends on what FindPartyList
    // returns.
    const bool allowed = partyIndex < 4 && chrId != kNoChara && party != nullptr &&
                         party->Contains(static_cast<int32_t>(chrId)) && record != nullptr && row != nullptr &&
                         (row->flags & ui::ListMenuItem::kFlagGreyed) == 0;
    if (!allowed) {
      sound::PlaySE(kOrbmentSeRefused);
      return;
    }
    sound::PlaySE(kOrbmentSeDecided);
    // The row without an item stores 0. The choice goes straight into the character's record, and
    // SetChara afterwards makes the view show it. The state is kept, so another cover can be tried
    // at once.
    record->orbmentCover = static_cast<uint16_t>(row->row != nullptr ? row->row->id : 0);
    if (self->view != nullptr) self->view->SetChara(chrId);
    return;
  }
  if (Cancelled()) {
    self->SetListsInput(false);
    if (list != nullptr) list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateCoverLeave);
    sound::PlaySE(kOrbmentSeCancelled);
    return;
  }
  if (Action(kOrbmentAction1) && self->view != nullptr) {
    if (self->view->coverOpen) {
      self->view->CloseCover();
    } else {
      self->view->OpenCover();
      sound::PlaySE(kOrbmentSeSwitched);
    }
  }
}

void OrbmentMenu::StateCoverLeave(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // Has no first-frame test because it does everything in one run and changes state at the end.
  // The status list's clip is therefore still playing when StateArts starts.
  self->PlayClip("status_list_in");
  const float length = self->ClipLength("status_list_in");
  if (self->statusList != nullptr) {
    self->statusList->Open(length);
    if (self->statusList->menu != nullptr) self->statusList->menu->SetInputEnable(false);
  }
  if (self->view != nullptr) {
    self->view->ResetOrigin(length);
    // The cover may have been left open with the action key in StateCover, and the arts sub-menu
    // shows the orbment with it closed.
    if (self->view->coverOpen) self->view->CloseCover();
  }
  if (ArtsListMenuBase* shown = self->GetShownArtsList()) {
    // Reopens the list that StateCoverEnter closed; it has to be open again before it is focused.
    shown->Open(0);
    self->FocusShownArtsList();
  }
  if (self->coverList != nullptr) self->coverList->Close();
  if (self->header != nullptr) self->header->SetCoverMode(0);
  self->UpdateKeyHelp();
  self->DimKeyHelpForMainState();
  self->stateMachine.ChangeState(kStateArts);
}

// ---- The quartz sub-menu ----

void OrbmentMenu::StateQuartz(Self* base, float dt) {
  auto* self = static_cast<OrbmentMenu*>(base);
  OrbmentView* view = self->view;
  if (self->IsFirstFrame()) {
    self->UpdateKeyHelp();
    self->DimKeyHelpForMainState();
    // The first argument is the slot cursor's input, the second the rotation. Passing the view's
    // own rotation value back leaves that setting unchanged here and in the calls below.
    self->SetViewInput(true, view != nullptr && view->rotationInput);
    self->SetListsInput(true);
    self->HideHelpLine();
    // With -1 the first valid cursor slot differs, which forces one refresh. With the cursor on
    // slot 3, 3 differs from -1, the panels refresh and 3 is stored; the next frame does nothing
    // until the cursor moves.
    self->lastSlot = -1;
    self->decidedSlot = -1;
  }
  if (self->UpdateCharaSelect(dt)) {
    self->stateMachine.PushState(kStateChangeTabHook);
    return;
  }
  const uint32_t chrId = self->GetChara();
  if (view != nullptr && view->cursorSlot != -1 && view->cursorSlot != self->lastSlot) {
    const datatable::OrbmentSlotParam* slot = self->FindSlotParam(chrId, view->cursorSlot);
    // If the slot has no parameters the two panels keep their contents, but the help and lastSlot
    // are still updated, so the lookup is not repeated every frame.
    if (slot != nullptr) {
      if (self->elemList != nullptr) self->elemList->UpdateItems(chrId, slot, nullptr);
      if (self->linePanel != nullptr) self->linePanel->Refresh(chrId, slot, nullptr);
    }
    self->ShowViewSlotHelp();
    self->lastSlot = view->cursorSlot;
  }
  // A key press or a click counts only while the slot cursor takes input.
  if (view != nullptr && view->cursorInput && (Decided() || view->clicked)) {
    const int32_t slot = view->cursorSlot;
    const battle::Status* record = orbment::FindRecord(chrId);
    const bool allowed =
        self->CanEditOrbment() && slot >= 0 && record != nullptr && record->IsSlotOpen(static_cast<uint32_t>(slot));
    if (!allowed) {
      sound::PlaySE(kOrbmentSeRefused);
      return;
    }
    // Records the slot that was decided on before the view's input goes off and the state changes.
    self->decidedSlot = slot;
    self->SetViewInput(false, view->rotationInput);
    self->ChangeStateChecked(kStateSlotEnter);
    sound::PlaySE(kOrbmentSeDecided);
    return;
  }
  if (self->HandleArtsListKey()) return;
  if (Action(kOrbmentAction1)) {
    if (self->IsLocked()) {
      sound::PlaySE(kOrbmentSeRefused);
      return;
    }
    self->SetViewInput(false, view != nullptr && view->rotationInput);
    self->SetListsInput(false);
    self->stateMachine.ChangeState(kStateArtsEnter);
    sound::PlaySE(kOrbmentSeDecided);
    return;
  }
  if (Action(kOrbmentAction4)) {
    self->SetViewInput(false, view != nullptr && view->rotationInput);
    self->SetListsInput(false);
    self->returnState = kStateQuartz;
    self->stateMachine.ChangeState(kStateArtsInfoEnter);
    sound::PlaySE(kOrbmentSeDecided);
    return;
  }
  if (Action(kOrbmentAction3)) {
    // The automatic equip asks CanEditOrbment, as deciding on a slot does, while switching the
    // sub-menu asks only IsLocked.
    if (!self->CanEditOrbment()) {
      sound::PlaySE(kOrbmentSeRefused);
      return;
    }
    self->RunHook("system.OnCampOrbmentAutoEquipStart", {});
    self->SetViewInput(false, view != nullptr && view->rotationInput);
    self->SetListsInput(false);
    self->ChangeStateChecked(kStateAutoEquip);
    sound::PlaySE(kOrbmentSeDecided);
    return;
  }
  if (Cancelled()) {
    self->SetViewInput(false, view != nullptr && view->rotationInput);
    self->SetListsInput(false);
    self->stateMachine.PushState(kStateCloseRequest);
    sound::PlaySE(kOrbmentSeCancelled);
  }
}

// ---- Information lists ----

void OrbmentMenu::EnterInfoList(bool arts) {
  // Dims the page to half alpha behind the list; LeaveInfoList takes it back to 0.
  if (fade != nullptr) fade->alpha.Start(kOrbmentFadeShown, kOrbmentFadeTime, vrx::kEasingLinear);
  PlayClip(arts ? "arts_info_list_in" : "quartz_info_list_in");
  vrx::ui::Item* listRoot = MakeInfoListRoot(arts ? artsInfoItem : quartzInfoItem);
  InfoListMenuBase* list = nullptr;
  if (listRoot != nullptr) {
    if (arts) {
      // A failed allocation gives null, as does a missing root. The page then goes through the
      // same states with no list, which is why each later use tests the pointer.
      artsInfoList = new (std::nothrow) ArtsInfoListMenu(listRoot);
      list = artsInfoList;
    } else {
      quartzInfoList = new (std::nothrow) QuartzInfoListMenu(listRoot);
      list = quartzInfoList;
    }
  }
  if (list != nullptr) {
    list->Open(ui::ListMenuBase::kOpenCancellable);
    // Input stays off while the list slides in; UpdateInfoList turns it on in its first frame.
    list->SetInputEnable(false);
  }
  UpdateKeyHelp();
  // The quartz list stops here and leaves the header, tab and key help as they are. When it is
  // reached by switching from the arts list, that entry has already turned them off.
  if (!arts) {
    HighlightInfoKeys(true, false);
    return;
  }
  HighlightInfoKeys(true, true);
  if (header != nullptr) {
    if (header->main != nullptr) header->main->SetMouseControlEnabled(false);
    if (header->sub != nullptr) header->sub->SetMouseControlEnabled(false);
  }
  if (charaTab != nullptr) charaTab->SetInputEnable(false);
  SetKeyHelpMouse(false);
  // Must follow SetKeyHelpMouse(false), which would otherwise undo it. Only the keys of the two
  // lists still answer the mouse.
  for (KeyHelp key : {kKeyArtsList, kKeyQuartzList}) {
    if (keyHelp[key] == nullptr) continue;
    for (vrx::ui::Item* child : keyHelp[key]->children) child->SetMouseControlEnabled(true);
  }
}

void OrbmentMenu::LeaveInfoList(bool arts) {
  if (fade != nullptr) fade->alpha.Start(0.0f, kOrbmentFadeTime, vrx::kEasingLinear);
  PlayClip(arts ? "arts_info_list_out" : "quartz_info_list_out");
  InfoListMenuBase* list = arts ? static_cast<InfoListMenuBase*>(artsInfoList) : quartzInfoList;
  // The list is closed but not deleted, since its out clip still has to play; FinishInfoList
  // deletes it afterwards.
  if (list != nullptr) list->Close();
  UpdateKeyHelp();
  // The loop has to be stopped explicitly before the stop clip plays.
  if (layout != nullptr) layout->StopAnimationClip("list_key_help_loop");
  PlayClip("list_key_help_stop");
  HighlightInfoKeys(false, true);
  // When the way back leads to kStateSlot the header stays off for the mouse.
  if (returnState != kStateSlot && header != nullptr) {
    if (header->main != nullptr) header->main->SetMouseControlEnabled(true);
    if (header->sub != nullptr) header->sub->SetMouseControlEnabled(true);
  }
  if (charaTab != nullptr) charaTab->SetInputEnable(true);
  SetKeyHelpMouse(true);
}

void OrbmentMenu::StateArtsInfoEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) self->EnterInfoList(true);
  if (self->IsClipPlaying("arts_info_list_in")) return;
  self->stateMachine.ChangeState(kStateArtsInfo);
}

void OrbmentMenu::StateQuartzInfoEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) self->EnterInfoList(false);
  if (self->IsClipPlaying("quartz_info_list_in")) return;
  self->stateMachine.ChangeState(kStateQuartzInfo);
}

void OrbmentMenu::UpdateInfoList(bool arts, float dt) {
  ui::ListMenuBase* list = arts ? static_cast<ui::ListMenuBase*>(artsInfoList) : quartzInfoList;
  if (IsFirstFrame()) {
    if (list != nullptr) list->SetInputEnable(true);
    UpdateKeyHelp();
    // After a switch between the two lists the loop is already running, and testing for it avoids
    // a restart.
    if (!IsClipPlaying("list_key_help_loop")) PlayClip("list_key_help_loop");
  }
  if (list != nullptr) list->Update(dt);
  // Cancel is read before the switch key, so it wins if both are pressed in one frame.
  if (Cancelled()) {
    if (list != nullptr) list->SetInputEnable(false);
    stateMachine.ChangeState(arts ? kStateArtsInfoLeave : kStateQuartzInfoLeave);
    sound::PlaySE(kOrbmentSeCancelled);
    return;
  }
  if (!Action(kOrbmentAction4)) return;
  // The action switches to the other list.
  PlayClip(arts ? "arts_info_list_out" : "quartz_info_list_out");
  if (list != nullptr) {
    list->SetInputEnable(false);
    list->Close();
  }
  // Switching skips LeaveInfoList, so the dimming and the key help loop carry on and returnState
  // still names the state that opened the first list.
  stateMachine.ChangeState(arts ? kStateQuartzInfoEnter : kStateArtsInfoEnter);
  sound::PlaySE(kOrbmentSeDecided);
}

void OrbmentMenu::StateArtsInfo(Self* base, float dt) { static_cast<OrbmentMenu*>(base)->UpdateInfoList(true, dt); }

void OrbmentMenu::StateQuartzInfo(Self* base, float dt) { static_cast<OrbmentMenu*>(base)->UpdateInfoList(false, dt); }

void OrbmentMenu::FinishInfoList(const char* clip) {
  // The clip name also tells which list is leaving: "arts_info_list_out" compares equal and gives
  // true, the quartz clip gives false.
  if (IsFirstFrame()) LeaveInfoList(std::strcmp(clip, "arts_info_list_out") == 0);
  if (IsClipPlaying(clip)) return;
  // The lists go only once the clip has ended, because they are still on screen while it plays.
  DeleteInfoLists();
  ChangeStateChecked(returnState);
}

void OrbmentMenu::StateArtsInfoLeave(Self* base, float) {
  static_cast<OrbmentMenu*>(base)->FinishInfoList("arts_info_list_out");
}

void OrbmentMenu::StateQuartzInfoLeave(Self* base, float) {
  static_cast<OrbmentMenu*>(base)->FinishInfoList("quartz_info_list_out");
}

// ---- Hooks and closing ----

void OrbmentMenu::StateChangeMenuHook(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    // The hook starts once, in the first frame, and the state polls until its script ends. If none
    // is running the state pops in that same frame.
    self->RunHook("system.OnCampOrbmentChangeMenu",
                  {kOpenHookTab, self->GetPage(), static_cast<int32_t>(self->GetChara())});
  }
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  self->stateMachine.PopState();
}

void OrbmentMenu::StateChangeTabHook(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    // Unlike the sub-menu hook, which passes kOpenHookTab each time, this one reports
    // kOpenArtsOnly when the camp menu was opened that way.
    const int32_t first = self->camp != nullptr && self->camp->openTab == kOpenArtsOnly ? kOpenArtsOnly : kOpenHookTab;
    self->RunHook("system.OnCampOrbmentChangeTab", {first, self->GetPage(), static_cast<int32_t>(self->GetChara())});
  }
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  self->stateMachine.PopState();
}

void OrbmentMenu::StateCloseRequest(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // Polled every frame until the close hook has an answer. Closing leaves by Reset, so the
  // sub-menu state underneath is not resumed.
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    case CloseHook::kClose: self->stateMachine.Reset(kStateClose); return;
    case CloseHook::kStay:
      self->stateMachine.PopState();
      // The sub-menu turned its input off before pushing this state and does not run its
      // first-frame setup again, so the input has to be restored here.
      self->SetListsInput(true);
      if (self->view != nullptr) {
        self->view->rotationInput = true;
        // The quartz sub-menu takes its slot cursor back as well.
        if (self->GetPage() == kPageQuartz) self->SetViewInput(true, true);
      }
      return;
  }
}

void OrbmentMenu::StateClose(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // Reached when loading could not create the layout: there are no clips to play or wait for.
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->IsFirstFrame()) {
    self->PlayClip("out");
    self->PlayHubClip("gear_out");
    if (self->GetPage() == kPageArts) {
      self->PlayClip("status_list_out");
      if (self->statusList != nullptr && self->statusList->listRoot != nullptr) {
        self->statusList->listRoot->alpha.Start(0.0f, self->ClipLength("status_list_out"), vrx::kEasingLinear);
        if (self->statusList->menu != nullptr) self->statusList->menu->Close();
      }
      // The page cursor moves out with the "out" clip over the same time.
      self->MoveCursorTo(self->GetClipCursorTarget("out"), self->ClipLength("out"));
    } else {
      self->PlayClip("status_window_out");
      self->PlayClip("quartz_line_out");
      if (self->cursor != nullptr) self->cursor->alpha.Start(0.0f, 0.1f, vrx::kEasingLinear);
      if (self->view != nullptr) self->view->HideQuartzNames();
    }
    self->HideHelpLine();
  }
  // Only "out" is waited for; the sub-menu's own out clips do not delay the end.
  if (self->IsClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu
