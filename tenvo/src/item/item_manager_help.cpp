// The help texts of items and skills and the stat-bonus text of equipment.
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/text/datatable_name.h"
#include "datatable/chara/datatable_skill.h"
#include "item/item_help_format.h"
#include "item/item_manager.h"
#include "item/item_tables.h"

namespace tenvo::item {
namespace {

using datatable::ItemTableData;
using datatable::SkillParam;
using help::Format;
using help::Formatted;
using help::Separator;

constexpr uint32_t kSkillLetterE = 0x200;
// The effect type whose texts show the party's highest level.
constexpr uint32_t kEffectPartyLevel = 155;
// Element numbers start at 1 while QuartzParam::elements starts at 0: element 1 reads elements[0]
// and element 7 reads elements[6].
constexpr uint32_t kFirstElement = 1;
constexpr uint32_t kLastElement = 7;

// The range help id of a target shape, the 'F'/'S' letters and the first effect type; items
// (isItem) never take the shaped ids 5 and 6.
uint32_t GetRangeHelpId(uint32_t shape, uint32_t letters, uint32_t firstEffect, bool isItem, float radius,
                        float angle) {
  const bool f = (letters & datatable::kSkillLetterF) != 0;
  const bool s = (letters & datatable::kSkillLetterS) != 0;
  switch (shape) {
    case 166:
      // The first effect outranks the letter here: with effect 141 the id is 18 even when F is
      // set.
      return firstEffect == 141 ? 18 : (f ? 17 : 16);
    case 257:
    case 265:
      // F wins over S, so both together give 3 and S alone gives 4. The shape itself matters when
      // neither letter is set: 2 for 257 and 1 for 265.
      if (f && s) return 3;
      if (s) return 4;
      if (f) return 3;
      return shape == 257 ? 2 : 1;
    case 277:
      return 12;
    case 278:
      return 11;
    case 286:
      return 10;
    case 293:
      return f ? 14 : 13;
    case 294:
      return f ? 9 : 8;
    case 301:
      return 15;
    case 4388:
      // For a skill with a positive angle, radius 15 gives 6 and 14.9 gives 5. The negated test
      // also sends a NaN angle to 7.
      if (isItem || !(angle > 0.0f)) return 7;
      return radius >= 15.0f ? 6 : 5;
    default:
      return 0;
  }
}

uint32_t GetItemRangeHelpId(const ItemTableData& item) {
  // The angle can be a fixed 0, because shape 4388 is the one case that reads it and isItem
  // already settles that case.
  return GetRangeHelpId(item.targetShape, item.letters, item.effects[0].id, true, item.rangeRadius, 0.0f);
}

// The status row a character's equipment is checked against, by the status name in force.
const datatable::StatusParam* FindCharaStatus(uint32_t chrId) {
  // Two lookups are chained: the character id finds a name row, and the status name taken from
  // that row finds the status row. Callers must test the result, since a missing table or name row
  // gives null.
  const datatable::NameTable* names = Tables::Names();
  const datatable::StatusTable* statuses = Tables::Statuses();
  const datatable::NameTableData* name = names != nullptr ? names->FindData(chrId) : nullptr;
  if (name == nullptr || statuses == nullptr) return nullptr;
  return statuses->FindParam(datatable::NameTable::GetStatusName(name));
}

// Appends "first", the separator when both are non-empty, and "second".
void AppendJoined(HelpText& out, const HelpText& first, const HelpText& second) {
  out.Append(first.CStr());
  if (!first.IsEmpty() && !second.IsEmpty()) out.Append(Separator());
  out.Append(second.CStr());
}

// The status key of a bonus for a positive and a negative value; -1 for bonuses not shown.
struct BonusKeys {
  int32_t positive;
  int32_t negative;
};
// Indexed like ItemTableData::bonuses: bonus 2 uses key 6 when positive and 22 when negative.
// Entries 6 and 7 hold -1 and are not in any list that BuildEquipStatusText visits; visiting them
// would turn -1 into a huge unsigned key.
constexpr BonusKeys kBonusKeys[ItemTableData::kBonusCount] = {
    {0, 16},  {1, 17},  {6, 22},  {7, 23},  {8, 24},  {9, 25},  {-1, -1},
    {-1, -1}, {10, 26}, {11, 27}, {12, 28}, {13, 39}, {14, 30}, {15, 31}};

// Shows a run of grouped bonuses in visiting order; a bonus that may absorb takes every later
// one of `group` (in group order) with the same value under its name.
struct BonusGroupWriter {
  const ItemTableData& item;
  const datatable::ItemHelpTable& table;
  HelpText& out;
  // This refers to the caller's flag, so a separator also goes between lines the caller wrote
  // earlier and the first one written here.
  bool& written;
  // Kept across calls of Show on the same writer, so a bonus handled in one run is skipped in a
  // later one.
  bool shown[ItemTableData::kBonusCount] = {};

