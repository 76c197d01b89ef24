// The effect step of the in-game frame: catch-up in whole 1/30 s steps, then the normal step;
// paused instances; play speeds by group; the main camera. An instance's play: its tweens, the
// emitter instances it creates, stops in each mode, the distance fade and its render layers.
#include "core/vfx/vfx_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "vrx/core/vfx/module/vfx_module_fixture.h"

namespace vfx_instance_test {

namespace {

using vrx::vfx::Instance;

// The step tests compare logged times with exact float equality, so this has to be the same float
// that the code under test uses for a catch-up step. `Frame` passes it as the normal step too.
constexpr float kStep = 1.0f / 30.0f;

// Records its steps: a catch-up step as its negated time, a paused step as 0; ends after
// `endAfter` steps when that is not negative.
class StepLog : public Instance {
 public:
  bool Update(float dt, bool normal) override {
    // The step that ends the instance is logged before the count is compared. With `endAfter` 2
    // the first call returns 1 < 2, true, and the second returns 2 < 2, false, leaving two
    // entries.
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
  // The step count is the catch-up time over 1/30 s, rounded up: 0.05 s is 1.5 steps and gives 2,
  // while a time of exactly one step must stay 1. When a catch-up step ends the instance, the
  // normal 0.25 s step is dropped as well. A paused instance gets one `UpdatePaused` and no
  // catch-up, whatever its start time.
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
    // Even the row that ends during catch-up must have its start time cleared, or the same
    // catch-up would run again on the next call. The paused row is left out of this check.
    if ((c.flags & Instance::kStepPaused) == 0) {
      EXPECT_EQ(instance.startTime, 0.0f) << c.what;
    }
  }
  // A time past any count of steps ends with the instance instead of overflowing the count.
  StepLog huge;
  // The largest float divided by 1/30 s is past the float range, and converting such a value to an
  // integer count is undefined. `endAfter` bounds the loop: the third catch-up step returns false,
  // so no fourth step and no normal step follow.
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
  // A null instance is ignored and not counted, so the list holds the two added above.
  manager.AddInstance(nullptr);
  EXPECT_EQ(manager.GetInstanceCount(), 2u);
  vrx::Camera camera;
  // The camera passed to the step lands in slot 0, where `GetCamera(0)` finds it.
  manager.UpdateInstances(0.5f, &camera);
  EXPECT_EQ(manager.GetCamera(0), &camera);
  EXPECT_EQ(first.steps, std::vector<float>{0.5f});
  EXPECT_EQ(second.steps, std::vector<float>{0.5f});

  // The speed goes to instances whose `groupId` matches, here `second`; `first` keeps the default
  // 1. A speed of 0 does not take an instance out of the step: `second` still logs its second
  // entry below.
  manager.SetPlaySpeedByGroupID(1, 0.0f);
  EXPECT_EQ(first.playSpeed, 1.0f);
  EXPECT_EQ(second.playSpeed, 0.0f);

  manager.RemoveInstance(&first);
  manager.UpdateInstances(0.25f, nullptr);
  EXPECT_EQ(first.steps.size(), 1u);
  EXPECT_EQ(second.steps.size(), 2u);
  // An instance whose data went is detached: its owner still holds it, but it takes no step.
  second.stateFlags |= vrx::vfx::kInstanceDataReleased;
  // `second` keeps its two logged steps, yet it stays in the manager's list until
  // `RemoveInstance`, after which the count reaches 0.
  manager.UpdateInstances(0.25f, nullptr);
  EXPECT_EQ(second.steps.size(), 2u);
  manager.RemoveInstance(&second);
  EXPECT_EQ(manager.GetInstanceCount(), 0u);
}

// A renderer module that names its layer and may refuse new emitter instances.
class LayerRenderer : public vrx::vfx::Module {
 public:
  static constexpr const char* kName = "LayerRenderer";
  const char* GetTypeName() const override { return kName; }
  // The hash is computed from the same constant that `GetTypeName` returns, so the two cannot
  // drift apart.
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash(kName); }
  int32_t GetRenderLayer() const override { return layer; }
  // Returning false refuses the emitter instance being created. The test of refusing modules
  // switches `accept` off and on between two plays.
  bool SetupEmitterInstance(vrx::vfx::EmitterInstance&) const override { return accept; }
  int32_t layer = 0;
  bool accept = true;
};

// Modules keep a pointer to their row, so the rows are static and outlive every test. One row
// serves plain renderers; the other is shared by all non-zero `extraFlags` and rewritten on each
// call, so two different non-zero values cannot be in use at once.
const vrx::vfx::ModuleTypeInfo& RendererRow(uint32_t extraFlags) {
  static vrx::vfx::ModuleTypeInfo rows[2];
  vrx::vfx::ModuleTypeInfo& row = rows[extraFlags != 0 ? 1 : 0];
  row.name = LayerRenderer::kName;
  row.flags = vrx::vfx::kModuleRenderer | vrx::vfx::kModuleCallsSetupEmitterInstance | extraFlags;
  return row;
}

// An instance of in-memory data on the published manager, with emitters added per test.
class EffectTest : public vfx_module_test_support::ModuleFixture {
 protected:
  // The instance is wired by hand to the fixture's manager and to `data_`, so no effect file has
  // to be loaded. The base set-up runs first, so that the manager is set up before the instance
  // points at it.
  void SetUp() override {
    ModuleFixture::SetUp();
    instance_.manager = &manager_;
    instance_.data = &data_;
  }
  void TearDown() override {
    // `Stop(0)` releases every emitter instance and the next call returns them to the pool. Both
    // need the manager, so they come before the base class tears down.
    instance_.Stop(0);
    manager_.DestroyReleasedEmitterInstances();
    ModuleFixture::TearDown();
  }

