// The field's fog actors: their keys read and written, the fades that follow the scene's activity
// and the camera distance, the volume fog's record and culling, and the particle fog's renderer
// made and released by requests and the environment and handed to the frame.
#include "fieldmap/actors/fieldmap_fog_actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/camera.h"
#include "core/scene/scene.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/lighting/graphics_particlefogrenderer.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace fieldmap_fog_actor_test {
namespace {

namespace g = tenvo::graphics;
using tenvo::fieldmap::ParticleFogActor;
using tenvo::fieldmap::VolumeFogActor;

// Builds fog actors directly, sets their fields or loads them from a JSON description written in
// memory, steps them with Update and hands them to a SceneAccumulator, then checks what was
// gathered. A volume fog's record is filled in two stages: UpdateFogRecord writes the matrix, keys
// and shape, and Accumulate adds the density scaled by the fade. A particle fog's renderer changes
// state when Accumulate carries out a pending request or when ApplyEnvironmentVisibility runs. The
// fixture's frame is shared by all gatherings of a test, so it is cleared wherever a later count
// must start from nothing. The last test instead loads a whole map through the field bench.
constexpr float kFrame = 1.0f / 60.0f;

// A key of a description: its value, written and compared as its kind.
struct Key {
  const char* name;
  // A double holds every int32 and float exactly, so one member serves all three kinds and the
  // casts back lose nothing.
  double value;
  char kind;  // 'f' float, 'i' int, 'b' bool
};

// The handle points into the document and does not stand alone, so the document has to outlive it.
vrx::JSON RootOf(vrx::JSONImplText& document) {
  return vrx::JSON{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
}

// Returns void because ASSERT macros need it; a failure leaves only this helper, not the calling
// test. A key with a kind other than the three is silently left out.
void WriteDescription(vrx::JSONImplText* document, const std::vector<Key>& keys) {
  ASSERT_EQ(document->BeginObject(nullptr), 0);
  document->WriteString("name", "fog");
  for (const Key& key : keys) {
    if (key.kind == 'f') document->WriteFloat(key.name, static_cast<float>(key.value));
    if (key.kind == 'i') document->WriteInt(key.name, static_cast<int32_t>(key.value));
    if (key.kind == 'b') document->WriteBool(key.name, key.value != 0.0);
  }
  ASSERT_EQ(document->EndObject(), 0);
}

// The description lives only for this call, so whatever the actor uses afterwards must be its own.
// Callers that must stop on a failed load wrap this in ASSERT_NO_FATAL_FAILURE.
void Load(vrx::Actor* actor, const std::vector<Key>& keys) {
  vrx::JSONImplText description;
  WriteDescription(&description, keys);
  ASSERT_TRUE(actor->Load(RootOf(description), nullptr));
}

void Save(vrx::Actor* actor, vrx::JSONImplText* out) {
  ASSERT_EQ(out->BeginObject(nullptr), 0);
  // An actor writes its keys into an object that is already open. EXPECT instead of ASSERT lets
  // the object still be closed after a failure.
  EXPECT_TRUE(actor->Save(*out));
  ASSERT_EQ(out->EndObject(), 0);
}

// The shape is stored as integer bits in an array of floats. Copying the bytes reads them without
// breaking the aliasing rules; read as a float, shape 1 would be a tiny denormal, not 1.0.
uint32_t ShapeBits(const g::VolumeFogRecord& record) {
  uint32_t bits = 0;
  std::memcpy(&bits, &record.shaderData[VolumeFogActor::kShapeFloat], sizeof bits);
  return bits;
}

// The farthest the point lies outside one of the camera's frustum planes (negative: inside all).
float OutsideDistance(const vrx::Camera& camera, const vmath::Vector3& point) {
  // Starts far below any real distance so that the first plane always replaces it.
  float outside = -1e30f;
  for (const vmath::Vector4& p : camera.frustumPlanes) {
    // The plane normals point inwards, so the plane equation is positive inside and its negation
    // is the distance outside. For the plane (0, 0, -1, 0), a point at z = 1.5 gives 1.5.
    outside = std::max(outside, -(p.x * point.x + p.y * point.y + p.z * point.z + p.w));
  }
  return outside;
}

class FogActorTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    ASSERT_TRUE(manager_.Initialize());
    // Gathering is where a particle fog's renderer gets its manager. ApplyEnvironmentVisibility
    // takes no frame and depends on the manager kept from an earlier gathering.
    frame_.particleFogManager = &manager_;
    camera_.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
    camera_.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
    camera_.farClip = 200.0f;
    // Has to follow the changes above: the frustum planes measured by the culling test are derived
    // here.
    camera_.Update();
    scene_.SetCamera(&camera_);
  }
  void TearDown() override {
    // The test's local actors are already destroyed, while the frame may still list pointers to
    // their records and renderers, so the lists are emptied first. The rest is undone in the
    // reverse order of SetUp.
    frame_.Clear();
    manager_.Finalize();
    GraphicsFixture::TearDown();
  }

