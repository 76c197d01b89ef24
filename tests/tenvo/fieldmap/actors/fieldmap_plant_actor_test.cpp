// The plant actor over the field bench: keys and placements from a scene document and its data
// stream, the weeding cut with its effect, gauge, drop and achievement, the stored cuts of two
// places, and regrowth.
#include "fieldmap/actors/fieldmap_plant_actor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_hud.h"
#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl_binary.h"
#include "core/scene/scene_data_stream.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/world/datatable_breakobject.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "tools/field_save_writer/field_save_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/scene_data_writer/scene_data_writer.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace fieldmap_plant_actor_test {
namespace {

using tenvo::fieldmap::PlantActor;
namespace scene_data = tools::scene_data;

// Nonzero on purpose, because SetPlace takes 0 to mean that the scene has no place record.
constexpr uint32_t kPlaceKey = 7;
constexpr int32_t kGaugePerCut = 120;
// The regrowth test puts the player 5 and then exactly 10 from the copy at x = 0. Only the second
// lets it grow back, so the distance itself already counts as far enough.
constexpr int32_t kRegrowthDistance = 10;
const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

// Publishes the effect and achievement managers as the global instances for one test and owns
// every plant and batch it makes. The raw pointers that Load and Weeds return therefore stay valid
// until TearDown.
class PlantActorTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // The model "grass" and the effect "cut" are the names Weeds puts into its scene document, so
    // both have to exist before a plant is loaded.
    WriteNodeModel("grass", {"blade"}, {}, "{}");
    WriteFile("vfx/cut.vfx", tools::VfxBytes(tools::kEmptyVfx));
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    param.capacities[vrx::vfx::Manager::kCapacityInstances] = 4;
    param.capacities[vrx::vfx::Manager::kCapacityAutoIdFirst] = 100;
    param.capacities[vrx::vfx::Manager::kCapacityAutoIdLast] = 199;
    ASSERT_TRUE(effects_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&effects_);
    achievements_.Initialize();
    tenvo::achievement::Manager::SetInstance(&achievements_);
    battles_.hud = &hud_;
    LoadConstantValues({{PlantActor::kConstantGaugePerCut, kGaugePerCut},
                        {PlantActor::kConstantRegrowthDistance, kRegrowthDistance}});
    SetPlace(kPlaceKey);
  }
  void TearDown() override {
    // Plants go first, while the batches they were drawn in, the scene they point to and the two
    // global managers still exist. Left to the destructors, they would outlive the bench's own
    // TearDown.
    plants_.clear();
    batches_.clear();
    battles_.hud = nullptr;
    tenvo::achievement::Manager::SetInstance(nullptr);
    vrx::vfx::Manager::SetInstance(nullptr);
    FieldBench::TearDown();
  }

  // Selects the place that cuts are stored under and read from. A key of 0 also clears placeFound,
  // which is how the tests stand in a scene without a place record.
  void SetPlace(uint32_t key) {
    Field().GetScene()->place.id = key;
    Field().GetScene()->placeFound = key != 0;
  }

  // A plant of the field scene loaded from the members (a JSON object's text) and, unless null,
  // its data block.
  PlantActor* Load(const std::string& members, const std::vector<uint8_t>* block, int32_t id = 5) {
    // The counter gives each call its own pair of .json and .bin names, so a test can load several
    // plants without overwriting earlier data.
    const std::string name = "plant" + std::to_string(++files_);
    std::string error;
    const std::string text =
        "{\"Actor\": [{\"id\": " + std::to_string(id) + ", \"name\": \"weeds\", " + members + "}]}";
    // EXPECT rather than ASSERT here and below, since a fatal assertion can only be used in a
    // function returning void.
    EXPECT_TRUE(tools::WriteJSONBinary(name + ".json", text, {}, &error)) << error;
    // An unrelated block always comes first, so the plant has to pick its own by type hash and id.
    // With a null block the stream still opens but holds nothing for the plant.
    std::vector<scene_data::Block> blocks = {{scene_data::TypeHash("Other"), 1, {1, 2, 3, 4}}};
    if (block != nullptr) blocks.push_back({PlantActor::kTypeHash, static_cast<uint32_t>(id), *block});
    WriteFile(name + ".bin", scene_data::WriteSceneData(blocks, true));
    vrx::JSONImplBinary document;
    EXPECT_EQ(document.Load((name + ".json").c_str(), 0), 0);
    vrx::SceneDataStream stream;
    EXPECT_TRUE(stream.Open((name + ".bin").c_str()));
    plants_.push_back(std::make_unique<PlantActor>());
    PlantActor* plant = plants_.back().get();
    // Set before loading, because the message expected for a plant without placements carries this
    // scene's name. The document and the stream are locals, so whatever a test checks on the
    // returned plant is checked after both are gone.
    plant->SetScene(Field().GetScene());
    plant->Load(document.GetElement(document.Find("Actor"), 0), &stream);
    return plant;
  }

  // A weeding plant of three copies at x = 0, 20, 40 with one sphere each, drawn in a batch.
  PlantActor* Weeds(const std::string& extra = "") {
    // Copy 1 alone has scale 2, and each copy has its own x. The effect test can thus tell from x
    // = 20 and scale 2 that the effect hangs on the copy that was hit.
    const std::vector<uint8_t> block = scene_data::PlacementBlock(
        {scene_data::MakePlacement(0, 0, 0), scene_data::MakePlacement(20, 0, 0, 2.0f), scene_data::MakePlacement(40, 0, 0)});
    // Flag 512 (0x200) asks for weeding. The extra members are appended right after the color
    // object, so a non-empty string must begin with a comma.
    PlantActor* plant = Load("\"flags\": 512, \"model_path\": \"grass\", \"weeding_eff\": \"cut\", \"weeding_col\": 1, "
                             "\"weeding_col_rad\": 0.5, \"color\": {\"r\": 0.25, \"g\": 0.5, \"b\": 0.75}" + extra,
                             &block);
    batches_.push_back(std::make_unique<tenvo::fieldmap::StaticMeshBatch>());
    vrx::StaticMeshBatch::SetupContext context;
    batches_.back()->BeginSetup(context);
    // The plant adds its copies between BeginSetup and EndSetup. Hiding a copy later shows up as a
    // pending edit of this batch, which PendingEdits counts.
    plant->SetupStaticMeshBatch(batches_.back()->GetBatch(), context, nullptr);
    batches_.back()->EndSetup(context);
    return plant;
  }

  // Builds a hit by looking for the collider whose userData holds the placement index, stored as a
  // pointer-sized number. An index without a collider leaves hit.collider as the default, so
  // callers that need a real hit must pass an existing copy.
  static vrx::collision::HitResult HitOn(PlantActor* plant, uint32_t placement) {
    vrx::collision::HitResult hit;
    for (vrx::Collider* collider : plant->GetModelColliders()) {
      if (reinterpret_cast<uintptr_t>(collider->userData) == placement) hit.collider = collider;
    }
    return hit;
  }
  // A cut copy keeps its collider and only gets the disabled flag, which is why HitOn can still
  // find it after the cut. The placement must have a collider, as the result is dereferenced
  // unchecked.
  static bool CollidersEnabled(PlantActor* plant, uint32_t placement) {
    return (HitOn(plant, placement).collider->flags & vrx::Collider::kFlagDisabled) == 0;
  }
  uint32_t PendingEdits() const {
    uint32_t n = 0;
    for (const auto& batch : batches_) n += batch->GetBatch() != nullptr ? batch->GetBatch()->GetPendingEditCount() : 0;
    return n;
  }
  // Registers the new chara as the field's player. Cuts made with this actor count as the
  // player's; the tests pass the plant itself as the attacker when they want any other source.
  tenvo::chara::Actor* Leader() {
    field_bench::CharaDecl decl;
    decl.chrId = 1;
    decl.kind = tenvo::chara::kCharaKindPlayer;
    tenvo::chara::Actor* leader = MakeCharas({decl})[0];
    Field().player.chara = leader;
    return leader;
  }

  vrx::vfx::Manager effects_;
  tenvo::achievement::Manager achievements_;
  tenvo::battle::Hud hud_;
  std::vector<std::unique_ptr<tenvo::fieldmap::StaticMeshBatch>> batches_;
  std::vector<std::unique_ptr<PlantActor>> plants_;
  int files_ = 0;
};

