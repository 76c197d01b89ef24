// Timelines and tracks: reading and writing the JSON form through the track-type registry, the
// time each track sees, and the keyed step that fires one entry per key.
#include "core/cutscene/sequence_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/cutscene/cutscene_cutscene.h"
#include "core/cutscene/cutscene_track.h"
#include "core/cutscene/track/cutscene_track_actor.h"
#include "core/cutscene/track/cutscene_track_camera.h"
#include "core/text/vrx_hash.h"
#include "cutscene_fixture.h"

namespace sequence_timeline_test {

namespace {

using cutscene_test::Curve;
using vrx::JSON;
using vrx::JSONImplText;
using vrx::sequence::Timeline;

// A track that records the times it is updated at.
class ProbeTrack : public vrx::sequence::Track {
 public:
  static vrx::sequence::Track* Create() { return new ProbeTrack; }
  const char* GetTypeName() const override { return "Probe"; }
  // Must be the hash that SetUp registers with the type, made from the same name.
  uint32_t GetTypeHash() const override { return vrx::NameHash("Probe"); }
  void Update(float time) override { times.push_back(time); }
  std::vector<float> times;
};

class TimelineTest : public cutscene_test::CutsceneFixture {
 protected:
  void SetUp() override {
    // The base SetUp empties the registry, so the probe type has to be registered after it.
    CutsceneFixture::SetUp();
    vrx::sequence::TrackTypeInfo probe;
    probe.typeName = "Probe";
    probe.typeHash = vrx::NameHash("Probe");
    probe.creator = &ProbeTrack::Create;
    vrx::sequence::Track::RegisterType(probe);
  }

  void Load(Timeline& timeline, const std::string& text) {
    // The document dies when this helper returns, while the tests go on using the timeline. A
    // loaded timeline therefore must not point into the JSON it was read from.
    JSONImplText document;
    LoadText(document, text);
    ASSERT_TRUE(timeline.Load(Root(document)));
  }
};

TEST_F(TimelineTest, TracksSeeTheTimeCappedOrWrappedByTheLength) {
  struct Case {
    bool loop;
    float length;
    float time;
    float seen;
  };
  // Without a loop, times past the length are capped (7 becomes 5); with one they wrap (12 becomes
  // 12 - 2 * 5 = 2). Negative times pass through unchanged in both modes. A looping timeline of
  // length 0 gives 0, where a plain remainder would give NaN.
  const Case cases[] = {
      {false, 5.0f, 7.0f, 5.0f}, {false, 5.0f, -1.0f, -1.0f}, {false, 5.0f, 3.0f, 3.0f},
      {true, 5.0f, 12.0f, 2.0f}, {true, 5.0f, -1.0f, -1.0f},  {true, 0.0f, 3.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Timeline timeline;
    Load(timeline, "{\"time_length\": " + std::to_string(c.length) + ", \"is_loop\": " +
                       (c.loop ? "true" : "false") + ", \"Track\": [{\"type\": \"Probe\"}]}");
    ASSERT_EQ(timeline.GetTracks().GetCount(), 1u);
    timeline.Update(c.time);
    const auto* probe = static_cast<ProbeTrack*>(timeline.GetTracks()[0]);
    ASSERT_EQ(probe->times.size(), 1u);
    EXPECT_FALSE(std::isnan(probe->times[0]));
    EXPECT_FLOAT_EQ(probe->times[0], c.seen) << c.loop << " " << c.length << " " << c.time;
  }
}

TEST_F(TimelineTest, LoadCreatesTracksByTheExactTypeNameAndSkipsTheRest) {
  Timeline timeline;
  Load(timeline, R"({"name": "main", "time_length": 4, "Track": [
      {"type": "Camera", "name": "cam", "track_flags": 6},
      {"type": "camera", "name": "lower"},
      {"name": "untyped"},
      {"type": "Nothing"},
      {"type": "Actor", "name": "hero", "chrid": 12,
       "position": )" + Curve(9, 0, {{0, 1, 2, 3}, {1, 4, 5, 6}}) + R"(}]})");
  EXPECT_STREQ(timeline.name.CStr(), "main");
  EXPECT_FLOAT_EQ(timeline.timeLength, 4.0f);
  EXPECT_FALSE(timeline.isLoop);
  // Of five entries only the first and the last become tracks. The lower-case, untyped and unknown
  // ones are dropped without failing the load, so track indices are not positions in the file.
  ASSERT_EQ(timeline.GetTracks().GetCount(), 2u);
  // The dynamic_cast proves that the registry made the right class; a static_cast would hide a
  // wrong one.
  auto* camera = dynamic_cast<vrx::cutscene::track::Camera*>(timeline.GetTracks()[0]);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->timeline, &timeline);
  EXPECT_STREQ(camera->name.CStr(), "cam");
  // Loading keeps the whole flags value, here 6. The cut to one bit happens in Save.
  EXPECT_EQ(camera->trackFlags, 6);
  auto* actor = dynamic_cast<vrx::cutscene::track::Actor*>(timeline.GetTracks()[1]);
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->chrid, 12);
  // The named curve member is read; the others are missing and stay without keys.
  EXPECT_EQ(actor->GetCurve(vrx::cutscene::track::Actor::kPosition)->Keys.GetCount(), 2u);
  EXPECT_STREQ(actor->GetCurve(vrx::cutscene::track::Actor::kPosition)->name.CStr(), "position");
  for (uint32_t i = 1; i < 5; ++i) EXPECT_TRUE(actor->GetCurve(i)->Keys.IsEmpty()) << i;
}