  // Each emitter joins `data_.emitters` in call order, which is why tests can find the first one
  // at index 0. `spawnLoops` adds a looping Spawn module, making an emitter that loops without
  // carrying `kFlagLoop`.
  vrx::vfx::Emitter* AddEmitter(const char* name, uint32_t flags, float duration, bool spawnLoops = false) {
    auto* emitter = new vrx::vfx::Emitter;
    emitter->name = name;
    emitter->flags = flags;
    emitter->duration = duration;
    emitter->data = &data_;
    if (spawnLoops) {
      vrx::vfx::Module* spawn = vrx::vfx::module::Spawn::Create();
      static_cast<vrx::vfx::module::Spawn*>(spawn)->isLoop = true;
      emitter->AppendModule(spawn);
    }
    data_.emitters.PushBack(emitter);
    return emitter;
  }

  LayerRenderer* AddRenderer(vrx::vfx::Emitter* emitter, int32_t layer, uint32_t extraFlags = 0) {
    auto* renderer = new LayerRenderer;
    // The type row is set before the append, so the module already carries its renderer flags when
    // the emitter takes it in. Tests later reach the module again through `emitter->renderer`.
    renderer->typeInfo = &RendererRow(extraFlags);
    renderer->layer = layer;
    emitter->AppendModule(renderer);
    return renderer;
  }

  // Pending emitter instances are not included, and two active ones with the same name show up as
  // one entry. Tests that care about the number check `GetCount` instead.
  std::set<std::string> ActiveNames() const {
    std::set<std::string> names;
    for (const vrx::vfx::EmitterInstance* entry : instance_.activeEmitters) names.insert(entry->name.CStr());
    return names;
  }

  // One frame of 1/30 s, then the released emitter instances go back to the pool.
  bool Frame() {
    // This calls `Update` directly and bypasses `Step`, so neither catch-up nor the step's own
    // pause flag plays a part. The result is what `Update` said before the pool was cleaned.
    const bool running = instance_.Update(kStep, true);
    manager_.DestroyReleasedEmitterInstances();
    return running;
  }

