// The monster page's record panel: the rows built once (places, icons, colours), and a record
// filled for a recorded and an unrecorded monster: numbers as a battle sets the monster up,
// weakness gauges, resistance marks, drops and memo; a layout lacking a block skips only it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_battle_note.h"
#include "savedata/savedata_manager.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_battle_record_test {
namespace {

using table_test::Row;
using tenvo::notemenu::BattleNote;
using namespace notemenu_test;

// A monster row: kind, base level, experience base and per-level, HP base and per-level, hit,
// avoid, resistances, weaknesses, sepith and drops.
struct Monster {
  std::string name;
  // Kind 1 makes the row a monster's; the Statue of the numbers test uses 0 to get a row that is
  // not one.
  uint8_t kind = 1;
  uint8_t level = 10;
  int32_t hit = 90;
  int32_t avoid = -4;
  std::vector<uint8_t> resistances;
  std::vector<uint16_t> weaknesses;
  std::vector<uint8_t> sepith;
  // Item ids for the two drop rows; 0 stands for no drop and leaves its row hidden.
  uint32_t drops[2] = {0, 0};
  std::string shownName;
};

// A monster with the defaults above and no shown name, for tests that care about one or two values
// and set just those.
Monster Named(const char* name) {
  Monster m;
  m.name = name;
  return m;
}

Row MonsterRow(const Monster& m) {
  Row row;
  // Experience is 5 plus 2.5 per level and HP 100 plus 10 per level, which the numbers test works
  // out for the levels 10 and 100.
  row.Str(0, m.name).U8(16, m.kind).U8(216, m.level).I32(220, 5).F32(224, 2.5f).I32(228, 100).F32(232, 10.0f);
  row.I32(320, m.hit).I32(324, m.avoid).Str(400, m.shownName);
  // The three lists are written byte by byte at fixed places, so their lengths matter: 14 bytes
  // lie between the resistances at 336 and the weaknesses at 350, and 14 more, or seven 16-bit
  // values, before the sepith at 364. Weakness 3, for example, lands at 356. A longer list would
  // run into the next one.
  for (size_t i = 0; i < m.resistances.size(); ++i) row.U8(static_cast<uint32_t>(336 + i), m.resistances[i]);
  for (size_t i = 0; i < m.weaknesses.size(); ++i) row.U16(static_cast<uint32_t>(350 + 2 * i), m.weaknesses[i]);
  for (size_t i = 0; i < m.sepith.size(); ++i) row.U8(static_cast<uint32_t>(364 + i), m.sepith[i]);
  row.U32(380, m.drops[0]).U32(388, m.drops[1]);
  return row;
}

// Tests the page without a notebook or frames. A test loads the tables, calls Build to create the
// layout and its copied rows, and then FillRecord to put one monster's values into them; the
// results are read back from the layout items by path.
class BattleRecordTest : public NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    // The item manager is a member of the fixture but is reached through a global instance, so
    // DestroyPages has to take it out again before the member goes.
    tenvo::item::Manager::SetInstance(&items_);
    // The battle levels are global and one test changes them. Resetting them here and in
    // DestroyPages keeps the HP of one test from depending on another.
    CurrentLevels() = tenvo::battle::BattleLevelRows{};
    // Sixteen by thirty-two cells of 48 pixels make 512 icons, enough for the highest cell asked
    // for below, 325.
    WriteTexture("icons", 48 * 16, 48 * 32);
    icons_ = vrx::ResourceCache::GetInstance()->LoadTexture("icons", 0);
    ASSERT_NE(icons_, nullptr);
    ui_.SetIconSlot(0, icons_, 48.0f);
  }
  // Takes things down in reverse of their use: the page first, then the layouts it released, then
  // the icon slot, and after that the texture the slot pointed to. Releasing the texture earlier
  // would leave the slot and the sprites with a texture already given back.
  void DestroyPages() override {
    note_.reset();
    ui_.DestroyReleasedLayouts();
    ui_.SetIconSlot(0, nullptr, 0.0f);
    if (icons_ != nullptr) vrx::ResourceCache::GetInstance()->Release(icons_);
    icons_ = nullptr;
    tenvo::item::Manager::SetInstance(nullptr);
    CurrentLevels() = tenvo::battle::BattleLevelRows{};
  }
  // Returns a reference, so assigning to the result changes the global levels that the page reads.
  static tenvo::battle::BattleLevelRows& CurrentLevels() { return tenvo::battle::CurrentBattleLevels(); }

  void LoadMonsters(const std::vector<Monster>& monsters) {
    std::vector<Row> rows;
    std::vector<Row> records;
    uint32_t index = 1;
    for (const Monster& m : monsters) {
      rows.push_back(MonsterRow(m));
      // The record number and the index are the same here because order plays no part in these
      // tests. The memo is built from the name, so a text from the wrong record shows up.
      records.push_back(Row().Str(0, m.name).I32(8, static_cast<int32_t>(index)).U32(12, index).Str(32, m.name + " memo"));
      ++index;
    }
    LoadSections(tenvo::datatable::kHolderStatus, {{"StatusParam", sizeof(tenvo::datatable::StatusParam), rows, {}}});
    LoadSections(tenvo::datatable::kHolderNoteMenu, {{"NoteMonsRecordData", 40, records, {}}});
    // Item 7 is the Horn with icon 42, item 9 the Shell with icon 43; a drop is checked through
    // both its name and its icon.
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                   {Row().U32(0, 7).U16(26, 42).Str(200, "Horn"), Row().U32(0, 9).U16(26, 43).Str(200, "Shell")}, {}}});
    std::vector<Row> attrs;
    // The first colour part differs by row, 50, 100, 150 and 200, so a gauge that took another
    // element's colour is noticed; the other two parts are the same throughout.
    for (uint8_t e = 1; e <= 4; ++e) attrs.push_back(Row().U8(0, e).U8(8, static_cast<uint8_t>(e * 50)).U8(9, 10).U8(10, 255));
    LoadSections(tenvo::datatable::kHolderOrbment, {{"AttrData", sizeof(tenvo::datatable::AttrData), attrs, {}}});
  }
  // The page on the layout with its record panel built.
  void Build(const BattleLayoutOptions& options = {}) {
    // The tables have to be loaded before this point, since the rows take their colours from them
    // while the panel is built.
    RegisterLayout("layout/note_battle.lay", BattleLayoutJson(options), BattleNote::kLayoutId);
    note_ = std::make_unique<BattleNote>(nullptr, -1);
    ASSERT_TRUE(note_->CreatePageLayout());
    note_->BuildRecordPanel();
  }
  // Walks the path one name at a time from the root, so "infos/numbers" looks for numbers below
  // the infos just found. The copied rows share child names such as icon and text, and the path is
  // what tells them apart. A missing step gives null, an empty path the root.
  vrx::ui::Item* Find(const char* path) {
    vrx::ui::Item* item = note_->GetLayout()->root;
    std::string rest = path;
    while (item != nullptr && !rest.empty()) {
      const size_t slash = rest.find('/');
      item = item->Find(rest.substr(0, slash).c_str(), 1, false);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return item;
  }
  int32_t NumberOf(const char* path) {
    auto* number = static_cast<vrx::ui::Number*>(Find(path));
    // -999 stands for a missing item and lies outside the values the tests expect, so the
    // comparison fails instead of crashing. The text of an existing item must start with a number,
    // as std::stoi throws otherwise.
    return number != nullptr ? std::stoi(number->text.CStr()) : -999;
  }
  vmath::Vector4 Cell(uint32_t cell) const { return ui_.GetIconCell(static_cast<int32_t>(cell), 0.0f, 0.0f); }
  // Compares x, y and z of the rectangle and leaves w out. The ASSERT ends just this helper, so a
  // missing item fails the test without a null access.
  static void ExpectRect(const vrx::ui::Item* item, const vmath::Vector4& rect) {
    ASSERT_NE(item, nullptr);
    const auto* sprite = static_cast<const vrx::ui::Sprite*>(item);
    EXPECT_FLOAT_EQ(sprite->textureRect.x, rect.x);
    EXPECT_FLOAT_EQ(sprite->textureRect.y, rect.y);
    EXPECT_FLOAT_EQ(sprite->textureRect.z, rect.z);
  }
  // Sets the flag in the save only; whether FillRecord treats the monster as recorded is told by
  // its own second argument.
  void Record(const char* name) {
    ASSERT_TRUE(save_->SetMonsterNoteFlag(name, 0));
  }

  tenvo::item::Manager items_;
  vrx::Texture* icons_ = nullptr;
  std::unique_ptr<BattleNote> note_;
};