TEST_F(TimelineTest, SaveWritesBitZeroOfTheFlagsAndReadsBackTheSameTimeline) {
  Timeline timeline;
  Load(timeline, R"({"name": "loop", "time_length": 2.5, "is_loop": true, "Track": [
      {"type": "Camera", "name": "a", "track_flags": 6, "StateInfo": [{"flags": 1}, {"flags": 0}],
       "fov": )" + Curve(12, 1, {{0, 45}, {1, 30}}) + R"(},
      {"type": "Camera", "name": "b", "track_flags": 7}]})");
  JSONImplText saved;
  // Save writes the timeline's members into the object that is open, so the caller begins and ends
  // the root object around it.
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(timeline.Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  const JSON tracks = saved.Find("Track");
  // The flags 6 are binary 110, so bit 0 is 0, while 7 is 111 and gives 1. The default of -1 tells
  // a member that was not written from one written as 0.
  EXPECT_EQ(JSON::GetInt(saved.GetElement(tracks, 0), "track_flags", -1), 0);
  EXPECT_EQ(JSON::GetInt(saved.GetElement(tracks, 1), "track_flags", -1), 1);
  EXPECT_STREQ(saved.GetString(saved.Find(saved.GetElement(tracks, 1), "type")), "Camera");

  Timeline copy;
  ASSERT_TRUE(copy.Load(Root(saved)));
  EXPECT_STREQ(copy.name.CStr(), "loop");
  EXPECT_FLOAT_EQ(copy.timeLength, 2.5f);
  EXPECT_TRUE(copy.isLoop);
  ASSERT_EQ(copy.GetTracks().GetCount(), 2u);
  const auto* camera = static_cast<vrx::cutscene::track::Camera*>(copy.GetTracks()[0]);
  ASSERT_EQ(camera->states.GetCount(), 2u);
  EXPECT_EQ(camera->states[0], 1);
  const vrx::AnimationCurve* fov = camera->GetCurve(vrx::cutscene::track::Camera::kFov);
  ASSERT_EQ(fov->Keys.GetCount(), 2u);
  EXPECT_FLOAT_EQ(fov->Keys[1].value[0], 30.0f);
  JSONImplText again;
  ASSERT_EQ(again.BeginObject(nullptr), 0);
  ASSERT_TRUE(copy.Save(again));
  ASSERT_EQ(again.EndObject(), 0);
  // The second save is compared with the first and not with the source text, since the first
  // already cut the flags down to one bit. From then on a round trip changes nothing.
  EXPECT_TRUE(again.IsEqual(saved));
}

// Every place the document holds `from` (as the binary form stores a number) made to hold `to`.
void ReplaceNumber(std::vector<uint8_t>& bytes, double from, double to) {
  uint8_t pattern[sizeof(double)];
  std::memcpy(pattern, &from, sizeof from);
  // Numbers may start at any byte, hence the step of 1 and the memcpy in place of a double
  // pointer. Adding the pattern size on the left keeps a buffer shorter than 8 bytes from being
  // read.
  for (size_t at = 0; at + sizeof pattern <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], pattern, sizeof pattern) == 0) std::memcpy(&bytes[at], &to, sizeof to);
  }
}