  // Members are destroyed in reverse order, so declaring the data first keeps it alive until
  // `instance_`, which points to it, is gone.
  vrx::vfx::Data data_;
  Instance instance_;
};

TEST_F(EffectTest, SettersTweenAlongTheirEasingOrSetAtOnce) {
  using vmath::Vector3;
  // The arguments are target, duration and easing. The first call leaves a 1 s tween running with
  // easing 3; the second, with duration 0, ends it and sets the colour at once, and its easing of
  // -1 means the old easing stays.
  instance_.SetColor(Vector3(0.0f), 1.0f, 3);
  instance_.SetColor(Vector3(1.0f, 0.0f, 0.0f), 0.0f, -1);
  EXPECT_EQ(instance_.color.current.x, 1.0f);
  EXPECT_EQ(instance_.color.current.y, 0.0f);
  EXPECT_EQ(static_cast<int32_t>(instance_.color.easing), 3);  // kept

  struct Case {
    int32_t easing;
    float atHalf;
  };
  for (const Case& c : {Case{2, 0.75f}, Case{3, 0.5f}}) {
    // Zero durations put all three values back to their start before each row. Without this the
    // second row would begin at 0.75 and, half way to 1, read 0.875 instead of 0.5.
    instance_.SetColor(Vector3(0.0f), 0.0f, 0);
    instance_.SetSpecular(Vector3(0.0f), 0.0f, 0);
    instance_.SetHSV(0.0f, 1.0f, 1.0f, 0.0f, 0);
    instance_.SetColor(Vector3(1.0f), 1.0f, c.easing);
    instance_.SetSpecular(Vector3(2.0f), 1.0f, c.easing);
    instance_.SetHSV(1.0f, 1.0f, 1.0f, 1.0f, c.easing);
    instance_.Update(0.5f, true);
    // After 0.5 s of a 1 s tween, easing 2 has covered 0.75 of the way and easing 3 has covered
    // 0.5. Specular runs to 2, so it reads 1.5 and 1.0. The differing results show that each
    // setter passes its easing on.
    EXPECT_NEAR(instance_.color.current.y, c.atHalf, 1e-6f) << c.easing;
    EXPECT_NEAR(instance_.specular.current.z, 2.0f * c.atHalf, 1e-6f) << c.easing;
    EXPECT_NEAR(instance_.hsv.current.x, c.atHalf, 1e-6f) << c.easing;
  }
  // SetAlpha ends a running alpha tween.
  instance_.alpha.Start(0.0f, 1.0f, 0);
  // The update after this would move alpha away from 0.5 towards 0 if the tween started above were
  // still running.
  instance_.SetAlpha(0.5f);
  instance_.Update(0.5f, true);
  EXPECT_EQ(instance_.alpha.current, 0.5f);
}

TEST_F(EffectTest, PlayStartsTheDataColoursWhenTheDataAsksForThem) {
  struct Case {
    uint32_t flags;
    vmath::Vector3 hsv;
    float hue;  // the instance's after Play
    bool hsvApplied;
  };
  // A hue of 0 with saturation and value of 1 changes no colour, so the second row takes the
  // file's colours but leaves `kPlayHsvActive` off. The third row has a hue that would count, but
  // without the flag the data's colours are ignored.
  const Case cases[] = {
      {vrx::vfx::Data::kFlagStartFromFileColors, vmath::Vector3(0.1f, 1.0f, 1.0f), 0.1f, true},
      {vrx::vfx::Data::kFlagStartFromFileColors, vmath::Vector3(0.0f, 1.0f, 1.0f), 0.0f, false},
      {0, vmath::Vector3(0.1f, 1.0f, 1.0f), 0.0f, false},
  };
  for (const Case& c : cases) {
    // Without the reset the third row would inherit alpha 0.25 from the second, where it expects
    // the default 1. The data pointer is assigned again before `Play`, which needs it.
    instance_.Reset();
    instance_.data = &data_;
    data_.flags = c.flags;
    data_.hsv = c.hsv;
    data_.alpha = 0.25f;
    instance_.Play(vrx::vfx::PlayParam{});
    EXPECT_EQ(instance_.hsv.current.x, c.hue) << c.flags;
    EXPECT_EQ(instance_.alpha.current, c.flags != 0 ? 0.25f : 1.0f) << c.flags;
    EXPECT_EQ((instance_.playFlags & vrx::vfx::kPlayHsvActive) != 0, c.hsvApplied) << c.flags;
  }
}

TEST_F(EffectTest, PlayCreatesPendingEmitterInstancesOfTheTopEmittersOnly) {
  AddEmitter("top", 0, 1.0f);
  vrx::vfx::Emitter* child = AddEmitter("child", vrx::vfx::Emitter::kFlagChild, 1.0f);
  vrx::vfx::Emitter* elsewhere = AddEmitter("elsewhere", 0, 1.0f);
  // `platformFlags` has one bit per platform index. Here every bit but bit 2 is set, so with
  // `platformIndex` 2 this emitter is left out.
  elsewhere->platformFlags = ~(1u << 2);
  manager_.platformIndex = 2;
  instance_.Play(vrx::vfx::PlayParam{});
  ASSERT_EQ(instance_.pendingEmitters.GetCount(), 1u);
  EXPECT_TRUE(instance_.activeEmitters.IsEmpty());
  EXPECT_TRUE(instance_.IsPlaying());
  EXPECT_EQ(instance_.pendingEmitters[0]->emitter, data_.emitters[0]);
  EXPECT_EQ(instance_.pendingEmitters[0]->instance, &instance_);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(ActiveNames(), (std::set<std::string>{"top"}));
  // The child flag just keeps `Play` from starting an emitter; asking for it by hand works. The
  // platform mask holds in both cases, so "elsewhere" gives null even when asked for directly.
  EXPECT_NE(instance_.CreateEmitterInstance(child, nullptr, nullptr), nullptr);
  EXPECT_EQ(instance_.CreateEmitterInstance(elsewhere, nullptr, nullptr), nullptr);
  // Playing again restarts: the old emitter instances go, new ones are pending.
  instance_.Play(vrx::vfx::PlayParam{});
  EXPECT_TRUE(instance_.activeEmitters.IsEmpty());
  EXPECT_EQ(instance_.pendingEmitters.GetCount(), 1u);
  // Released emitter instances count as in use until this call. Afterwards the old "top" and
  // "child" are gone and the one pending instance remains.
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 1u);
}

