// The result dialog's layout side and its eight states: when it opens (by itself on a calm field,
// or asked by the battle flow in the wait mode), the HUD plates sliding out, the tally, the
// plates' count-up, level-up voices, crafts and support abilities, and the end with its hook.
#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/result/battleflow_result_overkill.h"
#include "battleflow/result/battleflow_result_plate.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_system_log.h"

namespace tenvo::battle {
namespace {

// Calm has to last this long without a break before the dialog opens by itself.
constexpr float kDialogCalmSeconds = 2.0f;
// Longer than the plate slide (0.3 s against 0.2 s), so the HUD plates are already out when calm
// is tested again.
constexpr float kDialogCalmCheck = 0.3f;
constexpr float kDialogPlateSlide = 0.2f;
constexpr float kDialogPlatesOutX = 300.0f;
constexpr float kDialogPlateRowHeight = 121.0f;
constexpr int32_t kDialogSoundIn = 40377;
constexpr int32_t kDialogSoundOut = 1009;
constexpr int32_t kDialogSoundSkip = 10000;
constexpr uint32_t kDialogWorkOpenings = 182;
constexpr int32_t kDialogWorkOpeningsMax = 99999;
constexpr uint32_t kDialogWorkVictorySpeaker = 24;
constexpr uint32_t kDialogFlagNoResult = 92;
constexpr uint32_t kDialogFlagStoryField = 1;
// The field battle state that counts as engaged: it blocks the automatic opening and keeps the
// scenario flags from being cleared at the end.
constexpr int32_t kDialogFieldEngaged = 2;
constexpr int32_t kDialogActionLog = 10;
constexpr int32_t kDialogActionConfirm = 20;
constexpr int32_t kDialogLogLayer = 15;
// Start flags that keep the victory line quiet, and the one that lets it speak anyway.
constexpr uint32_t kDialogStartQuiet = 0x8;
constexpr uint32_t kDialogStartVoiced = 0x400000;
constexpr const char* kDialogEndHook = "btlsys.BattleResultEnd";
constexpr const char* kDialogClipIn = "in";
constexpr const char* kDialogClipOut = "out";

using DialogState = void (*)(ResultDialog* dialog, float dt);

void DialogSound(int32_t id) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(id);
}

bool DialogTriggered(int32_t action) { return (ui::ReadAction(action) & ui::kKeyPressed) != 0; }

// A null parent gives null without a log line, so one missing container is reported once and not
// again for every child looked up in it.
vrx::ui::Item* DialogFind(vrx::ui::Item* parent, const char* name, int32_t depth) {
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, depth, false) : nullptr;
  if (parent != nullptr && item == nullptr) VRX_LOG(2, "result dialog: \"%s\" is missing; its part stays inert", name);
  return item;
}

// A clip the layout lacks counts as finished (the lookup reports it).
bool DialogClipPlaying(ResultDialog* dialog, const char* clip) {
  // Without a layout this is false too, so the in and out states move on instead of waiting
  // forever.
  return dialog->layout != nullptr && dialog->layout->IsAnimationClipPlaying(clip);
}

// The battle HUD's party plates slide out to the right, or back.
void DialogSlideHudPlates(bool out) {
  const Manager* battles = Manager::GetInstance();
  const Hud* hud = battles != nullptr ? battles->hud : nullptr;
  vrx::ui::Item* root = hud != nullptr && hud->layout != nullptr ? hud->layout->root : nullptr;
  vrx::ui::Item* list = root != nullptr ? root->Find("party_list", vrx::ui::kFindWholeTree, false) : nullptr;
  vrx::ui::Item* plates = list != nullptr ? list->Find("status_plates", vrx::ui::kFindWholeTree, false) : nullptr;
  if (plates == nullptr) return;
  // Position and alpha run over the same time, so the plates fade as they move: x 300 and alpha 0
  // when out, x 0 and alpha 1 when back.
  plates->StartTranslation(vmath::Vector3(out ? kDialogPlatesOutX : 0.0f, 0.0f, 0.0f), kDialogPlateSlide,
                           vrx::kEasingLinear);
  plates->alpha.Start(out ? 0.0f : 1.0f, kDialogPlateSlide, vrx::kEasingLinear);
}

