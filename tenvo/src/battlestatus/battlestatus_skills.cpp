// The status record's crafts and arts: learning crafts along their upgrade lines, the S-break
// craft, and the arts the quartz of each orbment line gives.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

// LearnCrafts also takes this kind; set_sbreak_craft accepts no other.
constexpr uint8_t kSkillsSCraftKind = 3;

// Null while there is no manager or no table, so a caller tests the result or relies on a row
// already found through it.
const datatable::SkillTable* SkillsTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetSkillTable() : nullptr;
}

const datatable::OrbmentTable* SkillsOrbment() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetOrbmentTable() : nullptr;
}

// The range test comes before the cast to 16 bits: without it 0x10005 would wrap to 5 and find
// another skill's row. Id 0 marks an empty slot in the lists, so it has no row here.
const datatable::SkillParam* SkillsFind(uint32_t chrId, uint32_t id) {
  const datatable::SkillTable* skills = SkillsTable();
  if (skills == nullptr || id == 0 || id > 0xFFFF) return nullptr;
  return skills->FindSkill(static_cast<uint16_t>(id), chrId, datatable::kAnySkillKind);
}

}  // namespace

// Without a skill table no id has a row, and the list falls back to ascending ids with the empty
// slots still last.
void Status::SortSkillList(uint16_t* list, uint32_t count) const {
  // (group, sort key, id): rows first, ids without a row next, empty slots last.
  auto key = [this](uint16_t id) {
    // The casts to int give each return the same tuple type, which the lambda's deduced return
    // type needs. With the id as the last element, two different ids never compare equal, so the
    // order does not depend on how they stood before.
    if (id == 0) return std::make_tuple(2, 0, 0);
    const datatable::SkillParam* row = SkillsFind(chrId, id);
    return row != nullptr ? std::make_tuple(0, static_cast<int>(row->sortKey), static_cast<int>(id))
                          : std::make_tuple(1, 0, static_cast<int>(id));
  };
  std::sort(list, list + count, [&key](uint16_t a, uint16_t b) { return key(a) < key(b); });
}

bool Status::add_craft(uint16_t skillId, CraftChange* out, bool logMissing, bool ignoreUpgradeLine) {
  const datatable::SkillParam* row = SkillsFind(chrId, skillId);
  if (row == nullptr) {
    if (logMissing) VRX_LOG(3, "add_craft:クラフトデータがありません(SkillId=%d)", static_cast<int>(skillId));
    return false;
  }
  datatable::SkillIdList line{};
  // The table needs no null test here, since the row above was found through it.
  SkillsTable()->CollectGetSkills(static_cast<uint16_t>(chrId), skillId, line);
  const uint32_t* const lineBegin = line.ids;
  const uint32_t* const lineEnd = lineBegin + line.count;
  const uint32_t* const own = std::find(lineBegin, lineEnd, uint32_t{skillId});
  auto isLower = [&](uint16_t id) { return std::find(lineBegin, own, uint32_t{id}) != own; };
  auto isHigher = [&](uint16_t id) { return own != lineEnd && std::find(own + 1, lineEnd, uint32_t{id}) != lineEnd; };

  int32_t empty = -1;
  int32_t replace = -1;
  for (uint32_t i = 0; i < kCraftCount; ++i) {
    const uint16_t id = crafts[i];
    if (id == skillId) return false;
    if (id == 0) {
      if (empty < 0) empty = static_cast<int32_t>(i);
      continue;
    }
    if (ignoreUpgradeLine) continue;
    if (isLower(id)) replace = static_cast<int32_t>(i);
    // A refusal leaves the list as it was, because nothing is written until the whole loop has
    // passed.
    if (isHigher(id)) return false;
  }
  if (empty < 0 && replace < 0) return false;
  const uint32_t slot = static_cast<uint32_t>(replace >= 0 ? replace : empty);
  // The old id has to be read before the slot is overwritten; 0 reports that an empty slot was
  // used.
  const uint16_t replaced = replace >= 0 ? crafts[slot] : 0;
  crafts[slot] = skillId;
  if (out != nullptr) *out = {skillId, replaced};
  // This must follow the store into crafts, since set_sbreak_craft refuses a craft that is not
  // held. A newly added craft of this kind thus replaces the earlier S-break choice.
  if (row->kind == kSkillsSCraftKind) set_sbreak_craft(skillId);
  SortSkillList(crafts, kCraftCount);
  return true;
}

// Goes through the whole skill table once. A jump over several levels may report a low craft as
// {low, 0} and then its upgrade as {high, low}; were the upgrade listed first, add_craft would
// refuse the low one.
bool Status::LearnCrafts(CraftChange* out, uint32_t* outCount) {
  if (outCount != nullptr) *outCount = 0;
  const datatable::SkillTable* skills = SkillsTable();
  if (skills == nullptr) return false;
  bool learned = false;
  for (uint32_t i = 0; i < skills->GetSkillCount(); ++i) {
    const datatable::SkillParam& row = skills->GetSkill(i);
    if (row.chrId != chrId || row.kind < 1 || row.kind > 3) continue;
    // A learnLevel of 0 or less is never learned by level. At level 10, a row with learnLevel 10
    // qualifies and one with 11 does not.
    if (row.learnLevel <= 0 || row.learnLevel > level) continue;
    if (std::find(std::begin(crafts), std::end(crafts), row.id) != std::end(crafts)) continue;
    CraftChange change{};
    if (!add_craft(row.id, &change, false, false)) continue;
    learned = true;
    // The caller's array needs room for kCraftCount entries. Changes beyond that are still made
    // but not reported, and without outCount nothing is written to out.
    if (out != nullptr && outCount != nullptr && *outCount < kCraftCount) out[(*outCount)++] = change;
  }
  return learned;
}

