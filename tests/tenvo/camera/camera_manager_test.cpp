// The camera manager's frame and switches: the field-of-view option on the field camera, a camera
// driven from outside, the shakes, slot changes with their controller hand-overs, the reset, the
// hand-back of the camera's view to a controller, the reflection camera and the effect manager's
// field-camera flag.
#include "camera/camera_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tenvo/support/field/camera_fixture.h"
#include "core/vfx/vfx_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "savedata/savedata_manager.h"

namespace camera_manager_test {
namespace {

using tenvo::camera::CameraData;
using tenvo::camera::Controller;
using tenvo::camera::Manager;
using vmath::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A controller that writes down what the manager asks of it.
class RecordingController : public Controller {
 public:
  // Activate and Deactivate are only recorded, while the overrides below also run the real
  // controller, so the records in the slots change as usual.
  void Activate() override { calls.push_back("Activate"); }
  void Deactivate(const CameraData& next) override {
    calls.push_back("Deactivate");
    // Kept so that a test can tell which record was handed over: it should be that of the incoming
    // slot.
    nextFov = next.fov.current;
  }
  // Forwarding matters here, since the reset test also checks that the saved states are gone.
  void Reset() override {
    calls.push_back("Reset");
    Controller::Reset();
  }
  // The setters note the call before they forward it, so the list keeps the order in which the
  // manager made its calls.
  void MoveEyeTo(const Vector3& point, float time, int32_t easing) override {
    Note("MoveEyeTo", time, easing);
    Controller::MoveEyeTo(point, time, easing);
  }
  void MoveTo(const Vector3& point, float time, int32_t easing) override {
    Note("MoveTo", time, easing);
    Controller::MoveTo(point, time, easing);
  }
  void SetDistance(float distance, float time, int32_t easing) override {
    Note("SetDistance", time, easing);
    Controller::SetDistance(distance, time, easing);
  }
  void Rotate(const Vector3& angles, float time, int32_t easing) override {
    Note("Rotate", time, easing);
    Controller::Rotate(angles, time, easing);
  }
  void SetFov(float fov, float time, int32_t easing) override {
    Note("SetFov", time, easing);
    Controller::SetFov(fov, time, easing);
  }

  std::vector<std::string> calls;
  float nextFov = 0.0f;
  // The largest time and easing of the setters called.
  float longestTime = 0.0f;
  int32_t highestEasing = 0;

 private:
  // Keeping only the maxima lets one comparison with 0 cover every setter call.
  void Note(const char* call, float time, int32_t easing) {
    calls.push_back(call);
    longestTime = std::max(longestTime, time);
    highestEasing = std::max(highestEasing, easing);
  }
};

// A global because the hook is a plain function pointer and cannot reach the fixture. Its address
// is also what Install and Uninstall are given.
uint32_t gEventKind = 0;
uint32_t EventKind(const void*) { return gEventKind; }
const tenvo::eventlink::Hooks kEventHooks{&EventKind, nullptr, nullptr};

// Slots 0 and 1 get recording controllers, and the later slots stay without one, which the slot
// change test relies on. The save manager exists only after SetFovOption, so the other tests run
// without save data.
class CameraManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t slot = 0; slot < 2; ++slot) {
      controllers_[slot].data = &manager_.slots[slot];
      manager_.controllers[slot] = &controllers_[slot];
    }
    vrx::vfx::Manager::SetInstance(&effects_);
  }
  // These instances and hooks are global. They are cleared here, before the fixture's members are
  // destroyed, so that no later test finds a pointer to a dead object.
  void TearDown() override {
    vrx::vfx::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    tenvo::eventlink::Uninstall(&gEventKind);
    gEventKind = 0;
  }

  void SetFovOption(uint8_t option) {
    // Created on the first call and reused afterwards, so a test can change the option several
    // times on the same save data.
    if (save_ == nullptr) {
      save_ = std::make_unique<tenvo::savedata::Manager>();
      tenvo::savedata::Manager::SetInstance(save_.get());
    }
    save_->GetSystemData().body[tenvo::savedata::SystemSaveData::kFieldOfViewOffset] = option;
  }

  // A shake that gives its amplitudes (within a millionth) on a step of up to half a second.
  static vrx::ShakeGenerator Shake(const vmath::Vector4& amplitude, uint32_t ownerFlags) {
    vrx::ShakeGenerator shake;
    shake.flags = vrx::ShakeGenerator::kFlagFixedAmplitudes | ownerFlags;
    shake.duration = 10.0f;
    // The period is a hundred times the duration, so the wave hardly moves within a short step and
    // the offset stays at the amplitude.
    shake.period = 1000.0f;
    // The first three components shift the view and the fourth is the roll in radians.
    const float values[4] = {amplitude.x, amplitude.y, amplitude.z, amplitude.w};
    for (int i = 0; i < 4; ++i) shake.amplitude[i] = shake.currentAmplitude[i] = values[i];
    return shake;
  }

  Manager manager_;
  RecordingController controllers_[2];
  vrx::vfx::Manager effects_;
  std::unique_ptr<tenvo::savedata::Manager> save_;
};

