// The scene renderer's constant blocks as plain functions: the 296 frame floats, the mirror's
// copy, the view constants, the turn-area records and the sun direction.
#include "graphics/manager/graphics_frame_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "graphics/scene/graphics_scene_accumulator.h"

namespace graphics_frame_constants_test {
namespace {

namespace fc = tenvo::graphics::frame_constants;
using tenvo::graphics::FrameConstantInputs;
using tenvo::graphics::kFrameConstantFloats;

// Some slots of the float block carry integers bit for bit, and comparing those as floats would
// mislead. memcpy reads the pattern without breaking the aliasing rules.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The 16 floats of a matrix as the blocks store it: row r, column c at 4 r + c.
std::vector<float> Rows(const vmath::Matrix4& m) {
  std::vector<float> rows(16);
  for (int r = 0; r < 4; ++r) {
    // Indexing from x reaches y, z and w, so this relies on the vector's four floats lying next to
    // each other. Columns in memory become rows in the result, which is the transposition the
    // blocks use.
    for (int c = 0; c < 4; ++c) rows[4 * r + c] = (&m.col[c].x)[r];
  }
  return rows;
}

// Copies the range so that a whole group compares in one exact check. The caller must keep first +
// count inside the array; nothing here checks it.
std::vector<float> Slice(const float* floats, uint32_t first, uint32_t count) {
  return std::vector<float>(floats + first, floats + first + count);
}

// Gives the inputs mostly distinct values, so that a float written to the wrong place shows up.
// The inputs hold pointers to the camera, light, coefficients and split matrix kept beside them,
// so those members must live as long as the inputs are used.
class FrameConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_.eye = vmath::Vector3(1.0f, 2.0f, 3.0f);
    // The matrices and frustum planes are compared later, so they have to be computed after the
    // eye is set.
    camera_.Update();
    light_.color = vmath::Vector4(1.0f, 0.5f, 0.25f, 1.0f);
    light_.intensity = 2.0f;
    light_.direction = vmath::Vector3(0.0f, -1.0f, 0.0f);
    light_.specularIntensity = 0.3f;
    light_.glossiness = 0.7f;
    // The x of coefficient i is 0.1 i, which makes the index visible in the output: coefficient 5
    // reads 0.5.
    for (uint32_t i = 0; i < 9; ++i) sh_[i] = vmath::Vector4(0.1f * i, 0.2f, 0.3f, 0.0f);
    split_ = vmath::Matrix4::Translation(vmath::Vector3(7.0f, 8.0f, 9.0f));

    in_.camera = &camera_;
    in_.viewWidth = 64.0f;
    in_.viewHeight = 36.0f;
    in_.renderScaleX = 0.5f;
    in_.renderScaleY = 0.75f;
    in_.light = &light_;
    in_.eventLighting = true;
    in_.field.fieldTime = 5.0f;
    in_.sceneTime = 6.0f;
    in_.shadowColor = vmath::Vector4(0.2f, 0.4f, 0.6f, 1.0f);
    in_.splitCount = 3;
    in_.field.hasWind = true;
    // A quarter turn, so the sine is 1 and the cosine about 0, which tells the two wind components
    // apart.
    in_.field.windAngle = 0.5f * 3.14159265f;
    in_.field.windForce = 0.8f;
    in_.field.waveFrequency = 1.5f;
    in_.fogNear = 10.0f;
    in_.fogFar = 30.0f;
    in_.fogColor = vmath::Vector4(0.1f, 0.2f, 0.3f, 1.0f);
    in_.fogIntensity = 0.9f;
    in_.field.fogHeightMin = 0.0f;
    in_.field.fogHeightMax = 10.0f;
    in_.turnAreaValue = 0x12345678u;
    in_.probeCount = 3;
    in_.localShadowWidth = 1024;
    in_.sphericalHarmonics = sh_;
    in_.sunDirection = vmath::Vector3(0.0f, 0.6f, 0.8f);
    in_.screenColor = vmath::Vector4(0.9f, 0.8f, 0.7f, 0.6f);
    in_.shadowMapWidth = 2048;
    in_.shadowMapHeight = 1024;
    in_.fadeStart = 90.0f;
    in_.fadeEnd = 100.0f;
    in_.splitFar[0] = 15.0f;
    in_.splitFar[1] = 80.0f;
    in_.splitMatrixCount = 1;
    in_.splitMatrices[0] = &split_;
  }

