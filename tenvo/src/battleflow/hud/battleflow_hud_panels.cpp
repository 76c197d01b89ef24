/*
 * Runs the information panels of the battle HUD, with one state machine for each of the quest
 * objective, place name, tips and realtime help. Requests arrive through the HUD record: a panel
 * takes the request on its next update, steps its machine and writes the machine's state back, so
 * the record and the machine share the same state numbers. The quest panel has no such record and
 * is driven by the inputs it reads each frame. HudPanels steps the panels in a fixed order and
 * owns the command notice sign, which it deletes after its fade-out. Static Read functions gather
 * the world's state and Update takes it as a plain struct, so the machines themselves touch few
 * managers.
 */
#include "battleflow/hud/battleflow_hud_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_tips.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::battle {
namespace {

constexpr float kPanelsPi = 3.14159265f;
// Turn differences of the visibility below this count as none.
constexpr float kPanelsEpsilon = 1.1920929e-7f;
// A bit of the value ReadAction returns; ReadHudConfirm masks with it.
constexpr int32_t kPanelsConfirmPressed = 1;
constexpr int32_t kPanelsActionConfirm = 20;

vrx::ui::Text* PanelText(vrx::ui::Item* within, const char* name) {
  return ui::FindNamedItemOfKind<vrx::ui::Text>(within, name, vrx::ui::kTextTypeHash);
}

// The width of the laid-out text; 0 before anything was laid out.
float PanelTextWidth(const vrx::ui::Text* text) {
  if (text == nullptr || text->textBounds[0] > text->textBounds[2]) return 0.0f;
  return static_cast<float>(std::abs(text->textBounds[2] - text->textBounds[0]));
}

// The lines of the laid-out text; a shrunk text measured them twice.
uint32_t PanelLineCount(const vrx::ui::Text* text) {
  const uint32_t records = text->GetLineRecordCount();
  // Six records at a shrink of 0.8 are three lines. Without the halving, ApplyRecord would take
  // such a tip for six lines and drop its line spacing.
  return text->shrink < 1.0f ? records / 2 : records;
}

uint8_t PanelSetting(uint32_t index) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Without a save manager a setting reads 0, which means kModeAlways for the navigation display
  // and off for the tips.
  return save != nullptr ? save->GetSystemData().GetSettings()[index] : 0;
}

bool PanelTurnBattle() {
  const Manager* battles = Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

// The item the panel hangs on: "name" under "group" (the layout root when group is null). A
// layout without it leaves that panel out, silently: the layout data decides which panels a HUD
// has.
vrx::ui::Item* PanelRoot(vrx::ui::Layout* layout, const char* group, const char* name) {
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* parent = group != nullptr ? ui::FindNamedItem(root, group) : root;
  // A missing item comes back as null and goes into the panel's constructor; the panel's Update
  // tests for it before stepping its machine.
  return ui::FindNamedItem(parent, name);
}

}  // namespace

// ---- Quest navigation ----

QuestNaviPanel::QuestNaviPanel(vrx::ui::Item* panel, int32_t newKind) : kind(newKind) {
  main = ui::FindNamedItem(panel, "main");
  text = PanelText(main, "text");
  icon = ui::FindNamedItem(main, "icon");
  // The static state functions get this pointer as `self`, so the panel has to stay at one address
  // while its machine is in use.
  stateMachine.user = this;
  stateMachine.states[kHidden] = StateHidden;
  stateMachine.states[kShown] = StateShown;
  stateMachine.states[kLeaving] = StateLeaving;
  stateMachine.Reset(kHidden);
}

// Other kinds have no objective, so a panel of such a kind never leaves StateHidden.
const char* QuestNaviPanel::CurrentText() const { return kind == 0 ? inputs_.naviText : nullptr; }

