// The Event module: when each condition fires over a particle's life (intervals across a looping
// wrap, the end ignoring the hit cooldown), the sound request with its shared repeat guard and
// category, the target emitter it resolves, the pose of a child started by a hit (with the
// guards of opposite vectors and collapsed axes), and its saved keys.
#include "core/vfx/module/vfx_module_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/collision/collision_ray.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_event_test {

namespace {

using vrx::vfx::Particle;
using vrx::vfx::module::Event;

constexpr float kStep = 1.0f / 30.0f;

double g_now = 0.0;
double TestClock() { return g_now; }

// A particle of an emitter instance of its own emitter inside an instance of the fixture's
// manager, whose user callback records the age of every fire.
class VfxEventTest : public vfx_module_test_support::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    g_now = 0.0;
    manager_.clock = &TestClock;
    instance_.manager = &manager_;
    running_.instance = &instance_;
    running_.emitter = &emitter_;
    particle_.emitter = &running_;
    manager_.SetUserEventCallback([this](const vrx::vfx::UserEventArgs& args) {
      fires_.push_back(args.particle->age);
      hits_.push_back(args.hit != nullptr);
    });
  }
  void TearDown() override {
    running_.instance = nullptr;
    ModuleFixture::TearDown();
  }
  Event* Add(const std::string& text) {
    auto* event = new Event;
    event->typeInfo = vrx::vfx::FindModuleType(Event::kTypeName);
    EXPECT_TRUE(event->Load(Object(text)));
    emitter_.AppendModule(event);
    return event;
  }
  int Run(int frames) {
    int frame = 0;
    while (frame < frames && particle_.Update(kStep)) ++frame;
    return frame;
  }

  vrx::vfx::Emitter emitter_;
  vrx::vfx::Instance instance_;
  vrx::vfx::EmitterInstance running_;
  Particle particle_;
  std::vector<float> fires_;
  std::vector<bool> hits_;
};

// Interval 0.5 over a life of 2 s: birth and the crossings of 0.5, 1.0 and 1.5, four fires a life.
// The crossing of 2.0 in the last frame of a life that does not wrap is its end, not a fifth
// tick; a looping particle's wrap fires as the next cycle's first, four in every cycle.
TEST_F(VfxEventTest, IntervalEventsFireFourTimesInEveryTwoSecondLifeOrCycle) {
  Add(R"({"condition": 2, "interval": 0.5, "event_type": 2})");
  particle_.life = 2.0f;
  Run(100);
  EXPECT_GE(particle_.age, particle_.life);
  ASSERT_EQ(fires_.size(), 4u);
  for (size_t i = 1; i < fires_.size(); ++i) {
    EXPECT_GE(fires_[i] + 1e-4f, 0.5f * static_cast<float>(i)) << i;
    EXPECT_LT(fires_[i], 0.5f * static_cast<float>(i) + kStep) << i;
  }

  auto* spawn = new vrx::vfx::module::Spawn;
  spawn->isLoop = true;
  emitter_.AppendModule(spawn);
  particle_.Reset();
  particle_.emitter = &running_;
  particle_.life = 2.0f;
  fires_.clear();
  EXPECT_EQ(Run(119), 119);
  // 3.97 s: birth, 0.5, 1.0, 1.5; the wrap at 2.0, 2.5, 3.0, 3.5.
  ASSERT_EQ(fires_.size(), 8u);
  EXPECT_LE(fires_[4], kStep + 1e-4f);  // the wrap fired with the age of the new cycle
  for (size_t i = 5; i < fires_.size(); ++i) {
    EXPECT_GE(fires_[i] + 1e-4f, 0.5f * static_cast<float>(i - 4)) << i;
    EXPECT_LT(fires_[i], 0.5f * static_cast<float>(i - 4) + kStep) << i;
  }
}

TEST_F(VfxEventTest, EndOfLifeEventsIgnoreTheHitCooldownAndFireNoHit) {
  Add(R"({"condition": 4, "invalid_time": 0.2, "event_type": 2})");
  particle_.life = 0.2f;
  Run(4);
  const vrx::collision::HitResult hit;
  particle_.OnHit(hit);
  particle_.OnHit(hit);
  EXPECT_EQ(fires_.size(), 1u);
  EXPECT_GT(particle_.hitCooldown, 0.0f);
  EXPECT_EQ(Run(10), 1);  // it ends in the frame its age reaches 0.2
  ASSERT_EQ(fires_.size(), 2u);
  EXPECT_FALSE(hits_[1]);
}

