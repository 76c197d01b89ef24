#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "application_fixture.h"
#include "core/audio/out/audio_impl_xaudio2.h"
#include "core/cutscene/sequence_track.h"
#include "core/file/path/file_path_manager.h"
#include "core/scene/scene_actor.h"
#include "core/text/vrx_hash.h"
#include "support/output_capture.h"

namespace framework_test {

namespace {

using test::ApplicationTest;
using test::Events;
using test::SetClockSeconds;

// Waits for a condition another thread makes true; a test that never sees it fails instead of
// hanging.
bool WaitUntil(const std::function<bool()>& condition) {
  // The deadline is on the real steady clock, so moving the framework clock with SetClockSeconds
  // neither shortens nor extends it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    // The condition is tested before the deadline in every pass, so one that is already true
    // succeeds without a look at the time.
    if (std::chrono::steady_clock::now() > deadline) return false;
    plat::YieldThread();
  }
  return true;
}

// Adds a one-call tick to the application fixture. Tests name absolute clock times and decide from
// the result whether the frame was due.
class FrameworkTest : public ApplicationTest {
 protected:
  // One call of the frame tick at `seconds` on the framework clock; true when a frame ran.
  bool TickAt(double seconds) {
    SetClockSeconds(seconds);
    // Update returns 0 whether or not a frame ran, so only a change in the frame counter tells the
    // two apart.
    const uint64_t before = framework()->framesRun;
    EXPECT_EQ(framework()->Update(), 0);
    return framework()->framesRun != before;
  }
};

// One way for start-up to fail: arrange breaks a single step, message is the line expected on
// standard output, and the four flags tell how far start-up got before it stopped.
struct FailingStep {
  const char* message;
  // Called on a fresh fixture before Initialize, because a replaced singleton or a changed result
  // has to be there when start-up reaches its step.
  std::function<void(test::RecordingApplication*)> arrange;
  bool preInitializeRan;
  bool inputStarted;
  // True only in the last row, which places type registration after the user manager's step and
  // before the application's Initialize hook.
  bool typesRegistered;
  bool initializeRan;
};

TEST_F(FrameworkTest, StartUpStopsAtTheFirstFailingStepWithItsMessage) {
  using test::ReplaceSingleton;
  // The rows follow the order of the start-up steps, so going down the table a flag turns from
  // false to true and never back. A hook that fails still counts as run: the PreInitialize row has
  // preInitializeRan set.
  const std::vector<FailingStep> steps = {
      {"RenderDevice Initialize failed",
       [](auto*) { plat::d3d11::Environment::Get().FailCall(plat::d3d11::Call::CreateFactory); }, false, false,
       false, false},
      {"ArchiveManager Initialize failed",
       [](auto*) {
         ReplaceSingleton<vrx::ArchiveManager>(new vrx::ArchiveManager(new test::RecordingArchiveImpl(true)));
       },
       false, false, false, false},
      {"PackageInstaller Initialize failed",
       [](auto*) {
         ReplaceSingleton<vrx::PackageInstaller>(new vrx::PackageInstaller(new test::RecordingPackageImpl(true)));
       },
       false, false, false, false},
      {"FilePathManager Initialize failed", [](auto*) { ReplaceSingleton<vrx::FilePathManager>(nullptr); }, false,
       false, false, false},
      {"Application PreInitialize failed", [](auto* application) { application->preInitializeResult = 1; }, true,
       false, false, false},
      {"ResourceCache Initialize failed", [](auto*) { ReplaceSingleton<vrx::ResourceCache>(nullptr); }, true,
       false, false, false},
      {"Font Initialize failed", [](auto*) { WriteAssetConfig(R"({"Language": []})"); }, true, false, false,
       false},
      {"Input Initialize failed", [](auto*) { ReplaceSingleton<vrx::Input>(new test::RecordingInput(true)); }, true,
       false, false, false},
      {"trophy::Manager Initialize failed",
       [](auto*) {
         ReplaceSingleton<vrx::trophy::Manager>(
             new vrx::trophy::Manager(new test::RecordingTrophyImpl("trophy", true)));
       },
       true, true, false, false},
      {"activity::Manager Initialize failed",
       [](auto*) {
         ReplaceSingleton<vrx::activity::Manager>(new vrx::activity::Manager(
             new test::RecordingImpl<vrx::activity::ManagerImpl>("activity", true)));
       },
       true, true, false, false},
      {"user::Manager Initialize failed",
       [](auto*) {
         ReplaceSingleton<vrx::user::Manager>(
             new vrx::user::Manager(new test::RecordingImpl<vrx::user::ManagerImpl>("user", true)));
       },
       true, true, false, false},
      {"Application Initialize failed", [](auto* application) { application->initializeResult = 1; }, true, true,
       true, true},
  };
  for (const FailingStep& step : steps) {
    SCOPED_TRACE(step.message);
    // The test framework has already called SetUp once, so the fixture is torn down first and
    // built again for the row. The last row's fixture is left to the test's normal TearDown.
    TearDown();
    SetUp();
    CreateMainWindow();
    step.arrange(application());

    // Capturing starts after arrange, so the text holds only what Initialize prints. The exact
    // comparison also fails if a second step goes on to report an error.
    test::OutputCapture capture;
    EXPECT_EQ(framework()->Initialize(), 1);
    EXPECT_EQ(capture.StandardOutput(), std::string(step.message) + "\n");
    const std::vector<std::string> hooks = Events().Take();
    // Whole strings are compared, so a recorded "PreInitialize" is not taken for "Initialize".
    const auto ran = [&](const char* hook) { return std::find(hooks.begin(), hooks.end(), hook) != hooks.end(); };
    EXPECT_EQ(ran("PreInitialize"), step.preInitializeRan);
    EXPECT_EQ(ran("Initialize"), step.initializeRan);
    // The input object can exist without having started, as in the row where its own Initialize
    // fails, so the mouse is the sign of a start. The null test comes first to keep the member
    // access valid.
    EXPECT_EQ(input() != nullptr && input()->mouse != nullptr, step.inputStarted);
    EXPECT_EQ(vrx::Actor::GetTypes().GetCount(), step.typesRegistered ? 6u : 0u);
    EXPECT_FALSE(framework()->initialized);
    EXPECT_FALSE(framework()->parallelUpdateThread.IsJoinable());

    // Shut-down after the failure skips what never started and does not wait for a thread.
    EXPECT_EQ(framework()->Finalize(), 0);
    EXPECT_EQ(vrx::Actor::GetTypes().GetCount(), 0u);
    EXPECT_EQ(vrx::sequence::Track::GetTypes().GetCount(), 0u);
    // Graphics objects made before the failing step must be released as well, so the count is zero
    // wherever start-up stopped.
    EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), 0);
  }
}