void DialogShowSkip(ResultDialog* dialog, bool shown) {
  dialog->skip = shown ? 1 : 0;
  if (dialog->skipItem != nullptr) dialog->skipItem->SetHidden(!shown);
}

// The wait mode's confirm: every plate skips; a skip sounds.
void DialogConfirmSkip(ResultDialog* dialog) {
  // Outside the wait mode the confirm key does nothing here, and the plates run at their own pace.
  if (dialog->showing == 0 || !DialogTriggered(kDialogActionConfirm)) return;
  bool skipped = false;
  for (StatusPlate* plate : dialog->plates) {
    // `|=` does not short-circuit, so the remaining plates are still skipped after the first one
    // reports a skip.
    if (plate != nullptr) skipped |= plate->Skip();
  }
  if (skipped) DialogSound(kDialogSoundSkip);
}

bool DialogAnyBusy(const ResultDialog* dialog) {
  return std::any_of(std::begin(dialog->plates), std::end(dialog->plates),
                     [](const StatusPlate* plate) { return plate != nullptr && plate->busy; });
}

// The plates' queued presentations (crafts, else support abilities): the first plate with one
// presents it; a plate without a character ends the search.
bool DialogAnyQueued(const ResultDialog* dialog, bool crafts) {
  return std::any_of(std::begin(dialog->plates), std::end(dialog->plates), [crafts](const StatusPlate* plate) {
    return plate != nullptr && (crafts ? !plate->craftQueue.IsEmpty() : !plate->supportQueue.IsEmpty());
  });
}

void DialogPresentNext(ResultDialog* dialog, bool crafts) {
  for (StatusPlate* plate : dialog->plates) {
    if (plate == nullptr || (crafts ? plate->craftQueue.IsEmpty() : plate->supportQueue.IsEmpty())) continue;
    if (plate->HoldsChara()) plate->Present(crafts ? StatusPlate::kStateCraftIn : StatusPlate::kStateSupportIn);
    return;
  }
}

// The end wait after the last support ability: 3 s at setting 0 up to 8 s at 10.
float DialogEndWait() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const float s = save != nullptr ? static_cast<float>(save->GetSystemData().ResultDisplayTime()) : 0.0f;
  // Two straight ramps that meet at 5 s for setting 5: setting 2 gives 3.8 s and setting 8 gives
  // 6.8 s. Without save data the setting counts as 0.
  return s < 5.0f ? 3.0f + 2.0f * s / 5.0f : 5.0f + 3.0f * (s - 5.0f) / 5.0f;
}

// A missing hook is logged and passed over, so the dialog still closes.
void DialogRunEndHook() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t function = script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kDialogEndHook, nullptr, &function, script::kOwnerKeyAny);
  if (script == nullptr || function == script::kNoFunction) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", kDialogEndHook);
    return;
  }
  scripts->CallFunctionSync(nullptr, nullptr, script, function, nullptr, 0);
}

void DialogCountOpening() {
  bool decoded = false;
  const int32_t count = Manager::DecodeScriptNumber(scenario::GetGlobalWork(kDialogWorkOpenings), &decoded);
  // The cap is applied before the addition: 12 becomes 13, while 99999 is cut to 99998 and comes
  // out as 99999 again.
  const int32_t next = std::min(count, kDialogWorkOpeningsMax - 1) + 1;
  scenario::SetGlobalWork(kDialogWorkOpenings, vrx::script::Value::FromInt(next).GetWord());
}

// Any frame that is not calm sets the timer back to zero, so short calm spells do not add up.
void DialogStateIdle(ResultDialog* dialog, float dt) {
  if (dialog->framesInState == 0) dialog->autoOpenTimer = 0.0f;
  if (!dialog->IsCalm()) {
    dialog->autoOpenTimer = 0.0f;
    return;
  }
  dialog->autoOpenTimer += dt;
  if (dialog->autoOpenTimer > kDialogCalmSeconds) dialog->Request(ResultDialog::kStateHudOut);
}

