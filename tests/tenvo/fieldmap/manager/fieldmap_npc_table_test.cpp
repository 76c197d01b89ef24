// The map's NPC table on the field bench (duplicate rows, rows that stop holding, the in-place
// flag, saved placements, repeated calls), the field item points, and drops: sepith counted at
// once, rewards that fly as drop items, launch sides, a single grant and the rewards of drops that
// cannot fly or are ended in flight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/objects/fieldmap_drop_item.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_staging.h"
#include "ui/message/ui_talk_guide.h"
#include "vrx/core/datatable/table_fixture.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace fieldmap_npc_table_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::DropItem;
using tenvo::fieldmap::LookPoint;
using tenvo::fieldmap::Manager;

// The name ties three things together: the field's current map, the NPC table file
// t_npc_npcmap.tbl and the map column of the field item rows. One expected log text spells the
// table name out, so a new name has to be changed there too.
constexpr char kMap[] = "npcmap";
// SetUp passes this array with a count of 1, so another entry here is not seen until that count is
// raised.
const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

// A row of the NPC table: id, home, the flags that must be set and must be clear, and the row its
// look point stands at.
struct Npc {
  // Tests fill this struct by position, so the order of the fields is part of each table below: in
  // {5, {1, 0, 0}, {}, {601}} the empty list is the required flags and 601 is a forbidden one.
  uint16_t id = 5;
  vmath::Vector3 home{0.0f, 0.0f, 0.0f};
  std::vector<uint64_t> required = {};
  std::vector<uint64_t> forbidden = {};
  // Id of another row in the same table. That row gives only the position, while the radius below
  // belongs to the row that names it.
  uint16_t lookPoint = 0;
  float lookPointRadius = 0.0f;
};

// The first argument of each call is a byte offset into NPCTableData, so a change in that struct's
// layout must be followed here. WriteNpcTable takes the row size from the struct itself.
table_test::Row NpcRow(const Npc& npc) {
  table_test::Row row;
  row.U16(0, npc.id).U16(4, npc.lookPoint).F32(44, npc.home.x).F32(48, npc.home.y).F32(52, npc.home.z);
  row.F32(64, 10.0f).F32(140, npc.lookPointRadius);
  // An empty list writes no array, and such a row holds whatever scenario flags are set.
  if (!npc.required.empty()) row.U16Array(16, 24, npc.required);
  if (!npc.forbidden.empty()) row.U16Array(32, 40, npc.forbidden);
  return row;
}

// The event manager as the NPC table asks it: its in-place flag.
bool gInPlace = false;
// The hook takes no captures and ignores its argument, so it can only answer from the global. That
// lets a test flip gInPlace between two ApplyNpcTable calls without installing anything again.
const tenvo::eventlink::Hooks kEventHooks = [] {
  tenvo::eventlink::Hooks hooks;
  hooks.npcInPlace = [](const void*) { return gInPlace; };
  return hooks;
}();
// Only the address matters: it is the key that Install and Uninstall share, and the hook above
// never looks at the value.
int gEventManager = 0;

// The item function of the drops: each call answers the next id of the list (0 past its end).
std::vector<int32_t> gItemIds;
// Goes back to 0 only in SetUp, so a second SpawnDrops in the same test carries on in the list
// where the first one stopped.
size_t gItemCall = 0;
// A full copy of the real link with one entry replaced, so the other script calls keep working. It
// has static storage because Manager::scriptLink points at it while a test runs.
Manager::ScriptLink gLink;
const Manager::ScriptLink* gRealLink = nullptr;

// Script, function name and arguments are ignored, so the "test.Drop" the tests pass selects
// nothing. With the list {40, 41} the first call answers 40, the second 41 and a third 0, and each
// of them reports success.
bool ItemFunction(vrx::script::Script*, const char*, const int32_t*, uint32_t, int32_t* result) {
  *result = gItemCall < gItemIds.size() ? gItemIds[gItemCall] : 0;
  ++gItemCall;
  return true;
}

class NpcTableTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    field_->currentMapName = kMap;
    // The globals of this file outlive the fixture object, so each test has to start by resetting
    // them.
    gInPlace = false;
    tenvo::eventlink::Install(&gEventManager, &kEventHooks);
    gItemIds.clear();
    gItemCall = 0;
    // The real pointer is kept before the swap because the copy is made from it and TearDown puts
    // it back.
    gRealLink = Manager::scriptLink;
    gLink = *gRealLink;
    gLink.callFunction = &ItemFunction;
    Manager::scriptLink = &gLink;
    // Gains are queued through the static QueueGainNotice, which has no object to write to unless
    // gameUi_ is the current instance. LogEntries then reads the same object.
    tenvo::ui::Manager::SetInstance(&gameUi_);
    field_->shellLink.logGain = &tenvo::ui::Manager::QueueGainNotice;
    // Answers a limit of 99 for whatever item id is asked, so the made-up ids 40 and 41 can be
    // granted without an item table.
    save_->tableLookups.itemLimit = [](uint32_t, uint32_t* limit) {
      *limit = 99;
      return true;
    };
    // LoadEffects loads its ids from the name "drop", so this file has to exist before a test
    // calls it.
    WriteFile("vfx/drop.vfx", tools::VfxBytes(tools::kEmptyVfx));
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    param.capacities[vrx::vfx::Manager::kCapacityInstances] = 8;
    param.capacities[vrx::vfx::Manager::kCapacityAutoIdFirst] = 100;
    param.capacities[vrx::vfx::Manager::kCapacityAutoIdLast] = 199;
    // A failed assertion here ends SetUp and the test body is skipped, so no test runs against a
    // manager that did not initialize.
    ASSERT_TRUE(vfx_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&vfx_);
    ASSERT_NE(field_->effects, nullptr);
  }
  // Undoes SetUp while the bench still exists: the base TearDown comes last because field_ is used
  // up to that point.
  void TearDown() override {
    // The effects go first, while the vfx manager that holds their instances is still the current
    // one.
    field_->effects->ReleaseAll();
    vrx::vfx::Manager::SetInstance(nullptr);
    // Some tests point the player at a chara they made, and the link is dropped before the bench
    // takes its charas down.
    field_->player.chara = nullptr;
    tenvo::ui::Manager::SetInstance(nullptr);
    Manager::scriptLink = gRealLink;
    tenvo::eventlink::Uninstall(&gEventManager);
    FieldBench::TearDown();
  }

  // Declares the charas of the rows and writes the map's NPC table (read once per map).
  void WriteNpcTable(const std::vector<Npc>& npcs) {
    std::vector<field_bench::CharaDecl> decls;
    std::vector<table_test::Row> rows;
    for (const Npc& npc : npcs) {
      // A chara is declared for each row, so an id used by two rows is declared twice, and a row
      // that only places a look point has its chara declared as well.
      decls.push_back({npc.id});
      rows.push_back(NpcRow(npc));
    }
    DeclareCharas(decls);
    WriteFile(std::string("table/t_npc_") + kMap + ".tbl",
              table_test::TableBytes({{"NPCTableData", sizeof(tenvo::datatable::NPCTableData), rows, {}}}));
  }
  // Tests compare addresses of rows in this table with a chara's npcPlacement, which works only
  // because the load hands back the same table the field uses.
  const tenvo::datatable::NPCTable* NpcTable() { return tables_.LoadNpcTable(kMap); }

  void LoadEffects(const std::vector<uint32_t>& ids) {
    // All ids share the one empty effect file. A failed assertion leaves just this helper, and the
    // calling test goes on.
    for (uint32_t id : ids) ASSERT_TRUE(field_->effects->LoadEffect(id, "drop", false));
  }
  // The flight of the drop's effect ends now.
  void Arrive(const DropItem* drop) {
    EffectController::Instance* instance = field_->effects->FindInstance(drop->effectSlot);
    ASSERT_NE(instance, nullptr);
    // Only the flag is set here. The drop notices it in its next Update, so a test must still step
    // the drop to see the state change.
    instance->moveEnded = true;
  }
  std::vector<DropItem*> Drops() {
    std::vector<DropItem*> drops;
    // The list is collected afresh from the scene on each call, so an empty result means that no
    // drop actor exists at that moment.
    field_->GetScene()->ForEachActor(
        [&drops](vrx::Actor* actor) {
          // The cast rests on the type hash being exactly DropItem's, so it must stay behind this
          // comparison.
          if (actor->GetTypeHash() == DropItem::kTypeHash) drops.push_back(static_cast<DropItem*>(actor));
          return true;
        },
        0);
    return drops;
  }
  // The system log's lines as (kind, first value, second value).
  std::vector<std::vector<int32_t>> LogEntries() {
    // Tests compare the whole list, so a missing line, an extra one or a changed order fails. {0,
    // 311, 3} reads as kind 0, item 311, three pieces.
    std::vector<std::vector<int32_t>> lines;
    const tenvo::ui::SystemLog* log = gameUi_.GetSystemLog();
    for (uint32_t i = 0; i < log->GetCount(); ++i) {
      const tenvo::ui::SystemLog::Entry* entry = log->GetEntry(i);
      lines.push_back({entry->kind, entry->a, entry->b});
    }
    return lines;
  }
  static vmath::Vector3 PositionOf(Actor* chara) { return chara->GetTransform()->position; }

  using EffectController = tenvo::EffectController;
  // Both managers are members and are published through global instance pointers, so TearDown has
  // to clear those pointers before the fixture is destroyed.
  tenvo::ui::Manager gameUi_;
  vrx::vfx::Manager vfx_;
};

