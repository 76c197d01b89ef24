// Help texts of items, skills and effects composed from help-table rows and texts: texts shown as
// written, stat bonuses merged by value, range help ids, effect values, connect families merged
// into one phrase, deferred cancel notes, and data texts that carry stray conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/chara/datatable_skill.h"
#include "item/item_manager.h"
#include "tenvo/support/item_fixture.h"

namespace item_help_test {
namespace {

using item_test::Row;
using item_test::Section;
using tenvo::datatable::ItemTableData;
using tenvo::datatable::SkillParam;
using tenvo::item::HelpText;

// Goes into `letters` of the cancel test's record; the other tests set the letters they need from
// the datatable constants.
constexpr uint32_t kLetterI = 0x2000;

// A SkillEffectHelpData row.
struct EffectRow {
  // Matched with the type of a skill effect; a record's effect without a row of its type adds no
  // text of its own.
  uint16_t type;
  // The text of an effect shown alone; its conversions are filled by the value kinds in `codes`.
  const char* shortName = "";
  // Value kinds in the order in which they are used. A 0 splits the list between the two parts of
  // a row that has `parts` set, so {1, 0, 4} gives kind 1 to `first` and kind 4 to `second`.
  std::vector<uint64_t> codes = {};
  int32_t parts = 0;
  // For a stat in a connect list this is the stat's name and `second` the phrase around its value;
  // in a row with `parts` both are formats.
  const char* first = "";
  const char* second = "";
  // Opening tag put before the phrase. The closing </C> comes from the code under test, also where
  // this is empty.
  const char* prefix = "";
  uint32_t icon = 0;
  uint32_t secondIcon = 0;
};

// Writes the fields at their byte offsets in the 88-byte row. An offset changed here has to follow
// the row's layout, since nothing but the expected texts would show the mismatch.
Row MakeEffectRow(const EffectRow& e) {
  Row row;
  row.U16(0, e.type).Str(8, e.shortName).I32(28, e.parts).Str(32, e.first).Str(40, e.second).Str(48, e.prefix);
  row.U32(64, e.icon).U32(68, e.secondIcon);
  // Pointer at 16, count at 24. An empty list writes neither, which is how a row without value
  // kinds looks.
  if (!e.codes.empty()) row.U32Array(16, 24, e.codes);
  return row;
}

// A skill record of id 50 that belongs to no character. The effects fill the array from index 0
// and the value-initialised rest keeps type 0, which the text builder passes over. The list must
// fit the record's effect array, as the loop checks no bound.
SkillParam Record(uint8_t kind, std::initializer_list<tenvo::datatable::SkillEffect> effects) {
  SkillParam record{};
  record.id = 50;
  record.chrId = tenvo::datatable::kNoSkillOwner;
  record.kind = kind;
  uint32_t n = 0;
  for (const auto& effect : effects) record.effects[n++] = effect;
  return record;
}

// Loads short, distinct texts in place of the game's, so that an expected string shows which text
// gave which part. Tests add the help table themselves, because its rows differ from test to test.
class ItemHelpTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    // LINK joins stat names, FORMAT8 parts two phrases, and PERSENT turns 10 into "10%", its
    // doubled sign giving one. A test that expects one of these pieces depends on the text here.
    LoadTexts({{"TXT_ITEM_HELP_LINK", "&"},
               {"TXT_ITEM_HELP_FORMAT8", "/"},
               {"TXT_ITEM_HELP_PERSENT", "%d%%"},
               {"TXT_ITEM_HELP_ALL", "all"},
               {"TXT_ITEM_HELP_HALF", "half"},
               {"TXT_ITEM_HELP_HITTING", "HIT"},
               {"TXT_ITEM_HELP_DEBUFF_CANCEL", "CANCEL"},
               {"TXT_ITEM_HELP_STUN_L", "stunL"},
               {"TXT_ITEM_HELP_STUN_LL", "stunLL"},
               {"TXT_ITEM_HELP_FORMAT2", "[%s]"},
               {"TXT_ITEM_HELP_FORMAT3", "%s:%s"},
               {"TXT_ITEM_HELP_EFFECT", "Eff"},
               {"TXT_ITEM_HELP_RANGE_S", "small"},
               {"TXT_ITEM_HELP_RANGE_M", "middle"},
               {"TXT_ITEM_HELP_RANGE_L", "large"},
               {"TXT_ITEM_HELP_RANGE_LL", "huge"}});
  }
  // The help table of these effect rows and connect lists (kind, types), with further sections.
  void LoadHelp(const std::vector<EffectRow>& effects,
                const std::vector<std::pair<uint16_t, std::vector<uint64_t>>>& connects = {},
                std::vector<Section> more = {}) {
    // The rows are built before the one Load call, so effects, connect lists and the sections in
    // `more` arrive as one help table. Splitting them over several calls would not describe the
    // same table.
    std::vector<Row> rows;
    for (const EffectRow& e : effects) rows.push_back(MakeEffectRow(e));
    std::vector<Row> lists;
    // The kind decides how the listed effect types are joined: the tests use 1 for stat raises, 2
    // and 3 for phrases with an icon, 10 for cancel effects.
    for (const auto& [kind, types] : connects) lists.push_back(Row().U16(0, kind).U16Array(8, 16, types));
    more.push_back({"SkillEffectHelpData", 88, rows, {}});
    more.push_back({"SkillConnectListData", 24, lists, {}});
    Load(tenvo::datatable::kHolderItemHelp, more);
  }
  // Starts from an empty HelpText on each call and copies the result into a string before that
  // text goes out of scope, so one expectation can't leak into the next.
  std::string Effect(const SkillParam& record, uint32_t mode, bool* companion = nullptr) {
    HelpText out;
    items_.BuildEffectText(&record, out, mode, companion);
    return out.CStr();
  }
};