// Only a binary file can hold numbers that are not finite: they read as 0, so that a timeline
// saves whole what it read (a text document has no place for them).
TEST_F(TimelineTest, NumbersThatAreNotFiniteReadAsZero) {
  std::vector<uint8_t> bytes;
  std::string error;
  // 1234.5 and 4321.5 are markers that occur nowhere else in the file. The first stands in
  // time_length and in_x and becomes infinity; the second stands in the key's time and second
  // value and becomes NaN.
  ASSERT_TRUE(tools::BuildJSONBinary(R"({"Cutscene": {"Timeline": [{"time_length": 1234.5, "Track": [
      {"type": "Camera", "eye": {"attr": 9, "Keys": [{"time": 4321.5, "in_x": 1234.5, "value": [1, 4321.5, 3]}]}}]}]}})",
                                     {}, &bytes, &error))
      << error;
  ReplaceNumber(bytes, 1234.5, std::numeric_limits<double>::infinity());
  ReplaceNumber(bytes, 4321.5, std::numeric_limits<double>::quiet_NaN());
  WriteFile("cutscene/odd.cut", std::string(bytes.begin(), bytes.end()));
  vrx::cutscene::Cutscene cutscene;
  ASSERT_TRUE(cutscene.Load("cutscene/odd.cut"));
  ASSERT_EQ(cutscene.GetTimelines().GetCount(), 1u);
  const Timeline& timeline = *cutscene.GetTimelines()[0];
  EXPECT_EQ(timeline.timeLength, 0.0f);
  ASSERT_EQ(timeline.GetTracks().GetCount(), 1u);
  const auto* camera = static_cast<const vrx::cutscene::track::Camera*>(timeline.GetTracks()[0]);
  const vrx::AnimationCurve* eye = camera->GetCurve(vrx::cutscene::track::Camera::kEye);
  ASSERT_EQ(eye->Keys.GetCount(), 1u);
  const vrx::AnimationCurve::Key& key = eye->Keys[0];
  EXPECT_EQ(key.time, 0.0f);
  EXPECT_EQ(key.in_x, 0.0f);
  // Only the bad component is replaced: {1, NaN, 3} reads as {1, 0, 3}, so its neighbours keep
  // their places.
  EXPECT_EQ(std::vector<float>(key.value, key.value + 3), (std::vector<float>{1, 0, 3}));

  JSONImplText saved;
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(timeline.Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  const JSON keys = saved.Find(saved.Find(saved.GetElement(saved.Find("Track"), 0), "eye"), "Keys");
  // All three components are written again. A NaN kept in memory would have no JSON text form, and
  // the saved value would come out short.
  EXPECT_EQ(saved.GetCount(saved.Find(saved.GetElement(keys, 0), "value")), 3u);
  EXPECT_TRUE(saved.Find("time_length").IsValid());
}

// Keys 0, 1, 2 at times 0, 1, 2 with step interpolation.
vrx::AnimationCurve StepCurve(const std::vector<float>& values) {
  vrx::AnimationCurve curve;
  curve.attr = 12;
  for (size_t i = 0; i < values.size(); ++i) {
    vrx::AnimationCurve::Key key;
    key.time = static_cast<float>(i);
    key.value[0] = values[i];
    key.interp = vrx::AnimationCurve::kInterpStep;
    curve.Keys.Add(key);
  }
  return curve;
}

// Plays the part of a track: it feeds the last fired index back into KeyedStep, which returns a
// negative number when nothing new is due. `last` changes only on a hit, so a key fires once
// however many times fall between it and the next.
std::vector<int32_t> Fired(const vrx::AnimationCurve& curve, uint64_t count, const std::vector<float>& times) {
  std::vector<int32_t> fired;
  int32_t last = -1;
  for (float t : times) {
    const int32_t k = vrx::cutscene::KeyedStep(&curve, t, count, last);
    if (k >= 0) {
      fired.push_back(k);
      last = k;
    }
  }
  return fired;
}

TEST_F(TimelineTest, AKeyedStepFiresEachEntryOnceAtItsKeyAndAgainAfterAReset) {
  const std::vector<float> times = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
  const vrx::AnimationCurve curve = StepCurve({0, 1, 2});
  EXPECT_EQ(Fired(curve, 3, times), (std::vector<int32_t>{0, 1, 2}));
  // A reset (last index -1) fires them again; entries past the count never fire.
  EXPECT_EQ(Fired(curve, 3, times), (std::vector<int32_t>{0, 1, 2}));
  // At time 2 the curve says 2, which is outside a count of 2, so only entries 0 and 1 fire.
  EXPECT_EQ(Fired(curve, 2, times), (std::vector<int32_t>{0, 1}));

  // A curve heading linearly for key 1 does not fire entry 1 before key 1's time.
  vrx::AnimationCurve early = StepCurve({0, 1});
  early.Keys[0].interp = vrx::AnimationCurve::kInterpLinear;
  early.Keys[0].value[0] = 0.5f;
  early.Keys[1].value[0] = 1.5f;
  // The curve runs from 0.5 at time 0 to 1.5 at time 1, so at 0.9 it reads 1.4. That already
  // truncates to 1, but key 1 has not been reached, so nothing fires. At 1.0 it reads 1.5 and
  // entry 1 is due.
  EXPECT_EQ(vrx::cutscene::KeyedStep(&early, 0.9f, 2, 0), -1);
  EXPECT_EQ(vrx::cutscene::KeyedStep(&early, 1.0f, 2, 0), 1);

  // Values below 0 or not finite fire nothing, whatever the count.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The last index is -2 here, so a result of -1 can't come from the value matching the last one.
  // The -0.5 matters because plain truncation would turn it into entry 0.
  for (float bad : {-1.0f, -0.5f, nan, inf, -inf}) {
    const vrx::AnimationCurve curveOfBad = StepCurve({bad, 1});
    EXPECT_EQ(vrx::cutscene::KeyedStep(&curveOfBad, 0.0f, 3, -2), -1) << bad;
  }
}

}  // namespace

}  // namespace sequence_timeline_test