  // `order` decides which bonus heads a line, `group` which ones may join it, and bit n of
  // neverAbsorb stops bonus n from taking others. With no bits set, order 2, 3, 4, 5 and bonuses
  // 2, 4 and 5 at 10, 10 and 7, bonus 2 is written linked with the name of 4 and a single 10, then
  // bonus 5 with 7.
  void Show(const uint32_t* order, uint32_t count, const uint32_t* group, uint32_t groupCount, uint32_t neverAbsorb) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t bonus = order[i];
      const int32_t value = item.bonuses[bonus];
      if (shown[bonus] || value == 0) continue;
      // Marked before the row lookup, so a bonus whose row is missing is not joined to a later
      // line either.
      shown[bonus] = true;
      const auto key = static_cast<uint32_t>(value > 0 ? kBonusKeys[bonus].positive : kBonusKeys[bonus].negative);
      const datatable::SkillItemStatusData* row = table.FindSkillItemStatus(key);
      if (row == nullptr) continue;
      if (written) out.Append(Separator());
      out.Append(Formatted("%s%s", {row->prefix, row->statName}).CStr());
      written = true;
      if ((neverAbsorb & (1u << bonus)) == 0) {
        for (uint32_t j = 0; j < groupCount; ++j) {
          const uint32_t other = group[j];
          // The heading bonus is already marked and cannot absorb itself. As value is nonzero
          // here, empty bonuses do not match.
          if (shown[other] || item.bonuses[other] != value) continue;
          shown[other] = true;
          const datatable::SkillItemStatusData* otherRow =
              table.FindSkillItemStatus(static_cast<uint32_t>(kBonusKeys[other].positive));
          out.Append(Tables::Text("TXT_ITEM_HELP_LINK"));
          if (otherRow != nullptr) out.Append(OrEmpty(otherRow->statName));
        }
      }
      // The first pass adds the closing tag to the row's valueFormat, and the second uses that
      // result as the format for the number. This comes after the joined names so that one value
      // serves them all.
      const HelpText valueFormat = Formatted("%s</C>", {row->valueFormat});
      out.Append(Formatted(valueFormat.CStr(), {value}).CStr());
    }
  }
};

// The ItemKindHelpData row of an item and its kind name.
struct ItemKind {
  const datatable::ItemKindHelpData* row;
  const char* name;
};

// The item help of effect type 155 names the party's highest level.
void FormatWithPartyLevel(HelpText& out, const Manager& manager) {
  // The text already in out is the format string, so it must hold the placeholder for the level
  // before this call.
  Format(out, out.CStr(), {manager.GetPartyMaxLevel()});
}

}  // namespace

