// The build of data tables from ".tbl" files, for every table class: the checks of the table
// base, each class's own work after the build, and its finders. The input is a class choice (byte
// 0: a holder index of the data-table manager, whose class is built; an unused index or 54 builds
// the base over directory entry 0 with rows of any size) and the file; fuzz/make_seeds.cpp writes
// the sample content's tables behind their holder's byte, the descriptions of fuzz/seeds/tables/
// behind every byte, and variants whose sections lie over the directory. A file the build accepts
// must give rows, strings and arrays that lie inside the image, which the reads below touch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/datatable/datatable_text_table.h"
#include "core/memory/vrx_memory.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/world/datatable_event.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_minigame.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/world/datatable_npc.h"
#include "datatable/world/datatable_place.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/world/datatable_sound.h"
#include "datatable/text/datatable_tips.h"
#include "fuzz_support.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace {

namespace dt = tenvo::datatable;
using fuzz::Require;
using vrx::datatable::FieldLayout;
using vrx::datatable::kNoSection;
using vrx::datatable::Table;

// The base's checks of directory entry 0 with rows of any size and no fields.
class AnyRows : public Table {
 public:
  using Table::Table;
  // The layout is all zeros, so it names no fields: TouchBuiltSections then checks the section's
  // rows as one block and reads nothing inside them. It is static so that its address stays good
  // after Build returns, when the built layouts are asked for again.
  bool Build(const char* file) override {
    static constexpr vrx::datatable::SectionLayout kAny = {};
    return BuildSections(file, &kAny, 1, &slot);
  }
  // Handed to BuildSections by address and holding kNoSection until that call, so a table not yet
  // built names no section.
  uint32_t slot = kNoSection;
};

// Scenario flags and global works that depend on their number only, so that the flag-conditioned
// finders take both ways.
const tenvo::scenario::Store kFlags = {
    []() { return true; },
    [](uint32_t flag) { return flag < 0x8000 && flag % 3 == 0; },
    [](const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount) {
      // Each flag to be set must be a multiple of 3 and each flag to be clear must not be. Set {3,
      // 6} with clear {4} holds, set {3, 6} with clear {9} does not, and two empty lists hold.
      for (uint32_t i = 0; i < setCount; ++i) {
        if (set[i] % 3 != 0) return false;
      }
      for (uint32_t i = 0; i < clearCount; ++i) {
        if (clear[i] % 3 == 0) return false;
      }
      return true;
    },
    [](uint32_t index) { return index; },
    [](uint32_t) {},
    [](uint32_t, uint32_t) {},
};

// The save data the costume and preset finders read: loaded system data and one roster record.
tenvo::savedata::Manager* gSaveData = nullptr;

// Volatile, so the compiler must keep each write and with it the reads that feed the sum; without
// it the touching loops could be removed as dead code. The sum is unsigned and may wrap, as its
// value is never used. It is written out as gSink + x because C++20 deprecates compound assignment
// to a volatile.
volatile size_t gSink = 0;

// The strlen is the check: a string that starts inside the image but has no terminator runs past
// the end of the block, where the sanitizer stops it. Null stands for a text that is absent and is
// skipped.
void Touch(const char* text) {
  if (text != nullptr) gSink = gSink + std::strlen(text);
}

// The subtraction in the last term is reached only once p is known to lie between the image's
// start and end, so it cannot wrap. With an image of 100 bytes, 10 bytes at offset 90 pass and 11
// fail; at offset 100 only a length of 0 passes.
bool Inside(const Table& table, const void* at, uint64_t bytes) {
  const uint8_t* begin = table.GetImage();
  const auto* p = static_cast<const uint8_t*>(at);
  return p >= begin && p <= begin + table.GetImageSize() && bytes <= table.GetImageSize() - (p - begin);
}