// Each type picks its value by its own rule. 1022 and 1024 give 100 - a (30 becomes 70), 1076
// gives a - 100 (130 becomes 30), 155 gives a and 222 gives b. Type 40 takes b, but with b at 0
// falls back to the condition table: only the row of 10 holds the 7. Type 80 gets its sub value 11
// from the row of 27. The unknown type 999 gives -1 for both.
TEST_F(ItemHelpTest, EffectValuesFollowTheirTypes) {
  Load(tenvo::datatable::kHolderConditionInfo,
       {{"ConditionInfoTableData",
         sizeof(tenvo::datatable::ConditionInfoTableData),
         {Row().I32(0, 10).I32(24, 7), Row().I32(0, 27).I32(24, 11)},
         {}}});
  struct Case {
    uint16_t type;
    int32_t a, b, c;
    int32_t value, sub;
  };
  const Case cases[] = {{1022, 30, 0, 0, 70, -1}, {1076, 130, 0, 0, 30, -1}, {40, 1, 0, 3, 7, -1},
                        {40, 1, 5, 3, 5, -1},     {43, 1, 2, 3, 3, 2},       {80, 1, 0, 3, 3, 11},
                        {86, 1, 0, 3, 3, 0},      {1059, 1, 2, 0, 1, -1},    {1088, 1, 2, 6, 6, -1},
                        {1046, 4, 5, 6, 4, 4},    {1084, 4, 5, 6, 4, 5},     {999, 4, 5, 6, -1, -1},
                        {222, 4, 5, 6, 5, -1},    {155, 4, 5, 6, 4, -1},     {1024, 25, 0, 0, 75, -1}};
  for (const Case& t : cases) {
    const SkillParam record = Record(1, {{t.type, 0, t.a, t.b, t.c}});
    EXPECT_EQ(items_.GetEffectValue(&record, 0), t.value) << t.type;
    EXPECT_EQ(items_.GetEffectSubValue(&record, 0), t.sub) << t.type;
  }
  // A missing record gives the same -1 as a type without a value, so callers can't tell the two
  // apart.
  EXPECT_EQ(items_.GetEffectValue(nullptr, 0), -1);
}

