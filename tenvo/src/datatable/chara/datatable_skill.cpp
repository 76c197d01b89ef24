/*
 * Builds the skill sections, finds skills by scanning their rows in table order, and derives type
 * bits and icon ids from a row. The type comes from the first effect through kEffectTypes, and the
 * kind icon then tests bits of that type. Arts are the exception: their icon is fetched through
 * the Manager from the orbment table. Build has to run before the searches, since the slots start
 * out as absent sections.
 */
#include "datatable/chara/datatable_skill.h"

#include "core/debug/debug_print.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

constexpr Letter kUseLetters[] = {{'M', 0x1}, {'C', 0x2}};

constexpr FieldLayout kParamFields[] = {FlagField(8, kSkillLetters, kSkillLetterCount), FlagField(24, kUseLetters, 2),
                                        StringField(144), StringField(152), StringField(160), StringField(168)};
constexpr FieldLayout kPowerIconFields[] = {StringField(8)};
constexpr vrx::datatable::SectionLayout kSkillSections[] = {
    {"SkillParam", sizeof(SkillParam), kParamFields, sizeof kParamFields / sizeof kParamFields[0]},
    RowsOf<SkillGetParam>("SkillGetParam"),
    {"SkillPowerIcon", 16, kPowerIconFields, 1},
};
// Checks the number of entries alone. Their order must be kept equal to the Slot enum by hand,
// because slots_ is indexed with those values.
static_assert(sizeof kSkillSections / sizeof kSkillSections[0] == SkillTable::kSlotCount);

struct EffectType {
  uint16_t effect;
  uint16_t type;
};
// Every effect id with its skill type bits; the first equal id wins.
constexpr EffectType kEffectTypes[] = {
    {1, 0x21},     {3, 0x21},     {4, 0x21},     {12, 0x21},    {13, 0x21},    {14, 0x21},    {20, 0x21},
    {23, 0x21},    {210, 0x21},   {2, 0x22},     {15, 0x22},    {16, 0x22},    {17, 0x22},    {40, 0x80},
    {46, 0x80},    {80, 0x80},    {81, 0x80},    {82, 0x80},    {83, 0x80},    {84, 0x80},    {85, 0x80},
    {92, 0x80},    {97, 0x80},    {99, 0x80},    {103, 0x80},   {110, 0x80},   {111, 0x80},   {112, 0x80},
    {113, 0x80},   {114, 0x80},   {115, 0x80},   {116, 0x80},   {117, 0x80},   {118, 0x80},   {225, 0x80},
    {31, 0x100},   {32, 0x100},   {33, 0x100},   {34, 0x100},   {35, 0x100},   {36, 0x100},   {37, 0x100},
    {38, 0x100},   {39, 0x100},   {41, 0x100},   {45, 0x100},   {47, 0x100},   {48, 0x100},   {49, 0x100},
    {98, 0x100},   {100, 0x100},  {211, 0x200},  {212, 0x400},  {43, 0x900},   {86, 0x900},   {87, 0x900},
    {88, 0x900},   {89, 0x900},   {90, 0x900},   {91, 0x900},   {93, 0x900},   {200, 0x44},   {201, 0x48},
    {202, 0x50},   {122, 0x2044}, {123, 0x2044}, {128, 0x2044}, {120, 0x3044}, {121, 0x3044}, {127, 0x3044},
    {95, 0x6040},  {96, 0x6040},  {129, 0x6044}, {130, 0x6044}, {131, 0x6044}, {124, 0x6048}, {125, 0x6048},
    {126, 0x6050}, {22, 0x8000},  {50, 0x8000},  {101, 0x8000}, {102, 0x8000}, {135, 0x8000}, {136, 0x8000},
    {137, 0x8000}, {140, 0x8000}, {222, 0x8000}, {223, 0x8000}, {224, 0x8000}, {226, 0x8000}, {252, 0x8000},
    {254, 0x8000}, {255, 0x8000}, {256, 0x8000}, {257, 0x8000}};
static_assert(sizeof kEffectTypes / sizeof kEffectTypes[0] == 95);

// kAnySkillKind is -1, a value the unsigned 8-bit kind of a row can't hold, so it never collides
// with a real kind.
bool PassesKind(const SkillParam& skill, int32_t kind) { return kind == kAnySkillKind || kind == skill.kind; }

}  // namespace

uint32_t ParseSkillLetters(const char* letters) {
  uint32_t set = 0;
  // Case matters: 'B' sets 0x4000 and 'b' sets 0x8000000. "FS" gives 0x100 | 0x400 = 0x500, and a
  // repeated letter changes nothing.
  for (const char* c = letters; c != nullptr && *c != '\0'; ++c) {
    for (const Letter& letter : kSkillLetters) {
      if (letter.letter == *c) set |= letter.bit;
    }
  }
  return set;
}

