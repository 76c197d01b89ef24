// The event manager while an event runs: the fast-forward pulse of a held cancel, the message
// log, the skip menu with the game's pause around it, and the skip itself, which clears the scene
// and runs the event's end function.
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/app/application.h"
#include "core/audio/engine/audio.h"
#include "core/debug/debug_print.h"
#include "core/input/input_records.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/world/datatable_event.h"
#include "event/event_manager.h"
#include "event/event_skip_menu.h"
#include "ui/staging/ui_fade_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shell/shell_loading_thread.h"
#include "minigame/minigame_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/message/ui_message_help.h"

namespace tenvo::event {
namespace {

// The fast-forward pulse: every 10 held frames for the first four pulses, every 5 for the next
// four, then every frame.
constexpr int32_t kSlowPulses = 4;
// Both limits count pulses from the start of the hold, so the medium stretch covers pulse counts 4
// to 7, not eight more pulses.
constexpr int32_t kMediumPulses = 8;
constexpr int32_t kSlowPeriod = 10;
constexpr int32_t kMediumPeriod = 5;
// The command that stops every sound effect at a skip, and its fade.
constexpr float kSkipStopFade = 0.5f;
// The field effects a skip stops: the event staging's local ids.
constexpr int32_t kSkipStoppedKeyFirst = 500;
constexpr int32_t kSkipStoppedKeyLast = 600;
constexpr int32_t kReleaseAtOnce = 0;
// Chara flags of a kept NPC and the event-row letters of what a skip keeps.
constexpr uint32_t kRowKeepNpcs = datatable::kEventKeepNpcs;
constexpr uint32_t kRowKeepMonsters = datatable::kEventKeepMonsters;

// Null until the script manager exists. The link's function pointers may be unset too, so callers
// test both the link and the pointer before a call.
const script::ApplicationLink* Link() {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? &scripts->application : nullptr;
}

bool Has(uint8_t bits, uint8_t bit) { return (bits & bit) != 0; }

// The system data's keyboard option byte, whose bits the option rows toggle and the UI reads too.
uint8_t OptionByte() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Without a save manager the byte is 0, so each option bit reads as off.
  return save != nullptr ? save->GetSystemData().body[savedata::SystemSaveData::kMenuOptionsOffset] : 0;
}

bool IsOverlayActive() {
  const script::ApplicationLink* link = Link();
  return link != nullptr && link->isOverlayActive != nullptr && link->isOverlayActive();
}

void WarpCursor() {
  // Waits on the application's pointer flag, a byte the application object does not keep yet.
  if (vrx::Application* application = vrx::Application::GetInstance()) application->WarpCursorToCenter();
}

// The first stream line of the music bank the game's music plays on now (three lines a bank);
// line 0 without a sound manager.
int32_t CurrentMusicLine() {
  constexpr int32_t kLinesPerBank = 3;
  const sound::Manager* sounds = sound::Manager::GetInstance();
  return sounds != nullptr ? static_cast<int32_t>(sounds->music.bank) * kLinesPerBank : 0;
}

script::Thread* NamedThread(uint32_t index) {
  script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->GetNamedThread(index) : nullptr;
}

// Whether the chara is a member of the party (null: none is).
bool EventPartyHas(const fieldmap::Party* party, int32_t chrId) {
  // The walk is bounded by the array's capacity as well as by the count, so a count that is too
  // large can't read past the entries.
  for (uint32_t i = 0; party != nullptr && i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    if (party->entries[i].chrId == chrId) return true;
  }
  return false;
}

}  // namespace

// Returns key state bits to test with Has. With no link or no input function it returns 0, which
// reads as a key neither pressed nor held.
uint8_t ReadActionInput(int32_t action, int32_t mode) {
  const script::ApplicationLink* link = Link();
  return link != nullptr && link->actionInput != nullptr ? link->actionInput(action, mode) : 0;
}

