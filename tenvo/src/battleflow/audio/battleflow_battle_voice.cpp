/*
 * Turns battle events into spoken lines. Request takes a trigger type, selects a table row itself
 * or hands over to a per-trigger rule, and the chosen line goes through Offer into `current`, from
 * where PlayCurrent moves it to `playing`. Update, stepped per frame, drains the HUD's queued
 * requests, asks for idle chatter during command input, runs the timers and forgets lines that
 * have ended. `current` holds a single line, so a later Offer replaces one not yet played; a
 * victory reply waits there, with its copy in `deferred` as the marker, until nothing plays.
 * RecordAction has to run before a turn start can speak again.
 */
#include "battleflow/audio/battleflow_battle_voice.h"

#include <cstdint>
#include <cstring>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/thread/vrx_clock.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::battle {
namespace {

// Situations the trigger types select by themselves.
constexpr uint32_t kSituationAreaSkill = 8;
constexpr uint32_t kSituationDirectionalHit = 9;
constexpr uint32_t kSituationBattleEnd = 17;
constexpr uint32_t kSituationScript = 22;
constexpr uint32_t kSituationSCraftEnd = 35;
constexpr uint32_t kSituationOverdrive = 40;
constexpr uint32_t kSituationScriptLine = 41;
constexpr uint32_t kSituationLevelUp = 66;
constexpr uint32_t kSituationCraftLearned = 67;
// The turn-start pair line, which may not repeat the last turn-start voice.
constexpr uint32_t kSituationPairTurnStart = 1;
// Type 15's kinds that speak a support ability's line (voice kinds 6 to 8).
constexpr int32_t kSupportSituationFirst = 30;
constexpr int32_t kSupportSituationLast = 32;
// RequestSupportAbility turns the kind back into a situation, so the two mappings must agree:
// situation 30 becomes kind 6, and there 26 + (6 - 2) gives 30 again.
constexpr int32_t kSupportVoiceKindFirst = 6;
constexpr uint32_t kScenarioFlagLimit = 0x8000;

// Null while the tables are not up; the selectors then leave their line untouched, and Offer drops
// it for want of a voice.
const datatable::BtlVoiceTable* VoiceRows() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetBtlVoiceTable() : nullptr;
}

chara::Actor* FieldChara(uint32_t chrId) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && chrId != BattleVoice::kNoChara ? field->FindChara(static_cast<int32_t>(chrId)) : nullptr;
}

// The scenario flag is set; a number past the flags is logged and counts as not set.
bool VoiceFlagSet(uint16_t flag) {
  // Counting as not set cuts both ways: a required flag out of range bars the row, an excluded one
  // does not.
  if (flag >= kScenarioFlagLimit) {
    VRX_LOG(3, script::kMessageScenarioFlagRange);
    return false;
  }
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(flag);
}

}  // namespace

// Lets a chara speak another's rows: an actor 300 whose status row names 12 is looked up in the
// table as 12, while most callers still play the voice on 300.
uint32_t VoiceChrIdOf(const chara::Actor* actor) {
  if (actor == nullptr) return BattleVoice::kNoChara;
  const datatable::StatusParam* row = actor->statusParam;
  return row != nullptr && row->voiceChrId != BattleVoice::kNoChara ? row->voiceChrId : actor->chrId;
}

// The cast through 64 bits drops the fraction first and then wraps to 32 bits, which a direct
// conversion of a large floating value would not guarantee.
BattleVoice::BattleVoice() : random(static_cast<uint32_t>(static_cast<uint64_t>(vrx::GetTimeSeconds()))) {
  for (uint32_t& speaker : recentSpeakers) speaker = kNoChara;
}

