/*
 * Checks how a 3D sound's position becomes a pan angle, a pan blend and a gain, for points,
 * polylines, boxes and cylinders, and how sampler tracks use the results. Setup takes the source
 * and the listener, and Update computes the three values. Angles are 0 ahead, positive to the left
 * and negative to the right. Blend says how strongly the direction counts, and gain combines
 * distance with a damping of sounds from behind.
 */
#include "core/audio/engine/audio_3d_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/audio/voice/audio_sampler_voice.h"

namespace audio_3d_module_test {
namespace {

using vrx::audio::Audio3dModule;
using vrx::audio::Audio3dParam;
constexpr float kPi = 3.14159265f;

Audio3dParam PointAt(float x, float y, float z) {
  Audio3dParam param;
  param.enabled = 1;
  param.position = vmath::Vector3(x, y, z);
  return param;
}

// The gains come from the default far distance of 50, whose reference distance is 3.75: at
// distance 10 the gain is 3.75 / 10 = 0.375. Directly behind, a further 0.369 of it is taken away.
TEST(Audio3dModule, PointSourcesAroundAListenerFacingMinusZ) {
  const float listener[3] = {0.0f, 0.0f, 0.0f};
  const float front[3] = {0.0f, 0.0f, -1.0f};
  const struct {
    vmath::Vector3 source;
    float angle, blend, gain;
  } cases[] = {
      {{10, 0, 0}, -kPi / 2.0f, 1.0f, 0.375f},                 // right
      {{-10, 0, 0}, kPi / 2.0f, 1.0f, 0.375f},                 // left
      {{0, 0, -10}, 0.0f, 1.0f, 0.375f},                       // ahead
      {{0, 0, 10}, kPi, 1.0f, 0.375f * (1.0f - 0.369f)},      // behind: damped
      {{0, 10, 0}, kPi, 0.0f, 0.375f},                         // above: not panned, so not damped
      {{0, 0, -60}, 0.0f, 1.0f, 0.0f},                         // beyond far
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y << "," << c.source.z);
    Audio3dModule module;
    module.Setup(PointAt(c.source.x, c.source.y, c.source.z), listener, front);
    module.Update();
    // With a blend of 0 the direction has no effect, so the angle listed for the source overhead
    // is not compared.
    if (c.blend > 0.0f) {
      EXPECT_NEAR(module.panAngle, c.angle, 1e-5f);
    }
    EXPECT_NEAR(module.panBlend, c.blend, 1e-5f);
    EXPECT_NEAR(module.gain, c.gain, 1e-5f);
  }
  // A listener turned to face +x hears a source at +x ahead; null listener fields are the origin
  // facing -z.
  const float east[3] = {1.0f, 0.0f, 0.0f};
  Audio3dModule module;
  module.Setup(PointAt(10, 0, 0), nullptr, east);
  module.Update();
  EXPECT_NEAR(module.panAngle, 0.0f, 1e-5f);
  module.Setup(PointAt(10, 0, 0), nullptr, nullptr);
  module.Update();
  EXPECT_NEAR(module.panAngle, -kPi / 2.0f, 1e-5f);
}

// The reference distance is 0.075 of the range between near and far. Up to it the gain is 1, then
// it falls as reference / distance. From three quarters of the range, where it has reached 0.1, it
// runs straight down to 0 at the far distance: 43.75 lies half-way between 37.5 and 50 and gives
// 0.05. With no range at all, only distance 0 is heard.
TEST(Audio3dModule, AttenuationByDistance) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float distance, farDistance, nearDistance, gain;
  } cases[] = {
      {0.0f, 50, 0, 1.0f},    {3.75f, 50, 0, 1.0f},  {7.5f, 50, 0, 0.5f},    {20.0f, 50, 0, 3.75f / 20.0f},
      {37.5f, 50, 0, 0.1f},   {43.75f, 50, 0, 0.05f}, {50.0f, 50, 0, 0.0f},  {80.0f, 50, 0, 0.0f},
      {16.0f, 50, 10, 0.5f},  // range 40 after the near distance: reference 3
      {5.0f, 50, 80, 1.0f},   // near beyond far is taken as far
      {0.0f, 0, 0, 1.0f},     {0.001f, 0, 0, 0.0f},   {nan, 50, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " far " << c.farDistance << " near " << c.nearDistance);
    EXPECT_NEAR(Audio3dModule::Attenuation(c.distance, c.farDistance, c.nearDistance), c.gain, 1e-5f);
  }
}