TEST_F(EffectTest, StopReleasesByMode) {
  AddEmitter("loop", vrx::vfx::Emitter::kFlagLoop, 1.0f);
  AddEmitter("spawn-loop", 0, 1.0f, true);
  AddEmitter("once", 0, 1.0f);
  vrx::vfx::Emitter* child = AddEmitter("child", vrx::vfx::Emitter::kFlagChild, 1.0f);
  struct Case {
    int32_t mode;
    std::set<std::string> left;
    bool noNewOnes;
  };
  // Modes 0 and 3 release everything. Modes 1 and 4 release what loops, by emitter flag or by
  // Spawn module, and block new emitter instances. Modes 2 and 5 release the top emitters, leave
  // the child and block nothing. Mode 7 releases nothing, but like the others it still clears the
  // far distance.
  const Case cases[] = {
      {0, {}, false},
      {3, {}, false},
      {1, {"once", "child"}, true},
      {4, {"once", "child"}, true},
      {2, {"child"}, false},
      {5, {"child"}, false},
      {7, {"loop", "spawn-loop", "once", "child"}, false},
  };
  for (const Case& c : cases) {
    instance_.Play(vrx::vfx::PlayParam{});
    instance_.farDistance = 10.0f;
    Frame();
    ASSERT_NE(instance_.CreateEmitterInstance(child, nullptr, nullptr), nullptr) << c.mode;
    instance_.Stop(c.mode);
    EXPECT_TRUE(instance_.pendingEmitters.IsEmpty()) << c.mode;
    EXPECT_EQ(ActiveNames(), c.left) << c.mode;
    EXPECT_EQ(instance_.farDistance, 0.0f) << c.mode;
    // This probe may leave one more child behind, so `Stop(0)` clears the instance before the next
    // row. The following `Play` must also lift the block of modes 1 and 4, or creating the child
    // in the next row would fail.
    EXPECT_EQ(instance_.CreateEmitterInstance(child, nullptr, nullptr) == nullptr, c.noNewOnes) << c.mode;
    instance_.Stop(0);
  }
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 0u);
}

// A Stop that lets one-shot emitter instances finish keeps new ones from starting; the next Play
// starts them all again.
TEST_F(EffectTest, AOneShotFinishesAfterStopAndPlayStartsAgain) {
  AddEmitter("loop", vrx::vfx::Emitter::kFlagLoop, 1.0f);
  AddEmitter("once", 0, 0.49f);
  instance_.Play(vrx::vfx::PlayParam{});
  Frame();
  instance_.Stop(1);
  EXPECT_EQ(ActiveNames(), (std::set<std::string>{"once"}));
  // The first `Frame` above ran at dt 0, so the clock starts from 0 here. After 14 more frames it
  // is at 0.467 s, below 0.49; the 15th reaches 0.5 s and returns false. Starting at 1 counts that
  // last frame. As 0.49 lies well between 14 and 15 steps, rounding cannot shift the result.
  int frames = 1;
  while (Frame()) ++frames;
  EXPECT_EQ(frames, 15);  // its cycle, in frames of 1/30 s
  EXPECT_FALSE(instance_.IsPlaying());
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 0u);
  instance_.Play(vrx::vfx::PlayParam{});
  EXPECT_EQ(instance_.pendingEmitters.GetCount(), 2u);
}

