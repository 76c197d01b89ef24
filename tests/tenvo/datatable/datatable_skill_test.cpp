// The skill table: letters, finders by id and owner, the skills learned together, and the type
// and icon rules derived from a skill's effect, shape and letters.
#include "datatable/chara/datatable_skill.h"

#include <gtest/gtest.h>

#include <string>

#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_skill_test {
namespace {

using table_test::Row;
using tenvo::datatable::SkillParam;
using tenvo::datatable::SkillTable;

// Both letter strings start out empty; a test that needs letters calls Flags again for offset 8 or
// 24 on the returned row.
Row SkillRow(uint16_t id, uint16_t owner, uint8_t kind, const char* name = "skill") {
  Row row;
  row.U16(0, id).U16(2, owner).U8(16, kind).Str(152, name).Flags(8, "").Flags(24, "");
  return row;
}

Row GetRow(uint16_t key, uint16_t a, uint16_t b, uint16_t c) {
  Row row;
  row.U16(0, key).U16(4, a).U16(6, b).U16(8, c);
  return row;
}

// Gives null when the build refuses the table, so callers assert on it before reading rows.
// Turning withGetSection off leaves the section out altogether, which is a different case from a
// section without rows.
std::unique_ptr<SkillTable> BuildSkills(const std::vector<Row>& skills, const std::vector<Row>& gets = {},
                                        bool withGetSection = true) {
  std::vector<table_test::Section> sections;
  // SkillGetParam first: a section at directory entry 0 is a section like any other.
  if (withGetSection) sections.push_back({"SkillGetParam", 16, gets, {}});
  sections.push_back({"SkillParam", sizeof(SkillParam), skills, {}});
  return table_test::BuildTable<SkillTable>(table_test::TableBytes(sections));
}

TEST(SkillTable, TheBuildTurnsLettersIntoSetsAndStringsIntoPointers) {
  Row row = SkillRow(1, 0xFFFF, 1, "Slash");
  row.Flags(8, "FSbZ9").Flags(24, "CM").Str(168, "help");
  auto table = BuildSkills({row});
  ASSERT_NE(table, nullptr);
  const SkillParam& skill = table->GetSkill(0);
  // Five characters give three bits; the others add nothing and do not fail the build. None of the
  // three is a bit that B, M and H give below, so the lower-case b is not read as B.
  EXPECT_EQ(skill.letters, 0x100u | 0x400u | 0x8000000u);
  EXPECT_EQ(skill.useFlags, 0x3u);
  EXPECT_STREQ(skill.name, "Slash");
  EXPECT_STREQ(skill.help, "help");
  EXPECT_EQ(skill.string144, nullptr);
  EXPECT_EQ(tenvo::datatable::ParseSkillLetters("BMH"), 0x4000u | 0x8000u | 0x1000000u);
  EXPECT_EQ(tenvo::datatable::ParseSkillLetters(nullptr), 0u);
}

TEST(SkillTable, FindSkillPrefersTheOwnerThenFallsBackToTheFirstRowOfTheId) {
  // The last argument of FindSkill filters by kind, and -1 accepts any. Only row 1 has kind 4, and
  // kind 2 exists only under id 6.
  auto table = BuildSkills({SkillRow(5, 1, 1), SkillRow(5, 2, 4), SkillRow(5, 3, 1), SkillRow(6, 2, 2)});
  ASSERT_NE(table, nullptr);
  const SkillParam* rows = &table->GetSkill(0);
  EXPECT_EQ(table->FindSkill(5, 3, -1), rows + 2);
  EXPECT_EQ(table->FindSkill(5, 9, -1), rows + 0);   // no row of the owner: first of the id
  EXPECT_EQ(table->FindSkill(5, 0xFFFF, -1), rows);  // the owner is never compared
  EXPECT_EQ(table->FindSkill(5, 3, 4), rows + 1);    // owner 3 has no kind 4: first kind-4 row
  // The fall-back drops the owner but keeps the id and the kind: row 3 has kind 2, yet it belongs
  // to id 6.
  EXPECT_EQ(table->FindSkill(5, 0xFFFF, 2), nullptr);
  EXPECT_EQ(table->FindSkill(7, 2, -1), nullptr);
}

TEST(SkillTable, CollectGetSkillsKeepsAtMostFourIdsOfTheRowsHoldingTheSkill) {
  auto table = BuildSkills({SkillRow(1, 0xFFFF, 1)},
                           {GetRow(1, 10, 11, 0), GetRow(2, 10, 20, 21), GetRow(1, 30, 31, 32),
                            GetRow(1, 10, 40, 41), GetRow(1, 50, 10, 51)});
  ASSERT_NE(table, nullptr);
  tenvo::datatable::SkillIdList list{{9, 9, 9, 9}, 7};
  table->CollectGetSkills(1, 10, list);
  // Key 1 and skill 10 pick the first, fourth and fifth rows. The first gives 10 and 11, and its 0
  // is skipped; the fourth gives 10 and 40, which fills the list, so 41 and the whole fifth row
  // are dropped. The repeated 10 stays, and the stale count of 7 is overwritten.
  ASSERT_EQ(list.count, 4u);
  EXPECT_EQ(std::vector<uint32_t>(list.ids, list.ids + 4), (std::vector<uint32_t>{10, 11, 10, 40}));

  table->CollectGetSkills(1, 99, list);
  EXPECT_EQ(list.count, 0u);

  // Without the section the list is empty.
  auto without = BuildSkills({SkillRow(1, 0xFFFF, 1)}, {}, false);
  ASSERT_NE(without, nullptr);
  list.count = 3;
  without->CollectGetSkills(1, 10, list);
  EXPECT_EQ(list.count, 0u);
}

TEST(SkillTable, SkillTypesComeFromTheFirstEffectAndAnUnknownOneIsWarnedForCraftsAndArts) {
  // Unknown effect 999 is warned about for kinds 2 and 4 but not for 0 and 5, and effect 0 gives
  // type 0 silently even for kind 2.
  const struct {
    uint16_t effect;
    uint8_t kind;
    uint32_t type;
    bool warned;
  } cases[] = {{1, 1, 0x21, false},   {22, 2, 0x8000, false}, {0, 2, 0, false},     {999, 2, 0, true},
               {999, 5, 0, false},    {36, 1, 0x100, false},  {98, 1, 0x100, false}, {126, 1, 0x6050, false},
               {257, 1, 0x8000, false}, {999, 4, 0, true},    {999, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    Row row = SkillRow(1, 0xFFFF, c.kind, "Odd");
    row.U16(48, c.effect);
    auto table = BuildSkills({row});
    ASSERT_NE(table, nullptr);
    test::OutputCapture capture;
    EXPECT_EQ(tenvo::datatable::GetSkillType(table->GetSkill(0)), c.type);
    const std::string warning =
        "技(Odd)の効果種類が不明です。技テーブルを確認するかGetSKillType()を確認してください。";
    const std::string logged = capture.Debugger();
    EXPECT_EQ(logged.find(warning) != std::string::npos, c.warned) << logged;
  }
  EXPECT_EQ(tenvo::datatable::FindSkillTypeByEffect(211), 0x200u);
  // Cut to 16 bits, 0x10001 would be effect 1, whose type is 0x21; the 0 shows that the whole
  // value is compared.
  EXPECT_EQ(tenvo::datatable::FindSkillTypeByEffect(0x10001), 0u);
}

TEST(SkillTable, RangeIconsFollowShapeAngleAndLetters) {
  // Shape 0 gives 302 at exactly 15 degrees and 297 just above. For shape 0x80 with S, an angle of
  // 10 turns 301 into 302, so the narrow angle wins over the letter. F raises 294 to 299 and 295
  // to 300.
  const struct {
    uint16_t shape;
    float angle;
    const char* letters;
    uint32_t icon;
  } cases[] = {{0x101, 0.0f, "", 294},  {0x109, 30.0f, "", 294}, {0x109, 30.0f, "F", 299}, {0x101, 0.0f, "S", 299},
               {0x10, 30.0f, "F", 296}, {0x0, 15.0f, "", 302},   {0x0, 15.5f, "", 297},    {0x80, 0.0f, "", 298},
               {0x80, 0.0f, "S", 301},  {0x80, 10.0f, "S", 302}, {0x0, 0.0f, "", 295},     {0x0, 0.0f, "F", 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " " << c.angle << " " << c.letters);
    Row row = SkillRow(1, 0xFFFF, 1);
    row.U16(32, c.shape).F32(44, c.angle).Flags(8, c.letters);
    auto table = BuildSkills({row});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSkill(0).GetRangeIconId(), c.icon);
  }
}

TEST(SkillTable, KindIconsFollowKindAndSkillType) {
  const struct {
    uint8_t kind;
    uint16_t effect;
    uint32_t icon;
  } cases[] = {{1, 2, 287}, {1, 1, 286}, {2, 2, 290}, {2, 1, 289}, {2, 40, 291},
               {3, 1, 292}, {5, 1, 288}, {6, 1, 0},   {0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.effect);
    Row row = SkillRow(1, 0xFFFF, c.kind);
    row.U16(48, c.effect);
    auto table = BuildSkills({row});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSkill(0).GetKindIconId(), c.icon);
  }
}

TEST(SkillTable, ShortRowsAreRefused) {
  test::OutputCapture capture;
  // A row of 168 bytes ends just where the help string's place begins. Here the whole table is
  // refused, not only the section.
  auto bytes = table_test::TableBytes({{"SkillParam", 168, {SkillRow(1, 0xFFFF, 1)}, {}}});
  EXPECT_EQ(table_test::BuildTable<SkillTable>(bytes), nullptr);
  EXPECT_NE(capture.Debugger().find("section SkillParam: its rows are shorter than their fields"), std::string::npos);
}

}  // namespace
}  // namespace datatable_skill_test
