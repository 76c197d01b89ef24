// The field's map scripts (loading them by map name and running their functions on the script
// manager's first named thread), the active place following the leader with what entering a
// place sets off, the event boxes tested along a move and the player's ground test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/field/script_command_map.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace fieldmap_places_test {
namespace {

// A function that waits a frame at a time until the bench's end flag is set.
std::string Waiting(const std::string& function) {
  const std::string loop = "loop_" + function;
  return "function " + function + "\n" + loop + ":\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push " +
         std::to_string(field_bench::kAniEndFlag) + "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false " +
         loop + "\n  return\n";
}

class PlacesTest : public field_bench::FieldBench {
 protected:
  tenvo::script::Thread* MainThread() const { return scripts_->GetNamedThread(0); }
  std::string MainFunction() const {
    const tenvo::script::Thread* thread = MainThread();
    const char* name = thread->GetRunState() != 0 ? thread->GetCurrentFunctionName() : nullptr;
    return name != nullptr ? name : "";
  }
};

TEST_F(PlacesTest, MapScriptsLoadOnceAndANinthIsRefused) {
  for (int i = 0; i < 9; ++i) WriteScript("scena/m" + std::to_string(i), "function Init\n  return\n");
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(tenvo::script::LoadMapScript(std::string("m").append(std::to_string(i)).c_str())) << i;
  EXPECT_TRUE(tenvo::script::LoadMapScript("m3"));  // already loaded
  EXPECT_FALSE(tenvo::script::LoadMapScript("m8"));
  EXPECT_EQ(field_->mapScriptCount, 8u);
}

TEST_F(PlacesTest, AFunctionRunsOnTheMainThreadFromTheFirstScriptThatHasIt) {
  WriteScript("scena/pa", Waiting("First"));
  WriteScript("scena/pb", Waiting("First") + Waiting("Second"));
  ASSERT_TRUE(tenvo::script::LoadMapScript("pa"));
  ASSERT_TRUE(tenvo::script::LoadMapScript("pb"));

  EXPECT_FALSE(field_->CallMapScriptFunction("Missing", nullptr, 0));
  EXPECT_EQ(MainThread()->GetRunState(), 0u);

  MainThread()->owner = MakeCharas({{.chrId = 1}})[0];
  ASSERT_TRUE(field_->CallMapScriptFunction("First", nullptr, 0));
  EXPECT_EQ(MainFunction(), "First");
  EXPECT_EQ(MainThread()->GetScript(), field_->mapScripts[0]);
  EXPECT_EQ(MainThread()->owner, nullptr);

  // A busy thread is left alone.
  EXPECT_TRUE(field_->CallMapScriptFunction("Second", nullptr, 0));
  Step();
  EXPECT_EQ(MainFunction(), "First");

  EndAniFunctions(true);
  Step(2);
  EXPECT_EQ(MainThread()->GetRunState(), 0u);
  EndAniFunctions(false);
  ASSERT_TRUE(field_->CallMapScriptFunction("Second", nullptr, 0));
  EXPECT_EQ(MainFunction(), "Second");
  EXPECT_EQ(MainThread()->GetScript(), field_->mapScripts[1]);
}


TEST_F(PlacesTest, ASaveContinuesOnItsMapOnlyWhenTheNameIsABareMapName) {
  EnterField();
  field_->LoadFromSaveData("../m01");
  EXPECT_EQ(field_->loadMode, tenvo::fieldmap::MapLoadMode::Normal);
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_TRUE(field_->nextMapName.IsEmpty());

  field_->LoadFromSaveData("M01");
  EXPECT_EQ(field_->loadMode, tenvo::fieldmap::MapLoadMode::FromSaveData);
  EXPECT_STREQ(field_->nextMapName.CStr(), "m01");
  EXPECT_STREQ(field_->entryName.CStr(), "");
  EXPECT_EQ(field_->jumpFlags, 0u);
  EXPECT_EQ(field_->busy, tenvo::fieldmap::Manager::kBusyMapJump);
}

TEST_F(PlacesTest, TheNavigationPathAtAPositionIsTheOneWithANodeThere) {
  EXPECT_EQ(field_->FindNavigationPathAt(vmath::Vector3(0.0f, 0.0f, 0.0f)), nullptr);
  JumpTo("navi01", 0, {.navigation = true});
  ASSERT_EQ(field_->navigationPaths.GetCount(), 1u);
  const vrx::SceneNavigationPath* path = field_->navigationPaths[0]->navigationPath;
  ASSERT_NE(path, nullptr);
  // The only path serves everywhere.
  EXPECT_EQ(field_->FindNavigationPathAt(vmath::Vector3(500.0f, 0.0f, 0.0f)), path);

  // Beside another (without data), a path serves where it has a node at the height.
  tenvo::fieldmap::NavigationPathActor empty;
  field_->navigationPaths.PushBack(&empty);
  EXPECT_EQ(field_->FindNavigationPathAt(vmath::Vector3(3.0f, 0.0f, -4.0f)), path);
  EXPECT_EQ(field_->FindNavigationPathAt(vmath::Vector3(3.0f, 5.0f, -4.0f)), nullptr);
  EXPECT_EQ(field_->FindNavigationPathAt(vmath::Vector3(500.0f, 0.0f, 0.0f)), nullptr);
  field_->navigationPaths.RemoveAll();
}

TEST_F(PlacesTest, ThePlayersGroundTestAnswersTheGroundWhereThePlayerNowStands) {
  field_bench::MapDecl map;
  // A step 2 high beside the flat ground.
  map.blocks.push_back({vmath::Vector3(10.0f, 1.0f, 0.0f), vmath::Vector3(4.0f, 2.0f, 4.0f)});
  LoadFlatMap(map);
  float height = -1.0f;
  EXPECT_FALSE(field_->RefreshPlayerGround(&height)) << "no player chara";
  tenvo::chara::Actor* chara = MakeCharas({{1, tenvo::chara::kCharaKindPlayer, vmath::Vector3(0.0f, 0.0f, 0.0f)}})[0];
  ASSERT_NE(chara, nullptr);
  field_->player.chara = chara;
  const struct {
    vmath::Vector3 at;
    bool ground;
    float height;
  } cases[] = {
      {vmath::Vector3(0.0f, 0.0f, 0.0f), true, 0.0f},
      {vmath::Vector3(10.0f, 2.5f, 0.0f), true, 2.0f},
      {vmath::Vector3(500.0f, 0.0f, 0.0f), false, 0.0f},
  };
  for (const auto& c : cases) {
    chara->GetTransform()->position = c.at;
    chara->RefreshTransform();
    chara->groundHit.onGround = !c.ground;
    height = -1.0f;
    EXPECT_EQ(field_->RefreshPlayerGround(&height), c.ground) << c.at.x;
    EXPECT_EQ(chara->groundHit.onGround, c.ground) << c.at.x;
    EXPECT_NEAR(height, c.ground ? c.height : -1.0f, 1e-4f) << c.at.x;
  }
  field_->player.chara = nullptr;

  EXPECT_FALSE(tenvo::fieldmap::Manager::EventCameraActive());
  cameras_.currentSlot = 1;
  EXPECT_TRUE(tenvo::fieldmap::Manager::EventCameraActive());
  cameras_.currentSlot = 0;
}

// What the field asked of the scripts.
struct Call {
  std::string name;
  std::vector<int32_t> arguments;
};
std::vector<Call> gCalls;
tenvo::fieldmap::Manager::ScriptLink gLink;
const tenvo::fieldmap::Manager::ScriptLink* gRealLink = nullptr;
int gNotices = 0;

bool RecordCall(vrx::script::Script*, const char* name, const int32_t* arguments, uint32_t count, int32_t*) {
  gCalls.push_back({name, std::vector<int32_t>(arguments, arguments + count)});
  return true;
}

bool RecordSoundCall(const char* name, const int32_t* arguments, uint32_t count) {
  gCalls.push_back({name, std::vector<int32_t>(arguments, arguments + count)});
  return true;
}

bool RecordMapCall(const char* name, const uint32_t*, uint32_t) {
  gCalls.push_back({name, {}});
  return true;
}

// The flat map with two child scenes of places 3 and 5, each with a ground actor the leader can
// stand on; the map's own place is 1.
class PlaceChangeTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    gCalls.clear();
    gNotices = 0;
    gRealLink = tenvo::fieldmap::Manager::scriptLink;
    gLink = *gRealLink;
    gLink.callFunction = &RecordCall;
    gLink.callMapScriptFunction = &RecordMapCall;
    tenvo::fieldmap::Manager::scriptLink = &gLink;
    LoadFlatMap();
    EnterField();
    tenvo::fieldmap::Scene* root = field_->GetScene();
    root->place.id = 1;
    root->placeFound = true;
    for (uint32_t id : {3u, 5u}) {
      auto* child = static_cast<tenvo::fieldmap::Scene*>(root->AddChildScene(nullptr));
      child->place.id = id;
      child->placeFound = true;
      auto* ground = new tenvo::fieldmap::EventBox();
      child->AddActor(ground, vrx::kSceneAddNoNode);
      ground->SetScene(child);  // as the scene loader does
      grounds_.push_back(ground);
    }
    leader_ = MakeCharas({{.chrId = 1, .kind = tenvo::chara::kCharaKindPlayer}})[0];
    // The test writes the leader's ground record itself: no ground following probes it anew.
    leader_->SetCharaFlags(leader_->charaFlags | tenvo::chara::CharaFlags::kNoGround);
    field_->player.chara = leader_;
    field_->minimapLink.notifyNewMapJumpSpots = [](void*) { ++gNotices; };
  }
  void TearDown() override {
    tenvo::fieldmap::Manager::scriptLink = gRealLink;
    FieldBench::TearDown();
  }
  void StandOn(int child) { leader_->groundHit.groundActor = child < 0 ? nullptr : grounds_[child]; }
  uint32_t PlaceId() const { return field_->currentPlace != nullptr ? field_->currentPlace->id : 0; }

  tenvo::chara::Actor* leader_ = nullptr;
  std::vector<vrx::Actor*> grounds_;
};