// The engine is given no reference to the framework, yet its answer must follow the framework's
// flags as they change between calls.
TEST_F(FrameworkTest, TheAudioEngineHearsTheApplicationsActivity) {
  vrx::audio::AudioImpl_XAudio2 engine;
  vrx::Framework* frame = framework();
  ASSERT_NE(frame, nullptr);
  frame->active = true;
  frame->minimized = false;
  frame->runInBackground = false;
  EXPECT_TRUE(engine.IsApplicationAudible());
  frame->minimized = true;
  EXPECT_FALSE(engine.IsApplicationAudible());
  // The application is still minimized here: permission to run in the background outweighs that,
  // and the sound comes back.
  frame->runInBackground = true;
  EXPECT_TRUE(engine.IsApplicationAudible());
}

TEST_F(FrameworkTest, StartUpRegistersTheFrameworkActorAndTrackTypes) {
  StartFramework();
  const vrx::Array<vrx::ActorTypeInfo*>& actors = vrx::Actor::GetTypes();
  // The order matters, since a type's id is its position in the registry: "Basic" is 0 and "VFX"
  // is 5.
  const char* const actorNames[] = {"Basic", "PointLight", "SpotLightActor", "DirectionalLight", "EnvironmentSound",
                                    "VFX"};
  ASSERT_EQ(actors.GetCount(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(actors[i]->typeName, actorNames[i]);
    EXPECT_EQ(actors[i]->typeHash, vrx::ComputeNameHash(actorNames[i]));
    EXPECT_EQ(actors[i]->typeId, i);
    EXPECT_EQ(actors[i]->category, 32u);
  }
  // The hash is written out as a number and must find entry 3, "DirectionalLight". The loop above
  // computes its expected hashes with ComputeNameHash, so it would not notice a change in that
  // function, but this line would.
  EXPECT_EQ(vrx::Actor::FindType(0x81EA02AFu), actors[3]);

  const vrx::Array<vrx::sequence::TrackTypeInfo>& tracks = vrx::sequence::Track::GetTypes();
  ASSERT_EQ(tracks.GetCount(), 3u);
  // The display name is separate from the type name; the hash checked below is taken from the type
  // name.
  const char* const displayNames[] = {"アクター", "カメラ", "スクリプト"};
  const char* const typeNames[] = {"Actor", "Camera", "Script"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(tracks[i].displayName.CStr(), displayNames[i]);
    EXPECT_STREQ(tracks[i].typeName, typeNames[i]);
    EXPECT_EQ(tracks[i].typeHash, vrx::ComputeNameHash(typeNames[i]));
  }
  EXPECT_TRUE(framework()->parallelUpdateThread.IsJoinable());
}

// Two events hold the threads in step. The update waits until Render has begun, tests the lock
// while Render is kept waiting, then lets Render go and stays busy until the present has happened.
TEST_F(FrameworkTest, AFrameUpdatesOnTheParallelThreadWhileTheMainThreadRendersAndEndsAfterTheUpdate) {
  StartFramework();
  plat::Event renderStarted(true, false);
  plat::Event updateChecked(true, false);
  // These flags start at the opposite of the value expected at the end, so a hook that never runs
  // fails the test. They are atomic because two threads use them.
  std::atomic<bool> lockFreeDuringRender{true};
  std::atomic<bool> renderingFlag{false};
  std::atomic<bool> threadRoles{false};
  const int32_t presentsBefore = device()->GetPresentCount();
  std::atomic<bool> renderWindowAtFrameStart{true};
  std::atomic<bool> renderWindowInRender{false};
  application()->onBeginFrame = [&] { renderWindowAtFrameStart = vrx::ResourceCache::GetInstance()->IsRenderWindowOpen(); };
  application()->onRender = [&] {
    renderWindowInRender = vrx::ResourceCache::GetInstance()->IsRenderWindowOpen();
    renderingFlag = framework()->rendering.load();
    renderStarted.Set();
    // Keeps the main thread inside Render until the update has tried the lock; otherwise the
    // render could be over before the attempt.
    EXPECT_TRUE(updateChecked.WaitFor(10000));
  };
  application()->onUpdate = [&] {
    EXPECT_TRUE(renderStarted.WaitFor(10000));
    // The attempt has to come from the update thread and must fail, since the main thread holds
    // the context lock while it renders.
    const bool locked = device()->GetContextMutex().TryLock();
    // If the lock was free after all, it is given back at once, so the main thread can finish the
    // frame and the check at the end reports the failure.
    if (locked) device()->GetContextMutex().Unlock();
    lockFreeDuringRender = locked;
    // On this thread the main-thread test must say no, while the combined test must still accept
    // it.
    threadRoles = !application()->IsMainThread() && application()->IsMainOrParallelUpdateThread();
    updateChecked.Set();
    // The update outlasts the main thread's present: the frame may only end after it.
    EXPECT_TRUE(WaitUntil([&] { return device()->GetPresentCount() > presentsBefore; }));
  };

  ASSERT_TRUE(TickAt(100.0));
  const std::vector<std::string> events = Events().Take();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"BeginFrame", "PreUpdate", "PreRender"}));
  // Render and Update are recorded by two threads at the same time and may land in either order,
  // so the pair is sorted before it is compared.
  std::vector<std::string> parallel(events.begin() + 3, events.begin() + 5);
  std::sort(parallel.begin(), parallel.end());
  EXPECT_EQ(parallel, (std::vector<std::string>{"Render", "Update @ParallelUpdate"}));
  // The update was still waiting when the present was made, so its end being in the log when the
  // tick returns shows that the tick waited for it.
  EXPECT_EQ(events.back(), "Update end");
  EXPECT_FALSE(lockFreeDuringRender);
  EXPECT_TRUE(renderingFlag);
  // The resource cache knows when the main thread renders, and only then.
  EXPECT_FALSE(renderWindowAtFrameStart);
  EXPECT_TRUE(renderWindowInRender);
  EXPECT_FALSE(vrx::ResourceCache::GetInstance()->IsRenderWindowOpen());
  EXPECT_TRUE(threadRoles);
  EXPECT_FALSE(framework()->rendering.load());
  EXPECT_EQ(application()->updateDt, framework()->smoothDeltaTime);
  EXPECT_TRUE(application()->IsMainThread());
}