// Compares each axis on its own with a tolerance of 1e-4, so a failure names the axis that is off.
void ExpectAt(const vmath::Vector3& actual, const vmath::Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Rows 0 and 1 carry no conditions and both hold. Row 2 needs flag 600, which is not set here, so
// the last holding row is row 1 and the NPC stands at x = 3. A result of 6 would mean the flags
// were ignored, 1 that the first row won.
TEST_F(NpcTableTest, OfTwoHoldingRowsWithOneIdTheLaterPlacesTheNpcAndTheDuplicateIsLogged) {
  WriteNpcTable({{5, {1.0f, 0.0f, 0.0f}}, {5, {3.0f, 0.0f, 0.0f}}, {5, {6.0f, 0.0f, 0.0f}, {600}}});
  field_->ApplyNpcTable();

  Actor* chara = field_->FindChara(5);
  ASSERT_NE(chara, nullptr);
  EXPECT_EQ(chara->npcPlacement, &NpcTable()->GetRow(1));
  ExpectAt(PositionOf(chara), vmath::Vector3(3.0f, 0.0f, 0.0f));
  EXPECT_TRUE(Logged("NPCテーブル：同一タイミングで重複したキャラIDが使用されています(t_npc_npcmap, chrid=5)"));
  // The duplicate row moves the one chara and must not make a second one with the same id.
  EXPECT_EQ(field_->charas.GetCount(), 1u);
}

TEST_F(NpcTableTest, ARowThatStopsHoldingTakesItsNpcAwayUnlessItIsAnActiveMember) {
  WriteNpcTable({{5, {1.0f, 0.0f, 0.0f}, {}, {601}}, {6, {2.0f, 0.0f, 0.0f}, {}, {601}}});
  tenvo::fieldmap::Party* party = field_->GetCurrentParty();
  ASSERT_NE(party, nullptr);
  // The party is emptied so that NPC 6 is its only member. Entries are written directly here, so
  // the count has to be set by hand as well.
  party->Clear();
  party->entries[0] = {6, 0};
  party->count = 1;
  field_->ApplyNpcTable();
  ASSERT_NE(field_->FindChara(5), nullptr);
  ASSERT_NE(field_->FindChara(6), nullptr);

  // Flag 601 is forbidden in both rows, so both stop holding at the same moment and party
  // membership is the only difference between the two NPCs.
  scripts_->SetScenarioFlag(601);
  field_->ApplyNpcTable();
  EXPECT_EQ(field_->FindChara(5), nullptr);
  EXPECT_NE(field_->FindChara(6), nullptr);
}

TEST_F(NpcTableTest, AChangedRowRebindsTheNpcWhereItStandsInPlaceElseMakesItAnewAtItsHome) {
  // NPC 5 changes rows with flag 602 while the in-place flag is set, NPC 6 with 603 while it is
  // clear.
  WriteNpcTable({{5, {1.0f, 0.0f, 0.0f}, {}, {602}},
                 {5, {4.0f, 0.0f, 4.0f}, {602}},
                 {6, {1.0f, 0.0f, 1.0f}, {}, {603}},
                 {6, {5.0f, 0.0f, 5.0f}, {603}}});
  field_->ApplyNpcTable();
  Actor* kept = field_->FindChara(5);
  Actor* remade = field_->FindChara(6);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(remade, nullptr);
  // The place chosen is neither of the two homes of either NPC, so the final position tells a
  // chara that was kept from one that was made anew.
  for (Actor* chara : {kept, remade}) chara->GetTransform()->position = vmath::Vector3(2.0f, 0.0f, -2.0f);

  // One flag is set before each call, so each NPC's row changes under one value of the in-place
  // flag. The second call also passes over NPC 5, whose row has not changed since, and must leave
  // it alone.
  scripts_->SetScenarioFlag(602);
  gInPlace = true;
  field_->ApplyNpcTable();
  scripts_->SetScenarioFlag(603);
  gInPlace = false;
  field_->ApplyNpcTable();

  ASSERT_EQ(field_->FindChara(5), kept);
  EXPECT_EQ(kept->npcPlacement, &NpcTable()->GetRow(1));
  ExpectAt(PositionOf(kept), vmath::Vector3(2.0f, 0.0f, -2.0f));
  // Looked up again by id, since the pointer in remade may belong to a chara that no longer
  // exists.
  Actor* chara = field_->FindChara(6);
  ASSERT_NE(chara, nullptr);
  EXPECT_EQ(chara->npcPlacement, &NpcTable()->GetRow(3));
  ExpectAt(PositionOf(chara), vmath::Vector3(5.0f, 0.0f, 5.0f));
}

TEST_F(NpcTableTest, AfterASaveLoadNpcsStandAtTheirSavedPlaces) {
  WriteNpcTable({{5, {1.0f, 0.0f, 0.0f}}, {6, {2.0f, 0.0f, 0.0f}}});
  // The first saved record is written as raw bytes: the id in bytes 0 and 1, the flags in byte 3
  // and the place as four floats from byte 4.
  uint8_t* record = save_->field.charaRecords;
  const uint16_t id = 6;
  const float place[4] = {7.0f, 0.0f, -3.0f, 1.0f};
  std::memcpy(record, &id, 2);
  record[3] = 0x2;  // the record holds a transform
  std::memcpy(record + 4, place, sizeof place);
  // The saved place counts here because the map is marked as coming from save data. NPC 5 has no
  // record and so falls back to its home at x = 1.
  field_->loadMode = tenvo::fieldmap::MapLoadMode::FromSaveData;
  field_->ApplyNpcTable();

  ExpectAt(PositionOf(field_->FindChara(5)), vmath::Vector3(1.0f, 0.0f, 0.0f));
  ExpectAt(PositionOf(field_->FindChara(6)), vmath::Vector3(7.0f, 0.0f, -3.0f));
}

TEST_F(NpcTableTest, RepeatedCallsOnAnUnchangedMapMakeNoCharaAndNoLookPoint) {
  // Row 7 only places the look point of NPC 5; it never places a chara of its own.
  WriteNpcTable({{5, {1.0f, 0.0f, 0.0f}, {}, {}, 7, 0.8f}, {7, {1.0f, 0.0f, 2.0f}, {}, {}}});
  field_->ApplyNpcTable();
  Actor* chara = field_->FindChara(5);
  ASSERT_NE(chara, nullptr);
  ASSERT_NE(chara->npcLookPoint, nullptr);
  LookPoint* point = chara->npcLookPoint;
  // The point mixes two rows: its radius of 0.8 comes from row 5, which names it, and its position
  // (1, 0, 2) is the home of row 7.
  EXPECT_EQ(point->lp_type, 1u);
  EXPECT_FLOAT_EQ(point->radius, 0.8f);
  EXPECT_FLOAT_EQ(point->height, 0.5f);
  ExpectAt(point->GetTransform()->position, vmath::Vector3(1.0f, 0.0f, 2.0f));
  // Counts are taken after the first call, so the two calls that follow are measured against a
  // table that is already applied.
  const uint64_t charas = field_->charas.GetCount();
  const uint64_t points = field_->runtimeLookPoints.GetCount();

  field_->ApplyNpcTable();
  field_->ApplyNpcTable();
  EXPECT_EQ(field_->FindChara(5), chara);
  EXPECT_EQ(chara->npcLookPoint, point);
  EXPECT_EQ(field_->charas.GetCount(), charas);
  EXPECT_EQ(field_->runtimeLookPoints.GetCount(), points);
}

TEST_F(NpcTableTest, ALookPointRowThatDoesNotHoldIsLogged) {
  WriteNpcTable({{5, {1.0f, 0.0f, 0.0f}, {}, {}, 9, 0.8f}});
  field_->ApplyNpcTable();
  EXPECT_TRUE(Logged("NPCテーブルで指定されたルックポイントがありません(chrid = 5, lp = 9)"));
  // The missing row costs the NPC only its look point: the chara itself is still placed.
  EXPECT_EQ(field_->FindChara(5)->npcLookPoint, nullptr);
}

TEST_F(NpcTableTest, FieldItemPointsOfTheMapAreNamedByTheirRowAndSparkle) {
  LoadEffects({223});
  auto item = [](const char* map, float x, uint16_t required, uint16_t taken) {
    // Offsets into FieldItemTableData: map name, x, the flag that must be set and the flag that
    // marks the item as taken. A flag of 0 sets no condition.
    return table_test::Row().Str(0, map).F32(8, x).U16(20, required).U16(24, taken);
  };
  // With 610 set and 611 clear, the third row counts as taken, the fourth lacks its required flag
  // and the fifth holds. The second row belongs to another map.
  scripts_->SetScenarioFlag(610);
  LoadRows(tenvo::datatable::kHolderFieldItem, "FieldItemTableData", sizeof(tenvo::datatable::FieldItemTableData),
           {item(kMap, 1.0f, 0, 0), item("other", 2.0f, 0, 0), item(kMap, 3.0f, 0, 610), item(kMap, 4.0f, 611, 0),
            item(kMap, 5.0f, 610, 0)});
  // The second call must find the points already made. Otherwise the list of names below would
  // hold each one twice.
  for (int call = 0; call < 2; ++call) field_->SetupFieldItems();

  std::vector<std::string> names;
  for (const LookPoint* point : field_->runtimeLookPoints) {
    names.push_back(point->GetName());
    EXPECT_EQ(point->lp_type, LookPoint::kTypeFieldItem);
    EXPECT_EQ(point->flag, 0x2u);
    EXPECT_FLOAT_EQ(point->radius, 1.0f);
    EXPECT_FLOAT_EQ(point->height, 1.0f);
    EffectController::Instance* sparkle = field_->effects->FindInstance(point->effectSlot);
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->dataId, field_->effects->GetSlot(223)->dataId);
    EXPECT_FLOAT_EQ(sparkle->effect->farDistance, 50.0f);
  }
  // The number counts the rows of this map from 1 and skips those of other maps, but not rows that
  // do not hold. Table rows 0, 2, 3 and 4 are numbers 1 to 4, and of these the first and the last
  // hold.
  EXPECT_EQ(names, (std::vector<std::string>{"dropitem1", "dropitem4"}));

  field_->SetFieldItemEffectsHidden(true);
  // Hiding works through the alpha alone. The slot stays valid, which is why the same effect can
  // be shown again below.
  EXPECT_FLOAT_EQ(field_->effects->GetAlpha(field_->runtimeLookPoints[0]->effectSlot), 0.0f);
  field_->SetFieldItemEffectsHidden(false);
  EXPECT_FLOAT_EQ(field_->effects->GetAlpha(field_->runtimeLookPoints[0]->effectSlot), 1.0f);
}

