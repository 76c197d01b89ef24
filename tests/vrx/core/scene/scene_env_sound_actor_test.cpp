/*
 * Drives EnvSoundActor through JSON loads and timed updates against a recording audio engine, and
 * checks when an ambient sound starts, fades, stops and retries. Play requests go to the callback
 * set in SetUp, which hands out ids and marks them as playing in ListenerEngine, while stop and
 * volume requests end up there as recorded commands. The actor gets the listener position and play
 * status from the same engine, so a test steers it by changing those fields between steps. The
 * audio instance and the random source are global and are cleared after each test.
 */
#include "core/scene/scene_env_sound_actor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/scene/scene.h"
#include "scene_fixture.h"
#include "support/audio_test_engine.h"

namespace scene_env_sound_actor_test {

namespace {

using vmath::Vector3;
using vrx::EnvSoundActor;
using vrx::audio::PlayId;

// Records commands (the base); answers the listener position and the plays it was told of.
class ListenerEngine : public test::AudioTestEngine {
 public:
  bool GetListenerPosition(Vector3* out) const override {
    if (!listenerKnown) return false;
    *out = listener;
    return true;
  }
  // False means that the play is gone, so a test ends a sound by clearing the set. A loading play
  // is still found but does not yet count as confirmed.
  bool QuerySe(PlayId playId, vrx::audio::SeStatus* out) const override {
    if (playing.count(playId) == 0) return false;
    out->loading = loading ? 1 : 0;
    return true;
  }

  bool listenerKnown = true;
  Vector3 listener;
  std::set<PlayId> playing;
  bool loading = false;
};

uint32_t g_draw = 0;
uint32_t FixedDraw() { return g_draw; }

class EnvSoundTest : public scene_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    engine_ = new ListenerEngine();
    audio_.SetImpl(engine_);
    // The returned id becomes the actor's voice, 7 for the first play. Requests are recorded
    // before the failure check, so plays_ counts attempts and not only successes.
    audio_.SetPlaySeCallback([this](vrx::audio::PlaySeCallbackParam& param) {
      plays_.push_back(param);
      // The text is copied because param holds only a pointer to it, which may not outlive the
      // call.
      names_.push_back(param.play.name != nullptr ? param.play.name : "");
      if (failPlays_) return vrx::audio::kNoPlayId;
      const PlayId id = nextId_++;
      engine_->playing.insert(id);
      return id;
    });
    vrx::audio::Audio::SetInstance(&audio_);
    g_draw = 0;  // every poll interval is 0.125 s
    EnvSoundActor::SetRandomSource(&FixedDraw);
  }
  void TearDown() override {
    // Both settings outlive the fixture, but audio_ does not, so the global pointer must be
    // cleared before it is destroyed.
    EnvSoundActor::SetRandomSource(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    SceneFixture::TearDown();
  }

  EnvSoundActor* Load(const std::string& text) {
    vrx::JSONImplText document;
    LoadDocument(document, text);
    auto* actor = static_cast<EnvSoundActor*>(EnvSoundActor::Create());
    actor->SetScene(&scene_);
    scene_.AddActor(actor, vrx::kSceneAddNoNode);
    actor->Load(Root(document), nullptr);
    return actor;
  }
  // A point sound at the origin with range 10 and the given fade.
  EnvSoundActor* LoadPoint(float fade = 0.0f) {
    return Load(R"({"file_name": "river", "base_dir_id": 1, "output_voice_id": 20, "range": 10,
                    "volume": -6, "fade_time": )" +
                std::to_string(fade) + "}");
  }
  // Updates past one poll interval.
  void Step(EnvSoundActor* actor, int times = 1) {
    // With g_draw at 0 the poll interval is 0.125 s, so each update of 0.2 s is long enough for a
    // range check.
    for (int i = 0; i < times; ++i) actor->Update(0.2f);
  }
  std::vector<const vrx::audio::AudioCommand*> Commands(uint32_t code) const {
    std::vector<const vrx::audio::AudioCommand*> found;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code == code) found.push_back(command);
    }
    return found;
  }

  vrx::audio::Audio audio_;
  ListenerEngine* engine_ = nullptr;
  std::vector<vrx::audio::PlaySeCallbackParam> plays_;
  std::vector<std::string> names_;
  bool failPlays_ = false;
  PlayId nextId_ = 7;
  // Members are destroyed in reverse order, so the scene goes before audio_. By then TearDown has
  // already cleared the global audio instance.
  vrx::Scene scene_;
};