  // Another scene takes the stage: actors of `scene_` are then in an inactive scene.
  void ActivateOtherScene() { ASSERT_TRUE(scene_.SetActiveScene(&other_, 0.0f)); }

  g::ParticleFogManager manager_;
  g::SceneAccumulator frame_;
  // Declared before the scenes so that it outlives scene_, which is given its address.
  vrx::Camera camera_;
  vrx::Scene scene_;
  vrx::Scene other_;
};

TEST_F(FogActorTest, VolumeFogFadesWithTheScenesActivityAndTheCameraDistance) {
  struct Case {
    bool otherSceneActive;
    bool outSceneClipDisable;
    float farClipDist;
    float cameraDistance;
    float settled;  // the fade 0.25 s after it turned
  };
  const Case cases[] = {
      {false, false, 0.0f, 10.0f, 1.0f},
      {true, false, 0.0f, 10.0f, 0.0f},   // an inactive scene fades it out
      {true, true, 0.0f, 10.0f, 1.0f},    // unless it ignores that
      {false, false, 50.0f, 60.0f, 0.0f},  // beyond the far clip
      {false, false, 50.0f, 40.0f, 1.0f},
      {false, false, 0.0f, 5000.0f, 1.0f},  // 0 never clips
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.otherSceneActive << c.outSceneClipDisable << " " << c.farClipDist << " "
                                    << c.cameraDistance);
    // Fresh scenes and a fresh camera for each case, so that an active scene set by one case does
    // not carry into the next.
    vrx::Scene root;
    vrx::Scene other;
    vrx::Camera camera;
    // The fog stays at the origin, so the eye's z is its distance from the camera.
    camera.eye = vmath::Vector3(0.0f, 0.0f, c.cameraDistance);
    root.SetCamera(&camera);
    if (c.otherSceneActive) {
      ASSERT_TRUE(root.SetActiveScene(&other, 0.0f));
    }
    VolumeFogActor fog;
    fog.SetScene(&root);
    fog.out_scene_clip_disable = c.outSceneClipDisable ? 1 : 0;
    fog.far_clip_dist = c.farClipDist;
    // Starting fully shown makes a fade-out visible half way; a fog that stays shown simply
    // remains at 1.
    fog.fade.Set(1.0f);
    // A step of no length lets the fog choose its fade direction without moving. The two steps
    // after it then measure a 0.25 s fade from its start: 1 - 0.125 / 0.25 = 0.5, then 0.
    fog.Update(0.0f);
    fog.Update(0.125f);
    EXPECT_NEAR(fog.fade.current, c.settled == 1.0f ? 1.0f : 0.5f, 1e-5f);
    fog.Update(0.125f);
    // Compared exactly, because a finished fade must land on its end value and not merely near it.
    EXPECT_EQ(fog.fade.current, c.settled);
  }
}

