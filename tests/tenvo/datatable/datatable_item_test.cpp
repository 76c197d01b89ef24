// The item, orbment and shop tables: items sorted by id at build with their skill records in file
// order, the tab rules, orbment slot lines and element colours, and shops that include shops.
#include "datatable/items/datatable_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datatable/items/datatable_item_orbment.h"
#include "datatable/items/datatable_shop.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"
#include "tools/table_writer/table_writer_shop.h"

namespace datatable_item_test {
namespace {

using table_test::Row;
using table_test::Section;
using table_test::TableBytes;
using tenvo::datatable::ItemSkillParam;
using tenvo::datatable::ItemTable;
using tenvo::datatable::ItemTableData;
using tenvo::datatable::SkillParam;
using tenvo::datatable::SkillTable;

// Builds an item row with id at 0, letters at 8, category 11 at 24, sub-category 8 at 25 and the
// name at 200. The "DR" at 16 reads back as attributes 0x21. An effect of 0 writes nothing at 44,
// so such an item depends on its letters alone to earn a skill record.
Row ItemRow(uint32_t id, const char* letters, uint16_t effect = 0) {
  Row row;
  row.U32(0, id).Flags(8, letters).Flags(16, "DR").U8(24, 11).U8(25, 8).Str(200, "item " + std::to_string(id));
  if (effect != 0) row.U16(44, effect);
  return row;
}

// A skill table whose "SkillParam" rows are (id, stiffness time).
std::unique_ptr<SkillTable> Skills(const std::vector<std::pair<uint16_t, uint16_t>>& rows) {
  std::vector<Row> out;
  for (const auto& [id, value] : rows) {
    Row row;
    // Offset 134 is where the skill row keeps its stiffness time; the item records later read it
    // back as 777.
    row.U16(0, id).U16(134, value);
    out.push_back(row);
  }
  return table_test::BuildTable<SkillTable>(TableBytes({{"SkillParam", sizeof(SkillParam), out, {}}}));
}

// Builds the table by hand because ItemTable::Build takes the skill table as an extra argument.
// The table is given a copy of the bytes from vrx::AllocateMemory, since the local vector is gone
// once this returns. A refused build gives null, which callers can test for.
std::unique_ptr<ItemTable> BuildItems(const std::vector<Section>& sections, const SkillTable* skills) {
  const std::vector<uint8_t> bytes = TableBytes(sections);
  void* image = vrx::AllocateMemory(bytes.size());
  std::memcpy(image, bytes.data(), bytes.size());
  auto table = std::make_unique<ItemTable>(image, bytes.size());
  if (!table->Build("table/t_item.tbl", skills)) return nullptr;
  return table;
}

TEST(ItemTable, RowsAreSortedByIdAndSkillRecordsFollowTheFileOrder) {
  // Skill 63 comes first and skill 64 appears twice with different values, so the test can tell a
  // lookup by id from taking the first row, and the first duplicate from the last.
  auto skills = Skills({{63, 1}, {64, 777}, {64, 888}});
  ASSERT_NE(skills, nullptr);
  Row effectOnly = ItemRow(20, "", 5);
  // Each value differs from the others so that a swapped column shows up: element at 30, target
  // shape at 32, a float at 36, range radius at 40, icon at 28, value a of the first effect at 48
  // and the help text at 208.
  effectOnly.U8(30, 3).U16(32, 0x101).F32(36, 1.5f).F32(40, 7.0f).U16(28, 99).I32(48, -4).Str(208, "help");
  // The item rows come after another section: the build uses the section it found.
  auto table = BuildItems({{"ItemKindParam2", 16, {Row().I32(0, 4).Str(8, "kind")}, {}},
                           {"ItemTableData",
                            sizeof(ItemTableData),
                            {ItemRow(30, "M"), ItemRow(5, "T"), effectOnly, ItemRow(10, "BF")},
                            {}}},
                          skills.get());
  ASSERT_NE(table, nullptr);

  // The file order is 30, 5, 20, 10, so the ascending order can come only from the build.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < table->GetItemCount(); ++i) order.push_back(table->GetItem(i).id);
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 10, 20, 30}));
  // The name is checked along with the id because sorting must move whole rows: an id paired with
  // another row's name would still pass a check of the id alone.
  for (uint32_t id : {5u, 10u, 20u, 30u}) {
    ASSERT_NE(table->FindItem(id), nullptr) << id;
    EXPECT_EQ(table->FindItem(id)->id, id);
    EXPECT_STREQ(table->FindItem(id)->name, ("item " + std::to_string(id)).c_str());
  }
  // Id 6 falls between the existing 5 and 10, so a miss must give null and not the nearest row.
  EXPECT_EQ(table->FindItem(6), nullptr);
  EXPECT_EQ(table->FindItem(10)->letters, 0x4000u | 0x100u);
  EXPECT_EQ(table->FindItem(10)->attributes, 0x21u);
  ASSERT_NE(table->FindKindParam(4), nullptr);
  EXPECT_STREQ(table->FindKindParam(4)->text, "kind");

  // Item 5 ('T' only, no effect) has no record; the others are numbered in file order.
  const vrx::Array<ItemSkillParam>& records = table->GetItemSkills();
  ASSERT_EQ(records.GetCount(), 3u);
  // Read in file order, 30, 5, 20, 10 leaves 30, 20, 10 once item 5 is passed over. Numbering
  // after the sort would have given 10, 20, 30.
  const uint64_t expectedItems[] = {30, 20, 10};
  for (uint32_t i = 0; i < 3; ++i) {
    const SkillParam& skill = records[i].skill;
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].itemId, expectedItems[i]);
    // Ids run from 1100 without gaps: item 30 gets 1100, item 20 gets 1101 and item 10 gets 1102.
    // The item without a record uses up no number.
    EXPECT_EQ(skill.id, 1100 + i);
    EXPECT_EQ(skill.chrId, 0xFFFF);
    EXPECT_EQ(skill.kind, 6);
    EXPECT_EQ(skill.useFlags, 3u);
    EXPECT_EQ(skill.stiffnessTime, 777);  // the first row of skill 64
  }
  // Record 1 belongs to item 20, which has no letters. It exists because of its effect, and its
  // fields are the ones set by hand in the item row.
  const SkillParam& fromEffect = records[1].skill;
  EXPECT_EQ(fromEffect.letters, 0u);
  EXPECT_EQ(fromEffect.element, 3);
  EXPECT_EQ(fromEffect.targetShape, 0x101);
  EXPECT_EQ(fromEffect.value36, 1.5f);
  EXPECT_EQ(fromEffect.rangeRadius, 7.0f);
  EXPECT_EQ(fromEffect.effects[0].id, 5);
  EXPECT_EQ(fromEffect.effects[0].a, -4);
  EXPECT_EQ(fromEffect.icon, 99);
  EXPECT_STREQ(fromEffect.name, "item 20");
  EXPECT_STREQ(fromEffect.help, "help");
  EXPECT_EQ(fromEffect.string144, nullptr);
  EXPECT_EQ(records[0].skill.letters, 0x8000u);
}