uint8_t ReadExtActionInput(int32_t action) {
  const script::ApplicationLink* link = Link();
  return link != nullptr && link->extActionInput != nullptr ? link->extActionInput(action) : 0;
}

void ClearFadeLayer(int32_t layer) {
  FadeManager* fades = FadeManager::GetInstance();
  // A layer number outside the table is ignored, as is a call before the fade manager exists.
  if (fades == nullptr || layer < 0 || layer >= FadeManager::kLayerCount) return;
  FadeManager::Layer& entry = fades->layers[layer];
  // The type is reset before the sprite is looked at, so a layer with no sprite still goes back to
  // black.
  entry.type = kFadeBlack;
  vrx::ui::Sprite* sprite = entry.sprite;
  if (sprite == nullptr) return;
  sprite->translation = vrx::Tween<vmath::Vector3>{};
  sprite->color = vrx::Tween<vmath::Vector3>{};
  // Start, target and current all get the same white, so the tween has nowhere to move and the
  // sprite is untinted at once.
  sprite->color.start = sprite->color.target = sprite->color.current = vmath::Vector3(1.0f, 1.0f, 1.0f);
  sprite->alpha = vrx::Tween<float>{};
}

// Pauses or resumes music, sound effects and the game together, so each pause needs a matching
// call with false on every way out. Resuming passes flags 0 for the same UI groups the pause
// named.
void Manager::PauseSound(bool pause) {
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) {
    if (pause) {
      audio->PauseBgm(CurrentMusicLine(), kSkipSoundFade);
      audio->PauseAllSe(kSkipSoundFade);
    } else {
      audio->ResumeBgm(CurrentMusicLine(), kSkipSoundFade);
      audio->ResumeAllSe(kSkipSoundFade);
    }
  }
  // Set even when there is no audio object, so the flag tells what was last asked for, not what
  // the audio did.
  logSoundPaused = pause ? 1 : 0;
  const script::ApplicationLink* link = Link();
  if (link != nullptr && link->setPause != nullptr) link->setPause(pause ? kSkipPauseFlags : 0, kSkipPauseUiGroups);
}

// With both counters at 0 the next held frame pulses at once, since 0 divides evenly by the slow
// period.
void Manager::ClearFastForward() {
  fastForwardPulse = 0;
  heldFrames = 0;
  pulseCount = 0;
}

// ---- States ----