TEST_F(FogActorTest, BothActorsStartHiddenAndFadeInWithinAQuarterSecondOfAnActiveScene) {
  VolumeFogActor volume;
  ParticleFogActor particles;
  volume.SetScene(&scene_);
  particles.SetScene(&scene_);
  EXPECT_EQ(volume.fade.current, 0.0f);
  EXPECT_EQ(particles.fade.current, 0.0f);
  for (int i = 0; i < 16; ++i) {  // 16 frames: just over 0.25 s
    volume.Update(kFrame);
    particles.Update(kFrame);
  }
  EXPECT_EQ(volume.fade.current, 1.0f);
  EXPECT_EQ(particles.fade.current, 1.0f);

  // The particle fog looks at its scene again each time its fade ends.
  ActivateOtherScene();
  // 32 frames are about 0.53 s, enough for a fade still running to end and for a whole 0.25 s fade
  // after it.
  for (int i = 0; i < 32; ++i) particles.Update(kFrame);
  EXPECT_EQ(particles.fade.current, 0.0f);
  // The other scene is still the active one, so only this flag can bring the fog back.
  particles.out_scene_clip_disable = 1;
  for (int i = 0; i < 32; ++i) particles.Update(kFrame);
  EXPECT_EQ(particles.fade.current, 1.0f);
}

TEST_F(FogActorTest, TheVolumeFogRecordHoldsItsKeysAndTheFrameValues) {
  VolumeFogActor fog;
  // At construction: the constant part of the record is 1.0.
  for (uint32_t i = VolumeFogActor::kColorFloat; i < VolumeFogActor::kShapeFloat; ++i) {
    // The loop stops before the shape's slot, which holds integer bits and not a float.
    EXPECT_EQ(fog.GetRecord().shaderData[i], 1.0f) << i;
  }
  Load(&fog, {{"radius", 4.0, 'f'},
              {"intensity", 2.0, 'f'},
              {"attenuation", 0.5, 'f'},
              {"density", 0.75, 'f'},
              {"r", 0.5, 'f'},
              {"g", 0.25, 'f'},
              {"b", 1.0, 'f'}});
  EXPECT_EQ(fog.shadow_ratio, 1.0f);  // absent: its default
  vrx::Transform* transform = fog.GetTransform();
  transform->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  // The sphere must ignore this scale, so data[0] stays 1 below, while the box uses it.
  transform->scale = vmath::Vector3(5.0f);
  // The world matrix has to be refreshed before UpdateFogRecord reads it.
  fog.RefreshTransform();
  fog.UpdateFogRecord();
  // Set after UpdateFogRecord on purpose: the density checked below can include the fade and the
  // factor only if Accumulate writes it.
  fog.fade.Set(0.5f);
  fog.densityFactor.Set(2.0f);
  fog.Accumulate(&frame_);
  ASSERT_EQ(frame_.volumeFogs.GetCount(), 1u);
  const g::VolumeFogRecord& record = *frame_.volumeFogs[0].fog;
  EXPECT_EQ(&record, &fog.GetRecord());
  // The frame lists the actor's own record, not a copy, so this pointer also sees the box values
  // written by the later UpdateFogRecord.
  const float* data = record.shaderData;
  // A sphere: the translation alone, stored as rows.
  EXPECT_EQ(data[0], 1.0f);
  EXPECT_EQ(data[5], 1.0f);
  EXPECT_EQ(data[3], 1.0f);
  EXPECT_EQ(data[7], 2.0f);
  EXPECT_EQ(data[11], 3.0f);
  // 0.5 x 2 gives 1.0 for red, and 0.25 x 2 gives 0.5 for green.
  EXPECT_EQ(data[16], 1.0f);  // colour x intensity
  EXPECT_EQ(data[17], 0.5f);
  EXPECT_EQ(data[19], 1.0f);  // shadow ratio
  EXPECT_EQ(data[20], 0.25f);  // 1 / radius, byte 80
  EXPECT_EQ(data[21], 0.5f);  // attenuation
  EXPECT_FLOAT_EQ(data[22], 0.75f * 2.0f * 0.5f);  // density x factor x fade, byte 88
  EXPECT_EQ(ShapeBits(record), 0u);  // byte 92

  // A box: the inverse of the world matrix.
  fog.shape = VolumeFogActor::kShapeBox;
  fog.UpdateFogRecord();
  // With scale 5 and position (1, 2, 3), the inverse has 1/5 = 0.2 on its diagonal and -1/5 = -0.2
  // and -3/5 = -0.6 in its translation.
  EXPECT_FLOAT_EQ(data[0], 0.2f);
  EXPECT_FLOAT_EQ(data[3], -0.2f);
  EXPECT_FLOAT_EQ(data[11], -0.6f);
  EXPECT_EQ(ShapeBits(record), 1u);
}