TEST_F(NpcTableTest, SepithDropsRaiseTheirCountersUpToTheCapAndLogOneLinePerType) {
  // Three drops of 311 would bring this counter to 100001, and it stops at 99999. The counter's
  // index is the id less 310, so 311 raises entry 1 and 317 entry 7.
  save_->sepithObtained[1] = 99998;
  gItemIds = {311, 317, 311, 320, 311};
  EXPECT_EQ(field_->SpawnDrops(vmath::Vector3(0.0f, 0.0f, 0.0f), 5, 5, 4, "test.Drop"), 5);

  EXPECT_EQ(save_->sepithObtained[1], 99999u);
  EXPECT_EQ(save_->sepithObtained[7], 1u);
  EXPECT_TRUE(Drops().empty());
  // The log counts the drops, not what the counter could take: 311 shows 3 although only one
  // fitted under the cap. Id 320 is part of the returned 5 but leaves no line.
  EXPECT_EQ(LogEntries(), (std::vector<std::vector<int32_t>>{{0, 311, 3}, {0, 317, 1}}));
}

TEST_F(NpcTableTest, DropsWithoutAFreeEffectSlotGiveTheirItemsAtOnceWhateverTheItemKind) {
  // LoadEffects is not called in this test, so no drop can get an effect to fly with and the grant
  // happens inside SpawnDrops.
  gItemIds = {40, 41};
  EXPECT_EQ(field_->SpawnDrops(vmath::Vector3(0.0f, 0.0f, 0.0f), 1, 1, 1, "test.Drop"), 1);
  EXPECT_EQ(field_->SpawnDrops(vmath::Vector3(0.0f, 0.0f, 0.0f), 1, 1, 7, "test.Drop"), 1);

  EXPECT_TRUE(Drops().empty());
  EXPECT_EQ(save_->GetItemCount(40), 1u);
  EXPECT_EQ(save_->GetItemCount(41), 1u);
  EXPECT_EQ(LogEntries(), (std::vector<std::vector<int32_t>>{{0, 40, 1}, {0, 41, 1}}));
}

