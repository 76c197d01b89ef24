/*
 * Keeps a queue of voices in slots_ and plays the one in slot 0 line by line, with pop-up windows,
 * face pictures, voice files and history records. Request and RequestByTrigger fill the slots.
 * Update steps the windows first and then the state machine, which goes from idle through prepare,
 * delay, show, play and next, and back to prepare while the voice has lines left. The machine and
 * the windows meet in current_, the index of the open window or -1. The constructor connects the
 * manager to the field, battle and character modules through hooks, and the destructor takes them
 * back.
 */
#include "activevoice/activevoice_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/body/chara_face_controller.h"
#include "core/audio/engine/audio.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "core/text/vrx_string.h"
#include "core/text/vrx_utf8.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "shell/shell_async_loader.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::activevoice {
namespace {

using datatable::ActiveVoiceTable;
using datatable::ActiveVoiceTableData;

// Stands for "no speaker"; Speaker() gives it for a row whose speaker list is empty or unreadable.
constexpr uint32_t kNoChara = 0xFFFF;
constexpr uint32_t kRunningFieldFlag = 1;
constexpr uint32_t kFlagLimit = 0x8000;
// Size of the two stack arrays in RequestByTrigger; the table scan stops once this many rows have
// matched.
constexpr uint32_t kMaxCandidates = 256;
constexpr uint32_t kFaceImageKind = 1;
// Party member flags that keep a member from speaking up.
constexpr uint32_t kMemberSilent = 0x1 | 0x2 | 0x40;
// Also one of the kMemberSilent bits, so an away member fails both SpeakersAvailable and
// SpeakerPlaced.
constexpr uint32_t kMemberAway = 0x40;
// The speakers looked at for battle talk, over all lines of a voice.
constexpr uint32_t kMaxBattleTalkSpeakers = 32;
constexpr uint32_t kBattleKindMonster = 3;
// Inputs that skip battle talk: confirm, and cancel (its pad button, its keys and Escape).
constexpr int32_t kSkipConfirm = 20;
constexpr int32_t kSkipCancel = 21;
// The pop-up's text: large for short texts, smaller and tighter from three lines on.
constexpr int32_t kLargeLineSpacing = 3;
constexpr uint32_t kLargeFontSize = 32;
constexpr float kLargeTextY = -60.0f;
constexpr int32_t kSmallLineSpacing = 0;
constexpr uint32_t kSmallFontSize = 24;
constexpr float kSmallTextY = -65.0f;
// The text's extra gap between lines and the lift of its first line (the text item's ruby line gap
// and ruby offset, which the layout applies to every line after the first and to the first).
constexpr float kTextLineGap = 0.0f;
constexpr float kTextFirstLineOffset = -10.0f;
constexpr int32_t kSendIconMotion = 1;
// Keeps UpdateLayout from restarting a fade whose target is already the wanted one.
constexpr float kOpacityEpsilon = 1.1920929e-7f;

// An array of a row: its place in the image and its length; empty (and not valid) when the row
// names bytes outside the image.
struct AvList {
  // Points into the table image and owns nothing, so a list must not outlive the table.
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  // Bytes per element, taken from the row's element type; operator[] reads 2 as unsigned 16 bit
  // and any other value as 32 bit.
  uint32_t size = 2;
  // Tells an unreadable array from an empty one, since count is 0 for both. ConditionHolds refuses
  // on the first and passes on the second.
  bool valid = true;

  // There is no bounds check, so callers stay below count. memcpy makes the read independent of
  // the data's alignment. A 32-bit entry keeps its bits: -1 comes back as 0xFFFFFFFF, and
  // PlayLineVoices casts it back to signed.
  uint32_t operator[](uint32_t i) const {
    if (size == 2) {
      uint16_t value = 0;
      std::memcpy(&value, data + 2u * i, sizeof value);
      return value;
    }
    int32_t value = 0;
    std::memcpy(&value, data + 4u * i, sizeof value);
    return static_cast<uint32_t>(value);
  }
};

// Null while the table manager or its table is not there; callers have to test for it.
const ActiveVoiceTable* AvTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetActiveVoiceTable() : nullptr;
}

// A row's array, read only when it lies inside the file image.
template <typename T>
AvList AvReadList(const T* elements, uint32_t count) {
  const ActiveVoiceTable* table = AvTable();
  AvList list;
  list.size = sizeof(T);
  // A count of 0 is a valid empty list whatever the pointer holds, so the bounds test is not
  // asked.
  if (count == 0) return list;
  if (table == nullptr || !table->HoldsArray(elements, count, sizeof(T))) {
    list.valid = false;
    return list;
  }
  list.data = reinterpret_cast<const uint8_t*>(elements);
  list.count = count;
  return list;
}

// These readers repeat the bounds check on each call, so callers keep the list in a local before
// looping over it.
AvList Speakers(const ActiveVoiceTableData& row) { return AvReadList(row.speakers, row.speakerCount); }
AvList RequiredFlags(const ActiveVoiceTableData& row) { return AvReadList(row.requiredFlags, row.requiredCount); }
AvList ForbiddenFlags(const ActiveVoiceTableData& row) { return AvReadList(row.forbiddenFlags, row.forbiddenCount); }
AvList PlayedFlags(const ActiveVoiceTableData& row) { return AvReadList(row.playedFlags, row.playedCount); }
AvList VoiceIds(const ActiveVoiceTableData& row) { return AvReadList(row.voiceIds, row.voiceCount); }

// The order of the kinds matters: Request handles everything from kKindTrigger upwards as a
// trigger voice, and RequestByTrigger compares the kind with the trigger number itself.
uint32_t Kind(const ActiveVoiceTableData& row) { return row.kind; }
uint32_t Group(const ActiveVoiceTableData& row) { return row.group; }
float Delay(const ActiveVoiceTableData& row) { return row.delay; }
// The kRow... bits are held in the row's field called letters.
uint32_t Flags(const ActiveVoiceTableData& row) { return row.letters; }
const char* Text(const ActiveVoiceTableData& row) { return row.text != nullptr ? row.text : ""; }