// The ranges are tested in rising order, and the gaps between them (21, 23, 34 or 65, for example)
// fall through to 0. Situation 30 gives type 15 and situation 12 gives type 5.
int32_t BattleVoice::SituationToType(uint32_t situation) {
  if (situation <= 7) return kTypeTurnStart;
  if (situation == 8) return kTypeAreaSkill;
  if (situation == 9) return kTypeDirectionalHit;
  if (situation >= 10 && situation <= 16) return kTypeIdle;
  if (situation == 17 || situation == 18) return kTypeBattleEnd;
  if (situation == 19 || situation == 20) return kTypeBattleStart;
  if (situation == 22) return kTypeScript;
  if (situation >= 25 && situation <= 33) return kTypeSupportAbility;
  if (situation == 35) return kTypeSCraftEnd;
  if (situation == 40) return kTypeOverdrive;
  if (situation == 41) return kTypeScriptLine;
  if (situation >= 53 && situation <= 55) return kTypeTreated;
  if (situation == 60) return kTypeSituation;
  if (situation >= 62 && situation <= 64) return kTypeVictory;
  if (situation == 66) return kTypeLevelUp;
  if (situation == 67) return kTypeCraftLearned;
  return 0;
}

bool BattleVoice::Request(int32_t type, const chara::Actor* actor, int32_t kind, int32_t value) {
  // From here on the actor is non-null for the types that dereference it; idle chatter and victory
  // find their speaker elsewhere.
  if (actor == nullptr && type != kTypeIdle && type != kTypeVictory) return false;
  const uint32_t speaker = actor != nullptr ? actor->chrId : kNoChara;
  const uint32_t key = VoiceChrIdOf(actor);
  Line line;
  line.type = static_cast<uint32_t>(type);
  bool result = false;
  switch (type) {
    case kTypeTurnStart:
      result = RequestTurnStart(actor);
      break;
    case kTypeAreaSkill:
    case kTypeDirectionalHit: {
      bool& said = type == kTypeAreaSkill ? areaLineSaid : directionalLineSaid;
      const bool refused = commentCooldown > 0.0f || said;
      // Restarted on a refusal too, after `refused` was taken from the old value, so triggers that
      // keep arriving within 1.5 seconds of each other stay silent. `said` is a reference and
      // holds until OnActingCharaChanged clears it.
      commentCooldown = kCommentCooldown;
      if (refused) return false;
      SelectLine(type == kTypeAreaSkill ? kSituationAreaSkill : kSituationDirectionalHit, speaker, key, line);
      Offer(line);
      said = true;
      result = true;
      break;
    }
    case kTypeBattleEnd:
      // The voice chr id is passed as the speaker as well, so the line is played under that id and
      // not under the actor's own.
      SelectLine(kSituationBattleEnd, key, key, line);
      Offer(line);
      result = true;
      break;
    case kTypeIdle:
      result = RequestIdle();
      break;
    case kTypeBattleStart:
      result = RequestBattleStart(actor);
      break;
    case kTypeSCraftEnd:
      // Without a key only rows under the actor's own chr id match; a borrowed voice chr id is not
      // tried.
      SelectLine(kSituationSCraftEnd, speaker, kNoChara, line);
      Offer(line);
      result = true;
      break;
    case kTypeWeakness:
      // A pure test: no line is selected here, and the caller reads the answer from the return
      // value.
      result = HasWeaknessSkill(actor);
      break;
    case kTypeScript:
      if (actor->battleChara == nullptr) return false;
      SelectLine(kSituationScript, speaker, key, line);
      Offer(line);
      result = true;
      break;
    case kTypeTreated:
      result = RequestTreated(actor, static_cast<uint32_t>(kind), value);
      break;
    case kTypeSituation:
      SelectLine(static_cast<uint32_t>(kind), speaker, key, line);
      // Unlike the other table triggers, this one reports false when no voice was found, so the
      // caller can tell silence from speech.
      if (line.voiceId == 0) return false;
      Offer(line);
      result = true;
      break;
    case kTypeOverdrive:
      // Spoken once per filled gauge: RequestTurnStart clears the flag when it finds the overdrive
      // no longer ready.
      if (overdriveScriptLineSaid) return false;
      SelectLine(kSituationOverdrive, speaker, key, line);
      Offer(line);
      overdriveScriptLineSaid = true;
      result = true;
      break;
    case kTypeScriptLine:
      SelectLine(kSituationScriptLine, speaker, key, line);
      Offer(line);
      result = true;
      break;
    case kTypeSupportAbility:
      if (kind >= kSupportSituationFirst && kind <= kSupportSituationLast) {
        // Returned directly because the rule plays its own line; the shared play step below is not
        // needed.
        return RequestSupportAbility(kSupportVoiceKindFirst + (kind - kSupportSituationFirst), actor, nullptr);
      }
      // Other kinds count as handled although no line is chosen for them.
      result = true;
      break;
    case kTypeVictory:
      // Selects nothing: the line was already put in `current` by RequestVictory, and this trigger
      // only lets the step below play it.
      result = true;
      break;
    case kTypeLevelUp:
      if (!resultLinesEnabled) return false;
      SelectLine(kSituationLevelUp, speaker, key, line);
      Offer(line);
      result = true;
      break;
    case kTypeCraftLearned:
      // Must be set before the selection, since ChooseVoice hands the value to the row's script
      // function.
      line.value = kind;
      SelectLine(kSituationCraftLearned, speaker, key, line);
      Offer(line);
      result = true;
      break;
    default:
      return false;
  }
  // A rule may return true without having found a line, hence the test of the voice id.
  if (result && current.voiceId != 0) PlayCurrent();
  return result;
}