TEST_F(FogActorTest, VolumeFogWithoutRadiusIntensityFadeOrAKnownShapeIsNotGathered) {
  struct Case {
    float radius;
    float intensity;
    float fade;
    uint32_t shape;
  };
  // Each case spoils one value and leaves the rest usable. The second shows that a box also needs
  // a positive radius, although its reach does not depend on it.
  const Case cases[] = {{0.0f, 1.0f, 1.0f, 0}, {-2.0f, 1.0f, 1.0f, 1}, {3.0f, 0.0f, 1.0f, 0},
                        {3.0f, 1.0f, 0.0f, 0}, {3.0f, 1.0f, 1.0f, 2}};
  for (const Case& c : cases) {
    VolumeFogActor fog;
    fog.radius = c.radius;
    fog.intensity = c.intensity;
    fog.fade.Set(c.fade);
    fog.shape = c.shape;
    fog.UpdateFogRecord();
    fog.Accumulate(&frame_);
    // The frame is not cleared between cases, since none of them may add anything.
    EXPECT_TRUE(frame_.volumeFogs.IsEmpty()) << c.radius << " " << c.intensity << " " << c.fade << " " << c.shape;
    // A radius of 0 must not be divided by: an infinite inverse would end up in the shader data.
    EXPECT_TRUE(std::isfinite(fog.GetRecord().shaderData[VolumeFogActor::kInverseRadiusFloat]));
  }
  VolumeFogActor flat;
  flat.radius = 0.0f;
  flat.UpdateFogRecord();
  EXPECT_EQ(flat.GetRecord().shaderData[VolumeFogActor::kInverseRadiusFloat], 0.0f);
}

TEST_F(FogActorTest, VolumeFogIsCulledBeyondItsReachOutsideAFrustumPlane) {
  frame_.camera = &camera_;
  // Far to the side but level with the camera's target, so the point lies outside a side plane and
  // not beyond the near or far one.
  const vmath::Vector3 position(30.0f, 0.0f, 0.0f);
  const float outside = OutsideDistance(camera_, position);
  // Keeps the reach of every case well above 0, so a fog left out was culled and not refused for
  // its size.
  ASSERT_GT(outside, 1.0f);
  struct Case {
    uint32_t shape;
    float reach;  // the radius of a sphere, half the scale's length of a box
    bool listed;
  };
  const Case cases[] = {{0, outside + 0.1f, true}, {0, outside - 0.1f, false},
                        {1, outside + 0.1f, true}, {1, outside - 0.1f, false}};
  for (const Case& c : cases) {
    VolumeFogActor fog;
    fog.shape = c.shape;
    // A box ignores its radius.
    fog.radius = c.shape == 0 ? c.reach : 0.01f;
    // A cube of side s has a scale of length s x sqrt(3), and the reach is half of that. A reach
    // of 3 needs a side of about 3.46.
    const float side = c.shape == 1 ? 2.0f * c.reach / std::sqrt(3.0f) : 1.0f;
    fog.GetTransform()->position = position;
    fog.GetTransform()->scale = vmath::Vector3(side);
    fog.RefreshTransform();
    fog.fade.Set(1.0f);
    // Empties the lists but keeps the camera, so the following cases are culled as well.
    frame_.Clear();
    fog.Accumulate(&frame_);
    ASSERT_EQ(frame_.volumeFogs.GetCount(), c.listed ? 1u : 0u) << c.shape << " " << c.reach;
    if (c.listed) {
      // The depth runs along the view direction from the eye at z = 10. The straight distance to
      // the fog would be about 31.6.
      EXPECT_FLOAT_EQ(frame_.volumeFogs[0].viewDepth, 10.0f);
    }
  }
}