// Gain follows the distance to the nearest point of the line, while blend follows the distance to
// the centre. It rises from 0 at the radius, 11.18, to 1 at radius + 2 * radius / pi, 18.30. A
// listener at z = -10 is 15 from the centre, so the blend is (15 - 11.18) / 7.12 = 0.537, and 10
// from the line, so the gain is 0.375.
TEST(Audio3dModule, APolylineIsHeardFromAllAroundInsideItsRadius) {
  const vmath::Vector3 points[] = {{-10, 0, 0}, {10, 0, 0}, {10, 0, 10}};  // centre (0, 0, 5), radius sqrt(125)
  Audio3dParam param;
  param.enabled = 1;
  param.points = points;
  param.pointCount = 3;
  const struct {
    float listener[3];
    float angle, blend, gain;
  } cases[] = {
      {{0, 0, 4}, 0.0f, 0.0f, 3.75f / 4.0f},         // inside the radius: no pan
      {{0, 0, -10}, 0.0f, 0.53665f, 0.375f},         // between the radii
      {{0, 0, -30}, 0.0f, 1.0f, 3.75f / 30.0f},      // beyond the outer radius
      {{14, 0, 5}, -kPi / 2.0f, 0.39615f, 3.75f / 4.0f},  // nearest the second segment
  };
  const float towardsPlusZ[3] = {0.0f, 0.0f, 1.0f};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.listener[0] << "," << c.listener[2]);
    Audio3dModule module;
    module.Setup(param, c.listener, towardsPlusZ);
    // Setup alone already replaces the position with the centre of the points; Update is not
    // needed for that.
    EXPECT_EQ(module.position.z, 5.0f);
    module.Update();
    EXPECT_NEAR(module.panBlend, c.blend, 1e-4f);
    if (c.blend > 0.0f) {
      EXPECT_NEAR(module.panAngle, c.angle, 1e-5f);
    }
    EXPECT_NEAR(module.gain, c.gain, 1e-5f);
  }
  // noPan drops the direction but not the distance. By default the listener faces -z, so the line
  // lies behind, and the undamped 0.375 shows that the rear damping goes with the pan.
  param.noPan = 1;
  Audio3dModule module;
  const float listener[3] = {0, 0, -10};
  module.Setup(param, listener, nullptr);
  module.Update();
  EXPECT_EQ(module.panAngle, 0.0f);
  EXPECT_EQ(module.panBlend, 0.0f);
  EXPECT_NEAR(module.gain, 0.375f, 1e-5f);
}

TEST(Audio3dModule, BoxesAndCylindersAreHeardFromTheirNearestPoint) {
  const struct {
    int32_t mode;
    float listener[3];
    float distance;  // to the nearest point of the volume
  } cases[] = {
      {Audio3dParam::kModeBox, {101, 0.5f, 2}, 0.0f},       // inside
      {Audio3dParam::kModeBox, {100, 0, -13}, 10.0f},       // beyond the z face
      {Audio3dParam::kModeBox, {112, 0, 12}, 13.453624f},   // beyond the edge at (102, y, 3)
      {Audio3dParam::kModeCylinder, {101, 0.5f, 1}, 0.0f},  // inside
      {Audio3dParam::kModeCylinder, {112, 0, 12}, 14.970563f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << ": " << c.listener[0] << "," << c.listener[2]);
    Audio3dParam param = PointAt(100, 0, 0);
    param.mode = c.mode;
    // The axes are full lengths, so the box reaches 2, 1 and 3 from its centre and the cylinder
    // has radius 2. For the listener at (112, 0, 12) the box edge is sqrt(10^2 + 9^2) = 13.45 away
    // and the cylinder sqrt(12^2 + 12^2) - 2 = 14.97.
    param.axes[0] = vmath::Vector3(4, 0, 0);
    param.axes[1] = vmath::Vector3(0, 2, 0);
    param.axes[2] = vmath::Vector3(0, 0, c.mode == Audio3dParam::kModeBox ? 6.0f : 4.0f);
    Audio3dModule module;
    module.Setup(param, c.listener, nullptr);
    module.Update();
    const float expected = c.distance <= 3.75f ? 1.0f : 3.75f / c.distance;
    // For volumes the blend grows with the square root of distance over far distance, so the pan
    // sets in smoothly from 0 as the listener steps out.
    const float blend = std::sqrt(c.distance / 50.0f);
    EXPECT_NEAR(module.panBlend, blend, 1e-3f);
    // A negative value is the share of the sound that comes from behind. At z = -13 the box is
    // straight behind: blend sqrt(10 / 50) = 0.447, so the gain is 0.375 * (1 - 0.369 * 0.447) =
    // 0.313.
    const float rear = std::cos(module.panAngle) * module.panBlend;
    EXPECT_NEAR(module.gain, rear < 0.0f ? expected * (1.0f - 0.369f * -rear) : expected, 1e-4f);
  }
}