// The game flushes the device from its update (when it changes the rendering scale) while the main
// thread renders, composes and presents on the same immediate context: the flush waits for the
// render lock, so it ends only after the frame's present.
TEST_F(FrameworkTest, AFlushFromTheUpdateWaitsForTheFramesPresent) {
  StartFramework();
  device()->GetSettings().vsync = false;
  plat::Event flushing(true, false);
  std::atomic<int32_t> presentsBefore{0};
  std::atomic<int32_t> presentsAfterFlush{0};
  // Render does not return before the update is about to flush, so the flush is requested while
  // the main thread is still rendering.
  application()->onRender = [&] { EXPECT_TRUE(flushing.WaitFor(10000)); };
  application()->onUpdate = [&] {
    flushing.Set();
    device()->Flush();
    // Read right after Flush returns, on the same thread, so it counts the presents made by the
    // moment the flush was through.
    presentsAfterFlush = device()->GetPresentCount();
  };
  double now = 100.0;
  // Whether a flush could slip in ahead of the present depends on thread timing, so a single frame
  // might pass by luck.
  for (int frame = 0; frame < 8; ++frame) {
    presentsBefore = device()->GetPresentCount();
    // An event still set from the previous frame would let Render through without waiting for this
    // frame's flush.
    flushing.Reset();
    ASSERT_TRUE(TickAt(now += 1.0));
    EXPECT_GT(presentsAfterFlush.load(), presentsBefore.load()) << frame;
  }
}