// Slides the plates out on the first frame, then tests calm once more after the wait. If calm has
// ended, the plates return and idle starts its full count again.
void DialogStateHudOut(ResultDialog* dialog, float) {
  if (dialog->framesInState == 0) DialogSlideHudPlates(true);
  if (dialog->timeInState <= kDialogCalmCheck) return;
  if (dialog->IsCalm()) {
    dialog->Request(ResultDialog::kStateIn);
    return;
  }
  DialogSlideHudPlates(false);
  dialog->Request(ResultDialog::kStateIdle);
}

void DialogStateIn(ResultDialog* dialog, float) {
  if (dialog->framesInState == 0) {
    DialogSound(kDialogSoundIn);
    dialog->ApplyResult();
    if (vrx::ui::Layout* layout = dialog->layout) {
      if (layout->root != nullptr) layout->root->SetHidden(false);
      layout->PlayAnimationClip(kDialogClipIn);
      layout->StopAnimationClip(kDialogClipOut);
    }
    DialogCountOpening();
    dialog->levelUpVoiceQueue.Clear();
    // The type hash is checked before the cast because the item is found by name only. Create
    // takes `base` from the layout and Destroy clears both, so the layout exists whenever `base`
    // does.
    if (dialog->base != nullptr && dialog->base->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
      auto* sprite = static_cast<vrx::ui::Sprite*>(dialog->base);
      sprite->height = static_cast<float>(dialog->layout->height);
      if ((sprite->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0) sprite->width *= sprite->textureScale.current.x;
    }
  }
  // Runs on the first frame too, so a layout without the clip goes straight on to the tally.
  if (!DialogClipPlaying(dialog, kDialogClipIn)) dialog->Request(ResultDialog::kStateExp);
}

void DialogStateExp(ResultDialog* dialog, float) {
  if (dialog->framesInState == 0) {
    // A level-up or craft result silences the victory line whatever the start flags say. Otherwise
    // 0x8 alone is quiet, while 0x400008 speaks.
    const bool quiet = (dialog->resultFlags & (ResultDialog::kResultLevelUp | ResultDialog::kResultCraft)) != 0 ||
                       ((dialog->startFlags & kDialogStartQuiet) != 0 && (dialog->startFlags & kDialogStartVoiced) == 0);
    Manager* battles = Manager::GetInstance();
    BattleVoice* voices = battles != nullptr ? battles->battleVoice : nullptr;
    if (quiet) {
      // The speaker is kept both in the voice object and in a global work, so the quiet case
      // resets the two together.
      if (voices != nullptr) voices->victorySpeaker = BattleVoice::kNoChara;
      scenario::SetGlobalWork(kDialogWorkVictorySpeaker, vrx::script::Value::FromInt(0xFFFF).GetWord());
    } else if (voices != nullptr) {
      voices->RequestVictory();
    }
    for (StatusPlate* plate : dialog->plates) {
      if (plate != nullptr && plate->HoldsChara()) plate->Present(StatusPlate::kStateExp);
    }
    if (dialog->panel != nullptr) dialog->panel->Start();
    ui::Manager* gameUi = ui::Manager::GetInstance();
    ui::SystemLog* log = gameUi != nullptr ? gameUi->GetSystemLog() : nullptr;
    for (const ResultDialog::GainedItem& item : dialog->gainedItems) {
      if (log != nullptr) {
        log->PushEntry(static_cast<int32_t>(item.itemId), static_cast<int32_t>(item.count), true, kDialogLogLayer);
      }
    }
    // Drops whatever is queued by the end of this first-frame step; only level-ups queued after it
    // reach the voice state.
    dialog->levelUpVoiceQueue.Clear();
  }
  DialogConfirmSkip(dialog);
  // When the log opens, the state holds for this frame and the busy test waits for a later one.
  if (dialog->CheckMessageLogShortcut()) return;
  if (!DialogAnyBusy(dialog)) dialog->Request(ResultDialog::kStateLevelUpVoice);
}

// Plays the queued voices one after another: wait while one sounds, else request the next, and go
// on to the crafts once the queue is empty. In the wait mode confirm cuts only the current voice,
// and the rest still follow.
void DialogStateLevelUpVoice(ResultDialog* dialog, float) {
  const ResultWorld& world = kFieldResultWorld;
  if (world.voicePlaying != nullptr && world.voicePlaying(StatusPlate::kVoiceLevelUp, ResultDialog::kNoVoiceChara)) {
    if (dialog->showing != 0 && DialogTriggered(kDialogActionConfirm) && world.stopVoices != nullptr) world.stopVoices();
    return;
  }
  if (!dialog->levelUpVoiceQueue.IsEmpty()) {
    const uint32_t chrId = dialog->levelUpVoiceQueue[0];
    // The id leaves the queue before the request, so the queue drains and the state ends even when
    // no voice hook is set.
    dialog->levelUpVoiceQueue.Erase(dialog->levelUpVoiceQueue.begin());
    if (world.requestVoice != nullptr) world.requestVoice(StatusPlate::kVoiceLevelUp, chrId, 0);
    dialog->timeInState = 0.0f;
    return;
  }
  dialog->Request(ResultDialog::kStateCraft);
}

// States 5 and 6: one plate presents at a time until no crafts (support abilities) are queued.
bool DialogStepPresentations(ResultDialog* dialog, bool crafts, int32_t self) {
  // Only the first frame of a run starts a presentation; later frames wait for it to finish.
  // Returns true once no plate is busy and nothing is queued, which is the caller's sign to move
  // on.
  if (dialog->framesInState == 0) DialogPresentNext(dialog, crafts);
  DialogConfirmSkip(dialog);
  if (dialog->CheckMessageLogShortcut()) return false;
  if (DialogAnyBusy(dialog)) return false;
  if (DialogAnyQueued(dialog, crafts)) {
    // Update resets the frame count only when the state changes, so presenting again within the
    // same state takes a restart.
    dialog->Restart(self);
    return false;
  }
  return true;
}

void DialogStateCraft(ResultDialog* dialog, float) {
  if (DialogStepPresentations(dialog, true, ResultDialog::kStateCraft)) dialog->Request(ResultDialog::kStateSupport);
}

void DialogStateSupport(ResultDialog* dialog, float) {
  if (!DialogStepPresentations(dialog, false, ResultDialog::kStateSupport)) return;
  // In the wait mode the dialog stays open until confirm, with no time limit.
  if (dialog->showing != 0) {
    if (DialogTriggered(kDialogActionConfirm)) {
      DialogSound(kDialogSoundSkip);
      dialog->Request(ResultDialog::kStateOut);
    }
    return;
  }
  // The state's time also runs while a plate presents, so that time counts towards the wait.
  if (dialog->timeInState >= DialogEndWait()) dialog->Request(ResultDialog::kStateOut);
}

void DialogStateOut(ResultDialog* dialog, float) {
  if (dialog->framesInState == 0) {
    DialogSound(kDialogSoundOut);
    if (vrx::ui::Layout* layout = dialog->layout) {
      layout->StopAnimationClip(kDialogClipIn);
      layout->PlayAnimationClip(kDialogClipOut);
    }
  }
  // Everything below waits for the out clip to end and then runs in a single frame.
  if (DialogClipPlaying(dialog, kDialogClipOut)) return;
  DialogSlideHudPlates(false);
  // The hook runs only outside the wait mode, so `showing` must be read here, before it is cleared
  // below.
  if (dialog->showing == 0) DialogRunEndHook();
  const Manager* battles = Manager::GetInstance();
  const bool fieldEngaged = battles != nullptr && battles->fieldBattle != nullptr &&
                            battles->fieldBattle->stateMachine.GetCurrentState() == kDialogFieldEngaged;
  // While a field battle is engaged the flags keep their values.
  if (!fieldEngaged) {
    if (script::Manager* scripts = script::Manager::GetInstance()) {
      // Flag 290 outlives the dialog.
      scripts->ClearScenarioFlags(287, 289);
      scripts->ClearScenarioFlags(291, 298);
    }
  }
  dialog->startFlags = 0;
  dialog->showing = 0;
  DialogShowSkip(dialog, false);
  dialog->Request(ResultDialog::kStateIdle);
}

// Update indexes this table with the state number, so its order must match the state constants.
constexpr DialogState kDialogStates[ResultDialog::kStateCount] = {
    DialogStateIdle,  DialogStateHudOut, DialogStateIn,      DialogStateExp,
    DialogStateLevelUpVoice, DialogStateCraft, DialogStateSupport, DialogStateOut};

}  // namespace