TEST_F(EnvSoundTest, TheSoundStartsKeepsAndStopsAtTheRangeMargins) {
  EnvSoundActor* actor = LoadPoint();
  // Starting and stopping use different margins, so a listener near the edge does not switch the
  // sound on and off. With range 10, distances 13 and 13.9 start it, 17 keeps a playing sound but
  // starts none, and 18.5 stops it.
  engine_->listener = Vector3(13.0f, 0.0f, 0.0f);
  Step(actor);
  ASSERT_EQ(plays_.size(), 1u);
  EXPECT_EQ(names_[0], "river");
  EXPECT_EQ(plays_[0].requester, 2);
  EXPECT_EQ(plays_[0].bus, 20u);
  EXPECT_EQ(plays_[0].play.baseDirId, 1);
  EXPECT_EQ(plays_[0].play.loopMode, vrx::audio::PlayParam::kLoopWhole);
  EXPECT_EQ(plays_[0].play.spatial.enabled, 1);
  EXPECT_EQ(plays_[0].play.spatial.nearDistance, 2.0f);
  EXPECT_EQ(plays_[0].play.spatial.farDistance, 10.0f);
  EXPECT_EQ(actor->voice, 7u);

  engine_->listener = Vector3(0.0f, 0.0f, 17.0f);
  Step(actor, 3);
  EXPECT_EQ(actor->GetState(), EnvSoundActor::kStatePlay);
  EXPECT_TRUE(Commands(vrx::audio::kCommandStopSe).empty());

  engine_->listener = Vector3(0.0f, 18.5f, 0.0f);
  Step(actor);
  const auto stops = Commands(vrx::audio::kCommandStopSe);
  ASSERT_EQ(stops.size(), 1u);
  const auto stop = test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(stops[0]);
  EXPECT_EQ(stop.selector.playId, 7u);
  EXPECT_EQ(stop.maxCount, 1u);
  EXPECT_EQ(stop.fade, 0.0f);
  EXPECT_EQ(actor->voice, vrx::audio::kNoPlayId);
  // Waiting again: 17 away is beyond the start margin.
  engine_->listener = Vector3(17.0f, 0.0f, 0.0f);
  Step(actor, 4);
  EXPECT_EQ(plays_.size(), 1u);
  engine_->listener = Vector3(13.9f, 0.0f, 0.0f);
  Step(actor, 2);
  EXPECT_EQ(plays_.size(), 2u);
}

TEST_F(EnvSoundTest, ATwoDimensionalSoundIgnoresTheListener) {
  EnvSoundActor* actor = Load(R"({"file_name": "town", "base_dir_id": 1, "output_voice_id": 20, "range": 10,
                                  "2d": true, "fade_time": 0})");
  // A 2D sound must start even when no listener position is available, and later keep playing at
  // distance 500 despite its range of 10.
  engine_->listenerKnown = false;
  Step(actor);
  ASSERT_EQ(plays_.size(), 1u);
  EXPECT_EQ(plays_[0].play.spatial.enabled, 0);
  engine_->listenerKnown = true;
  engine_->listener = Vector3(500.0f, 0.0f, 0.0f);
  Step(actor, 5);
  EXPECT_EQ(actor->GetState(), EnvSoundActor::kStatePlay);
  EXPECT_TRUE(Commands(vrx::audio::kCommandStopSe).empty());
}