// The first entry of the list stands for the whole line when a face, a window to reuse or a
// trigger row is chosen.
uint32_t Speaker(const ActiveVoiceTableData& row) {
  const AvList speakers = Speakers(row);
  return speakers.count > 0 ? speakers[0] : kNoChara;
}

bool FlagSet(uint32_t flag) { return scenario::GetFlag(flag); }

// Every required flag set and no forbidden one (number 0 skipped); a list outside the image never
// holds. Numbers out of range are logged by the flag store: a required one refuses, a forbidden
// one reads clear.
bool ConditionHolds(const ActiveVoiceTableData& row) {
  const AvList required = RequiredFlags(row);
  const AvList forbidden = ForbiddenFlags(row);
  if (!required.valid || !forbidden.valid) return false;
  for (uint32_t i = 0; i < required.count; ++i) {
    if (required[i] != 0 && !FlagSet(required[i])) return false;
  }
  for (uint32_t i = 0; i < forbidden.count; ++i) {
    if (forbidden[i] != 0 && FlagSet(forbidden[i])) return false;
  }
  return true;
}

// An unreadable list has count 0, so nothing is set for it; entries of 0 are skipped.
void SetPlayedFlags(const ActiveVoiceTableData& row) {
  const AvList played = PlayedFlags(row);
  for (uint32_t i = 0; i < played.count; ++i) {
    if (played[i] != 0) scenario::SetFlag(played[i]);
  }
}

// Whether the voice was played: every played flag set. The scan gives up at the first entry that
// is 0, clear or out of range.
bool WasPlayed(const ActiveVoiceTableData& row) {
  const AvList played = PlayedFlags(row);
  // A row without played flags never counts as played, so Request does not refuse it on this
  // ground and it can be heard again.
  if (played.count == 0) return false;
  for (uint32_t i = 0; i < played.count; ++i) {
    if (played[i] == 0 || played[i] >= kFlagLimit) {
      if (played[i] >= kFlagLimit) scenario::GetFlag(played[i]);  // the store logs the number
      return false;
    }
    if (!FlagSet(played[i])) return false;
  }
  return true;
}

const fieldmap::Party* CurrentParty() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->GetCurrentParty() : nullptr;
}

// Gives the index in the party's entries or -1, so the result has to be tested before it is used
// as an index. The scan stops at the smaller of count and kCapacity.
int32_t PartyPosition(const fieldmap::Party& party, uint32_t chrId) {
  for (uint32_t i = 0; i < party.count && i < fieldmap::Party::kCapacity; ++i) {
    if (static_cast<uint32_t>(party.entries[i].chrId) == chrId) return static_cast<int32_t>(i);
  }
  return -1;
}

// Every speaker of the line is in the current party and not away; a line without speakers is not
// available.
bool SpeakersAvailable(const ActiveVoiceTableData& row) {
  const AvList speakers = Speakers(row);
  const fieldmap::Party* party = CurrentParty();
  if (speakers.count == 0 || party == nullptr) return false;
  for (uint32_t i = 0; i < speakers.count; ++i) {
    const int32_t at = PartyPosition(*party, speakers[i]);
    if (at < 0 || (party->entries[at].flags & kMemberAway) != 0) return false;
  }
  return true;
}

// A row without kRowConditional is available even when there is no party; the speakers matter just
// for conditional rows.
bool LineAvailable(const ActiveVoiceTableData& row) {
  return (Flags(row) & Manager::kRowConditional) == 0 || SpeakersAvailable(row);
}

// The row's speaker stands where the row asks: among the first four active members (further
// active ones with kRowBackRow), not silenced, leader or not as asked.
bool SpeakerPlaced(const ActiveVoiceTableData& row, uint32_t speaker) {
  const fieldmap::Party* party = CurrentParty();
  if (party == nullptr) return false;
  const int32_t at = PartyPosition(*party, speaker);
  if (at < 0 || (party->entries[at].flags & kMemberSilent) != 0) return false;
  // The active members are the first memberLimit entries at most. With 6 members and a limit of 5,
  // positions 0 to 4 are active, and position 4 still needs kRowBackRow because it lies past the
  // first four.
  const int32_t active = static_cast<int32_t>(party->count) < party->memberLimit
                             ? static_cast<int32_t>(party->count)
                             : party->memberLimit;
  if (at >= active) return false;
  if (at > 3 && (Flags(row) & Manager::kRowBackRow) == 0) return false;
  // An out-of-range leaderIndex gives kNoChara as leader. A kRowLeader row then refuses the
  // speakers found in the party, and a kRowNotLeader row lets them through.
  const bool hasLeader = party->count > 0 && party->leaderIndex >= 0 &&
                         static_cast<uint32_t>(party->leaderIndex) < party->count;
  const uint32_t leader = hasLeader ? static_cast<uint32_t>(party->entries[party->leaderIndex].chrId) : kNoChara;
  if ((Flags(row) & Manager::kRowNotLeader) != 0 && speaker == leader) return false;
  if ((Flags(row) & Manager::kRowLeader) != 0 && speaker != leader) return false;
  return true;
}

// The running field: the field map in its field state, no event, no battle, scenario flag 1 clear.
bool OnRunningField() {
  // A missing field manager counts as not on the field, while a missing battle manager counts as
  // no battle.
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->GetCurrentState() != fieldmap::Manager::kStateField) return false;
  if (eventlink::CurrentKind() != 0) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->running != 0) return false;
  return !scenario::GetFlag(kRunningFieldFlag);
}

// The face picture of a line: the row's own name, else the one its speaker's name, costume and
// status rows give; empty for a row without a face or speaker, and for a name unfit for a path.
void GetFacePictureName(const ActiveVoiceTableData& row, char* out, size_t size) {
  // Emptied first, so that each early return below leaves a valid empty string.
  out[0] = '\0';
  const uint32_t speaker = Speaker(row);
  if ((Flags(row) & Manager::kRowNoFace) != 0 || speaker == kNoChara) return;
  // The row's own name wins outright: when it is unfit for a path the result stays empty and the
  // speaker's picture is not tried instead.
  if (row.faceName != nullptr && row.faceName[0] != '\0') {
    if (vrx::CheckDataPath(row.faceName)) std::snprintf(out, size, "%s", row.faceName);
    return;
  }
  vrx::StaticString<64> name;
  if (!ui::FindCharaImageName(name, static_cast<int32_t>(speaker), kFaceImageKind)) return;
  if (vrx::CheckDataPath(name.CStr())) std::snprintf(out, size, "%s", name.CStr());
}