void BattleVoice::SelectLine(uint32_t situation, uint32_t speaker, uint32_t key, Line& out) {
  const datatable::BtlVoiceTable* table = VoiceRows();
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->GetCount(); ++i) {
    const datatable::BtlVoiceTableData& row = table->GetData(i);
    if (row.situation != situation || !CheckLineFlags(row)) continue;
    // A speaker id matches directly; the key is a second chance and is ignored when it is
    // kNoChara, so it can't match rows that carry 0xFFFF.
    if (row.chrId != speaker && (key == kNoChara || row.chrId != key)) continue;
    // Filled in before ChooseVoice, which passes the chr id to the script. A row found through the
    // key is still spoken by `speaker`.
    if (out.chrId == kNoChara) out.chrId = speaker;
    out.voiceId = ChooseVoice(row, out, situation);
    // The first fitting row ends the search even if it yielded voice 0; later rows of the same
    // situation are not tried.
    return;
  }
}

void BattleVoice::SelectPairLine(uint32_t situation, uint32_t speaker, uint32_t partner, Line& out) {
  const datatable::BtlVoiceTable* table = VoiceRows();
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->GetCount(); ++i) {
    const datatable::BtlVoiceTableData& row = table->GetData(i);
    if (row.situation != situation || row.chrId != speaker || !CheckLineFlags(row)) continue;
    if (row.partner == partner) {
      out.chrId = row.chrId;
      out.voiceId = ChooseVoice(row, out, situation);
      // The repeated voice is already in `out`, so going on only gives later rows the chance to
      // replace it. If none does, the same voice is spoken again.
      if (situation == kSituationPairTurnStart && out.voiceId == lastTurnStartVoice) continue;
      return;
    }
    // No return here: a later exact-partner row has to be able to win over this general one.
    if (row.partner == kNoChara) {
      out.chrId = row.chrId;
      out.voiceId = ChooseVoice(row, out, situation);
    }
  }
}