void Manager::StateEvent(Manager* manager, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (Has(ReadExtActionInput(kActionCancel), vrx::kKeyStateHeld)) {
    const int32_t held = manager->heldFrames;
    const int32_t count = manager->pulseCount;
    // Counting from held frame 0, pulses fall on frames 0, 10, 20 and 30. The count is then 4, so
    // the next come on 35, 40, 45 and 50. From frame 51 the count is 8 and each frame pulses.
    const bool pulse = (count < kSlowPulses && held % kSlowPeriod == 0) ||
                       (count >= kSlowPulses && count < kMediumPulses && held % kMediumPeriod == 0) ||
                       count >= kMediumPulses;
    manager->fastForwardPulse = pulse ? 1 : 0;
    // The counters advance only while a script waits. Otherwise they stand still and the pulse is
    // worked out from the same two values each frame, so the speed-up does not build up between
    // waits.
    if (gameUi != nullptr && gameUi->scriptWaiting != 0) {
      ++manager->heldFrames;
      if (pulse) ++manager->pulseCount;
    }
  } else {
    manager->ClearFastForward();
  }

  if (manager->CanOpenEventMenu(false) && manager->inputEnabled != 0 && manager->ending == 0 &&
      manager->skipMenuShown == 0) {
    // A skip is asked for by a fresh press, or with no press at all when the overlay is active and
    // the player's option for it is on.
    const bool requested = Has(ReadExtActionInput(kActionEventSkip), vrx::kKeyStatePressed) ||
                           (IsOverlayActive() && Has(OptionByte(), kOptionSkipOnOverlay));
    if (requested) {
      if (gameUi != nullptr && !gameUi->AreChoiceMenusFinished()) return;
      // Marked as shown before the push, so the test above can't open a second menu. If the push
      // fails, both this mark and the pause are taken back.
      manager->skipMenuShown = 1;
      manager->PauseSound(true);
      WarpCursor();
      // No level left for the menu: the sound and the game go on as if it was never asked for.
      if (!manager->stateMachine_.PushState(kStateSkipMenu)) {
        manager->skipMenuShown = 0;
        manager->PauseSound(false);
      }
      return;
    }
  }
  // An event of kind 1 with input disabled stops here, so a skip already chosen and the message
  // log both wait until input is enabled again.
  if (manager->kind_ == 1 && manager->inputEnabled == 0) return;
  // Reached once the skip menu has popped itself. The choice stays set until SkipEvent clears it,
  // so this branch is taken again if StateFinalize pops without having run the script.
  if (manager->skipChosen != 0) {
    manager->stateMachine_.PushState(kStateFinalize);
    return;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool logAsked = Has(ReadActionInput(kActionLogMenu, 0), vrx::kKeyStatePressed) ||
                        (field != nullptr && field->logButton != 0);
  if (!logAsked || !manager->CanOpenMessageLog()) return;
  manager->ClearFastForward();
  WarpCursor();
  VRX_LOG(0, kMessageOpenMessageLog);
  // The state is pushed only if the field manager did open its log. StateMessageLog pops when the
  // field manager is not in its log state, so the two have to go together.
  if (field != nullptr && field->OpenMessageLogMenu()) manager->stateMachine_.PushState(kStateMessageLog);
}

void Manager::StateFinalize(Manager* manager, float) {
  LoadingThread* loading = LoadingThread::GetInstance();
  // The state simply stays and asks again next frame until the load group is done. Without a
  // loading thread there is nothing to wait for.
  if (loading != nullptr && !loading->IsGroupDone(kFinalizeLoadGroup)) return;
  // Ends the pause that StateSkipMenu left on when the player chose to skip.
  manager->PauseSound(false);
  manager->stateMachine_.PopState();
  script::Manager* scripts = script::Manager::GetInstance();
  script::Thread* thread = NamedThread(0);
  // The state is already popped here. If the thread is still busy, the skip choice remains set and
  // StateEvent pushes this state again, which makes a retry.
  if (scripts == nullptr || thread == nullptr || thread->IsAsyncRunning()) return;
  thread->owner = nullptr;
  thread->CallByName(scripts->GetResidentScript(static_cast<uint32_t>(script::ResidentScript::kSystem)),
                     kOnEventFinalize, nullptr, 0);
}

void Manager::StateSkipMenu(Manager* manager, float time) {
  if (manager->stateMachine_.GetFramesInState() == 0) {
    // Entry work, done on the first frame in the state. The hold is cleared so that fast-forward
    // starts from nothing after the menu.
    manager->ClearFastForward();
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    vrx::ui::Layout* layout = ui != nullptr ? ui->CreateLayout(kSkipMenuLayoutId, kSkipMenuGroupMask, false) : nullptr;
    // The manager owns the menu. One left from an earlier opening is freed before the new one
    // takes its place, and deleting null does nothing.
    delete manager->skipMenu_;
    manager->skipMenu_ = new SkipMenu(manager, layout);
  }
  SkipMenu* menu = manager->skipMenu_;
  if (menu != nullptr) {
    menu->Update(time);
    // The menu keeps this state alive for as long as it is active. Everything below runs once, on
    // the frame it turns inactive.
    if (menu->active != 0) return;
    manager->DeleteSkipMenu();
  }
  manager->skipMenuShown = 0;
  // After a chosen skip the pause is kept, so the event does not go on between the menu's closing
  // and the skip. StateFinalize lifts it.
  if (manager->skipChosen == 0) manager->PauseSound(false);
  manager->stateMachine_.PopState();
}

void Manager::StateMessageLog(Manager* manager, float) {
  // The first frame is not judged. Had the field manager not yet entered its log state, the test
  // below would pop this state at once.
  if (manager->stateMachine_.GetFramesInState() == 0) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateMessageLog) return;
  manager->stateMachine_.PopState();
}