TEST_F(PlaceChangeTest, WalkingIntoAnotherPlaceRunsThePlaceHookOnceEachWay) {
  StandOn(0);
  field_->UpdatePlace(-1.0f);
  EXPECT_EQ(PlaceId(), 3u);
  EXPECT_EQ(field_->GetScene()->GetActiveScene(), grounds_[0]->GetScene());
  gCalls.clear();
  gNotices = 0;

  StandOn(1);
  field_->UpdatePlace(-1.0f);
  field_->UpdatePlace(-1.0f);
  EXPECT_EQ(PlaceId(), 5u);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].name, "system.OnChangePlace");
  EXPECT_EQ(gCalls[0].arguments, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(gNotices, 1);  // the jump spots of the new place are marked

  StandOn(0);
  field_->UpdatePlace(-1.0f);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[1].arguments, (std::vector<int32_t>{5, 3}));

  // During a battle the place follows without a word.
  gCalls.clear();
  battles_.running = 1;
  StandOn(1);
  field_->UpdatePlace(-1.0f);
  EXPECT_EQ(PlaceId(), 5u);
  EXPECT_TRUE(gCalls.empty());
  battles_.running = 0;

  // The refresh after a map load speaks whenever the place differs, a battle or not.
  battles_.running = 1;
  StandOn(0);
  field_->RefreshPlace();
  battles_.running = 0;
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].arguments, (std::vector<int32_t>{5, 3}));
}

