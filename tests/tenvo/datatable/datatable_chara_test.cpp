// The character tables: the NPC letter sets and their unknown letters, the status name in force,
// and the outfit and model a character wears under the scenario flags and the roster's choice.
#include "datatable/chara/datatable_chara.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/text/datatable_name.h"
#include "datatable/world/datatable_npc.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_chara_test {
namespace {

using table_test::Row;
using table_test::TableBytes;
using tenvo::datatable::CostumeParam;
using tenvo::datatable::CostumeTable;

// Scenario flags are read through the global script manager: the table calls take no flags
// argument, so this fixture installs its own manager before the test body and the tests steer
// results through flags_. GoogleTest builds a new fixture object for each test, so a flag set in
// one test is not seen by the next, and checks made before the first SetScenarioFlag can count on
// a clear flag.
class ScenarioFlags : public ::testing::Test {
 protected:
  void SetUp() override { tenvo::script::Manager::SetInstance(&flags_); }
  // The global pointer has to be cleared here because flags_ dies with the fixture object right
  // after; otherwise the instance would point at a destroyed manager.
  void TearDown() override { tenvo::script::Manager::SetInstance(nullptr); }
  tenvo::script::Manager flags_;
};

TEST(NPCTable, LettersFillTwoSetsAndUnknownOnesAreReported) {
  // The list takes two fields, its place at 16 and its element count at 24. Rows are 152 bytes, so
  // the string at 144 fills the last eight.
  auto npc = [](uint16_t id, const char* letters) {
    return Row().U16(0, id).Str(8, "npc").Flags(88, letters).Str(144, "last").U16Array(16, 24, {5, 6});
  };
  // Each letter gives one bit in one of the two sets. The nine letters of HGCPLTSFU give the nine
  // bits of 0x771A, and the ten of KXWEQNDRMY the ten bits of 0x36BE. Case matters: x belongs to
  // 0x840, which shares no bit with 0x36BE, where X is counted.
  const struct {
    const char* letters;
    uint32_t a;
    uint32_t b;
    const char* errors;
  } cases[] = {
      {"A4x", 0x4, 0x840, ""},       {"AZ", 0x4, 0, "（Z）"}, {"HGCPLTSFU", 0x771A, 0, ""},
      {"KXWEQNDRMY", 0, 0x36BE, ""}, {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    // The capture must exist before the table is built, since the letters are checked while
    // loading. A new one per case keeps the message of "AZ" out of the cases after it.
    test::OutputCapture capture;
    auto table =
        table_test::BuildTable<tenvo::datatable::NPCTable>(TableBytes({{"any name", 152, {npc(7, c.letters)}, {}}}));
    ASSERT_NE(table, nullptr);
    const tenvo::datatable::NPCTableData& row = table->GetRow(0);
    EXPECT_EQ(row.lettersA, c.a);
    EXPECT_EQ(row.lettersB, c.b);
    EXPECT_STREQ(row.string144, "last");
    // A fatal assertion, because the next check indexes element 1 and must not run on a shorter
    // list.
    ASSERT_EQ(row.conditionACount, 2u);
    EXPECT_EQ(row.conditionA[1], 6);
    const std::string log = capture.Debugger();
    const std::string message = "NPCテーブルでサポートされていないフラグが入力されています";
    // An empty errors text means that the message must not appear at all. Otherwise the expected
    // text is the message followed directly by the letter in full-width brackets.
    if (c.errors[0] == '\0') {
      EXPECT_EQ(log.find(message), std::string::npos) << log;
    } else {
      const size_t at = log.find(message + c.errors);
      EXPECT_NE(at, std::string::npos) << log;
      // Searching again from one past the first hit shows that the letter is reported once, not
      // once per set.
      EXPECT_EQ(log.find(message, at + 1), std::string::npos) << log;
    }
  }
  // A row without a place for its letters reads the empty set.
  auto table = table_test::BuildTable<tenvo::datatable::NPCTable>(TableBytes({{"NPC", 152, {Row().U16(0, 1)}, {}}}));
  ASSERT_NE(table, nullptr);
  // The two sets are joined with OR, so a stray bit in either one fails the check.
  EXPECT_EQ(table->GetRow(0).lettersA | table->GetRow(0).lettersB, 0u);
}

TEST(NPCTable, AConditionListOutsideTheFileIsRefused) {
  const std::vector<tools::table::Section> sections = {{"NPC", 152, {Row().U16(0, 1).U16Array(16, 24, {5, 6})}, {}}};
  std::vector<uint8_t> bytes = TableBytes(sections);
  // The list count at 24 of row 0 (rows start after the header and one directory entry).
  const uint32_t count = 0x10000000;
  // The count is patched into the finished bytes because the row builder writes one that fits its
  // list, here 2. The field is at byte 8 + 80 + 24 = 112 of the file. With two-byte elements the
  // new count claims 0x20000000 bytes, far more than this small file holds, so the load must give
  // null instead of a table with a wild list.
  std::memcpy(bytes.data() + 8 + 80 + 24, &count, sizeof count);
  test::OutputCapture capture;
  EXPECT_EQ(table_test::BuildTable<tenvo::datatable::NPCTable>(bytes), nullptr);
  EXPECT_NE(capture.Debugger().find("an array lies outside the file"), std::string::npos) << capture.Debugger();
}

TEST_F(ScenarioFlags, NameTableFindsByAssetAndPicksTheStatusName) {
  // A null alt leaves the field at 80 unwritten, while "" writes a string of no characters. These
  // are two different inputs, and both must fall back to the normal status name.
  auto name = [](uint16_t id, const char* asset, uint16_t flag, const char* alt) {
    Row row;
    row.U16(0, id).Str(16, asset).Str(64, "status").U16(72, flag);
    if (alt != nullptr) row.Str(80, alt);
    return row;
  };
  // Rows 0 and 3 share the asset chr001 but wait for different flags, 10 and 11. That pair serves
  // both the search, where the first row wins, and the status check, where only the row's own flag
  // counts.
  auto table = table_test::BuildTable<tenvo::datatable::NameTable>(
      TableBytes({{"NameTableData",
                   sizeof(tenvo::datatable::NameTableData),
                   {name(1, "chr001", 10, "alt"), name(2, "chr002", 10, ""), name(3, "chr003", 0, "alt"),
                    name(4, "chr001", 11, "alt"), name(5, "chr005", 10, nullptr)},
                   {}}}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FindDataByAsset("chr001"), &table->GetRow(0));
  // The whole asset name is compared, so a prefix of chr001 finds nothing.
  EXPECT_EQ(table->FindDataByAsset("chr00"), nullptr);
  EXPECT_EQ(table->FindDataByAsset(nullptr), nullptr);

  using tenvo::datatable::NameTable;
  EXPECT_STREQ(NameTable::GetStatusName(&table->GetRow(0)), "status");  // flag clear
  // This flag stays set for the rest of the test, so the check with the flag clear has to come
  // before it. Rows 0, 1 and 4 name flag 10, and only row 0 also has a usable alternative.
  flags_.SetScenarioFlag(10);
  EXPECT_STREQ(NameTable::GetStatusName(&table->GetRow(0)), "alt");
  EXPECT_STREQ(NameTable::GetStatusName(&table->GetRow(1)), "status");  // empty alternative
  EXPECT_STREQ(NameTable::GetStatusName(&table->GetRow(2)), "status");  // no flag
  EXPECT_STREQ(NameTable::GetStatusName(&table->GetRow(3)), "status");  // its flag clear
  EXPECT_STREQ(NameTable::GetStatusName(&table->GetRow(4)), "status");  // no alternative
}

// Builds an outfit row. A flag of 0 means that no scenario flag is tied to the outfit, and the
// letters at 8 can mark it as forced. The outfit name at 16 is what a model search compares, and
// the model at 48 is what it returns.
Row Outfit(uint16_t chr, uint16_t item, uint16_t flag, const char* letters, const char* name = "",
           const char* model = "") {
  return Row()
      .U16(0, chr)
      .U8(2, CostumeParam::kKindOutfit)
      .U16(4, item)
      .U16(6, flag)
      .Flags(8, letters)
      .Str(16, name)
      .Str(48, model);
}
// Attach rows share the section and the item field with outfits and differ by the kind byte at 2,
// so a lookup has to check the kind before it trusts an item number.
Row Attach(uint16_t chr, uint16_t item, const char* part) {
  return Row().U16(0, chr).U8(2, CostumeParam::kKindAttachItem).U16(4, item).Str(32, part);
}

// Builds a table with the CostumeParam section alone, which also serves as the case of a file
// without attach offsets.
std::unique_ptr<CostumeTable> Costumes(const std::vector<Row>& rows) {
  return table_test::BuildTable<CostumeTable>(TableBytes({{"CostumeParam", sizeof(CostumeParam), rows, {}}}));
}

// The roster's choice is the costume item the caller read from the character's roster record.
TEST_F(ScenarioFlags, CurrentCostumeIsForcedThenRosterThenLastFlagged) {
  auto table = Costumes({
      Outfit(1, 500, 20, ""),   // 0: flagged
      Outfit(2, 600, 20, ""),   // another character
      Outfit(1, 501, 21, "F"),  // 2: forced while 21
      Outfit(1, 502, 22, ""),   // 3: the roster's choice, flag clear
      Outfit(1, 503, 23, "M"),  // 4: flagged later
      Attach(1, 504, "head"),   // attach items are no outfits
  });
  ASSERT_NE(table, nullptr);
  // Turns the returned row into its item number, with -1 for no row, so that a missing outfit
  // shows up as a failed comparison and not as a null access.
  auto current = [&](uint32_t choice) -> int {
    const CostumeParam* row = table->GetCurrentCostume(1, choice);
    return row == nullptr ? -1 : row->itemId;
  };
  // With no flag set and a choice of 0 there is nothing to wear, and the result is null rather
  // than the first outfit of the character.
  EXPECT_EQ(current(0), -1);
  flags_.SetScenarioFlag(20);
  // Items 500 and 503 now both have their flag set. The later row wins, so the order of rows in
  // the file decides between them.
  flags_.SetScenarioFlag(23);
  EXPECT_EQ(current(0), 503);    // no choice: the last outfit whose flag is set
  EXPECT_EQ(current(502), 502);  // the roster's choice, though its flag is clear
  EXPECT_EQ(current(999), 503);  // an item without an outfit row
  EXPECT_EQ(current(600), 503);  // another character's outfit
  // Flag 96 switches the roster's choice off. Item 502 is then judged by its own flag 22, which is
  // clear, and the last flagged outfit, 503, is worn again.
  flags_.SetScenarioFlag(96);
  EXPECT_EQ(current(502), 503);  // the roster's choice is ignored
  // Flag 96 must be cleared first. Left set, it would disable the choice of 502, and the next
  // result would not show that a forced outfit beats the roster.
  flags_.ClearScenarioFlag(96);
  // Item 501 comes before the flagged 503 in the file and is not the roster's choice, so only its
  // letter F together with flag 21 can put it first.
  flags_.SetScenarioFlag(21);
  EXPECT_EQ(current(502), 501);  // the forced outfit wins
}

TEST_F(ScenarioFlags, AttachItemsAndModelNames) {
  auto table = Costumes({
      Outfit(1, 500, 0, "", "suit", "first"),
      Attach(0xFFFF, 700, "any"),
      Attach(5, 700, "own"),
      Attach(5, 701, "own"),
      Outfit(5, 500, 0, "", "suit", "m1"),
      Outfit(5, 501, 0, "", "suit", ""),
      Outfit(5, 502, 0, "", "suit", "m2"),
      Outfit(5, 503, 30, "", "other", "flagged"),
      Outfit(6, 500, 0, "", "suit", "six"),
  });
  ASSERT_NE(table, nullptr);
  // The first matching row in file order answers, and 0xFFFF matches every character. Character 5
  // has its own row for item 700, but the general row stands before it and wins, unlike in the
  // face table, where a character's own row is preferred.
  EXPECT_STREQ(table->FindAttachItem(5, 700)->attachPart, "any");
  EXPECT_STREQ(table->FindAttachItem(5, 701)->attachPart, "own");
  EXPECT_STREQ(table->FindAttachItem(9, 700)->attachPart, "any");
  EXPECT_EQ(table->FindAttachItem(9, 701), nullptr);
  EXPECT_EQ(table->FindAttachItem(5, 500), nullptr);  // an outfit, not an attach item

  EXPECT_STREQ(table->FindModelName(5, "suit"), "m2");  // the last match with a model
  EXPECT_EQ(table->FindModelName(5, ""), nullptr);
  EXPECT_EQ(table->FindModelName(5, "none"), nullptr);
  // Flag 30 belongs to the row named "other". The searches below ask for "suit" and for an empty
  // name and still get its model, so a row with its flag set answers without its name being
  // compared. Character 6 has no such row and keeps the ordinary match.
  flags_.SetScenarioFlag(30);
  EXPECT_STREQ(table->FindModelName(5, "suit"), "flagged");  // a flagged row answers at once
  EXPECT_STREQ(table->FindModelName(5, ""), "flagged");
  EXPECT_STREQ(table->FindModelName(6, "suit"), "six");
}

// Attach offsets by chara and model; rows too short to hold the scale give none.
TEST(CostumeTableOffsets, AttachOffsetsAreFoundByCharaAndModelInRowsLongEnough) {
  // A full offset row is 56 bytes with three floats each for translation from 16, rotation from 28
  // and scale from 40. The 90 written at 32 is therefore rotation[1], and the 4 at 48 is scale[2].
  auto offset = [](uint16_t chr, const char* model, float x) {
    return Row().U16(0, chr).Str(8, model).F32(16, x).F32(32, 90.0f).F32(40, 2.0f).F32(44, 3.0f).F32(48, 4.0f);
  };
  auto table = table_test::BuildTable<CostumeTable>(TableBytes({
      {"CostumeParam", sizeof(CostumeParam), {Attach(1, 700, "hand")}, {}},
      {"CostumeAttachOffset", 56, {offset(1, "hat", 0.5f), offset(2, "cap", 0.7f), offset(2, "hat", 0.9f)}, {}},
  }));
  ASSERT_NE(table, nullptr);
  tenvo::datatable::CostumeAttachOffset row;
  // Character and model must match in the same row. The first row has only the model right and the
  // second only the character, so 0.9 from the third row proves that both were compared. The
  // result is written into the caller's struct, and the return value says whether there was one.
  ASSERT_TRUE(table->FindAttachOffset(2, "hat", &row));
  EXPECT_FLOAT_EQ(row.translation[0], 0.9f);
  EXPECT_FLOAT_EQ(row.rotation[1], 90.0f);
  EXPECT_FLOAT_EQ(row.scale[2], 4.0f);
  EXPECT_FALSE(table->FindAttachOffset(1, "cap", &row));
  EXPECT_FALSE(table->FindAttachOffset(1, nullptr, &row));

  auto shortRows = table_test::BuildTable<CostumeTable>(TableBytes({
      {"CostumeParam", sizeof(CostumeParam), {Attach(1, 700, "hand")}, {}},
      {"CostumeAttachOffset", 16, {Row().U16(0, 1).Str(8, "hat")}, {}},
  }));
  // Short offset rows do not stop the table from loading, since its costumes are still usable.
  // Only the offset search gives up.
  ASSERT_NE(shortRows, nullptr);
  EXPECT_FALSE(shortRows->FindAttachOffset(1, "hat", &row));
  EXPECT_FALSE(Costumes({Attach(1, 700, "hand")})->FindAttachOffset(1, "hat", &row));  // no section
}

TEST(CharaTables, SectionsAreRewrittenAndBrokenOnesRefused) {
  auto face = table_test::BuildTable<tenvo::datatable::FaceAnimeTable>(TableBytes({
      {"MouthPatternMap", 8, {Row().U32(0, 3)}, {}},
      {"EyeAttachData", 32, {Row().Str(8, "eye").Str(24, "bone")}, {}},
  }));
  ASSERT_NE(face, nullptr);
  using tenvo::datatable::FaceAnimeTable;
  // GetSlot turns a fixed slot into the position of the section in this file. The mouth section
  // comes first here, so it has position 0 and the eye section 1, and a section that is absent
  // gives kNoSection.
  EXPECT_EQ(face->GetSlot(FaceAnimeTable::kEyeAttach), 1u);
  EXPECT_EQ(face->GetSlot(FaceAnimeTable::kMouthPatternMap), 0u);
  EXPECT_EQ(face->GetSlot(FaceAnimeTable::kFaceAnime), vrx::datatable::kNoSection);
  // Mirrors the 32-byte row with eight-byte pointers, which puts bone at 24. Reading it as a C
  // string works only if loading has turned the stored string place into a pointer.
  struct EyeAttach {
    uint64_t key;
    const char* name;
    uint64_t field16;
    const char* bone;
  };
  EXPECT_STREQ((face->SlotRow<EyeAttach>(FaceAnimeTable::kEyeAttach, 0).bone), "bone");

  // Ani parameters: the first row of the asset and key in file order.
  auto ani = table_test::BuildTable<tenvo::datatable::AniParamTable>(TableBytes(
      {{"", 40,
        {Row().Str(0, "walk").U32(8, 3).F32(12, 1.5f).F32(32, 6.5f), Row().Str(0, "walk").U32(8, 3).F32(12, 9.0f),
         Row().Str(0, "run").U32(8, 3).F32(12, 2.0f)},
        {}}}));
  ASSERT_NE(ani, nullptr);
  EXPECT_STREQ(ani->GetRow(0).name, "walk");
  const tenvo::datatable::AniParamTableData* walk = ani->Find("walk", 3);
  // Comparing addresses shows which of the two equal "walk" rows was returned. The second one
  // holds 9.0 and must not be reached.
  ASSERT_EQ(walk, &ani->GetRow(0));
  EXPECT_FLOAT_EQ(walk->values[0], 1.5f);
  // The values start at 12 with four bytes each, so values[5] is the float written at 12 + 5 * 4 =
  // 32.
  EXPECT_FLOAT_EQ(walk->values[5], 6.5f);
  EXPECT_FLOAT_EQ(ani->Find("run", 3)->values[0], 2.0f);
  EXPECT_EQ(ani->Find("walk", 4), nullptr);
  EXPECT_EQ(ani->Find("swim", 3), nullptr);

  test::OutputCapture capture;
  // Portrait rows too short for their string at 16.
  EXPECT_EQ(table_test::BuildTable<tenvo::datatable::ChrDataTable>(
                TableBytes({{"PortraitDataParam", 16, {Row().Str(8, "p")}, {}}})),
            nullptr);
  EXPECT_NE(capture.Debugger().find("PortraitDataParam"), std::string::npos);
}

// A monster row as the map tables lay it out: the wave number is a plain word at 144, so a wave
// row loads with its flag lists, area, environments and level bounds where the readers look.
TEST(MonsterSettingTable, AWaveRowLoadsWithItsNumberAt144) {
  // The environment list is split: its place is at 112 but its count at 148, behind the wave
  // number at 144. Taking 144 for the count would still read 2 here, so the wave number is checked
  // on its own as well.
  const Row row = Row()
                      .Str(0, "Wolf")
                      .U16(8, 60010)
                      .U16Array(48, 56, {11})
                      .U16Array(64, 72, {12, 13})
                      .Str(80, "area01")
                      .Array(112, 148, sizeof(int32_t), {3, 5})
                      .U32(144, 2)
                      .U8(156, 4)
                      .U8(157, 6);
  auto table = table_test::BuildSections<tenvo::datatable::MonsterSettingTable>(
      {{"MonsterSettingParam", tenvo::datatable::MonsterSettingTable::kParamRowSize, {row}, {}}});
  ASSERT_NE(table, nullptr);
  const tenvo::datatable::MonsterSettingParam* param = table->GetParam(0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->waveNumber, 2);
  EXPECT_STREQ(param->areaName, "area01");
  ASSERT_EQ(param->requiredFlagCount, 1u);
  EXPECT_EQ(param->requiredFlags[0], 11);
  ASSERT_EQ(param->forbiddenFlagCount, 2u);
  EXPECT_EQ(param->forbiddenFlags[1], 13);
  ASSERT_EQ(param->environmentIdCount, 2u);
  EXPECT_EQ(param->environmentIds[1], 5);
  EXPECT_EQ(param->levelMin, 4);
  EXPECT_EQ(param->levelMax, 6);
}

// The face table's finders: a chara's own row first, else the last row of any chara; eyelid
// attach rows by pose, else the last any-pose row of the side; mouth poses by row.
TEST(FaceAnimeTable, FindersPreferTheCharaAndFallBackToTheLastRowOfAnyone) {
  using tenvo::datatable::FaceAnimeTable;
  const uint16_t any = tenvo::datatable::kFaceAnyChara;
  // The key at 8 is what the search compares together with the character, and the command at 16
  // tells the test which row answered.
  auto face = [](uint16_t chr, const char* key, const char* command) {
    return Row().U16(0, chr).Str(8, key).Str(16, command);
  };
  auto preset = [](uint16_t chr, uint8_t p, uint8_t lid) { return Row().U16(0, chr).U8(2, p).U8(3, lid).U8(4, 7).U8(5, 2); };
  auto scale = [](uint16_t chr, uint8_t p, float value) { return Row().U16(0, chr).U8(2, p).F32(4, value); };
  // Pose and id are signed but are written through unsigned setters, so -1 is stored as 0xFF and
  // 0xFFFF. The finders must read them back as signed: pose -1 stands for any pose.
  auto attach = [](int8_t pose, uint8_t side, int16_t id, std::vector<uint64_t> detach, const char* function) {
    return Row()
        .U8(0, static_cast<uint8_t>(pose))
        .U8(1, side)
        .U16(2, static_cast<uint16_t>(id))
        .U16Array(8, 16, detach)
        .Str(24, function);
  };
  // The row order is chosen to catch a plain last-match search. For autoE1 the row of character 5
  // lies between two general rows, and the exact eyelid row for pose 3 lies between two any-pose
  // rows, so each must win although a general match follows it.
  auto table = table_test::BuildTable<FaceAnimeTable>(TableBytes({
      {"FaceAnimeData",
       24,
       {face(any, "autoE1", "any1"), face(5, "autoE1", "own"), face(any, "autoE1", "any2"), face(any, "autoL1", "lid")},
       {}},
      {"EyePresetData", 6, {preset(any, 1, 30), preset(3, 1, 31), preset(any, 2, 32)}, {}},
      {"EyeScaleData", 8, {scale(any, 0, 1.5f), scale(4, 0, 0.75f)}, {}},
      {"EyeAttachData",
       32,
       {attach(-1, 0, 201, {}, "anyA"), attach(3, 0, 202, {201, 205}, "exact"), attach(-1, 0, 203, {}, "anyB"),
        attach(3, 1, -1, {202}, "right")},
       {}},
      {"EyeModifyAttachData", 32, {attach(2, 0, 210, {}, "m0"), attach(2, 1, 211, {}, "m1")}, {}},
      {"MouthPatternMap", 2, {Row().U16(0, 0), Row().U16(0, 4), Row().U16(0, 9)}, {}},
  }));
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->FindFaceAnime(5, "autoE1")->command, "own");
  EXPECT_STREQ(table->FindFaceAnime(6, "autoE1")->command, "any2");
  // The fallback is decided per key: character 5 has a row of its own for autoE1 but none for
  // autoL1, so the general row is used.
  EXPECT_STREQ(table->FindFaceAnime(5, "autoL1")->command, "lid");
  EXPECT_EQ(table->FindFaceAnime(5, "autoE2"), nullptr);
  EXPECT_EQ(table->FindFaceAnime(5, nullptr), nullptr);

  EXPECT_EQ(table->FindEyePreset(3, 1)->eyelidPose, 31);
  EXPECT_EQ(table->FindEyePreset(9, 1)->eyelidPose, 30);
  EXPECT_EQ(table->FindEyePreset(9, 2)->eyebrowPose, 7);
  EXPECT_EQ(table->FindEyePreset(9, 3), nullptr);
  // Only the rows for any character are counted. The row of character 3 is left out, giving 2 of
  // 3.
  EXPECT_EQ(table->CountAnyCharaEyePresets(), 2u);
  EXPECT_FLOAT_EQ(table->FindEyeScale(4, 0)->scale, 0.75f);
  EXPECT_FLOAT_EQ(table->FindEyeScale(2, 0)->scale, 1.5f);
  EXPECT_EQ(table->FindEyeScale(2, 1), nullptr);
  EXPECT_EQ(table->CountAnyCharaEyeScales(), 1u);

  const tenvo::datatable::EyeAttachData* exact = table->FindEyeAttach(3, 0);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->attachId, 202);
  ASSERT_EQ(exact->detachCount, 2u);
  EXPECT_EQ(exact->detachIds[1], 205);
  EXPECT_STREQ(exact->function, "exact");
  EXPECT_STREQ(table->FindEyeAttach(4, 0)->function, "anyB");
  // Side 1 has a row for pose 3 only. The any-pose rows belong to side 0 and are not borrowed for
  // the other side.
  EXPECT_EQ(table->FindEyeAttach(4, 1), nullptr);
  EXPECT_EQ(table->FindEyeAttach(3, 1)->attachId, -1);
  EXPECT_EQ(table->FindEyeModifyAttach(2, 1)->attachId, 211);
  EXPECT_EQ(table->FindEyeModifyAttach(3, 1), nullptr);
  EXPECT_EQ(table->GetEyeModifyAttachCount(), 2u);

  ASSERT_EQ(table->GetMouthPatternCount(), 3u);
  // The argument is a row position, not a pattern value: position 2 is the third row, which holds
  // 9.
  EXPECT_EQ(table->GetMouthFrameOffset(2), 9);

  // A table without its sections finds nothing.
  auto empty = table_test::BuildTable<FaceAnimeTable>(TableBytes({{"Other", 4, {Row().U32(0, 1)}, {}}}));
  // Loading succeeds without any of the known sections, so callers must be ready for null results
  // and zero counts from a valid table.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->FindFaceAnime(any, "autoE1"), nullptr);
  EXPECT_EQ(empty->FindEyeAttach(-1, 0), nullptr);
  EXPECT_EQ(empty->GetMouthPatternCount(), 0u);
}

// Popup-face rows: the row of the id, else the last default row seen; every column read where the
// file puts it; rows too short for the columns refused.
TEST(PopupFaceTable, RowsAreFoundByIdOrTheLastDefaultAndReadWhole) {
  using tenvo::datatable::PopupFaceParam;
  using tenvo::datatable::PopupFaceTable;
  auto row = [](uint16_t id, const char* node) { return Row().U16(0, id).Str(8, node).Str(16, "wait"); };
  Row own = row(4, "own");
  const float columns[] = {0.25f, 0.5f, 10.0f, 20.0f, 1.5f, 30.0f, 40.0f, 50.0f, 60.0f, 2.5f, 35.0f, 70.0f};
  // Twelve floats from 24 to 68 fill the row exactly up to its 72 bytes. All values differ, so two
  // swapped columns cannot cancel out.
  for (uint32_t i = 0; i < 12; ++i) own.F32(24 + 4 * i, columns[i]);
  auto table = table_test::BuildTable<PopupFaceTable>(
      TableBytes({{"PopupFaceParam", 72, {row(0xFFFF, "first"), own, row(0xFFFF, "last")}, {}}}));
  ASSERT_NE(table, nullptr);
  const PopupFaceParam* found = table->FindParam(4);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->nodeName, "own");
  EXPECT_STREQ(found->idleClip, "wait");
  const float read[] = {found->heightOffsetA,         found->heightOffsetB,       found->yaw1,
                        found->yaw2,                  found->popupCameraDistance, found->popupFieldOfView,
                        found->yaw3,                  found->yaw4,                found->alternativeYawA,
                        found->subtitleCameraDistance, found->subtitleFieldOfView, found->alternativeYawB};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(read[i], columns[i]) << "byte " << 24 + 4 * i;
  // An unknown id gets the last of the two 0xFFFF rows. The search for id 4 passes over both
  // defaults, even though one stands before its row and one after.
  EXPECT_STREQ(table->FindParam(5)->nodeName, "last");

  auto noDefault = table_test::BuildTable<PopupFaceTable>(TableBytes({{"PopupFaceParam", 72, {row(4, "own")}, {}}}));
  ASSERT_NE(noDefault, nullptr);
  EXPECT_EQ(noDefault->FindParam(5), nullptr);

  test::OutputCapture capture;
  // A row of 24 bytes has room for the id and both strings but for none of the float columns, so
  // the whole table is refused.
  EXPECT_EQ(table_test::BuildTable<PopupFaceTable>(TableBytes({{"PopupFaceParam", 24, {row(4, "own")}, {}}})), nullptr);
  EXPECT_NE(capture.Debugger().find("PopupFaceParam"), std::string::npos);
}

}  // namespace
}  // namespace datatable_chara_test