uint32_t BattleVoice::ChooseVoice(const datatable::BtlVoiceTableData& row, const Line& line, uint32_t situation) {
  uint32_t voice = 0;
  if (row.function != nullptr && row.function[0] != '\0') {
    script::Manager* scripts = script::Manager::GetInstance();
    uint32_t index = script::kNoFunction;
    vrx::script::Script* script =
        scripts != nullptr ? scripts->FindFunction(row.function, nullptr, &index, script::kOwnerKeyAny) : nullptr;
    if (script == nullptr || index == script::kNoFunction) {
      VRX_LOG(3, kMessageBattleVoiceFunction, row.function);
    } else {
      const uint32_t arguments[3] = {vrx::script::Value::FromInt(static_cast<int32_t>(line.chrId)).GetWord(),
                                     vrx::script::Value::FromInt(static_cast<int32_t>(situation)).GetWord(),
                                     vrx::script::Value::FromInt(line.value).GetWord()};
      // Starts as integer zero, so a function that returns nothing leaves the choice to the
      // table's draw.
      uint32_t result = script::kScriptIntegerZero;
      scripts->CallFunctionSync(nullptr, &result, script, index, arguments, 3);
      const vrx::script::Value value(result);
      if (value.IsInt() || value.IsFloat()) voice = static_cast<uint32_t>(value.AsInt());
    }
  }
  // Zero from the script means no choice, not silence: the row's own voices are then drawn from.
  return voice != 0 ? voice : PickVoice(row);
}

uint32_t BattleVoice::PickVoice(const datatable::BtlVoiceTableData& row) {
  if (row.voiceCount == 0 || row.voiceIds == nullptr) return 0;
  if (row.weighted != 0 && row.weights != nullptr) {
    // The draw is 0 to 99. With weights 30 and 30, draws 0 to 30 take the first voice, 31 to 60
    // the second, and 61 to 99 exceed the sum and give no voice at all.
    const uint32_t r = Draw() % 100;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < row.voiceCount; ++i) {
      sum += row.weights[i];
      if (sum >= r) return row.voiceIds[i];
    }
    return 0;
  }
  return row.voiceIds[Draw() % row.voiceCount];
}

bool BattleVoice::CheckLineFlags(const datatable::BtlVoiceTableData& row) {
  bool anyRequired = false;
  // A list of zeros means no condition, so this pass first finds out whether there is one. Once
  // there is, the next loop rejects the row on a zero entry as well.
  for (uint32_t i = 0; row.requiredFlags != nullptr && i < row.requiredCount; ++i) {
    anyRequired |= row.requiredFlags[i] != 0;
  }
  for (uint32_t i = 0; anyRequired && i < row.requiredCount; ++i) {
    if (row.requiredFlags[i] == 0 || !VoiceFlagSet(row.requiredFlags[i])) return false;
  }
  for (uint32_t i = 0; row.excludedFlags != nullptr && i < row.excludedCount; ++i) {
    // Zero entries are skipped here, so unused slots of the excluded list never bar a row.
    if (row.excludedFlags[i] != 0 && VoiceFlagSet(row.excludedFlags[i])) return false;
  }
  return true;
}

void BattleVoice::Offer(const Line& line) {
  // Callers may offer whatever a selection left behind; an empty line stops here and an earlier
  // current line survives.
  if (line.voiceId == 0 || line.chrId == kNoChara) return;
  // The copy in `deferred` is what makes Update come back for the line; the line that will be
  // played is the one in `current`.
  if (!playing.IsEmpty() && line.type == kTypeVictory && playing[0].type == kTypeVictory) deferred.Add(line);
  current = line;
}