// ---- Questions ----

bool Manager::CanOpenEventMenu(bool forLog) const {
  // Input and ending matter only while a story event is active. An ending event refuses the skip
  // menu in every case, but refuses the log only when it ends in a battle.
  if (storyActive != 0) {
    if (inputEnabled == 0) return false;
    if (ending != 0 && (!forLog || GetEndKind() == datatable::kEventEndBattle)) return false;
  }
  const minigame::Manager* games = minigame::Manager::GetInstance();
  if (games != nullptr && games->IsBusy()) return false;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->shopMenu != nullptr && !field->shopMenu->IsFinished()) return false;
  if (field != nullptr && field->campMenu != nullptr) return false;
  if (const ui::Manager* gameUi = ui::Manager::GetInstance()) {
    for (const void* dialog : gameUi->blockingDialogs) {
      if (dialog != nullptr) return false;
    }
    // Open choices block the skip menu here. For the log this test is left to CanOpenMessageLog,
    // which has exceptions to it.
    if (!forLog && !gameUi->AreChoiceMenusFinished()) return false;
  }
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && !save->saveLoad.IsIdle()) return false;
  const quest::Manager* quests = quest::Manager::GetInstance();
  if (quests != nullptr && (quests->GetReport() != nullptr || quests->GetBoard() != nullptr)) return false;
  return delayLoadWait == 0;
}

bool Manager::CanOpenMessageLog() const {
  if (!CanOpenEventMenu(true)) return false;
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  // With no choice open, or with the log expressly allowed, no further test is needed. Past this
  // line a choice is open, and it takes the mode 1 key press with one-key shortcuts not turned
  // off, or the log button.
  if (gameUi == nullptr || gameUi->AreChoiceMenusFinished() || gameUi->logAllowed != 0) return true;
  if (Has(ReadActionInput(kActionLogMenu, 1), vrx::kKeyStatePressed) && !ui::OneKeyShortcutsOff()) {
    return true;
  }
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->logButton != 0;
}

// ---- Skipping ----

bool Manager::SkipEvent(bool seamless) {
  // A skip the player chose, or one in a chain, is never seamless, whatever the caller passed.
  // FinishEvent(true) after a chosen skip therefore still resets the UI and stops the sound
  // effects.
  if (skipChosen != 0 || chainSkip != 0) seamless = false;
  beginOption = 0;
  // Must be set before ResetEventScene, which reads it to decide on the fade layers, the kept NPCs
  // and the charas' defaults.
  seamlessEnd = seamless ? 1 : 0;
  ResetEventScene();
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  if (message != nullptr && message->GetState() != ui::WindowState::kIdle &&
      message->GetState() != ui::WindowState::kClosed) {
    message->Reset();
  }
  if (!seamless && gameUi != nullptr) gameUi->Reset();
  if (!seamless) {
    vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
    // Stays null without an audio object or its implementation, and the stop is then left out.
    vrx::audio::AudioCommand* command =
        audio != nullptr && audio->GetImpl() != nullptr ? vrx::audio::Audio::AllocateCommand() : nullptr;
    if (command != nullptr) {
      const vrx::audio::FadeBlock block{kSkipStopFade, 0};
      command->group = vrx::audio::kCommandGroupSe;
      command->code = vrx::audio::kCommandStopAllSe;
      vrx::audio::Audio::AttachCommandBlock(command, &block, sizeof block);
      // A queued command belongs to the queue. One the queue refuses is still owned here and has
      // to be freed, or it would leak.
      if (!audio->EnqueueCommand(vrx::audio::kCommandGroupSe, command)) vrx::audio::Audio::FreeCommand(command);
    }
  }
  // Nothing the skipped part of the event played goes on: the staging's effects stop, and the
  // effects the event loaded go with their instances.
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (EffectController* fieldEffects = field != nullptr ? field->effects : nullptr) {
    fieldEffects->StopKeys(kSkipStoppedKeyFirst, kSkipStoppedKeyLast);
    for (uint32_t id : effects_) fieldEffects->ReleaseEffect(id, kReleaseAtOnce, true);
  }
  // Emptied even when there is no field, so a later finish does not release the same ids a second
  // time.
  effects_.RemoveAll();
  ending = 1;
  // An event id without a row skips the end function, but the scene is cleared all the same and
  // the call still returns true.
  if (const datatable::EventTableData* row = FindRow(eventId_)) {
    if (row->triggerKind == kTriggerEventBox) SetEventBoxLive(row->function, false);
    StartAtEnd(*row);
  }
  // While this is set, StateEvent keeps pushing StateFinalize and FinishEvent turns into another
  // skip, so it must be cleared before the event's normal finish can run.
  skipChosen = 0;
  return true;
}