TEST_F(FogActorTest, ParticleFogResolutionIsAtLeast64AndMissingFadeDistancesTakeTheirDefaults) {
  // 64 is a floor and not a step: 100 stays 100, while 10 and even -3 become 64.
  const std::pair<int32_t, int32_t> cases[] = {{10, 64}, {64, 64}, {100, 100}, {-3, 64}};
  for (const auto& [given, used] : cases) {
    ParticleFogActor fog;
    Load(&fog, {{"resolution", static_cast<double>(given), 'i'}, {"count", 300, 'i'}});
    EXPECT_EQ(fog.GetRenderer()->resolution, used) << given;
  }
  ParticleFogActor fog;
  // An empty key list leaves only the name in the description, so every value below is a default.
  Load(&fog, {});
  const g::ParticleFogRenderer& renderer = *fog.GetRenderer();
  EXPECT_EQ(renderer.resolution, 64);
  EXPECT_EQ(renderer.nearFadeBegin, 5.0f);
  EXPECT_EQ(renderer.nearFadeEnd, 10.0f);
  EXPECT_EQ(renderer.farFadeBegin, 10.0f);
  EXPECT_EQ(renderer.farFadeEnd, 30.0f);
  EXPECT_EQ(renderer.roughness, 0.0f);
  EXPECT_EQ(fog.density, 0.0f);
}

TEST_F(FogActorTest, SaveThenLoadGivesBackEveryKey) {
  // The values are exact in binary, so they can be compared for equality after passing through the
  // document.
  const std::vector<Key> volumeKeys = {
      {"radius", 6.5, 'f'}, {"intensity", 1.5, 'f'},    {"density", 0.25, 'f'}, {"attenuation", 0.75, 'f'},
      {"shadow_ratio", 0.5, 'f'}, {"r", 0.125, 'f'},    {"g", 0.375, 'f'},      {"b", 0.625, 'f'},
      {"shape", 1, 'i'},      {"far_clip_dist", 80, 'f'}, {"out_scene_clip_disable", 1, 'b'}};
  // The resolution lies above the minimum of 64; a smaller one would be raised on loading and not
  // come back as given.
  const std::vector<Key> particleKeys = {
      {"resolution", 128, 'i'},
      {"count", 300, 'i'},
      {"roughness", 0.25, 'f'},
      {"density", 0.5, 'f'},
      {"color_r", 0.75, 'f'},
      {"color_g", 0.5, 'f'},
      {"color_b", 0.25, 'f'},
      {"shadow_color_r", 0.125, 'f'},
      {"shadow_color_g", 0.25, 'f'},
      {"shadow_color_b", 0.375, 'f'},
      {"near_fade_begin_distance", 1, 'f'},
      {"near_fade_end_distance", 2, 'f'},
      {"far_fade_begin_distance", 20, 'f'},
      {"far_fade_end_distance", 40, 'f'},
      {"depth_fade_width", 0.5, 'f'},
      {"velocity_min_x", -0.5, 'f'},
      {"velocity_min_y", -0.25, 'f'},
      {"velocity_min_z", -0.125, 'f'},
      {"velocity_max_x", 0.5, 'f'},
      {"velocity_max_y", 0.25, 'f'},
      {"velocity_max_z", 0.125, 'f'},
      {"life_min", 2, 'f'},
      {"life_max", 6, 'f'},
      {"scale_min", 1.25, 'f'},
      {"scale_max", 2.5, 'f'},
      {"scale_vel_min", 0.0625, 'f'},
      {"scale_vel_max", 0.375, 'f'},
      {"use_volume_fog", 1, 'b'},
      {"render_priority", 3, 'f'},
      {"out_scene_clip_disable", 1, 'b'}};
  struct Type {
    vrx::Actor* (*create)();
    const std::vector<Key>* keys;
  };
  for (const Type& type : {Type{&VolumeFogActor::Create, &volumeKeys}, Type{&ParticleFogActor::Create, &particleKeys}}) {
    std::unique_ptr<vrx::Actor> first(type.create());
    ASSERT_NO_FATAL_FAILURE(Load(first.get(), *type.keys));
    vrx::JSONImplText saved;
    ASSERT_NO_FATAL_FAILURE(Save(first.get(), &saved));
    const vrx::JSON root = RootOf(saved);
    EXPECT_STREQ(saved.GetString(saved.Find("type")), first->GetTypeName());
    for (const Key& key : *type.keys) {
      SCOPED_TRACE(key.name);
      // The getters return their fallback for a missing key, so its presence is checked
      // separately.
      ASSERT_TRUE(saved.Find(key.name).IsValid());
      switch (key.kind) {
        case 'f': EXPECT_EQ(vrx::JSON::GetFloat(root, key.name, -1.0f), static_cast<float>(key.value)); break;
        case 'i': EXPECT_EQ(vrx::JSON::GetInt(root, key.name, -1), static_cast<int32_t>(key.value)); break;
        default: EXPECT_EQ(vrx::JSON::GetBool(root, key.name, false), key.value != 0.0); break;
      }
    }
    std::unique_ptr<vrx::Actor> second(type.create());
    ASSERT_TRUE(second->Load(root, nullptr));
    vrx::JSONImplText again;
    ASSERT_NO_FATAL_FAILURE(Save(second.get(), &again));
    // Comparing whole documents also covers what the actor writes beyond the listed keys, such as
    // its type.
    EXPECT_TRUE(saved.IsEqual(again)) << first->GetTypeName();
  }
}