void BattleVoice::PlayCurrent() {
  chara::Actor* chara = FieldChara(current.chrId);
  sound::Manager* sounds = sound::Manager::GetInstance();
  const auto speaker = static_cast<uint16_t>(current.chrId);
  // Idle chatter also comes from charas without a field actor: their voice is placed at the acting
  // chara's head, or at the origin when nobody acts.
  if (current.type == kTypeIdle) {
    if (chara != nullptr) {
      current.handle = chara->PlayVoice(static_cast<int32_t>(current.voiceId));
    } else if (sounds != nullptr) {
      const Manager* battles = Manager::GetInstance();
      const Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
      const chara::Actor* at = acting != nullptr ? acting->actor : nullptr;
      const vmath::Vector3 head = at != nullptr ? at->GetHeadPosition() : vmath::Vector3(0.0f, 0.0f, 0.0f);
      current.handle = sounds->PlayVoiceAt(static_cast<int32_t>(current.voiceId), speaker, head, 0.0f);
    }
    PushRecentSpeaker(current.chrId);
  } else if (current.type >= kTypeVictory || chara == nullptr) {
    if (sounds != nullptr) {
      // Types 16 to 18 are played without a speaker. The comparison relies on the result types
      // having the highest numbers.
      const uint16_t who = current.type >= kTypeVictory ? sound::Manager::kNoSpeaker : speaker;
      current.handle = sounds->PlayVoice(static_cast<int32_t>(current.voiceId), who);
    }
  } else if ((chara->charaFlags & chara::CharaFlags::kDisabled) == 0 && sounds != nullptr) {
    // A disabled chara never gets here; its line keeps handle -1 and is dropped by the next
    // UpdatePlaying.
    current.handle = sounds->PlayVoice(static_cast<int32_t>(current.voiceId), static_cast<uint16_t>(chara->chrId));
    // Lip flap starts only for a play that gave a handle; otherwise the mouth would move without
    // sound.
    if (current.handle != -1) {
      chara->voiceHandles[0] = current.handle;
      chara->voiceHandles[1] = -1;
      if (chara->faceController != nullptr) chara->faceController->BeginLipSync();
    }
  }
  playing.Add(current);
  // Needed so that the next handled trigger doesn't play the same line again.
  current.Clear();
}

bool BattleVoice::StillSpeaks(const Line& line) {
  // Every play keeps its handle, so a line without one never sounded: kept, nothing would ever end
  // it and the lines waiting behind it.
  const sound::Manager* sounds = sound::Manager::GetInstance();
  return line.handle != -1 && sounds != nullptr && sounds->IsPlaying(line.handle);
}

void BattleVoice::UpdatePlaying() {
  const Manager* battles = Manager::GetInstance();
  const bool turnBattle = battles != nullptr && battles->turnBattleActive != 0;
  for (uint32_t i = 0; i < playing.GetCount();) {
    const Line& line = playing[i];
    // Result lines (types 16 to 18) outlive the turn battle. Dropping a line only forgets it; its
    // sound is not stopped here.
    if (!StillSpeaks(line) || (!turnBattle && line.type < kTypeVictory)) {
      playing.Erase(&playing[i]);
    } else {
      ++i;
    }
  }
}

void BattleVoice::Update(float dt) {
  // The timers stand still as well while the thread is busy, so cooldowns do not run out during
  // it.
  if (IsBattleSystemThreadBusy()) return;
  Manager* battles = Manager::GetInstance();
  if (Hud* hud = battles != nullptr ? battles->hud : nullptr) {
    // The battle's own requests since the last frame, oldest first.
    const vrx::FixedArray<Hud::VoiceRequest, Hud::kMaxVoiceRequests> requests = hud->voiceRequests;
    // Cleared before the copy is handled, so a request queued while handling these is kept for the
    // next frame instead of being wiped.
    hud->voiceRequests.Clear();
    for (const Hud::VoiceRequest& request : requests) {
      Request(request.type, request.actor, request.otherChrId, request.flag ? 1 : 0);
    }
  }
  if (battles != nullptr && battles->turnBattleActive != 0 && battles->turnState != nullptr &&
      battles->turnState->state == TurnState::kSlotCommandBegin) {
    // Asked each frame of the command input; RequestIdle's chatter timer sets the real pace.
    Request(kTypeIdle, nullptr);
  }
  if (commentCooldown >= 0.0f) commentCooldown -= dt;
  if (chatterTimer > 0.0f) chatterTimer -= dt;
  if (postBattleTimer > 0.0f) postBattleTimer -= dt;
  // Comes before the deferred test, so a line that ended this frame frees the waiting one in the
  // same frame.
  UpdatePlaying();
  if (playing.IsEmpty() && !deferred.IsEmpty()) {
    Request(kTypeVictory, nullptr);
    // Cleared whether or not anything sounded, so the wait is answered once.
    deferred.RemoveAll();
  }
}