TEST_F(BattleRecordTest, TheRowsAreCopiesPlacedByColumnAndLineWithTheirIconsAndColours) {
  LoadMonsters({Named("Beetle")});
  Build();
  const std::string base = "note_base/page_contents/infos/";
  // Weakness rows fill columns first, ailment rows lines first.
  const struct {
    const char* container;
    int32_t copy;
    float dx, dy;
  } places[] = {
      {"weak_elements", 0, 0, 0},   {"weak_elements", 1, 0, 40},   {"weak_elements", 2, 220, 0},
      {"weak_elements", 3, 220, 40}, {"bad_status", 0, 0, 0},       {"bad_status", 1, 220, 0},
      {"bad_status", 2, 0, 40},      {"bad_status", 11, 220, 200},
  };
  for (const auto& p : places) {
    const std::string container = base + p.container;
    vrx::ui::Item* rowTemplate = Find((container + "/template").c_str());
    vrx::ui::Item* copy = Find((container + "/item" + std::to_string(p.copy)).c_str());
    ASSERT_NE(copy, nullptr) << p.container << p.copy;
    EXPECT_FALSE(copy->IsHidden());
    EXPECT_FLOAT_EQ(copy->translation.current.x, rowTemplate->translation.current.x + p.dx) << p.container << p.copy;
    EXPECT_FLOAT_EQ(copy->translation.current.y, rowTemplate->translation.current.y + p.dy) << p.container << p.copy;
  }
  for (int i = 0; i < 4; ++i) {
    const std::string row = base + "weak_elements/item" + std::to_string(i);
    ExpectRect(Find((row + "/icon").c_str()), Cell(63 + static_cast<uint32_t>(i)));
    const vrx::ui::Item* gauge = Find((row + "/weak_gauge/gauge").c_str());
    // Row i takes the colour of attribute i + 1, so row 0 expects 50 / 255. The current, start and
    // target colours are each looked at in one part, as the gauge would change its colour if they
    // differed.
    EXPECT_FLOAT_EQ(gauge->color.current.x, static_cast<float>((i + 1) * 50) / 255.0f) << i;
    EXPECT_FLOAT_EQ(gauge->color.start.z, 1.0f);
    EXPECT_FLOAT_EQ(gauge->color.target.y, 10.0f / 255.0f);
  }
  ExpectRect(Find((base + "bad_status/item0/icon").c_str()), Cell(315));
  // The last ailment icon is 325, not 315 + 11, so the icons cannot be had by counting up from the
  // first row.
  ExpectRect(Find((base + "bad_status/item11/icon").c_str()), Cell(325));
  EXPECT_EQ(static_cast<vrx::ui::Text*>(Find((base + "bad_status/item1/text").c_str()))->strKeyHash, 0x5A4C6AF3u);
  // Sepith rows step along x with the sepith icons; item rows keep the template's hiddenness.
  vrx::ui::Item* sepith7 = Find((base + "drops/sepith/item7").c_str());
  // Eight steps starting at 10, each 48 wide, put the last one at 346.
  EXPECT_FLOAT_EQ(sepith7->translation.current.x, 10.0f + 7 * 48.0f);
  ExpectRect(Find((base + "drops/sepith/item7/icon").c_str()), Cell(119));
  vrx::ui::Item* item1 = Find((base + "drops/items/item1").c_str());
  // Building leaves the row hidden; it is filling a drop into it that shows it.
  EXPECT_TRUE(item1->IsHidden());
  EXPECT_FLOAT_EQ(item1->translation.current.y, 100.0f);
  // The ruled lines of the four base blocks.
  EXPECT_EQ(Find("note_base/base_parts/parameters")->children.GetCount(), 3u);
  // The counts include what the layout already had in the block, so they change with the layout
  // options as well as with the number of lines.
  EXPECT_EQ(Find("note_base/base_parts/bad_status")->children.GetCount(), 7u);
  EXPECT_EQ(Find("note_base/base_parts/memo")->children.GetCount(), 5u);
}