TEST_F(EffectTest, TheDistanceFadeReleasesAndRestartsTheEffect) {
  AddEmitter("loop", vrx::vfx::Emitter::kFlagLoop, 1.0f);
  vrx::Camera camera;
  camera.eye = vmath::Vector3(11.0f, 0.0f, 0.0f);
  ASSERT_TRUE(manager_.SetCamera(0, &camera));
  vrx::vfx::PlayParam param;
  param.farDistance = 10.0f;
  instance_.Play(param);
  // The camera is 11 away with a far distance of 10, so the fade falls by 4 per second, 4/30 a
  // frame. After 7 frames 1 - 0.933 is left; the eighth would go below 0, so the fade is held at
  // 0, the emitter instance is released and `Update` returns false.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(Frame()) << i;
  EXPECT_GT(instance_.distanceFade, 0.0f);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(instance_.distanceFade, 0.0f);
  EXPECT_FALSE(instance_.IsPlaying());
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 0u);

  camera.eye = vmath::Vector3(9.0f, 0.0f, 0.0f);
  // No `Play` is needed: the next `Update` in range restarts the effect and fades it in by the
  // same 4/30. A false result from `Update` is therefore not final while a far distance is set.
  EXPECT_TRUE(Frame());
  ASSERT_EQ(instance_.activeEmitters.GetCount(), 1u);
  EXPECT_EQ(instance_.activeEmitters[0]->elapsed, 0.0f);  // from its beginning
  EXPECT_NEAR(instance_.distanceFade, 4.0f * kStep, 1e-6f);
  // The camera is a local, so its slot is emptied before it goes out of scope.
  manager_.SetCamera(0, nullptr);
}

TEST_F(EffectTest, EmitterInstancesGoIntoTheLayersTheirRenderersName) {
  ASSERT_TRUE(manager_.RegisterRenderLayer(105, "front"));
  struct Case {
    const char* what;
    int32_t offset;
    int32_t override;
    uint32_t playFlags;
    int32_t layerId;
    bool registered;
    uint32_t drawn;
  };
  // The layer is the renderer's own, or the override when that is not -1, plus the offset: 5 + 100
  // = 105 in both cases. An id without a registered layer is still stored, but `layer` stays null
  // and nothing is drawn. Hiding keeps the layer and just skips the drawing.
  const Case cases[] = {
      {"offset", 100, -1, vrx::vfx::kPlayDefaultFlags, 105, true, 1},
      {"override", 100, 5, vrx::vfx::kPlayDefaultFlags, 105, true, 1},
      {"unregistered", 0, -1, vrx::vfx::kPlayDefaultFlags, 5, false, 0},
      {"paused", 100, -1, vrx::vfx::kPlayDefaultFlags | vrx::vfx::kPlayPaused, 105, true, 1},
      {"hidden", 100, -1, vrx::vfx::kPlayDefaultFlags | vrx::vfx::kPlayHidden, 105, true, 0},
  };
  vrx::vfx::Emitter* emitter = AddEmitter("drawn", vrx::vfx::Emitter::kFlagLoop, 1.0f);
  AddRenderer(emitter, 5);
  // Output captured so far is skipped by length, so the check in the loop sees just what these
  // plays log. It shows that an unregistered layer is passed over silently.
  const size_t logged = capture_.Debugger().size();
  for (const Case& c : cases) {
    vrx::vfx::PlayParam param;
    param.flags = c.playFlags;
    param.layerOffset = c.offset;
    param.layerOverride = c.override;
    instance_.Play(param);
    // The first frame makes the pending emitter instance active, and the second moves its clock by
    // one step.
    Frame();
    Frame();
    ASSERT_EQ(instance_.activeEmitters.GetCount(), 1u) << c.what;
    const vrx::vfx::EmitterInstance* entry = instance_.activeEmitters[0];
    EXPECT_EQ(entry->layerId, c.layerId) << c.what;
    EXPECT_EQ(entry->layer != nullptr, c.registered) << c.what;
    // Its first frame runs it at dt 0; paused, its clock stands still and it is still drawn.
    EXPECT_EQ(entry->elapsed, (c.playFlags & vrx::vfx::kPlayPaused) != 0 ? 0.0f : kStep) << c.what;
    EXPECT_EQ(instance_.AddToRenderLayer(nullptr, c.layerId), c.drawn) << c.what;
    EXPECT_EQ(capture_.Debugger().substr(logged), "") << c.what;
  }
  // Renderers that draw models with their own materials stay out of the layers.
  instance_.Stop(0);
  // The row is swapped while nothing is playing, so the next `Play` builds its emitter instance
  // from the new flags. Layer 105 is still registered, which leaves the material flag as the
  // reason for the 0.
  emitter->renderer->typeInfo = &RendererRow(vrx::vfx::kModuleOwnMaterials);
  vrx::vfx::PlayParam param;
  param.layerOffset = 100;
  instance_.Play(param);
  Frame();
  EXPECT_EQ(instance_.AddToRenderLayer(nullptr, 105), 0u);
}