TEST_F(PlantActorTest, LoadsItsKeysPlacementsAndModel) {
  // The values of a plant that was never loaded. They differ from those of a loaded one: count is
  // 10 here but 0 below, where the document leaves the key out.
  const PlantActor fresh;
  EXPECT_EQ(fresh.count, 10u);
  EXPECT_EQ(fresh.randSeed, 647u);
  EXPECT_EQ(fresh.flags, 0x12u);
  EXPECT_EQ(fresh.farClipDistance, 50.0f);
  EXPECT_EQ(fresh.collisionAttr, -1);

  // Two placements and a trailing part shorter than one.
  std::vector<uint8_t> block = scene_data::PlacementBlock({scene_data::MakePlacement(1, 2, 3), scene_data::MakePlacement(4, 5, 6)});
  // 40 bytes are too few for another placement, so the count must stay at 2 and the rest be
  // ignored.
  block.insert(block.end(), 40, 0xEE);
  PlantActor* plant = Load("\"flags\": 512, \"model_path\": \"grass\", \"weeding_eff\": \"cut\", \"weeding_col\": 1, "
                           "\"far_clip_distance\": 30, \"collision_attr\": 130",
                           &block);
  ASSERT_EQ(plant->GetPlacementCount(), 2u);
  EXPECT_EQ(plant->placements[1].GetTranslation().z, 6.0f);
  EXPECT_EQ(plant->weedingVisibility.GetCount(), 2u);
  EXPECT_EQ(plant->count, 0u);  // a missing number reads as 0
  EXPECT_EQ(plant->farClipDistance, 30.0f);
  EXPECT_EQ(plant->collisionAttr, 130);
  EXPECT_NE(plant->GetPlantModel(), nullptr);
  EXPECT_NE(plant->GetWeedingEffectId(), 0u);
  EXPECT_EQ(plant->GetModelColliders().GetCount(), 2u);
  EXPECT_TRUE(plant->HasChildSceneInfo());

  // Runtime grow and weeding together: no weeding, no placements read.
  plant = Load("\"flags\": 640, \"model_path\": \"grass\", \"weeding_eff\": \"cut\"", &block);
  // 640 is 0x280, that is 0x200 for weeding plus 0x80 for runtime grow. Loading drops the weeding
  // bit and leaves 0x80.
  EXPECT_EQ(plant->flags, 0x80u);
  EXPECT_FALSE(plant->HasChildSceneInfo());
  EXPECT_EQ(plant->GetPlacementCount(), 0u);
  EXPECT_EQ(plant->GetWeedingEffectId(), 0u);

  ClearLog();
  plant = Load("\"flags\": 512, \"model_path\": \"../grass\", \"weeding_eff\": \"../cut\"", nullptr);
  EXPECT_EQ(plant->GetPlacementCount(), 0u);
  EXPECT_EQ(plant->GetPlantModel(), nullptr);
  EXPECT_EQ(plant->GetWeedingEffectId(), 0u);
  char line[256];
  std::snprintf(line, sizeof line, tenvo::fieldmap::kMessagePlantPlacementMissing, Field().GetScene()->GetName(), "weeds");
  EXPECT_TRUE(Logged(line));
  EXPECT_GE(LogLines().size(), 3u);  // the two refused names as well
}