TEST(Audio3dModule, DisablingKeepsTheLastResultsAndBoundsServeSceneSounds) {
  const float listener[3] = {0, 0, 0};
  Audio3dModule module;
  module.Setup(PointAt(10, 0, 0), listener, nullptr);
  module.Update();
  const float angle = module.panAngle, gain = module.gain;
  // Placed close ahead so that angle and gain would both change if a disabled module still
  // computed.
  Audio3dParam off = PointAt(0, 0, -1);
  off.enabled = 0;
  module.Setup(off, listener, nullptr);
  module.Update();
  EXPECT_EQ(module.panAngle, angle);
  EXPECT_EQ(module.gain, gain);

  const vmath::Vector3 points[] = {{0, 5, 0}, {4, -1, 0}, {4, 0, 6}};
  vmath::Vector3 centre;
  float radius = 0.0f, reach = 0.0f;
  EXPECT_TRUE(Audio3dModule::GetLineBounds(points, 3, &centre, &radius, &reach));
  EXPECT_EQ(centre.x, 2.0f);
  EXPECT_EQ(centre.y, 2.0f);
  EXPECT_EQ(centre.z, 3.0f);
  // The radius ignores height: half the extents in x and z are 2 and 3, giving sqrt(4 + 9). With y
  // included, the first point alone would be sqrt(22) away.
  EXPECT_FLOAT_EQ(radius, std::sqrt(13.0f));
  EXPECT_FLOAT_EQ(reach, radius + 2.0f * radius / 3.14159265f);
  EXPECT_FALSE(Audio3dModule::ComputeEmitterBounds(nullptr, 3, &centre, &radius, &reach));
  // A failed call also clears the radius, which still held sqrt(13) from the call before.
  EXPECT_EQ(radius, 0.0f);
}

TEST(Audio3dModule, PointListsAreCopiedAndFreed) {
  const vmath::Vector3 points[] = {{1, 0, 0}, {2, 0, 0}};
  Audio3dParam copy;
  Audio3dModule::SetParamPoints(copy, points, 2, true);
  ASSERT_NE(copy.points, nullptr);
  // The copy must have its own array, so that the caller's points may go away while the parameters
  // are in use.
  EXPECT_NE(copy.points, points);
  EXPECT_EQ(copy.points[1].x, 2.0f);
  Audio3dModule::SetParamPoints(copy, nullptr, 0, true);  // no source: the copy stays
  EXPECT_EQ(copy.pointCount, 2u);
  Audio3dModule::SetParamPoints(copy, points, 1, true);
  // A shorter list replaces the old copy completely; nothing is appended.
  EXPECT_EQ(copy.pointCount, 1u);
  Audio3dModule::ClearParamPoints(copy);
  EXPECT_EQ(copy.points, nullptr);
  EXPECT_EQ(copy.pointCount, 0u);
}

// The sampler's tracks ------------------------------------------------------------------------------

