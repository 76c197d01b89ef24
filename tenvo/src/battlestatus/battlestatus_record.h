// The combat status record of a character, also the roster record the save data keeps for every
// saved character: its level, orbment quartz and slot states, and equipment. The rules that
// derive the battle parameters and the usable arts come with the battle rules.
#pragma once

#include <cstdint>

namespace tenvo::datatable {
struct StatusParam;
}

namespace tenvo::battle {

struct Status {
  static constexpr int32_t kUnusedChrId = 0xFFFF;
  static constexpr uint32_t kQuartzSlotCount = 6;
  static constexpr uint32_t kEquipSlotCount = 10;
  // The equipment slot of the outfit, the costume chosen in the costume menu.
  static constexpr uint32_t kOutfitSlot = 5;

  // Recomputes the derived parameters from the status row, equipment, quartz and opened orbment
  // slots. The rules are not built yet: the call logs a warning and changes nothing.
  void UpdateParams(int32_t mode, bool full);
  // Recomputes the usable arts from the set quartz. Not built yet: a warning, no change.
  void UpdateArts();

  // The item id of the outfit chosen in the costume menu; 0 for none.
  uint32_t GetSelectedCostume() const { return equip[kOutfitSlot]; }

  // ---- Level and restore (what the charas ask before the battle rules come) ----
  // Kinds of Apply.
  static constexpr int32_t kApplyFullRestore = 4;
  // Sets the level (at least 1). The parameters a level derives, which `mode` and `full` steer,
  // come with the battle rules.
  void ChangeLevel(int32_t newLevel, int32_t mode, int32_t full);
  // Kind 4: HP back to the maximum and the stun gauge emptied. Other kinds come with the battle
  // rules (a warning, no change).
  void Apply(int32_t kind);
  // Kind 7: HP set to `value`, kept within 0 and the maximum; other kinds as Apply(kind).
  static constexpr int32_t kApplySetHp = 7;
  void Apply(int32_t kind, int32_t value);
  // Whether the stun gauge has reached a threshold above 0.
  bool IsStunFull() const { return stunThreshold > 0 && stunThreshold <= stunGauge; }

  // ---- Experience ----
  // The experience total that reaches `level`, L (L + 3) x 100 on the character's curve with L
  // held to the level cap; and what the next level still needs (0 at the cap).
  int32_t GetLevelExp(int32_t level) const;
  int32_t GetNextLevelExp() const;
  // A character's curve: its status row's experience rate and level cap. The tables sit above
  // this record, so the game's start-up installs the lookup; without it or a row: rate 1, cap 120.
  struct LevelCurve {
    float rate = 1.0f;
    int32_t cap = 120;
  };
  static inline void (*findLevelCurve)(int32_t chrId, LevelCurve* curve) = nullptr;
  // The support level a character reaches with `points` support points. The support table sits
  // above this record: start-up installs the lookup; without it every character is at level 0.
  static int32_t GetSupportLevel(int32_t chrId, int32_t points) {
    return findSupportLevel != nullptr ? findSupportLevel(chrId, points) : 0;
  }
  static inline int32_t (*findSupportLevel)(int32_t chrId, int32_t points) = nullptr;

  // ---- Field monsters ----
  // The level a field monster takes when it is made: `level` (at least 1), or the level the
  // record holds already when it is kKeepLevel (a monster restored from a save). The parameters
  // the row and `mode` derive come with the battle rules.
  static constexpr int32_t kKeepLevel = 255;
  void SetupMonsterLevel(const datatable::StatusParam* row, int32_t base, int32_t level, int32_t mode,
                         int32_t option, bool full);

  int32_t chrId = kUnusedChrId;
  int32_t level = 0;
  int32_t hp = 0;
  int32_t stunTurns = 0;
  uint32_t quartz[kQuartzSlotCount] = {};     // item id per orbment slot, 0 = empty
  uint32_t slotState[kQuartzSlotCount] = {};  // opening state per orbment slot, 0 = not opened
  uint32_t equip[kEquipSlotCount] = {};       // item id per equipment slot, 0 = empty
  int32_t maxHp = 0;
  // How a party member picks its field target: 0 its own choice, 1 the leader's target, 2 the
  // leader's target without attacks of its own (script commands keep it within 0..2).
  uint8_t directive = 0;
  uint8_t reserved109[3] = {};
  // The experience total; current and maximum EP and CP; the parameters the status panel shows:
  // STR to MOV, the range shown after MOV, accuracy, evasion, magic evasion and critical rate.
  int32_t exp = 0;
  int32_t ep = 0, maxEp = 0, cp = 0, maxCp = 0;
  int32_t str = 0, def = 0, ats = 0, adf = 0, spd = 0, agl = 0, dex = 0, mov = 0, range = 0;
  int32_t accuracy = 0, evasion = 0, magicEvasion = 0, critical = 0;
  // The crafts set for battle and the arts the orbment gives (0 = empty), and the craft the
  // chara's S-break uses.
  static constexpr uint32_t kCraftCount = 16;
  static constexpr uint32_t kArtsCount = 80;
  uint16_t crafts[kCraftCount] = {};
  uint16_t arts[kArtsCount] = {};
  uint16_t sbreakCraftId = 0;
  uint8_t reserved378[278] = {};
  // The stun gauge fills with hits; the entity is stunned once it reaches the threshold (0: never).
  int32_t stunThreshold = 0;
  int32_t stunGauge = 0;
};
static_assert(sizeof(Status) == 664);

inline constexpr char kMessageUpdateParamsNotBuilt[] =
    "battle::Status::UpdateParams: the parameter rules are not built yet";
inline constexpr char kMessageApplyKindNotBuilt[] = "battle::Status::Apply: kind %d is not built yet";
inline constexpr char kMessageUpdateArtsNotBuilt[] = "battle::Status::UpdateArts: the arts rules are not built yet";

}  // namespace tenvo::battle
