// Lights: distance fade, flicker, JSON keys and clamping, the light lists and light probes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/light.h"
#include "core/graphics/model/model_instance.h"

namespace light_test {

namespace {

// Deletes through the base type, which relies on Light having a virtual destructor when the object
// is a point, spot or directional light.
struct LightDeleter {
  void operator()(vrx::Light* light) const { delete light; }
};
template <typename T>
using Owned = std::unique_ptr<T, LightDeleter>;

// A text document that remembers which members were looked up, in order.
class RecordingJSON : public vrx::JSONImplText {
 public:
  // The key is noted before the lookup, so members the document lacks are recorded too. The key
  // order tests depend on this, as their document holds only a few of the keys.
  vrx::JSON Find(const vrx::JSON& handle, const char* key) const override {
    keys.push_back(key);
    return JSONImplText::Find(handle, key);
  }
  // The handle names this object as its implementation, so lookups made through it reach the
  // recording Find above; the root node's address travels in it as an integer.
  vrx::JSON Root() { return vrx::JSON{this, reinterpret_cast<uint64_t>(GetRoot())}; }
  // Mutable because Find is const.
  mutable std::vector<std::string> keys;
};

TEST(LightTest, FadeFollowsTheEyeAcrossTheFarClip) {
  Owned<vrx::PointLight> light(new vrx::PointLight());
  // A new light is inactive and starts dark; the intensity scale follows the fade.
  EXPECT_EQ(light->GetFade(), 0.0f);
  EXPECT_EQ(light->GetIntensityScale(), 0.0f);

  struct Case {
    const char* what;
    bool active;
    float eyeDistance;
    float fade;
  };
  // No far clip is set, so the cases rest on the default of 50. The limit itself is still in
  // range: 50 gives a fade of 1, while 50.001 gives 0.
  const Case cases[] = {
      {"active, within range", true, 10.0f, 1.0f},
      {"active, exactly at the far clip", true, 50.0f, 1.0f},
      {"active, just beyond", true, 50.001f, 0.0f},
      {"inactive, on the eye", false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<vrx::PointLight> point(new vrx::PointLight());
    point->SetActive(c.active);
    // Starts at the opposite of the expected fade, so a case can pass only if Update moves it.
    point->SetFade(1.0f - c.fade);
    // A fade time of 0 completes the change in one update, whatever the time step.
    point->Update(0.016f, vmath::Vector3(c.eyeDistance, 0, 0), 0.0f);
    EXPECT_EQ(point->GetFade(), c.fade);
    EXPECT_EQ(point->GetIntensityScale(), c.fade);
  }
}

TEST(LightTest, AReversedFadeContinuesFromWhereItIs) {
  Owned<vrx::SpotLight> light(new vrx::SpotLight());
  light->SetActive(true);
  // 0.25 s of a 0.5 s fade: 0.25 / 0.5 brings the fade from 0 to 0.5.
  light->Update(0.25f, vmath::Vector3(), 0.5f);
  EXPECT_FLOAT_EQ(light->GetFade(), 0.5f);
  // Turning round in mid-fade restarts the clock from the current value. The remaining 0.5 is
  // spread over the full 0.5 s, so each 0.25 s takes off 0.25; at the old rate the first update
  // would already have reached 0.
  light->SetActive(false);
  light->Update(0.25f, vmath::Vector3(), 0.5f);
  EXPECT_FLOAT_EQ(light->GetFade(), 0.25f);  // from 0.5 down over a whole 0.5 seconds
  light->Update(0.25f, vmath::Vector3(), 0.5f);
  EXPECT_FLOAT_EQ(light->GetFade(), 0.0f);
  // A negative fade time takes the light's own.
  light->SetFadeTime(1.0f);
  light->SetActive(true);
  // The fade is back at 0 here, and with the light's own time of 1 s, half a second brings it to
  // 0.5.
  light->Update(0.5f, vmath::Vector3(), -1.0f);
  EXPECT_FLOAT_EQ(light->GetFade(), 0.5f);
}

TEST(LightTest, FlickerSwingsRadiusAndIntensity) {
  Owned<vrx::PointLight> light(new vrx::PointLight());
  light->radius = 2.0f;
  light->radiusBand = 0.5f;
  light->fadeBand = 0.5f;
  light->SetActive(true);
  // The zero fade time brings the fade to 1 here and in the loop below, so GetIntensityScale shows
  // the flicker alone.
  light->Update(0.0f, vmath::Vector3(), 0.0f);
  EXPECT_FLOAT_EQ(light->animatedRadius, 2.0f);  // anime speed 0: the bands do nothing
  // One full swing per second: each step of 0.125 s advances it by an eighth, so the eight steps
  // pass through both extremes.
  light->animeSpeed = 2.0f * 3.14159265f;
  // Both starting values lie outside the range of 1 to 3, so the first step replaces them.
  float lowest = 10.0f, highest = 0.0f;
  for (int step = 0; step < 8; ++step) {
    light->Update(0.125f, vmath::Vector3(), 0.0f);
    lowest = std::min(lowest, light->animatedRadius);
    highest = std::max(highest, light->animatedRadius);
    // Both bands are 0.5 and swing together, so the scale equals the radius divided by its base of
    // 2.
    EXPECT_NEAR(light->GetIntensityScale(), light->animatedRadius / 2.0f, 1e-5f);
  }
  // The band is a share of the radius: 2 * (1 - 0.5) = 1 and 2 * (1 + 0.5) = 3.
  EXPECT_NEAR(lowest, 1.0f, 1e-4f);
  EXPECT_NEAR(highest, 3.0f, 1e-4f);
}

TEST(LightTest, ADisabledLightKeepsItsFadeAndPhase) {
  Owned<vrx::PointLight> light(new vrx::PointLight());
  light->animeSpeed = 1.0f;
  light->SetActive(true);
  light->Update(0.25f, vmath::Vector3(), 0.5f);
  // The fade stands at 0.5 here, halfway, so a change in either direction during the disabled
  // update would show.
  const float fade = light->GetFade(), phase = light->phase;
  light->SetDisabled(true);
  light->Update(0.25f, vmath::Vector3(), 0.5f);
  EXPECT_EQ(light->GetFade(), fade);
  EXPECT_EQ(light->phase, phase);
  light->SetDisabled(false);
  light->Update(0.25f, vmath::Vector3(), 0.5f);
  // The fade goes on from where it stopped: 0.5 + 0.25 / 0.5 = 1.
  EXPECT_FLOAT_EQ(light->GetFade(), 1.0f);
}

TEST(LightTest, LoadReadsTheKeysInOrderAndClamps) {
  // The members are written in a different order from the one in which Load reads them, so the
  // recorded order comes from Load and not from the document.
  RecordingJSON document;
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  document.WriteFloat("intensity", -2.0f);
  document.WriteFloat("translucency", -0.5f);
  document.WriteFloat("r", -1.0f);
  document.WriteFloat("g", 0.5f);
  document.WriteFloat("glossiness", -3.0f);
  document.WriteFloat("distance", 7.0f);
  ASSERT_EQ(document.EndObject(), 0);

  Owned<vrx::SpotLight> spot(new vrx::SpotLight());
  EXPECT_TRUE(spot->Load(document.Root()));
  // Negative intensity, colour and glossiness come out as 0, but translucency keeps its sign.
  EXPECT_EQ(spot->intensity, 0.0f);
  EXPECT_EQ(spot->translucency, -0.5f);
  EXPECT_EQ(spot->color.x, 0.0f);
  EXPECT_EQ(spot->color.y, 0.5f);
  // Blue isn't in the document and reads as 0 rather than keeping a default. Alpha has no key of
  // its own and stays at 1.
  EXPECT_EQ(spot->color.z, 0.0f);
  EXPECT_EQ(spot->color.w, 1.0f);
  EXPECT_EQ(spot->glossiness, 0.0f);
  EXPECT_EQ(spot->distance, 7.0f);
  EXPECT_EQ(spot->spotAngle, 0.0f);           // plain: 0 when missing
  EXPECT_EQ(spot->specularIntensity, 1.0f);   // kept default
  EXPECT_EQ(spot->charaIntensity, -1.0f);
  // The comparison is exact: a key added, dropped, moved or looked up twice fails it, so a change
  // to Load must be matched here.
  const std::vector<std::string> spotKeys = {
      "distance", "spot_angle", "intensity", "specular_intensity", "far_clip", "fade_time", "attenuation",
      "attenuation_spot_angle", "translucency", "b", "g", "r", "glossiness", "scatter_intensity",
      "scatter_anisotropy", "scatter_density", "scatter_offset", "chara_intensity", "fade_band", "anime_speed",
      "out_scene_clip_disable", "anime_random_shift", "shadow_mode", "disable"};
  EXPECT_EQ(document.keys, spotKeys);

  // Without this the point light's keys would follow the spot light's in the same list.
  document.keys.clear();
  Owned<vrx::PointLight> point(new vrx::PointLight());
  EXPECT_TRUE(point->Load(document.Root()));
  const std::vector<std::string> pointKeys = {
      "radius", "intensity", "specular_intensity", "far_clip", "fade_time", "attenuation", "translucency", "b", "g",
      "r", "glossiness", "scatter_intensity", "scatter_anisotropy", "scatter_density", "chara_intensity",
      "radius_band", "fade_band", "anime_speed", "out_scene_clip_disable", "anime_random_shift", "disable"};
  EXPECT_EQ(document.keys, pointKeys);
}

TEST(LightTest, DirectionalLightsHaveNoFadeNorKeys) {
  Owned<vrx::DirectionalLight> light(new vrx::DirectionalLight());
  EXPECT_EQ(light->GetFade(), 1.0f);
  EXPECT_EQ(light->GetFarClip(), -1.0f);
  EXPECT_EQ(light->GetFadeTime(), 0.0f);
  // An empty handle is enough, as this kind of light reads nothing and reports false.
  EXPECT_FALSE(light->Load(vrx::JSON{}));
  EXPECT_EQ(light->GetType(), vrx::kLightDirectional);
}

TEST(LightTest, ACloneStartsFadedOut) {
  Owned<vrx::PointLight> light(new vrx::PointLight());
  light->radius = 3.0f;
  // Fade and activity are both moved off their starting values, so the clone's fade of 0 shows a
  // reset, while its radius and active flag show a copy.
  light->SetFade(1.0f);
  light->SetActive(true);
  Owned<vrx::Light> clone(light->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFade(), 0.0f);
  EXPECT_EQ(static_cast<vrx::PointLight*>(clone.get())->radius, 3.0f);
  EXPECT_TRUE(static_cast<vrx::PointLight*>(clone.get())->active);
}

TEST(LightListTest, ModelLightsJoinByIntensityAndKind) {
  // The light list reads only the attachments, so the instance needs no model.
  vrx::ModelInstance instance(nullptr, 0);
  struct Case {
    int kind;
    float intensity;
    bool enabled;
    bool disabled;
    bool added;
  };
  // The positions matter: the checks at the end pick the attached lights by their index in this
  // table.
  const Case cases[] = {
      {vrx::kLightPoint, 1e-6f, true, false, false},  // exactly 1e-6 is not above it
      {vrx::kLightPoint, 1.1e-6f, true, false, true},
      {vrx::kLightSpot, 1.0f, true, true, false},      // a disabled light stays out
      {vrx::kLightSpot, 1.0f, false, false, false},    // so does an attachment switched off
      {vrx::kLightSpot, 1.0f, true, false, true},
      {vrx::kLightDirectional, 1.0f, true, false, false},
  };
  int points = 0, spots = 0;
  for (const Case& c : cases) {
    auto* attached = new vrx::ModelLight();
    vrx::Light* light = nullptr;
    if (c.kind == vrx::kLightPoint) {
      auto* point = new vrx::PointLight();
      point->intensity = c.intensity;
      light = point;
    } else if (c.kind == vrx::kLightSpot) {
      auto* spot = new vrx::SpotLight();
      spot->intensity = c.intensity;
      light = spot;
    } else {
      light = new vrx::DirectionalLight();
    }
    light->SetDisabled(c.disabled);
    attached->light = light;
    attached->enabled = c.enabled;
    ASSERT_TRUE(instance.AddLight(attached));
    // Counts what the table says should join; a directional light has no list to join, so its case
    // must stay marked as not added.
    if (c.added) (c.kind == vrx::kLightPoint ? points : spots)++;
  }
  vrx::LightList list;
  list.AddModelLights(instance);
  EXPECT_EQ(list.pointLights.GetCount(), static_cast<uint64_t>(points));
  EXPECT_EQ(list.spotLights.GetCount(), static_cast<uint64_t>(spots));
  // Each case attached exactly one light, so index 1 is the point light just above the threshold
  // and index 4 the one spot light that qualifies.
  EXPECT_EQ(list.pointLights[0].light, instance.GetLights()[1]->light);
  EXPECT_EQ(list.spotLights[0].light, instance.GetLights()[4]->light);
}

TEST(LightListTest, SortByDepthPutsTheNearestFirst) {
  vrx::PointLight lights[3];
  // The negative depth is a light behind the eye; the sort uses the signed value, so it comes
  // before those in front.
  const float depths[3] = {30.0f, -5.0f, 10.0f};
  vrx::LightList list;
  for (int i = 0; i < 3; ++i) {
    lights[i].position = vmath::Vector3(0, 0, -depths[i]);  // the view looks along -z
    // Pushed with a depth of 0, so the depths checked below must have been worked out by
    // SortByDepth.
    list.pointLights.PushBack({&lights[i], 0.0f, 0});
  }
  vrx::SpotLight spots[2];
  spots[0].matrix.SetTranslation(vmath::Vector3(0, 0, -8));
  spots[1].matrix.SetTranslation(vmath::Vector3(0, 0, -2));
  list.AddSpotLight(&spots[0]);
  list.AddSpotLight(&spots[1]);
  // With an identity view, world z is view z, and the depth is simply -z: a spot at z = -8 has
  // depth 8.
  list.SortByDepth(vmath::Matrix4::Identity());
  ASSERT_EQ(list.pointLights.GetCount(), 3u);
  EXPECT_EQ(list.pointLights[0].depth, -5.0f);
  EXPECT_EQ(list.pointLights[1].depth, 10.0f);
  EXPECT_EQ(list.pointLights[2].depth, 30.0f);
  EXPECT_EQ(list.pointLights[0].light, &lights[1]);
  EXPECT_EQ(list.spotLights[0].light, &spots[1]);
  EXPECT_EQ(list.spotLights[1].depth, 8.0f);
  // Pins the entry size: an 8-byte pointer, a 4-byte depth and 4 bytes more.
  static_assert(sizeof(vrx::LightList::PointEntry) == 16 && sizeof(vrx::LightList::SpotEntry) == 16);
}

// A light placed at NaN has no depth: it goes last, and the others keep their order.
TEST(LightListTest, ALightOfNoDepthSortsLastAndLeavesTheOthersInOrder) {
  // Comparing with NaN is false both ways, so a plain less-than doesn't give a valid order for a
  // sort. The NaN sits among the others so that they have to move past it.
  const float depths[5] = {30.0f, NAN, -5.0f, 10.0f, 20.0f};
  vrx::PointLight lights[5];
  vrx::SpotLight spots[5];
  vrx::LightList list;
  for (int i = 0; i < 5; ++i) {
    lights[i].position = vmath::Vector3(0, 0, -depths[i]);
    list.pointLights.PushBack({&lights[i], 0.0f, 0});
    spots[i].matrix.SetTranslation(vmath::Vector3(0, 0, -depths[i]));
    list.AddSpotLight(&spots[i]);
  }
  list.SortByDepth(vmath::Matrix4::Identity());
  // Only four depths are compared, as NaN isn't equal even to itself; the last entry is identified
  // by its light instead.
  const float sorted[4] = {-5.0f, 10.0f, 20.0f, 30.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.pointLights[i].depth, sorted[i]) << i;
    EXPECT_EQ(list.spotLights[i].depth, sorted[i]) << i;
  }
  EXPECT_EQ(list.pointLights[4].light, &lights[1]);
  EXPECT_EQ(list.spotLights[4].light, &spots[1]);
}

TEST(LightListTest, ModelLightsFollowTheirNode) {
  vrx::ModelLight attached;
  auto* spot = new vrx::SpotLight();
  attached.light = spot;
  attached.offset = vmath::Vector3(0, 1, 0);
  // A quarter turn about z, in radians.
  attached.rotation = vmath::Vector3(0, 0, 1.5707964f);
  attached.Update(0.0f, vmath::Vector3(), true, 0.0f);  // no node: placed at the identity
  EXPECT_TRUE(spot->active);
  EXPECT_NEAR(spot->matrix.GetTranslation().y, 1.0f, 1e-6f);
  EXPECT_NEAR(spot->matrix.col[0].y, 1.0f, 1e-6f);  // x turned onto y
  EXPECT_EQ(spot->GetFade(), 1.0f);
  // The next update asks for inactive, which would clear the flag on an enabled light.
  spot->SetDisabled(true);
  attached.Update(0.0f, vmath::Vector3(), false, 0.0f);
  EXPECT_TRUE(spot->active);  // a disabled light is left alone
}

// By hand, for +x: red is 1 + 2 = 3 and blue is 3 * 0 - 1 = -1, cut to 0. The average is taken
// over six axis directions after this cut; without it red would average 1 instead of 7/6, and blue
// 0 instead of 4/6.
TEST(LightProbeTest, EvaluatesAndAveragesTheAxes) {
  vrx::LightProbeSH probe;
  probe.coefficients[0] = vmath::Vector4(1.0f, 0.5f, 0.0f, 0.0f);
  probe.coefficients[1] = vmath::Vector4(2.0f, 0.0f, 0.0f, 0.0f);  // x
  probe.coefficients[7] = vmath::Vector4(0.0f, 0.0f, 1.0f, 0.0f);  // 3z^2 - 1
  const vmath::Vector3 plusX = probe.Evaluate(vmath::Vector3(1, 0, 0));
  EXPECT_FLOAT_EQ(plusX.x, 3.0f);
  EXPECT_FLOAT_EQ(plusX.z, 0.0f);  // -1 clamped to 0
  const vmath::Vector3 minusX = probe.Evaluate(vmath::Vector3(-1, 0, 0));
  EXPECT_FLOAT_EQ(minusX.x, 0.0f);  // -1 clamped
  const vmath::Vector3 unnormalised = probe.Evaluate(vmath::Vector3(0, 0, 2));
  // The direction is used as given: 3 * 2 * 2 - 1 = 11, where a normalised one would give 2.
  EXPECT_FLOAT_EQ(unnormalised.z, 11.0f);
  // Red: 3, 0, 1, 1, 1, 1 -> 7/6; green 0.5 each; blue: 0, 0, 0, 0, 2, 2 -> 4/6.
  EXPECT_NEAR(probe.GetAverageLuminance(), 0.299f * 7.0f / 6.0f + 0.587f * 0.5f + 0.114f * 4.0f / 6.0f, 1e-5f);
}

}  // namespace

}  // namespace light_test