TEST_F(EffectTest, ARefusingModuleOrAnEmptyPoolCreatesNothing) {
  vrx::vfx::Emitter* emitter = AddEmitter("refused", 0, 1.0f);
  AddRenderer(emitter, 0)->accept = false;
  instance_.Play(vrx::vfx::PlayParam{});
  // `Play` drops an emitter instance that a module refuses, and the count of 0 below shows that it
  // went back to the pool.
  EXPECT_FALSE(instance_.IsPlaying());
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 0u);

  // Accepting again leaves the drained pool as the one reason why the second play creates nothing.
  static_cast<LayerRenderer*>(emitter->renderer)->accept = true;
  const uint32_t capacity = manager_.GetCapacity(vrx::vfx::Manager::kCapacityEmitterInstances);
  std::vector<vrx::vfx::EmitterInstance*> taken;
  for (uint32_t i = 0; i < capacity; ++i) taken.push_back(manager_.AllocateEmitterInstance());
  instance_.Play(vrx::vfx::PlayParam{});
  EXPECT_FALSE(instance_.IsPlaying());
  // The search compares bytes, so this literal has to be compiled in the same encoding as the
  // message in the log.
  EXPECT_NE(capture_.Debugger().find("エミッターインスタンスワークが確保できません"), std::string::npos);
  // These were taken straight from the manager and belong to no instance, so `Stop` would not
  // reach them; the test hands them back itself.
  for (vrx::vfx::EmitterInstance* entry : taken) manager_.ReleaseEmitterInstance(entry);
}

TEST_F(EffectTest, DetachedDataPlaysNothing) {
  AddEmitter("loop", vrx::vfx::Emitter::kFlagLoop, 1.0f);
  instance_.Play(vrx::vfx::PlayParam{});
  instance_.DetachData();
  EXPECT_EQ(instance_.data, nullptr);
  EXPECT_FALSE(instance_.IsPlaying());
  // Playing without data must do nothing, and `Stop(0)` in `TearDown` must cope with the null data
  // too.
  instance_.Play(vrx::vfx::PlayParam{});
  EXPECT_FALSE(instance_.IsPlaying());
}