// Safe to repeat: an existing layout returns true at once. A failed build releases the layout and
// leaves it null, so a later call can try again.
bool ResultDialog::Create() {
  if (layout != nullptr) return true;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroups, true) : nullptr;
  if (layout == nullptr || layout->root == nullptr) {
    if (layout != nullptr) ui->ReleaseLayout(layout);
    layout = nullptr;
    return false;
  }
  // Stays hidden until the in state shows it.
  layout->root->SetHidden(true);
  result = DialogFind(layout->root, "result", vrx::ui::kFindWholeTree);
  for (uint32_t i = 0; i < kPlateCount; ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "%u", i);
    // Each plate is bound to the item named after its index. It is created even when that item is
    // missing, so after Create the array has no null entries.
    plates[i] = new StatusPlate(this, layout, DialogFind(result, name, vrx::ui::kFindWholeTree), static_cast<int32_t>(i));
    plates[i]->Clear();
  }
  panel = new OverkillPanel(layout, DialogFind(result, "sepith", vrx::ui::kFindWholeTree));
  title = DialogFind(result, "title", vrx::ui::kFindWholeTree);
  statusPlates = DialogFind(result, "status_plates", vrx::ui::kFindWholeTree);
  skipItem = DialogFind(result, "skip", vrx::ui::kFindWholeTree);
  base = DialogFind(result, "base", 1);
  vrx::ui::Item* number = DialogFind(title, "bonus_num", vrx::ui::kFindWholeTree);
  // An item of another type under this name is treated as missing, which keeps the cast valid.
  bonusNumber = number != nullptr && number->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(number)
                                                                                     : nullptr;
  return true;
}

