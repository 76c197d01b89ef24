// A walk through the sample world, end to end, over the field test bench with the real loading
// thread and the sample content's tables, scripts, models and maps as the build writes them: the
// party of three is set up by the game's own party commands, the map change to "sample01" runs to
// its end, and injected pad input walks the leader about the map while every frame also prepares
// the scene renderer's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/input/input.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/math/vrx_math.h"
#include "core/templates/vrx_bounded_copy.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "item/item_manager.h"
#include "minimap/hud/minimap_hud_frame.h"
#include "minimap/hud/minimap_renderer.h"
#include "minimap/minimap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "tenvo/support/field/field_bench.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace fieldmap_sample_walk_test {
namespace {

// The stick's tilt of a walk (the run starts above 0.6).
constexpr float kWalkTilt = 0.5f;

// The pad's action states, as the application's input link answers them, by action.
std::map<int32_t, uint8_t> gActions;
uint8_t ActionBits(int32_t action) {
  const auto found = gActions.find(action);
  return found != gActions.end() ? found->second : 0;
}
std::map<int32_t, uint8_t> gExtActions;
uint8_t ExtActionBits(int32_t action) {
  const auto found = gExtActions.find(action);
  return found != gExtActions.end() ? found->second : 0;
}
// The extended action that confirms (talks, advances messages).
constexpr int32_t kExtDecide = 24;

// The leader's walk speed, from its constant row, in metres a second.
constexpr float kWalkSpeed = 1.5f;
// The item the treasure box holds two of.
constexpr uint32_t kSalve = 1;
// The villager of sample01.
constexpr uint32_t kVillager = 100;

// The party of a new game, by chara id, leader first.
constexpr uint32_t kParty[] = {0, 1, 2};

class SampleWalkTest : public field_bench::FieldBench {
 protected:
  SampleWalkTest() { rendering_ = true; }

  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
    // The game's UI, whose message window the talk opens, over the framework's UI.
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    tenvo::ui::Manager::SetInstance(&gameUi_);
    // The UI's icon sheets, as the build writes them beside the program: the item-get dialog's
    // rows draw their item's icon from the first.
    WriteTexture("icons", 480, 480);
    WriteTexture("icons_button", 480, 480);
    // The resident layouts the sample content holds, the dialogue window's among them.
    gameUi_.LoadResources();
    gameUi_.actionInput = &ActionBits;
    // The field HUD's minimap, as the application makes it over the resident layouts.
    minimap_ = std::make_unique<tenvo::minimap::Manager>();
    tenvo::minimap::Manager::SetInstance(minimap_.get());
    minimap_->Initialize(1.0f);
    // As the application links them: a map's clean-up resets the game UI before its charas go,
    // and the field hands the battle its frame (no battle runs on this walk).
    field_->shellLink.resetGameUi = [] { tenvo::ui::Manager::GetInstance()->Reset(); };
    battleFlow_.update = [](tenvo::battle::Manager&, float) {};
    tenvo::battle::InstallFlowLink(&battleFlow_);
    tenvo::item::Manager::SetInstance(&items_);
    items_.ConnectSaveData(*save_);
    const tenvo::fieldmap::CameraInputLink link = {&ActionBits, &ExtActionBits, nullptr, &ExtActionBits};
    tenvo::fieldmap::InstallCameraInputLink(&link);
    gActions.clear();
    gExtActions.clear();
    world_.frame = [this] { Frame(); };
    ClearLog();
  }

  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    input_.leftStick = vrx::InputVector{};
    // The UI lets go of the field's charas before they go, as a map's clean-up makes it.
    RunLoadingJobs();
    gameUi_.Reset();
    tenvo::minimap::Manager::SetInstance(nullptr);
    minimap_.reset();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    tenvo::item::Manager::SetInstance(nullptr);
    gameUi_.Finalize();
    tenvo::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    FieldBench::TearDown();
  }


  // A new game's party: the current list cleared, the three joined and the first made leader,
  // each by its party command as the game's scripts run them.
  void SetUpParty() {
    std::string error;
    ASSERT_TRUE(world_.SetUpParty(std::vector<uint32_t>(std::begin(kParty), std::end(kParty)), &error)) << error;
  }

  // One frame of the game: the field's update, the game UI's and the framework UI's, the loading
  // thread's queued jobs, and the scene renderer's preparation and drawing of the frame.
  void Frame() {
    Step();
    gameUi_.Update(field_bench::kFrame);
    ui_->Update(field_bench::kFrame);
    RunLoadingJobs();
    RenderFrame();
  }

  // Frames until the field has no change in progress and runs in play.
  void RunUntilSettled(int limit = 600) {
    for (int i = 0; i < limit && (field_->busy != 0 || !PushedStates().empty()); ++i) Frame();
  }

  // The lines logged at the warning level and above (the field's progress lines stay out).
  std::string LoggedWarnings() const {
    std::string text;
    for (const std::string& line : LogLines()) {
      if (line.rfind("Map Load", 0) != 0 && line != "Scene Load Finish") text += line + "\n";
    }
    return text;
  }

  tenvo::chara::Actor* Leader() { return field_->player.chara; }
  // The music piece on the first music line, by its file name; empty when none plays.
  std::string PlayingMusic() const {
    const tenvo::datatable::BGMTableData* row = sounds_.music.GetLineRowData(0);
    return row != nullptr && row->fileName != nullptr ? row->fileName : "";
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<tenvo::minimap::Manager> minimap_;
  tenvo::ui::Manager gameUi_;
  tenvo::item::Manager items_;
  tenvo::battle::FlowLink battleFlow_;
  vmath::Vector3 LeaderAt() { return Leader()->GetTransform()->position; }

  // The world's walks, each of their frames one of the game's (Frame): the stick held, or steered
  // at walking tilt toward a point.
  void Walk(float x, float y, int frames) { world_.Walk(x, y, frames); }
  bool WalkTo(const vmath::Vector3& target, float near, int frames) { return world_.WalkTo(target, near, frames, kWalkTilt); }

  // Presses a button for one frame (the use button, an action, or the confirm button, an
  // extended action), then lets it go for `after` frames.
  void Press(std::map<int32_t, uint8_t>& actions, int32_t action, int after) {
    actions[action] = vrx::kKeyStatePressed | vrx::kKeyStateHeld;
    Frame();
    actions.clear();
    for (int i = 0; i < after; ++i) Frame();
  }
  void PressUse(int after = 1) { Press(gActions, tenvo::fieldmap::Player::kActionUse, after); }
  void PressConfirm(int after = 1) { Press(gExtActions, kExtDecide, after); }

  // What a save made on the current map keeps of the monster: its area's entry (one alive of one)
  // and its own record as the monster writes it, standing at `spawn`, its spawn point.
  void SaveMonster(const tenvo::fieldmap::monster::Monster& monster, const vmath::Vector3& spawn) {
    using Entry = tenvo::savedata::AreaEntryRecordLayout;
    using Record = tenvo::savedata::FieldMonsterRecordLayout;
    tenvo::savedata::FieldSaveData& saved = save_->field;
    vrx::CopyTerminated(saved.mapName, field_->currentMapName.CStr());
    std::memset(saved.areaEntries, 0, sizeof saved.areaEntries);
    std::memset(saved.monsterRecords, 0, sizeof saved.monsterRecords);
    const uint32_t area = monster.chara->monsterArea->GetNameHash();
    const uint16_t one = 1;
    std::memcpy(saved.areaEntries + Entry::kAreaHash, &area, sizeof area);
    std::memcpy(saved.areaEntries + Entry::kAlive, &one, sizeof one);
    const uint32_t target = 1;
    std::memcpy(saved.areaEntries + Entry::kTarget, &target, sizeof target);
    monster.SaveRecord(saved.monsterRecords);
    const uint16_t row = 0;
    std::memcpy(saved.monsterRecords + Record::kAreaHash, &area, sizeof area);
    saved.monsterRecords[Record::kEntryIndex] = 0;
    std::memcpy(saved.monsterRecords + Record::kRowIndex, &row, sizeof row);
    const float at[3] = {spawn.x, spawn.y, spawn.z};
    std::memcpy(saved.monsterRecords + Record::kPosition, at, sizeof at);
    std::memcpy(saved.monsterRecords + Record::kSpawnPosition, at, sizeof at);
  }

  // The charas of the kind on the field.
  std::vector<tenvo::chara::Actor*> CharasOfKind(uint32_t kind) {
    std::vector<tenvo::chara::Actor*> found;
    for (tenvo::chara::Actor* chara : field_->charas) {
      if (chara->kind == kind) found.push_back(chara);
    }
    return found;
  }
};