TEST_F(PlantActorTest, APlayerCutHidesTheCopyPlaysTheEffectAndFeedsGaugeAndAchievement) {
  tenvo::chara::Actor* leader = Leader();
  PlantActor* plant = Weeds();
  ASSERT_EQ(plant->editHandles.GetCount(), 3u);
  // 450 plus the 120 per cut would be 570; the 500 expected below shows that the gauge stops at
  // its limit.
  hud_.bravePoints = 450;
  // Read beforehand so that the checks compare against a difference of one, whatever the counter
  // started at.
  const int32_t work = tenvo::achievement::ReadWork(PlantActor::kAchievementWorkWeeding);

  // The return value is false whether or not the hit cuts anything, so the cut has to be checked
  // through the state it leaves.
  EXPECT_FALSE(plant->OnWeedingHit(leader, nullptr, HitOn(plant, 1)));
  EXPECT_FALSE(CollidersEnabled(plant, 1));
  EXPECT_TRUE(CollidersEnabled(plant, 0));
  EXPECT_EQ(plant->weedingVisibility[1], 0);
  EXPECT_EQ(PendingEdits(), 1u);
  EXPECT_TRUE(plant->IsWeeded(1));
  EXPECT_EQ(hud_.bravePoints, 500);
  EXPECT_TRUE(hud_.bravePointsChanged);
  EXPECT_EQ(tenvo::achievement::ReadWork(PlantActor::kAchievementWorkWeeding), work + 1);
  ASSERT_EQ(plant->GetActiveEffectCount(), 1u);
  const vrx::vfx::Instance* effect = effects_.GetInstances().IsEmpty() ? nullptr : effects_.GetInstances()[0];
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->color.current.y, 0.5f);
  ASSERT_NE(effect->parentTransform, nullptr);
  EXPECT_EQ(effect->parentTransform->position.x, 20.0f);
  EXPECT_EQ(effect->parentTransform->scale.y, 2.0f);

  // A cut copy is not cut again; a finished effect goes at the next update.
  EXPECT_FALSE(plant->OnWeedingHit(leader, nullptr, HitOn(plant, 1)));
  EXPECT_EQ(PendingEdits(), 1u);
  // The effect written in SetUp is empty, so it has already finished by this update and is dropped
  // from the active list.
  plant->Update(field_bench::kFrame);
  EXPECT_EQ(plant->GetActiveEffectCount(), 0u);

  // Anything else cuts and stores, with no gauge or achievement.
  hud_.bravePointsChanged = false;
  EXPECT_FALSE(plant->OnWeedingHit(plant, nullptr, HitOn(plant, 2)));
  EXPECT_TRUE(plant->IsWeeded(2));
  EXPECT_EQ(plant->weedingVisibility[2], 0);
  EXPECT_FALSE(hud_.bravePointsChanged);
  EXPECT_EQ(tenvo::achievement::ReadWork(PlantActor::kAchievementWorkWeeding), work + 1);
}