TEST(ItemTable, WithoutSkill64TheRecordsTakeZeroAfterOneMessage) {
  auto noSkill64 = Skills({{63, 5}});
  ASSERT_NE(noSkill64, nullptr);
  const std::vector<Section> items = {
      {"ItemTableData", sizeof(ItemTableData), {ItemRow(1, "B"), ItemRow(2, "M"), ItemRow(3, "")}, {}}};
  // The null needs a variable of pointer type: a bare nullptr beside a SkillTable pointer would
  // give the braced list two different element types, and the loop would not compile.
  const SkillTable* noTable = nullptr;
  for (const SkillTable* skills : {noTable, static_cast<const SkillTable*>(noSkill64.get())}) {
    // A new capture for each round keeps the count of messages to a single build.
    test::OutputCapture capture;
    auto table = BuildItems(items, skills);
    ASSERT_NE(table, nullptr);
    // Items 1 and 2 have record-earning letters, while item 3 has neither letters nor an effect.
    // Two records therefore need the missing value, yet one message is expected.
    ASSERT_EQ(table->GetItemSkills().GetCount(), 2u);
    EXPECT_EQ(table->GetItemSkills()[1].skill.stiffnessTime, 0);
    const std::string log = capture.Debugger();
    // The second search starts just past the first hit, so it finds a repeat of the message. Had
    // the first search failed, npos + 1 wraps to 0 and the whole log is searched again.
    const size_t first = log.find("skill 64 is missing");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("skill 64 is missing", first + 1), std::string::npos) << log;
  }
  // A skill section whose rows are too short to hold the value is refused by the skill table's
  // build, so the items never read it and see no table.
  test::OutputCapture capture;
  // The value takes bytes 134 and 135, so a 128-byte row ends before it although the id still
  // fits.
  EXPECT_EQ(table_test::BuildTable<SkillTable>(TableBytes({{"SkillParam", 128, {Row().U16(0, 64)}, {}}})), nullptr);
}

