// The Hermite curve: refused points, straight two-point curves, the ends and a loop's speed, div 0,
// the nearest point and its tie rule, the JSON form, and the binary block written by the path-curve
// writer read back by the curve and by a path actor loaded from a scene, with every broken variant
// refused.
#include "chara/motion/chara_hermite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/file/json/json_impl_text.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "fieldmap/actors/fieldmap_path_actor.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/path_curve_writer/path_curve_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace chara_hermite_test {
namespace {

using tenvo::Hermite;
namespace pc = tools::path_curve;

// Slack for lengths and positions that were computed; values that are merely copied or returned as
// an end point are compared exactly instead.
constexpr float kTolerance = 1e-4f;

// Compares component by component. A tolerance of 0 demands equal values, which the tests use
// where the curve must hand back a control point itself rather than something evaluated near it.
void ExpectNear(const vmath::Vector3& a, const vmath::Vector3& b, float tolerance = kTolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Sets div before Build because the samples are made there: div of them per segment, so two points
// with div 10 give 10 arc lengths and div 0 gives none. Consecutive points must lie apart or
// AddPoint refuses them; a point equal to an earlier one that is not the last is accepted, which
// is how the loop test closes its curve.
Hermite Curve(const std::vector<vmath::Vector3>& points, uint32_t div = 10, uint32_t flag = 0) {
  Hermite curve;
  curve.div = div;
  curve.flag = flag;
  for (const vmath::Vector3& p : points) EXPECT_NE(curve.AddPoint(p), Hermite::kRefused);
  curve.Build();
  return curve;
}

// Reads a block through a memory stream the size of the block.
bool Read(Hermite& curve, std::vector<uint8_t> bytes) {
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  EXPECT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  // The whole buffer is declared as the block's size, so a block whose header disagrees with its
  // length can be noticed. The stream works on the local copy of the bytes, which lives until the
  // return.
  return curve.LoadBlock(stream, bytes.size());
}

// Floats are compared with EXPECT_EQ because loading should copy them, not compute them again. The
// two ASSERTs on counts keep the loops from indexing past a shorter array; they leave this helper
// but not the calling test, which goes on.
void ExpectEqual(const Hermite& curve, const pc::Curve& written) {
  ASSERT_EQ(curve.CtrlPoints.GetCount(), written.points.size());
  EXPECT_EQ(curve.div, written.div);
  EXPECT_EQ(curve.flag, written.flag);
  EXPECT_EQ(curve.dist, written.dist);
  EXPECT_EQ(curve.curve_dist, written.curveDist);
  for (size_t i = 0; i < written.points.size(); ++i) {
    const Hermite::CtrlPoint& point = curve.CtrlPoints[i];
    const pc::Point& source = written.points[i];
    // Compares the bytes of the position, so even a zero with the other sign counts as a
    // difference.
    EXPECT_EQ(std::memcmp(point.pos, source.pos, sizeof point.pos), 0) << i;
    EXPECT_EQ(point.dist, source.dist);
    EXPECT_EQ(point.curve_dist, source.curveDist);
    EXPECT_EQ(point.t0, source.t0);
    EXPECT_EQ(point.t1, source.t1);
    EXPECT_EQ(point.spd, source.spd);
  }
  ASSERT_EQ(curve.arcLengths.GetCount(), written.samples.size());
  for (size_t i = 0; i < written.samples.size(); ++i) EXPECT_EQ(curve.arcLengths[i], written.samples[i]);
}

// Empty also means that div and flag are back at their defaults, 10 and 0. WrittenCurve uses 4 and
// 1, so header values left over from a refused block show up here.
void ExpectEmpty(const Hermite& curve) {
  EXPECT_TRUE(curve.CtrlPoints.IsEmpty());
  EXPECT_TRUE(curve.arcLengths.IsEmpty());
  EXPECT_EQ(curve.div, 10u);
  EXPECT_EQ(curve.flag, 0u);
}

// A written curve with hand-picked tangents and speeds and samples that are not straight.
pc::Curve WrittenCurve() {
  // Four points with div 4 make 3 segments and 12 samples. The values changed below differ from
  // what a straight curve would have, so a reader that rebuilt them from the points instead of
  // reading them would fail ExpectEqual.
  pc::Curve curve = pc::StraightCurve({{0, 0, 0}, {2, 0, 1}, {3, 1, -1}, {5, 0, 0}}, 4);
  curve.flag = 1;
  curve.points[1].t0 = 0.5f;
  curve.points[2].t1 = 2.5f;
  curve.points[3].spd = 0.25f;
  // The offset grows with the index, from 0 at the first sample to 0.11 at the twelfth, so samples
  // that ascend keep their order.
  for (size_t i = 0; i < curve.samples.size(); ++i) curve.samples[i] += 0.01f * static_cast<float>(i);
  return curve;
}

TEST(HermiteTest, PointsTooCloseToTheLastAreRefused) {
  Hermite curve;
  EXPECT_EQ(curve.AddPoint(vmath::Vector3(1.0f, 2.0f, 3.0f)), 0u);
  // 2^-23 squared distance is refused, a little more is not.
  const float within = std::sqrt(1.1920929e-7f) * 0.99f;
  // The point is about 3.42e-4 away, just inside the limit of about 3.45e-4.
  EXPECT_EQ(curve.AddPoint(vmath::Vector3(1.0f + within, 2.0f, 3.0f)), Hermite::kRefused);
  EXPECT_EQ(curve.CtrlPoints.GetCount(), 1u);
  // The distance is taken from the last point kept, here 0.001 (1e-6 squared), and the returned
  // index 1 shows that the refused point took no place.
  EXPECT_EQ(curve.AddPoint(vmath::Vector3(1.001f, 2.0f, 3.0f)), 1u);
  const Hermite::CtrlPoint& added = curve.CtrlPoints[1];
  EXPECT_EQ(added.t0, -1.0f);
  EXPECT_EQ(added.t1, -1.0f);
  EXPECT_EQ(added.spd, 1.0f);
  // Points that Resize creates get their defaults without passing through AddPoint: speed 1 and a
  // position at the origin.
  curve.Resize(4);
  EXPECT_EQ(curve.CtrlPoints[3].spd, 1.0f);
  EXPECT_EQ(curve.CtrlPoints[3].pos[0], 0.0f);
}

TEST(HermiteTest, ATwoPointCurveIsTheStraightSegment) {
  const vmath::Vector3 a(1.0f, 0.5f, -2.0f);
  const vmath::Vector3 b(4.0f, 2.5f, 3.0f);
  Hermite curve = Curve({a, b});
  EXPECT_NEAR(curve.curve_dist, curve.dist, kTolerance);
  // The offset from a to b is (3, 2, 5), so the length is sqrt(38), about 6.16, and the distances
  // tried below all lie inside the segment.
  EXPECT_NEAR(curve.dist, vmath::Length(b - a), kTolerance);
  EXPECT_EQ(curve.arcLengths.GetCount(), 10u);
  for (float s : {0.3f, 1.7f, 3.1f, 5.5f}) {
    ExpectNear(curve.GetPosition(s, nullptr), a + vmath::Normalize(b - a) * s);
  }
  // The ends: 0 (and below) the first point, past the end the last.
  ExpectNear(curve.GetPosition(0.0f, nullptr), a, 0.0f);
  ExpectNear(curve.GetPosition(-3.0f, nullptr), a, 0.0f);
  ExpectNear(curve.GetPosition(1000.0f, nullptr), b, 0.0f);
}

TEST(HermiteTest, SpeedsBlendAlongASegmentAndALoopEndsAtItsFirstPointsSpeed) {
  Hermite open = Curve({vmath::Vector3(0.0f), vmath::Vector3(4.0f, 0.0f, 0.0f)});
  open.CtrlPoints[0].spd = 1.0f;
  open.CtrlPoints[1].spd = 3.0f;
  float speed = 0.0f;
  open.GetPosition(1.0f, &speed);
  // The segment is 4 long, so distance 1 is a quarter of the way: 1 + (3 - 1) * 0.25 = 1.5.
  EXPECT_NEAR(speed, 1.5f, kTolerance);
  open.GetPosition(9.0f, &speed);
  EXPECT_EQ(speed, 3.0f);

  // The last point repeats the first one's position, so the position past the end cannot tell
  // which of them was used. Their different speeds can: 0.5 from the first, 2 from the last.
  Hermite loop = Curve({vmath::Vector3(0.0f), vmath::Vector3(4.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 0.0f, 4.0f),
                        vmath::Vector3(0.0f)},
                       10, Hermite::kFlagLoop);
  loop.CtrlPoints[0].spd = 0.5f;
  loop.CtrlPoints[3].spd = 2.0f;
  speed = 0.0f;
  ExpectNear(loop.GetPosition(loop.curve_dist + 1.0f, &speed), vmath::Vector3(0.0f), 0.0f);
  EXPECT_EQ(speed, 0.5f);
  // No points: the origin, the speed untouched.
  Hermite none;
  // A value the curve would not produce by itself, so a write to it would be seen.
  speed = 7.0f;
  ExpectNear(none.GetPosition(1.0f, &speed), vmath::Vector3(0.0f), 0.0f);
  EXPECT_EQ(speed, 7.0f);
}

TEST(HermiteTest, WithoutSamplesTheEndPointsAreTheAnswer) {
  const vmath::Vector3 a(1.0f, 0.0f, 0.0f);
  const vmath::Vector3 b(5.0f, 0.0f, 2.0f);
  Hermite curve = Curve({a, b}, 0);
  EXPECT_TRUE(curve.arcLengths.IsEmpty());
  // curve_dist is summed from samples and stays 0, while dist comes from the points, here
  // sqrt(20). Any positive distance is therefore past the end and gives the last point, and 0
  // gives the first.
  EXPECT_EQ(curve.curve_dist, 0.0f);
  EXPECT_GT(curve.dist, 0.0f);
  ExpectNear(curve.GetPosition(1.0f, nullptr), b, 0.0f);
  ExpectNear(curve.GetPosition(0.0f, nullptr), a, 0.0f);
  // A point added after Build has no samples yet: an end point, never a read past the table.
  Hermite grown = Curve({a, b}, 4);
  grown.AddPoint(vmath::Vector3(9.0f, 0.0f, 0.0f));
  // Gives the segment from point 1 to the added point a length of 3, so a distance 1 past the
  // built curve falls within it. The table holds just the 4 samples of the first segment, and a
  // lookup for the second would start beyond them.
  grown.CtrlPoints[1].curve_dist = 3.0f;
  ExpectNear(grown.GetPosition(grown.curve_dist + 1.0f, nullptr), vmath::Vector3(9.0f, 0.0f, 0.0f), 0.0f);
}

TEST(HermiteTest, InnerTangentsBendTheCurveThroughItsPoints) {
  const std::vector<vmath::Vector3> points = {vmath::Vector3(0.0f), vmath::Vector3(2.0f, 0.0f, 2.0f),
                                              vmath::Vector3(4.0f, 0.0f, 0.0f)};
  Hermite curve = Curve(points, 16);
  for (uint32_t i = 0; i < 2; ++i) {
    ExpectNear(curve.Evaluate(i, 0.0f), points[i], 1e-6f);
    ExpectNear(curve.Evaluate(i, 1.0f), points[i + 1], 1e-5f);
  }
  // At the middle point the tangent is (1, 0, 0): the curve passes it level in z.
  const vmath::Vector3 before = curve.Evaluate(0, 0.99f);
  const vmath::Vector3 after = curve.Evaluate(1, 0.01f);
  EXPECT_NEAR(before.z, after.z, 1e-3f);
  // The bend makes the curve longer than its two chords together, which are 2 * sqrt(8), about
  // 5.66.
  EXPECT_GT(curve.curve_dist, curve.dist);
  // Walking by distance and searching the nearest point agree.
  for (float s : {0.5f, 2.0f, 4.5f}) {
    const vmath::Vector3 p = curve.GetPosition(s, nullptr);
    // Reset for each distance, so a search that leaves it unwritten fails instead of passing on
    // the previous result.
    float found = -1.0f;
    ExpectNear(curve.GetClosestPosition(p, 0, &found, nullptr), p, 1e-2f);  // up to sampling
    EXPECT_NEAR(found, s, 1e-2f);
  }
  ExpectNear(curve.Evaluate(7, 0.5f), points[2], 0.0f);  // past the last segment
}

TEST(HermiteTest, TheNearestPointPrefersTheLaterOfEqualPieces) {
  // One sample per segment: the pieces are the straight segments of a roof, and a target below its
  // ridge is as near to the first segment's start as to the second's end.
  Hermite roof = Curve({vmath::Vector3(-2.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, 2.0f),
                        vmath::Vector3(2.0f, 0.0f, 0.0f)},
                       1);
  float along = -1.0f;
  ExpectNear(roof.GetClosestPosition(vmath::Vector3(0.0f, 0.0f, -5.0f), 0, &along, nullptr),
             vmath::Vector3(2.0f, 0.0f, 0.0f), 0.0f);
  // The target projects before the start of the first segment and beyond the end of the second, so
  // the search clamps to (-2, 0, 0) and (2, 0, 0), both sqrt(29) away. The whole length, about
  // 5.66, shows that the later piece won; keeping the earlier one on a tie would give 0.
  EXPECT_NEAR(along, 2.0f * std::sqrt(8.0f), kTolerance);
  // A target on the curve ends its segment's search; the distance is measured along the curve.
  ExpectNear(roof.GetClosestPosition(vmath::Vector3(-1.0f, 0.0f, 1.0f), 0, &along, nullptr),
             vmath::Vector3(-1.0f, 0.0f, 1.0f));
  // The target is the middle of the first segment, which is sqrt(8) long, so the distance along is
  // half of that.
  EXPECT_NEAR(along, std::sqrt(2.0f), kTolerance);
  // One point: it, at distance 0; none: the origin, the distance untouched.
  Hermite one;
  one.AddPoint(vmath::Vector3(2.0f, 1.0f, 0.0f));
  // Preset to 5 to tell the two cases apart: one point overwrites it with 0, no points leave it
  // alone.
  along = 5.0f;
  ExpectNear(one.GetClosestPosition(vmath::Vector3(9.0f), 0, &along, nullptr), vmath::Vector3(2.0f, 1.0f, 0.0f), 0.0f);
  EXPECT_EQ(along, 0.0f);
  Hermite none;
  along = 5.0f;
  none.GetClosestPosition(vmath::Vector3(9.0f), 0, &along, nullptr);
  EXPECT_EQ(along, 5.0f);
}

TEST(HermiteTest, TheJsonFormListsTheCurveAndItsPoints) {
  // The points are a 3-4-5 triangle's long side apart, so the expected length is exactly 5.
  Hermite curve = Curve({vmath::Vector3(0.0f), vmath::Vector3(3.0f, 0.0f, 4.0f)}, 5, Hermite::kFlagLoop);
  curve.CtrlPoints[1].spd = 0.75f;
  vrx::JSONImplText saved;
  // Save adds its keys to an object that is already open, so the root has to be begun before it
  // and ended before anything is read back.
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(curve.Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  // Reads straight from the writer's own tree, without going through text. The fallback values
  // passed to the getters differ from the expected ones, so a missing key fails.
  const vrx::JSON root{&saved, reinterpret_cast<uint64_t>(saved.GetRoot())};
  EXPECT_EQ(vrx::JSON::GetInt(root, "flag", -1), 1);
  EXPECT_EQ(vrx::JSON::GetInt(root, "div", -1), 5);
  EXPECT_FLOAT_EQ(vrx::JSON::GetFloat(root, "dist", -1.0f), 5.0f);
  EXPECT_NEAR(vrx::JSON::GetFloat(root, "curve_dist", -1.0f), 5.0f, kTolerance);
  const vrx::JSON points = saved.Find(root, "CtrlPoints");
  ASSERT_EQ(saved.GetCount(points), 2u);
  const vrx::JSON second = saved.GetElement(points, 1);
  EXPECT_EQ(vrx::JSON::GetFloat(saved.Find(second, "pos"), "z", 0.0f), 4.0f);
  EXPECT_EQ(vrx::JSON::GetFloat(second, "spd", 0.0f), 0.75f);
  EXPECT_EQ(vrx::JSON::GetFloat(second, "t0", 0.0f), -1.0f);
  // A point's dist is the length of the segment that starts at it, so the first point carries the
  // 5.
  EXPECT_FLOAT_EQ(vrx::JSON::GetFloat(saved.GetElement(points, 0), "dist", 0.0f), 5.0f);
  // The keys in their order.
  const char* keys[] = {"flag", "div", "dist", "curve_dist", "CtrlPoints"};
  // Five keys and no more; the count also keeps GetElement within range. Comparing nodes then
  // checks that the key found by name sits at that position.
  ASSERT_EQ(saved.GetCount(root), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(saved.GetElement(root, i).node, saved.Find(root, keys[i]).node) << keys[i];
}

TEST(HermiteTest, AWrittenBlockReadsBackEqualAndWritesBackTheSameBytes) {
  const pc::Curve written = WrittenCurve();
  const std::vector<uint8_t> bytes = pc::WriteBlock(written);
  // 32 bytes of header, 4 points of 48 and 3 * 4 samples of 4 bytes: 272.
  EXPECT_EQ(bytes.size(), Hermite::BlockSize(4, 4));
  Hermite curve;
  ASSERT_TRUE(Read(curve, bytes));
  ExpectEqual(curve, written);
  // Eight spare bytes leave room for a block written too long, which Tell then reveals. They are
  // cut off again before the comparison.
  std::vector<uint8_t> again(bytes.size() + 8);
  vrx::MemoryStream out(again.data(), again.size());
  ASSERT_EQ(out.Open(nullptr, vrx::kStreamModeWriteBinary), 0);
  ASSERT_TRUE(curve.WriteBlock(out));
  EXPECT_EQ(out.Tell(), bytes.size());
  again.resize(bytes.size());
  EXPECT_EQ(again, bytes);

  // A header alone with count 0 is an empty curve; one point has no samples.
  pc::Curve empty;
  // Loads into the curve that still holds four points, so a load has to replace the old contents,
  // not add to them.
  ASSERT_TRUE(Read(curve, pc::WriteBlock(empty)));
  EXPECT_TRUE(curve.CtrlPoints.IsEmpty());
  const pc::Curve single = pc::StraightCurve({{1, 2, 3}}, 7);
  ASSERT_TRUE(Read(curve, pc::WriteBlock(single)));
  ExpectEqual(curve, single);
}

TEST(HermiteTest, EveryBrokenBlockIsRefusedAndLeavesTheCurveEmpty) {
  const pc::Curve written = WrittenCurve();
  for (pc::Damage damage : pc::AllDamages()) {
    SCOPED_TRACE(pc::DamageName(damage));
    Hermite curve;
    // A good block goes in first. On a fresh curve ExpectEmpty would hold even if a refused load
    // cleared nothing.
    ASSERT_TRUE(Read(curve, pc::WriteBlock(written)));
    EXPECT_FALSE(Read(curve, pc::WriteBlock(written, damage)));
    ExpectEmpty(curve);
  }
  // Sizes that overflow unless computed with care.
  EXPECT_EQ(Hermite::BlockSize(0xFFFFFFFFu, 0xFFFFFFFFu), 0u);
  // This size would still fit 64 bits, but a count beyond 32 bits is refused all the same.
  EXPECT_EQ(Hermite::BlockSize(0x100000000u, 1), 0u);
  // No points means no segments, so even the largest div adds nothing to the header; a plain count
  // - 1 would wrap around here.
  EXPECT_EQ(Hermite::BlockSize(0, 0xFFFFFFFFu), 32u);
  EXPECT_EQ(Hermite::BlockSize(3, 2), 32u + 144u + 16u);
}

// Loads path actors through a real scene, from files written for the test, so the curve is read
// the way a scene reads any actor's data.
class PathActorTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    // Types have to be known before a scene loads, since the loader creates actors from the type
    // names in its JSON. The name "Path" registered here is the one LoadScene writes.
    vrx::Actor::RegisterBuiltinTypes();
    vrx::Actor::RegisterType(new vrx::ActorTypeInfo{"Path", "", tenvo::fieldmap::PathActor::kTypeHash,
                                                    &tenvo::fieldmap::PathActor::Create, 0,
                                                    tenvo::fieldmap::PathActor::kTypeId});
  }
  void TearDown() override {
    // Undoes SetUp in reverse. The scenes are locals of the test bodies and are already gone when
    // the types are released.
    vrx::Actor::ReleaseTypes();
    ResourceFixture::TearDown();
  }
  // A scene of one path actor (id 7) and its data stream.
  tenvo::fieldmap::PathActor* LoadScene(vrx::Scene& scene, const std::vector<uint8_t>& data) {
    std::string error;
    // The counter gives each load in a test its own files (path1, path2 and so on), so no load can
    // meet the data of an earlier one.
    const std::string name = "path" + std::to_string(++scenes_);
    EXPECT_TRUE(tools::WriteJSONBinary("scene/" + name + ".json",
                                       R"({"Actor": [{"id": 7, "name": "route", "type": "Path"}]})", {}, &error))
        << error;
    WriteFile("scene/" + name + ".bin", data);
    EXPECT_TRUE(scene.Load(("scene/" + name + ".json").c_str()));
    for (vrx::Actor* actor : scene.GetActors()) {
      // The hash check is what makes the static_cast below valid, as the list holds actors by
      // their base type.
      if (actor->GetTypeHash() == tenvo::fieldmap::PathActor::kTypeHash) {
        return static_cast<tenvo::fieldmap::PathActor*>(actor);
      }
    }
    ADD_FAILURE() << "no path actor";
    return nullptr;
  }
  int scenes_ = 0;
};

TEST_F(PathActorTest, ThePathActorReadsItsCurveFromTheScene) {
  // The writer tool has its own source for the type hash; checking it first separates a mismatch
  // there from an error in reading the curve.
  EXPECT_EQ(pc::PathTypeHash(), tenvo::fieldmap::PathActor::kTypeHash);
  const pc::Curve written = WrittenCurve();
  // The writer can lay out the scene data with or without an index, and both forms must give the
  // same curve.
  for (bool indexed : {true, false}) {
    vrx::Scene scene;
    tenvo::fieldmap::PathActor* path = LoadScene(scene, pc::WriteSceneData(written, 7, indexed));
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->GetCurve(), nullptr);
    ExpectEqual(*path->GetCurve(), written);
    // Its data block is what it read.
    std::vector<uint8_t> block(Hermite::BlockSize(4, 4));
    vrx::MemoryStream out(block.data(), block.size());
    ASSERT_EQ(out.Open(nullptr, vrx::kStreamModeWriteBinary), 0);
    ASSERT_TRUE(path->SaveData(out));
    EXPECT_EQ(block, pc::WriteBlock(written));
    // Saving writes the placement and the JSON form.
    vrx::JSONImplText saved;
    ASSERT_EQ(saved.BeginObject(nullptr), 0);
    ASSERT_TRUE(path->Save(saved));
    ASSERT_EQ(saved.EndObject(), 0);
    const vrx::JSON root{&saved, reinterpret_cast<uint64_t>(saved.GetRoot())};
    EXPECT_EQ(vrx::JSON::GetInt(root, "div", 0), 4);
    EXPECT_EQ(saved.GetCount(saved.Find(root, "CtrlPoints")), 4u);
  }
  // Without its block (another actor's) the path has no points and still loads.
  vrx::Scene scene;
  // The data belongs to id 8 while the scene's actor has id 7, so nothing in it is for this path.
  tenvo::fieldmap::PathActor* path = LoadScene(scene, pc::WriteSceneData(written, 8, true));
  ASSERT_NE(path, nullptr);
  ASSERT_NE(path->GetCurve(), nullptr);
  ExpectEmpty(*path->GetCurve());
}

TEST_F(PathActorTest, OnePointGivesNoSamplesAndAMissingBlockNoMessage) {
  const pc::Curve one = pc::StraightCurve({{1, 2, 3}}, 4);
  vrx::Scene scene;
  tenvo::fieldmap::PathActor* path = LoadScene(scene, pc::WriteSceneData(one, 7, true));
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->GetCurve()->CtrlPoints.GetCount(), 1u);
  EXPECT_EQ(path->GetCurve()->CtrlPoints[0].pos[2], 3.0f);
  EXPECT_TRUE(path->GetCurve()->arcLengths.IsEmpty());
  // div is kept as written although a single point has no segment to sample.
  EXPECT_EQ(path->GetCurve()->div, 4u);