  vrx::Camera camera_;
  vrx::DirectionalLight light_;
  vmath::Vector4 sh_[9];
  vmath::Matrix4 split_;
  FrameConstantInputs in_;
  // Starts as zeros, which the test without a light depends on: floats that are left alone must
  // then read 0.
  float out_[kFrameConstantFloats] = {};
};

TEST_F(FrameConstantsTest, EveryFloatSitsWhereTheShadersReadIt) {
  tenvo::graphics::WriteFrameConstants(in_, out_);
  EXPECT_EQ(Slice(out_, fc::kView, 16), Rows(camera_.view));
  // Stored transposed: the view's translation at floats 3, 7 and 11.
  EXPECT_EQ(out_[3], camera_.view.col[3].x);
  EXPECT_EQ(out_[7], camera_.view.col[3].y);
  EXPECT_EQ(out_[11], camera_.view.col[3].z);
  EXPECT_EQ(Slice(out_, fc::kProjection, 16), Rows(camera_.projection));
  EXPECT_EQ(Slice(out_, fc::kViewProjection, 16), Rows(camera_.viewProjection));
  EXPECT_EQ(Slice(out_, fc::kInverseView, 16), Rows(vmath::Inverse(camera_.view)));
  // The size is followed by its reciprocals, 1/64 and 1/36.
  EXPECT_EQ(Slice(out_, fc::kViewSize, 4), (std::vector<float>{64.0f, 36.0f, 1.0f / 64.0f, 1.0f / 36.0f}));
  // Red, green and blue are multiplied by the intensity of 2, so (1, 0.5, 0.25) becomes (2, 1,
  // 0.5). The fourth float stays 1, and the direction follows directly.
  EXPECT_EQ(Slice(out_, fc::kLightColor, 7), (std::vector<float>{2.0f, 1.0f, 0.5f, 1.0f, 0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(out_[fc::kFieldTime], 5.0f);
  // The fourth float is the split count of 3, stored as a number and not as a bit pattern, unlike
  // the probe count below.
  EXPECT_EQ(Slice(out_, fc::kShadowColor, 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 3.0f}));
  EXPECT_FLOAT_EQ(out_[fc::kWindDirection], 1.0f);
  EXPECT_EQ(out_[fc::kWindDirection + 1], 0.0f);
  // Compared with a tolerance because the cosine of a rounded quarter turn is not exactly 0.
  EXPECT_NEAR(out_[fc::kWindDirection + 2], 0.0f, 1e-6f);
  EXPECT_EQ(out_[fc::kSceneTime], 6.0f);
  EXPECT_EQ(Slice(out_, fc::kClusterTileScale, 2), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(out_[fc::kFogNear], 10.0f);
  // The reciprocal of the fog's depth, 1 / (30 - 10) = 0.05, stored so that the division happens
  // once here.
  EXPECT_FLOAT_EQ(out_[fc::kFogRange], 0.05f);
  EXPECT_EQ(Slice(out_, fc::kFogColor, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
  EXPECT_EQ(out_[fc::kFogHeightMax], 10.0f);
  // The same idea with the sign turned: 1 / (0 - 10) = -0.1, minimum less maximum.
  EXPECT_FLOAT_EQ(out_[fc::kFogHeightRange], -0.1f);
  EXPECT_EQ(Bits(out_[fc::kTurnAreaValue]), 0x12345678u);
  EXPECT_EQ(out_[fc::kWaveFrequency], 1.5f);
  EXPECT_EQ(Bits(out_[fc::kProbeCount]), 3u);
  EXPECT_EQ(Slice(out_, fc::kGlossiness, 3), (std::vector<float>{0.7f, 0.3f, 1.0f / 1024.0f}));
  EXPECT_EQ(Slice(out_, fc::kSampleOffsets, 16),
            (std::vector<float>{0.062f, 0.559f, 0.248f, 0.745f, 0.807f, 0.311f, 0.994f, 0.497f, 0.186f, 0.683f,
                                0.124f, 0.621f, 0.932f, 0.435f, 0.870f, 0.373f}));
  // Each coefficient takes four floats, so 4 * 5 is the x of coefficient 5 and 4 * 8 + 2 the z of
  // the last one.
  EXPECT_EQ(out_[fc::kSphericalHarmonics + 4 * 5], 0.5f);
  EXPECT_EQ(out_[fc::kSphericalHarmonics + 4 * 8 + 2], 0.3f);
  EXPECT_EQ(Slice(out_, fc::kSunDirection, 4), (std::vector<float>{0.0f, 0.6f, 0.8f, 0.8f}));
  EXPECT_EQ(Slice(out_, fc::kScreenColor, 4), (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f}));
  // Without a mirror the plane has a zero normal and -1 as its last float, so its plane equation
  // gives -1 at every position. The render scale sits right behind it.
  EXPECT_EQ(Slice(out_, fc::kClipPlane, 6), (std::vector<float>{0.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.75f}));
  EXPECT_EQ(Slice(out_, fc::kShadowTexel, 2), (std::vector<float>{1.0f / 2048.0f, 1.0f / 1024.0f}));
  // The shadow grey lies halfway between the colour and its luminance. Here the luminance is
  // 0.0598 + 0.2348 + 0.0684 = 0.363, so red becomes 0.5 * (0.2 + 0.363) = 0.2815 and blue 0.4815.
  const float luminance = 0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.6f;
  EXPECT_FLOAT_EQ(out_[fc::kShadowGrey], 0.5f * (0.2f + luminance));
  EXPECT_FLOAT_EQ(out_[fc::kShadowGrey + 2], 0.5f * (0.6f + luminance));
  EXPECT_EQ(out_[fc::kFadeStart], 90.0f);
  EXPECT_EQ(out_[fc::kFrustumPlanes + 4 * 2 + 1], camera_.frustumPlanes[2].y);
  // Only two split distances were set, so the third is written as 0.
  EXPECT_EQ(Slice(out_, fc::kSplitFar, 3), (std::vector<float>{15.0f, 80.0f, 0.0f}));
  EXPECT_FLOAT_EQ(out_[fc::kFadeRange], 0.1f);
  EXPECT_EQ(Slice(out_, fc::kSplitMatrices, 16), Rows(split_));
  EXPECT_EQ(out_[fc::kSplitMatrices + 3], 7.0f);
}

TEST_F(FrameConstantsTest, DivisionsByNothingWriteZero) {
  struct Case {
    const char* what;
    float viewWidth, viewHeight, fogNear, fogFar, heightMin, heightMax;
    // The loop reads all four entries; a case with a single float to check repeats its index.
    uint32_t zeroFloats[4];
  };
  const Case cases[] = {
      {"view size 0", 0.0f, 0.0f, 10.0f, 30.0f, 0.0f, 10.0f, {98, 99, 116, 117}},
      {"fog near = far", 64.0f, 36.0f, 20.0f, 20.0f, 0.0f, 10.0f, {119, 119, 119, 119}},
      {"height min = max", 64.0f, 36.0f, 10.0f, 30.0f, 4.0f, 4.0f, {125, 125, 125, 125}},
  };
  for (const Case& c : cases) {
    in_.viewWidth = c.viewWidth;
    in_.viewHeight = c.viewHeight;
    in_.fogNear = c.fogNear;
    in_.fogFar = c.fogFar;
    in_.field.fogHeightMin = c.heightMin;
    in_.field.fogHeightMax = c.heightMax;
    // Filled with 7 so that a 0 found afterwards must have been written by this call, not left
    // from the case before.
    std::fill(std::begin(out_), std::end(out_), 7.0f);
    tenvo::graphics::WriteFrameConstants(in_, out_);
    for (uint32_t index : c.zeroFloats) EXPECT_EQ(out_[index], 0.0f) << c.what << " " << index;
    // Checks the whole block, since one infinity or NaN anywhere could spread through the shaders'
    // arithmetic. The ASSERT ends the test at the first bad float.
    for (float value : out_) ASSERT_TRUE(std::isfinite(value)) << c.what;
  }
}

TEST_F(FrameConstantsTest, WithoutALightTheLightFloatsKeepWhatTheCopyHeldButTheRenderScaleFollows) {
  // Before any frame with a light they are 0.
  in_.light = nullptr;
  // The block is still all zeros here, so this shows that a call without a light leaves the light
  // floats untouched.
  tenvo::graphics::WriteFrameConstants(in_, out_);
  for (uint32_t i : {100u, 103u, 106u, 129u, 131u, 192u, 198u, 231u, 232u, 295u}) EXPECT_EQ(out_[i], 0.0f) << i;

  in_.light = &light_;
  tenvo::graphics::WriteFrameConstants(in_, out_);
  float previous[kFrameConstantFloats];
  // Keeps the frame written with a light, to be compared bit by bit after the next call writes
  // over the same array.
  std::memcpy(previous, out_, sizeof out_);
  in_.light = nullptr;
  // The inputs change on both sides of the rule: the new view width and render scale must arrive,
  // while the new fade start belongs to the kept floats and must not.
  in_.renderScaleX = 0.25f;
  in_.fadeStart = 10.0f;
  in_.viewWidth = 32.0f;
  in_.eventLighting = false;
  tenvo::graphics::WriteFrameConstants(in_, out_);
  for (uint32_t first : {100u, 129u, 192u, 198u}) {
    // The kept ranges are 100 to 106, 129 to 131, 192 to 195 and 198 to 295. The gap at 196 and
    // 197 is the render scale, which is written with or without a light.
    const uint32_t last = first == 100u ? 106u : first == 129u ? 131u : first == 192u ? 195u : 295u;
    for (uint32_t i = first; i <= last; ++i) EXPECT_EQ(Bits(out_[i]), Bits(previous[i])) << i;
  }
  EXPECT_EQ(out_[fc::kViewSize], 32.0f);
  // A scale that dynamic resolution changed reaches the shaders even without the light.
  EXPECT_EQ(Slice(out_, fc::kRenderScale, 2), (std::vector<float>{0.25f, 0.75f}));
}

TEST_F(FrameConstantsTest, TheMirrorCopyTakesTheMirrorCameraPlaneAndSunAndNoClusters) {
  // The mirror's block is derived from a finished frame block, so that one has to be written
  // first.
  tenvo::graphics::WriteFrameConstants(in_, out_);
  vrx::Camera mirror;
  // The fixture's eye at (1, 2, 3) reflected in the ground, with the up vector turned over to
  // match.
  mirror.eye = vmath::Vector3(1.0f, -2.0f, 3.0f);
  mirror.up = vmath::Vector3(0.0f, -1.0f, 0.0f);
  mirror.Update();
  float copy[kFrameConstantFloats];
  const vmath::Vector4 plane(0.0f, 1.0f, 0.0f, 0.5f);
  tenvo::graphics::WriteMirrorConstants(out_, mirror, plane, vmath::Vector3(0.0f, -0.6f, 0.8f), copy);
  EXPECT_EQ(Slice(copy, fc::kView, 16), Rows(mirror.view));
  EXPECT_EQ(Slice(copy, fc::kViewProjection, 16), Rows(mirror.viewProjection));
  EXPECT_EQ(Slice(copy, fc::kClipPlane, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(Slice(copy, fc::kSunDirection, 3), (std::vector<float>{0.0f, -0.6f, 0.8f}));
  // The frame has 3 probes and a tile scale of 0.5; both must be replaced by 0 in the copy, not
  // carried over.
  EXPECT_EQ(Bits(copy[fc::kProbeCount]), 0u);
  EXPECT_EQ(copy[fc::kClusterTileScale], 0.0f);
  EXPECT_EQ(copy[fc::kClusterTileScale + 1], 0.0f);
  // The rest is the frame's.
  EXPECT_EQ(Slice(copy, fc::kProjection, 16), Slice(out_, fc::kProjection, 16));
  EXPECT_EQ(Slice(copy, fc::kViewSize, 4), Slice(out_, fc::kViewSize, 4));
  // Covers 64 floats, four matrices of 16, although the frame supplied only one: unused matrices
  // must be copied as well.
  EXPECT_EQ(Slice(copy, fc::kSplitMatrices, 64), Slice(out_, fc::kSplitMatrices, 64));
}

TEST(ViewConstantsTest, TheWordsCarryTheAreaCountLimitsAreaRectangleAndColours) {
  tenvo::graphics::TurnAreaRecord area;
  area.minX = 1.0f;
  area.minZ = 2.0f;
  // The z bounds run downwards, from 2 to -2. The depth is taken as minZ - maxZ = 4, so its
  // reciprocal comes out as a positive 0.25.
  area.maxX = 5.0f;
  area.maxZ = -2.0f;
  tenvo::graphics::ViewConstantInputs in;
  in.turnAreaCount = 7;
  in.viewWidth = 64.0f;
  in.viewHeight = 36.0f;
  in.renderScaleX = 0.5f;
  in.renderScaleY = 0.75f;
  in.activeTurnArea = &area;
  in.aoColor = vmath::Vector4(0.1f, 0.2f, 0.3f, 4.0f);
  in.shadowEdgeColor = vmath::Vector3(0.5f, 0.6f, 0.7f);
  uint32_t words[tenvo::graphics::kViewConstantWords];
  tenvo::graphics::WriteViewConstants(in, words);
  float floats[tenvo::graphics::kViewConstantWords];
  // Word 0 is an integer and the others checked here are floats, so the same bytes are looked at
  // both ways.
  std::memcpy(floats, words, sizeof words);
  EXPECT_EQ(words[0], 7u);
  // The limit is the last pixel of the scaled view as a share of the full one: 64 * 0.5 - 1 = 31
  // of 64, and 36 * 0.75 - 1 = 26 of 36.
  EXPECT_EQ(floats[2], 31.0f / 64.0f);
  EXPECT_EQ(floats[3], 26.0f / 36.0f);
  EXPECT_EQ(Slice(floats, 4, 4), (std::vector<float>{1.0f, 2.0f, 0.25f, 0.25f}));
  // The ambient occlusion colour uses all four floats; the edge colour has three, and the spare
  // fourth is written as 1.
  EXPECT_EQ(Slice(floats, 8, 8), (std::vector<float>{0.1f, 0.2f, 0.3f, 4.0f, 0.5f, 0.6f, 0.7f, 1.0f}));

  // Without an active area the rectangle is the unit one; a view of no size has no limits.
  in.activeTurnArea = nullptr;
  in.viewWidth = 0.0f;
  tenvo::graphics::WriteViewConstants(in, words);
  std::memcpy(floats, words, sizeof words);
  EXPECT_EQ(Slice(floats, 4, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  // A width of 0 must give 0 here, since (0 - 1) / 0 would be infinite.
  EXPECT_EQ(floats[2], 0.0f);
}

TEST(TurnAreaRecordsTest, AreasGoInKeyOrderKeepingTheGatheringOrderOfEqualKeysAtMost32) {
  std::vector<tenvo::graphics::TurnAreaRecord> records(40);
  vrx::Array<const tenvo::graphics::TurnAreaRecord*> areas;
  const int32_t keys[5] = {3, 1, 3, 1, 2};
  for (uint32_t i = 0; i < records.size(); ++i) {
    // The first five keys contain ties; the other 35 records share key 10 and sort behind them,
    // filling the list beyond the limit of 32.
    records[i].key = i < 5 ? keys[i] : 10;
    records[i].matrix = vmath::Matrix4::Translation(vmath::Vector3(static_cast<float>(i), 0.0f, 0.0f));
    // The value 100 i + v names both the record and the value, so a mix-up of either is visible.
    for (uint32_t v = 0; v < 16; ++v) records[i].values[v] = static_cast<float>(100 * i + v);
    areas.PushBack(&records[i]);
  }
  // Sized for exactly the maximum number of areas, so writing any of the eight surplus records
  // would run past the end.
  std::vector<float> out(tenvo::graphics::kMaxTurnAreas * tenvo::graphics::kTurnAreaFloats);
  EXPECT_EQ(tenvo::graphics::WriteTurnAreas(areas, false, out.data()), 32u);
  // Key 1 belongs to records 1 and 3, key 2 to record 4, and key 3 to records 0 and 2. Ties keep
  // their gathering order, so the sort has to be stable.
  const uint32_t order[5] = {1, 3, 4, 0, 2};
  for (uint32_t i = 0; i < 5; ++i) {
    const float* record = out.data() + tenvo::graphics::kTurnAreaFloats * i;
    // The caller's own array is reordered, not just the output, so its indices match the records
    // written for the shaders.
    EXPECT_EQ(areas[i], &records[order[i]]) << i;
    EXPECT_EQ(record[3], static_cast<float>(order[i])) << i;  // the translation, transposed
    EXPECT_EQ(record[16], static_cast<float>(100 * order[i])) << i;
    // Floats 0 to 15 of a record are its matrix and its values start at 16, so float 19 is value
    // 3.
    EXPECT_EQ(record[19], static_cast<float>(100 * order[i] + 3)) << i;
  }

  // While the game UI hides it, value 3 of every record reaches the shaders as 0.
  EXPECT_EQ(tenvo::graphics::WriteTurnAreas(areas, true, out.data()), 32u);
  EXPECT_EQ(out[19], 0.0f);
  EXPECT_EQ(out[tenvo::graphics::kTurnAreaFloats + 19], 0.0f);
  // Record 1 comes first, so its value 2 reads 100 * 1 + 2 = 102: hiding clears value 3 and leaves
  // its neighbour alone.
  EXPECT_EQ(out[18], 102.0f);
}

TEST(SunDirectionTest, TheSunKeepsItsAnglesToTheCamerasHeading) {
  struct Case {
    float elevation, azimuth;
    vmath::Vector3 cameraZ;
    vmath::Vector3 expected;
  };
  const float quarter = 0.5f * 3.14159265f;
  // Angles are in radians and relative to the camera. With both at 0 the sun lies along the
  // camera's z axis, whichever way that points. A quarter turn of elevation puts it straight up
  // whatever the azimuth, a quarter turn of azimuth moves it from +z to +x, and half a quarter of
  // elevation splits it evenly between y and z, 0.7071 each.
  const Case cases[] = {
      {0.0f, 0.0f, vmath::Vector3(0.0f, 0.0f, 1.0f), vmath::Vector3(0.0f, 0.0f, 1.0f)},
      {0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 0.0f), vmath::Vector3(1.0f, 0.0f, 0.0f)},
      {quarter, 1.0f, vmath::Vector3(0.0f, 0.0f, 1.0f), vmath::Vector3(0.0f, 1.0f, 0.0f)},
      {0.0f, quarter, vmath::Vector3(0.0f, 0.0f, 1.0f), vmath::Vector3(1.0f, 0.0f, 0.0f)},
      {0.5f * quarter, 0.0f, vmath::Vector3(0.0f, 0.0f, 1.0f), vmath::Vector3(0.0f, 0.70710678f, 0.70710678f)},
  };
  for (const Case& c : cases) {
    vmath::Matrix4 world = vmath::Matrix4::Identity();
    // Only the z axis is replaced and the others stay those of the identity, so the result has to
    // come from the heading in this column.
    world.col[2] = vmath::Vector4(c.cameraZ.x, c.cameraZ.y, c.cameraZ.z, 0.0f);
    const vmath::Vector3 sun = tenvo::graphics::SunDirection(c.elevation, c.azimuth, world);
    // The tolerance absorbs the rounding of the quarter turn and of the sine and cosine.
    EXPECT_NEAR(sun.x, c.expected.x, 1e-5f) << c.elevation << " " << c.azimuth;
    EXPECT_NEAR(sun.y, c.expected.y, 1e-5f) << c.elevation << " " << c.azimuth;
    EXPECT_NEAR(sun.z, c.expected.z, 1e-5f) << c.elevation << " " << c.azimuth;
  }
}

}  // namespace
}  // namespace graphics_frame_constants_test