// The main thread's part of a frame, without the update thread's events.
std::vector<std::string> MainThreadEvents() {
  // The update thread's entries carry a " @" mark, as in "Update @ParallelUpdate", but its closing
  // "Update end" has none and is matched by its full text. What remains keeps its order.
  std::vector<std::string> events = Events().Take();
  events.erase(std::remove_if(events.begin(), events.end(),
                              [](const std::string& event) {
                                return event.find(" @") != std::string::npos || event == "Update end";
                              }),
               events.end());
  return events;
}

TEST_F(FrameworkTest, AFrameStepsTheDevicesAndServicesInOrderBeforeTheApplicationsHooks) {
  using test::ReplaceSingleton;
  // All replacements come before StartFramework, so the recorders are the objects that start-up
  // initializes and the frame then steps.
  ReplaceSingleton<vrx::RenderDevice>(new test::RecordingDevice());
  ReplaceSingleton<vrx::Input>(new test::RecordingInput(false));
  ReplaceSingleton<vrx::user::Manager>(
      new vrx::user::Manager(new test::RecordingImpl<vrx::user::ManagerImpl>("user", false)));
  ReplaceSingleton<vrx::PackageInstaller>(new vrx::PackageInstaller(new test::RecordingPackageImpl(false)));
  ReplaceSingleton<vrx::trophy::Manager>(new vrx::trophy::Manager(new test::RecordingTrophyImpl("trophy", false)));
  ReplaceSingleton<vrx::activity::Manager>(
      new vrx::activity::Manager(new test::RecordingImpl<vrx::activity::ManagerImpl>("activity", false)));
  StartFramework();
  // Turns on the "UpdateCursor" entry, which other tests leave out of the log.
  application()->recordCursor = true;

  const std::vector<std::string> frame = {"user update",  "package update", "trophy update",
                                          "activity update", "input update",   "UpdateCursor",
                                          "ApplyDisplaySettings", "BeginFrame", "PreUpdate",
                                          "PreRender",    "Render",         "Present"};
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_EQ(MainThreadEvents(), frame);

  // Tool mode leaves the display alone.
  application()->editorMode = true;
  ASSERT_TRUE(TickAt(101.0));
  std::vector<std::string> editorFrame = frame;
  // Just one entry is taken out of the expected list, so the rest of the frame must stay the same
  // and in the same order.
  editorFrame.erase(std::find(editorFrame.begin(), editorFrame.end(), "ApplyDisplaySettings"));
  EXPECT_EQ(MainThreadEvents(), editorFrame);
}

