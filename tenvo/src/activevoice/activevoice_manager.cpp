#include "activevoice/activevoice_manager.h"

#include <cstring>

#include "battle/battle_manager.h"
#include "chara/actor/chara_combat.h"
#include "core/debug/debug_print.h"
#include "core/vrx_array.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_clock.h"
#include "scenario/scenario_flags.h"

namespace tenvo::activevoice {
namespace {

// The charas' and the field's voice requests.
void RequestVoiceOfTrigger(uint32_t trigger) {
  if (Manager* voices = Manager::GetInstance()) voices->RequestByTrigger(trigger, 0);
}

using datatable::ActiveVoiceTable;
using datatable::ActiveVoiceTableData;

// Fields of an active-voice row read here: the trigger (u32 at 4), the character ids (a u16
// array at 8 with its count at 16; the first is the speaker), the required and the forbidden
// scenario flags (u16 arrays at 48 and 64 with their counts at 56 and 72). The build checks
// those places as strings only, so every array is checked against the file image before use.
constexpr uint32_t kTriggerOffset = 4;
constexpr uint32_t kCharasOffset = 8;
constexpr uint32_t kRequiredOffset = 48;
constexpr uint32_t kForbiddenOffset = 64;
// The count follows its array pointer.
constexpr uint32_t kCountAfter = 8;
constexpr uint32_t kNoChara = 0xFFFF;
constexpr uint32_t kQuietFieldFlag = 1;

// A u16 array of a row: its place in the image and its length, empty when the row names none or
// names bytes outside the image.
struct U16List {
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  bool valid = true;

  uint16_t operator[](uint32_t i) const {
    uint16_t value = 0;
    std::memcpy(&value, data + 2u * i, sizeof value);
    return value;
  }
};

U16List ReadList(const ActiveVoiceTable& table, const ActiveVoiceTableData& row, uint32_t offset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&row);
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  std::memcpy(&data, bytes + offset, sizeof data);
  std::memcpy(&count, bytes + offset + kCountAfter, sizeof count);
  U16List list;
  if (count == 0) return list;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(table.GetImage());
  const uintptr_t at = reinterpret_cast<uintptr_t>(data);
  const uint64_t size = table.GetImageSize();
  if (data == nullptr || at < begin || at - begin > size || uint64_t{count} * 2u > size - (at - begin)) {
    list.valid = false;
    return list;
  }
  list.data = data;
  list.count = count;
  return list;
}

uint32_t Speaker(const ActiveVoiceTable& table, const ActiveVoiceTableData& row) {
  const U16List charas = ReadList(table, row, kCharasOffset);
  return charas.count > 0 ? charas[0] : kNoChara;
}

uint32_t Trigger(const ActiveVoiceTableData& row) {
  uint32_t trigger = 0;
  std::memcpy(&trigger, reinterpret_cast<const uint8_t*>(&row) + kTriggerOffset, sizeof trigger);
  return trigger;
}

// Every required flag set and no forbidden one; a list outside the image never holds, and without
// a script manager only a row without flags does.
bool ConditionHolds(const ActiveVoiceTable& table, const ActiveVoiceTableData& row) {
  const U16List required = ReadList(table, row, kRequiredOffset);
  const U16List forbidden = ReadList(table, row, kForbiddenOffset);
  if (!required.valid || !forbidden.valid) return false;
  if (required.count + forbidden.count == 0) return true;
  if (!scenario::IsAvailable()) return false;
  for (uint32_t i = 0; i < required.count; ++i) {
    if (!scenario::GetFlag(required[i])) return false;
  }
  for (uint32_t i = 0; i < forbidden.count; ++i) {
    if (scenario::GetFlag(forbidden[i])) return false;
  }
  return true;
}

const ActiveVoiceTable* VoiceTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetActiveVoiceTable() : nullptr;
}

