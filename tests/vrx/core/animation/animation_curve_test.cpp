// Key curves: the evaluator's infinity modes and interpolation kinds on small curves, the binary
// record (made by the model writer) and the JSON form evaluating alike, and the guarded cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/animation/animation_curve.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "core/text/vrx_hash.h"
#include "core/resource/vrx_model_block_reader.h"
#include "platform/plat_file.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_file.h"

namespace animation_curve_test {

namespace {

using vrx::AnimationCurve;
namespace mdl = tools::model;

// Sets component 0 alone. Components 1 to 3 and both tangent handles keep the Key defaults, which
// later checks for 0 in the other components rely on.
AnimationCurve::Key MakeKey(float time, float value, int32_t interp = 0) {
  AnimationCurve::Key key;
  key.time = time;
  key.value[0] = value;
  key.interp = interp;
  return key;
}

// Keys are added in the order given, with no sorting here, so callers list them by rising time.
// With the defaults a curve has mode 0 at both ends and attribute 0.
AnimationCurve MakeCurve(const std::vector<AnimationCurve::Key>& keys, int32_t pre = 0, int32_t post = 0,
                         int32_t attr = 0) {
  AnimationCurve curve;
  curve.pre = pre;
  curve.post = post;
  curve.attr = attr;
  for (const AnimationCurve::Key& key : keys) curve.Keys.Add(key);
  return curve;
}

float At(const AnimationCurve& curve, float t) {
  // The 9s are a marker: if Evaluate left the output unwritten, the result would be 9 and not a
  // plausible 0.
  float out[4] = {9, 9, 9, 9};
  AnimationCurve::Evaluate(curve, t, out);
  return out[0];
}

TEST(AnimationCurveTest, InfinityModesOutsideTheKeyedRange) {
  // A rising line from (0, 0) to (1, 1), and the line (0, 0)-(1, 2) for the linear modes.
  const std::vector<AnimationCurve::Key> rise = {MakeKey(0, 0), MakeKey(1, 1)};
  // A slope of 2 keeps value and time apart: carrying the line on to -1 gives -2 and to 2 gives 4,
  // so returning the time itself would fail.
  const std::vector<AnimationCurve::Key> steep = {MakeKey(0, 0), MakeKey(1, 2)};
  // Mode 3 wraps the time into the range, so -0.75 reads at 0.25. Mode 4 also adds the curve's
  // rise per range passed: 2.25 reads 0.25 plus two rises of 1. Mode 5 runs odd ranges backwards:
  // 1.25 is mirrored to 0.75, while 2.25 runs forwards again and gives 0.25.
  const struct {
    const char* what;
    std::vector<AnimationCurve::Key> keys;
    int32_t pre, post;
    float t, expected;
  } cases[] = {
      {"constant before", rise, 0, 0, -1.0f, 0.0f},
      {"constant after", rise, 0, 0, 5.0f, 1.0f},
      {"mode 2 is constant", rise, 2, 2, 5.0f, 1.0f},
      {"unknown mode is constant", rise, 7, 7, -3.0f, 0.0f},
      {"linear before", steep, 1, 1, -1.0f, -2.0f},
      {"linear after", steep, 1, 1, 2.0f, 4.0f},
      {"cycle after", rise, 3, 3, 1.25f, 0.25f},
      {"cycle before", rise, 3, 3, -0.75f, 0.25f},
      {"cycle with offset after", rise, 4, 4, 1.5f, 1.5f},
      {"cycle with offset before", rise, 4, 4, -0.5f, -0.5f},
      {"cycle with offset two ranges on", rise, 4, 4, 2.25f, 2.25f},
      {"oscillate after", rise, 5, 5, 1.25f, 0.75f},
      {"oscillate before", rise, 5, 5, -0.25f, 0.25f},
      {"oscillate two ranges on", rise, 5, 5, 2.25f, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both ends get the same mode in these rows, so the side on which t leaves [0, 1] decides
    // whether pre or post is exercised.
    EXPECT_NEAR(At(MakeCurve(c.keys, c.pre, c.post), c.t), c.expected, 1e-5f);
  }
}

TEST(AnimationCurveTest, TheEndKeysAreHitExactlyUnderEveryMode) {
  // The end values 3 and 5 differ on purpose. If mode 3 wrapped t = 2 back to the start it would
  // give 3, so the last key has to count as inside the range.
  for (int32_t mode : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    const AnimationCurve curve = MakeCurve({MakeKey(0, 3), MakeKey(0.5f, 8), MakeKey(2, 5)}, mode, mode);
    EXPECT_FLOAT_EQ(At(curve, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(At(curve, 2.0f), 5.0f);
  }
}

// An empty curve must still write the four outputs. A single key has no range to repeat or extend,
// so its value holds at times on both sides, even with mode 4 set at both ends.
TEST(AnimationCurveTest, NoKeysGiveZeroAndOneKeyGivesItEverywhere) {
  float out[4] = {9, 9, 9, 9};
  AnimationCurve::Evaluate(AnimationCurve(), 3.0f, out);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  AnimationCurve::Key key = MakeKey(1, 7);
  // A second component with its own value shows that the key's vector is passed on, not just
  // component 0.
  key.value[3] = 2;
  const AnimationCurve one = MakeCurve({key}, 4, 4);
  for (float t : {-100.0f, 1.0f, 100.0f}) {
    AnimationCurve::Evaluate(one, t, out);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[3], 2.0f);
  }
}

// The first key's kind governs the segment, but kinds 2 and 3 also look at the kind of the key
// they run into: 2 into 0 is a straight line, while 2 into 4 and 3 into 1 hold the first value.
TEST(AnimationCurveTest, InterpolationKinds) {
  // Keys 0 -> 1 over [0, 1], evaluated at 0.5 (and at 0.25 where the kind bends there).
  const struct {
    const char* what;
    int32_t first, second;
    float t, expected;
  } cases[] = {
      {"linear", 0, 0, 0.5f, 0.5f},
      {"step", 1, 0, 0.5f, 0.0f},
      {"unknown kind steps", 9, 0, 0.5f, 0.0f},
      {"ease in", 4, 0, 0.5f, 0.25f},
      {"ease out", 5, 0, 0.5f, 0.75f},
      {"ease in and out, first half", 6, 0, 0.25f, 0.125f},
      {"ease in and out, second half", 6, 0, 0.75f, 0.875f},
      {"tangent into a linear key is linear", 2, 0, 0.5f, 0.5f},
      {"tangent into an eased key steps", 2, 4, 0.5f, 0.0f},
      {"spline into a step key steps", 3, 1, 0.5f, 0.0f},
  };
  // With u as the fraction of the segment, ease in is u * u, so 0.5 gives 0.25, and ease out is
  // its mirror, 0.75. Kind 6 joins the two halves: 2 * 0.25 * 0.25 = 0.125 at a quarter, and 1 -
  // 0.125 = 0.875 at three quarters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(At(MakeCurve({MakeKey(0, 0, c.first), MakeKey(1, 1, c.second)}), c.t), c.expected, 1e-6f);
  }
}

TEST(AnimationCurveTest, TangentSegmentsAreBezierCurvesWithClampedFactors) {
  // Builds one segment from (0, 0) to (1, 1) with both keys of kind 2. Handles are given as
  // absolute positions, not as offsets from their key, so an inX of 2/3 lies a third before the
  // second key.
  auto tangent = [](float outX, float outY, float inX, float inY) {
    AnimationCurve::Key a = MakeKey(0, 0, 2);
    a.out_x = outX;
    a.out_y = outY;
    AnimationCurve::Key b = MakeKey(1, 1, 2);
    b.in_x = inX;
    b.in_y = inY;
    return MakeCurve({a, b});
  };
  // Handles at a third: the cubic Bezier through 0, 0.2, 0.9, 1.
  const float r = 0.5f;
  // A handle a third of this unit segment away has the factor 1 / (1/3) = 3, which is the usual
  // Bezier weight. At the midpoint the terms are 0.075 + 0.3375 + 0.125 = 0.5375.
  const float bezier = 3 * 0.2f * (1 - r) * (1 - r) * r + 3 * 0.9f * (1 - r) * r * r + r * r * r;
  EXPECT_NEAR(At(tangent(1.0f / 3, 0.2f, 2.0f / 3, 0.9f), 0.5f), bezier, 1e-5f);
  // A handle a thousandth from its key gives 100; one a thousand away 0.01.
  const float clamped = 100 * 0.2f * 0.25f * 0.5f + 0.01f * 0.9f * 0.5f * 0.25f + 0.125f;
  // The raw factors would be 1 / 0.001 = 1000 and 1 / 1000 = 0.001, and the limits bring them to
  // 100 and 0.01. The sum is 2.5 + 0.001125 + 0.125, about 2.626.
  EXPECT_NEAR(At(tangent(0.001f, 0.2f, -999.0f, 0.9f), 0.5f), clamped, 1e-4f);
  // A handle on its key would divide by zero: it counts as the steepest factor.
  const float onKey = At(tangent(0.0f, 0.2f, 1.0f, 0.9f), 0.5f);
  // Checked apart from the value so that an infinity or NaN from the division is reported as such.
  EXPECT_TRUE(std::isfinite(onKey));
  // Both handles sit on their keys, so both factors are 100: 2.5 + 11.25 + 0.125 = 13.875.
  EXPECT_NEAR(onKey, 100 * 0.2f * 0.125f + 100 * 0.9f * 0.125f + 0.125f, 1e-4f);
  // Components 1 to 3 are their offsets alone.
  float out[4];
  // The keys hold 0 in component 1, and the handle heights 0.2 and 0.9 belong to component 0, so
  // none of their pull may show up here.
  AnimationCurve::Evaluate(tangent(1.0f / 3, 0.2f, 2.0f / 3, 0.9f), 0.5f, out);
  EXPECT_EQ(out[1], 0.0f);
}

// The values are the squares of the times. An inner segment then reproduces the parabola exactly,
// 1.5 giving 2.25, while the first segment gives 0.375 at 0.5 instead of 0.25, because its start
// tangent is the rise 1 and not the parabola's 0.
TEST(AnimationCurveTest, CatmullRomUsesTheNeighbouringKeysByIndex) {
  const AnimationCurve curve =
      MakeCurve({MakeKey(0, 0, 3), MakeKey(1, 1, 3), MakeKey(2, 4, 3), MakeKey(3, 9, 3)});
  // Segment 1-2: tangents (4 - 0) / 2 and (9 - 1) / 2.
  EXPECT_NEAR(At(curve, 1.5f), 2.25f, 1e-5f);
  // The first segment has no key before it: its incoming tangent is the segment's rise.
  EXPECT_NEAR(At(curve, 0.5f), 0.5f + 0.25f * (3 - 2 - 2) + 0.125f * (-2 + 1 + 2), 1e-5f);
}

TEST(AnimationCurveTest, RotationQuaternionsTakeTheShorterArc) {
  AnimationCurve::Key a;
  a.value[3] = 1.0f;
  AnimationCurve::Key b;
  b.time = 1.0f;
  // A quarter turn about z, stored negated.
  b.value[2] = -std::sin(0.7853982f);
  // A quaternion and its negative are the same rotation. The dot product of the two keys is about
  // -0.707, so the evaluator has to flip one sign before blending or it would turn the long way
  // round.
  b.value[3] = -std::cos(0.7853982f);
  // The rotation attribute is what makes the four components blend as one quaternion; without it
  // they would be four separate numbers.
  const AnimationCurve curve = MakeCurve({a, b}, 0, 0, AnimationCurve::kAttrRotation);
  float out[4];
  AnimationCurve::Evaluate(curve, 0.5f, out);
  // Halfway is an eighth of a turn, whatever its sign.
  const float dot = out[2] * std::sin(0.3926991f) + out[3] * std::cos(0.3926991f);
  // The absolute value accepts both signs of the result. The midpoint of the long way round would
  // give a dot product of 0, so the check tells the two arcs apart clearly.
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

// Both keys lie at time 2, so neither a slope nor a count of repeats can be had by dividing by the
// range. Times before 2 take the first key's 1 and times after it the last key's 3.
TEST(AnimationCurveTest, ARangeOfLengthZeroHoldsItsEndsUnderTheRepeatingModes) {
  for (int32_t mode : {1, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    const AnimationCurve curve = MakeCurve({MakeKey(2, 1), MakeKey(2, 3)}, mode, mode);
    EXPECT_EQ(At(curve, 1.0f), 1.0f);
    EXPECT_EQ(At(curve, 5.0f), 3.0f);
  }
}

// The binary record as the model writer makes it, read back.
AnimationCurve ReadBinary(const mdl::CurveRecord& record, int32_t* result = nullptr) {
  std::vector<uint8_t> bytes = mdl::WriteCurve(record);
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  // EXPECT is used because googletest's ASSERT macros return without a value and so do not compile
  // in a function that returns one.
  EXPECT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  vrx::ModelBlockReader in(stream, bytes.size());
  AnimationCurve curve;
  // The curve is handed back after the byte buffer and the stream are gone, so whatever Read
  // stores must not point into them.
  const int32_t read = curve.Read(in);
  // A caller that passes no result pointer does not learn of a failed read here and sees it only
  // in the curve's contents.
  if (result != nullptr) *result = read;
  return curve;
}

// A record that reaches many evaluator paths at once: six keys half a second apart from 0 to 2.5,
// five interpolation kinds, and a different mode at each end. Attribute 9 uses three components.
mdl::CurveRecord SampleRecord() {
  mdl::CurveRecord record;
  record.name = "translateX";
  record.target = "joint1";
  record.attr = 9;
  record.pre = 4;
  record.post = 5;
  const int32_t interps[] = {0, 2, 3, 3, 6, 1};
  for (int i = 0; i < 6; ++i) {
    mdl::CurveKey key;
    key.time = 0.5f * static_cast<float>(i);
    key.value[0] = static_cast<float>(i * i) * 0.3f;
    key.value[1] = static_cast<float>(i);
    key.value[2] = -static_cast<float>(i);
    key.interp = interps[i];
    // The handles lie 0.2 before and 0.1 after their key, inside the half-second spacing, so a
    // tangent segment's handles fall within the segment.
    key.inX = key.time - 0.2f;
    key.inY = 0.1f * static_cast<float>(i);
    key.outX = key.time + 0.1f;
    key.outY = 0.4f;
    record.keys.push_back(key);
  }
  return record;
}

// Builds the JSON text by hand with the member names the curve loader expects. std::to_string
// writes six decimals, so values may differ slightly from the binary record and comparisons
// between the two need a tolerance.
std::string AsJSON(const mdl::CurveRecord& record, int extraValues = 0) {
  std::string keys;
  for (const mdl::CurveKey& key : record.keys) {
    std::string values;
    for (int i = 0; i < mdl::CurveComponents(record.attr) + extraValues; ++i) {
      // Past the four stored components the list is filled with 99, which keeps the index inside
      // key.value and makes a wrongly read extra value easy to spot.
      values.append(i ? "," : "").append(std::to_string(i < 4 ? key.value[i] : 99.0f));
    }
    keys += std::string(keys.empty() ? "" : ",") + "{\"time\":" + std::to_string(key.time) +
            ",\"interp\":" + std::to_string(key.interp) + ",\"in_x\":" + std::to_string(key.inX) +
            ",\"in_y\":" + std::to_string(key.inY) + ",\"out_x\":" + std::to_string(key.outX) +
            ",\"out_y\":" + std::to_string(key.outY) + ",\"value\":[" + values + "]}";
  }
  return "{\"curve\":{\"name\":\"" + record.name + "\",\"target\":\"" + record.target + "\",\"attr\":" +
         std::to_string(record.attr) + ",\"pre\":" + std::to_string(record.pre) + ",\"post\":" +
         std::to_string(record.post) + ",\"Keys\":[" + keys + "]}}";
}

class CurveFileTest : public ::testing::Test {
 protected:
  // The curve under "curve" of the binary JSON form of `text`.
  AnimationCurve LoadJSON(const std::string& text) {
    // The text is converted to the binary form, written to a file, loaded as a document and then
    // handed to the curve, so the whole path through the file is exercised.
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tools::BuildJSONBinary(text, {}, &bytes, &error)) << error;
    const std::string path = dir_.Path() + "/curve.json";
    plat::File file;
    EXPECT_TRUE(file.OpenWrite(path));
    file.Write(bytes.data(), bytes.size());
    // The file is closed before the document opens it by path, so that the loader finds the
    // complete contents.
    file.Close();
    vrx::JSONImplBinary document;
    EXPECT_EQ(document.Load(path.c_str(), 0), 0);
    AnimationCurve curve;
    EXPECT_TRUE(curve.Load(document.Find("curve")));
    // The document ends with this function while the tests go on reading the curve's strings and
    // keys, so Load has to leave the curve independent of it.
    return curve;
  }

  test::TempDir dir_;
  // Collects what is printed during the test, so that a test can check for an exact message or for
  // silence.
  test::OutputCapture capture_;
};

TEST_F(CurveFileTest, BinaryAndJSONCurvesOfTheSameKeysEvaluateAlike) {
  const mdl::CurveRecord record = SampleRecord();
  // Starts at -1 so that a result that was not filled in cannot pass for the success value 0.
  int32_t result = -1;
  const AnimationCurve binary = ReadBinary(record, &result);
  ASSERT_EQ(result, 0);
  const AnimationCurve json = LoadJSON(AsJSON(record));
  EXPECT_STREQ(binary.name.CStr(), "translateX");
  EXPECT_STREQ(json.target.CStr(), "joint1");
  EXPECT_EQ(binary.targetHash, vrx::ComputeNameHash("joint1"));
  ASSERT_EQ(binary.Keys.GetCount(), 6u);
  ASSERT_EQ(json.Keys.GetCount(), 6u);
  // The keys end at 2.5, so the sweep covers more than one range on each side and reaches both end
  // modes. An eighth is exact in binary, so the steps add up without drift and the last one is
  // exactly 6.
  for (float t = -3.0f; t <= 6.0f; t += 0.125f) {
    float a[4], b[4];
    AnimationCurve::Evaluate(binary, t, a);
    AnimationCurve::Evaluate(json, t, b);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << "t " << t << " component " << i;
  }
  // Three components: the fourth stays 0.
  float out[4];
  AnimationCurve::Evaluate(binary, 1.2f, out);
  EXPECT_EQ(out[3], 0.0f);
}

TEST_F(CurveFileTest, JSONValuesBeyondFourAreIgnoredAndMissingMembersReadZero) {
  mdl::CurveRecord record = SampleRecord();
  record.attr = 10;
  const AnimationCurve curve = LoadJSON(AsJSON(record, 2));
  ASSERT_EQ(curve.Keys.GetCount(), 6u);
  EXPECT_FLOAT_EQ(curve.Keys[2].value[1], 2.0f);
  // The first key has a time alone and the second is an empty object. Both still count as keys,
  // and what they lack must read as zero or an empty string.
  const AnimationCurve sparse = LoadJSON("{\"curve\":{\"Keys\":[{\"time\":1},{}]}}");
  ASSERT_EQ(sparse.Keys.GetCount(), 2u);
  EXPECT_EQ(sparse.Keys[0].time, 1.0f);
  EXPECT_EQ(sparse.Keys[1].interp, 0);
  EXPECT_EQ(sparse.Keys[0].value[0], 0.0f);
  EXPECT_STREQ(sparse.name.CStr(), "");
  // Absent members are a normal case and must not be reported.
  EXPECT_EQ(capture_.StandardOutput(), "");
}

TEST_F(CurveFileTest, SavingWritesTheUsedComponentsAndLoadsBackUnchanged) {
  AnimationCurve curve = ReadBinary(SampleRecord());
  vrx::JSONImplText document;
  // Save writes the curve as a named member, so an enclosing object has to be open before the call
  // and closed after it.
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  ASSERT_TRUE(curve.Save(document, "curve"));
  ASSERT_EQ(document.EndObject(), 0);
  const vrx::JSON saved = document.Find("curve");
  const vrx::JSON keys = document.Find(saved, "Keys");
  // Attribute 9 uses three components, so three numbers are written per key and not the four that
  // a key has room for.
  EXPECT_EQ(document.GetCount(document.Find(document.GetElement(keys, 0), "value")), 3u);
  AnimationCurve again;
  ASSERT_TRUE(again.Load(saved));
  ASSERT_EQ(again.Keys.GetCount(), curve.Keys.GetCount());
  for (uint64_t i = 0; i < curve.Keys.GetCount(); ++i) {
    // The comparison is exact: saving must not round the floats. Component 3 is left out because
    // it is not written.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(again.Keys[i].value[c], curve.Keys[i].value[c]);
    EXPECT_EQ(again.Keys[i].out_y, curve.Keys[i].out_y);
  }
  EXPECT_EQ(again.post, 5);
}

TEST_F(CurveFileTest, ABinaryKeyCountBeyondTheRecordIsRefused) {
  mdl::CurveRecord record = SampleRecord();
  std::vector<uint8_t> bytes = mdl::WriteCurve(record);
  bytes.resize(bytes.size() - 30);  // the last key is cut
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  EXPECT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  // The reader is given the shortened length, while the record still announces six keys. Read must
  // notice the mismatch, return 1 and name the count it refused.
  vrx::ModelBlockReader in(stream, bytes.size());
  AnimationCurve curve;
  EXPECT_EQ(curve.Read(in), 1);
  EXPECT_EQ(capture_.StandardOutput(), "invalid mdl: key_count=6\n");
}

}  // namespace

}  // namespace animation_curve_test