TEST_F(CameraManagerTest, TheFovOptionScalesWhereTheFieldCameraIsGoing) {
  struct Case {
    uint8_t option;
    float factor;
  };
  // Up to 5 the factor is (3 * option + 25) / 40, so 0 gives 0.625 and 5 gives 1. Above 5 each
  // step adds 0.1, so 8 gives 1.3. The option 200 is treated like 10.
  const Case cases[] = {{0, 0.625f}, {2, (6.0f + 25.0f) / 40.0f}, {5, 1.0f}, {8, 1.3f}, {10, 1.5f}, {200, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option));
    SetFovOption(c.option);
    manager_.ChangeCamera(0);
    controllers_[0].SetFov(0.5f, 0.0f, 0);
    // The fov is now on its way from 0.5 to 0.8, so the result tells whether the manager reads the
    // current value or the target.
    controllers_[0].SetFov(0.8f, 2.0f, 0);
    manager_.Update(0.5f, 0);
    // After 0.5 s of 2 s the fov itself is only at 0.575, yet the field camera shows the target
    // 0.8 times the factor.
    EXPECT_FLOAT_EQ(manager_.camera.fov, 0.8f * c.factor);

    // The event camera shows its fov as it eases, unscaled.
    manager_.ChangeCamera(1);
    controllers_[1].SetFov(0.5f, 0.0f, 0);
    controllers_[1].SetFov(0.8f, 2.0f, 0);
    manager_.Update(0.5f, 1);
    EXPECT_FLOAT_EQ(manager_.camera.fov, 0.5f + 0.3f * 0.25f);
  }
}

TEST_F(CameraManagerTest, TheFieldCameraIsUnscaledInAKindThreeEventAndWithoutSaveData) {
  controllers_[0].SetFov(0.5f, 0.0f, 0);
  controllers_[0].SetFov(0.8f, 2.0f, 0);
  manager_.Update(0.5f, 0);
  // Without save data the factor is 1, but the target is still shown instead of the eased value.
  EXPECT_FLOAT_EQ(manager_.camera.fov, 0.8f);

  // Set to the largest factor so that the plain value expected next can only come from the event
  // kind.
  SetFovOption(10);
  tenvo::eventlink::Install(&gEventKind, &kEventHooks);
  gEventKind = 3;
  manager_.Update(0.5f, 0);
  // The second step brings the tween to 1 s of 2, so the eased 0.65 is shown, neither the target
  // nor a scaled value.
  EXPECT_FLOAT_EQ(manager_.camera.fov, 0.5f + 0.3f * 0.5f);
  gEventKind = 1;
  // A zero step leaves the tween alone, so only the changed event kind moves the result, to 0.8 *
  // 1.5 = 1.2.
  manager_.Update(0.0f, 0);
  EXPECT_FLOAT_EQ(manager_.camera.fov, 0.8f * 1.5f);
}