void QuestNaviPanel::Update(float dt, const Inputs& inputs) {
  if (main == nullptr) return;
  // Stored before the machine steps, because the state functions read the objective from inputs_.
  inputs_ = inputs;
  stateMachine.Update(dt);
  // The machine decides whether there is an objective to show, and `visibility` whether the player
  // may see it now. The machine keeps running at visibility 0, so an objective that changes during
  // a turn battle swaps unseen.
  float target = 1.0f;
  if (inputs.turnBattle) {
    // A turn battle outranks the option. Outside one, kModeAlways and values not listed here keep
    // the target at 1.
    target = 0.0f;
  } else if (inputs.displayMode == kModeStanding) {
    target = inputs.playerMoving ? 0.0f : 1.0f;
  } else if (inputs.displayMode == kModeMoving) {
    target = inputs.playerMoving ? 1.0f : 0.0f;
  } else if (inputs.displayMode == kModeNever) {
    target = 0.0f;
  }
  // Started only when the target changes; a restart on every frame would keep pushing back the end
  // of the fade.
  if (std::fabs(target - visibility.target) > kPanelsEpsilon) visibility.Start(target, kSeconds, vrx::kEasingLinear);
  visibility.Update(dt);
  slide.Update(dt);
  // The two fades multiply, so either one at 0 hides the panel: visibility 0.5 with slide 0.4
  // gives an alpha of 0.2.
  main->alpha.Set(visibility.current * slide.current);
}

// Clears and hides once on entry, then looks for an objective on each step, the entry step
// included. A replaced objective therefore comes back in without an idle frame here.
void QuestNaviPanel::StateHidden(QuestNaviPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->text != nullptr) self->text->SetText("");
    self->main->SetHidden(true);
  }
  if (self->kind != 0) return;
  // Kept as the identity StateShown compares with; it must be the pointer whose text was set, or
  // the panel would leave right after sliding in.
  self->shownText = self->inputs_.naviText;
  if (self->shownText == nullptr) return;
  if (self->text != nullptr) self->text->SetText(self->shownText);
  self->stateMachine.ChangeState(kShown);
}

void QuestNaviPanel::StateShown(QuestNaviPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->main->SetHidden(false);
    self->main->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kSeconds, vrx::kEasingQuadraticOut);
    self->slide.Start(1.0f, kSeconds, vrx::kEasingLinear);
    return;
  }
  // A change during the slide-in waits until the slide is done. The test compares pointers, so the
  // source has to return a different pointer for a different objective; null differs too and makes
  // the panel leave.
  if (self->main->translation.IsFinished() && self->CurrentText() != self->shownText) {
    self->stateMachine.ChangeState(kLeaving);
  }
}

void QuestNaviPanel::StateLeaving(QuestNaviPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->main->StartTranslation(vmath::Vector3(kSlideAway, 0.0f, 0.0f), kSeconds, vrx::kEasingQuadraticOut);
    self->slide.Start(0.0f, kSeconds, vrx::kEasingLinear);
    return;
  }
  // Leaving runs to its end even if the old objective returns meanwhile; StateHidden then picks up
  // whatever is current.
  if (self->main->translation.IsFinished()) self->stateMachine.ChangeState(kHidden);
}

QuestNaviPanel::Inputs QuestNaviPanel::Read() {
  Inputs inputs;
  inputs.turnBattle = PanelTurnBattle();
  inputs.displayMode = PanelSetting(kSettingNavigationMode);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // While a field job on the loading thread places the party, the player is the job's: the leader
  // stands still until it is done.
  if (field != nullptr && !field->PartyListsInJob()) {
    // The leader's displacement of the frame stands for its velocity.
    const vmath::Vector3& moved = field->player.moveDelta;
    // An exact comparison with zero: the smallest displacement on one axis counts as moving.
    // Without a field manager the player counts as standing.
    inputs.playerMoving = moved.x != 0.0f || moved.y != 0.0f || moved.z != 0.0f;
  }
  inputs.naviText = currentNaviText != nullptr ? currentNaviText() : nullptr;
  return inputs;
}

// ---- Place name ----