// Battle talk during a battle with a speaker out: among the speakers of every line of the voice,
// one whose battle entity is on the side the row names (kRowPlayerOut the player's side with
// guests, kRowEnemyOut the monsters) and dead.
bool BattleTalkSpeakerOut(const ActiveVoiceTable& table, int32_t id, uint32_t flags) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (battles == nullptr || battles->running == 0 || field == nullptr) return false;
  uint32_t seen = 0;
  for (int32_t line = 0; seen < kMaxBattleTalkSpeakers; ++line) {
    const ActiveVoiceTableData* row = table.FindRow(id, line);
    if (row == nullptr) break;
    const AvList speakers = Speakers(*row);
    for (uint32_t i = 0; i < speakers.count && seen < kMaxBattleTalkSpeakers; ++i, ++seen) {
      // A speaker who is not on the field or has no battle object is passed over, but still uses
      // up one of the counted places.
      const chara::Actor* chara = field->FindChara(static_cast<int32_t>(speakers[i]));
      const battle::Object* object = chara != nullptr ? chara->battleObject : nullptr;
      if (object == nullptr) continue;
      const bool side = ((flags & Manager::kRowPlayerOut) != 0 && object->IsPlayerSide(true)) ||
                        ((flags & Manager::kRowEnemyOut) != 0 && object->charaKind == kBattleKindMonster);
      if (side && object->IsDead()) return true;
    }
  }
  return false;
}

bool SkipPressed() {
  // The two actions are merged before the test, so a press of either one is enough.
  return ((ui::ReadAction(kSkipConfirm) | ui::ReadAction(kSkipCancel)) & ui::kKeyPressed) != 0;
}

void PushHistory(int32_t id, int32_t line, const char* faceName) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->PushActiveVoiceRecord(id, line, faceName);
}

// A change of either offset lays the text out again.
void SetTextOffsets(vrx::ui::Text& text, float lineGap, float firstLineOffset) {
  // Returning early when nothing differs spares the text a new layout.
  if (text.rubyLineGap == lineGap && text.rubyOffset == firstLineOffset) return;
  text.rubyLineGap = lineGap;
  text.rubyOffset = firstLineOffset;
  text.relayout = true;
  text.dirty = true;
}

// An empty text counts as one line and a trailing line break adds one: "a\nb" gives 2, "a\n" also
// gives 2. The result picks the font size and the showing time.
uint32_t CountTextLines(const char* text) {
  uint32_t lines = 1;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\n') ++lines;
  }
  return lines;
}

void CallSoundScript(const char* name) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds != nullptr && sounds->callScript != nullptr) sounds->callScript(name, nullptr, 0);
}

// A window is ready for its line once its face picture has loaded (or failed to); a line without a
// face does not wait.
bool FaceReady(const Manager::Popup& popup) {
  // StepPopup sets ready when it enters the load state. Because windows are stepped before the
  // machine, a window taken this frame is ready in the next one at the earliest.
  if (!popup.ready) return false;
  if (popup.row != nullptr && (Flags(*popup.row) & Manager::kRowNoFace) != 0) return true;
  // No request means there was no picture name or no loader, so there is nothing to wait for.
  return popup.faceRequest == nullptr || popup.faceRequest->finished.load() != 0;
}

// The charas' and the field's voice requests.
void RequestVoiceOfTrigger(uint32_t trigger) {
  // Flags of 0 leave out kTriggerAnywhere, so these requests are accepted on the running field
  // only.
  if (Manager* voices = Manager::GetInstance()) voices->RequestByTrigger(trigger, 0);
}

// Besides clearing the queue, this puts the story voices kept in the save data back into it.
void EndActiveVoices() {
  if (Manager* voices = Manager::GetInstance()) voices->RequeueStoryVoices();
}

void UpdateActiveVoices(float dt) {
  if (Manager* voices = Manager::GetInstance()) voices->Update(dt);
}

// A battle's start: the story lines still queued count as heard.
void EndActiveVoicesAtBattle() {
  if (Manager* voices = Manager::GetInstance()) voices->EndAllRequests(true);
}

}  // namespace

Manager::Manager() {
  playIds_.Reserve(kSlotCount);
  // The link is read, changed in one entry and installed again, so the other entries keep what was
  // connected before.
  chara::CombatLink link = chara::GetCombatLink();
  link.requestVoice = &RequestVoiceOfTrigger;
  chara::InstallCombatLink(&link);
  fieldmap::Manager::resetActiveVoices = &EndActiveVoices;
  fieldmap::Manager::updateActiveVoices = &UpdateActiveVoices;
  battle::Manager::endActiveVoices = &EndActiveVoicesAtBattle;
}

// Each hook is cleared only while it still holds this file's function, so one that was set to
// something else in the meantime stays connected.
Manager::~Manager() {
  ReleaseLayout();
  if (fieldmap::Manager::resetActiveVoices == &EndActiveVoices) fieldmap::Manager::resetActiveVoices = nullptr;
  if (fieldmap::Manager::updateActiveVoices == &UpdateActiveVoices) fieldmap::Manager::updateActiveVoices = nullptr;
  if (battle::Manager::endActiveVoices == &EndActiveVoicesAtBattle) battle::Manager::endActiveVoices = nullptr;
  chara::CombatLink link = chara::GetCombatLink();
  if (link.requestVoice != &RequestVoiceOfTrigger) return;
  link.requestVoice = nullptr;
  chara::InstallCombatLink(&link);
}

