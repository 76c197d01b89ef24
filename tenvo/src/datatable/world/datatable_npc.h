// The NPC table of a map ("table/t_npc_<map>.tbl", holder 2 and the manager's extra holders): the
// map's NPCs with the scenario flags that show them and two sets of letters.
#pragma once

#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

// NPC letter set A (u32 at 88).
inline constexpr uint32_t kNpcA_H = 0x2;
inline constexpr uint32_t kNpcA_A = 0x4;
inline constexpr uint32_t kNpcA_G = 0x8;
inline constexpr uint32_t kNpcA_C = 0x10;
inline constexpr uint32_t kNpcA_P = 0x100;
inline constexpr uint32_t kNpcA_L = 0x200;
inline constexpr uint32_t kNpcA_T = 0x400;
inline constexpr uint32_t kNpcA_S = 0x1000;
inline constexpr uint32_t kNpcA_F = 0x2000;
inline constexpr uint32_t kNpcA_U = 0x4000;
// Placement flags (set A) the talk side reads.
inline constexpr uint32_t kNpcPlaceOtherMarker = 0x8;
inline constexpr uint32_t kNpcPlaceHeadDistance = 0x10;
inline constexpr uint32_t kNpcPlaceNoApproachMarker = 0x20;
inline constexpr uint32_t kNpcPlaceAtLookPoint = 0x40;
inline constexpr uint32_t kNpcPlaceBoard = 0x400;
inline constexpr uint32_t kNpcPlaceNoMapIcon = 0x1000;
// NPC letter set B (u32 at 92). The field map skips NPCs with kNpcB_Hidden, and those with
// kNpcB_NotOnHandheld while the store's device query answers true.
inline constexpr uint32_t kNpcB_K = 0x2;
inline constexpr uint32_t kNpcB_Hidden = 0x4;  // 'X'
inline constexpr uint32_t kNpcB_W = 0x8;
inline constexpr uint32_t kNpcB_E = 0x10;
inline constexpr uint32_t kNpcB_Q = 0x20;
inline constexpr uint32_t kNpcB_x = 0x40;
inline constexpr uint32_t kNpcB_N = 0x80;
inline constexpr uint32_t kNpcB_D = 0x200;
inline constexpr uint32_t kNpcB_R = 0x400;
inline constexpr uint32_t kNpcB_NotOnHandheld = 0x800;  // '4'
inline constexpr uint32_t kNpcB_M = 0x1000;
inline constexpr uint32_t kNpcB_Y = 0x2000;

// A row of the NPC section, in file layout after the build.
struct NPCTableData {
  uint16_t chrId;
  // The name-table id (0: none) and the id of the row whose position places the NPC's look point
  // (0: none).
  uint16_t nameId;
  uint16_t lookPointId;
  uint16_t padding6;
  // The model asset; empty: the tables decide.
  const char* string8;
  // Scenario-flag condition: every flag of list A set, none of list B.
  const uint16_t* conditionA;
  uint32_t conditionACount;
  uint32_t padding28;
  const uint16_t* conditionB;
  uint32_t conditionBCount;
  // The placement: home position, yaw in degrees, extra talk distance, the distances the chara
  // loads within and is seen within, the chara flags it takes and its run function's argument.
  float position[3];
  float yaw;
  float talkRange;
  float loadDistance;
  float approachDistance;
  uint32_t charaFlags;
  int32_t runArgument;
  // Talk and markers: the scenario flag that stands for the NPC's talk flag (0: its general talk
  // byte does) and the distance its overhead marker fades at (0 or less: the icon's own).
  uint16_t talkScenarioFlag;
  uint16_t padding82;
  float markerDistance;
  // Set A is the placement flags (kNpcA_*).
  uint32_t lettersA;
  uint32_t lettersB;
  const char* initFunction;
  const char* runFunction;
  // The shops the NPC keeps (their count at 136).
  const uint16_t* shopIds;
  const char* talkFunction;
  // The function the NPC's approach runs (empty or null: none).
  const char* approachFunction;
  uint32_t shopIdCount;
  // The radius of the NPC's look point.
  float lookPointRadius;
  const char* string144;
};
static_assert(sizeof(NPCTableData) == 152);

class NPCTable : public SectionedTable {
 public:
  NPCTable(void* image, uint64_t size);

  // Rewrites the rows and turns the letters at 88 into the two sets; an unknown letter is logged
  // and skipped.
  bool Build(const char* file) override;

  uint32_t GetCount() const { return GetSlotRowCount(0); }
  const NPCTableData& GetRow(uint32_t index) const { return SlotRow<NPCTableData>(0, index); }
};

}  // namespace tenvo::datatable