uint32_t FindSkillTypeByEffect(uint32_t effectId) {
  for (const EffectType& pair : kEffectTypes) {
    if (pair.effect == effectId) return pair.type;
  }
  return 0;
}

uint32_t GetSkillType(const SkillParam& skill) {
  const uint32_t effect = skill.effects[0].id;
  const uint32_t type = FindSkillTypeByEffect(effect);
  // Effect 0 leaves here without the warning. An unknown effect on a kind outside 1 to 4 also
  // gives 0, but silently.
  if (type != 0 || effect == 0) return type;
  if (skill.kind >= 1 && skill.kind <= 4) {
    VRX_LOG(2, "技(%s)の効果種類が不明です。技テーブルを確認するかGetSKillType()を確認してください。",
            skill.name != nullptr ? skill.name : "");
  }
  return 0;
}

uint32_t SkillParam::GetRangeIconId() const {
  const bool single = (letters & (kSkillLetterF | kSkillLetterS)) != 0;
  // The order of the tests decides the icon. These two shapes are compared whole, since neither
  // has the 0x10 or 0x80 bit that the later tests look for. A shape of 0x90 gives 296, because
  // 0x10 is tested before 0x80. For shapes that reach the angle test, an angle of exactly 15 gives
  // 302, a wider one 297, and 0 or less falls through to the last two lines.
  if (targetShape == 0x101 || targetShape == 0x109) return single ? 299 : 294;
  if ((targetShape & 0x10) != 0) return 296;
  if (rangeAngle > 0.0f) return rangeAngle <= 15.0f ? 302 : 297;
  if ((targetShape & 0x80) != 0) return single ? 301 : 298;
  return single ? 300 : 295;
}

uint32_t SkillParam::GetKindIconId() const {
  // Worked out before the switch, so an unknown effect logs its warning for kinds 3 and 4 too,
  // whose icons don't use the type. Effect 15 has type 0x22, which gives 287 for kind 1 and 290
  // for kind 2; effect 40 has 0x80, which gives 286 and 291.
  const uint32_t type = GetSkillType(*this);
  switch (kind) {
    case 1:
      return (type & 0x2) != 0 ? 287 : 286;
    case 2:
      if ((type & 0x20) == 0) return 291;
      return (type & 0x2) != 0 ? 290 : 289;
    case 3:
      return 292;
    case 4: {
      // Arts show the icon of their element, from the orbment table's element rows.
      const Manager* tables = Manager::GetInstance();
      // Without a manager or an orbment table the result is 0, the same as for a kind that has no
      // icon.
      const OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
      return orbments != nullptr ? orbments->GetAttrIconId(element) : 0;
    }
    case 5:
      return 288;
    default:
      return 0;
  }
}

bool SkillTable::Build(const char* file) { return BuildSections(file, kSkillSections, kSlotCount, slots_); }

// With rows (id 10, owner 3) and (id 10, owner 5), owner 5 gets the second row from the first
// pass, while owner 7 matches nothing there and gets the first row from the second pass.
// kNoSkillOwner skips the owner pass, so it takes the first row of the id and does not prefer rows
// marked 0xFFFF. The result points into the table.
const SkillParam* SkillTable::FindSkill(uint16_t id, uint32_t owner, int32_t kind) const {
  const uint32_t count = GetSkillCount();
  if (owner != kNoSkillOwner) {
    for (uint32_t i = 0; i < count; ++i) {
      const SkillParam& skill = GetSkill(i);
      if (skill.id == id && skill.chrId == owner && PassesKind(skill, kind)) return &skill;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const SkillParam& skill = GetSkill(i);
    if (skill.id == id && PassesKind(skill, kind)) return &skill;
  }
  return nullptr;
}

void SkillTable::CollectGetSkills(uint16_t key, uint16_t skill, SkillIdList& out) const {
  out.count = 0;
  // GetRowCount gives 0 for an absent section, which is then empty.
  const uint32_t section = slots_[kSlotGetParam];
  const uint32_t count = GetRowCount(section);
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = *reinterpret_cast<const SkillGetParam*>(GetRow(section, i));
    if (row.key != key) continue;
    // A row counts if the skill is in any of its three places, and then all its non-zero ids are
    // added, the requested one included.
    if (row.skills[0] != skill && row.skills[1] != skill && row.skills[2] != skill) continue;
    for (uint16_t id : row.skills) {
      // Repeated ids are kept and take up room. Rows {10, 11, 0} and {11, 12, 13} of one key,
      // asked for skill 11, give 10, 11, 11, 12, and 13 is dropped. Entries of ids from count
      // onward are not written, so readers must stop at count.
      if (id != 0 && out.count < 4) out.ids[out.count++] = id;
    }
  }
}

}  // namespace tenvo::datatable