TEST_F(EnvSoundTest, AFadeInStartsAtMinus120Decibels) {
  EnvSoundActor* faded = LoadPoint(1.5f);
  Step(faded);
  ASSERT_EQ(plays_.size(), 1u);
  // With a fade the play begins at -120 dB and a separate volume command raises it to the loaded
  // -6 over 1.5 s. With fade_time 0 the play itself carries -6 and no volume command is sent, so
  // the count below stays at 1.
  EXPECT_EQ(plays_[0].play.volume, -120.0f);
  const auto fades = Commands(vrx::audio::kCommandSetSeVolume);
  ASSERT_EQ(fades.size(), 1u);
  const auto fade = test::AudioTestEngine::BlockOf<vrx::audio::SeVolumeBlock>(fades[0]);
  EXPECT_EQ(fade.selector.playId, 7u);
  EXPECT_EQ(fade.volume, -6.0f);
  EXPECT_EQ(fade.fade, 1.5f);

  EnvSoundActor* direct = LoadPoint(0.0f);
  Step(direct);
  ASSERT_EQ(plays_.size(), 2u);
  EXPECT_EQ(plays_[1].play.volume, -6.0f);
  EXPECT_EQ(Commands(vrx::audio::kCommandSetSeVolume).size(), 1u);
}

TEST_F(EnvSoundTest, RetriesWaitThreeSecondsAfterAFailureAndOneAfterAConfirmedEnd) {
  EnvSoundActor* actor = LoadPoint();
  failPlays_ = true;
  Step(actor);
  EXPECT_EQ(plays_.size(), 1u);
  // The update that sets the timer also takes its own 0.2 s off, leaving 2.8 s. Twelve more steps
  // bring it to about 0.4 s, and the four after that run it out and play again.
  EXPECT_FLOAT_EQ(actor->retryTimer, 3.0f - 0.2f);
  failPlays_ = false;
  Step(actor, 12);  // 2.4 s more: still waiting
  EXPECT_EQ(plays_.size(), 1u);
  Step(actor, 4);
  ASSERT_EQ(plays_.size(), 2u);

  // Confirmed playing, then gone: 1 s.
  Step(actor);
  EXPECT_TRUE(actor->seenPlaying);
  engine_->playing.clear();
  Step(actor);
  EXPECT_EQ(actor->voice, vrx::audio::kNoPlayId);
  EXPECT_FLOAT_EQ(actor->retryTimer, 1.0f - 0.2f);

  // Never confirmed (still loading), then gone: 3 s.
  engine_->loading = true;
  // About 0.8 s of the wait remains, so eight steps run it out and start the third play, which
  // stays unconfirmed while loading is set.
  Step(actor, 8);
  ASSERT_EQ(plays_.size(), 3u);
  EXPECT_EQ(actor->GetState(), EnvSoundActor::kStatePlay);
  EXPECT_FALSE(actor->seenPlaying);
  engine_->playing.clear();
  Step(actor);
  EXPECT_FLOAT_EQ(actor->retryTimer, 3.0f - 0.2f);
}

TEST_F(EnvSoundTest, MutingFadesOutOverAQuarterSecondAndAMutedSoundNeverStarts) {
  EnvSoundActor* actor = LoadPoint();
  Step(actor, 2);
  ASSERT_EQ(actor->GetState(), EnvSoundActor::kStatePlay);
  actor->mute = true;
  actor->Update(0.01f);  // the check timer does not hold a mute back
  const auto stops = Commands(vrx::audio::kCommandStopSe);
  ASSERT_EQ(stops.size(), 1u);
  // The mute fade does not come from fade_time, which is 0 here.
  EXPECT_EQ(test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(stops[0]).fade, 0.25f);
  Step(actor, 10);
  EXPECT_EQ(plays_.size(), 1u);

  // Suppressed through the flags: the same fade.
  EnvSoundActor* other = LoadPoint();
  Step(other, 2);
  ASSERT_EQ(other->GetState(), EnvSoundActor::kStatePlay);
  // The callback is called by hand with the flags from before and after the change. The stop is
  // sent without any further update of the actor.
  const uint32_t before = other->ChangeFlags(vrx::kActorNoUpdate, 0);
  other->OnVisibilityChanged(before, other->GetFlags());
  EXPECT_TRUE(other->suppressed);
  ASSERT_EQ(Commands(vrx::audio::kCommandStopSe).size(), 2u);
  EXPECT_EQ(other->voice, vrx::audio::kNoPlayId);
}