struct FinalPassCase {
  const char* name;
  bool editorMode;
  bool hdr;
};

// The device's recorded calls are compared as text with the pointers printed in, which ties a call
// to the exact target, shader or texture it used.
TEST_F(FrameworkTest, TheFinalPassClearsInToolModeAndOtherwiseCopiesTheSceneForTheDisplay) {
  using test::RecordingRenderer;
  // The plain pointer is kept to reach the recorder and the test-only members after the device has
  // been handed over as the singleton.
  auto* device = new test::RecordingDevice(true);
  test::ReplaceSingleton<vrx::RenderDevice>(device);
  StartFramework();
  device->SetGamma(2.2f);
  const FinalPassCase cases[] = {{"tool", true, false}, {"HDR", false, true}, {"gamma", false, false}};
  double now = 100.0;
  for (const FinalPassCase& c : cases) {
    SCOPED_TRACE(c.name);
    application()->editorMode = c.editorMode;
    device->GetSettings().hdr = c.hdr;
    ASSERT_NE(device->recorder, nullptr);
    // Drops the calls of start-up and of earlier cases, so that the first and last entries belong
    // to this frame's pass.
    device->recorder->calls.clear();
    ASSERT_TRUE(TickAt(now += 1.0));

    const std::vector<std::string>& calls = device->recorder->calls;
    const void* backBuffer = device->GetBackBufferTarget();
    const std::string clear = RecordingRenderer::Format("ClearRenderTarget %p 0 0 0 1 0", backBuffer);
    ASSERT_FALSE(calls.empty());
    // Tool mode goes straight to the clear, which is also its only call; the copying pass sets its
    // blend state first.
    EXPECT_EQ(calls.front(), c.editorMode ? clear : "SetBlendState 0");
    if (c.editorMode) {
      EXPECT_EQ(calls.size(), 1u);
      continue;
    }
    // The display mode alone picks the shader: the HDR copy for HDR output, the gamma copy
    // otherwise.
    vrx::PixelShader* shader = c.hdr ? device->GetCopyTargetHDRPS() : device->GetCopyTargetGammaPS();
    const auto has = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    EXPECT_TRUE(has(clear));
    EXPECT_TRUE(has(RecordingRenderer::Format("SetPixelShader %p", static_cast<void*>(shader))));
    EXPECT_TRUE(has(RecordingRenderer::Format("SetRenderTargets 1 %p (nil) 0 (nil) 0", backBuffer)));
    // The pass reads the scene's main colour target and writes the back buffer bound above.
    EXPECT_TRUE(has(RecordingRenderer::Format("SetPSResource 0 %p",
                                              static_cast<void*>(device->GetMainColorTarget()->GetTexture()))));
    EXPECT_TRUE(has("Draw 4"));
    // The blend state in force before the pass comes back after it.
    EXPECT_EQ(calls.back(), "SetBlendState 0");
  }
}

// A pacing setup with the frame period it must give. With vsync the lower of limit and refresh
// rate counts, so 60 on a 50 Hz display gives 1/50 s; without vsync the limit alone counts, giving
// 1/60 s.
struct PeriodCase {
  uint32_t frameRateLimit;
  bool vsync;
  int32_t refreshRate;
  double period;
};