// Works in three stages: bonuses 0 and 1 on their own lines, then the group of six, then bonuses 8
// to 11. A null item or a missing help table leaves out untouched, and a bonus of 0 writes
// nothing.
void Manager::BuildEquipStatusText(const ItemTableData* item, HelpText& out) const {
  const datatable::ItemHelpTable* table = Tables::Help();
  if (item == nullptr || table == nullptr) return;
  bool written = false;
  for (uint32_t bonus = 0; bonus < 2; ++bonus) {
    const int32_t value = item->bonuses[bonus];
    if (value == 0) continue;
    const auto key = static_cast<uint32_t>(value > 0 ? kBonusKeys[bonus].positive : kBonusKeys[bonus].negative);
    const datatable::SkillItemStatusData* row = table->FindSkillItemStatus(key);
    if (row == nullptr) continue;
    if (written) out.Append(Separator());
    out.Append(Formatted("%s%s</C>", {row->prefix, row->lineText}).CStr());
    // lineText has just brought in the placeholder that value fills. Everything already in out is
    // parsed as format text too, so callers should start with an empty text, as BuildItemHelpText
    // does.
    Format(out, out.CStr(), {value});
    written = true;
  }
  static constexpr uint32_t kGroup[] = {2, 3, 4, 5, 12, 13};
  static constexpr uint32_t kWeaponOrder[] = {2, 4, 3, 5, 12, 13};
  static constexpr uint32_t kCategory12Order[] = {3, 5, 2, 4, 12, 13};
  static constexpr uint32_t kCategory13Order[] = {5, 12, 13, 2, 3, 4};
  const uint32_t* order = kGroup;
  uint32_t neverAbsorb = 0;
  // The bonuses barred from absorbing stand first in their category's order, so they are marked as
  // shown before a later bonus could absorb them; keep the lists and masks in step. A weapon with
  // 10 in bonuses 2, 3 and 5 shows 2 alone, then 3 joined with 5.
  if (item->category == kCategoryWeapon) {
    order = kWeaponOrder;
    neverAbsorb = (1u << 2) | (1u << 4);
  } else if (item->category == 12) {
    order = kCategory12Order;
    neverAbsorb = (1u << 3) | (1u << 5);
  } else if (item->category == 13) {
    order = kCategory13Order;
    neverAbsorb = (1u << 5) | (1u << 12) | (1u << 13);
  }
  BonusGroupWriter writer{*item, *table, out, written};
  writer.Show(order, 6, kGroup, 6, neverAbsorb);
  static constexpr uint32_t kFurther[] = {8, 11, 9, 10};
  writer.Show(kFurther, 4, kFurther, 4, 0);
}

const char* Manager::GetRangeSizeText(uint32_t rangeHelpId, const SkillParam* skill) const {
  const datatable::ItemHelpTable* table = Tables::Help();
  const datatable::SkillRangeData* row = table != nullptr ? table->FindSkillRange(rangeHelpId) : nullptr;
  if (row == nullptr || rangeHelpId == 6) return "";
  const float r = skill != nullptr ? skill->rangeRadius : 0.0f;
  const float angle = skill != nullptr ? skill->rangeAngle : 0.0f;
  // The measure depends on the id: radius squared times the share of a full turn for 5, radius
  // squared for 7 to 9 and 13 to 15, and the plain radius for 10 and 11. Radius 10 with angle 90
  // gives 25 for id 5. Other ids, and a null skill, keep 0.
  float m = 0.0f;
  if (rangeHelpId == 5) {
    m = r * r * angle / 360.0f;
  } else if ((rangeHelpId >= 7 && rangeHelpId <= 9) || (rangeHelpId >= 13 && rangeHelpId <= 15)) {
    m = r * r;
  } else if (rangeHelpId == 10 || rangeHelpId == 11) {
    m = r;
  }
  // The limits are inclusive and tested upwards, so a row must hold them in ascending order for
  // the middle sizes to be reachable.
  if (m <= row->small) return Tables::Text("TXT_ITEM_HELP_RANGE_S");
  if (m <= row->middle) return Tables::Text("TXT_ITEM_HELP_RANGE_M");
  if (m <= row->large) return Tables::Text("TXT_ITEM_HELP_RANGE_L");
  return Tables::Text("TXT_ITEM_HELP_RANGE_LL");
}