TEST_F(BattleRecordTest, GaugeFillsAndResistanceMarksFollowTheirBands) {
  const struct {
    int32_t percent;
    float fill;
  } gauges[] = {{0, 0.0f}, {50, 0.25f}, {100, 0.5f}, {200, 0.75f}, {300, 1.0f}, {400, 1.25f}};
  // The points lie on two lines that meet at 100: up to there the fill is percent / 200, above it
  // 0.5 + (percent - 100) / 400. So 200 gives 0.75 and 300 a full gauge, and 400 goes on to 1.25,
  // as the fill is not capped.
  for (const auto& g : gauges) EXPECT_FLOAT_EQ(BattleNote::WeakGaugeFill(g.percent), g.fill) << g.percent;
  const struct {
    int32_t resistance;
    uint32_t icon;
    bool strong;
  } marks[] = {{0, 312, false}, {1, 311, false}, {50, 311, false}, {51, 310, true}, {100, 310, true}, {101, 309, false}};
  // The values sit on both sides of the band edges: 0 alone, 1 to 50, 51 to 100, and above 100.
  // The strong mark belongs to the third band and not to the one above it.
  for (const auto& m : marks) {
    // Starts as the opposite of what is expected, so a call that left the flag unwritten would
    // fail.
    bool strong = !m.strong;
    EXPECT_EQ(BattleNote::ResistanceIcon(m.resistance, &strong), m.icon) << m.resistance;
    EXPECT_EQ(strong, m.strong) << m.resistance;
  }

  // Over a row: resistance index 2 on row 1, index 5 on row 2 (the table's order).
  Monster beetle = Named("Beetle");
  // Index 1 holds 1, index 2 holds 51 and index 5 holds 101, one value for each band above zero.
  // The ailment rows follow another order than the table, so these turn up on rows 10, 1 and 2.
  beetle.resistances = {0, 1, 51, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0};
  beetle.weaknesses = {0, 100, 200, 300};
  LoadMonsters({beetle});
  Build();
  Record("Beetle");
  note_->FillRecord("Beetle", true);
  const std::string base = "note_base/page_contents/infos/";
  auto* gauge = static_cast<vrx::ui::Sprite*>(Find((base + "weak_elements/item2/weak_gauge/gauge").c_str()));
  // Row 2 holds weakness 200, which gives 0.75; the gauge is filled along x and keeps its full
  // height.
  EXPECT_FLOAT_EQ(gauge->textureScale.current.x, 0.75f);
  EXPECT_FLOAT_EQ(gauge->textureScale.current.y, 1.0f);
  EXPECT_EQ(NumberOf((base + "weak_elements/item3/num").c_str()), 300);
  vrx::ui::Item* strong = Find((base + "bad_status/item1/valid").c_str());
  ExpectRect(strong, Cell(310));
  EXPECT_FLOAT_EQ(strong->color.current.x, 31.0f / 255.0f);
  EXPECT_FLOAT_EQ(strong->color.current.z, 112.0f / 255.0f);
  vrx::ui::Item* above = Find((base + "bad_status/item2/valid").c_str());
  ExpectRect(above, Cell(309));
  // Above 100 the mark keeps full red where the strong one is tinted, so the colour must follow
  // the band and not merely a high value.
  EXPECT_FLOAT_EQ(above->color.current.x, 1.0f);
  ExpectRect(Find((base + "bad_status/item10/valid").c_str()), Cell(311));  // index 1
  ExpectRect(Find((base + "bad_status/item0/valid").c_str()), Cell(312));
}