// The field map in its field state, no event, no battle and scenario flag 1 clear.
bool OnQuietField() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->GetCurrentState() != fieldmap::Manager::kStateField) return false;
  if (eventlink::CurrentKind() != 0) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->running != 0) return false;
  return !scenario::GetFlag(kQuietFieldFlag);
}

void ResetActiveVoices() {
  if (Manager* voices = Manager::GetInstance()) voices->Reset();
}

}  // namespace

Manager::Manager() : random(static_cast<uint32_t>(plat::GetPerformanceCounter())) {
  chara::CombatLink link = chara::GetCombatLink();
  link.requestVoice = &RequestVoiceOfTrigger;
  chara::InstallCombatLink(&link);
  fieldmap::Manager::resetActiveVoices = &ResetActiveVoices;
}

Manager::~Manager() {
  if (fieldmap::Manager::resetActiveVoices == &ResetActiveVoices) fieldmap::Manager::resetActiveVoices = nullptr;
  chara::CombatLink link = chara::GetCombatLink();
  if (link.requestVoice != &RequestVoiceOfTrigger) return;
  link.requestVoice = nullptr;
  chara::InstallCombatLink(&link);
}

bool Manager::Request(int32_t id, bool checkConditions) {
  const ActiveVoiceTable* table = VoiceTable();
  const ActiveVoiceTableData* row = table != nullptr ? table->FindRow(id, 0) : nullptr;
  if (row == nullptr) {
    VRX_LOG(2, kMessageNoActiveVoice, id);
    return false;
  }
  const uint32_t speaker = Speaker(*table, *row);
  if (speaker != kNoChara && speaker >= kExclusiveSpeaker && FindSlot(0) != nullptr) return false;
  if (checkConditions && !ConditionHolds(*table, *row)) return false;
  for (Slot& slot : slots_) {
    if (slot.id != 0) continue;
    slot.id = id;
    slot.line = 0;
    lastRequested_ = id;
    return true;
  }
  return false;
}

bool Manager::RequestByTrigger(uint32_t trigger, uint32_t flags) {
  if ((flags & kTriggerAnywhere) == 0 && !OnQuietField()) return false;
  const ActiveVoiceTable* table = VoiceTable();
  if (table == nullptr) return false;
  vrx::Array<int32_t> candidates;
  for (uint32_t i = 0; i < table->GetCount(); ++i) {
    const ActiveVoiceTableData& row = table->GetData(i);
    // A voice is its key's first row.
    if (table->FindRow(row.key, 0) != &row || row.key == 0 || row.key == lastRequested_) continue;
    if (Trigger(row) == trigger && ConditionHolds(*table, row)) candidates.PushBack(row.key);
  }
  if (candidates.IsEmpty()) return false;
  std::uniform_int_distribution<uint64_t> pick(0, candidates.GetCount() - 1);
  return Request(candidates[pick(random)], true);
}

void Manager::AdvanceRequests(bool advance) {
  const ActiveVoiceTable* table = VoiceTable();
  if (!advance || table == nullptr) return;
  for (Slot& slot : slots_) {
    if (slot.id != 0 && table->FindRow(slot.id, slot.line + 1) != nullptr) ++slot.line;
  }
}

void Manager::Reset() {
  for (Slot& slot : slots_) slot = Slot{};
}

const Manager::Slot* Manager::FindSlot(int32_t id) const {
  for (const Slot& slot : slots_) {
    if (id == 0 ? slot.id != 0 : slot.id == id) return &slot;
  }
  return nullptr;
}

bool Manager::IsCharaActive(uint32_t chrId) const {
  const ActiveVoiceTable* table = VoiceTable();
  if (table == nullptr || chrId == kNoChara) return false;
  for (const Slot& slot : slots_) {
    if (slot.id == 0) continue;
    const ActiveVoiceTableData* row = table->FindRow(slot.id, slot.line);
    if (row != nullptr && Speaker(*table, *row) == chrId) return true;
  }
  return false;
}

}  // namespace tenvo::activevoice