PlaceNamePanel::PlaceNamePanel(vrx::ui::Item* newPanel, vrx::ui::Layout* newLayout)
    : layout(newLayout), panel(newPanel) {
  frame = ui::FindNamedItem(panel, "frame");
  name = PanelText(panel, "name");
  line = ui::FindNamedItem(panel, "line");
  vrx::ui::Item* gears = ui::FindNamedItem(panel, "gears");
  smallGears.gear = ui::FindNamedItem(gears, "2");
  smallGears.partner = ui::FindNamedItem(gears, "3");
  // Pi / 6 is 30 degrees, a twelfth of a turn; the partner's pi / 4 is 45 degrees, an eighth.
  smallGears.gearToothAngle = kPanelsPi / 6.0f;
  smallGears.partnerToothAngle = kPanelsPi / 4.0f;
  largeGear.gear = ui::FindNamedItem(gears, "1");
  // The large gear may also sit directly under the panel instead of under "gears".
  if (largeGear.gear == nullptr) largeGear.gear = ui::FindNamedItem(panel, "1");
  largeGear.gearToothAngle = 2.0f * kPanelsPi;
  largeGear.partnerToothAngle = 2.0f * kPanelsPi;
  stateMachine.user = this;
  // The table is indexed by the record's own state constants, so Update can copy states between
  // record and machine without translating them.
  stateMachine.states[Hud::PlaceName::kResting] = StateHidden;
  stateMachine.states[Hud::PlaceName::kIn] = StateIn;
  stateMachine.states[Hud::PlaceName::kOut] = StateOut;
  stateMachine.Reset(Hud::PlaceName::kResting);
}

void PlaceNamePanel::ShowName(const char* text) {
  if (name == nullptr) return;
  name->SetText(text);
  // Measured after SetText, since the width belongs to the new name: a name 240 wide makes the
  // frame 440 wide.
  ui::ResizeItem(frame, PanelTextWidth(name) + kFrameMargin, -1.0f);
}

void PlaceNamePanel::Update(float dt, Hud::PlaceName& record) {
  if (record.requested) {
    // Cleared as it is taken. Update writes the machine's state into record.state below, and a
    // flag left set would make that look like a new request on the next frame.
    record.requested = false;
    if (record.state == Hud::PlaceName::kIn && record.shown != nullptr) {
      ShowName(record.shown->displayName);
      stateMachine.ChangeState(Hud::PlaceName::kIn);
    } else {
      // Reached by a request for another state and by kIn without a place to name; both put the
      // panel to rest at once, with no closing clip.
      stateMachine.Reset(Hud::PlaceName::kResting);
    }
  }
  if (panel != nullptr) {
    stateMachine.Update(dt);
    // Added after the step, so StateIn compares the time that had passed up to the previous frame.
    stateMachine.stateCounter += dt;
    if (!panel->IsHidden()) {
      smallGears.Update(dt);
      largeGear.Update(dt);
    }
  }
  const int32_t current = stateMachine.GetCurrentState();
  // A negative state from the machine is recorded as resting, so readers of the record see one of
  // its own values.
  record.state = current < 0 ? Hud::PlaceName::kResting : current;
}

void PlaceNamePanel::StateHidden(PlaceNamePanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) self->panel->SetHidden(true);
}

void PlaceNamePanel::StateIn(PlaceNamePanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Both gears are reset before their speeds start, so each showing ramps up afresh. The ramp
    // takes 2 of the 2.5 seconds shown, and the opposite signs turn the gears in opposite
    // directions.
    for (ui::GearPair* pair : {&self->smallGears, &self->largeGear}) {
      pair->Reset();
      pair->speedMode = true;
    }
    self->smallGears.speed.Start(kSmallGearSpeed, kGearRampSeconds, vrx::kEasingLinear);
    self->largeGear.speed.Start(kLargeGearSpeed, kGearRampSeconds, vrx::kEasingLinear);
    self->panel->SetHidden(false);
    if (self->layout != nullptr) {
      self->layout->PlayAnimationClip("place_in");
      // Put back to time 0 so that a second place name plays the clip from its beginning.
      self->layout->SetAnimationClipTime("place_in", 0.0f);
    }
  }
  if (self->stateMachine.stateCounter >= kShownSeconds) self->stateMachine.ChangeState(Hud::PlaceName::kOut);
}