// MakeSkillParam fills a caller's record for one item and reports whether it could. Item 1 has its
// first effect at 44, item 2 has only a later one at 60, and item 3 does not exist.
TEST(ItemTable, MakeSkillParamNeedsTheFirstEffect) {
  Row first = ItemRow(1, "", 7);
  first.U8(30, 2).I32(56, 9);
  Row laterOnly = ItemRow(2, "");
  laterOnly.U16(60, 7);
  auto table = BuildItems({{"ItemTableData", sizeof(ItemTableData), {first, laterOnly}, {}}}, nullptr);
  ASSERT_NE(table, nullptr);
  SkillParam out;
  // The 0xAB fill exposes both kinds of mistake: a failed call must leave the id at 0xABAB, and a
  // successful one must overwrite fields it has no value for, such as the stiffness time and the
  // name.
  std::memset(&out, 0xAB, sizeof out);
  EXPECT_FALSE(table->MakeSkillParam(2, out));
  EXPECT_FALSE(table->MakeSkillParam(3, out));
  EXPECT_EQ(out.id, 0xABAB);
  ASSERT_TRUE(table->MakeSkillParam(1, out));
  // The result differs from the records made at build: the skill id is the item's own id instead
  // of 1100 and up, chrId is 0 instead of 0xFFFF, and kind is 10 instead of 6.
  EXPECT_EQ(out.id, 1);
  EXPECT_EQ(out.chrId, 0);
  EXPECT_EQ(out.letters, 0u);
  EXPECT_EQ(out.kind, 10);
  EXPECT_EQ(out.element, 2);
  EXPECT_EQ(out.effects[0].id, 7);
  EXPECT_EQ(out.effects[0].c, 9);  // value c of the first effect
  EXPECT_EQ(out.stiffnessTime, 0);
  // The item row does have a name, "item 1", but this call leaves the name null.
  EXPECT_EQ(out.name, nullptr);
}