TEST(Audio3dSamplerTrack, AStartedTrackTakesTheModulesGainAndAngle) {
  vrx::audio::AudioSamplerVoice sampler(2, vrx::audio::AudioSamplerVoice::kTypeSe, "sys_se_sampler");
  const vmath::Vector3 points[] = {{-1, 0, 10}, {1, 0, 10}};
  Audio3dParam param = PointAt(10, 0, 0);
  EXPECT_TRUE(sampler.SetTrack3DParams(0, param));
  sampler.SetOutputPan(0, 0.5f, 0.0f, 0);
  ASSERT_TRUE(sampler.StartTrack(0, false));
  EXPECT_NEAR(sampler.ComputeTrackGain(0), 0.375f, 1e-5f);
  // The track's own pan and the module's angle add up: pan 0.5 contributes -pi/4 and the source on
  // the right -pi/2.
  EXPECT_NEAR(sampler.ComputeTrackPanAngle(0), -kPi / 4.0f - kPi / 2.0f, 1e-5f);
  EXPECT_NEAR(sampler.ComputeTrackPanBlend(0), 1.0f, 1e-5f);

  // The listener moves: the module reads the sampler's fields at the next update.
  sampler.listenerPosition[0] = 10.0f;
  // The listener now stands at (10, 0, 5) facing -z, with the source 5 units straight ahead.
  sampler.listenerPosition[2] = 5.0f;
  sampler.Update(0.01f, false);
  EXPECT_NEAR(sampler.trackStates[0].spatial.panAngle, 0.0f, 1e-5f);
  EXPECT_NEAR(sampler.ComputeTrackGain(0), 3.75f / 5.0f, 1e-5f);

  // New parameters with a polyline: the track keeps its own copy of the points.
  param.points = points;
  param.pointCount = 2;
  EXPECT_TRUE(sampler.SetTrack3DParams(0, param));
  const vmath::Vector3* copy = sampler.tracks[0].spatial.points;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, points);
  // The stored parameters and the running state point to the same copy, so whatever replaces or
  // frees it has to update both.
  EXPECT_EQ(sampler.trackStates[0].spatial.points, copy);
  EXPECT_EQ(sampler.trackStates[0].spatial.position.z, 10.0f);

  const float there[3] = {0.0f, 0.0f, -5.0f};
  EXPECT_TRUE(sampler.SetTrack3DPosition(0, there));
  EXPECT_EQ(sampler.tracks[0].spatial.points, nullptr);
  // A plain position turns the track back into a point source. Both pointers must be cleared
  // together, or the running state would go on reading the dropped copy.
  EXPECT_EQ(sampler.trackStates[0].spatial.points, nullptr);
  sampler.listenerPosition[0] = 0.0f;
  sampler.listenerPosition[2] = 0.0f;
  sampler.Update(0.01f, false);
  EXPECT_NEAR(sampler.ComputeTrackGain(0), 3.75f / 5.0f, 1e-5f);
  // The source is straight ahead and adds nothing, which leaves the track's own -pi/4.
  EXPECT_NEAR(sampler.ComputeTrackPanAngle(0), -kPi / 4.0f, 1e-5f);

  // With 3D off the module's results are ignored.
  Audio3dParam off = param;
  off.enabled = 0;
  off.points = nullptr;
  off.pointCount = 0;
  EXPECT_TRUE(sampler.SetTrack3DParams(0, off));
  EXPECT_FLOAT_EQ(sampler.ComputeTrackGain(0), 1.0f);
  EXPECT_NEAR(sampler.ComputeTrackPanAngle(0), -kPi / 4.0f, 1e-5f);
  EXPECT_EQ(sampler.ComputeTrackPanBlend(0), 1.0f);

  // The sampler has two tracks, 0 and 1, so 2 is the first index out of range.
  EXPECT_FALSE(sampler.SetTrack3DParams(2, param));
  EXPECT_FALSE(sampler.SetTrack3DSource(1, param));  // not started
  EXPECT_FALSE(sampler.SetTrack3DPosition(5, there));
}

}  // namespace
}  // namespace audio_3d_module_test