TEST_F(PlantActorTest, ThePlayersCutDropsByTheWeedingRowsChance) {
  tenvo::chara::Actor* leader = Leader();
  Field().currentMapName = "field01";
  // The row is tied to this cut by the current map name "field01" and the plant's name "weeds",
  // which Load writes into each document.
  LoadRows(tenvo::datatable::kHolderBreakObject, "WeedingTableData", sizeof(tenvo::datatable::WeedingTableData),
           {table_test::Row()
                .Str(0, "field01")
                .Str(8, "weeds")
                .Str(16, "DropHerb")
                .U16(24, 100)
                .U16(26, 3)
                .U16(28, 1)
                .U16(30, 1)});
  PlantActor* plant = Weeds();
  // The drop asks the row's function for its reward; the bench's scripts have none.
  ClearLog();
  plant->OnWeedingHit(leader, nullptr, HitOn(plant, 0));
  EXPECT_TRUE(Logged("スクリプト関数名が不正 (DropHerb)"));
  // Without this the message from the player's cut would still be in the log and the check for its
  // absence would fail.
  ClearLog();
  plant->OnWeedingHit(plant, nullptr, HitOn(plant, 1));
  EXPECT_FALSE(Logged("スクリプト関数名が不正 (DropHerb)"));
}

TEST_F(PlantActorTest, CutsAreKeptForTheTwoPlacesCutInLast) {
  PlantActor* plant = Weeds();
  plant->SetWeeded(0, true);  // place 7
  SetPlace(8);
  EXPECT_FALSE(plant->IsWeeded(0));
  plant->SetWeeded(1, true);
  SetPlace(9);  // a third place takes over the slot not written last: place 7's
  plant->SetWeeded(2, true);
  EXPECT_TRUE(plant->IsWeeded(2));
  // Going back to place 7 only reads, and reading claims no slot: place 8 still has its cut
  // afterwards.
  SetPlace(kPlaceKey);
  EXPECT_FALSE(plant->IsWeeded(0));
  SetPlace(8);
  EXPECT_TRUE(plant->IsWeeded(1));
  EXPECT_FALSE(plant->IsWeeded(2));

  // Without a place record nothing is read or stored.
  SetPlace(0);
  plant->SetWeeded(0, true);
  EXPECT_FALSE(plant->IsWeeded(0));

  // Beyond the flag space a copy is cut but not stored, and nothing is read.
  SetPlace(kPlaceKey);
  // Copy 1 now has the flag number 0xFFFF + 1 = 0x10000, the first one past the 16-bit range.
  plant->idOffset = 0xFFFF;
  ClearLog();
  EXPECT_FALSE(plant->OnWeedingHit(plant, nullptr, HitOn(plant, 1)));
  EXPECT_EQ(plant->weedingVisibility[1], 0);
  EXPECT_FALSE(plant->IsWeeded(1));
  char line[160];
  std::snprintf(line, sizeof line, tenvo::savedata::kMessageWeedingFlagOutOfRange, 0x10000);
  EXPECT_TRUE(Logged(line));
}