// The rotation inverse an emitter instance keeps while its world matrix holds still changes
// nothing: an effect with animated and still curves, orbits, motion alignment and billboards under
// a parent that turns and then holds still puts its particles where inverses derived anew every
// frame put them, bit for bit.
TEST_F(EffectTest, AKeptRotationInverseLeavesEveryParticleWhereFreshOnesPutIt) {
  const char* spawn = R"({"type": "Spawn", "interval": 0.1, "count": 2, "max_count": 3, "flags": 3,)"
                      R"( "min_time": 0.4, "max_time": 0.9, "is_loop": false})";
  // This is an unfinished piece of JSON: it ends in a comma inside the open module array. Each
  // variant below adds its Animation module and closes both brackets.
  const std::string moving = std::string(R"({"Module": [)") + spawn +
      R"(, {"type": "Position", "shape": 0, "shape_param": {"x": 0.5, "y": 0.2}, "axis": 2, "flags": 1},)"
      R"( {"type": "Velocity", "shape": 1, "axis": 2, "min_speed": 1, "max_speed": 2, "gravity": 0.3, "flags": 1},)"
      R"( {"type": "Noise", "noise_type": 0, "param": {"x": 0.3, "y": 30}},)";
  const std::string orbiting = moving +
      R"( {"type": "Animation", "rotation_random": {"z": 180}, "scale_random": {"x": 0.25},)"
      R"( "orbit_rotation_random": {"y": 40}, "position_offset": {"y": 0.5},)"
      R"( "position": {"attr": 14, "Keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]}]}}]})";
  const std::string aligned = moving +
      R"( {"type": "Animation", "rotation_random": {"x": 30}, "scale_random": {"x": 0.5, "y": 0.1, "z": 0.2},)"
      R"( "scale_random_xyz": true}]})";
  struct Row {
    const char* name;
    const std::string* modules;
    uint32_t flags;
    int32_t space;
  };
  const uint32_t kLoopTurning = vrx::vfx::Emitter::kFlagLoop | vrx::vfx::Emitter::kFlagParentRotation;
  const Row rows[] = {
      {"orbiting", &orbiting, kLoopTurning, 0},
      {"aligned", &aligned,
       kLoopTurning | vrx::vfx::Emitter::kFlagAlignToMotion | vrx::vfx::Emitter::kFlagBillboard, 1},
  };
  for (const Row& row : rows) {
    vrx::vfx::Emitter* emitter = AddEmitter(row.name, 0, 1.0f);
    // Name, flags, space and duration are not in the JSON, so they are set after `Read`, where
    // nothing it stores can replace them.
    emitter->Read(Object(*row.modules));
    emitter->name = row.name;
    emitter->flags = row.flags;
    emitter->space = row.space;
    emitter->duration = 1.0f;
  }
  // If the Animation module had not been read, both runs would still agree and the test would
  // prove nothing about animated particles.
  ASSERT_NE(data_.emitters[0]->animation, nullptr);

  // The world and render matrices of every live particle after each of 45 frames.
  const auto run = [this](bool buildAnew) {
    // Each run starts its own generator from the same seed, so both draw the same numbers and
    // `buildAnew` is the one difference between them.
    vrx::MersenneTwister random(vrx::vfx::Manager::kRandomSeed);
    manager_.SetRandom(&random);
    vrx::Transform parent;
    instance_.parentTransform = &parent;
    instance_.Play(vrx::vfx::PlayParam{});
    std::vector<vmath::Matrix4> placed;
    for (int frame = 0; frame < 45; ++frame) {
      // Turning for the first 20 frames, then still.
      parent.worldMatrix = vmath::Matrix4::RotationY(0.05f * static_cast<float>(std::min(frame, 20)));
      if (buildAnew) {
        // Clearing the flag before the frame forces the inverse to be derived again. On frame 0
        // the list is still empty, as the emitter instances are pending.
        for (vrx::vfx::EmitterInstance* running : instance_.activeEmitters) running->rotationSourceValid = false;
      }
      Frame();
      for (const vrx::vfx::EmitterInstance* running : instance_.activeEmitters) {
        for (const vrx::vfx::Particle* particle : running->particles) {
          placed.push_back(particle->worldMatrix);
          placed.push_back(particle->renderMatrix);
        }
      }
    }
    // The pool is emptied so that the second run starts like the first, and the pointers to
    // `random` and `parent` are cleared because both are locals of this lambda.
    instance_.Stop(0);
    manager_.DestroyReleasedEmitterInstances();
    manager_.SetRandom(nullptr);
    instance_.parentTransform = nullptr;
    return placed;
  };
  const std::vector<vmath::Matrix4> kept = run(false);
  const std::vector<vmath::Matrix4> fresh = run(true);
  // Two empty runs would compare equal, so a minimum number of matrices is required. The sizes
  // must match before `memcmp` reads both buffers over the length of the first.
  ASSERT_GT(kept.size(), 100u);
  ASSERT_EQ(kept.size(), fresh.size());
  EXPECT_EQ(std::memcmp(kept.data(), fresh.data(), kept.size() * sizeof(vmath::Matrix4)), 0);
}

