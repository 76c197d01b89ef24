// The effect step of the in-game frame: catch-up in whole 1/30 s steps, then the normal step;
// paused instances; play speeds by group; the main camera.
#include "core/vfx/vfx_instance.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/graphics/camera.h"
#include "core/vfx/vfx_manager.h"

namespace vfx_instance_test {

namespace {

using vrx::vfx::Instance;

constexpr float kStep = 1.0f / 30.0f;

// Records its steps: a catch-up step as its negated time, a paused step as 0; ends after
// `endAfter` steps when that is not negative.
class StepLog : public Instance {
 public:
  bool Update(float dt, bool normal) override {
    steps.push_back(normal ? dt : -dt);
    return endAfter < 0 || static_cast<int>(steps.size()) < endAfter;
  }
  void UpdatePaused() override { steps.push_back(0.0f); }
  std::vector<float> steps;
  int endAfter = -1;
};

TEST(VfxInstanceTest, CatchUpRunsWholeStepsThenTheNormalStep) {
  struct Case {
    const char* what;
    float catchUp;
    uint32_t flags;
    int endAfter;
    std::vector<float> steps;
    uint32_t flagsAfter;
  };
  const Case cases[] = {
      {"no catch-up", 0.0f, 0, -1, {0.25f}, 0},
      {"0.05 s: two steps (ceil)", 0.05f, 0, -1, {-kStep, -kStep, 0.25f}, 0},
      {"exactly one step", kStep, 0, -1, {-kStep, 0.25f}, 0},
      {"0.1 s: three steps", 0.1f, 0, -1, {-kStep, -kStep, -kStep, 0.25f}, 0},
      {"ends while catching up", 0.1f, 0, 2, {-kStep, -kStep}, 0},
      {"paused", 0.05f, Instance::kStepPaused, -1, {0.0f}, Instance::kStepPaused},
  };
  for (const Case& c : cases) {
    StepLog instance;
    instance.startTime = c.catchUp;
    instance.stepFlags = c.flags;
    instance.endAfter = c.endAfter;
    instance.Step(0.25f);
    EXPECT_EQ(instance.steps, c.steps) << c.what;
    EXPECT_EQ(instance.stepFlags, c.flagsAfter) << c.what;
    if ((c.flags & Instance::kStepPaused) == 0) {
      EXPECT_EQ(instance.startTime, 0.0f) << c.what;
    }
  }
  // A time past any count of steps ends with the instance instead of overflowing the count.
  StepLog huge;
  huge.startTime = std::numeric_limits<float>::max();
  huge.endAfter = 3;
  huge.Step(0.25f);
  EXPECT_EQ(huge.steps.size(), 3u);
}

TEST(VfxInstanceTest, TheManagerStepsItsInstancesAndSetsSpeedsByGroup) {
  vrx::vfx::Manager manager;
  StepLog first;
  StepLog second;
  second.groupId = 1;
  manager.AddInstance(&first);
  manager.AddInstance(&second);
  manager.AddInstance(nullptr);
  EXPECT_EQ(manager.GetInstanceCount(), 2u);
  vrx::Camera camera;
  manager.UpdateInstances(0.5f, &camera);
  EXPECT_EQ(manager.GetCamera(0), &camera);
  EXPECT_EQ(first.steps, std::vector<float>{0.5f});
  EXPECT_EQ(second.steps, std::vector<float>{0.5f});

  manager.SetPlaySpeedByGroupID(1, 0.0f);
  EXPECT_EQ(first.playSpeed, 1.0f);
  EXPECT_EQ(second.playSpeed, 0.0f);

  manager.RemoveInstance(&first);
  manager.UpdateInstances(0.25f, nullptr);
  EXPECT_EQ(first.steps.size(), 1u);
  EXPECT_EQ(second.steps.size(), 2u);
  // An instance whose data went is detached: its owner still holds it, but it takes no step.
  second.stateFlags |= vrx::vfx::kInstanceDataReleased;
  manager.UpdateInstances(0.25f, nullptr);
  EXPECT_EQ(second.steps.size(), 2u);
  manager.RemoveInstance(&second);
  EXPECT_EQ(manager.GetInstanceCount(), 0u);
}

}  // namespace

}  // namespace vfx_instance_test