// The plates and the panel go before the layout they were built on. The item pointers are only
// cleared, as the items come from the layout. A second call finds nulls and does nothing.
void ResultDialog::Destroy() {
  for (StatusPlate*& plate : plates) {
    delete plate;
    plate = nullptr;
  }
  delete panel;
  panel = nullptr;
  result = title = statusPlates = skipItem = base = nullptr;
  bonusNumber = nullptr;
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
}

// Decides whether the dialog may open by itself. A missing manager does not block it; a turn
// battle, an engaged field battle, a running event, either no-result flag or `blocked` does.
bool ResultDialog::IsCalm() const {
  const Manager* battles = Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) return false;
  if (battles != nullptr && battles->fieldBattle != nullptr &&
      battles->fieldBattle->stateMachine.GetCurrentState() == kDialogFieldEngaged) {
    return false;
  }
  const script::Manager* scripts = script::Manager::GetInstance();
  if (scripts != nullptr && (scripts->flags & script::Manager::kFlagNoResult) != 0) return false;
  return !eventlink::IsEventRunning() && !scenario::GetFlag(kDialogFlagNoResult) && !blocked && IsAllowed();
}

void ResultDialog::Update(float dt) {
  // Works on a copy because ReleaseResources zeroes `pending`; read directly, a request for the
  // plates made together with a release would be lost.
  const uint8_t asked = pending;
  pending = 0;
  if ((asked & kPendingRelease) != 0) ReleaseResources();
  if ((asked & kPendingPlatesBack) != 0) DialogSlideHudPlates(false);
  // A requested state takes effect here, at the start of an update, so each state sees frame 0 on
  // its first run and can do its entry work there.
  if (nextState != state) {
    state = nextState;
    framesInState = 0;
    timeInState = 0.0f;
  }
  if (state == kStateIdle) {
    // A negative value means stopped: the timer counts only after something has set it to zero or
    // more, and returning to idle stops it.
    runningTimer = -1.0f;
  } else if (runningTimer >= 0.0f) {
    runningTimer += dt;
  }
  if (state >= 0 && state < kStateCount) kDialogStates[state](this, dt);
  ++framesInState;
  timeInState += dt;
  if (IsShowing()) {
    // Plates update after the state function, so a presentation started in this frame already
    // advances in it. The panel below updates whether or not the dialog is showing.
    for (StatusPlate* plate : plates) {
      if (plate != nullptr) plate->Update(dt);
    }
  }
  if (panel != nullptr) panel->Update(dt);
}