// The in-game frame's effect step, with no render preparation before it: the camera it is given
// is the one this frame's billboards face (slot 0's camera-to-world matrix is its view inverted,
// under a parent turned 0.7 rad), and every layer's opacity tween moves by the frame's time.
TEST_F(EffectTest, UpdateInstancesFacesThisFramesCameraAndEasesTheLayerOpacity) {
  vrx::vfx::Emitter* emitter = AddEmitter("board", 0, 1.0f);
  // One particle that lives 1 s, with no module to move it, stays where the parent is, so its
  // matrix shows the billboard rotation alone.
  emitter->Read(Object(R"({"Module": [{"type": "Spawn", "interval": 1, "count": 1, "max_count": 1,)"
                       R"( "min_time": 1, "max_time": 1, "is_loop": true}]})"));
  emitter->name = "board";
  emitter->flags = vrx::vfx::Emitter::kFlagLoop | vrx::vfx::Emitter::kFlagParentRotation |
                   vrx::vfx::Emitter::kFlagBillboard;
  emitter->duration = 1.0f;
  vrx::Transform parent;
  parent.worldMatrix = vmath::Matrix4::RotationY(0.7f);
  instance_.parentTransform = &parent;
  instance_.Play(vrx::vfx::PlayParam{});
  ASSERT_TRUE(manager_.AddInstance(&instance_));
  vrx::Camera camera;
  camera.eye = vmath::Vector3(10.0f, 2.0f, 0.0f);
  camera.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
  // This builds `view` from eye and target, and the expected matrix below is the inverse of that
  // view.
  camera.Update();
  vrx::vfx::RenderLayerInfo* layer = manager_.FindRenderLayer(0);
  ASSERT_NE(layer, nullptr);
  // The tween runs from full opacity to 0 in 1 s, so two steps of 0.25 s give 0.75 and then 0.5. A
  // layer eased twice in one step would already read 0.5 after the first.
  layer->opacity.Start(0.0f, 1.0f, vrx::kEasingLinear);

  manager_.UpdateInstances(0.25f, &camera);
  const vmath::Matrix4 cameraToWorld = vmath::Inverse(camera.view);
  const vmath::Matrix4& slot = manager_.GetCameraSlot(0).world.cameraToWorld;
  ASSERT_EQ(instance_.activeEmitters.GetCount(), 1u);
  ASSERT_EQ(instance_.activeEmitters[0]->particles.GetCount(), 1u);
  const vrx::vfx::Particle* particle = instance_.activeEmitters[0]->particles[0];
  // The matrix is read as 16 floats, column by column: `i / 4` is the column and `i % 4` the row.
  // Below, `i < 12` leaves out the translation column and `i % 4 < 3` the bottom row, so nine
  // rotation values are compared for the particle.
  const float* expected = &cameraToWorld.col[0].x;
  const float* slotValues = &slot.col[0].x;
  const float* particleValues = &particle->worldMatrix.col[0].x;
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(slotValues[i], expected[i], 1e-5f) << i;
    // The particle's axes are the camera's; its place is the parent's.
    if (i < 12 && i % 4 < 3) {
      EXPECT_NEAR(particleValues[i], expected[i], 1e-5f) << i;
    }
  }
  EXPECT_NEAR(layer->opacity.current, 0.75f, 1e-6f);
  manager_.UpdateInstances(0.25f, &camera);
  EXPECT_NEAR(layer->opacity.current, 0.5f, 1e-6f);
  // The instance leaves the manager's list, and its parent pointer is cleared because `parent` is
  // a local of this test.
  manager_.RemoveInstance(&instance_);
  instance_.parentTransform = nullptr;
}

// An instance whose data was released lets go of its emitter instances in the next effect step
// (they go back to the pool at the render preparation after it) and takes no more steps.
TEST_F(EffectTest, TheStepAfterItsDataWasReleasedDetachesTheInstance) {
  AddEmitter("loop", vrx::vfx::Emitter::kFlagLoop, 1.0f);
  instance_.Play(vrx::vfx::PlayParam{});
  ASSERT_TRUE(manager_.AddInstance(&instance_));
  manager_.UpdateInstances(kStep, nullptr);
  ASSERT_TRUE(instance_.IsPlaying());
  // Setting the flag by hand stands in for a release of the data; `data_` itself stays alive, so
  // the null pointer below comes from the detach in the step.
  instance_.stateFlags |= vrx::vfx::kInstanceDataReleased;
  manager_.UpdateInstances(kStep, nullptr);
  EXPECT_EQ(instance_.data, nullptr);
  EXPECT_FALSE(instance_.IsPlaying());
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 1u);  // released, kept for the layers until then
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(manager_.GetEmitterInstancesInUse(), 0u);
  // Detaching does not take the instance off the manager's list, so it is removed here before the
  // fixture destroys it.
  manager_.RemoveInstance(&instance_);
}

}  // namespace

}  // namespace vfx_instance_test