// Fields that a class replaces after the build: the NPC letters become two sets, the preset name
// its hash.
bool ReplacedAfterBuild(uint32_t holder, uint32_t slot, const FieldLayout& field) {
  // These fields no longer hold a pointer when TouchBuiltSections runs, and following their bits
  // as an address would crash on a good file. A class that starts to overwrite another pointer
  // field in its build needs an entry here. The preset entry is tied to the first built section,
  // the NPC entry to the offset alone.
  return (holder == dt::kHolderNpc && field.offset == 88) ||
         (holder == dt::kHolderGraphicsPreset && slot == 0 && field.offset == 8);
}

// Every row of every checked section lies inside the image, and every string and array its fields
// name too.
void TouchBuiltSections(const Table& table, uint32_t holder) {
  // Two numberings meet here: s counts the sections the build checked and also picks the layout,
  // while section is the number that GetRow, GetRowCount and GetRowSize take.
  for (uint32_t s = 0; s < table.GetBuiltSectionCount(); ++s) {
    const uint32_t section = table.GetBuiltSection(s);
    const uint32_t rows = table.GetRowCount(section);
    // With no rows there is no row 0 whose address could be checked.
    if (rows == 0) continue;
    const vrx::datatable::SectionLayout& layout = table.GetBuiltLayout(s);
    // Checking all rows as one span covers each row read below. The product is widened first:
    // 0x10000 rows of 0x10000 bytes would come to 0 in 32 bits and pass.
    Require(Inside(table, table.GetRow(section, 0), uint64_t{rows} * table.GetRowSize(section)));
    // The field count is part of the condition so that a layout without fields does not step
    // through all its rows for nothing.
    for (uint32_t r = 0; r < rows && layout.fieldCount > 0; ++r) {
      const uint8_t* row = table.GetRow(section, r);
      for (uint32_t f = 0; f < layout.fieldCount; ++f) {
        const FieldLayout& field = layout.fields[f];
        // A flags field holds no pointer, so there is nothing to follow.
        if (field.kind == FieldLayout::Kind::kFlags || ReplacedAfterBuild(holder, s, field)) continue;
        const uint8_t* target = nullptr;
        // After the build the field holds a full address into the image, which is why it can go
        // straight to Inside. The copy avoids relying on the row's alignment, which the input
        // decides.
        std::memcpy(&target, row + field.offset, sizeof target);
        if (target == nullptr) continue;
        if (field.kind == FieldLayout::Kind::kString) {
          // A length of 1 refuses a pointer to the very end of the image, which a length of 0
          // would let through; Touch then reads on to the terminator.
          Require(Inside(table, target, 1));
          Touch(reinterpret_cast<const char*>(target));
        } else {
          // The element count sits in the same row as the pointer, at an offset of its own, and
          // the element size comes from the layout. Their product is taken in 64 bits for the
          // check, so a huge count cannot wrap to a small length.
          uint32_t count = 0;
          std::memcpy(&count, row + field.countOffset, sizeof count);
          Require(Inside(table, target, uint64_t{count} * field.elementSize));
          for (uint32_t i = 0; i < count * field.elementSize; ++i) gSink = gSink + target[i];
        }
      }
    }
  }
}

// Keys to look up: the leading u32 of the first rows of a checked section, and one that no row
// is likely to hold.
struct Keys {
  // Room for the unmatched key and up to four row keys. Only the first count entries are keys; the
  // rest are filler.
  uint32_t values[5] = {0, 0, 0, 0, 0x7FFFFFFF};
  uint32_t count = 1;
};
// The unmatched key always comes first, so the result is never empty and callers may read
// values[0] even for a section that was not built. The index counts built sections, not directory
// entries. The width is the size of the key in the row, at most 4 because the value it is copied
// into has four bytes. Equal keys in several rows are kept.
Keys KeysOf(const Table& table, uint32_t builtIndex, uint32_t width = 4) {
  Keys keys;
  keys.values[0] = 0x7FFFFFFF;
  if (builtIndex >= table.GetBuiltSectionCount()) return keys;
  const uint32_t section = table.GetBuiltSection(builtIndex);
  const uint32_t rows = table.GetRowCount(section);
  const uint32_t size = table.GetRowSize(section);
  for (uint32_t i = 0; i < rows && keys.count < 5; ++i) {
    uint32_t value = 0;
    // Copies no more than the row holds, so a last row of 2 bytes is not read past its end; the
    // bytes not copied stay 0. On a little-endian machine a row starting 34 12 78 56 gives 0x1234
    // at width 2 and 0x56781234 at width 4.
    std::memcpy(&value, table.GetRow(section, i), size < width ? size : width);
    keys.values[keys.count++] = value;
  }
  return keys;
}

