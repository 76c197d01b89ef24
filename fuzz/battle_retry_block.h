// The retry block as battle_retry_block_fuzz takes its input, shared with the seed writer: the
// regions the retry restore reads, each cut to its first records and laid one after another; and
// the small battle both of them work on (a party member and two monsters, in entry order).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_retry_block.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"

namespace fuzz::retry {

namespace rb = tenvo::battle::retry_block;

struct Section {
  uint32_t offset;
  uint32_t size;
};
// The player's place with the party lists and the current list's index; the first placements,
// chara battle records and pop records; every AT-delay record; the two gauges.
inline constexpr Section kSections[] = {{rb::kPlayerPosition, rb::kPlacements - rb::kPlayerPosition},
                                        {rb::kPlacements, 8 * rb::kPlacementSize},
                                        {rb::kCharaRecords, 4 * rb::kCharaRecordSize},
                                        {rb::kPopRecords, 8 * rb::kPopRecordSize},
                                        {rb::kAtDelays, rb::kAtDelayCount * rb::kAtDelaySize},
                                        {rb::kGauges, 8}};

// `size` bytes of input over the sections of `block` in order; what they do not reach is zero.
inline void Lay(const uint8_t* data, size_t size, uint8_t* block) {
  for (const Section& section : kSections) {
    const size_t taken = std::min<size_t>(size, section.size);
    std::memset(block + section.offset, 0, section.size);
    if (taken != 0) std::memcpy(block + section.offset, data, taken);
    data += taken;
    size -= taken;
  }
}

// The sections of `block` one after another: the input that lays it again.
inline std::vector<uint8_t> Gather(const uint8_t* block) {
  std::vector<uint8_t> out;
  for (const Section& section : kSections) out.insert(out.end(), block + section.offset, block + section.offset + section.size);
  return out;
}

// The battle: chr id 1 a party member, 100 and 101 monsters, each with a status of its own; the
// entry records list them in that order. The manager is published while it lives.
class FixtureBattle {
 public:
  static constexpr uint32_t kCount = 3;
  static constexpr uint32_t kChrIds[kCount] = {1, 100, 101};

  FixtureBattle() {
    row_.name = "fuzz";
    for (uint32_t i = 0; i < kCount; ++i) {
      tenvo::chara::Actor& actor = actors_[i];
      actor.chrId = kChrIds[i];
      actor.kind = i == 0 ? tenvo::chara::kCharaKindPartyMember : tenvo::chara::kCharaKindMonster;
      actor.statusParam = &row_;
      actor.ownBattleStatus = new tenvo::battle::Status;
      actor.battleObject = new tenvo::battle::Object(actor.ownBattleStatus, &actor);
      charas_[i] = std::make_unique<tenvo::battle::Chara>();
      charas_[i]->actor = &actor;
      actor.battleChara = charas_[i].get();
      tenvo::battle::Manager::EntryRecord entry;
      entry.chrId = actor.chrId;
      entry.kind = actor.kind;
      battles.entryRecords.Add(entry);
    }
    tenvo::battle::Manager::SetInstance(&battles);
    Reset();
  }
  ~FixtureBattle() {
    tenvo::battle::Manager::SetInstance(nullptr);
    // The charas are this fixture's, not the manager's.
    battles.charas.Clear();
    battles.entryRecords.Clear();
    for (tenvo::chara::Actor& actor : actors_) actor.battleChara = nullptr;
  }
  FixtureBattle(const FixtureBattle&) = delete;
  FixtureBattle& operator=(const FixtureBattle&) = delete;

  // Back to the battle as it began: listed in entry order, each at x = its index with its status
  // and AT delay.
  void Reset() {
    battles.charas.Clear();
    for (uint32_t i = 0; i < kCount; ++i) {
      tenvo::chara::Actor& actor = actors_[i];
      actor.charaFlags = 0;
      vrx::Transform* transform = actor.GetTransform();
      transform->position = vmath::Vector3(static_cast<float>(i), 0.0f, 0.0f);
      transform->previousPosition = transform->position;
      transform->rotation = vmath::Quat::Identity();
      tenvo::battle::Status& status = *actor.ownBattleStatus;
      status = tenvo::battle::Status();
      status.chrId = static_cast<int32_t>(actor.chrId);
      status.level = 10;
      status.maxHp = 100;
      status.hp = 60 + static_cast<int32_t>(i);
      charas_[i]->atDelay = 10.0f * static_cast<float>(i + 1);
      battles.charas.Add(charas_[i].get());
    }
  }
  tenvo::battle::Chara* Get(uint32_t index) const { return charas_[index].get(); }

  tenvo::battle::Manager battles;

 private:
  tenvo::datatable::StatusParam row_ = {};
  tenvo::chara::Actor actors_[kCount];
  std::unique_ptr<tenvo::battle::Chara> charas_[kCount];
};

}  // namespace fuzz::retry