TEST_F(FogActorTest, ParticleFogRequestsMakeAndReleaseTheRendererAtTheNextGathering) {
  ParticleFogActor fog;
  Load(&fog, {{"resolution", 10, 'i'}, {"count", 300, 'i'}, {"density", 0.5, 'f'}, {"life_max", 1, 'f'}});
  g::ParticleFogRenderer* renderer = fog.GetRenderer();
  ASSERT_NE(renderer, nullptr);
  // With the fade full and the density above 0, only the missing request keeps the renderer from
  // being made.
  fog.fade.Set(1.0f);
  fog.Accumulate(&frame_);
  EXPECT_FALSE(renderer->IsReady());  // nothing asked yet
  EXPECT_TRUE(frame_.particleFogs.IsEmpty());

  // This only records a request. The renderer is made inside the next Accumulate, which then
  // resets the request to none.
  fog.SetEnabled(true);
  fog.Accumulate(&frame_);
  EXPECT_TRUE(renderer->IsReady());
  EXPECT_EQ(fog.rendererRequest, ParticleFogActor::kRequestNone);
  ASSERT_EQ(frame_.particleFogs.GetCount(), 1u);
  EXPECT_EQ(frame_.particleFogs[0], renderer);
  ASSERT_EQ(frame_.customRenderers.GetCount(), 1u);
  EXPECT_EQ(frame_.customRenderers[0], renderer);

  // Its density follows alpha x fade; nothing is handed over at 0 or outside the scene's own draw.
  fog.alpha.Set(0.5f);
  frame_.Clear();
  frame_.customRenderers.RemoveAll();
  fog.Accumulate(&frame_);
  // 0.5 from the key x 0.5 alpha x 1.0 fade = 0.25.
  EXPECT_FLOAT_EQ(renderer->density, 0.25f);
  EXPECT_EQ(frame_.particleFogs.GetCount(), 1u);
  frame_.Clear();
  fog.alpha.Set(0.0f);
  fog.Accumulate(&frame_);
  EXPECT_TRUE(frame_.particleFogs.IsEmpty());
  frame_.Clear();
  fog.alpha.Set(1.0f);
  frame_.skyVisible = 0;
  fog.Accumulate(&frame_);
  EXPECT_TRUE(frame_.particleFogs.IsEmpty());

  fog.SetEnabled(false);
  frame_.Clear();
  fog.Accumulate(&frame_);
  EXPECT_FALSE(renderer->IsReady());
  // The flag stays set after the request is carried out, and ApplyEnvironmentVisibility respects
  // it, as the next test shows.
  EXPECT_EQ(fog.disabled, 1);
}