TEST_F(NpcTableTest, TwoDropsInARowLaunchToOppositeSides) {
  LoadEffects({221});
  const vmath::Vector3 from(0.0f, 0.0f, -5.0f);
  // The side alternates from one Create to the next, so the two calls must follow each other with
  // no other drop between them.
  DropItem* first = DropItem::Create(from, {1, 40});
  DropItem* second = DropItem::Create(from, {1, 40});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // The launch angle turns the way up-and-back of the line to the target (the origin) about it.
  const vmath::Vector3 d(0.0f, 0.0f, 1.0f);
  // For d = (0, 0, 1) this gives r = (-1, 0, 0), then u = (0, -1, 0) and w = (1, 0, 0). An angle
  // of 0 therefore points straight down and 180 straight up.
  const vmath::Vector3 r = vmath::Normalize(vmath::Cross(d, vmath::Vector3(0.0f, 1.0f, 0.0f)));
  const vmath::Vector3 u = vmath::Cross(d, r);
  const vmath::Vector3 w = vmath::Cross(d, u);
  auto launch = [&](const DropItem* drop) {
    const vmath::Vector3 v = field_->effects->FindInstance(drop->effectSlot)->homing.direction;
    // Only the part of the direction across the line of flight counts. atan2 answers between -180
    // and 180, and negative angles are moved up by 360, so -120 becomes 240.
    float degrees = std::atan2(vmath::Dot(v, w), vmath::Dot(v, u)) * 180.0f / 3.14159265f;
    return degrees < 0.0f ? degrees + 360.0f : degrees;
  };
  // Both ranges lean 40 to 80 degrees away from straight up at 180, one to each side: 220 to 260
  // is towards -x, 100 to 140 towards +x.
  EXPECT_GE(launch(first), 220.0f);
  EXPECT_LE(launch(first), 260.0f);
  EXPECT_GE(launch(second), 100.0f);
  EXPECT_LE(launch(second), 140.0f);
}