TEST_F(BattleRecordTest, TheNumbersAreThoseOfABattleAtTheMonstersLevel) {
  Monster beetle = Named("Beetle");
  beetle.shownName = "Horned Beetle";
  beetle.sepith = {3, 0};
  beetle.drops[0] = 7;
  beetle.drops[1] = 0;
  Monster statue = Named("Statue");
  // Everything but the kind equals the beetle's, so a difference in the numbers further down comes
  // from the kind.
  statue.kind = 0;
  LoadMonsters({beetle, statue});
  Build();
  Record("Beetle");
  Record("Statue");
  note_->FillRecord("Beetle", true);
  const std::string numbers = "note_base/page_contents/infos/numbers/";
  EXPECT_EQ(NumberOf((numbers + "base_level").c_str()), 10);
  EXPECT_EQ(NumberOf((numbers + "exp").c_str()), 30);  // floor(10 x 2.5) + 5
  EXPECT_EQ(NumberOf((numbers + "hp").c_str()), 200);  // 100 + 10 x 10
  EXPECT_EQ(NumberOf((numbers + "hit").c_str()), 90);
  EXPECT_EQ(NumberOf((numbers + "avoid").c_str()), -4);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find("note_base/page_contents/infos/display_name"))->GetText(),
               "Horned Beetle");
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find("note_base/page_contents/infos/memo/text"))->GetText(), "Beetle memo");
  // Drops: the one item row with its name and icon, the sepith counts.
  const std::string drops = "note_base/page_contents/infos/drops/";
  // Drop 7 fills the first row and shows it; the second drop is 0, so its row stays hidden.
  EXPECT_FALSE(Find((drops + "items/item0").c_str())->IsHidden());
  EXPECT_TRUE(Find((drops + "items/item1").c_str())->IsHidden());
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find((drops + "items/item0/text").c_str()))->GetText(), "Horn");
  ExpectRect(Find((drops + "items/item0/icon").c_str()), Cell(42));
  EXPECT_EQ(NumberOf((drops + "sepith/item0/num").c_str()), 3);
  EXPECT_EQ(NumberOf((drops + "sepith/item1/num").c_str()), 0);

  // The battle's level offset moves the parameters to level 100; the level shown stays.
  CurrentLevels().hasTurn = true;
  const int32_t turn[7] = {0, 100, 100, 100, 100, 100, 95};
  // The levels are read when a record is filled, so the beetle has to be filled again for them to
  // show.
  std::copy(std::begin(turn), std::end(turn), CurrentLevels().turn);
  note_->FillRecord("Beetle", true);
  EXPECT_EQ(NumberOf((numbers + "base_level").c_str()), 10);
  EXPECT_EQ(NumberOf((numbers + "hp").c_str()), 1100);  // 100 + 10 x 100
  // Experience still goes by level 10; at level 100 it would be 250 + 5, or 255.
  EXPECT_EQ(NumberOf((numbers + "exp").c_str()), 30);

  // A row that is not a monster's shows the constructed record.
  note_->FillRecord("Statue", true);
  EXPECT_EQ(NumberOf((numbers + "base_level").c_str()), 0);
  EXPECT_EQ(NumberOf((numbers + "hp").c_str()), 0);
  // With level 0 the formula leaves the base alone: floor(0 x 2.5) + 5.
  EXPECT_EQ(NumberOf((numbers + "exp").c_str()), 5);
}