void PlaceNamePanel::StateOut(PlaceNamePanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) {
      self->layout->PlayAnimationClip("place_out");
      self->layout->SetAnimationClipTime("place_out", 0.0f);
    }
    // The clip is first asked about on the next step, after it has been started.
    return;
  }
  // A missing clip logs and counts as finished.
  const bool playing = self->layout != nullptr && self->layout->IsAnimationClipPlaying("place_out");
  // A panel hidden by something else also ends the state, as does a null layout, so the machine
  // cannot wait here for a clip that will not finish.
  if (!playing || self->panel->IsHidden()) self->stateMachine.ChangeState(Hud::PlaceName::kResting);
}

// ---- Tips ----

TipsPanel::TipsPanel(vrx::ui::Item* newPanel, Hud* newHud) : hud(newHud), panel(newPanel) {
  title = PanelText(panel, "title");
  text = PanelText(panel, "text");
  tips.Reserve(32);
  stateMachine.user = this;
  stateMachine.states[Hud::Tips::kIdle] = StateIdle;
  stateMachine.states[Hud::Tips::kShowing] = StateShowing;
  stateMachine.states[Hud::Tips::kHiding] = StateHiding;
  stateMachine.states[Hud::Tips::kTimed] = StateTimed;
  stateMachine.Reset(Hud::Tips::kIdle);
}

void TipsPanel::TakeRequest() {
  Hud::Tips& record = hud->tips;
  if (!record.requested) return;
  record.requested = false;
  // A reset and a script's timed tip start the machine over; the others change its state.
  if (record.state == Hud::Tips::kIdle || record.state == Hud::Tips::kTimed) {
    stateMachine.Reset(record.state);
  } else {
    stateMachine.ChangeState(record.state);
  }
}

// Moves a changed tip from the record to the items. With `shown` set as well, the panel comes in
// anew, fading from alpha 0 while it moves from y 65 to 95; otherwise just the texts change in
// place.
void TipsPanel::ApplyRecord() {
  Hud::Tips& record = hud->tips;
  if (!record.changed) return;
  record.changed = false;
  if (record.shown) {
    record.shown = false;
    panel->SetHidden(false);
    panel->alpha.Set(0.0f);
    panel->alpha.Start(1.0f, kFadeInSeconds, vrx::kEasingLinear);
    panel->translation.Set(vmath::Vector3(kPanelX, kPanelStartY, 0.0f));
    panel->StartTranslation(vmath::Vector3(kPanelX, kPanelY, 0.0f), kFadeInSeconds, vrx::kEasingCosineInOut);
  }
  if (title != nullptr) title->SetText(record.title);
  if (text == nullptr) return;
  text->SetText(record.text);
  // Counted after SetText, because the line records belong to the laid-out text. A new layout is
  // requested only when the spacing really differs.
  const int32_t spacing = PanelLineCount(text) < kSpacedBelowLines ? kLineSpacing : 0;
  if (text->lineSpacing != spacing) {
    text->lineSpacing = spacing;
    text->relayout = true;
  }
}

void TipsPanel::ShowTip(const datatable::TipsTableData& row, bool first) {
  hud->ShowTips(row.title, row.text, row.gameFlag, first);
  // The states call this from inside the machine's step, after Update has already applied the
  // record; without this call the new tip would appear a frame late. `hud` must not be null here.
  if (panel != nullptr) ApplyRecord();
}

void TipsPanel::Update(float dt, const Inputs& inputs) {
  if (panel == nullptr || hud == nullptr) return;
  inputs_ = inputs;
  // The order matters: the request sets the state, the record fills the items, the step runs that
  // state, and only then is the resulting state written back.
  TakeRequest();
  ApplyRecord();
  stateMachine.Update(dt);
  const int32_t current = stateMachine.GetCurrentState();
  hud->tips.state = current < 0 ? Hud::Tips::kIdle : current;
}

void TipsPanel::ShuffleTips(vrx::Array<const datatable::TipsTableData*>& list, std::mt19937& random) {
  // An empty list or a single tip draws nothing and leaves the generator untouched. With A, B, C,
  // drawing 0 for i = 1 gives B, A, C, and drawing 2 for i = 2 changes nothing more.
  for (uint64_t i = 1; i < list.GetCount(); ++i) {
    std::uniform_int_distribution<uint64_t> draw(0, i);
    std::swap(list[i], list[draw(random)]);
  }
}

