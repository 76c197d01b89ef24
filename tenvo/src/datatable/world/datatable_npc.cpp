/*
 * Builds a map's NPC rows in two passes over the same memory. The shared section build first
 * rewrites the strings and lists that kNpcFields names, leaving the letters as ordinary text.
 * NPCTable::Build then walks the rows again and replaces the text pointer at 88 with two bit sets.
 * The second pass needs the pointer left by the first, so GetRow gives usable letter sets only
 * once both have run.
 */
#include "datatable/world/datatable_npc.h"

#include <cstddef>
#include <cstring>

#include "core/debug/debug_print.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

// kNpcFields addresses members by plain byte offset, so moving one of these in NPCTableData has to
// fail here instead of letting the build rewrite the wrong bytes.
static_assert(offsetof(NPCTableData, conditionB) == 32 && offsetof(NPCTableData, lettersA) == 88);
static_assert(offsetof(NPCTableData, talkFunction) == 120 && offsetof(NPCTableData, string144) == 144);
static_assert(offsetof(NPCTableData, talkScenarioFlag) == 80 && offsetof(NPCTableData, shopIds) == 112 &&
              offsetof(NPCTableData, shopIdCount) == 136);

struct NpcLetter {
  char letter;
  bool setB;
  uint32_t bit;
};
// Case matters, as 'X' and 'x' are separate entries. Bit values repeat across the sets ('H' and
// 'K' are both 0x2), so a bit means nothing without its setB.
constexpr NpcLetter kNpcLetters[] = {
    {'H', false, kNpcA_H}, {'A', false, kNpcA_A}, {'G', false, kNpcA_G}, {'C', false, kNpcA_C},
    {'P', false, kNpcA_P}, {'L', false, kNpcA_L}, {'T', false, kNpcA_T}, {'S', false, kNpcA_S},
    {'F', false, kNpcA_F}, {'U', false, kNpcA_U}, {'K', true, kNpcB_K},  {'X', true, kNpcB_Hidden},
    {'W', true, kNpcB_W},  {'E', true, kNpcB_E},  {'Q', true, kNpcB_Q},  {'x', true, kNpcB_x},
    {'N', true, kNpcB_N},  {'D', true, kNpcB_D},  {'R', true, kNpcB_R},  {'4', true, kNpcB_NotOnHandheld},
    {'M', true, kNpcB_M},  {'Y', true, kNpcB_Y}};

// The letters stay a string field for the build's checks; the two sets replace it afterwards.
constexpr FieldLayout kNpcFields[] = {StringField(8),
                                      ArrayField(16, 24, sizeof(uint16_t)),
                                      ArrayField(32, 40, sizeof(uint16_t)),
                                      StringField(88),
                                      StringField(96),
                                      StringField(104),
                                      ArrayField(112, 136, sizeof(uint16_t)),
                                      StringField(120),
                                      StringField(128),
                                      StringField(144)};
constexpr vrx::datatable::SectionLayout kNpcSection = Section(nullptr, sizeof(NPCTableData), kNpcFields);

}  // namespace

NPCTable::NPCTable(void* image, uint64_t size) : SectionedTable(image, size, &kNpcSection, 1) {}

bool NPCTable::Build(const char* file) {
  if (!SectionedTable::Build(file)) return false;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    auto& row = MutableSlotRow<NPCTableData>(0, i);
    const char* letters = nullptr;
    // The pointer fills all 8 bytes of lettersA and lettersB together, so it is read whole before
    // either is stored. A null or empty text gives two zero sets.
    std::memcpy(&letters, &row.lettersA, sizeof letters);
    uint32_t sets[2] = {0, 0};
    for (const char* c = letters; c != nullptr && *c != '\0'; ++c) {
      const NpcLetter* known = nullptr;
      for (const NpcLetter& letter : kNpcLetters) {
        if (letter.letter == *c) known = &letter;
      }
      if (known == nullptr) {
        VRX_LOG(3, "NPCテーブルでサポートされていないフラグが入力されています（%c）", *c);
        continue;
      }
      // "HGX" ends as set A 0x2 | 0x8 = 0xA and set B 0x4; a repeated letter changes nothing.
      sets[known->setB ? 1 : 0] |= known->bit;
    }
    row.lettersA = sets[0];
    row.lettersB = sets[1];
  }
  return true;
}

}  // namespace tenvo::datatable