TEST_F(FrameworkTest, NoFrameStartsBeforeItsPeriod) {
  StartFramework();
  // Keeps the device from applying the display's own rate over the one set here.
  application()->editorMode = true;
  const PeriodCase cases[] = {
      {60, true, 50, 1.0 / 50},
      {60, false, 50, 1.0 / 60},
      {30, true, 60, 1.0 / 30},
      // A display that does not tell its rate: the limit alone.
      {60, true, 0, 1.0 / 60},
      {30, true, -1, 1.0 / 30},
  };
  double now = 100.0;
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.frameRateLimit);
    framework()->frameRateLimit = c.frameRateLimit;
    device()->GetSettings().vsync = c.vsync;
    device()->GetSettings().refresh_rate = c.refreshRate;
    // The rate the game budgets its frames for is the one the frames are paced at.
    EXPECT_DOUBLE_EQ(1.0 / framework()->PacedFrameRate(), c.period);
    // Two seconds exceed the longest period in the table, so this frame is certain to run, and the
    // next period is measured from it.
    now += 2.0;
    ASSERT_TRUE(TickAt(now));
    // Removes the rest recorded by the frame just run, so the next tick's wait is the only one in
    // the list.
    idleWaits().clear();
    // Two microseconds early: no frame, but one wait for the remainder. For a period of 1/50 s the
    // tick comes at 0.019998 s.
    EXPECT_FALSE(TickAt(now + c.period - 2e-6));
    ASSERT_EQ(idleWaits().size(), 1u);
    // What is left of the period, on the clock's whole microseconds.
    EXPECT_GT(idleWaits()[0], 0.0);
    // The remainder is 2 microseconds, and rounding to whole microseconds can move it by up to one
    // either way.
    EXPECT_LT(idleWaits()[0], 3e-6);
    EXPECT_TRUE(TickAt(now + c.period + 1e-6));
    // The late tick did run a frame, so the reference time moves along with it.
    now += c.period + 1e-6;
  }

  framework()->frameRateLimit = 60;
  device()->GetSettings().vsync = false;
  // The limit of 60 gives a period of about 16.7 ms, so 5 ms after the last frame is too early.
  // The same instant is accepted below once pacing is off.
  EXPECT_FALSE(TickAt(now + 0.005));
  framework()->unpaced.store(true);
  plat::d3d11::Environment::Get().SetRecordCapacity(plat::d3d11::kRecordEverything);
  EXPECT_TRUE(TickAt(now + 0.005));
  EXPECT_EQ(device()->GetSwapChain()->GetPresents().back().syncInterval, 0u);
}

// A paced frame rests towards the next one before it takes the update's hand-back, at most a
// period of the default rate (an update may raise the limit the next frame reads); an unpaced
// frame rests not at all.
TEST_F(FrameworkTest, APacedFrameRestsTowardsTheNextBeforeItReturns) {
  StartFramework();
  application()->editorMode = true;
  device()->GetSettings().vsync = false;
  struct Case {
    uint32_t frameRateLimit;
    bool unpaced;
    std::vector<double> rests;
  };
  // The third row shows the cap: a limit of 20 has a period of 50 ms, but the rest is cut to 1/60
  // s, about 16.7 ms. The limit of 120 is below the cap and rests its full period of about 8.3 ms.
  const Case cases[] = {
      {60, false, {1.0 / 60}},
      {120, false, {1.0 / 120}},
      {20, false, {1.0 / 60}},
      {60, true, {}},
  };
  double now = 100.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameRateLimit);
    framework()->frameRateLimit = c.frameRateLimit;
    framework()->unpaced.store(c.unpaced);
    idleWaits().clear();
    // The ticks are a second apart, longer than any period here, so no wait comes before the frame
    // and a recorded one can only be the rest after it.
    ASSERT_TRUE(TickAt(now += 1.0));
    ASSERT_EQ(idleWaits().size(), c.rests.size());
    for (size_t i = 0; i < c.rests.size(); ++i) EXPECT_NEAR(idleWaits()[i], c.rests[i], 1e-9);
  }
}