void TipsPanel::CollectTips() {
  tips.RemoveAll();
  if (inputs_.table != nullptr) inputs_.table->GetAvailableTips(tips);
  if (tips.IsEmpty()) return;
  // Without a generator the tips keep the order the table gave them.
  if (inputs_.random != nullptr) ShuffleTips(tips, *inputs_.random);
  // Tips already seen go last; the shuffled order stays within each group.
  std::stable_sort(tips.begin(), tips.end(), [](const datatable::TipsTableData* a, const datatable::TipsTableData* b) {
    // A tip with flag 0 has nothing to record it as seen and counts as unseen each time. If A and
    // C of A, B, C, D are seen, the result is B, D, A, C.
    const bool seenA = a->gameFlag != 0 && scenario::GetFlag(a->gameFlag);
    const bool seenB = b->gameFlag != 0 && scenario::GetFlag(b->gameFlag);
    return !seenA && seenB;
  });
}

bool TipsPanel::PlayerActed(const Inputs& in) { return in.hasPlayerInput != nullptr && in.hasPlayerInput(); }

void TipsPanel::StateIdle(TipsPanel* self, float dt) {
  Hud::Tips& record = self->hud->tips;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->panel->SetHidden(true);
    record.timer = 0.0f;
  }
  const Inputs& in = self->inputs_;
  // While tips are off or the field is busy the timer pauses at its value, and the player's input
  // is not asked for.
  if (!in.tipsOn || !in.fieldIdle) return;
  // Any input starts the idle wait over; otherwise the time adds up until it exceeds idleSeconds.
  record.timer = PlayerActed(in) ? 0.0f : record.timer + dt;
  if (in.idleSeconds < record.timer) self->stateMachine.ChangeState(Hud::Tips::kShowing);
}

void TipsPanel::StateShowing(TipsPanel* self, float dt) {
  Hud::Tips& record = self->hud->tips;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->CollectTips();
    if (self->tips.IsEmpty()) {
      // With nothing to show it returns to idle, whose entry sets the timer to 0, so the next
      // attempt comes after another full wait.
      self->stateMachine.ChangeState(Hud::Tips::kIdle);
      return;
    }
    record.timer = 0.0f;
    self->index = 0;
    self->ShowTip(*self->tips[0], true);
    return;
  }
  record.timer += dt;
  if (record.timer >= self->inputs_.tipSeconds) {
    // Wraps to the first tip after the last: three tips run 0, 1, 2, 0. The list is collected once
    // per showing, so flags set meanwhile do not reorder it.
    self->index = self->index + 1 < self->tips.GetCount() ? self->index + 1 : 0;
    self->ShowTip(*self->tips[self->index], false);
    record.timer = 0.0f;
  }
  // Tested after the tip change and on each step but the first. `fieldIdle` plays no part once
  // tips are up; a request in the record can also change the state from outside.
  if (!self->inputs_.tipsOn || PlayerActed(self->inputs_)) self->stateMachine.ChangeState(Hud::Tips::kHiding);
}

void TipsPanel::StateHiding(TipsPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->panel->alpha.Start(0.0f, kFadeOutSeconds, vrx::kEasingLinear);
    return;
  }
  if (self->panel->alpha.IsFinished()) self->stateMachine.ChangeState(Hud::Tips::kIdle);
}

void TipsPanel::StateTimed(TipsPanel* self, float dt) {
  Hud::Tips& record = self->hud->tips;
  // Here the timer counts down the seconds the requester left in the record, while in the idle and
  // showing states it counts up. Player input does not end a timed tip.
  record.timer -= dt;
  if (record.timer <= 0.0f) self->stateMachine.ChangeState(Hud::Tips::kHiding);
}