  // Drops what earlier loads logged, so the search below sees this load's messages alone. A path
  // without a block is an ordinary case and stays silent, unlike a broken block.
  capture_.Clear();
  vrx::Scene other;
  path = LoadScene(other, pc::WriteSceneData(one, 8, true));
  ASSERT_NE(path, nullptr);
  ExpectEmpty(*path->GetCurve());
  EXPECT_EQ((capture_.StandardOutput() + capture_.Debugger()).find("hermite"), std::string::npos);
}

TEST_F(PathActorTest, ABrokenBlockInTheSceneLeavesThePathEmpty) {
  const pc::Curve written = WrittenCurve();
  for (pc::Damage damage : pc::AllDamages()) {
    SCOPED_TRACE(pc::DamageName(damage));
    // Cleared for each kind of damage, so the message found at the end must come from this load
    // and not from the one before.
    capture_.Clear();
    vrx::Scene scene;
    tenvo::fieldmap::PathActor* path = LoadScene(scene, pc::WriteSceneData(written, 7, true, damage));
    ASSERT_NE(path, nullptr);
    // A refused block does not cost the scene its actor: LoadScene expects the load to succeed,
    // and the path still has a curve object, just an empty one.
    ASSERT_NE(path->GetCurve(), nullptr);
    ExpectEmpty(*path->GetCurve());
    EXPECT_NE((capture_.StandardOutput() + capture_.Debugger()).find("hermite: a path block of"), std::string::npos);
  }
}

}  // namespace
}  // namespace chara_hermite_test