// Kind 15 fills both conversions from one value. 150 over 100 divides by 50 to 3/2, 35 over 100 by
// 5 to 7/20, and 0 over 100 by 100 to 0/1, so a zero still prints.
TEST_F(ItemHelpTest, FractionCodeShowsTheValueOverAHundredInLowestTerms) {
  LoadHelp({{.type = 200, .shortName = "%d/%d", .codes = {15}}});
  const std::pair<int32_t, const char*> cases[] = {{50, "1/2"}, {150, "3/2"}, {0, "0/1"}, {35, "7/20"}};
  for (const auto& [a, text] : cases) EXPECT_EQ(Effect(Record(1, {{200, 0, a, 0, 0}}), 3), text) << a;
}

// The cancel effects stand first in the record yet come out last, behind the attack text and the
// HIT note. With equal values the two of list kind 10 collapse into the one word CANCEL, which
// carries icon 5 of the first one's row.
TEST_F(ItemHelpTest, CancelEffectsAreDeferredBehindTheHitNote) {
  LoadHelp({{.type = 95, .shortName = "cancelA", .icon = 5}, {.type = 96, .shortName = "cancelB"},
            {.type = 1, .shortName = "atk"}},
           {{10, {95, 96}}});
  SkillParam record = Record(2, {{95, 0, 0, 0, 0}, {96, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {12, 0, 0, 0, 0}});
  record.letters = kLetterI;
  EXPECT_EQ(Effect(record, 0), "atk</C><c698> HIT</C> <I5>CANCEL</C>");
  // One cancel effect alone shows its own short name.
  record.effects[1].a = 1;
  // Value a is now 0 for type 95 and 1 for type 96, so they no longer merge. An effect without an
  // icon still prints its tag, as <I0>.
  EXPECT_EQ(Effect(record, 0), "atk</C><c698> HIT</C> <I5>cancelA</C><I0>cancelB</C>");
}

// Entries are grouped by value: three raises of 10 share one phrase and the 20 starts another.
// Only the row of type 110 has a prefix, yet both phrases open with <C1>, so the prefix belongs to
// the merged family and not to the single stat.
TEST_F(ItemHelpTest, EqualStatRaisesMergeIntoOnePhrase) {
  LoadHelp({{.type = 110, .first = "STR", .second = "up %d", .prefix = "<C1>"},
            {.type = 111, .first = "DEF", .second = "up %d"},
            {.type = 112, .first = "SPD", .second = "up %d"},
            {.type = 113, .first = "ATS", .second = "up %d"}},
           {{1, {110, 111, 112, 113}}});
  const SkillParam record =
      Record(1, {{110, 0, 10, 0, 0}, {111, 0, 10, 0, 0}, {112, 0, 10, 0, 0}, {113, 0, 20, 0, 0}});
  EXPECT_EQ(Effect(record, 3), "<C1>「STR&DEF&SPD」up 10</C><c698>/</C><C1>「ATS」up 20</C>");
  SetTextLanguage(1);
  // Both the language and the mode differ from the call above. Here the phrase "up %d" is printed
  // as it stands, the names follow, the value comes last as a percentage, and " - " replaces the
  // slash.
  EXPECT_EQ(Effect(record, 0), "<C1>up %d STR&DEF&SPD 10%</C> - <C1>up %d ATS 20%</C>");
}

// The same record through three modes: mode 0 uses the short name, mode 3 puts the name SHD into
// the phrase "raise %s" and adds the icon, and mode 1 does the same without the tags around it.
TEST_F(ItemHelpTest, KindThreeIsPlainInItemHelpAndGroupedElsewhere) {
  LoadHelp({{.type = 120, .shortName = "shield", .first = "SHD", .second = "raise %s", .prefix = "<C2>"}},
           {{3, {120}}});
  const SkillParam record = Record(1, {{120, 0, 2, 0, 0}});
  EXPECT_EQ(Effect(record, 0), "<C2>shield</C>");
  EXPECT_EQ(Effect(record, 3), "<C2>raise SHD<I270></C>");
  // The cooking result takes no prefix and closes nothing.
  EXPECT_EQ(Effect(record, 1), "raise SHD<I270>");
}

// The listed effect sits at index 3, but the 77 is value b of index 0, an effect of another type.
// The two entries of type 0 between them add neither text nor separator.
TEST_F(ItemHelpTest, KindTwoShowsValueBOfTheFirstEntry) {
  LoadHelp({{.type = 1, .shortName = "x"}, {.type = 130, .first = "%d:%s%s", .second = "B", .prefix = "<C3>"}},
           {{2, {130}}});
  const SkillParam record = Record(1, {{1, 0, 0, 77, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {130, 0, 1, 0, 0}});
  EXPECT_EQ(Effect(record, 0), "x</C> <C3>77:B<I270></C>");
}

// Without help rows the stun note is the whole text. 199.9 is cut to 199 and stays below the 200
// that gives stunLL; rounding would lift it there. Between 180 and 200 the kind matters: kinds 2
// and 4 get stunL, kind 1 gets nothing.
TEST_F(ItemHelpTest, StunNotesTruncateTheValue) {
  LoadHelp({});
  const std::tuple<float, uint8_t, const char*> cases[] = {{199.9f, 2, "<c698>stunL</C>"},
                                                           {199.9f, 1, ""},
                                                           {180.0f, 4, "<c698>stunL</C>"},
                                                           {200.0f, 1, "<c698>stunLL</C>"}};
  for (const auto& [stun, kind, text] : cases) {
    SkillParam record = Record(kind, {});
    record.value128 = stun;
    EXPECT_EQ(Effect(record, 3), text) << stun;
  }
}

// Kind 5 gives the element's name and a divided by b, so element 3 with 6 and 4 reads "fire 1.5".
// Kind 4 gives a percentage, except that 100 becomes the word "all". Kind 1 gives the bare number.
TEST_F(ItemHelpTest, ValueKindsFillTheRowFormat) {
  Load(tenvo::datatable::kHolderItemHelp,
       {{"SkillEffectHelpData",
         88,
         {MakeEffectRow({.type = 1, .shortName = "%s %.1f", .codes = {5}}),
          MakeEffectRow({.type = 2, .shortName = "pow %s", .codes = {4}}),
          MakeEffectRow({.type = 3, .shortName = "A%sB", .codes = {2, 1}, .prefix = "<p>"}),
          MakeEffectRow(
              {.type = 4, .codes = {1, 0, 4}, .parts = 1, .first = "hit %d", .second = "crit %s", .icon = 9})},
         {}},
        {"AttrTypeHelpData", 24, {Row().U16(0, 3).Str(8, "fire")}, {}}});
  SkillParam record = Record(1, {{1, 0, 6, 4, 0}});
  record.element = 3;
  EXPECT_EQ(Effect(record, 3), "fire 1.5");
  // Dividing by this 0 would give no printable number, so the whole piece goes, including the
  // element name that could still be shown.
  record.effects[0].b = 0;
  EXPECT_EQ(Effect(record, 3), "") << "a divisor of 0 leaves the piece out";
  EXPECT_EQ(Effect(Record(1, {{2, 0, 25, 0, 0}}), 3), "pow 25%");
  EXPECT_EQ(Effect(Record(1, {{2, 0, 100, 0, 0}}), 3), "pow all");
  // Code 2 gives the arrow after the prefix; code 1 the value the format has no place for.
  EXPECT_EQ(Effect(Record(1, {{3, 0, 2, 0, 0}}), 0), "<p>A<p><I271></C>B</C><p>A%sB</C>");
  // Two parts: the first takes the codes before the 0, the second those after it.
  EXPECT_EQ(Effect(Record(1, {{4, 0, 30, 0, 0}}), 0), "<I009>hit 30</C> crit 30%</C>");
}

// Effect 16 refers to a companion skill. While no skill row matches the record, the effect's own
// help text is shown and the flag stays false.
TEST_F(ItemHelpTest, ACompanionRowReplacesTheCompanionNote) {
  LoadHelp({{.type = 16, .shortName = "follow-up"}});
  const SkillParam record = Record(1, {{16, 0, 0, 0, 0}});
  bool companion = false;
  EXPECT_EQ(Effect(record, 3, &companion), "<c698>follow-up</C>");
  EXPECT_FALSE(companion);
  // The row repeats id 50 and the no-owner value 0xFFFF of the test record, which makes it the
  // record's companion. The text is then left empty and the flag tells the caller to show the
  // companion instead.
  Load(tenvo::datatable::kHolderSkill,
       {{"SkillParam", sizeof(SkillParam), {Row().U16(0, 50).U16(2, 0xFFFF).U8(16, 9).U16(48, 1)}, {}}});
  EXPECT_EQ(Effect(record, 3, &companion), "");
  EXPECT_TRUE(companion);
}

// Help texts come from data and go through a formatter that knows only the conversions it can
// fill. Handed to printf, %n would write through an argument that was never passed. Here the
// number finds no place, because %n comes first, and the text stays whole.
TEST_F(ItemHelpTest, DataTextsWithStrayConversionsPrintLiterally) {
  LoadHelp({{.type = 1, .shortName = "%n%s 25% %d", .codes = {1}}});
  EXPECT_EQ(Effect(Record(1, {{1, 0, 5, 0, 0}}), 3), "%n%s 25% %d");
  // Item 1 has the flag H and its text is taken as written. Item 2 lacks it, so its text is a
  // format: %s is filled with nothing, %% becomes one sign, and the unknown %n stays.
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData",
         sizeof(ItemTableData),
         {Row().U32(0, 1).Flags(8, "H").U8(24, 1).Str(208, "as %s written %n 50%"),
          Row().U32(0, 2).U8(24, 1).Str(208, "50% off %n %s!%%")},
         {}}});
  HelpText out;
  EXPECT_STREQ(items_.BuildItemHelpText(tables_.GetItemTable()->FindItem(1), out, 0).CStr(), "as %s written %n 50%");
  out = "";
  EXPECT_STREQ(items_.BuildItemHelpText(tables_.GetItemTable()->FindItem(2), out, 0).CStr(), "50% off %n !%");
}

