// The game's side of the cutscene player: the actor tracks place the field's charas by chr id,
// the camera track writes the camera while the cutscene plays and hands its last view back, and
// the script tracks call the loaded scripts' functions on thread 1 and wait for them.
#include "event/event_cutscene_callback.h"

#include <gtest/gtest.h>

#include "core/cutscene/cutscene_player.h"
#include "tenvo/support/field/event_fixture.h"

namespace event_cutscene_callback_test {
namespace {

using tenvo::event::CutsceneCallback;

class CutsceneCallbackTest : public event_test::EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    // CsWait holds thread 1 for one frame and then writes work 3; CsNow writes work 4 at once.
    WriteText("scena/mapa",
              "function CsWait\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push 7\n  push 3\n  command 0 13 2\n"
              "  drop_values 2\n  return\nfunction CsNow\n  push 9\n  push 4\n  command 0 13 2\n  drop_values 2\n"
              "  return\n");
    map_ = scripts_->LoadScript("scena/mapa", 0xFFFF, tenvo::script::ScriptKind::kMap, false);
    ASSERT_NE(map_, nullptr);
    field_->mapScripts[0] = map_;
    field_->mapScriptCount = 1;
  }

  CutsceneCallback callback_;
  vrx::script::Script* map_ = nullptr;
};

TEST_F(CutsceneCallbackTest, ActorTracksPlaceTheFieldsCharasByTheirIds) {
  tenvo::chara::Actor* warden = NewChara(101);
  bool created = true;
  EXPECT_EQ(callback_.FindActor(101, "", &created), warden);
  EXPECT_FALSE(created) << "the tracks never make charas";
  EXPECT_EQ(callback_.FindActor(102, "", &created), nullptr);

  const vmath::Vector3 position(1.0f, 0.0f, -6.0f);
  const vmath::Quat rotation = vmath::Quat::RotationY(3.14159265f);
  const vmath::Vector3 scale(1.0f, 1.0f, 1.0f);
  warden->GetTransform()->position = vmath::Vector3(1.0f, 0.0f, -4.0f);
  callback_.SetActorTransform(warden, &position, &rotation, &scale);
  EXPECT_FLOAT_EQ(warden->GetTransform()->position.z, -6.0f);
  EXPECT_FLOAT_EQ(warden->GetTransform()->previousPosition.z, -4.0f) << "a move, for the collision sweep";
  EXPECT_FLOAT_EQ(warden->GetTransform()->rotation.y, rotation.y);
  EXPECT_FALSE(warden->GetTransform()->eulerValid);
  callback_.SetActorTransform(nullptr, &position, &rotation, &scale);  // an unbound track places nothing
}

TEST_F(CutsceneCallbackTest, TheCameraIsWrittenWhilePlayingAndItsLastViewIsHandedBack) {
  callback_.SetPlaying(true);
  EXPECT_NE(camera_.flags & tenvo::camera::Manager::kFlagExternalCamera, 0u);
  vrx::cutscene::CameraParam view;
  view.eye = vmath::Vector3(5.0f, 2.0f, -7.0f);
  view.lookAt = vmath::Vector3(1.0f, 1.2f, -5.0f);
  view.up = vmath::Vector3(0.0f, 1.0f, 0.0f);
  view.fov = 0.7f;
  callback_.SetCamera(&view);
  EXPECT_FLOAT_EQ(camera_.camera.eye.x, 5.0f);
  EXPECT_FLOAT_EQ(camera_.camera.target.z, -5.0f);
  EXPECT_FLOAT_EQ(camera_.camera.fov, 0.7f);

  camera_.flags |= tenvo::camera::Manager::kFlagExternalCollision;
  callback_.SetPlaying(false);
  EXPECT_EQ(camera_.flags & (tenvo::camera::Manager::kFlagExternalCamera | tenvo::camera::Manager::kFlagExternalCollision),
            0u);
  // The current slot's controller goes on from the cutscene's last view.
  const tenvo::camera::Controller* controller = camera_.controllers[camera_.currentSlot];
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(controller->data, nullptr);
  EXPECT_NEAR(vmath::Length(controller->data->lookAt.target - view.lookAt), 0.0f, 1e-3f);
}

TEST_F(CutsceneCallbackTest, ScriptTracksCallTheLoadedScriptsOnThreadOneAndWaitForThem) {
  EXPECT_EQ(callback_.LoadScript("scena/mapa.dat"), reinterpret_cast<uint64_t>(map_));
  EXPECT_EQ(callback_.LoadScript("mapa"), reinterpret_cast<uint64_t>(map_));
  EXPECT_EQ(callback_.LoadScript("scena/nowhere.dat"), 0u);
  callback_.UnloadScript(reinterpret_cast<uint64_t>(map_));
  EXPECT_EQ(callback_.LoadScript("mapa"), reinterpret_cast<uint64_t>(map_)) << "the owner keeps it loaded";

  EXPECT_FALSE(callback_.IsScriptRunning());
  EXPECT_TRUE(callback_.CallScript("mapa.CsWait"));
  EXPECT_TRUE(callback_.IsScriptRunning());
  for (int i = 0; i < 4 && callback_.IsScriptRunning(); ++i) scripts_->UpdateNamedThreads(1.0f / 30.0f);
  EXPECT_FALSE(callback_.IsScriptRunning());
  EXPECT_EQ(Work(3), 7);
  EXPECT_FALSE(callback_.CallScript("mapa.Missing"));

  callback_.CallScriptAlt("mapa.CsNow");
  EXPECT_EQ(Work(4), 9) << "run to its end at once";
  EXPECT_FALSE(callback_.IsScriptRunning());
}

// The event command that loads a cutscene gives the field's player the callback once.
TEST_F(CutsceneCallbackTest, InstallingOnAPlayerKeepsTheOneItHas) {
  vrx::cutscene::Player player(nullptr);
  CutsceneCallback::InstallOn(&player);
  vrx::cutscene::PlayerCallback* installed = player.GetCallback();
  ASSERT_NE(installed, nullptr);
  CutsceneCallback::InstallOn(&player);
  EXPECT_EQ(player.GetCallback(), installed);
  CutsceneCallback::InstallOn(nullptr);
}

}  // namespace
}  // namespace event_cutscene_callback_test