bool Manager::StartNextEvent() {
  // Cleared first, so the flag of the event that just finished does not carry over into the next
  // one.
  finishFlag = 0;
  return StartEvent();
}

bool Manager::FinishEvent(bool flag) {
  // The finish the skip's "OnEventFinalize" asks for, once the player chose to skip, is the skip
  // itself: the scene cleared, the end function run and the choice taken back.
  if (skipChosen != 0) return SkipEvent(flag);
  // In a chain of skips the caller's flag is dropped, just as SkipEvent drops seamless.
  if (chainSkip != 0) flag = false;
  finishFlag = flag ? 1 : 0;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (EffectController* fieldEffects = field != nullptr ? field->effects : nullptr) {
    fieldEffects->StopKeys(kSkipStoppedKeyFirst, kSkipStoppedKeyLast);
    for (uint32_t id : effects_) fieldEffects->ReleaseEffect(id, kReleaseAtOnce, true);
  }
  effects_.RemoveAll();
  if (field != nullptr) {
    for (uint32_t i = 0; i < fieldmap::Manager::kMayaScenePlayerCount; ++i) field->ReleaseMayaScene(i, true);
  }
  if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    // Clears these two bits alone and leaves the camera's other flags as they are.
    cameras->flags &= ~(camera::Manager::kFlagExternalCamera | camera::Manager::kFlagExternalCollision);
  }
  // Charas are gathered during the walk and destroyed after it, so destruction can't disturb the
  // list being walked. Erase returns the following entry, which is why the loop advances by hand
  // only for entries it keeps.
  vrx::Array<chara::Actor*> doomed;
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  for (EntryChara* entry = entryCharas_.begin(); entry != entryCharas_.end();) {
    if (EventPartyHas(party, entry->chrId) || entry->keep != 0) {
      ++entry;
      continue;
    }
    chara::Actor* chara = field != nullptr ? field->FindChara(entry->chrId) : nullptr;
    entry = entryCharas_.Erase(entry);
    // An entry whose chara is no longer found is still erased; there is just nothing to destroy.
    if (chara != nullptr) doomed.PushBack(chara);
  }
  DestroyCharas(doomed);
  if (const datatable::EventTableData* row = FindRow(eventId_)) {
    // The scenario flag is set before the end function runs, so that function already sees the
    // event as done.
    if (script::Manager* scripts = script::Manager::GetInstance()) scripts->SetScenarioFlag(row->scenarioFlag);
    RunEndFunction(*row);
  }
  return true;
}