TEST_F(VfxEventTest, ASoundPlaysOncePerIntervalWhicheverEffectAsksAndInItsCategory) {
  std::vector<std::string> played;
  std::vector<uint32_t> buses;
  manager_.SetPlaySeCallback([&](vrx::vfx::PlaySeCallbackArgs& args) {
    played.push_back(args.play.name);
    buses.push_back(args.bus);
    EXPECT_EQ(args.instance, &instance_);
    EXPECT_EQ(args.play.loopMode, 1);
    return vrx::audio::kNoPlayId;
  });
  const Event* first = Add(R"({"event_type": 1, "SE": {"file_name": "se_a", "interval_time": 0.1}})");
  const Event* second = Add(R"({"event_type": 1, "SE": {"file_name": "se_a", "interval_time": 0.1, "output_voice_id": 3}})");
  const Event* other = Add(R"({"event_type": 1, "SE": {"file_name": "se_b", "interval_time": 0.1}})");
  const Event* silent = Add(R"({"event_type": 1, "SE": {"file_name": "se_c", "output_voice_id": 65535}})");
  first->Fire(particle_, nullptr);
  g_now = 0.05;
  second->Fire(particle_, nullptr);  // the same name within 0.1 s
  g_now = 0.06;
  other->Fire(particle_, nullptr);
  g_now = 0.07;
  second->Fire(particle_, nullptr);  // re-armed by se_b
  silent->Fire(particle_, nullptr);
  EXPECT_EQ(played, (std::vector<std::string>{"se_a", "se_b", "se_a"}));
  EXPECT_EQ(buses, (std::vector<uint32_t>{0, 0, 3}));  // an absent category is channel 0
  manager_.SetPlaySeCallback(nullptr);
  g_now = 5.0;
  first->Fire(particle_, nullptr);  // no callback: nothing
  EXPECT_EQ(played.size(), 3u);
}

TEST_F(VfxEventTest, TheTargetEmitterIsTheFirstByDefaultAndNoneOutsideTheFile) {
  vrx::vfx::Data data;
  for (int i = 0; i < 2; ++i) {
    auto* emitter = new vrx::vfx::Emitter;
    emitter->data = &data;
    data.emitters.PushBack(emitter);
  }
  struct Case {
    const char* text;
    int32_t target;  // -1: none
  };
  const Case cases[] = {
      {R"({"event_type": 0})", 0},
      {R"({"event_type": 0, "target_emitter": 1})", 1},
      {R"({"event_type": 0, "target_emitter": 9})", -1},
      {R"({"event_type": 0, "target_emitter": -2})", -1},
  };
  for (const Case& c : cases) {
    capture_.Clear();
    auto* event = new Event;
    ASSERT_TRUE(event->Load(Object(c.text)));
    data.emitters[0]->AppendModule(event);
    event->ResolveReferences();
    EXPECT_EQ(event->targetEmitter, c.target < 0 ? nullptr : data.emitters[static_cast<uint32_t>(c.target)]) << c.text;
    EXPECT_NE(SavedCompact(*event).find("\"target_emitter\":" + std::to_string(c.target)), std::string::npos)
        << SavedCompact(*event);
    if (c.target == -1 && std::string(c.text).find('9') != std::string::npos) {
      EXPECT_NE(capture_.Debugger().find("targets emitter 9 of 2"), std::string::npos) << capture_.Debugger();
    }
    // Without a target nothing starts.
    if (c.target == -1) event->Fire(particle_, nullptr);
  }
  EXPECT_TRUE(instance_.pendingEmitters.IsEmpty());
}

TEST_F(VfxEventTest, AHitStartsTheTargetFollowingTheParticleAtTheHitAndStopsFireEndEvents) {
  vrx::vfx::Data data;
  auto* child = new vrx::vfx::Emitter;
  child->data = &data;
  child->flags = vrx::vfx::Emitter::kFlagChild;
  child->duration = 1.0f;
  data.emitters.PushBack(child);
  auto* event = new Event;
  ASSERT_TRUE(event->Load(Object(R"({"condition": 3, "event_type": 0, "flag": 1})")));
  emitter_.data = &data;
  emitter_.AppendModule(event);
  event->ResolveReferences();
  ASSERT_EQ(event->targetEmitter, child);
  particle_.life = 1.0f;
  particle_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 0.0f, 0.0f));
  vrx::collision::HitResult hit;
  hit.position = vmath::Vector3(1.0f, 3.0f, 0.0f);
  event->Fire(particle_, &hit);
  ASSERT_EQ(instance_.pendingEmitters.GetCount(), 1u);
  vrx::vfx::EmitterInstance* started = instance_.pendingEmitters[0];
  EXPECT_EQ(started->GetLiveParentParticle(), &particle_);
  EXPECT_EQ(started->localMatrix.GetTranslation().y, 3.0f);
  EXPECT_EQ(started->worldMatrix.GetTranslation().y, 3.0f);  // placed at once
  EXPECT_EQ(started->worldMatrix.GetTranslation().x, 1.0f);

  // The end events of a stop: conditions 1 and 4 only, for each live particle, without a hit.
  Add(R"({"condition": 1, "event_type": 2})");
  Add(R"({"condition": 4, "event_type": 2})");
  Add(R"({"condition": 0, "event_type": 2})");
  running_.particles.PushBack(&particle_);
  running_.FireStopEvents();
  EXPECT_EQ(fires_.size(), 2u);
  running_.particles.RemoveAll();
  instance_.Stop(0);
  manager_.DestroyReleasedEmitterInstances();
  emitter_.data = nullptr;
}