TEST_F(NpcTableTest, ADropGrantsOnceOnTheFirstFrameOfItsGetState) {
  LoadEffects({221, 222});
  DropItem* drop = DropItem::Create(vmath::Vector3(0.0f, 0.0f, -5.0f), {7, 40});
  ASSERT_NE(drop, nullptr);
  // Updates alone do not end the flight: until the effect reports its arrival the drop stays in
  // the fly state and grants nothing.
  drop->Update(field_bench::kFrame);
  drop->Update(field_bench::kFrame);
  EXPECT_EQ(drop->stateMachine.GetCurrentState(), DropItem::kStateFly);
  EXPECT_EQ(save_->GetItemCount(40), 0u);

  Arrive(drop);
  // This frame only leaves the fly state, and the grant comes with the next one, the first that
  // runs in the get state.
  drop->Update(field_bench::kFrame);
  EXPECT_EQ(save_->GetItemCount(40), 0u);
  drop->Update(field_bench::kFrame);
  EXPECT_EQ(save_->GetItemCount(40), 1u);
  EXPECT_NE(drop->GetFlags() & vrx::kActorNoUpdate, 0u);
  // Neither a further update nor the disposal may grant again. Disposal matters because a drop
  // that ends before its grant still pays out.
  drop->Update(field_bench::kFrame);
  drop->Dispose();
  EXPECT_EQ(save_->GetItemCount(40), 1u);
  EXPECT_EQ(LogEntries(), (std::vector<std::vector<int32_t>>{{0, 40, 1}}));
}

TEST_F(NpcTableTest, EpAndCpGoToThePlayersBattleSideWithTheirLogLinesAndADropEndedInFlightStillGrants) {
  LoadEffects({221, 222});
  DeclareCharas({{1, tenvo::chara::kCharaKindPlayer}});
  Actor* player = MakeChara(1);
  ASSERT_NE(player, nullptr);
  player->CreateBattleObject(nullptr);
  // Without room below the maximum the points could be cut off. 100 leaves space for the 30 and
  // the 12.
  player->battleObject->GetStatus()->maxEp = 100;
  player->battleObject->GetStatus()->maxCp = 100;
  field_->player.chara = player;

  DropItem* ep = DropItem::Create(vmath::Vector3(0.0f, 0.0f, -5.0f), {DropItem::kKindEP, 30});
  ASSERT_NE(ep, nullptr);
  Arrive(ep);
  // The flight is already over, so three frames are enough to leave the fly state and reach the
  // grant.
  for (int frame = 0; frame < 3; ++frame) ep->Update(field_bench::kFrame);
  DropItem* cp = DropItem::Create(vmath::Vector3(0.0f, 0.0f, -5.0f), {DropItem::kKindCP, 12});
  ASSERT_NE(cp, nullptr);
  // The CP drop has had no update yet and is still in flight when the event begins, so its 12
  // points can come only from being ended early.
  field_->OnEventBegin(1, false);

  EXPECT_EQ(player->battleObject->ep, 30);
  EXPECT_EQ(player->battleObject->cp, 12);
  EXPECT_EQ(LogEntries(), (std::vector<std::vector<int32_t>>{{3, 30, 0}, {2, 12, 0}}));
  // The message shows that the player's own script was asked for the pickup function. The bench
  // has no such function, and the points are granted all the same.
  EXPECT_TRUE(Logged("Ani関数が見つかりません (chrid=1)(btlcom.OnDropItemGet)"));
}

}  // namespace
}  // namespace fieldmap_npc_table_test

namespace fieldmap_interaction_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::LookPoint;