bool Manager::ResetEventScene() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts != nullptr && scripts->application.timeScales != nullptr) {
    for (uint32_t i = 0; i < 2; ++i) {
      vrx::Tween<float>& scale = scripts->application.timeScales[i];
      // All three values become 1 with no duration, so slow motion in mid-tween returns to normal
      // speed at once instead of running on.
      scale.start = scale.target = scale.current = 1.0f;
      scale.duration = 0.0f;
      scale.elapsed = 0.0f;
    }
  }
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->scriptWaiting = 0;
  // Both threads are stopped before any chara is destroyed, so their scripts don't run on against
  // a scene being taken apart.
  for (uint32_t index : {0u, 1u}) {
    if (script::Thread* thread = NamedThread(index)) thread->Stop();
  }
  // A seamless end leaves the fades as they stand.
  if (seamlessEnd == 0) {
    for (int32_t layer = 0; layer < FadeManager::kLayerCount; ++layer) ClearFadeLayer(layer);
  }
  DestroyCreatedCharas();
  // The event's scene players go and hand the camera back to the slots.
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) {
    for (uint32_t i = 0; i < fieldmap::Manager::kMayaScenePlayerCount; ++i) field->ReleaseMayaScene(i, true);
  }
  if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    cameras->flags &= ~(camera::Manager::kFlagExternalCamera | camera::Manager::kFlagExternalCollision);
  }

  const datatable::EventTableData* row = FindRow(eventId_);
  // With no row the letters are 0, so neither monsters nor NPCs are kept on the row's account.
  const uint32_t letters = row != nullptr ? row->letters : 0;
  const bool battleEnd = row != nullptr && row->endKind == datatable::kEventEndBattle;
  vrx::Array<chara::Actor*> doomed;
  for (EntryChara* entry = entryCharas_.begin(); entry != entryCharas_.end();) {
    const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
    if (EventPartyHas(party, entry->chrId) || entry->keep != 0) {
      ++entry;
      continue;
    }
    chara::Actor* chara = field != nullptr ? field->FindChara(entry->chrId) : nullptr;
    // Anything that is neither a monster nor an NPC, or is not found, goes. A monster needs only
    // its letter, even if the event ends in battle.
    bool keep = false;
    if (chara != nullptr && chara->kind == chara::Actor::kKindMonster) {
      keep = (letters & kRowKeepMonsters) != 0;
    } else if (chara != nullptr && chara->kind == chara::Actor::kKindNpc) {
      // An NPC needs three things: its letter, a seamless end, and an end that is not a battle.
      // With the letter set but seamlessEnd 0, it is destroyed.
      keep = (letters & kRowKeepNpcs) != 0 && seamlessEnd != 0 && !battleEnd;
      // A kept NPC stands on its placement again, with the placement's flags and talk.
      if (keep) {
        chara->SetCharaFlags(chara->charaFlags & ~kCharaFlagPlacedNpc);
        if (chara->npcPlacement != nullptr) chara->SetNpcPlacement(chara->npcPlacement, true);
      }
    }
    if (keep) {
      ++entry;
      continue;
    }
    entry = entryCharas_.Erase(entry);
    if (chara != nullptr) doomed.PushBack(chara);
  }
  DestroyCharas(doomed);
  if (field != nullptr) {
    // The lock covers just the walk over the list. It is released at the end of this block, so
    // OnEventEnd is not called with it held.
    plat::ScopedLock lock(field->charaListLock);
    for (chara::Actor* chara : field->charas) {
      // The second argument is true under the same condition that lets NPCs stay: a seamless end
      // without a battle.
      if (chara != nullptr) chara->ApplyKindDefaults(static_cast<int32_t>(kind_), seamlessEnd != 0 && !battleEnd);
    }
  }
  if (field != nullptr) field->OnEventEnd(kind_, seamlessEnd != 0);
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->ClearMonsterTargets(static_cast<int32_t>(kind_));
  return true;
}

}  // namespace tenvo::event