TEST_F(SampleWalkTest, ThePartyWalksTheSampleWorld) {
  // A new game's party, and the map change to the first map.
  ASSERT_NO_FATAL_FAILURE(SetUpParty());
  EnterField();
  field_->MapJump("sample01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  RunUntilSettled();
  EXPECT_TRUE(Logged("Map Load End")) << LogText();
  EXPECT_EQ(LoggedWarnings(), "");
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->currentMapName.CStr(), std::string("sample01"));
  ASSERT_NE(Leader(), nullptr) << LogText();
  EXPECT_EQ(Leader()->chrId, kParty[0]);
  ASSERT_EQ(field_->followerCount, 2u);
  // The leader stands at the entry box "start", facing north.
  const vmath::Vector3 start = LeaderAt();
  EXPECT_NEAR(start.x, 0.0f, 1e-3f);
  EXPECT_NEAR(start.z, -6.0f, 1e-3f);
  ASSERT_NE(field_->FindChara(kVillager), nullptr);
  EXPECT_EQ(CharasOfKind(tenvo::chara::kCharaKindMonster).size(), 1u);
  // The map's script has started its place's music.
  EXPECT_EQ(PlayingMusic(), "meadow_house");
  // The minimap has the meadow's map (0, shown: the party stands on its ground) and its child
  // scene's (1), placed by the child scene's node; the HUD's disc shows the minimap's target.
  ASSERT_EQ(minimap_->maps.GetCount(), 2u);
  EXPECT_STREQ(minimap_->maps[0]->sceneName.CStr(), "sample01");
  EXPECT_TRUE(minimap_->maps[0]->placeFound);
  EXPECT_STREQ(minimap_->maps[1]->sceneName.CStr(), "path");
  EXPECT_TRUE(minimap_->maps[1]->hasPlacement);
  EXPECT_NEAR(minimap_->maps[1]->placement.GetTranslation().z, -6.0f, 1e-5f);
  EXPECT_EQ(minimap_->lastFieldMap, 1);
  EXPECT_TRUE(minimap_->ready);
  EXPECT_EQ(minimap_->currentMap, 0);
  EXPECT_EQ(minimap_->maps[0]->alpha.current, 1.0f);
  ASSERT_NE(minimap_->hud, nullptr);
  ASSERT_NE(minimap_->hud->minimapImage, nullptr);
  EXPECT_EQ(minimap_->hud->minimapImage->texture, minimap_->renderer->GetTexture());
  EXPECT_NE(minimap_->cameraDir, nullptr);
  ClearLog();

  // Two seconds of walking north, the stick at a walk's tilt. The leader makes good the walk
  // speed of its constant row (1.5 m/s) times the share a walk's input gives (its scaled length
  // 0.7 over cos 30 degrees), less the speed's ease in over its first 0.2 s (two thirds of it
  // lost), within one frame's step.
  cameras_.flags &= ~tenvo::camera::Manager::kFlagExternalCamera;
  const vmath::Vector3 eye = cameras_.camera.eye;
  Walk(0.0f, -kWalkTilt, 120);
  const float share = 0.7f / std::cos(vrx::kPi / 6.0f);
  const float expected = kWalkSpeed * share * (2.0f - 0.2f * 2.0f / 3.0f);
  const vmath::Vector3 walked = LeaderAt() - start;
  EXPECT_NEAR(walked.z, expected, kWalkSpeed * share * field_bench::kFrame);
  EXPECT_NEAR(walked.x, 0.0f, 1e-3f);
  // The humanoid's walk Ani plays its registered clip in the first slot.
  ASSERT_NE(Leader()->animationController, nullptr);
  EXPECT_TRUE(Leader()->animationController->IsPlaying("AniWalk", 0));
  // The camera follows, the followers too, each keeping its distance behind the leader (they
  // arrive beside it, so they take up the walk only once it has left them behind).
  EXPECT_NEAR(cameras_.camera.eye.z - eye.z, walked.z, 0.5f);
  for (uint32_t i = 0; i < field_->followerCount; ++i) {
    const vmath::Vector3 at = field_->followers[i]->GetChara()->GetTransform()->position;
    const float apart = vmath::Length(at - LeaderAt());
    EXPECT_LT(at.z, LeaderAt().z - 0.5f) << i;
    EXPECT_GT(apart, 0.6f) << i;
    EXPECT_LT(apart, 3.0f) << i;
  }

  // On north into the house's back wall (z 3.5): the leader stops a body's radius short of it.
  Walk(0.0f, -kWalkTilt, 360);
  EXPECT_NEAR(LeaderAt().z, 3.5f - 0.3f, 0.05f);
  const float atWall = LeaderAt().z;
  Walk(0.0f, -kWalkTilt, 60);
  EXPECT_FLOAT_EQ(LeaderAt().z, atWall);

  // To the villager east of the path, and a word with her: her talk function runs and opens the
  // message window with her line.
  ASSERT_TRUE(WalkTo(vmath::Vector3(1.6f, 0.0f, -1.0f), 0.2f, 600));
  ASSERT_TRUE(WalkTo(vmath::Vector3(3.0f, 0.0f, -1.0f), 1.2f, 120));
  tenvo::chara::Actor* villager = field_->FindChara(kVillager);
  ASSERT_EQ(field_->player.talkTarget, villager);
  PressConfirm(10);
  tenvo::ui::Message* message = gameUi_.FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->IsOpen());
  EXPECT_STREQ(message->GetText(), "Good afternoon! The path ends at my house; the meadow's edge lies back south.");
  EXPECT_EQ(LoggedWarnings(), "");
  // The talk waits for the player: a confirm shows the rest of the page, the next closes the
  // window, which ends the talk's wait.
  for (int press = 0; press < 4 && message->IsOpen(); ++press) Press(gActions, tenvo::ui::Message::kActionConfirm, 15);
  EXPECT_FALSE(message->IsOpen());

  // To the treasure box west of the path, which faces east: the use button opens it and gives
  // its two Healing Salves once the item dialog is confirmed; a second press gives nothing.
  ASSERT_TRUE(WalkTo(vmath::Vector3(-1.8f, 0.0f, -1.0f), 0.2f, 600));
  ASSERT_TRUE(WalkTo(vmath::Vector3(-3.0f, 0.0f, -1.0f), 0.7f, 120));
  tenvo::fieldmap::ObjectActor* box = field_->FindObject("tbox01");
  ASSERT_NE(box, nullptr);
  auto* chest = dynamic_cast<tenvo::fieldmap::TBoxBehavior*>(box->behavior);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(save_->GetItemCount(kSalve), 0u);
  ASSERT_EQ(field_->player.lookPoint, chest->lookPoint);
  PressUse(30);
  ASSERT_NE(gameUi_.GetItemGetDialog(), nullptr) << LogText();
  EXPECT_EQ(save_->GetItemCount(kSalve), 2u);
  Press(gActions, tenvo::ui::ItemGetDialog::kActionConfirm, 60);
  EXPECT_EQ(gameUi_.GetItemGetDialog(), nullptr);
  EXPECT_EQ(chest->GetState(), tenvo::fieldmap::TBoxBehavior::kStateOpened);
  EXPECT_TRUE(tenvo::scenario::GetFlag(chest->openedFlag));
  PressUse(30);
  EXPECT_EQ(gameUi_.GetItemGetDialog(), nullptr);
  EXPECT_EQ(save_->GetItemCount(kSalve), 2u);
  EXPECT_EQ(LoggedWarnings(), "");

  // The beetle keeps to its area north-east of the house. A turn battle starts when its field
  // attack's particles hit the leader; no command of an ani script emits attack particles yet
  // (field attack effects), so the walk passes it by.
  std::vector<tenvo::chara::Actor*> monsters = CharasOfKind(tenvo::chara::kCharaKindMonster);
  ASSERT_EQ(monsters.size(), 1u);
  const vmath::Vector3 beetle = monsters[0]->GetTransform()->position;
  EXPECT_LT(vmath::Length(vmath::Vector3(beetle.x - 7.0f, 0.0f, beetle.z - 6.0f)), 3.0f);
  // A save made here keeps the beetle, recorded at a point of its area of the test's choosing.
  // The walk through the exits places the monsters anew; a map change that asks for the save's
  // monsters brings the recorded one back.
  const tenvo::fieldmap::monster::Monster* saved = battles_.FindMonster(monsters[0]);
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(monsters[0]->monsterArea, nullptr);
  const vmath::Vector3 recorded(8.5f, saved->spawnPos.y, 7.5f);
  SaveMonster(*saved, recorded);

  // The walk has visited both halves of the meadow's minimap: its regions are in the minimap log
  // under the meadow's place (5) and drawn.
  EXPECT_TRUE(save_->IsMiniMapNodeVisited(5, 0));
  EXPECT_TRUE(save_->IsMiniMapNodeVisited(5, 1));
  EXPECT_EQ(minimap_->maps[0]->nodes[0].fade.target, 1.0f);
  // South to the exit across the map's edge: the map changes to sample02 and the party stands 2
  // metres north of its exit back, facing north.
  ASSERT_TRUE(WalkTo(vmath::Vector3(0.0f, 0.0f, -8.0f), 0.3f, 1200));
  for (int i = 0; i < 600 && std::string(field_->currentMapName.CStr()) != "sample02"; ++i) WalkTo(vmath::Vector3(0.0f, 0.0f, -12.0f), 0.0f, 1);
  RunUntilSettled();
  EXPECT_EQ(field_->currentMapName.CStr(), std::string("sample02")) << LogText();
  // The minimap let the meadow's maps go and shows the far side's.
  ASSERT_EQ(minimap_->maps.GetCount(), 1u);
  EXPECT_STREQ(minimap_->maps[0]->sceneName.CStr(), "sample02");
  EXPECT_EQ(minimap_->currentMap, 0);
  ASSERT_NE(Leader(), nullptr);
  EXPECT_NEAR(LeaderAt().x, 0.0f, 1e-3f);
  EXPECT_NEAR(LeaderAt().z, -9.0f, 1e-3f);
  EXPECT_EQ(field_->followerCount, 2u);
  EXPECT_TRUE(CharasOfKind(tenvo::chara::kCharaKindMonster).empty());
  EXPECT_EQ(field_->FindChara(kVillager), nullptr);
  // Its place's music follows the first map's once that has faded out.
  for (int i = 0; i < 300 && PlayingMusic() != "meadows_edge"; ++i) Frame();
  EXPECT_EQ(PlayingMusic(), "meadows_edge");

  // And back: sample01 again, at the north side of its exit, the box still open and the beetle
  // in its area again.
  for (int i = 0; i < 600 && std::string(field_->currentMapName.CStr()) != "sample01"; ++i) WalkTo(vmath::Vector3(0.0f, 0.0f, -12.0f), 0.0f, 1);
  RunUntilSettled();
  EXPECT_EQ(field_->currentMapName.CStr(), std::string("sample01")) << LogText();
  EXPECT_NEAR(LeaderAt().z, -9.0f, 1e-3f);
  box = field_->FindObject("tbox01");
  ASSERT_NE(box, nullptr);
  chest = dynamic_cast<tenvo::fieldmap::TBoxBehavior*>(box->behavior);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->GetState(), tenvo::fieldmap::TBoxBehavior::kStateOpened);
  EXPECT_EQ(chest->lookPoint, nullptr);
  monsters = CharasOfKind(tenvo::chara::kCharaKindMonster);
  ASSERT_EQ(monsters.size(), 1u);
  const tenvo::fieldmap::monster::Monster* placed = battles_.FindMonster(monsters[0]);
  ASSERT_NE(placed, nullptr);
  EXPECT_GT(vmath::Length(placed->spawnPos - recorded), 1e-3f);
  EXPECT_EQ(save_->GetItemCount(kSalve), 2u);
  EXPECT_EQ(LoggedWarnings(), "");

  // The map again, asking for the save's monsters: the beetle is the recorded one, at its
  // recorded spawn point, and no other.
  field_->MapJump("sample01", nullptr, LeaderAt(), 0.0f,
                  tenvo::fieldmap::Manager::kJumpAtPosition | tenvo::fieldmap::Manager::kJumpRestoreMonsters);
  RunUntilSettled();
  EXPECT_EQ(field_->currentMapName.CStr(), std::string("sample01")) << LogText();
  monsters = CharasOfKind(tenvo::chara::kCharaKindMonster);
  ASSERT_EQ(monsters.size(), 1u);
  const tenvo::fieldmap::monster::Monster* restored = battles_.FindMonster(monsters[0]);
  ASSERT_NE(restored, nullptr);
  EXPECT_LT(vmath::Length(restored->spawnPos - recorded), 1e-3f);
  EXPECT_EQ(field_->monsterRestoreCopy, nullptr);
  EXPECT_EQ(LoggedWarnings(), "");
}

}  // namespace
}  // namespace fieldmap_sample_walk_test