// The leader stands at the origin facing +z; NPCs and look points are placed around it.
class InteractionTest : public fieldmap_npc_table_test::NpcTableTest {
 protected:
  // Makes the leader (id 1) and an NPC with a talk function at each position, in order; the map
  // is loaded anew first with the walls.
  std::vector<Actor*> Place(const std::vector<vmath::Vector3>& npcs, const field_bench::MapDecl& map = {}) {
    // Replaces the flat map that SetUp loaded, so it must run before charas are declared and made.
    LoadFlatMap(map);
    std::vector<field_bench::CharaDecl> decls = {{1, tenvo::chara::kCharaKindPlayer}};
    // NPC ids run from 10 in the order of the positions, and the returned list keeps that order,
    // so index i is the NPC at npcs[i].
    for (size_t i = 0; i < npcs.size(); ++i) decls.push_back({static_cast<uint32_t>(10 + i)});
    DeclareCharas(decls);
    field_->player.chara = MakeChara(1);
    std::vector<Actor*> made;
    for (size_t i = 0; i < npcs.size(); ++i) {
      Actor* npc = MakeChara(static_cast<uint32_t>(10 + i));
      npc->GetTransform()->position = npcs[i];
      npc->RefreshTransform();
      // Gives the NPC something to start when it is talked to, so that it can be chosen as a talk
      // target.
      npc->talkFunction = "talk.Hello";
      made.push_back(npc);
    }
    Step(1);  // the models follow their charas
    return made;
  }
  LookPoint* Point(const vmath::Vector3& at, float height = 1.0f) {
    return field_->CreateLookPoint("examine", at, 1.0f, height);
  }
};

TEST_F(InteractionTest, TheNearerNpcInFrontIsTalkedToAndOneBehindOnlyWhenNoneInFrontIsTakenAfterIt) {
  const vmath::Vector3 nearFront(-0.2f, 0.0f, 0.6f);
  const vmath::Vector3 farFront(0.3f, 0.0f, 0.9f);
  const vmath::Vector3 behind(0.0f, 0.0f, -0.8f);
  // expected is an index into npcs. The distances are about 0.63 for nearFront, 0.8 for behind and
  // 0.95 for farFront, so the NPC behind loses to farFront although it is nearer. Each pair
  // appears in both orders to show that the order of making does not decide.
  struct Case {
    std::vector<vmath::Vector3> npcs;
    int expected;
  } cases[] = {
      {{farFront, nearFront}, 1},
      {{nearFront, farFront}, 0},
      {{behind, farFront}, 1},
      {{farFront, behind}, 0},
      {{behind}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The leader is one of the charas destroyed next, so the player lets go of it first.
    field_->player.chara = nullptr;
    // Walks a copy, because DestroyChara takes entries out of the list while the loop runs.
    for (Actor* chara : std::vector<Actor*>(field_->charas.begin(), field_->charas.end())) field_->DestroyChara(chara);
    const std::vector<Actor*> npcs = Place(c.npcs);
    field_->UpdateInteractionTargets();
    EXPECT_EQ(field_->player.talkTarget, npcs[static_cast<size_t>(c.expected)]);
  }
}

TEST_F(InteractionTest, AnNpcBehindAWallIsTalkedToOnlyWithoutItsSightTestAndStillNarrowsTheDistance) {
  field_bench::MapDecl map;
  map.walls.push_back({vmath::Vector3(-0.5f, 1.0f, 0.45f), vmath::Vector3(0.8f, 3.0f, 0.1f)});
  // The first NPC stands behind the wall, the second farther off in the open.
  const std::vector<Actor*> npcs = Place({{-0.4f, 0.0f, 0.7f}, {0.5f, 0.0f, 0.9f}}, map);
  // The hidden NPC is about 0.81 away and the open one about 1.03. The hidden one fails its sight
  // test but has already narrowed the search distance, so the farther one is not taken either and
  // no target is left.
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.talkTarget, nullptr);

  tenvo::datatable::NPCTableData row{};
  row.lettersA = tenvo::datatable::kNpcA_H;
  // The chara now points at a local row, so the link is cleared again before the test returns and
  // the row is gone.
  npcs[0]->npcPlacement = &row;
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.talkTarget, npcs[0]);
  npcs[0]->npcPlacement = nullptr;
}

TEST_F(InteractionTest, ALookPointAboveTheLeaderByMoreThanHalfItsHeightIsNotExamined) {
  Place({});
  // Heights are measured from where the leader really stands, which need not be exactly 0.
  const float feet = field_->player.chara->GetTransform()->position.y;
  // Points made here are 1 high, so the limit is 0.5 above the feet: 0.55 is refused, and the 0.45
  // used below is accepted.
  LookPoint* high = Point(vmath::Vector3(0.0f, feet + 0.55f, 0.5f));
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.lookPoint, nullptr);
  LookPoint* low = Point(vmath::Vector3(0.0f, feet + 0.45f, 0.5f));
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.lookPoint, low);
  EXPECT_NE(field_->player.lookPoint, high);
}