// Makes its refusals before it changes anything, then marks played flags, interrupts queued
// trigger voices and fills a slot. Without `check` the row's conditions and played flags are not
// asked. RequeueStoryVoices needs that, because the first request of a voice may already have set
// its played flags.
bool Manager::Request(int32_t id, bool check) {
  const ActiveVoiceTable* table = AvTable();
  const ActiveVoiceTableData* row = table != nullptr ? table->FindRow(id, 0) : nullptr;
  if (row == nullptr) {
    VRX_LOG(2, kMessageNoActiveVoice, id);
    return false;
  }
  // FindSlot(0) finds any occupied slot, so a trigger voice gets in only when the queue is empty.
  if (Kind(*row) >= kKindTrigger && FindSlot(0) != nullptr) return false;
  if (check && !ConditionHolds(*row)) return false;
  const bool priority = (Flags(*row) & kRowPriority) != 0;
  // A priority voice always finds a place: the last queued voice makes room for it.
  bool anyFree = false;
  for (const Slot& slot : slots_) anyFree = anyFree || slot.id == 0;
  if (!priority && !anyFree) return false;
  if (Kind(*row) == kKindBattleTalk && (Flags(*row) & (kRowPlayerOut | kRowEnemyOut)) != 0 &&
      BattleTalkSpeakerOut(*table, id, Flags(*row))) {
    return false;
  }
  if (check && WasPlayed(*row)) return false;
  // The start line is settled before anything changes, so that a refused voice leaves no trace.
  int32_t start = 0;
  const ActiveVoiceTableData* startRow = row;
  while (startRow != nullptr && !LineAvailable(*startRow)) startRow = table->FindRow(id, ++start);
  if (startRow == nullptr) return false;

  // Set on acceptance, before the voice is heard, so a second checked request is refused while the
  // first still waits. Rows with kRowPlayedAtEnd get theirs in EnterNext.
  if ((Flags(*row) & kRowPlayedAtEnd) == 0) SetPlayedFlags(*row);
  for (Slot& slot : slots_) {
    if (slot.id == 0) continue;
    const ActiveVoiceTableData* line = table->FindRow(slot.id, slot.line);
    // Runs before the new voice is placed, so that voice never marks itself. The mark takes effect
    // in the play state, where the line is cut.
    if (line != nullptr && Kind(*line) >= kKindTrigger && (Flags(*line) & kRowStraight) == 0) slot.interrupt = true;
  }
  Slot* target = nullptr;
  if (priority) {
    // An occupied slot 0 is the voice the machine is working on, so the priority voice goes behind
    // it into slot 1. The mark makes slot 0 give way; it stays set for that voice's later lines,
    // which are cut as well.
    const uint32_t first = slots_[0].id != 0 ? 1 : 0;
    if (first == 1) slots_[0].interrupt = true;
    // Copies from the end so that no entry is overwritten before it has moved. If there were four
    // slots holding A, B, C and D, a priority voice P would give A, P, B, C, and D would drop out.
    for (uint32_t i = kSlotCount - 1; i > first; --i) slots_[i] = slots_[i - 1];
    target = &slots_[first];
  } else {
    // The first free slot is also the end of the queue, because occupied slots stay packed from
    // the front: DropFirstSlot closes the gap and EndAllRequests clears them all.
    for (Slot& slot : slots_) {
      if (slot.id != 0) continue;
      target = &slot;
      break;
    }
  }
  *target = Slot{};
  target->id = id;
  target->line = start;
  target->delay = Delay(*startRow);
  // A new voice asks for a fresh first press before a line can be skipped.
  skipArmed_ = false;
  return true;
}

// Collects the rows of this trigger whose speaker is well placed and whose conditions hold, then
// draws one at random, if asked in two steps: the speaker first, then one of that speaker's rows.
// Returns true only when a voice was queued.
bool Manager::RequestByTrigger(uint32_t trigger, uint32_t flags) {
  if ((flags & kTriggerAnywhere) == 0 && !OnRunningField()) return false;
  const ActiveVoiceTable* table = AvTable();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (table == nullptr || field == nullptr) return false;
  const ActiveVoiceTableData* candidates[kMaxCandidates];
  uint32_t speakers[kMaxCandidates];
  uint32_t candidateCount = 0;
  uint32_t speakerCount = 0;
  for (uint32_t i = 0; i < table->GetCount() && candidateCount < kMaxCandidates; ++i) {
    const ActiveVoiceTableData& row = table->GetData(i);
    const uint32_t speaker = Speaker(row);
    if (Kind(row) != trigger || speaker == kNoChara || !SpeakerPlaced(row, speaker) || !ConditionHolds(row)) continue;
    candidates[candidateCount++] = &row;
    // Rows with this flag enter their speaker once into the list for the first draw, however many
    // rows that speaker has.
    if ((Flags(row) & kRowSpeakerFirst) == 0) continue;
    bool known = false;
    for (uint32_t k = 0; k < speakerCount; ++k) known = known || speakers[k] == speaker;
    if (!known && speakerCount < kMaxCandidates) speakers[speakerCount++] = speaker;
  }
  if (candidateCount == 0) return false;
  if (speakerCount > 0) {
    // Drawing the speaker first stops one with many lines from being favoured. With three rows for
    // one speaker and one for another, each gets one chance in two instead of 3/4 and 1/4. The
    // cast to unsigned keeps the index from going negative.
    const uint32_t speaker = speakers[static_cast<uint32_t>(field->random()) % speakerCount];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < candidateCount; ++i) {
      // Compacts the array in place; kept never runs ahead of i, so no unread entry is
      // overwritten. The speaker's rows without kRowSpeakerFirst stay in the draw too.
      if (Speaker(*candidates[i]) == speaker) candidates[kept++] = candidates[i];
    }
    candidateCount = kept;
    if (candidateCount == 0) return false;
  }
  const ActiveVoiceTableData& chosen = *candidates[static_cast<uint32_t>(field->random()) % candidateCount];
  // Such a row goes straight into the first free slot, even behind other voices. It does not pass
  // through Request, so it interrupts nothing and sets no played flags on entry; its conditions
  // were checked while collecting.
  if ((Flags(chosen) & kRowStraight) != 0) {
    for (Slot& slot : slots_) {
      if (slot.id != 0) continue;
      slot = Slot{};
      slot.id = chosen.key;
      slot.delay = Delay(chosen);
      return true;
    }
    return false;
  }
  if (FindSlot(0) != nullptr) return false;
  // Request can still refuse, for instance because the voice was already played. No other
  // candidate is then tried.
  return Request(chosen.key, true);
}