TEST_F(FogActorTest, TheEnvironmentShowsOrReleasesTheParticleFogsRenderer) {
  struct Case {
    uint32_t hidden;
    uint32_t noDraw;
    uint8_t disabled;
    bool ready;
  };
  // Each of the last three cases gives a single reason to have no renderer: hidden, not drawn or
  // disabled.
  const Case cases[] = {{0, 0, 0, true}, {1, 0, 0, false}, {0, vrx::kActorNoDraw, 0, false}, {0, 0, 1, false}};
  for (const Case& c : cases) {
    ParticleFogActor fog;
    fog.SetEnabled(true);
    fog.Accumulate(&frame_);  // made once: the renderer keeps its manager
    ASSERT_TRUE(fog.GetRenderer()->IsReady());
    fog.SetHidden(c.hidden);
    // The first argument holds the flags to set and the second those to clear.
    fog.ChangeFlags(c.noDraw, 0);
    if (c.disabled != 0) {
      fog.SetEnabled(false);
      // Disabling takes effect at a gathering, so the renderer is already released here and the
      // call below must not make it again. For the other two reasons that call does the releasing
      // itself.
      fog.Accumulate(&frame_);
    }
    fog.ApplyEnvironmentVisibility(0);
    EXPECT_EQ(fog.GetRenderer()->IsReady(), c.ready) << c.hidden << " " << c.noDraw << " " << int{c.disabled};
    // Shown again (and enabled), it is made again.
    fog.SetHidden(0);
    fog.ChangeFlags(0, vrx::kActorNoDraw);
    // Written directly, since SetEnabled would leave a request pending; the renderer made next is
    // then the work of ApplyEnvironmentVisibility alone.
    fog.disabled = 0;
    fog.ApplyEnvironmentVisibility(0);
    EXPECT_TRUE(fog.GetRenderer()->IsReady());
  }
}

class FogActorScene : public field_bench::FieldBench {};

TEST_F(FogActorScene, ActorsFromTheDescriptionCarryTheirTypeIdsInTheirIds) {
  field_bench::MapDecl decl;
  decl.actors = {
      R"({"id": 603979777, "name": "mist", "type": "ParticleFogActor", "resolution": 10, "count": 64})",
      R"({"id": 637534209, "name": "ball", "type": "VolumeFogActor", "radius": 2, "intensity": 1, "shape": 0})",
  };
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap(decl));
  std::vector<vrx::Actor*> fogs;
  Field().GetScene()->ForEachActor(
      [&fogs](vrx::Actor* actor) {
        // The map may contain other actors, so only the two fog types are kept.
        if (actor->GetTypeHash() == ParticleFogActor::kTypeHash || actor->GetTypeHash() == VolumeFogActor::kTypeHash) {
          fogs.push_back(actor);
        }
        // Returning true continues the walk; both fogs have to be reached.
        return true;
      },
      0);
  ASSERT_EQ(fogs.size(), 2u);
  for (vrx::Actor* fog : fogs) {
    const uint32_t expected = fog->GetTypeHash() == ParticleFogActor::kTypeHash ? 36u : 38u;
    EXPECT_EQ(fog->GetTypeId(), expected);
    // The top byte of an id is the type id: 603979777 = 36 x 2^24 + 1 and 637534209 = 38 x 2^24 +
    // 1.
    EXPECT_EQ(static_cast<uint32_t>(fog->GetId()) >> 24, expected);
  }
}

}  // namespace
}  // namespace fieldmap_fog_actor_test