// Each refusal logs its own message and leaves the present sbreakCraftId in place.
void Status::set_sbreak_craft(uint32_t skillId) {
  const datatable::SkillParam* row = SkillsFind(chrId, skillId);
  if (row == nullptr) {
    VRX_LOG(3, "set_sbreak_craft: クラフトがテーブルにありません(ID:%d)", static_cast<int>(skillId));
  } else if (row->kind != kSkillsSCraftKind) {
    VRX_LOG(3, "set_sbreak_craft: Sクラフト以外はSブレイクに設定出来ません(ID:%d)", static_cast<int>(skillId));
  } else if (skillId > 0xFFFF || std::find(std::begin(crafts), std::end(crafts), skillId) == std::end(crafts)) {
    VRX_LOG(3, "set_sbreak_craft: 所持していないクラフトをSブレイクに設定出来ません(ID:%d)", static_cast<int>(skillId));
  } else {
    sbreakCraftId = static_cast<uint16_t>(skillId);
  }
}

void Status::GetQuartzElementValues(LineValues* out) const {
  *out = LineValues{};
  const datatable::OrbmentTable* orbment = SkillsOrbment();
  int32_t lines = 1;
  for (uint32_t j = 0; orbment != nullptr; ++j) {
    const datatable::OrbmentSlotParam* slot = orbment->FindSlotParam(static_cast<int32_t>(chrId), static_cast<int32_t>(j));
    if (slot == nullptr) break;
    // The highest line index plus one gives the count. A slot on line -1 yields 0 here and so
    // cannot lower the starting value of 1.
    lines = std::max(lines, static_cast<int8_t>(slot->line) + 1);
  }
  // The clamp keeps the line index below kMaxLines when the sums are written.
  out->lineCount = static_cast<uint32_t>(std::min<int32_t>(lines, kMaxLines));
  if (orbment == nullptr) return;
  for (uint32_t line = 0; line < out->lineCount; ++line) {
    for (uint32_t j = 0; j < kQuartzSlotCount; ++j) {
      const datatable::OrbmentSlotParam* slot = orbment->FindSlotParam(static_cast<int32_t>(chrId), static_cast<int32_t>(j));
      if (slot == nullptr || quartz[j] == 0) continue;
      const auto slotLine = static_cast<int8_t>(slot->line);
      if (slotLine != -1 && slotLine != static_cast<int32_t>(line)) continue;
      const datatable::QuartzParam* param = orbment->FindQuartzParam(quartz[j]);
      if (param == nullptr) {
        VRX_LOG(3, "クォーツパラメータが見つかりません(item_id = %d)", static_cast<int>(quartz[j]));
        continue;
      }
      for (uint32_t e = 0; e < 7; ++e) out->values[line][e] += param->elements[e];
    }
  }
}

// Rebuilds the list from nothing, so arts that the present quartz no longer gives disappear.
void Status::UpdateArts() {
  std::fill(std::begin(arts), std::end(arts), uint16_t{0});
  LineValues lines;
  GetQuartzElementValues(&lines);
  const datatable::OrbmentTable* orbment = SkillsOrbment();
  const uint32_t count = orbment != nullptr ? orbment->GetSlotRowCount(datatable::OrbmentTable::kArts) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = orbment->SlotRow<datatable::ArtsParam>(datatable::OrbmentTable::kArts, i);
    // One line alone must meet all seven requirements: a need of 3 is not met by 2 on one line and
    // 1 on another.
    const bool reached = std::any_of(lines.values, lines.values + lines.lineCount, [&row](const int32_t(&values)[7]) {
      for (uint32_t e = 0; e < 7; ++e) {
        if (values[e] < row.required[e]) return false;
      }
      return true;
    });
    if (reached) add_arts(static_cast<uint16_t>(row.skillId));
  }
  if (reportProgress != nullptr) reportProgress(kWorkArts, static_cast<int32_t>(chrId));
}

// Refuses an id without a row, a duplicate and a full list; only the first of these logs a
// message. Id 0 never has a row, so the empty marker cannot be stored as an art.
bool Status::add_arts(uint16_t skillId) {
  if (SkillsFind(chrId, skillId) == nullptr) {
    VRX_LOG(3, "add_arts:アーツデータがありません(SkillId=%d)", static_cast<int>(skillId));
    return false;
  }
  if (std::find(std::begin(arts), std::end(arts), skillId) != std::end(arts)) return false;
  uint16_t* const slot = std::find(std::begin(arts), std::end(arts), uint16_t{0});
  if (slot == std::end(arts)) return false;
  *slot = skillId;
  SortSkillList(arts, kArtsCount);
  return true;
}

}  // namespace tenvo::battle