// Empties the queue and hides the windows at once, without their closing fade. With `record`, the
// story voices still queued are first written to the history and marked as played.
void Manager::EndAllRequests(bool record) {
  const ActiveVoiceTable* table = AvTable();
  if (record && table != nullptr) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    for (const Slot& slot : slots_) {
      const ActiveVoiceTableData* current = slot.id != 0 ? table->FindRow(slot.id, slot.line) : nullptr;
      if (current == nullptr || Kind(*current) != kKindStory) continue;
      int32_t line = 0;
      for (uint32_t i = 0; save != nullptr && i < save->CountActiveVoiceRecords(); ++i) {
        const savedata::ActiveVoiceRecord& heard = save->GetActiveVoiceRecord(i);
        if (heard.key != slot.id) continue;
        line = heard.line + 1;
        break;
      }
      uint32_t lastGroup = 0;
      for (const ActiveVoiceTableData* row = table->FindRow(slot.id, line); row != nullptr;
           row = table->FindRow(slot.id, ++line)) {
        if (!LineAvailable(*row) || (Group(*row) != 0 && Group(*row) == lastGroup)) continue;
        char face[32];
        GetFacePictureName(*row, face, sizeof face);
        PushHistory(slot.id, line, face);
        lastGroup = Group(*row);
      }
      if (const ActiveVoiceTableData* first = table->FindRow(slot.id, 0)) SetPlayedFlags(*first);
    }
  }
  for (Slot& slot : slots_) slot = Slot{};
  StopVoices();
  for (Popup& popup : popups_) ResetPopup(popup);
  current_ = -1;
  SetState(kIdle);
  SetSendIconShown(false);
  skipArmed_ = false;
}

// Hands the queued story voices to the save data in queue order. Other kinds are left out, and
// without a table an empty list is stored.
void Manager::StoreStoryVoices() const {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const ActiveVoiceTable* table = AvTable();
  if (save == nullptr) return;
  int32_t ids[kSlotCount];
  uint32_t count = 0;
  for (const Slot& slot : slots_) {
    const ActiveVoiceTableData* row = slot.id != 0 && table != nullptr ? table->FindRow(slot.id, slot.line) : nullptr;
    if (row != nullptr && Kind(*row) == kKindStory) ids[count++] = slot.id;
  }
  // Line and recorded mark describe the voice in slot 0, so they are passed on only when that
  // voice is the first story voice stored. If a trigger voice is in slot 0, false and 0 go out
  // instead.
  const bool first = count > 0 && ids[0] == slots_[0].id;
  save->StoreActiveVoices(ids, count, first && slots_[0].recorded, first ? static_cast<uint32_t>(slots_[0].line) : 0);
}

void Manager::RequeueStoryVoices() {
  // The queue must be empty before the saved voices return, or they would line up behind old ones.
  EndAllRequests(false);
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  const savedata::SavedActiveVoices saved = save->TakeSavedActiveVoices();
  for (uint32_t i = 0; i < saved.count; ++i) Request(saved.ids[i], false);
  // Keeps EnterShow from writing a history record for the first line shown. The id is compared
  // because Request may have refused the first saved voice, leaving another one in slot 0.
  if (saved.firstRecorded && slots_[0].id == saved.ids[0]) slots_[0].recorded = true;
}

// An id of 0 asks for any occupied slot; other ids have to match exactly.
const Manager::Slot* Manager::FindSlot(int32_t id) const {
  for (const Slot& slot : slots_) {
    if (id == 0 ? slot.id != 0 : slot.id == id) return &slot;
  }
  return nullptr;
}

// Looks at the current line of each queued voice, so a character whose voice is still waiting
// counts as active too. Only the first speaker of a line is compared.
bool Manager::IsCharaActive(uint32_t chrId) const {
  const ActiveVoiceTable* table = AvTable();
  if (table == nullptr || chrId == kNoChara) return false;
  for (const Slot& slot : slots_) {
    if (slot.id == 0) continue;
    const ActiveVoiceTableData* row = table->FindRow(slot.id, slot.line);
    if (row != nullptr && Speaker(*row) == chrId) return true;
  }
  return false;
}

// ---- Update ----

bool Manager::UpdatePause() {
  const bool pause = scenario::GetFlag(kPauseFlag);
  // The result is true just in the frame the flag turns on: 0 to 1 gives true, 1 to 1 and 1 to 0
  // give false.
  if (pause == paused_) return false;
  paused_ = pause;
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const sound::Manager* sounds = sound::Manager::GetInstance();
  if (audio == nullptr || sounds == nullptr) return pause;
  vrx::audio::SeSelector selector;
  // Limits the pause and the resume to the voice bus, so other sounds go on.
  selector.voice = sounds->GetBusVoice(kVoiceBus);
  if (pause) {
    audio->PauseSe(selector, kPauseFade);
  } else {
    audio->ResumeSe(selector, kPauseFade);
  }
  return pause;
}

// The layout is updated before the paused test, so its fades can still be started during a pause,
// while windows and line timers stand still. Windows step before the machine, so a window state
// set by the machine is acted on in the next frame.
void Manager::Update(float dt) {
  const bool pauseBegins = UpdatePause();
  UpdateLayout(pauseBegins);
  if (paused_) return;
  for (Popup& popup : popups_) StepPopup(popup, dt);
  if (layout_ != nullptr && layout_->root != nullptr && state_ != kIdle) {
    const battle::Manager* battles = battle::Manager::GetInstance();
    layout_->root->SetRenderLayer(battles != nullptr && battles->running != 0 ? kBattleRenderLayer : 0);
  }
  StepMachine(dt);
}

// The layout fades out for the frame a story scene's pause begins and while a field menu covers
// the field.
void Manager::UpdateLayout(bool pauseBegins) {
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root == nullptr) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool menu = field != nullptr && field->MenuCoversField();
  const float target = pauseBegins || menu ? 0.0f : 1.0f;
  // Compares with the fade's target, not its present value; otherwise a running fade would be
  // started anew each frame.
  if (std::fabs(target - root->alpha.target) > kOpacityEpsilon) root->alpha.Start(target, kLayoutFade, vrx::kEasingLinear);
}