TEST_F(EnvSoundTest, LoadClampsTheModeAndPlacesLinePoints) {
  // Modes out of range go to the nearest end: point is the lowest, cylinder the highest.
  EXPECT_EQ(Load(R"({"sound_mode": 7})")->soundMode, EnvSoundActor::kModeCylinder);
  EXPECT_EQ(Load(R"({"sound_mode": -1})")->soundMode, EnvSoundActor::kModePoint);
  const std::string place = R"("translation": {"x": 10, "y": 0, "z": 0}, "sound_mode": 1,
                               "line_vertices": [{"x": 1}, {"y": 2}])";
  EnvSoundActor* relative = Load("{" + place + R"(, "line_revision": 100})");
  ASSERT_EQ(relative->line.points.GetCount(), 2u);
  // Revision 100 stores points relative to the translation: 10 + 1 = 11. A missing coordinate
  // reads as 0, which puts the second point at x 10. Revision 101 stores absolute positions, so
  // the same vertex stays at 1.
  EXPECT_EQ(relative->line.points[0].x, 11.0f);
  EXPECT_EQ(relative->line.points[1].y, 2.0f);
  EXPECT_EQ(relative->line.points[1].x, 10.0f);
  EnvSoundActor* absolute = Load("{" + place + R"(, "line_revision": 101})");
  EXPECT_EQ(absolute->line.points[0].x, 1.0f);
  EXPECT_EQ(Load("{" + place + "}")->line.points[0].x, 11.0f);  // 100 when missing
  EXPECT_FLOAT_EQ(relative->line.centre.x, 10.5f);
  // This is half the gap of 1 in x. The gap of 2 in y does not enter it, or the result would be
  // about 1.12.
  EXPECT_FLOAT_EQ(relative->line.radius, 0.5f);

  capture_.Clear();
  EnvSoundActor* outside = Load(R"({"file_name": "/etc/passwd", "base_dir_id": 1, "output_voice_id": 20})");
  EXPECT_TRUE(outside->fileName.IsEmpty());
  EXPECT_NE(capture_.Debugger().find("Refused data path"), std::string::npos);
  EXPECT_EQ(outside->StartSound(), vrx::audio::kNoPlayId);
}