TEST(ItemTable, TabsFollowCategoryThenSubCategory) {
  // Columns 24 and 25 are what both tab lookups depend on; the rest of the row plays no part here.
  auto item = [](uint32_t id, uint8_t category, uint8_t sub) {
    Row row;
    row.U32(0, id).U8(24, category).U8(25, sub);
    return row;
  };
  // A tab row is category, sub-category, tab. A shop tab row has no category, just sub-category
  // and tab.
  auto tab = [](int32_t category, int32_t sub, int32_t value) {
    return Row().I32(0, category).I32(4, sub).I32(8, value);
  };
  auto shopTab = [](int32_t sub, int32_t value) { return Row().I32(0, sub).I32(4, value); };
  auto table = BuildItems(
      {{"ItemTableData", sizeof(ItemTableData), {item(1, 11, 8), item(2, 11, 50), item(3, 99, 8), item(4, 12, 9)}, {}},
       {"ItemKindParam2", 16, {}, {}},
       {"ItemTabType", 12, {tab(12, 8, 40), tab(11, 0, 10), tab(13, 9, 41)}, {}},
       {"ItemShopTabType", 8, {shopTab(8, 3), shopTab(8, 4)}, {}}},
      nullptr);
  ASSERT_NE(table, nullptr);
  // The category acts as a gate: without a row for it the tab is 1. Past the gate, the first row
  // with the sub-category wins whatever its category. Item 4 (12, 9) passes through the row (12,
  // 8, 40) and then takes 41 from (13, 9, 41). Shop tabs look at the sub-category alone: 8 gives
  // 3, the first of its two rows, and an unlisted one gives 1.
  const struct {
    uint32_t id;
    int32_t tab;
    int32_t shopTab;
  } cases[] = {
      {0, 0, 0},   // no item
      {3, 1, 3},   // no row for its category, though a row has its sub-category
      {1, 40, 3},  // the first row with its sub-category, under another category
      {2, 10, 1},  // no sub-category row: the category row's tab
      {4, 41, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(table->GetItemTab(c.id), c.tab);
    EXPECT_EQ(table->GetShopTab(c.id), c.shopTab);
  }
}

TEST(ItemTable, HostileItemFilesAreRefused) {
  Row named;
  named.U32(0, 1).Str(200, "name");
  const std::vector<Section> items = {{"ItemTableData", sizeof(ItemTableData), {named}, {}}};
  const std::vector<uint8_t> whole = TableBytes(items);
  test::OutputCapture capture;
  // The name is the file's last string: cut by one byte it has no NUL.
  const std::vector<uint8_t> cut = TableBytes(items, table_test::Truncated(whole.size() - 1));
  // BuildItems starts from sections, so the shortened bytes have to be copied and built here
  // directly.
  void* image = vrx::AllocateMemory(cut.size());
  std::memcpy(image, cut.data(), cut.size());
  ItemTable table(image, cut.size());
  EXPECT_FALSE(table.Build("table/t_item.tbl", nullptr));
  // Rows shorter than an item row are refused before any is read.
  EXPECT_EQ(BuildItems({{"ItemTableData", 224, {Row().U32(0, 1)}, {}}}, nullptr), nullptr);
  // The refusal is expected to name the section concerned.
  EXPECT_NE(capture.Debugger().find("ItemTableData"), std::string::npos);
}

TEST(OrbmentTable, SlotLinesElementsAndColours) {
  // Slots of one character are numbered by their place among that character's rows. Character 1
  // owns file rows 0, 2, 3, 4 and 5, which become its slots 0 to 4.
  auto slot = [](int32_t chr, uint8_t line, uint8_t position) { return Row().I32(0, chr).U8(4, line).U8(5, position); };
  Row fire;
  // An element row holds the element at 0, the icon at 4, three colour bytes from 8 and the name
  // at 16.
  fire.U8(0, 2).U32(4, 77).U8(8, 255).U8(9, 0).U8(10, 51).Str(16, "fire");
  auto table = table_test::BuildTable<tenvo::datatable::OrbmentTable>(TableBytes({
      {"OrbmentSlotParam",
       32,
       {slot(1, 0, 0), slot(2, 0, 0), slot(1, 1, 1), slot(1, 2, 1), slot(1, 1, 2), slot(1, 2, 3)},
       {}},
      {"QuartzParam", 40, {Row().U16(0, 500).Flags(8, "SLx")}, {}},
      {"AttrData", 24, {fire}, {}},
  }));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->FindSlotParam(1, 4), nullptr);
  EXPECT_EQ(table->FindSlotParam(1, 3)->position, 2);
  EXPECT_EQ(table->FindSlotParam(1, 4)->position, 3);
  EXPECT_EQ(table->FindSlotParam(1, 5), nullptr);
  EXPECT_EQ(table->FindSlotParam(1, -1), nullptr);
  // Character 2 has a single row, so slot 1 is null even though further rows follow in the file.
  EXPECT_EQ(table->FindSlotParam(2, 1), nullptr);
  EXPECT_EQ(table->GetSlotLineIndex(1, 0), -1);  // the centre slot
  EXPECT_EQ(table->GetSlotLineIndex(1, 1), 0);   // first position: the centre
  EXPECT_EQ(table->GetSlotLineIndex(1, 3), 1);   // position 2 on line 1: the character's row 1
  EXPECT_EQ(table->GetSlotLineIndex(1, 4), -1);  // position 3 on line 2: no position 2 there
  EXPECT_EQ(table->GetSlotLineIndex(1, 9), -1);
  // The three letters set two bits between them.
  EXPECT_EQ(table->SlotRow<tenvo::datatable::QuartzParam>(1, 0).flags, 0x3u);

  EXPECT_EQ(table->GetAttrIconId(2), 77u);
  // An element without a row has icon 0, and further down its colour is white, so callers get a
  // usable value without checking.
  EXPECT_EQ(table->GetAttrIconId(3), 0u);
  ASSERT_NE(table->FindAttrData(2), nullptr);
  EXPECT_STREQ(table->FindAttrData(2)->name, "fire");
  const tenvo::datatable::AttrColor colour = table->GetAttrColor(2);
  EXPECT_FLOAT_EQ(colour.red, 1.0f);
  EXPECT_FLOAT_EQ(colour.green, 0.0f);
  // Colour bytes are scaled by 255: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(colour.blue, 0.2f);
  const tenvo::datatable::AttrColor white = table->GetAttrColor(9);
  EXPECT_EQ(white.red, 1.0f);
  EXPECT_EQ(white.green, 1.0f);
  EXPECT_EQ(white.blue, 1.0f);
}