TEST_F(CameraManagerTest, TheSlotFillsTheCameraUnlessItIsDrivenFromOutside) {
  manager_.SetAspect(2.0f);
  controllers_[0].MoveTo(Vector3(1.0f, 2.0f, 3.0f), 0.0f, 0);
  manager_.Update(0.0f, 0);
  // The default orbit distance of 5 puts the eye at z = 3 - 5 = -2.
  ExpectNear(manager_.camera.eye, Vector3(1.0f, 2.0f, -2.0f));
  ExpectNear(manager_.camera.target, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(manager_.camera.aspect, 2.0f);
  EXPECT_FLOAT_EQ(manager_.camera.nearClip, 0.1f);

  // From here the manager no longer copies the slot into the camera. The collision flag changes
  // nothing, since this test sets up no wall.
  manager_.flags |= Manager::kFlagExternalCamera | Manager::kFlagExternalCollision;
  manager_.camera.eye = Vector3(7.0f, 0.0f, 0.0f);
  manager_.camera.target = Vector3(0.0f);
  manager_.camera.fov = 1.1f;
  // The far clip belongs to the manager and reaches the camera even when its view is driven from
  // outside.
  manager_.farClip = 300.0f;
  manager_.shakes[0] = Shake(vmath::Vector4(0.0f, 0.5f, 0.0f, 0.0f), 0);
  controllers_[0].MoveTo(Vector3(4.0f, 0.0f, 0.0f), 1.0f, 0);
  manager_.Update(0.5f, 0);
  // The tweens ran; the camera kept what was written, with the shake and the far clip.
  ExpectNear(manager_.slots[0].lookAt.current, Vector3(2.5f, 1.0f, 1.5f));
  // The shake lifts eye and target by the same 0.5, so the view shifts without turning.
  ExpectNear(manager_.camera.eye, Vector3(7.0f, 0.5f, 0.0f));
  ExpectNear(manager_.camera.target, Vector3(0.0f, 0.5f, 0.0f));
  EXPECT_FLOAT_EQ(manager_.camera.fov, 1.1f);
  EXPECT_FLOAT_EQ(manager_.camera.farClip, 300.0f);
  // The matrices follow the shaken view.
  ExpectNear(manager_.camera.axisZ, Vector3(1.0f, 0.0f, 0.0f));
}

TEST_F(CameraManagerTest, AnOutsideCameraIsKeptOutOfWallsWhenAsked) {
  camera_test::WallMap map;
  map.AddWall(Vector3(0.0f, 0.0f, -3.0f), Vector3(4.0f, 4.0f, 0.5f));
  struct Case {
    uint32_t flags;
    bool blocking;
    bool pushed;
  };
  const uint32_t outside = Manager::kFlagExternalCamera;
  const uint32_t kept = Manager::kFlagExternalCamera | Manager::kFlagExternalCollision;
  // The external flag alone lets the eye stay behind the wall. It takes the collision flag and a
  // blocking wall together to move it.
  const Case cases[] = {{outside, true, false}, {kept, true, true}, {kept, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.blocking);
    map.blocking = c.blocking;
    manager_.flags = c.flags;
    // Written again for each case, because a pushed eye stays in the camera and would be the next
    // case's start.
    manager_.camera.eye = Vector3(0.0f, 0.0f, -5.0f);
    manager_.camera.target = Vector3(0.0f);
    // With a step of 0 no time passes, so a push seen afterwards was applied at once.
    manager_.Update(0.0f, 0);
    EXPECT_FLOAT_EQ(manager_.camera.eye.x, 0.0f);
    EXPECT_FLOAT_EQ(manager_.camera.eye.y, 0.0f);
    if (c.pushed) {
      EXPECT_GT(manager_.camera.eye.z, -2.8f);
      EXPECT_LT(manager_.camera.eye.z, -2.0f);
    } else {
      EXPECT_FLOAT_EQ(manager_.camera.eye.z, -5.0f);
    }
  }
}

TEST_F(CameraManagerTest, ShakesMoveTheEyeAndTargetOrOnlyTheTargetAndRoll) {
  manager_.Update(0.0f, 0);
  // The unshaken view, copied before any shake is set, is what the offsets below are measured
  // from.
  const vrx::Camera still = manager_.camera;

  struct Case {
    uint32_t ownerFlags;
    Vector3 eyeMove;
  };
  const Case cases[] = {{0, Vector3(0.1f, 0.2f, 0.3f)}, {Manager::kShakeLookOnly, Vector3(0.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerFlags);
    // Assigning replaces the shake of the previous case, so the offsets do not add up across
    // cases.
    manager_.shakes[1] = Shake(vmath::Vector4(0.1f, 0.2f, 0.3f, 0.5f), c.ownerFlags);
    manager_.Update(0.0f, 0);
    ExpectNear(manager_.camera.eye - still.eye, c.eyeMove);
    ExpectNear(manager_.camera.target - still.target, Vector3(0.1f, 0.2f, 0.3f));
    // The roll turns the world's up vector about z. The same result is expected in both cases,
    // although moving the target alone also tilts the view.
    ExpectNear(manager_.camera.up, Vector3(-std::sin(0.5f), std::cos(0.5f), 0.0f));
  }

  // Both entries add up; once over, the camera is still again.
  manager_.shakes[0] = Shake(vmath::Vector4(0.0f, 0.0f, 0.0f, 0.25f), 0);
  // The rolls of the two entries are summed, 0.25 + 0.5 = 0.75, before the up vector is turned.
  manager_.Update(0.0f, 0);
  ExpectNear(manager_.camera.up, Vector3(-std::sin(0.75f), std::cos(0.75f), 0.0f));
  // One step of 20 s exceeds the duration of 10 s and ends both shakes. The view is compared after
  // one further Update.
  manager_.Update(20.0f, 0);
  EXPECT_FALSE(manager_.shakes[0].IsActive());
  EXPECT_FALSE(manager_.shakes[1].IsActive());
  manager_.Update(0.0f, 0);
  ExpectNear(manager_.camera.eye, still.eye);
  ExpectNear(manager_.camera.up, still.up);
}

TEST_F(CameraManagerTest, ChangingSlotsHandsOverBetweenControllers) {
  manager_.slots[1].fov.Set(1.25f);
  manager_.ChangeCamera(1);
  EXPECT_EQ(controllers_[0].calls, std::vector<std::string>{"Deactivate"});
  // The outgoing controller is given the record of the slot that takes over, which lets it prepare
  // for the next view.
  EXPECT_FLOAT_EQ(controllers_[0].nextFov, 1.25f);
  EXPECT_EQ(controllers_[1].calls, std::vector<std::string>{"Activate"});
  EXPECT_EQ(manager_.currentSlot, 1u);
  EXPECT_FLOAT_EQ(manager_.current.fov.current, 1.25f);

  // The current slot again: the record is copied, nobody is called.
  manager_.slots[1].fov.Set(1.5f);
  manager_.ChangeCamera(1);
  EXPECT_EQ(controllers_[0].calls.size(), 1u);
  EXPECT_EQ(controllers_[1].calls.size(), 1u);
  // The manager keeps its own copy of the slot's record, so the direct write to the slot shows up
  // only through the repeated ChangeCamera.
  EXPECT_FLOAT_EQ(manager_.current.fov.current, 1.5f);

  // A slot without a controller, then one out of range.
  manager_.ChangeCamera(2);
  EXPECT_EQ(controllers_[1].calls.back(), "Deactivate");
  // kSlotCount is one past the last valid slot. The request is ignored and slot 2 stays current.
  manager_.ChangeCamera(Manager::kSlotCount);
  EXPECT_EQ(manager_.currentSlot, 2u);
  manager_.Update(0.0f, 2);
  // The effect manager's flag is set for slot 0 and cleared for slot 2; it is brought up to date
  // by Update.
  EXPECT_FALSE(effects_.fieldCameraCurrent);
  manager_.ChangeCamera(0);
  manager_.Update(0.0f, 0);
  EXPECT_TRUE(effects_.fieldCameraCurrent);
}

TEST_F(CameraManagerTest, ResetAllReturnsTheCameraToTheSlots) {
  // A new manager leaves the camera alone until the field runs.
  EXPECT_EQ(manager_.flags, 0u);
  manager_.flags = Manager::kFlagExternalCamera | Manager::kFlagExternalCollision;
  manager_.shakes[0] = Shake(vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), 0);
  manager_.shakes[1] = Shake(vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), Manager::kShakeLookOnly);
  // Gives the reset something to empty; the recorder does not list this call.
  controllers_[0].PushState();
  manager_.ResetAll();
  // The flags are replaced as a whole: both external flags go and updating is switched on.
  EXPECT_EQ(manager_.flags, Manager::kFlagUpdateEnabled);
  EXPECT_EQ(controllers_[0].calls, std::vector<std::string>{"Reset"});
  EXPECT_EQ(controllers_[1].calls, std::vector<std::string>{"Reset"});
  EXPECT_TRUE(controllers_[0].states.IsEmpty());
  EXPECT_FALSE(manager_.shakes[0].IsActive());
  // The owner's look-only flag is cleared as well, so it cannot carry over to the next shake in
  // this entry.
  EXPECT_EQ(manager_.shakes[1].flags, 0u);
}