TEST_F(EnvSoundTest, VolumesMeasureFromTheirClosestPoint) {
  // The half extents are 5, 1 and 5. At (5.3, 0, 5.3) the box corner is about 0.42 away and in
  // range, but the cylinder's side is 7.5 - 5 = 2.5 away. At (4, 0, 4) the cylinder is 5.66 - 5 =
  // 0.66 away and in range.
  struct Case {
    int mode;
    Vector3 listener;
    bool inRange;
  };
  // A 10 x 2 x 10 volume at the origin, range 1, no margin.
  const Case cases[] = {
      {EnvSoundActor::kModeBox, {5.5f, 0.0f, 0.0f}, true},    {EnvSoundActor::kModeBox, {6.5f, 0.0f, 0.0f}, false},
      {EnvSoundActor::kModeBox, {5.3f, 0.0f, 5.3f}, true},    {EnvSoundActor::kModeCylinder, {5.3f, 0.0f, 5.3f}, false},
      {EnvSoundActor::kModeCylinder, {4.0f, 0.0f, 4.0f}, true}, {EnvSoundActor::kModeCylinder, {0.0f, 1.5f, 0.0f}, true},
      {EnvSoundActor::kModeCylinder, {0.0f, 2.5f, 0.0f}, false}, {EnvSoundActor::kModePoint, {0.9f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    EnvSoundActor* actor = Load(R"({"sound_mode": )" + std::to_string(c.mode) +
                                R"(, "range": 1, "scale": {"x": 10, "y": 2, "z": 10}})");
    engine_->listener = c.listener;
    EXPECT_EQ(actor->IsListenerInRange(0.0f), c.inRange) << c.mode << " " << c.listener.x << " " << c.listener.y;
  }
  // An extent of zero must still give a usable distance, here within the range of 1.
  EnvSoundActor* flat = Load(R"({"sound_mode": 2, "range": 1, "scale": {"x": 0, "y": 2, "z": 10}})");
  engine_->listener = Vector3(0.5f, 0.0f, 0.0f);
  EXPECT_TRUE(flat->IsListenerInRange(0.0f));
  engine_->listenerKnown = false;
  // An unknown listener position counts as out of range, however large the margin.
  EXPECT_FALSE(flat->IsListenerInRange(100.0f));
}

TEST_F(EnvSoundTest, ThePollIntervalStaysBetweenAnEighthAndAQuarterSecond) {
  for (uint32_t draw : {0u, 1u, 0x800u, 0xFFFu, 0xFFFFFFFFu, 0x1000u}) {
    g_draw = draw;
    const float interval = EnvSoundActor::NextCheckInterval();
    EXPECT_GE(interval, 0.125f) << draw;
    EXPECT_LE(interval, 0.25f) << draw;
  }
  // This draw gives the same interval as 0, so the bit is dropped and not scaled, which would
  // exceed the upper limit.
  g_draw = 0x1000;
  EXPECT_EQ(EnvSoundActor::NextCheckInterval(), 0.125f);
}

TEST_F(EnvSoundTest, SaveWritesTheLineOnlyWhenItIsNotTheDefault) {
  EnvSoundActor* actor = Load(R"({"translation": {"x": 3, "y": 0, "z": 0}, "sound_mode": 0})");
  // Index 5 is accepted in an empty line, and index 0 then inserts in front. The points -2 and 8
  // lie 5 to each side of the translation's x of 3, which counts as the default line.
  actor->line.InsertPoint(5, Vector3(8.0f, 0.0f, 0.0f));
  actor->line.InsertPoint(0, Vector3(-2.0f, 0.0f, 0.0f));
  EXPECT_TRUE(actor->line.IsDefaultLine(Vector3(3.0f, 0.0f, 0.0f)));
  vrx::JSONImplText plain;
  plain.BeginObject(nullptr);
  ASSERT_TRUE(actor->Save(plain));
  plain.EndObject();
  EXPECT_EQ(plain.GetInt(plain.Find("sound_mode")), 0);
  EXPECT_FALSE(plain.IsValid(plain.Find("line_vertices")));
  // A third point off the axis makes the line worth saving. It is written as revision 101, the
  // form that Load reads as absolute positions.
  actor->line.InsertPoint(1, Vector3(3.0f, 1.0f, 0.0f));
  vrx::JSONImplText withLine;
  withLine.BeginObject(nullptr);
  ASSERT_TRUE(actor->Save(withLine));
  withLine.EndObject();
  EXPECT_EQ(withLine.GetInt(withLine.Find("line_revision")), 101);
  const vrx::JSON vertices = withLine.Find("line_vertices");
  ASSERT_TRUE(withLine.IsValid(vertices));
  EXPECT_EQ(withLine.GetCount(vertices), 3u);
  EXPECT_EQ(vrx::JSON::GetFloat(withLine.GetElement(vertices, 1), "y", 0.0f), 1.0f);
}

}  // namespace

}  // namespace scene_env_sound_actor_test