TEST_F(InteractionTest, OfANpcAndALookPointTheNearerKeepsItsPromptAndABattleWithdrawsBoth) {
  const std::vector<Actor*> npcs = Place({{0.0f, 0.0f, 1.0f}});
  LookPoint* point = Point(vmath::Vector3(0.0f, 0.0f, 0.5f));
  point->fade_dist = 30.0f;  // a point without a fade distance shows no marker
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.lookPoint, point);
  EXPECT_EQ(field_->player.talkTarget, nullptr);

  // At 0.5 the point beat the NPC at 1.0. Moved to 1.2 it is the farther one, and the prompt
  // changes hands.
  point->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 1.2f);
  point->RefreshTransform();
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.talkTarget, npcs[0]);
  EXPECT_EQ(field_->player.lookPoint, nullptr);
  ASSERT_NE(point->marker, nullptr);
  EXPECT_EQ(point->marker->iconId, LookPoint::kMarkerNormal);

  // Set by hand because the last pass cleared it. Both targets are then in place when the battle
  // starts, and the test sees both withdrawn.
  field_->player.lookPoint = point;
  battles_.turnBattleActive = 1;
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.talkTarget, nullptr);
  EXPECT_EQ(field_->player.lookPoint, nullptr);
  ASSERT_NE(point->marker, nullptr);
  EXPECT_EQ(point->marker->iconId, LookPoint::kMarkerNormal);
  battles_.turnBattleActive = 0;
}

// A running mini-game holds scenario flag 1 (a script holds 80): the field takes no new talk or
// examine target meanwhile, so a confirm cannot start the talk that opened the game again.
TEST_F(InteractionTest, WhileAHoldingScenarioFlagIsSetNoTalkOrExamineTargetIsTaken) {
  const std::vector<Actor*> npcs = Place({{0.0f, 0.0f, 0.6f}});
  LookPoint* point = nullptr;
  // First the NPC alone, then with a look point nearer than it, which takes the prompt.
  for (const bool withPoint : {false, true}) {
    if (withPoint) point = Point(vmath::Vector3(0.0f, 0.0f, 0.3f));
    for (const uint32_t flag : {1u, 80u}) {
      SCOPED_TRACE(testing::Message() << "flag " << flag << (withPoint ? " with the point" : ""));
      // Both targets start empty, so a target found after the flagged pass was taken during that
      // pass.
      field_->player.talkTarget = nullptr;
      field_->player.lookPoint = nullptr;
      scripts_->SetScenarioFlag(flag);
      field_->UpdateInteractionTargets();
      EXPECT_EQ(field_->player.talkTarget, nullptr);
      EXPECT_EQ(field_->player.lookPoint, nullptr);
      scripts_->ClearScenarioFlag(flag);
      field_->UpdateInteractionTargets();
      // After the flag is cleared the same scene yields a target at once: the NPC at 0.6 when
      // alone, the point at 0.3 when it is there. In the first round point is still null, so the
      // check below expects no look point.
      EXPECT_EQ(field_->player.talkTarget, withPoint ? nullptr : npcs[0]);
      EXPECT_EQ(field_->player.lookPoint, point);
    }
  }
}

TEST_F(InteractionTest, TheTalkGuideShowsTheExaminedLookPointOnceItHasFadedOut) {
  Place({});
  tenvo::ui::TalkGuide& guide = gameUi_.talkGuide;
  LookPoint* first = Point(vmath::Vector3(0.0f, 0.0f, 0.5f));
  field_->UpdateInteractionTargets();
  EXPECT_EQ(guide.GetLookPoint(), first);
  // One second is enough for a full fade, so a single update takes the guide from hidden to shown,
  // or back again further down.
  guide.Update(1.0f);
  ASSERT_EQ(guide.GetFade(), 1.0f);

  // Another point takes over: the guide fades out first and shows it only once faded out.
  first->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 5.0f);
  first->RefreshTransform();
  LookPoint* second = Point(vmath::Vector3(0.3f, 0.0f, 0.5f));
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.lookPoint, second);
  EXPECT_EQ(guide.GetLookPoint(), nullptr);
  // A second pass with no guide update between changes nothing, because the fade moves only in
  // guide.Update.
  field_->UpdateInteractionTargets();
  EXPECT_EQ(guide.GetLookPoint(), nullptr);
  guide.Update(1.0f);
  field_->UpdateInteractionTargets();
  EXPECT_EQ(guide.GetLookPoint(), second);
  // While it shows the target it stays.
  guide.Update(1.0f);
  field_->UpdateInteractionTargets();
  EXPECT_EQ(guide.GetLookPoint(), second);
  EXPECT_EQ(guide.GetFade(), 1.0f);
}

}  // namespace
}  // namespace fieldmap_interaction_test