TEST_F(CameraManagerTest, SyncFromCameraHandsTheViewToTheCurrentController) {
  manager_.flags |= Manager::kFlagExternalCamera;
  manager_.camera.eye = Vector3(3.0f, 2.0f, -4.0f);
  manager_.camera.target = Vector3(1.0f, 1.0f, 1.0f);
  manager_.camera.roll = 0.3f;
  manager_.camera.fov = 0.9f;
  manager_.SyncFromCamera();
  // The sequence is compared exactly, so an added, missing or reordered setter call fails the
  // test.
  const std::vector<std::string> order = {"MoveEyeTo", "MoveTo", "SetDistance", "Rotate", "SetFov"};
  EXPECT_EQ(controllers_[0].calls, order);
  // Zero time and linear easing make the controller take the view over at once, with no tween left
  // running.
  EXPECT_EQ(controllers_[0].longestTime, 0.0f);
  EXPECT_EQ(controllers_[0].highestEasing, vrx::kEasingLinear);
  EXPECT_TRUE(controllers_[1].calls.empty());
  EXPECT_NEAR(controllers_[0].GetEulerAngles().z, 0.3f, 1e-5f);

  // Taken back from the outside driver, the orbit puts the eye where the camera was.
  manager_.flags = Manager::kFlagUpdateEnabled;
  manager_.Update(0.0f, 0);
  // The eye is not copied here but computed by the orbit, so it matches only if look-at point,
  // distance and angles were all handed over correctly.
  ExpectNear(manager_.camera.eye, Vector3(3.0f, 2.0f, -4.0f));
  ExpectNear(manager_.camera.target, Vector3(1.0f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(manager_.camera.fov, 0.9f);

  // An eye on its target gives no direction to turn to.
  controllers_[0].calls.clear();
  manager_.camera.eye = manager_.camera.target;
  manager_.SyncFromCamera();
  // Only Rotate is left out; position, distance and fov are still handed over.
  EXPECT_EQ(controllers_[0].calls, (std::vector<std::string>{"MoveEyeTo", "MoveTo", "SetDistance", "SetFov"}));
}

// The plane is a unit normal n with w as its offset along n, and a point p maps to p - 2 * (n . p
// - w) * n. For the plane y = 1 the eye's height 3 becomes 3 - 2 * (3 - 1) = -1, and the target's
// 0.5 becomes 1.5.
TEST_F(CameraManagerTest, TheReflectionCameraMirrorsEyeAndTargetInThePlane) {
  vrx::Camera source;
  source.eye = Vector3(1.0f, 3.0f, 2.0f);
  source.target = Vector3(4.0f, 0.5f, -1.0f);
  source.fov = 0.7f;
  source.roll = 0.2f;
  source.Update();
  struct Case {
    vmath::Vector4 plane;
    Vector3 eye;
    Vector3 target;
    // Stated for each case because it is not a mirror image: mirroring a vertical up vector in the
    // third plane would lay it along -x, while a plain vertical is expected.
    Vector3 up;
  };
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      {vmath::Vector4(0.0f, 1.0f, 0.0f, 1.0f), Vector3(1.0f, -1.0f, 2.0f), Vector3(4.0f, 1.5f, -1.0f),
       Vector3(0.0f, 1.0f, 0.0f)},
      {vmath::Vector4(0.0f, 0.0f, 1.0f, 0.0f), Vector3(1.0f, 3.0f, -2.0f), Vector3(4.0f, 0.5f, 1.0f),
       Vector3(0.0f, -1.0f, 0.0f)},
      // n . eye - w = 4 s - 1 for n = (s, s, 0), w = 1.
      {vmath::Vector4(s, s, 0.0f, 1.0f), Vector3(1.0f - 2.0f * s * (4.0f * s - 1.0f), 3.0f - 2.0f * s * (4.0f * s - 1.0f), 2.0f),
       Vector3(4.0f - 2.0f * s * (4.5f * s - 1.0f), 0.5f - 2.0f * s * (4.5f * s - 1.0f), -1.0f),
       Vector3(0.0f, -1.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    vrx::Camera mirror;
    Manager::MakeReflectionCamera(mirror, source, c.plane, 50.0f);
    ExpectNear(mirror.eye, c.eye);
    ExpectNear(mirror.target, c.target);
    ExpectNear(mirror.up, c.up);
    // The far clip comes from the argument, whereas fov and roll are taken over from the source.
    EXPECT_FLOAT_EQ(mirror.farClip, 50.0f);
    EXPECT_FLOAT_EQ(mirror.fov, 0.7f);
    EXPECT_FLOAT_EQ(mirror.roll, 0.2f);
    // The camera's z axis points from the target back to the eye. Checking it shows that the
    // mirrored camera's axes are already up to date when the call returns.
    ExpectNear(mirror.axisZ, vmath::Normalize(c.eye - c.target));
  }
}

}  // namespace
}  // namespace camera_manager_test