void Manager::SetupLayout() {
  // Drops an earlier layout first, so the function can be called again.
  ReleaseLayout();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root == nullptr) return;
  vrx::ui::Item* items = ui::FindNamedItem(root, "items");
  vrx::ui::Item* item = ui::FindNamedItem(items, "item");
  for (uint32_t i = 0; i < kPopupCount && item != nullptr; ++i) {
    // The first window is the layout's own item and the others are copies of it. If the layout
    // lacks it, the popup pointers stay null and voices run on without visible windows.
    vrx::ui::Item* window = i == 0 ? item : ui->CloneItem(item, true);
    if (window == nullptr) break;
    if (i > 0) items->AddChild(window, nullptr);
    Popup& popup = popups_[i];
    popup.window = window;
    popup.face = ui::FindNamedItemOfKind<vrx::ui::Sprite>(window, "face", vrx::ui::kSpriteTypeHash);
    popup.text = ui::FindNamedItemOfKind<vrx::ui::Text>(window, "text", vrx::ui::kTextTypeHash);
    // Sets just the line gap here and passes the present first-line offset through; StepPopup sets
    // that one when the window opens.
    if (popup.text != nullptr) SetTextOffsets(*popup.text, kTextLineGap, popup.text->rubyOffset);
    window->SetHidden(true);
  }
  sendIcon_ = ui::FindNamedItem(root, "okuri_icon");
  if (vrx::ui::Item* sprite = ui::FindNamedItem(sendIcon_, "sprite")) {
    sprite->AddPlugin(new (std::nothrow) ui::plugin::CursorMotion(kSendIconMotion));
  }
  // Gives the new icon the state remembered from before the layout existed.
  SetSendIconShown(sendIconShown_);
}

// The window pointers lead into the layout, so they are cleared together with the face requests
// before it is released. The queue is left alone.
void Manager::ReleaseLayout() {
  for (Popup& popup : popups_) {
    ReleaseFaceRequest(popup);
    popup.window = nullptr;
    popup.face = nullptr;
    popup.text = nullptr;
  }
  sendIcon_ = nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout_ != nullptr) ui->ReleaseLayout(layout_);
  layout_ = nullptr;
}

void Manager::ReleaseFaceRequest(Popup& popup) {
  if (popup.faceRequest == nullptr) return;
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(popup.faceRequest);
  popup.faceRequest = nullptr;
}

void Manager::SetPopupText(Popup& popup) {
  if (popup.text == nullptr || popup.row == nullptr) return;
  const char* text = Text(*popup.row);
  popup.text->SetText(text);
  const bool large = CountTextLines(text) < kLargeTextLines;
  popup.text->lineSpacing = large ? kLargeLineSpacing : kSmallLineSpacing;
  popup.text->fontSize = large ? kLargeFontSize : kSmallFontSize;
  // Starts from the present position so that x and z survive; just the height depends on the text
  // size.
  vmath::Vector3 at = popup.text->translation.current;
  at.y = large ? kLargeTextY : kSmallTextY;
  popup.text->translation.Set(at);
}

void Manager::SetSendIconShown(bool shown) {
  // The state is kept even without an icon item, since StepBattleTalkSkip reads it to tell the
  // first press from the second.
  sendIconShown_ = shown;
  if (sendIcon_ != nullptr) sendIcon_->SetHidden(!shown);
}

// Clearing entered_ makes the next StepMachine call run the state's entry work. Setting the same
// state again therefore repeats it, which EnterPrepare uses to retry.
void Manager::SetState(int32_t state) {
  state_ = state;
  entered_ = false;
}

void Manager::SetPopupState(Popup& popup, int32_t state) {
  popup.state = state;
  popup.entered = false;
}

void Manager::ResetPopup(Popup& popup) {
  popup.state = kPopupIdle;
  // An idle window has no entry work, so it counts as entered already.
  popup.entered = true;
  popup.inUse = false;
  popup.ready = false;
  popup.row = nullptr;
  popup.opacity = 0.0f;
  popup.elapsed = 0.0f;
  popup.faceName[0] = '\0';
  ReleaseFaceRequest(popup);
  if (popup.window != nullptr) {
    popup.window->SetHidden(true);
    popup.window->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
    popup.window->alpha.Set(0.0f);
  }
  if (popup.face != nullptr) popup.face->ClearTexture();
}

// Accepts -1 for "no window". The window stays in use until its fade has ended and ResetPopup
// frees it, so the next line needs another one meanwhile.
void Manager::ClosePopup(int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(kPopupCount)) SetPopupState(popups_[index], kPopupClose);
}

void Manager::StepPopup(Popup& popup, float dt) {
  // Read and marked before the switch, so a state set inside a case still gets its own entry
  // afterwards.
  const bool entry = !popup.entered;
  popup.entered = true;
  switch (popup.state) {
    case kPopupLoad:
      if (!entry) break;
      // Set even when no picture is wanted; FaceReady then waits on the request alone.
      popup.ready = true;
      ReleaseFaceRequest(popup);
      popup.faceName[0] = '\0';
      // Battle talk leaves the name empty, so its windows load no face picture.
      if (popup.row != nullptr && Kind(*popup.row) != kKindBattleTalk) {
        GetFacePictureName(*popup.row, popup.faceName, sizeof popup.faceName);
      }
      if (popup.faceName[0] != '\0') {
        if (ASyncLoader* loader = ASyncLoader::GetInstance()) {
          popup.faceRequest = loader->LoadTexture(popup.faceName, kFaceLoadGroupMask);
        }
      }
      break;
    case kPopupOpen:
      if (entry) {
        popup.opacity = 0.0f;
        popup.elapsed = 0.0f;
        if (popup.window != nullptr) popup.window->SetHidden(false);
        if (popup.text != nullptr) SetTextOffsets(*popup.text, popup.text->rubyLineGap, kTextFirstLineOffset);
        SetPopupText(popup);
        // Null after a failed load or without a request; the face item is then hidden instead of
        // keeping an old picture.
        vrx::Texture* texture = popup.faceRequest != nullptr ? popup.faceRequest->texture : nullptr;
        if (popup.face != nullptr && texture != nullptr) {
          popup.face->SetTexture(texture, false);
          popup.face->SetHidden(false);
        } else if (popup.face != nullptr) {
          popup.face->ClearTexture();
          popup.face->SetHidden(true);
        }
      }
      // The window does not move, so it is shown at once; its fade goes on while shown.
      SetPopupState(popup, kPopupShown);
      [[fallthrough]];
    case kPopupShown:
      popup.elapsed += dt;
      // Rises evenly to 1 over kOpenTime: a quarter of the time gives 0.25.
      popup.opacity = popup.elapsed >= kOpenTime ? 1.0f : popup.elapsed / kOpenTime;
      break;
    case kPopupClose: {
      if (entry) {
        popup.elapsed = 0.0f;
        // Closing starts from the opacity reached so far, so a window closed while still opening
        // does not jump to full. From 0.6, half of kCloseTime leaves 0.3.
        popup.fadeFrom = popup.opacity;
      }
      popup.elapsed += dt;
      if (popup.elapsed >= kCloseTime) {
        ResetPopup(popup);
      } else {
        popup.opacity = popup.fadeFrom * (1.0f - popup.elapsed / kCloseTime);
      }
      break;
    }
    default:
      break;
  }
  if (popup.window != nullptr) popup.window->alpha.Set(popup.opacity);
}