// Goes straight to the in state, without the calm wait and the HUD slide of the automatic opening.
// It does nothing if the dialog is already showing.
void ResultDialog::Open() {
  if (!IsAllowed() || IsShowing()) return;
  Request(kStateIn);
}

// From here on confirm skips the plates and closes the dialog, and the end hook is not run.
void ResultDialog::SetWaitMode() {
  showing = 1;
  DialogShowSkip(this, true);
}

void ResultDialog::OnBattleStart(uint32_t flags) {
  if (IsShowing()) {
    // A visible dialog closes through its out state, which brings the HUD plates back. One that
    // has only moved the plates has to return them here, because idle does not.
    Request(kStateOut);
  } else if (state == kStateHudOut) {
    DialogSlideHudPlates(false);
    Request(kStateIdle);
  }
  startFlags = flags;
  blocked = false;
  // The wait mode stays: a dialog closed by the start above ends without the end hook, and its
  // close clears the mode.
  DialogShowSkip(this, false);
}

// Resets at once, without the out clip, its sound or the end hook.
void ResultDialog::ReleaseResources() {
  for (StatusPlate* plate : plates) {
    if (plate != nullptr) plate->Clear();
  }
  if (panel != nullptr) panel->Reset();
  Restart(kStateIdle);
  if (layout != nullptr && layout->root != nullptr) layout->root->SetHidden(true);
  // A slide of zero length puts the plates back in place without a visible move.
  if (statusPlates != nullptr) statusPlates->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, vrx::kEasingLinear);
  autoOpenTimer = 0.0f;
  resultFlags = 0;
  startFlags = 0;
  blocked = false;
  showing = 0;
  pending = 0;
  levelUpVoiceQueue.Clear();
  DialogShowSkip(this, false);
}

// Returns true only when the log was opened. In the plain field state, with no event, turn battle
// or story flag, it returns false before reading the key.
bool ResultDialog::CheckMessageLogShortcut() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const Manager* battles = Manager::GetInstance();
  const bool turnBattle = battles != nullptr && battles->turnBattleActive != 0;
  if (field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateField && !eventlink::IsEventRunning() &&
      !turnBattle && !scenario::GetFlag(kDialogFlagStoryField)) {
    return false;
  }
  if (const ui::Manager* gameUi = ui::Manager::GetInstance()) {
    for (uint32_t slot = 0; slot < ui::Manager::kChoiceMenuSlots; ++slot) {
      const ui::Menu* menu = gameUi->GetMenu(slot);
      // One unfinished choice menu is enough to hold the shortcut back.
      if (menu != nullptr && !menu->IsFinished()) return false;
    }
  }
  // A null field manager gets past the first test above, so it has to be caught here before the
  // call.
  if (field == nullptr || !DialogTriggered(kDialogActionLog)) return false;
  return field->OpenMessageLogMenu();
}

}  // namespace tenvo::battle