// A replay's frames run on simulated time, each one period after the last whatever the clock
// says; paced, they also wait for the period on the real clock (and rest as a paced frame does),
// and their frame times stay the simulated ones.
TEST_F(FrameworkTest, AReplaysFramesKeepSimulatedTimeAndArePacedOnTheRealClockOnlyWhenAsked) {
  StartFramework();
  application()->editorMode = true;
  device()->GetSettings().vsync = false;
  framework()->frameRateLimit = 60;
  framework()->simulatedTime = true;
  ASSERT_TRUE(TickAt(100.0));
  // Unpaced: the next frame at once, with no rest, one period later in the frames' time.
  idleWaits().clear();
  // The frames' time is read here, not assumed, because from now on it moves apart from the clock
  // the test sets.
  const double simulated = framework()->lastFrameTime;
  // The clock has not moved since the previous tick, which would hold back an ordinary paced
  // frame.
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_TRUE(idleWaits().empty());
  EXPECT_DOUBLE_EQ(framework()->lastFrameTime, simulated + 1.0 / 60);

  // Paced, a frame called early waits out its period and then runs (the recorded input counts
  // every pass of the message loop as a frame), before it rests towards the next one.
  framework()->pacedReplay = true;
  // Gives the real-clock pacing a frame to measure from, so the next tick is early by a known
  // amount.
  ASSERT_TRUE(TickAt(200.0));
  idleWaits().clear();
  // Half a period after the last frame. An ordinary paced tick would return without a frame here;
  // a replay must run one within the same call.
  ASSERT_TRUE(TickAt(200.0 + 1.0 / 120));
  // The first wait is the missing half period, 1/120 s, and the second is the rest after the
  // frame.
  ASSERT_EQ(idleWaits().size(), 2u);
  EXPECT_NEAR(idleWaits()[0], 1.0 / 120, 2e-6);
  // A frame a whole second late on the real clock still advances the frames' time by a period.
  idleWaits().clear();
  const double before = framework()->lastFrameTime;
  ASSERT_TRUE(TickAt(201.0));
  EXPECT_DOUBLE_EQ(framework()->lastFrameTime, before + 1.0 / 60);
  EXPECT_FLOAT_EQ(framework()->deltaTime, 1.0f / 60);
  // A late frame has nothing to wait out beforehand, so only the rest of one period remains.
  ASSERT_EQ(idleWaits().size(), 1u);
  EXPECT_NEAR(idleWaits()[0], 1.0 / 60, 1e-9);
}

TEST_F(FrameworkTest, FrameTimeIsClampedToThePeriodAndTheSlowestRateThenSmoothedOverTwoFrames) {
  StartFramework();
  device()->GetSettings().vsync = false;

  // The first frame: a long time since the clock's start, so the slowest step, alone in the history.
  framework()->minFrameRate = 20;
  framework()->frameRateLimit = 60;
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_EQ(framework()->deltaTime, 0.05f);
  EXPECT_EQ(framework()->smoothDeltaTime, 0.05f);

  // A 300 ms stall is one step of 1 / minFrameRate; later frames are the mean of two.
  ASSERT_TRUE(TickAt(100.3));
  EXPECT_EQ(framework()->deltaTime, 0.05f);
  // The 25 ms since the last frame lie between 1/60 s and 0.05 s, so they pass unclamped. The
  // smoothed step is the mean with the stalled frame's 0.05, which is 0.0375.
  ASSERT_TRUE(TickAt(100.325));
  EXPECT_EQ(framework()->deltaTime, 0.025f);
  EXPECT_EQ(framework()->smoothDeltaTime, (0.05f + 0.025f) / 2.0f);

  // The period wins over a slowest rate above the target.
  framework()->minFrameRate = 60;
  framework()->frameRateLimit = 30;
  ASSERT_TRUE(TickAt(100.5));
  EXPECT_EQ(framework()->deltaTime, static_cast<float>(1.0 / 30));
  // A second frame at 1/30 s fills the two-frame history with equal values, which the exact
  // comparisons after the time scale change rely on.
  ASSERT_TRUE(TickAt(100.54));
  EXPECT_EQ(framework()->deltaTime, static_cast<float>(1.0 / 30));

  // The scale is applied to the result, not to the history. Had scaled steps been stored, the mean
  // here would be (1/30 + 2/30) / 2 = 1/20 instead of 2/30. The average delta stays unscaled.
  framework()->timeScale = 2.0f;
  ASSERT_TRUE(TickAt(100.6));
  EXPECT_EQ(framework()->deltaTime, static_cast<float>(1.0 / 30) * 2.0f);
  EXPECT_EQ(framework()->smoothDeltaTime, static_cast<float>(1.0 / 30) * 2.0f);
  EXPECT_EQ(framework()->averageDelta, static_cast<float>(1.0 / 30));
}

TEST_F(FrameworkTest, AnInactiveApplicationRunsNoFramesAndResumesWithTheSlowestStep) {
  StartFramework();
  device()->GetSettings().vsync = false;
  framework()->minFrameRate = 20;
  ASSERT_TRUE(TickAt(100.0));
  framework()->active.store(false);
  // Empties the log of the first frame's entries, so that the check below covers only the two
  // inactive ticks.
  Events().Take();
  EXPECT_FALSE(TickAt(101.0));
  EXPECT_FALSE(TickAt(102.0));
  EXPECT_TRUE(Events().Take().empty());

  framework()->runInBackground.store(true);
  EXPECT_TRUE(TickAt(102.5));
  framework()->runInBackground.store(false);
  // With background running switched off again, a hidden window is by itself enough to keep frames
  // going.
  application()->hiddenWindow = true;
  EXPECT_TRUE(TickAt(103.0));
  application()->hiddenWindow = false;

  framework()->active.store(true);
  // The last frame ran at 103.0, so 7 seconds have passed, and they count as one step of 1/20 s.
  ASSERT_TRUE(TickAt(110.0));
  EXPECT_EQ(framework()->deltaTime, 0.05f);
}