TEST_F(VfxEventTest, AChildStartedByAHitTurnsToTheNormalAndStandsAtThePointWithoutNaN) {
  struct Case {
    const char* text;
    vmath::Matrix4 world;
    vmath::Vector3 point;
    vmath::Vector3 normal;
    vmath::Vector3 up;  // the pose's Y axis
    vmath::Vector3 translation;
  };
  const float s = std::sin(0.5f);
  const float c = std::cos(0.5f);
  vmath::Matrix4 collapsed = vmath::Matrix4::Scale(vmath::Vector3(0.0f, 2.0f, 1.0f));
  const Case cases[] = {
      // Opposite vectors: half way round.
      {R"({"flag": 3})", vmath::Matrix4::Identity(), {1.0f, 2.0f, 3.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f},
       {1.0f, 2.0f, 3.0f}},
      // The hit point in the particle's scaled axes; a collapsed axis gives 0.
      {R"({"flag": 1})", collapsed, {4.0f, 4.0f, 4.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 4.0f}},
      // A zero normal turns nothing.
      {R"({"flag": 2})", vmath::Matrix4::Identity(), {}, {}, {0.0f, 1.0f, 0.0f}, {}},
      // A limit of 0.5 rad turns by 0.5 towards the normal (a negative limit too).
      {R"({"flag": 2, "emit_rotation_limit": 0.5})", vmath::Matrix4::Identity(), {}, {1.0f, 0.0f, 0.0f}, {s, c, 0.0f}, {}},
      {R"({"flag": 2, "emit_rotation_limit": -0.5})", vmath::Matrix4::Identity(), {}, {1.0f, 0.0f, 0.0f}, {s, c, 0.0f}, {}},
      // Within the limit it turns all the way.
      {R"({"flag": 2, "emit_rotation_limit": 2.0})", vmath::Matrix4::Identity(), {}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {}},
  };
  for (const Case& k : cases) {
    Event event;
    ASSERT_TRUE(event.Load(Object(k.text)));
    const vmath::Matrix4 pose = event.ComputeHitPose(k.world, k.point, k.normal);
    for (int col = 0; col < 4; ++col) {
      const vmath::Vector4 v = pose.col[col];
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w)) << k.text;
    }
    const vmath::Vector3 up = pose.col[1].GetXYZ();
    EXPECT_NEAR(up.x, k.up.x, 1e-5f) << k.text;
    EXPECT_NEAR(up.y, k.up.y, 1e-5f) << k.text;
    EXPECT_NEAR(up.z, k.up.z, 1e-5f) << k.text;
    const vmath::Vector3 t = pose.GetTranslation();
    EXPECT_NEAR(t.x, k.translation.x, 1e-6f) << k.text;
    EXPECT_NEAR(t.y, k.translation.y, 1e-6f) << k.text;
    EXPECT_NEAR(t.z, k.translation.z, 1e-6f) << k.text;
  }
}

TEST_F(VfxEventTest, LoadClampsTheIntervalCutsTextsOnCharactersAndSaveKeepsEveryKey) {
  Event built;
  EXPECT_EQ(built.interval, 0.3f);
  EXPECT_EQ(built.sound.outputVoiceId, Event::kNoVoice);
  EXPECT_EQ(built.sound.pitchRatio, 1.0f);
  Event loaded;
  ASSERT_TRUE(loaded.Load(Object(R"({"condition": 2, "interval": 0.001, "event_type": 1,
      "SE": {"file_name": "あいうえおかきくけこさ", "volume_decibel": -3, "pitch_ratio": 1.5,
             "Envelope": {"enable": true, "attack_time": 0.1, "attack_level": 0.5},
             "start_sample": 10, "Audio3D": {"enable": true, "radius": 2, "range": 30}}})")));
  EXPECT_EQ(loaded.interval, Event::kMinInterval);
  EXPECT_EQ(loaded.sound.outputVoiceId, 0);
  EXPECT_EQ(std::string(loaded.sound.fileName.CStr()), "あいうえおかきくけこ");  // 30 bytes: no cut character
  EXPECT_EQ(loaded.sound.intervalTime, 0.0f);
  const std::string saved = SavedCompact(loaded);
  Event again;
  ASSERT_TRUE(again.Load(Object(Saved(loaded))));
  EXPECT_EQ(SavedCompact(again), saved);
  const char* order[] = {"\"type\"", "\"condition\"", "\"interval\"", "\"invalid_time\"", "\"event_type\"", "\"flag\"",
                         "\"SE\"", "\"file_name\"", "\"output_voice_id\"", "\"Envelope\"", "\"Audio3D\"",
                         "\"interval_time\""};
  size_t at = 0;
  for (const char* key : order) {
    const size_t found = saved.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << saved;
    at = found;
  }
  Event user;
  ASSERT_TRUE(user.Load(Object(R"({"event_type": 2, "UserParam": {"string": "%s%n"}})")));
  EXPECT_NE(SavedCompact(user).find("\"UserParam\":{\"string\":\"%s%n\"}"), std::string::npos);
}

}  // namespace

}  // namespace vfx_module_event_test