// Status rows of keys 6 STR, 7 ATS, 8 SPD, 9 ADF, 10 HIT, 13 EVA and 39 EVADE, bonus lines 0
// and 1.
class EquipStatusTest : public ItemHelpTest {
 protected:
  // The two bonus lines hold name and value in one format, so they print without a plus. The stats
  // have a name at 16 and a value format at 24; key 39 omits the plus there because it shows a
  // negative value, which brings its own sign.
  void SetUp() override {
    ItemHelpTest::SetUp();
    std::vector<Row> rows = {Row().U16(0, 0).Str(8, "ATK%d"), Row().U16(0, 1).Str(8, "DEF%d")};
    const std::pair<uint16_t, const char*> stats[] = {{6, "STR"},  {7, "ATS"},  {8, "SPD"},   {9, "ADF"},
                                                      {10, "HIT"}, {13, "EVA"}, {39, "EVADE"}};
    for (const auto& [key, name] : stats) {
      rows.push_back(Row().U16(0, key).Str(16, name).Str(24, key == 39 ? "%d" : "+%d"));
    }
    LoadHelp({}, {}, {{"SkillItemStatusData", 48, rows, {}}});
  }
  // Loads an item table with a single item whose bonus n is the int32 at 128 + 4 * n. The
  // reference points into that table, so the tests finish with one weapon before they load the
  // next.
  const ItemTableData& Weapon(std::initializer_list<std::pair<uint32_t, int32_t>> bonuses, uint8_t category = 11) {
    Row row = Row().U32(0, 1).U8(24, category).U8(25, 1);
    for (const auto& [index, value] : bonuses) row.I32(128 + 4 * index, value);
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(ItemTableData), {row}, {}}});
    return *tables_.GetItemTable()->FindItem(1);
  }
  std::string Stats(const ItemTableData& item) {
    HelpText out;
    items_.BuildEquipStatusText(&item, out);
    return out.CStr();
  }
};