TEST_F(BattleRecordTest, AnUnrecordedMonsterHidesThePanelsAndShowsThePlaceholderName) {
  LoadMonsters({Named("Beetle"), Named("Slime")});
  Build();
  Record("Beetle");
  note_->FillRecord("Beetle", true);
  const std::string infos = "note_base/page_contents/infos/";
  const int32_t hp = NumberOf((infos + "numbers/hp").c_str());
  // The second argument decides the look; Slime has a status row like the beetle's and is hidden
  // because it is passed as unrecorded.
  note_->FillRecord("Slime", false);
  for (const char* block : {"numbers", "weak_elements", "bad_status", "drops", "memo"}) {
    EXPECT_TRUE(Find((infos + block).c_str())->IsHidden()) << block;
  }
  EXPECT_TRUE(Find("note_base/page_contents/fixed_texts/change_visible")->IsHidden());
  EXPECT_EQ(static_cast<vrx::ui::Text*>(Find((infos + "display_name").c_str()))->strKeyHash, 0xD1EE01DDu);
  // The hidden numbers keep the previous monster's.
  EXPECT_EQ(NumberOf((infos + "numbers/hp").c_str()), hp);
  // Filling a recorded monster has to undo the hiding, since the same items serve one monster
  // after the other.
  note_->FillRecord("Beetle", true);
  EXPECT_FALSE(Find((infos + "numbers").c_str())->IsHidden());
  EXPECT_FALSE(Find("note_base/page_contents/fixed_texts/change_visible")->IsHidden());
  // A name without a status row changes nothing.
  note_->FillRecord("Ghost", false);
  // Passing false would hide the numbers if the call got that far; that they stay visible shows
  // that the missing row ends it first.
  EXPECT_FALSE(Find((infos + "numbers").c_str())->IsHidden());
}

TEST_F(BattleRecordTest, ALayoutWithoutABlocksTemplateLogsOnceAndFillsTheRest) {
  LoadMonsters({Named("Beetle")});
  // Messages from loading the tables are dropped here, so the count below covers the build and the
  // two fills.
  ClearLog();
  BattleLayoutOptions options;
  options.badStatusTemplate = false;
  Build(options);
  Record("Beetle");
  note_->FillRecord("Beetle", true);
  // The second fill is there for the count: the missing block may be reported when the panel is
  // built but not again with each record.
  note_->FillRecord("Beetle", true);
  EXPECT_EQ(CountLogged("BattleNote: layout item missing (template)"), 1);
  // The values outside the ailment block have to be filled in spite of the missing template, and
  // the weakness rows have to be built.
  EXPECT_EQ(NumberOf("note_base/page_contents/infos/numbers/base_level"), 10);
  EXPECT_NE(Find("note_base/page_contents/infos/weak_elements/item3"), nullptr);
}

}  // namespace
}  // namespace notemenu_battle_record_test