// Works on slot 0 alone and changes state at most about once per call, so a line takes several
// frames even with no delay. States compare state_ with `before` to notice that their entry work
// has already moved on.
void Manager::StepMachine(float dt) {
  const ActiveVoiceTable* table = AvTable();
  const bool entry = !entered_;
  entered_ = true;
  const int32_t before = state_;
  Slot& slot = slots_[0];
  switch (state_) {
    case kIdle:
      if (slot.id != 0) SetState(kPrepare);
      return;
    case kPrepare:
      if (entry) EnterPrepare();
      // Both tests are needed: EnterPrepare may have gone on to another state, or set kPrepare
      // again for a retry, which shows only in entered_ being false.
      if (state_ != before || !entered_) return;
      // The delay already runs while the face loads. With a delay of 1.0 and 0.4 spent loading,
      // 0.6 is left for the delay state.
      slot.timeLeft -= dt;
      if (current_ < 0 || FaceReady(popups_[current_])) SetState(kDelay);
      return;
    case kDelay:
      slot.timeLeft -= dt;
      if (slot.timeLeft <= 0.0f) SetState(kShow);
      return;
    case kShow:
      if (entry) EnterShow();
      if (state_ != before) return;
      if (current_ >= 0 && popups_[current_].state == kPopupShown) SetState(kPlay);
      return;
    case kPlay: {
      if (entry) EnterPlay();
      const ActiveVoiceTableData* row = table != nullptr ? table->FindRow(slot.id, slot.line) : nullptr;
      if (row != nullptr && Kind(*row) == kKindBattleTalk && StepBattleTalkSkip()) return;
      slot.timeLeft -= dt;
      bool playing = false;
      const sound::Manager* sounds = sound::Manager::GetInstance();
      for (uint64_t i = 0; sounds != nullptr && i < playIds_.GetCount(); ++i) playing = playing || sounds->IsPlaying(playIds_[i]);
      // A line lasts until its voices have ended and its reading time is over, whichever comes
      // later.
      if (playing || slot.timeLeft > 0.0f) {
        if (slot.interrupt) CutLine();
        return;
      }
      playIds_.RemoveAll();
      SetState(kNext);
      return;
    }
    case kNext:
      if (entry) EnterNext();
      return;
    default:
      return;
  }
}

void Manager::EnterPrepare() {
  Slot& slot = slots_[0];
  const ActiveVoiceTable* table = AvTable();
  const ActiveVoiceTableData* row = table != nullptr ? table->FindRow(slot.id, slot.line) : nullptr;
  // Set before the exits below, as the delay state counts this value down on each path that leads
  // there.
  slot.timeLeft = slot.delay;
  if (row == nullptr) {
    // A line whose row went away ends the voice.
    SetState(kNext);
    return;
  }
  if (current_ >= 0) {
    Popup& open = popups_[current_];
    const uint32_t speaker = Speaker(*row);
    // When the same speaker goes on, the open window stays and gets just the new text, without
    // closing or loading the face again.
    if (speaker != kNoChara && open.row != nullptr && Speaker(*open.row) == speaker) {
      open.row = row;
      SetPopupText(open);
      SetState(kDelay);
      return;
    }
  }
  if ((Flags(*row) & kRowVoiceOnly) != 0) {
    // A line without a window closes the last one; with current_ at -1, EnterPlay takes its time
    // from the character count.
    ClosePopup(current_);
    current_ = -1;
    SetState(kDelay);
    return;
  }
  for (uint32_t i = 0; i < kPopupCount; ++i) {
    Popup& popup = popups_[i];
    if (popup.inUse) continue;
    // The old window starts to close only once a free one is found, so it stays visible while the
    // voice waits.
    ClosePopup(current_);
    current_ = static_cast<int32_t>(i);
    ResetPopup(popup);
    popup.inUse = true;
    popup.row = row;
    SetPopupState(popup, kPopupLoad);
    return;
  }
  // No free window: try again next frame.
  SetState(kPrepare);
}

void Manager::EnterShow() {
  Slot& slot = slots_[0];
  const ActiveVoiceTable* table = AvTable();
  const ActiveVoiceTableData* row = table != nullptr ? table->FindRow(slot.id, slot.line) : nullptr;
  if (row == nullptr || current_ < 0 || (Flags(*row) & kRowVoiceOnly) != 0) {
    SetState(kPlay);
    return;
  }
  Popup& popup = popups_[current_];
  // A window reused for the same speaker is already shown and must not fade in again.
  if (popup.state != kPopupOpen && popup.state != kPopupShown) SetPopupState(popup, kPopupOpen);
  // The mark allows one history record per line; EnterNext clears it for the following line.
  if (Kind(*row) == kKindStory && !slot.recorded) {
    PushHistory(slot.id, slot.line, popup.faceName);
    slot.recorded = true;
  }
  // After a first press, the next lines show the icon from the start, so a single press then cuts
  // them.
  if (Kind(*row) == kKindBattleTalk && skipArmed_ && scenario::GetFlag(kBattleTalkSkipFlag)) SetSendIconShown(true);
}