// Bonuses 3 and 5 share the 5 and bonuses 8 and 11 share the 2, so each pair becomes one entry.
// Bonuses 2 and 4 are equal too, but category 11 keeps them apart, and SPD then moves ahead of
// ATS.
TEST_F(EquipStatusTest, EqualBonusesShareOneEntryWhereTheCategoryAllows) {
  const ItemTableData& weapon = Weapon({{2, 3}, {3, 5}, {4, 3}, {5, 5}, {8, 2}, {11, 2}});
  EXPECT_EQ(Stats(weapon), "STR+3</C> SPD+3</C> ATS&ADF+5</C> HIT&EVA+2</C>");
  // Any other category lets bonus 2 take bonus 4.
  EXPECT_EQ(Stats(Weapon({{2, 3}, {4, 3}}, 14)), "STR&SPD+3</C>");
  // The same bonus 11 that reads EVA at +2 above takes the row of key 39 at -4.
  EXPECT_EQ(Stats(Weapon({{11, -4}})), "EVADE-4</C>");
}

// Entries are parted by a space, and in language 2 by " - ". Bonuses left at 0 get no entry.
TEST_F(EquipStatusTest, SeparatorsFollowTheTextLanguage) {
  const ItemTableData& weapon = Weapon({{0, 10}, {1, 4}, {2, 1}});
  EXPECT_EQ(Stats(weapon), "ATK10</C> DEF4</C> STR+1</C>");
  SetTextLanguage(2);
  EXPECT_EQ(Stats(weapon), "ATK10</C> - DEF4</C> - STR+1</C>");
  // A weapon's help puts its stats into FORMAT2, then the effect heading.
  Load(tenvo::datatable::kHolderItemHelp,
       {{"ItemKindHelpData", 32, {Row().U16(0, 11).U16(2, 1).U32(16, 3).Str(8, "Sword")}, {}},
        {"SkillItemStatusData", 48, {Row().U16(0, 6).Str(16, "STR").Str(24, "+%d")}, {}}});
  HelpText out;
  EXPECT_STREQ(items_.BuildItemHelpText(&weapon, out, 0).CStr(), "[STR+1</C>]Eff:");
}