TEST_F(FrameworkTest, FramesPerSecondChangesOncePerSecondOfFrameTime) {
  StartFramework();
  device()->GetSettings().vsync = false;
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_EQ(framework()->fps, 1.0f);
  for (int frame = 1; frame < 4; ++frame) {
    // Quarter seconds are exact in binary, so the times add up to exactly one second and the rate
    // and run time can be compared for equality.
    ASSERT_TRUE(TickAt(100.0 + frame * 0.25));
    EXPECT_EQ(framework()->fps, 1.0f) << frame;
  }
  ASSERT_TRUE(TickAt(101.0));
  // Four frames followed the first one within the second from 100.0 to 101.0. The frame counter
  // includes the first, hence 5, and the run time starts at it, hence 1.0.
  EXPECT_EQ(framework()->fps, 4.0f);
  EXPECT_EQ(framework()->framesRun, 5u);
  EXPECT_EQ(framework()->runSeconds, 1.0);
}

TEST_F(FrameworkTest, ShutDownStopsTheUpdateThreadAndReleasesInOrder) {
  using test::ReplaceSingleton;
  ReplaceSingleton<vrx::RenderDevice>(new test::RecordingDevice());
  ReplaceSingleton<vrx::Input>(new test::RecordingInput(false));
  ReplaceSingleton<vrx::trophy::Manager>(new vrx::trophy::Manager(new test::RecordingTrophyImpl("trophy", false)));
  ReplaceSingleton<vrx::activity::Manager>(
      new vrx::activity::Manager(new test::RecordingImpl<vrx::activity::ManagerImpl>("activity", false)));
  ReplaceSingleton<vrx::ArchiveManager>(new vrx::ArchiveManager(new test::RecordingArchiveImpl(false)));
  ReplaceSingleton<vrx::PackageInstaller>(new vrx::PackageInstaller(new test::RecordingPackageImpl(false)));
  ReplaceSingleton<vrx::user::Manager>(
      new vrx::user::Manager(new test::RecordingImpl<vrx::user::ManagerImpl>("user", false)));
  // Audio keeps its singleton and only has its implementation swapped, unlike the services above.
  vrx::audio::Audio::GetInstance()->SetImpl(new test::RecordingAudioImpl());
  StartFramework();
  // Runs one whole frame first, so shut-down has to stop an update thread that has already worked.
  ASSERT_TRUE(TickAt(100.0));
  Events().Take();

  EXPECT_EQ(framework()->Finalize(), 0);
  // The application's own Finalize comes first, while the services are still up. The user manager
  // goes last, after the device.
  EXPECT_EQ(Events().Take(), (std::vector<std::string>{"Finalize", "audio", "input", "trophy", "activity", "archive",
                                                       "package", "device", "user"}));
  EXPECT_FALSE(framework()->parallelUpdateThread.IsJoinable());
  // The manager objects outlive shut-down; what is released is the implementation inside them.
  EXPECT_EQ(vrx::audio::Audio::GetInstance()->GetImpl(), nullptr);
  EXPECT_EQ(vrx::trophy::Manager::GetInstance()->GetImpl(), nullptr);
  EXPECT_EQ(vrx::user::Manager::GetInstance()->GetImpl(), nullptr);
  EXPECT_TRUE(vrx::ResourceCache::GetInstance()->IsFinalized());
  EXPECT_EQ(vrx::Actor::GetTypes().GetCount(), 0u);
  EXPECT_EQ(vrx::sequence::Track::GetTypes().GetCount(), 0u);
  EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), 0);
  // The time of the last frame is still that of the only tick, so shut-down neither ran another
  // frame nor reset it.
  EXPECT_EQ(framework()->lastFrameTime, 100.0);
}

}  // namespace

}  // namespace framework_test