TEST_F(PlaceChangeTest, TheAmbientSoundsHearOfAPlaceChangeBeforeThePlaceHook) {
  sounds_.callScript = &RecordSoundCall;
  StandOn(0);
  field_->UpdatePlace(-1.0f);
  gCalls.clear();
  StandOn(1);
  field_->UpdatePlace(-1.0f);
  sounds_.callScript = nullptr;
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].name, "sound.ChangeEnvSE");
  EXPECT_EQ(gCalls[1].name, "system.OnChangePlace");
  for (const Call& call : gCalls) EXPECT_EQ(call.arguments, (std::vector<int32_t>{3, 5})) << call.name;
}

TEST_F(PlaceChangeTest, ScenarioFlag12HoldsThePlace) {
  StandOn(0);
  field_->UpdatePlace(-1.0f);
  scripts_->SetScenarioFlag(12);
  gCalls.clear();
  StandOn(1);
  field_->UpdatePlace(-1.0f);
  EXPECT_EQ(PlaceId(), 3u);
  EXPECT_EQ(field_->UpdateActivePlace(-1.0f), nullptr);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(PlaceChangeTest, AReferenceWithoutGroundOrCharaFallsBackToTheMapsPlace) {
  // Mode 2 without its chara has no candidate: the field scene's own place.
  field_->placeReferenceMode = tenvo::fieldmap::Manager::kPlaceAtChara;
  field_->placeReferenceChara = nullptr;
  EXPECT_EQ(field_->UpdateActivePlace(0.0f), &field_->GetScene()->place);

  // A leader over nothing keeps the place it is in.
  field_->placeReferenceMode = tenvo::fieldmap::Manager::kPlaceAtLeader;
  StandOn(1);
  field_->UpdatePlace(-1.0f);
  StandOn(-1);
  leader_->GetTransform()->position = vmath::Vector3(500.0f, 0.0f, 0.0f);
  EXPECT_EQ(field_->UpdateActivePlace(0.0f), field_->currentPlace);
}

// The language switch reads the tables again while the title's map stays loaded: the place in
// force must name the new table's strings, not the old table's, and the next entry must read them.
TEST_F(PlacesTest, APlaceRowTakenBeforeTheTablesAreReadAgainIsTakenAnewAfterIt) {
  LoadFlatMap();
  EnterField();
  tenvo::fieldmap::Scene* root = field_->GetScene();
  const auto place = [root](uint32_t id, const char* name, const char* map = nullptr) {
    table_test::Row row;
    row.U32(0, id).Str(8, map != nullptr ? map : root->GetName()).Str(16, "").Str(96, name);
    return row;
  };
  LoadPlaces({place(7, "Meadow")});
  root->LookUpPlaceParam();
  field_->RefreshPlace();
  ASSERT_EQ(field_->currentPlace, &root->place);
  ASSERT_STREQ(field_->currentPlace->displayName, "Meadow");

  const std::string path = tables_.GetHolder(tenvo::datatable::kHolderPlace)->GetPath();
  const auto reload = [&](const std::vector<table_test::Row>& rows) {
    WriteFile(path, table_test::TableBytes({{"PlaceTableData", sizeof(tenvo::datatable::PlaceTableData), rows, {}}}));
    tables_.ReloadTables();
    field_->RetakePlaceRows();
  };
  reload({place(7, "Wiese")});
  ASSERT_EQ(field_->currentPlace, &root->place);
  EXPECT_STREQ(field_->currentPlace->displayName, "Wiese");
  field_->RefreshPlace();
  EXPECT_EQ(field_->currentPlace, &root->place);

  // A map whose row is gone after the reload has no place in force.
  reload({place(8, "Elsewhere", "elsewhere")});
  EXPECT_FALSE(root->placeFound);
  EXPECT_EQ(field_->currentPlace, nullptr);
}

// A touch box over the whole flat map: every tested point calls its map-script function.
TEST_F(PlaceChangeTest, MovesAreTestedFourTimesAUnitUpToAHundredPointsNearestBoxFirst) {
  std::vector<std::unique_ptr<tenvo::fieldmap::EventBox>> boxes;
  auto add = [&](const char* name, const vmath::Vector3& position, const vmath::Vector3& scale) {
    auto& box = boxes.emplace_back(std::make_unique<tenvo::fieldmap::EventBox>());
    box->SetName(name);
    box->event_type = tenvo::fieldmap::EventBox::kTypeTouch;
    box->GetTransform()->position = position;
    box->GetTransform()->scale = scale;
    box->CreateCollider();
    field_->eventBoxes.PushBack(box.get());
  };
  add("far", vmath::Vector3(21.0f, 0.0f, 0.0f), vmath::Vector3(40.0f, 2.0f, 4.0f));  // x from 1 to 41
  add("near", vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 2.0f, 4.0f));   // x from -2 to 2
  auto names = [] {
    std::vector<std::string> called;
    for (const Call& call : gCalls) called.push_back(call.name);
    return called;
  };
  auto count = [](const char* name) {
    int n = 0;
    for (const Call& call : gCalls) n += call.name == name ? 1 : 0;
    return n;
  };
  // No move: its start once, set on the ground.
  gCalls.clear();
  field_->CheckEventBoxesAlongMove(vmath::Vector3(0.0f, 1.2f, 0.0f), vmath::Vector3(0.0f, 1.2f, 0.0f), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"near"}));
  // On a ladder the points keep their height.
  field_->player.onLadder = true;
  gCalls.clear();
  field_->CheckEventBoxesAlongMove(vmath::Vector3(0.0f, 1.2f, 0.0f), vmath::Vector3(0.0f, 1.2f, 0.0f), 0);
  EXPECT_TRUE(gCalls.empty());
  field_->player.onLadder = false;

  // 1.5 units: six points 0.3 apart; where both boxes hold a point the one nearer the start goes
  // first, whatever the list's order.
  gCalls.clear();
  field_->CheckEventBoxesAlongMove(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(1.5f, 0.0f, 0.0f), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"near", "near", "near", "near", "near", "far", "near", "far"}));

  for (const auto& [length, points] : {std::pair{30.0f, 100}, std::pair{2.0f, 8}, std::pair{0.1f, 1}}) {
    SCOPED_TRACE(length);
    gCalls.clear();
    field_->CheckEventBoxesAlongMove(vmath::Vector3(3.0f, 0.0f, 0.0f), vmath::Vector3(3.0f + length, 0.0f, 0.0f), 0);
    EXPECT_EQ(count("far"), points);
  }

  // A disabled box is left out.
  boxes[0]->flag |= tenvo::fieldmap::EventBox::kFlagNotLive;
  gCalls.clear();
  field_->CheckEventBoxesAlongMove(vmath::Vector3(3.0f, 0.0f, 0.0f), vmath::Vector3(5.0f, 0.0f, 0.0f), 0);
  EXPECT_EQ(count("far"), 0);
}

}  // namespace
}  // namespace fieldmap_places_test