// A radius of 5 without an angle gives help id 7 and a size word; a radius of 15 with an angle of
// 30 gives id 6. Id 6 has no size word although its row holds a threshold.
TEST_F(ItemHelpTest, RangeHelpIdOfAShapedAreaDependsOnItsAngleAndRadius) {
  std::vector<Row> ranges;
  for (uint16_t id : {6, 7}) ranges.push_back(Row().U16(0, id).Str(8, std::string("R").append(std::to_string(id))).U32(16, 300));
  LoadHelp({}, {},
           {{"SkillTextArrayData", 24, {Row().U16(0, 2).U16(2, 0).Str(8, "<%s>")}, {}},
            {"SkillRangeHelpData", 40, ranges, {}},
            {"SkillRangeData",
             16,
             {Row().U16(0, 6).F32(4, 1e9f), Row().U16(0, 7).F32(4, 100.0f).F32(8, 200.0f).F32(12, 300.0f)},
             {}}});
  SkillParam skill = Record(1, {});
  skill.targetShape = 4388;
  skill.rangeRadius = 5.0f;
  HelpText out;
  EXPECT_STREQ(items_.BuildSkillHelpText(&skill, out, 2).CStr(), "<<I295>R7small</C>>");
  skill.rangeRadius = 15.0f;
  skill.rangeAngle = 30.0f;
  skill.letters = tenvo::datatable::kSkillLetterF;
  out = "";
  EXPECT_STREQ(items_.BuildSkillHelpText(&skill, out, 2).CStr(), "<<I300>R6</C>>");
  EXPECT_STREQ(items_.GetRangeSizeText(6, &skill), "");
  // Id 7 measures the radius squared against the row's three thresholds.
  const std::pair<float, const char*> sizes[] = {
      {10.0f, "small"}, {12.0f, "middle"}, {17.0f, "large"}, {18.0f, "huge"}};
  // The thresholds are 100, 200 and 300 and include their own value: 10 squared is 100 and still
  // small, 12 gives 144, 17 gives 289, and 18 gives 324, past the last one.
  for (const auto& [radius, text] : sizes) {
    skill.rangeRadius = radius;
    EXPECT_STREQ(items_.GetRangeSizeText(7, &skill), text) << radius;
  }
}