// Mode 0 builds the text by the kind row's layout, mode 4 runs the same layouts with an empty
// description, and mode 1 gives a form of kind name and effects. Other modes return out unchanged,
// unless the H letter applies first. Some layouts append and others replace, so pass an empty out.
HelpText& Manager::BuildItemHelpText(const ItemTableData* item, HelpText& out, int32_t mode) const {
  if (item == nullptr) return out;
  const bool asWritten = (item->letters & datatable::kSkillLetterH) != 0;
  // Quartz with this letter goes on, because layout 8 still has to put the element list in front
  // of the written text.
  if (asWritten && item->category != kCategoryQuartz) {
    out = item->help;
    return out;
  }
  const datatable::ItemHelpTable* helpTable = Tables::Help();
  const datatable::ItemTable* items = Tables::Items();
  // BuildEffectText works on a skill record, so the item is converted into one; without the item
  // table the record stays zeroed.
  SkillParam record{};
  if (items != nullptr) items->MakeSkillParam(item->id, record);
  const HelpText description = mode == 4 ? HelpText() : Formatted(item->help);
  const datatable::ItemKindHelpData* kindRow =
      helpTable != nullptr ? helpTable->FindItemKindHelp(item->category, item->subCategory, item->icon) : nullptr;
  const char* kindName = kindRow != nullptr ? OrEmpty(kindRow->name) : "";
  auto effectText = [&](uint32_t effectMode) {
    HelpText effects;
    bool companion = false;
    BuildEffectText(&record, effects, effectMode, &companion);
    return effects;
  };
  if (mode == 1) {
    const HelpText effects = effectText(1);
    out.Append(kindName);
    out.Append(Formatted(Tables::Text("TXT_ITEM_HELP_FORMAT5")).CStr());
    out.Append(effects.CStr());
    out.Append(Formatted(Tables::Text("TXT_ITEM_HELP_FORMAT6")).CStr());
    if (Tables::TextLanguage() == 0) out.Append(Formatted("\n%s", {description.CStr()}).CStr());
    return out;
  }
  if (mode != 0 && mode != 4) return out;
  // Layout 9, the description alone, is the fallback for an item without a kind row. A different
  // layout therefore proves that kindRow, and with it helpTable, is not null, which cases 3 and 8
  // rely on when they use helpTable unchecked.
  const uint32_t layout = kindRow != nullptr ? kindRow->layout : 9;
  const bool partyLevel = item->effects[0].id == kEffectPartyLevel;
  auto statsAndEffects = [&](HelpText& stats, HelpText& effects) {
    BuildEquipStatusText(item, stats);
    effects = effectText(0);
  };
  switch (layout) {
    case 0:
      out.Append(Formatted("%s\n%s", {kindName, description.CStr()}).CStr());
      if (partyLevel) FormatWithPartyLevel(out, *this);
      break;
    case 1:
      out.Append(Formatted("%s%s", {kindName, description.CStr()}).CStr());
      break;
    case 3: {
      const bool usable = item->category == 1 && (item->subCategory == 1 || item->subCategory == 2);
      const bool levelled = item->category == 1 &&
                            (item->subCategory == 30 || item->subCategory == 3 || item->subCategory == 4);
      // Both groups get the same range, effect and description text. The difference comes below,
      // where a levelled item whose first effect is 155 also gets the note with the party level.
      if (usable || levelled) {
        const datatable::SkillRangeHelpData* range = helpTable->FindSkillRangeHelp(GetItemRangeHelpId(*item));
        if (range != nullptr) {
          const HelpText rangeText = Formatted(Tables::Text("TXT_ITEM_HELP_FORMAT1"), {range->icon, range->secondText});
          const HelpText effects = effectText(0);
          Format(out, Tables::Text("TXT_ITEM_HELP_FORMAT7"),
                 {kindName, rangeText.CStr(), effects.CStr(), description.CStr()});
        }
        const datatable::SkillEffectHelpData* note =
            levelled && partyLevel ? helpTable->FindSkillEffectHelp(kEffectPartyLevel) : nullptr;
        if (note != nullptr) {
          out.Append(Formatted("（%s%s</C>）", {note->noteText, note->firstText}).CStr());
          FormatWithPartyLevel(out, *this);
        }
      } else if (item->category == kCategoryWeapon) {
        HelpText stats;
        HelpText effects;
        statsAndEffects(stats, effects);
        Format(out, Tables::Text("TXT_ITEM_HELP_FORMAT2"), {stats.CStr()});
        if (!stats.IsEmpty() && !effects.IsEmpty()) out.Append(Separator());
        out.Append(Formatted(Tables::Text("TXT_ITEM_HELP_FORMAT3"), {Tables::Text("TXT_ITEM_HELP_EFFECT"), effects.CStr()})
                       .CStr());
      }
      break;
    }
    case 4:
    case 6: {
      if (layout == 4) {
        const datatable::StatusParam* status = FindCharaStatus(item->chrRestriction);
        // The kind name of layout 4 is a format string that takes the status name, so without a
        // status row this part is left out altogether.
        if (status != nullptr) Format(out, kindName, {status->name});
      } else if ((item->attributes & kItemMaleOnly) != 0) {
        out.Append(Tables::Text("TXT_ITEM_HELP_MAIL_ONLY"));
      } else if ((item->attributes & kItemFemaleOnly) != 0) {
        out.Append(Tables::Text("TXT_ITEM_HELP_FEMAIL_ONLY"));
      }
      HelpText stats;
      HelpText effects;
      statsAndEffects(stats, effects);
      out.Append(Formatted(Tables::Text("TXT_ITEM_HELP_FORMAT2"), {stats.CStr()}).CStr());
      if (!stats.IsEmpty() && !effects.IsEmpty()) out.Append(Separator());
      out.Append(Formatted(Tables::Text("TXT_ITEM_HELP_FORMAT4"), {effects.CStr(), description.CStr()}).CStr());
      break;
    }
    case 8: {
      if (item->category != kCategoryQuartz) break;
      // Drops whatever the caller passed in, since mode 4 appends to out below.
      out = "";
      HelpText stats;
      HelpText effects;
      statsAndEffects(stats, effects);
      if (mode == 4) {
        if (asWritten) {
          Format(out, item->help);
        } else {
          AppendJoined(out, stats, effects);
        }
        break;
      }
      out = kindName;
      const datatable::OrbmentTable* orbments = Tables::Orbments();
      const datatable::QuartzParam* quartz = orbments != nullptr ? orbments->FindQuartzParam(item->id) : nullptr;
      if (quartz == nullptr) break;
      auto value = [quartz](uint32_t element) {
        return element >= kFirstElement && element <= kLastElement ? quartz->elements[element - 1] : 0;
      };
      const uint32_t own = item->element;
      // The item's own element leads the list even when its value is 0; the loop adds the others
      // that have a value and an attribute row. Own element 2 with values of 3 for element 2 and 1
      // for element 5 gives ×3 followed by ×1.
      HelpText list = Formatted("<I%d>×%d", {helpTable->GetAttrTypeIcon(helpTable->FindAttrTypeHelp(own)), value(own)});
      for (uint32_t element = kFirstElement; element <= kLastElement; ++element) {
        const datatable::AttrTypeHelpData* attr = helpTable->FindAttrTypeHelp(element);
        if (element == own || value(element) == 0 || attr == nullptr) continue;
        list.Append(Formatted("<I%d>×%d", {helpTable->GetAttrTypeIcon(attr), value(element)}).CStr());
      }
      // out holds the kind name, which is the format string for the list, so this must run before
      // the newline and the remaining text are added.
      Format(out, out.CStr(), {list.CStr()});
      Format(out, "%s\n", {out.CStr()});
      if (asWritten) {
        out.Append(description.CStr());
      } else {
        AppendJoined(out, stats, effects);
      }
      break;
    }
    case 9:
      out = description.CStr();
      break;
    default:
      break;
  }
  return out;
}