TipsPanel::Inputs TipsPanel::Read() {
  Inputs inputs;
  inputs.tipsOn = PanelSetting(kSettingTips) != 0;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  inputs.fieldIdle = field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateField &&
                     !eventlink::IsEventRunning() && !PanelTurnBattle() && !scenario::GetFlag(kBlockingScenarioFlag);
  inputs.hasPlayerInput = Hud::HasPlayerInput;
  inputs.idleSeconds = static_cast<float>(datatable::GetConstantValue(kConstantIdleSeconds));
  inputs.tipSeconds = static_cast<float>(datatable::GetConstantValue(kConstantTipSeconds));
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  inputs.table = tables != nullptr ? tables->GetTipsTable() : nullptr;
  // This is the field's own generator, so shuffling the tips advances the sequence its other users
  // draw from.
  inputs.random = field != nullptr ? &field->random : nullptr;
  return inputs;
}

// ---- Realtime help ----

RealtimeHelpPanel::RealtimeHelpPanel(vrx::ui::Item* newPanel, Hud* newHud) : hud(newHud), panel(newPanel) {
  pivot = ui::FindNamedItem(panel, "pivot");
  text = PanelText(panel, "text");
  base = ui::FindNamedItem(panel, "base");
  stateMachine.user = this;
  stateMachine.states[Hud::RealtimeHelp::kHidden] = StateHidden;
  stateMachine.states[Hud::RealtimeHelp::kIn] = StateIn;
  stateMachine.states[Hud::RealtimeHelp::kShown] = StateShown;
  stateMachine.states[Hud::RealtimeHelp::kOut] = StateOut;
  stateMachine.Reset(Hud::RealtimeHelp::kHidden);
}

bool RealtimeHelpPanel::Show(int32_t key) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::HelpTable* help = tables != nullptr ? tables->GetHelpTable() : nullptr;
  const datatable::RealTimeHelpTableData* row = help != nullptr ? help->FindRealTimeHelp(key) : nullptr;
  if (row == nullptr || hud == nullptr) return false;
  // Writes to the HUD record only; the panel picks the text up on its next Update.
  hud->ShowRealtimeHelp(row->text, row->shownFlag);
  return true;
}

void RealtimeHelpPanel::Reset() {
  if (hud == nullptr) return;
  // The duration is cleared along with the request, so no display time is left over from the
  // previous help.
  hud->realtimeHelp.duration = 0;
  hud->realtimeHelp.Request(Hud::RealtimeHelp::kHidden);
}

void RealtimeHelpPanel::Update(float dt) {
  if (panel == nullptr || hud == nullptr) return;
  Hud::RealtimeHelp& record = hud->realtimeHelp;
  if (record.requested) {
    record.requested = false;
    // Hiding, and a fade-out flagged `restart`, reset the machine; other requests go through an
    // ordinary state change.
    if (record.state == Hud::RealtimeHelp::kHidden || (record.restart && record.state == Hud::RealtimeHelp::kOut)) {
      stateMachine.Reset(record.state);
    } else {
      // The text is replaced only for a coming-in request, so a help that is fading out keeps its
      // words.
      if (record.state == Hud::RealtimeHelp::kIn && text != nullptr) {
        text->SetText(record.text);
        ui::ResizeItem(base, PanelTextWidth(text) + kBaseMargin, -1.0f);
      }
      stateMachine.ChangeState(record.state);
    }
  }
  // Cleared on each update, taken or not, so the flag cannot carry over to a later request.
  record.restart = false;
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  const int32_t current = stateMachine.GetCurrentState();
  record.state = current < 0 ? Hud::RealtimeHelp::kHidden : current;
}

void RealtimeHelpPanel::StateHidden(RealtimeHelpPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) self->panel->SetHidden(true);
}

void RealtimeHelpPanel::StateIn(RealtimeHelpPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->panel->SetHidden(false);
    if (self->pivot != nullptr) {
      // Set before the start so that each showing slides in from x -40, wherever the last one left
      // the pivot.
      self->pivot->translation.Set(vmath::Vector3(kSlideFrom, 0.0f, 0.0f));
      self->pivot->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kInSeconds, vrx::kEasingQuadraticOut);
    }
    self->panel->alpha.Set(0.0f);
    self->panel->alpha.Start(1.0f, kInSeconds, vrx::kEasingLinear);
    return;
  }
  // Without a pivot there is no slide to wait for, and the state ends on its second step.
  if (self->pivot == nullptr || self->pivot->translation.IsFinished()) {
    self->stateMachine.ChangeState(Hud::RealtimeHelp::kShown);
  }
}