// A help table whose range row lies over the directory entry of the skill-text section: the row's
// string at 24 covers that entry's row size and count, which a rewrite before the checks would
// have turned into a pointer's halves. The table is refused, and skill help goes on without it.
TEST_F(ItemHelpTest, AHelpTableWithRowsOverTheDirectoryIsRefusedAndSkillHelpGoesOnWithoutIt) {
  // An 8-byte head with the section count at 4, then two 80-byte directory entries at 8 and 88,
  // with the name first and offset, row size and row count at 68, 72 and 76. Entry 1 ends at 168,
  // so a row from 136 to 176 covers its tail. The zero fill also ends the names, which are copied
  // without a terminator.
  std::vector<uint8_t> bytes(180, 0);
  // memcpy writes at any offset without asking for alignment.
  auto put32 = [&bytes](size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); };
  put32(4, 2);
  std::memcpy(bytes.data() + 8, "SkillRangeHelpData", 18);
  put32(8 + 68, 136);  // one 40-byte row at 136, over the end of entry 1
  put32(8 + 72, 40);
  put32(8 + 76, 1);
  std::memcpy(bytes.data() + 88, "SkillTextArrayData", 18);
  put32(88 + 72, 176);  // row size, and the low half of the range row's string at 24: "x" at 176
  std::memcpy(bytes.data() + 176, "x", 2);
  // The null result matters as much as the log line: refused bytes must not become the table that
  // later lookups read.
  EXPECT_EQ(LoadBytes(tenvo::datatable::kHolderItemHelp, bytes), nullptr);
  const std::string logged = Log();
  EXPECT_NE(logged.find(": section SkillRangeHelpData: its rows overlap the directory"), std::string::npos)
      << logged;

  SkillParam skill = Record(1, {{12, 0, 100, 0, 0}});
  skill.help = "Help";
  // The skill has both an effect and a help string, yet each mode ends empty: the effect needs
  // rows from the refused table, and the help string is used only with the letter set below.
  for (uint32_t mode : {2u, 3u}) {
    HelpText out;
    EXPECT_STREQ(items_.BuildSkillHelpText(&skill, out, mode).CStr(), "") << mode;
  }
  skill.letters = tenvo::datatable::kSkillLetterH;
  HelpText out;
  EXPECT_STREQ(items_.BuildSkillHelpText(&skill, out, 3).CStr(), "Help");
}

// Item 1 finds its quartz row by id. Byte 30 there counts element 1, whose icon is 11, and byte 31
// element 2 with icon 12, which gives ×3 and ×5. The list fills the %s of the kind's format, and
// the item's help follows on a new line.
TEST_F(ItemHelpTest, AQuartzListsItsElementsBeforeItsHelp) {
  LoadHelp({}, {},
           {{"ItemKindHelpData", 32, {Row().U16(0, 18).U32(16, 8).Str(8, "Quartz %s")}, {}},
            {"AttrTypeHelpData", 24, {Row().U16(0, 1).U16(16, 11), Row().U16(0, 2).U16(16, 12)}, {}}});
  Load(tenvo::datatable::kHolderOrbment, {{"QuartzParam", 40, {Row().U16(0, 1).U8(30, 3).U8(31, 5)}, {}}});
  const Row row = Row().U32(0, 1).Flags(8, "H").U8(24, 18).U8(30, 2).Str(208, "Q help");
  Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(ItemTableData), {row}, {}}});
  const ItemTableData* quartz = tables_.GetItemTable()->FindItem(1);
  HelpText out;
  EXPECT_STREQ(items_.BuildItemHelpText(quartz, out, 0).CStr(), "Quartz <I12>×5<I11>×3\nQ help");
  // The old content shows that the call replaces the text instead of adding to it. Mode 4 leaves
  // out the kind line and the elements.
  out = "before";
  EXPECT_STREQ(items_.BuildItemHelpText(quartz, out, 4).CStr(), "Q help");
}

}  // namespace
}  // namespace item_help_test