// Joins the collected goods into one string, with a space after each number, so that both their
// order and their count can be compared at once. A shop without goods gives an empty string.
std::string Goods(const tenvo::datatable::ShopTable& table, uint16_t shop) {
  vrx::Array<const tenvo::datatable::ShopItem*> items;
  table.CollectShopItems(items, shop);
  std::string out;
  for (const tenvo::datatable::ShopItem* item : items) out += std::to_string(item->item) + " ";
  return out;
}

TEST(ShopTable, IncludedShopsExpandInPlaceAndCyclesStop) {
  // Kind 5 at offset 36 turns the item column into the number of a shop to include, so good(1, 2,
  // 5) puts shop 2's goods into shop 1.
  auto good = [](uint16_t shop, uint16_t item, uint8_t kind = 0) { return Row().U16(0, shop).U16(2, item).U8(36, kind); };
  const tools::table::shop::Camera camera{{1.0f, 2.0f, 3.0f}, {10.0f, 20.0f, 30.0f}, 4.0f, 50.0f};
  auto table = table_test::BuildTable<tenvo::datatable::ShopTable>(TableBytes({
      {"ShopInfo",
       tools::table::shop::kInfoRowSize,
       {tools::table::shop::InfoCamera(Row().U16(0, 1).Str(8, "general").Flags(24, "C"), camera)},
       {}},
      {"ShopItem",
       40,
       {good(1, 100), good(1, 2, 5), good(2, 200), good(1, 101), good(2, 201), good(3, 300), good(3, 4, 5),
        good(4, 400), good(4, 3, 5), good(5, 5, 5), good(5, 500)},
       {}},
      {"ShopTypeDesc", 24, {Row().U16(0, 7).Flags(8, "EKM")}, {}},
  }));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->FindShopInfo(1), nullptr);
  EXPECT_STREQ(table->FindShopInfo(1)->name, "general");
  EXPECT_EQ(table->FindShopInfo(1)->flags, 1u);
  // The camera the writer puts into the row is the one the row gives.
  const tenvo::datatable::ShopInfo& info = *table->FindShopInfo(1);
  EXPECT_EQ(std::vector<float>(info.cameraPosition, info.cameraPosition + 3), std::vector<float>({1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(std::vector<float>(info.cameraRotation, info.cameraRotation + 3), std::vector<float>({10.0f, 20.0f, 30.0f}));
  EXPECT_EQ(info.cameraDistance, 4.0f);
  EXPECT_EQ(info.cameraFov, 50.0f);
  EXPECT_EQ(table->FindShopTypeDesc(7)->flags, 0x15u);
  // Shop 1 gives 100, then all of shop 2 (200, 201), then 101. Shop 2's rows are split around 101
  // in the file, which makes no difference.
  EXPECT_EQ(Goods(*table, 1), "100 200 201 101 ");
  EXPECT_EQ(Goods(*table, 9), "");

  test::OutputCapture capture;
  // Shop 3 gives 300 and opens 4, which gives 400 and then meets 3 still open and skips it. In
  // shop 5 the skipped row comes first, which shows that the rows after it are still collected.
  EXPECT_EQ(Goods(*table, 3), "300 400 ");  // 3 includes 4, which includes 3 again
  EXPECT_EQ(Goods(*table, 5), "500 ");      // 5 includes itself
  EXPECT_NE(capture.Debugger().find("shop 3 includes itself"), std::string::npos) << capture.Debugger();
  EXPECT_NE(capture.Debugger().find("shop 5 includes itself"), std::string::npos);
}

TEST(ShopTable, RowsReadEveryFieldAtItsPlace) {
  namespace shop = tools::table::shop;
  Row info = shop::InfoRow(4, "arms", 9, 85);
  info.U8(shop::kInfoExchangeTable, 3).U32(shop::kInfoCloseVoice, 70001);
  Row conv = Row().U16(0, 3);
  // Rates 10 to 17 fill offsets 4 to 32, so the last one, rates[7], must read 17.
  for (uint32_t kind = 0; kind < 8; ++kind) conv.F32(4 + 4 * kind, 10.0f + static_cast<float>(kind));
  auto table = table_test::BuildTable<tenvo::datatable::ShopTable>(TableBytes({
      {"ShopInfo", shop::kInfoRowSize, {info}, {}},
      {"ShopItem", shop::kItemRowSize, {shop::ItemRow(4, 10, 6, 2, {52, 0}, {53}), shop::ItemRow(4, 11, 0, 0)}, {}},
      {"ShopTypeDesc", shop::kTypeRowSize, {shop::TypeRow(9, {1, 2, 0, 3})}, {}},
      {"ShopConv", shop::kConvRowSize, {conv}, {}},
      {"TradeItem", shop::kTradeRowSize, {shop::TradeRow(10, {{5, 3}, {6, 1}}), shop::TradeRow(12, {{7, 2}})}, {}},
      {"CharaSettingInfo", shop::kSettingRowSize, {Row().U16(0, 2).F32(4, 1.5f).F32(16, 90.0f)}, {}},
      {"CharaArrange",
       shop::kArrangeRowSize,
       {Row().U16(0, 1).U32(4, 8).Str(8, "AniShopWave").Str(16, "#F1").F32(24, 0.5f).Flags(40, "D").F32(52, 12.0f)},
       {}},
  }));
  ASSERT_NE(table, nullptr);
  const tenvo::datatable::ShopInfo* row = table->FindShopInfo(4);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->type, 9);
  EXPECT_EQ(row->exchangeTable, 3);
  EXPECT_EQ(row->priceRate, 85);
  EXPECT_EQ(row->closeVoice, 70001u);
  const tenvo::datatable::ShopItem& item = table->GetShopItem(0);
  EXPECT_EQ(item.tab, 6);
  EXPECT_EQ(item.mode, 2);
  // The list {52, 0} counts as two flags: a zero entry does not end it.
  ASSERT_EQ(item.requiredFlagCount, 2u);
  EXPECT_EQ(item.requiredFlags[0], 52);
  ASSERT_EQ(item.excludingFlagCount, 1u);
  EXPECT_EQ(item.excludingFlags[0], 53);
  EXPECT_EQ(table->GetShopItem(1).requiredFlagCount, 0u);
  const tenvo::datatable::ShopTypeDesc* type = table->FindShopTypeDesc(9);
  ASSERT_NE(type, nullptr);
  // Four tabs were written and the remaining three of the seven read as zero.
  EXPECT_EQ(std::vector<int>(type->tabs, type->tabs + 7), std::vector<int>({1, 2, 0, 3, 0, 0, 0}));
  ASSERT_NE(table->FindShopConv(3), nullptr);
  EXPECT_EQ(table->FindShopConv(3)->rates[7], 17.0f);
  EXPECT_EQ(table->FindShopConv(4), nullptr);
  const tenvo::datatable::TradeItem* trade = table->FindTradeItem(12);
  ASSERT_NE(trade, nullptr);
  EXPECT_EQ(trade->materials[0].item, 7u);
  // The count covers the materials in use: one for item 12 and two for item 10.
  EXPECT_EQ(tenvo::datatable::CountTradeMaterials(*trade), 1u);
  EXPECT_EQ(tenvo::datatable::CountTradeMaterials(*table->FindTradeItem(10)), 2u);
  EXPECT_EQ(table->FindTradeItem(11), nullptr);
  ASSERT_EQ(table->GetCharaSettingCount(), 1u);
  EXPECT_EQ(table->GetCharaSetting(0).pattern, 2);
  EXPECT_EQ(table->GetCharaSetting(0).position[0], 1.5f);
  EXPECT_EQ(table->GetCharaSetting(0).yaw, 90.0f);
  // An arrangement is found by both numbers together; (1, 9) shares the first with this row and
  // still gives null.
  const tenvo::datatable::CharaArrange* arrange = table->FindCharaArrange(1, 8);
  ASSERT_NE(arrange, nullptr);
  EXPECT_STREQ(arrange->animation, "AniShopWave");
  EXPECT_STREQ(arrange->faceTags, "#F1");
  EXPECT_EQ(arrange->offset[0], 0.5f);
  EXPECT_EQ(arrange->flags, tenvo::datatable::CharaArrange::kLookAngles);
  EXPECT_EQ(arrange->lookPitch, 12.0f);
  EXPECT_EQ(table->FindCharaArrange(1, 9), nullptr);
}

TEST(ShopTable, DeepInclusionChainsStop) {
  std::vector<Row> goods;
  // Shops 1 to 40 each include the next, and 41 holds the one real item. No shop repeats, so the
  // check for a shop including itself cannot be what stops the walk.
  for (uint16_t shop = 1; shop <= 40; ++shop) goods.push_back(Row().U16(0, shop).U16(2, shop + 1).U8(36, 5));
  goods.push_back(Row().U16(0, 41).U16(2, 999));
  auto table = table_test::BuildTable<tenvo::datatable::ShopTable>(TableBytes({{"ShopItem", 40, goods, {}}}));
  ASSERT_NE(table, nullptr);
  test::OutputCapture capture;
  // From shop 30 the item is 11 inclusions away and is found; from shop 1 it is 40 away, past the
  // depth limit, so the list stays empty and a message is logged.
  EXPECT_EQ(Goods(*table, 30), "999 ");
  EXPECT_EQ(Goods(*table, 1), "");
  EXPECT_NE(capture.Debugger().find("included too deeply"), std::string::npos);
}

}  // namespace
}  // namespace datatable_item_test