void RealtimeHelpPanel::StateShown(RealtimeHelpPanel* self, float) {
  const int32_t duration = self->hud->realtimeHelp.duration;
  // A duration of 0 keeps the help up until a request ends it; a duration of 3 lets it go once the
  // counter passes 3 seconds.
  if (duration > 0 && self->stateMachine.stateCounter > static_cast<float>(duration)) {
    self->stateMachine.ChangeState(Hud::RealtimeHelp::kOut);
  }
}

void RealtimeHelpPanel::StateOut(RealtimeHelpPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->panel->alpha.Start(0.0f, kOutSeconds, vrx::kEasingLinear);
    return;
  }
  if (self->panel->alpha.IsFinished()) self->stateMachine.ChangeState(Hud::RealtimeHelp::kHidden);
}

// ---- The panels together ----

HudPanels::HudPanels(vrx::ui::Layout* newLayout, Hud* newHud)
    : layout(newLayout),
      hud(newHud),
      questNavi(PanelRoot(newLayout, "field", "quest_list"), 0),
      placeName(PanelRoot(newLayout, "field", "place_name"), newLayout),
      tips(PanelRoot(newLayout, "field", "tips"), newHud),
      realtimeHelp(PanelRoot(newLayout, nullptr, "realtime_help"), newHud),
      keyHelp(newHud, newLayout != nullptr ? newLayout->root : nullptr) {}

// The sign is owned here and may still be up; deleting it takes it off the layout, so the layout
// must still exist.
HudPanels::~HudPanels() { delete noticeSign; }

void HudPanels::Update(float dt, bool confirmPressed) {
  questNavi.Update(dt, QuestNaviPanel::Read());
  if (hud != nullptr) {
    placeName.Update(dt, hud->placeName);
    keyHelp.Update(dt, KeyHelp::Read(*hud));
  }
  tips.Update(dt, TipsPanel::Read());
  realtimeHelp.Update(dt);
  if (noticeSign == nullptr) return;
  // Dismissal only starts the fade. The sign stays in place over the following frames until IsGone
  // reports the end.
  if (noticeSign->dismissable && confirmPressed) noticeSign->Dismiss();
  if (noticeSign->IsGone()) {
    delete noticeSign;
    // Cleared after the deletion, which also lets ShowCommandNoticeSign put up the next sign.
    noticeSign = nullptr;
  }
}

void HudPanels::ShowCommandNoticeSign(int32_t type, bool dismissable) {
  // A request while a sign is up, even one fading out, is dropped rather than queued.
  if (noticeSign != nullptr || layout == nullptr) return;
  // Types run from 0 to 4; one outside that range is logged and builds no sign.
  if (type < CommandNoticeSign::kTypeAttack || type > CommandNoticeSign::kTypeOverdrive) {
    vrx::DebugPrint(2, __FILE__, __LINE__, "コマンド制限の種類が不正です(%d)", type);
    return;
  }
  noticeSign = new CommandNoticeSign(layout, type, dismissable);
}

void MakeHudPanels(Hud& hud) {
  // Installed on each call, even when no panels get made; the pointer is static and shared by the
  // quest panels. A second call keeps existing panels, and a HUD without a layout gets none.
  QuestNaviPanel::currentNaviText = [] { return quest::Manager::GetCurrentNaviText(false); };
  if (hud.panels == nullptr && hud.layout != nullptr) hud.panels = new HudPanels(hud.layout, &hud);
}

void ReleaseHudPanels(Hud& hud) {
  delete hud.panels;
  // Cleared so that later sign requests are ignored and MakeHudPanels can build the panels again.
  hud.panels = nullptr;
}

void Hud::ShowCommandNoticeSign(int32_t type, bool dismissable) {
  if (panels != nullptr) panels->ShowCommandNoticeSign(type, dismissable);
}

// Only the pressed bit counts: a value of 3 gives true, a value of 2 false.
bool ReadHudConfirm() { return (ui::ReadAction(kPanelsActionConfirm) & kPanelsConfirmPressed) != 0; }

}  // namespace tenvo::battle