// Appends up to three text array lines, the skill's effects and those of its companion; mode 3
// then adds the skill's own help, which mode 2 leaves out. Other modes return out unchanged,
// except that the H letter copies the help in any mode.
HelpText& Manager::BuildSkillHelpText(const SkillParam* skill, HelpText& out, uint32_t mode) const {
  if (skill == nullptr) return out;
  if ((skill->letters & datatable::kSkillLetterH) != 0) {
    out = skill->help;
    return out;
  }
  const datatable::ItemHelpTable* helpTable = Tables::Help();
  if ((mode != 2 && mode != 3) || helpTable == nullptr) return out;
  const uint32_t e = skill->effects[0].id;
  const bool letterE = (skill->letters & kSkillLetterE) != 0;
  // Chosen from the skill kind and its first effect, then used as the second key of all three text
  // array lookups below. First effect 15 gives 2 for kinds 1 to 3 but 3 for kind 4; a kind outside
  // 1 to 5 keeps 0.
  uint32_t displayKind = 0;
  if (skill->kind >= 1 && skill->kind <= 3) {
    if (e == 12 || e == 13 || e == 14 || e == 210) {
      displayKind = 1;
    } else if (e == 15 || e == 16 || e == 17) {
      displayKind = 2;
    } else if (e == 96 || e == 120 || e == 123 || e == 126 || e == 127) {
      displayKind = 5;
    } else {
      displayKind = letterE ? 11 : 4;
    }
  } else if (skill->kind == 4) {
    if (e == 15) {
      displayKind = 3;
    } else if (e == 121 || e == 128) {
      displayKind = 8;
    } else {
      displayKind = letterE ? 7 : 6;
    }
  } else if (skill->kind == 5) {
    displayKind = 9;
  }
  if (const datatable::SkillTextArrayData* line = helpTable->FindSkillTextArray(0, displayKind)) {
    const datatable::AttrTypeHelpData* element = helpTable->FindAttrTypeHelp(skill->element);
    // Display kind 3 inserts the element's name, so without an element row the whole line is
    // skipped instead of reading through null.
    if (displayKind != 3 || element != nullptr) {
      out.Append(Formatted("%s%s</C>", {line->prefix, line->text}).CStr());
      if (displayKind == 3) Format(out, out.CStr(), {element->name});
    }
  }
  if (const datatable::SkillTextArrayData* line = helpTable->FindSkillTextArray(1, displayKind)) {
    out.Append(OrEmpty(line->text));
    if (displayKind >= 1 && displayKind <= 3) {
      Format(out, out.CStr(), {Formatted("<I%d>", {skill->icon}).CStr()});
    }
  }
  if (const datatable::SkillTextArrayData* line = helpTable->FindSkillTextArray(2, displayKind)) {
    out.Append(OrEmpty(line->text));
    HelpText range;
    const uint32_t id = GetRangeHelpId(skill->targetShape, skill->letters, e, false, skill->rangeRadius,
                                       skill->rangeAngle);
    if (const datatable::SkillRangeHelpData* row = helpTable->FindSkillRangeHelp(id)) {
      uint32_t icon = row->icon;
      // Icon 300 stays for skills with the letter F; others that reach the same row show 295.
      if (icon == 300 && (skill->letters & datatable::kSkillLetterF) == 0) icon = 295;
      Format(range, "<I%03d>%s%s", {icon, line->prefix, row->firstText});
      range.Append(GetRangeSizeText(id, skill));
      range.Append("</C>");
    }
    // Runs even when no range row was found, so the placeholder in the line is then filled with an
    // empty text.
    Format(out, out.CStr(), {range.CStr()});
  }
  // Both BuildEffectText calls get this flag, so the companion's call starts from whatever the
  // first one left in it.
  bool companion = false;
  HelpText effects;
  BuildEffectText(skill, effects, 3, &companion);
  out.Append(effects.CStr());
  if (const SkillParam* companionRow = help::FindCompanion(*skill)) {
    HelpText more;
    BuildEffectText(companionRow, more, 3, &companion);
    // The linking text needs effects on both sides; without this test the companion's effects
    // could start with a stray joiner.
    if (!effects.IsEmpty()) {
      out.Append("<c698>");
      out.Append(Tables::Text("TXT_ITEM_HELP_FORMAT8"));
      out.Append("</C>");
    }
    out.Append(more.CStr());
  }
  if (mode == 3) out.Append(Formatted("\n<C0>%s", {skill->help}).CStr());
  return out;
}

}  // namespace tenvo::item