void BattleVoice::StopAll() {
  sound::Manager* sounds = sound::Manager::GetInstance();
  for (const Line& line : playing) {
    if (chara::Actor* chara = FieldChara(line.chrId)) {
      if (chara->voiceHandles[0] != -1 && sounds != nullptr) sounds->StopByTag(line.chrId, kStopFade);
      // Resetting the handle and ending the lip flap belong together, or the face would go on
      // talking after the voice is cut.
      chara->voiceHandles[0] = -1;
      if (chara->faceController != nullptr) chara->faceController->EndLipSync();
    } else if (line.handle != -1 && sounds != nullptr && sounds->IsPlaying(line.handle)) {
      sounds->StopVoice(line.handle, 0.0f);
    }
  }
  playing.RemoveAll();
}

void BattleVoice::PushRecentSpeaker(uint32_t chrId) {
  if (recentSpeakerCount < kRecentSpeakerCount) {
    recentSpeakers[recentSpeakerCount++] = chrId;
    return;
  }
  // Drops the oldest: {5, 7} becomes {7, 9} when 9 speaks. RequestIdle also pushes kNoChara, which
  // ages real speakers out.
  for (uint32_t i = 1; i < kRecentSpeakerCount; ++i) recentSpeakers[i - 1] = recentSpeakers[i];
  recentSpeakers[kRecentSpeakerCount - 1] = chrId;
}

void BattleVoice::Reset() {
  current.Clear();
  deferred.RemoveAll();
  for (uint32_t& speaker : recentSpeakers) speaker = kNoChara;
  commentCooldown = 0.0f;
  chatterTimer = kChatterDelay;
  postBattleTimer = 0.0f;
  selectedSkill = 0;
  victorySpeaker = kNoChara;
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    // RequestVictory reads the speaker from this script work and not from the member, so both are
    // cleared together.
    scripts->SetGlobalWork(kVictorySpeakerWork, vrx::script::Value::FromInt(static_cast<int32_t>(kNoChara)).GetWord());
  }
}

void BattleVoice::RecordAction(uint32_t chrId, uint32_t actionKind, int32_t actionStamp) {
  lastActor = chrId;
  lastActionKind = actionKind;
  lastActionStamp = actionStamp;
  // Arms RequestTurnStart, which speaks once per recorded action.
  turnStartDone = false;
}

void BattleVoice::OnTurnBattleEnd(const chara::Actor* leader, int32_t result, bool resultLines) {
  // Stops first, then resets: Reset alone would leave the playing lines sounding.
  StopAll();
  Reset();
  lastActor = kNoChara;
  lastActionKind = kNoActionKind;
  lastActionStamp = -1;
  conditionLineSaid = false;
  overdriveLineSaid = false;
  chatterTimer = kChatterDelay;
  lastTurnStartVoice = 0;
  // Set after Reset, which clears both the member and the script work.
  victorySpeaker = leader != nullptr ? leader->chrId : kNoChara;
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    scripts->SetGlobalWork(kVictorySpeakerWork,
                           vrx::script::Value::FromInt(static_cast<int32_t>(victorySpeaker)).GetWord());
  }
  resultLinesEnabled = resultLines;
  postBattleTimer = kPostBattleDelay;
  // Last on purpose, since the stop and reset above would discard the leader's line.
  if (result == TurnBattleResult::kEscape && leader != nullptr) Request(kTypeBattleEnd, leader);
}

}  // namespace tenvo::battle