void Manager::EnterPlay() {
  Slot& slot = slots_[0];
  const ActiveVoiceTable* table = AvTable();
  const ActiveVoiceTableData* row = table != nullptr ? table->FindRow(slot.id, slot.line) : nullptr;
  playIds_.RemoveAll();
  // With no time and no voices, a line whose row is missing goes straight on to the next state.
  slot.timeLeft = 0.0f;
  if (row == nullptr) return;
  PlayLineVoices(*row);
  const char* text = Text(*row);
  // With a window the time depends on the lines of text, so two lines give twice
  // kSecondsPerTextLine. Without one it depends on the characters, where a three-byte UTF-8
  // character counts once.
  slot.timeLeft = current_ >= 0 ? static_cast<float>(CountTextLines(text)) * kSecondsPerTextLine
                                : static_cast<float>(vrx::CountUTF8Chars(text)) * kSecondsPerChar;
  // The flag spans the lines of the talk, so the start sound is not repeated until
  // EndBattleTalkSound has run.
  if (Kind(*row) == kKindBattleTalk && !battleTalkStarted_) {
    CallSoundScript("sound.BattleTalkStartSound");
    battleTalkStarted_ = true;
  }
}

void Manager::PlayLineVoices(const ActiveVoiceTableData& row) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  const AvList voices = VoiceIds(row);
  const AvList speakers = Speakers(row);
  // Voice k is speaker k's only when every speaker has one.
  const bool bySpeaker = speakers.count == voices.count;
  const bool mouth = (Flags(row) & kRowMouth) != 0;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const uint32_t flags = sound::Manager::kPlayUnblocked | sound::Manager::kVoiceActiveVoiceTag;
  for (uint32_t i = 0; i < voices.count; ++i) {
    const int32_t id = static_cast<int32_t>(voices[i]);
    // An id of 0 means no voice for this place; the index still advances, so the later pairs keep
    // matching.
    if (id == 0) continue;
    const int32_t playId = sounds->PlayVoice(id, sound::Manager::kNoSpeaker, 0.0f, 0.0f, 1.0f, -1, 0, flags);
    if (playId < 0) continue;
    playIds_.PushBack(playId);
    const uint32_t speaker = bySpeaker ? speakers[i] : kNoChara;
    chara::Actor* chara = mouth && speaker != kNoChara && field != nullptr ? field->FindChara(static_cast<int32_t>(speaker))
                                                                            : nullptr;
    if (chara == nullptr || chara->faceController == nullptr) continue;
    chara->voiceHandles[0] = playId;
    chara->voiceHandles[1] = -1;
    chara->faceController->BeginLipSync();
  }
}

// Skipping takes two presses: the first shows the icon, the next one cuts the line. Returns true
// only when the line was cut. While the flag is clear, the icon is hidden and the first press
// forgotten.
bool Manager::StepBattleTalkSkip() {
  if (!scenario::GetFlag(kBattleTalkSkipFlag)) {
    SetSendIconShown(false);
    skipArmed_ = false;
    return false;
  }
  if (!SkipPressed()) return false;
  if (sendIconShown_) {
    CutLine();
    return true;
  }
  SetSendIconShown(true);
  skipArmed_ = true;
  return false;
}

void Manager::EndBattleTalkSound() {
  // Pairs the end sound with a start sound, so callers can call this without knowing whether
  // battle talk was running.
  if (!battleTalkStarted_) return;
  CallSoundScript("sound.BattleTalkEndSound");
  battleTalkStarted_ = false;
}

void Manager::StopVoices() {
  EndBattleTalkSound();
  const sound::Manager* sounds = sound::Manager::GetInstance();
  for (uint64_t i = 0; sounds != nullptr && i < playIds_.GetCount(); ++i) sounds->StopVoice(playIds_[i], kStopFade);
  playIds_.RemoveAll();
}

// With no time left and no play ids, the next StepMachine call moves on to the next line.
// StopVoices also ends the battle talk sound, so a following battle talk line starts it again.
void Manager::CutLine() {
  slots_[0].timeLeft = 0.0f;
  StopVoices();
}

void Manager::DropFirstSlot() {
  // Moves each waiting voice one place forward, then clears the last slot, which would otherwise
  // hold a second copy.
  for (uint32_t i = 0; i + 1 < kSlotCount; ++i) slots_[i] = slots_[i + 1];
  slots_[kSlotCount - 1] = Slot{};
}

void Manager::EnterNext() {
  Slot& slot = slots_[0];
  const ActiveVoiceTable* table = AvTable();
  const ActiveVoiceTableData* presented = table != nullptr ? table->FindRow(slot.id, slot.line) : nullptr;
  const uint32_t group = presented != nullptr ? Group(*presented) : 0;
  int32_t line = slot.line;
  // If the presented row is gone, no next line is looked for and the voice ends.
  const ActiveVoiceTableData* next = presented != nullptr ? table->FindRow(slot.id, ++line) : nullptr;
  while (next != nullptr && (!LineAvailable(*next) || (group != 0 && Group(*next) == group))) {
    next = table->FindRow(slot.id, ++line);
  }
  SetSendIconShown(false);
  if (next != nullptr) {
    slot.line = line;
    slot.delay = Delay(*next);
    slot.recorded = false;
    SetState(kPrepare);
    return;
  }
  EndBattleTalkSound();
  // Copied first, because `slot` refers to slots_[0], which holds the following voice once
  // DropFirstSlot has run.
  const int32_t id = slot.id;
  DropFirstSlot();
  const ActiveVoiceTableData* first = table != nullptr ? table->FindRow(id, 0) : nullptr;
  if (first != nullptr && (Flags(*first) & kRowPlayedAtEnd) != 0) SetPlayedFlags(*first);
  ClosePopup(current_);
  // Without a current window, the next voice opens a new one even for the same speaker.
  current_ = -1;
  SetState(kIdle);
}

}  // namespace tenvo::activevoice