template <typename T>
const T& As(const Table& table) {
  // The cast is unchecked. It is right only because the caller passes the holder whose table type
  // created this object, so each case in Probe must name the class made for that holder.
  return static_cast<const T&>(table);
}

// Each class's own finders and the work its readers do, over keys its rows hold.
void Probe(const Table& t, uint32_t holder) {
  // Keys of the first two built sections, which many cases below share. A class with a single
  // section gets just the unmatched key in k1, so loops over k1 still run once.
  const Keys k0 = KeysOf(t, 0);
  const Keys k1 = KeysOf(t, 1);
  switch (holder) {
    case dt::kHolderText: {
      const auto& texts = As<vrx::datatable::TextTable>(t);
      for (uint32_t i = 0; i < t.GetRowCount(t.GetBuiltSection(0)); ++i) {
        const auto* row = reinterpret_cast<const vrx::datatable::TextTableData*>(t.GetRow(t.GetBuiltSection(0), i));
        // Goes the way a reader does, from the key text through its hash to the text. When two
        // keys share a hash either row will do, as only a non-null answer is required.
        if (row->key != nullptr) Require(texts.GetText(vrx::ComputeNameHash(row->key)) != nullptr);
      }
      // A hash picked without regard to the file, so it will rarely match; either answer is
      // accepted.
      Touch(texts.GetText(0x80000000u));
      break;
    }
    case dt::kHolderName: {
      const auto& names = As<dt::NameTable>(t);
      for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const dt::NameTableData& row = names.GetRow(i);
        // Asks for some row with this id, not for this very row, so a file with repeated ids still
        // passes.
        Require(names.FindData(row.id) != nullptr);
        Require(row.model == nullptr || names.FindDataByAsset(row.model) != nullptr);
        Touch(dt::NameTable::GetStatusName(&row));
      }
      break;
    }
    case dt::kHolderNpc: {
      const auto& npcs = As<dt::NPCTable>(t);
      for (uint32_t i = 0; i < npcs.GetCount(); ++i) gSink = gSink + npcs.GetRow(i).lettersA + npcs.GetRow(i).lettersB;
      break;
    }
    case dt::kHolderStatus: {
      const auto& statuses = As<dt::StatusTable>(t);
      for (uint32_t i = 0; i < statuses.GetCount(); ++i) {
        const dt::StatusParam& row = statuses.GetParam(i);
        Require(row.name == nullptr || statuses.FindParam(row.name) != nullptr);
        gSink = gSink + row.values358[2];
      }
      break;
    }
    case dt::kHolderSkill: {
      const auto& skills = As<dt::SkillTable>(t);
      // Each lookup may walk the table, so the first 8 rows stand for the rest and keep large
      // inputs fast.
      for (uint32_t i = 0; i < skills.GetSkillCount() && i < 8; ++i) {
        const dt::SkillParam& skill = skills.GetSkill(i);
        Require(skills.FindSkill(skill.id, skill.chrId, skill.kind) != nullptr);
        gSink = gSink + dt::GetSkillType(skill) + skill.GetRangeIconId() + skill.GetKindIconId();
      }
      // The rows of this section lead with a 16-bit key, so the width is 2 and the neighbouring
      // field stays out of the value.
      const Keys get = KeysOf(t, 1, 2);
      for (uint32_t i = 0; i < get.count; ++i) {
        dt::SkillIdList list{};
        // The narrowing turns the unmatched key 0x7FFFFFFF into 0xFFFF. The list starts empty on
        // each pass, so the limit of 4 below is for one lookup, however many rows share the key.
        skills.CollectGetSkills(static_cast<uint16_t>(get.values[i]), static_cast<uint16_t>(get.values[i]), list);
        Require(list.count <= 4);
      }
      break;
    }
    case dt::kHolderItem: {
      const auto& items = As<dt::ItemTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        const uint32_t id = k0.values[i];
        // Zeroed for each id, so nothing is carried over from the item before.
        dt::SkillParam record{};
        gSink = gSink + items.GetItemTab(id) + items.GetShopTab(id) + items.MakeSkillParam(id, record);
        if (const dt::ItemTableData* item = items.FindItem(id)) Touch(item->name);
      }
      for (uint32_t i = 0; i < k1.count; ++i)
        gSink = gSink + (items.FindKindParam(static_cast<int32_t>(k1.values[i])) != nullptr);
      for (const dt::ItemSkillParam& skill : items.GetItemSkills()) Touch(skill.skill.name);
      break;
    }
    case dt::kHolderMonsterSetting: {
      // The main table merged with itself, as with an extra file: the lists point into the image.
      auto& monsters = const_cast<dt::MonsterSettingTable&>(As<dt::MonsterSettingTable>(t));
      // Source and target are the same object here. Dropping const is well defined because the
      // table was created as a non-const object, and the merge runs after the section checks, so
      // those saw the table as built.
      monsters.Merge(monsters);
      for (const uint8_t* row : monsters.GetParams()) {
        Require(Inside(t, row, dt::MonsterSettingTable::kParamRowSize));
        // A parameter row starts with the pointer to its name, while an area row has one at byte
        // 8. The check before each read shows that the whole row is in the image, so the pointer
        // itself can be loaded.
        Touch(*reinterpret_cast<const char* const*>(row));
      }
      for (const uint8_t* row : monsters.GetAreas()) {
        Require(Inside(t, row, dt::MonsterSettingTable::kAreaRowSize));
        Touch(*reinterpret_cast<const char* const*>(row + 8));
      }
      break;
    }
    case dt::kHolderBattleSys: {
      const auto& battle = As<dt::BattleSysTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        // One-byte ids: the unmatched key 0x7FFFFFFF becomes 0xFF. The comparison below always has
        // that id on its right side, so the first pass compares it with itself.
        const auto id = static_cast<uint8_t>(k0.values[i]);
        gSink = gSink + (battle.FindATBonus(id) != nullptr) +
                static_cast<uint32_t>(battle.CompareATBonus(id, static_cast<uint8_t>(k0.values[0])));
      }
      for (uint32_t i = 0; i < k1.count; ++i) {
        dt::ATBonusSet set{};
        // The last argument alternates, false for even i and true for odd, so a section with at
        // least one row has both ways taken.
        gSink = gSink + battle.FindATBonusSet(&set, static_cast<int32_t>(k1.values[i]), (i & 1) != 0) + set.values[14];
      }
      const Keys damage = KeysOf(t, dt::BattleSysTable::kSlotEnemyDamageAdjust);
      for (uint32_t i = 0; i < damage.count; ++i) {
        gSink = gSink + static_cast<uint32_t>(battle.GetEnemyDamageAdjust(static_cast<int32_t>(damage.values[i])));
      }
      break;
    }
    case dt::kHolderPlace: {
      const auto& places = As<dt::PlaceTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        Touch(places.GetPlaceName(k0.values[i]));
        if (const dt::PlaceTableData* place = places.FindFirst(k0.values[i])) {
          // Zeroed so that displayName is null, and Touch passes over it, if the search fills
          // nothing in. The map and sub-area come from a row just found, which gives the second
          // finder names the file really holds.
          dt::PlaceTableData out{};
          gSink = gSink + places.FindPlaceParam(&out, place->map, place->subArea);
          Touch(out.displayName);
        }
      }
      break;
    }
    case dt::kHolderBGMSet: {
      const auto& sets = As<dt::BGMSetTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i)
        gSink = gSink + (sets.FindMapBGM(static_cast<int32_t>(k0.values[i]), nullptr) != nullptr);
      for (uint32_t i = 0; i < k1.count; ++i)
        gSink = gSink + (sets.FindBattleBGM(static_cast<int32_t>(k1.values[i])) != nullptr);
      break;
    }
    // Both holders are read through the same class, so both must be created as an SETable.
    case dt::kHolderSE:
    case dt::kHolderVoice: {
      // Sorted at the build: every row is found by its id.
      const auto& sounds = As<dt::SETable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        // Key 0 is the unmatched one and may be missed; each later key was read from a row, so a
        // miss means that the order and the search disagree.
        Require(i == 0 || sounds.FindRowSorted(sounds.GetSection(), k0.values[i]) != nullptr);
      }
      break;
    }
    case dt::kHolderActiveVoice: {
      const auto& voices = As<dt::ActiveVoiceTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i)
        gSink = gSink + (voices.FindRow(static_cast<int32_t>(k0.values[i]), static_cast<int32_t>(i)) != nullptr);
      break;
    }
    case dt::kHolderBtlVoice: {
      // Each row the build kept names lists and a function inside the image; refused rows none.
      const auto& voices = As<dt::BtlVoiceTable>(t);
      for (uint32_t i = 0; i < voices.GetCount(); ++i) {
        const dt::BtlVoiceTableData& row = voices.GetData(i);
        if (voices.IsRefused(i)) {
          // A refused row must have lost both pointers, so that a reader which skips the IsRefused
          // test finds null and not an address that was never checked.
          Require(row.voiceIds == nullptr && row.function == nullptr);
          continue;
        }
        for (uint32_t j = 0; j < row.requiredCount; ++j) gSink = gSink + row.requiredFlags[j];
        for (uint32_t j = 0; j < row.excludedCount; ++j) gSink = gSink + row.excludedFlags[j];
        for (uint32_t j = 0; j < row.voiceCount; ++j) {
          // The weights run parallel to the voice ids, one for each, and share voiceCount as their
          // length. A row may have none, and then counts 0 here.
          gSink = gSink + row.voiceIds[j] + (row.weights != nullptr ? row.weights[j] : 0);
        }
        Touch(row.function);
      }
      break;
    }
    case dt::kHolderEvent: {
      const auto& events = As<dt::EventTable>(t);
      // Looks up each row, with no cap, and any event with the same id satisfies it.
      for (uint32_t i = 0; i < events.GetEventCount(); ++i) Require(events.FindEvent(events.GetEvent(i).id) != nullptr);
      break;
    }
    case dt::kHolderConditionInfo: {
      const auto& conditions = As<dt::ConditionInfoTable>(t);
      for (uint32_t type = 0; type < dt::ConditionInfoTable::kConditionTypeCount; ++type) {
        for (uint8_t id : conditions.GetConditions(type)) gSink = gSink + id;
      }
      const Keys overdrive = KeysOf(t, dt::ConditionInfoTable::kSlotOverDrive);
      for (uint32_t i = 0; i < overdrive.count; ++i) {
        if (const dt::OverDriveEffect* row =
                conditions.FindOverDriveEffect(static_cast<int32_t>(overdrive.values[i]))) {
          Touch(row->strings48[6]);
        }
      }
      break;
    }
    case dt::kHolderConstantValue: {
      const auto& constants = As<dt::ConstantValueTable>(t);
      // A fixed run of ids in place of keys from the file, so ids that the table lacks are asked
      // for as well.
      for (uint32_t id = 0; id < 120; ++id) gSink = gSink + static_cast<uint32_t>(constants.GetValue(id, 1));
      break;
    }
    case dt::kHolderChrData: {
      const auto& charas = As<dt::ChrDataTable>(t);
      for (uint32_t i = 0; i < charas.GetCharaCount(); ++i)
        Require(charas.FindChara(charas.GetChara(i).chrId) != nullptr);
      break;
    }
    case dt::kHolderMarker: {
      const auto& markers = As<dt::MarkerTable>(t);
      vrx::Array<const dt::MarkerTableData*> found;
      for (uint32_t i = 0; i < markers.GetCount() && i < 4; ++i) {
        const dt::MarkerTableData& row = markers.GetData(i);
        // A row without keys has no keys[0] to read.
        if (row.keyCount > 0) markers.CollectByKey(row.keys[0], found);
      }
      gSink = gSink + found.GetCount();
      break;
    }
    case dt::kHolderShop: {
      const auto& shops = As<dt::ShopTable>(t);
      vrx::Array<const dt::ShopItem*> goods;
      for (uint32_t i = 0; i < k0.count; ++i) {
        const auto id = static_cast<uint16_t>(k0.values[i]);
        if (const dt::ShopInfo* info = shops.FindShopInfo(id)) Touch(info->name);
        shops.CollectShopItems(goods, id);
      }
      for (const dt::ShopItem* item : goods) Touch(item->string8);
      // The keys are worked out anew on each pass, which gives the same list every time because
      // nothing here changes the table.
      for (uint32_t i = 0; i < KeysOf(t, dt::ShopTable::kShopTypeDesc, 2).count; ++i) {
        gSink = gSink + (shops.FindShopTypeDesc(
                             static_cast<uint16_t>(KeysOf(t, dt::ShopTable::kShopTypeDesc, 2).values[i])) != nullptr);
      }
      break;
    }
    case dt::kHolderMapJump: {
      const auto& jumps = As<dt::MapJumpTable>(t);
      for (uint32_t i = 0; i < jumps.GetSpotCount() && i < 8; ++i) {
        const dt::MapJumpSpotData& spot = jumps.GetSpot(i);
        // Reads as an implication: a spot id that the table accepts must be found again, one that
        // it does not accept may be missed.
        Require(!dt::MapJumpTable::IsSpotIdAccepted(spot.spotId) ||
                jumps.FindSpot(spot.spotId, spot.variant) != nullptr);
      }
      break;
    }
    case dt::kHolderOrbment: {
      const auto& orbments = As<dt::OrbmentTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        for (int32_t n = 0; n < 3; ++n) {
          gSink = gSink + (orbments.FindSlotParam(static_cast<int32_t>(k0.values[i]), n) != nullptr) +
                  static_cast<uint32_t>(orbments.GetSlotLineIndex(static_cast<int32_t>(k0.values[i]), n));
        }
      }
      for (uint32_t i = 0; i < k1.count; ++i) gSink = gSink + (orbments.FindQuartzParam(k1.values[i]) != nullptr);
      for (uint32_t element = 0; element < 9; ++element) {
        const dt::AttrColor color = orbments.GetAttrColor(static_cast<uint8_t>(element));
        // The colour is a float taken from the file. Comparing it adds 0 or 1, whereas converting
        // an arbitrary float to an integer is undefined when the value does not fit.
        gSink = gSink + orbments.GetAttrIconId(static_cast<uint8_t>(element)) + (color.red > 0.5f);
      }
      break;
    }
    case dt::kHolderTBox: {
      const auto& boxes = As<dt::TBoxTable>(t);
      for (uint32_t i = 0; i < boxes.GetCount() && i < 8; ++i) {
        const dt::TBoxParam& row = boxes.GetParam(i);
        // The operands of the sum below have no fixed order, so a, b and c may be read before
        // GetFlags writes them; the zeros give them a value in either case.
        uint32_t a = 0, b = 0, c = 0;
        gSink = gSink + boxes.GetFlags(&row, a, b, c) + a + b + c + (boxes.FindParam(row.map, row.name) != nullptr);
      }
      break;
    }
    case dt::kHolderMinigameFishing: {
      const auto& fishing = As<dt::MinigameFishingTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) gSink = gSink + (fishing.FindFish(k0.values[i] & 0xFFFF) != nullptr);
      break;
    }
    case dt::kHolderCostume: {
      const auto& costumes = As<dt::CostumeTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        // One key serves as several arguments. From 0x01F60002 the character is 2, the shift by 8
        // gives 0x01F600, and the shift by 16 gives 0x01F6, which is 502, the outfit that the
        // roster set up at the start gives character 2.
        const auto chr = static_cast<uint16_t>(k0.values[i]);
        gSink = gSink + (costumes.GetCurrentCostume(chr, k0.values[i] >> 8) != nullptr) +
                (costumes.FindAttachItem(chr, static_cast<uint16_t>(k0.values[i] >> 16)) != nullptr);
        Touch(costumes.FindModelName(chr, "suit"));
        Touch(costumes.FindModelName(chr, ""));
      }
      break;
    }
    case dt::kHolderNoteMenu: {
      const auto& notes = As<dt::NoteMenuTable>(t);
      for (uint32_t i = 0; i < notes.GetCookItemCount() && i < 8; ++i) {
        gSink = gSink + (notes.FindCookRecipe(notes.GetCookItem(i).dishItemId) != nullptr);
      }
      gSink = gSink + (notes.FindMonsRecord("monster") != nullptr);
      break;
    }
    case dt::kHolderTips: {
      vrx::Array<const dt::TipsTableData*> tips;
      As<dt::TipsTable>(t).GetAvailableTips(tips);
      for (const dt::TipsTableData* tip : tips) {
        // Ties the tips offered to the flag range: a row outside it must not be listed, whatever
        // the flag store answers.
        Require(tip->gameFlag >= dt::kFirstTipGameFlag && tip->gameFlag <= dt::kLastTipGameFlag);
        Touch(tip->title);
      }
      break;
    }
    case dt::kHolderChapter:
      if (const dt::ChapterParam* chapter = As<dt::ChapterTable>(t).GetCurrentChapter())
        gSink = gSink + static_cast<uint32_t>(chapter->chapter);
      break;
    case dt::kHolderAchievement: {
      const auto& achievements = As<dt::AchievementTable>(t);
      for (uint32_t i = 0; i < achievements.GetSlotRowCount(dt::AchievementTable::kAchievement) && i < 8; ++i) {
        const auto& row = achievements.SlotRow<dt::AchievementTableData>(dt::AchievementTable::kAchievement, i);
        Require(achievements.FindByWork(row.work) != nullptr);
        gSink = gSink + achievements.IsWorkShared(i);
        // GetListCount bounds j for this row, so GetListEntry is asked only for entries the row
        // claims to have.
        for (uint32_t j = 0; j < achievements.GetListCount(row); ++j)
          gSink = gSink + dt::AchievementTable::GetListEntry(row, j);
      }
      // An index beyond the rows of the table, which must be answered without reading a row.
      gSink = gSink + achievements.IsWorkShared(0xFFFFFFFFu);
      break;
    }
    case dt::kHolderBooks: {
      const auto& books = As<dt::BooksTable>(t);
      for (uint32_t i = 0; i < k0.count; ++i) {
        // Passing through int16_t keeps the sign of a 16-bit id: low bits 0xFFFF become -1, where
        // a direct cast would keep the upper half of the key. The unmatched key also becomes -1.
        const auto book = static_cast<int32_t>(static_cast<int16_t>(k0.values[i]));
        const uint32_t pages = books.GetPageCount(book);
        // The page asked for is the count itself, the value at the edge of the range; a null
        // answer is accepted.
        if (const dt::BooksText* text = books.FindText(book, static_cast<int32_t>(pages))) Touch(text->text);
      }
      break;
    }
    case dt::kHolderBreakObject: {
      const auto& objects = As<dt::BreakObjectTable>(t);
      // The game flags are a list beside the rows, one for each, and the loop below indexes both
      // with the same i.
      Require(objects.GetGameFlags().GetCount() == objects.GetCount());
      for (uint32_t i = 0; i < objects.GetCount() && i < 8; ++i) {
        const dt::BreakObjectTableData& row = objects.GetData(i);
        gSink = gSink + objects.FindIndex(row.map, row.name) + objects.GetGameFlags()[i];
      }
      break;
    }
    case dt::kHolderItemHelp: {
      const auto& help = As<dt::ItemHelpTable>(t);
      // Fixed small ids; the derived arguments vary the second key. At i = 7 the kind lookup gets
      // 7 and 3 and the text array gets group 1, entry 7.
      for (uint32_t i = 0; i < 16; ++i) {
        gSink = gSink + (help.FindSkillEffectHelp(i) != nullptr) + help.GetAttrTypeIcon(help.FindAttrTypeHelp(i)) +
                (help.FindSkillRangeHelp(i) != nullptr) + (help.FindSkillRange(i) != nullptr) +
                (help.FindSkillItemStatus(i) != nullptr) + (help.FindItemKindHelp(i, i / 2, 0) != nullptr) +
                (help.FindSkillTextArray(i % 3, i) != nullptr) + (help.FindSkillConnectList(i) != nullptr);
      }
      break;
    }
    case dt::kHolderGraphicsPreset: {
      const auto& presets = As<dt::GraphicsPresetTable>(t);
      int32_t id = 0;
      // The default preset is fetched once with a place for its id and once without, so both forms
      // of the call run. Reading the last setting shows that the whole array lies in readable
      // memory.
      if (const dt::GraphicsPresetTableData* preset = presets.GetDefaultPreset(&id)) {
        gSink = gSink + preset->settings[dt::GraphicsPresetTableData::kSettingCount - 1];
      }
      if (const dt::GraphicsPresetTableData* first = presets.GetDefaultPreset(nullptr)) {
        // The settings come from a preset in the table, but the result is only read: another
        // preset may hold the same values, so no particular answer can be required.
        gSink = gSink + static_cast<uint32_t>(presets.FindMatchingPreset(first->settings));
      }
      gSink = gSink + static_cast<uint32_t>(presets.FindMatchingPreset(nullptr));
      break;
    }
    // Holders without finders to try end here; for them the section checks are the whole test.
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  // The flag store and the save data are global and the finders reach them on their own, so both
  // must be in place before the first input is run. They stay for the life of the process, and the
  // manager is still reachable through gSaveData at exit, so it does not count as a leak.
  tenvo::scenario::InstallStore(&kFlags);
  gSaveData = new tenvo::savedata::Manager();
  tenvo::savedata::Manager::SetInstance(gSaveData);
  gSaveData->Update(0.0f);
  // Characters 0 to 3 get outfits 500 to 503, all different, so that a lookup which picks the
  // wrong record gives a different item.
  for (uint32_t i = 0; i < 4; ++i) {
    gSaveData->roster[i].chrId = static_cast<int32_t>(i);
    gSaveData->roster[i].equip[tenvo::battle::Status::kOutfitSlot] = 500 + i;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One byte for the choice and at least one for the image, so size - 1 below is never 0.
  if (size < 2) return 0;
  // The extra value in the modulus selects the plain base. With 54 holders the divisor is 55: byte
  // 54 gives 54, byte 55 gives 0 and byte 200 gives 35.
  const uint32_t holder = data[0] % (dt::kHolderCount + 1);
  const dt::TableType* type = dt::Manager::GetTableType(holder);
  void* image = vrx::AllocateMemory(size - 1);  // exactly the file, as the loader reads it
  Require(image != nullptr);
  std::memcpy(image, data + 1, size - 1);
  // The table gets the copied block and its length, and this function does not free the block
  // itself. A null type, from an unused index or the extra value, makes the plain base over the
  // same bytes.
  std::unique_ptr<Table> table(type != nullptr ? type->create(image, size - 1) : new AnyRows(image, size - 1));
  Require(table != nullptr);
  // Refusing a malformed file is a correct outcome, so the input ends here and the table is
  // destroyed by its pointer.
  if (!table->Build("table/fuzz.tbl")) return 0;
  // The plain base is passed as kHolderCount, not as the unused index, so no exception for
  // replaced fields can apply to it. This goes before Probe because the finders follow the same
  // pointers, and a bad one is better caught here by a named check.
  TouchBuiltSections(*table, type != nullptr ? holder : dt::kHolderCount);
  if (type != nullptr) Probe(*table, holder);
  return 0;
}