TEST_F(PlantActorTest, StoredRecordsAreReadSafely) {
  namespace save = tools::field_save;
  save::WeedingRecord stored;
  // Slot 0 holds place 7 with copies 0 and 2 cut, slot 1 place 8 with copy 1. Slot 1 is current,
  // so a new place should go to slot 0.
  stored.slots[0] = {kPlaceKey, {0, 2}};
  stored.slots[1] = {8, {1}};
  stored.currentSlot = 1;
  for (const save::WeedingDamage damage : save::AllWeedingDamages()) {
    SCOPED_TRACE(save::WeedingDamageName(damage));
    const std::vector<uint8_t> bytes = save::WriteWeedingRecord(stored, damage);
    tenvo::savedata::WeedingRecord record;
    const bool read = record.Read(bytes.data(), bytes.size());
    EXPECT_EQ(read, damage != save::WeedingDamage::Truncated);
    if (!read) continue;
    // A damaged slot index is read as 0 instead of being refused, which also reverses the slot the
    // next new place takes over: slot 1 instead of slot 0.
    EXPECT_EQ(record.GetCurrentSlot(), damage == save::WeedingDamage::SlotIndex ? 0u : 1u);
    const bool keyed = damage != save::WeedingDamage::ZeroKey;
    EXPECT_EQ(record.IsSet(kPlaceKey, 2), keyed);
    EXPECT_FALSE(record.IsSet(kPlaceKey, 0x10000));
    // The largest index must be refused too, and not wrap round to a valid flag.
    EXPECT_FALSE(record.IsSet(kPlaceKey, 0xFFFFFFFFu));
    EXPECT_TRUE(record.IsSet(8, 1));
    // A new place takes the slot that is not current, cleared.
    EXPECT_TRUE(record.Set(9, 5, true));
    EXPECT_EQ(record.GetCurrentSlot(), damage == save::WeedingDamage::SlotIndex ? 1u : 0u);
    EXPECT_FALSE(record.IsSet(record.slots[record.GetCurrentSlot()].key, 2));
    EXPECT_TRUE(record.IsSet(9, 5));
    // Flag 0 was set in place 7's slot, so finding it unset under place 9 shows that the old flags
    // were cleared on takeover.
    EXPECT_FALSE(record.IsSet(9, 0));
    EXPECT_FALSE(record.Set(9, 0x10000, true));
  }
}

TEST_F(PlantActorTest, ACutCopyGrowsBackOncePerFrameWhenTheLeaderIsFarAway) {
  // The second pass has no place record, so nothing is stored there and the copy has to grow back
  // from its visibility alone.
  for (const uint32_t place : {kPlaceKey, 0u}) {
    SCOPED_TRACE(place);
    SetPlace(place);
    PlantActor* plant = Weeds();
    plant->OnWeedingHit(plant, nullptr, HitOn(plant, 0));
    Field().player.lastPosition = vmath::Vector3(5.0f, 0.0f, 0.0f);
    // Each update examines one copy, so three updates go once round the three copies. Copy 0 is
    // looked at and left cut at distance 5, and the next update starts with it again.
    for (int frame = 0; frame < 3; ++frame) plant->Update(field_bench::kFrame);
    EXPECT_EQ(plant->weedingVisibility[0], 0);
    Field().player.lastPosition = vmath::Vector3(10.0f, 0.0f, 0.0f);
    plant->Update(field_bench::kFrame);  // examines copy 0
    EXPECT_EQ(plant->weedingVisibility[0], 1);
    EXPECT_TRUE(CollidersEnabled(plant, 0));
    EXPECT_FALSE(plant->IsWeeded(0));
  }
}

}  // namespace
}  // namespace fieldmap_plant_actor_test
