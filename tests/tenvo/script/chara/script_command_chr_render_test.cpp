// The character group's render-value commands through the dispatch on bench charas: colour slots
// that multiply, additive slots that add, the attach tint and additive flags, alpha fades over
// every field chara, overlay fades reaching attach objects, the attach objects' own fades, and the
// light angles of a chara (radians), of the field and of an off-screen screen (degrees).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_color_layers.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace script_command_chr_render_test {
namespace {

using tenvo::chara::AttachObject;
using tenvo::chara::ColorLayerSet;
using tenvo::script::CommandChr;

constexpr uint32_t kTinted = 1;
constexpr uint32_t kOther = 2;
constexpr int kSecond = 60;  // bench frames
constexpr float kResetElevation = tenvo::graphics::SceneRenderer::kSunElevation;
constexpr float kResetAzimuth = tenvo::graphics::SceneRenderer::kSunAzimuth;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void ExpectVector(const vmath::Vector3& actual, float x, float y, float z) {
  EXPECT_NEAR(actual.x, x, 1e-5f);
  EXPECT_NEAR(actual.y, y, 1e-5f);
  EXPECT_NEAR(actual.z, z, 1e-5f);
}

class ChrRenderCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    WriteCharaModel("prop", {});
    Make({{.chrId = kTinted}, {.chrId = kOther}});
    Frames(1);
  }
  ColorLayerSet& Layers() { return Chara(kTinted).colorLayers; }
  vrx::Tween<vrx::Vector2>& FieldAngles() { return tenvo::fieldmap::Manager::GetInstance()->sceneRenderer.sunAngles; }
  // An attach object of the model "prop" loaded on the tinted chara, bound at its root when asked.
  AttachObject* LoadProp(int32_t id, bool bind) {
    Start(CommandChr::kAttachLoadModel, {std::to_string(kTinted), std::to_string(id), Quoted("prop"), "0"});
    if (bind) Start(CommandChr::kAttach, {std::to_string(kTinted), std::to_string(id), Quoted(""), Quoted("")});
    return Chara(kTinted).FindAttachObject(id);
  }
};

// Slots 0 and 1 at half darken to a quarter; a slot outside 0-3 (4, or -1 read unsigned) changes
// no slot but still sets or clears the tint flag.
TEST_F(ChrRenderCommandTest, ColourSlotsMultiplyAndAnyOtherSlotOnlyWritesTheTintFlag) {
  Start(CommandChr::kFadeColor, {"1", "0.5", "0.5", "0.5", "0", "0", "0", "0"});
  Start(CommandChr::kFadeColor, {"1", "0.5", "0.5", "0.5", "0", "0", "1", "0"});
  Frames(1);
  ExpectVector(Layers().tint, 0.25f, 0.25f, 0.25f);

  Start(CommandChr::kFadeColor, {"1", "0.0", "0.0", "0.0", "0", "0", "4", "1"});
  Frames(1);
  ExpectVector(Layers().tint, 0.25f, 0.25f, 0.25f);
  EXPECT_NE(Layers().flags & ColorLayerSet::kFlagTintAttachObjects, 0u);
  Start(CommandChr::kFadeColor, {"1", "0.0", "0.0", "0.0", "0", "0", "-1", "0"});
  Frames(1);
  ExpectVector(Layers().tint, 0.25f, 0.25f, 0.25f);
  EXPECT_EQ(Layers().flags & ColorLayerSet::kFlagTintAttachObjects, 0u);
  ExpectVector(Chara(kOther).colorLayers.tint, 1.0f, 1.0f, 1.0f);
}

// Red on slot 0 and blue on slot 1 add up to magenta; the levels of the active slots average; the
// last argument writes the attach additive flag, whatever the slot.
TEST_F(ChrRenderCommandTest, AdditiveSlotsSumTheirColoursAndAverageTheirLevels) {
  Start(CommandChr::kFadeAddColor, {"1", "1.0", "0.0", "0.0", "0", "0", "0", "1"});
  Start(CommandChr::kFadeAddColor, {"1", "0.0", "0.0", "1.0", "0", "0", "1", "1"});
  Start(CommandChr::kFadeAddLevel, {"1", "4.0", "0", "0", "0", "1"});
  Frames(1);
  ExpectVector(Layers().mixedColor, 1.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(Layers().mixedWeight, 3.0f);
  EXPECT_NE(Layers().flags & ColorLayerSet::kFlagMixedAttachObjects, 0u);

  Start(CommandChr::kFadeAddColor, {"1", "0.0", "1.0", "0.0", "0", "0", "4", "0"});
  Start(CommandChr::kFadeAddLevel, {"1", "9.0", "0", "0", "-1", "0"});
  Frames(1);
  ExpectVector(Layers().mixedColor, 1.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(Layers().mixedWeight, 3.0f);
  EXPECT_EQ(Layers().flags & ColorLayerSet::kFlagMixedAttachObjects, 0u);
}

// Group 0xFFFC fades every field chara: half way at half a second, out after one.
TEST_F(ChrRenderCommandTest, AlphaOnEveryCharaFadesThemOutOverTheTime) {
  Start(CommandChr::kFadeAlpha, {"65532", "0.0", "1.0", "0"});
  Frames(kSecond / 2);
  for (const uint32_t id : {kTinted, kOther}) EXPECT_NEAR(Chara(id).colorLayers.alphaTween.current, 0.5f, 0.02f);
  Frames(kSecond / 2 + 1);
  for (const uint32_t id : {kTinted, kOther}) EXPECT_FLOAT_EQ(Chara(id).colorLayers.alphaTween.current, 0.0f);

  Start(CommandChr::kFadeAlpha, {"2", "1.0", "0", "0"});  // one chara, at once
  EXPECT_FLOAT_EQ(Chara(kOther).colorLayers.alphaTween.current, 1.0f);
  EXPECT_FLOAT_EQ(Chara(kTinted).colorLayers.alphaTween.current, 0.0f);
}

// The chara's overlay fade reaches its bound objects and marks them; one bound later starts from
// the chara's fade as it stands then.
TEST_F(ChrRenderCommandTest, OverlayReachesAttachObjectsAndLaterOnesStartFromTheCharasFade) {
  AttachObject* early = LoadProp(3, true);
  ASSERT_NE(early, nullptr);
  early->materialFlagsDirty = false;
  Start(CommandChr::kFadeOverlay, {"1", "1.0", "1.0", "0"});
  EXPECT_TRUE(early->materialFlagsDirty);
  EXPECT_FLOAT_EQ(early->paramATween.target, 1.0f);
  Frames(kSecond / 2);
  EXPECT_NEAR(early->paramATween.current, 0.5f, 0.02f);
  EXPECT_NEAR(early->paramATween.current, Chara(kTinted).materialTweenA.current, 1e-5f);

  AttachObject* late = LoadProp(4, true);
  ASSERT_NE(late, nullptr);
  EXPECT_NEAR(late->paramATween.current, Chara(kTinted).materialTweenA.current, 1e-5f);
  Frames(kSecond / 2 + 1);
  EXPECT_FLOAT_EQ(late->paramATween.current, 1.0f);

  Start(CommandChr::kFadeShaderParam, {"1", "0.75", "0", "0"});
  EXPECT_FLOAT_EQ(Chara(kTinted).materialTweenB.current, 0.75f);
}

// Each attach fade writes its own value of the object the id names; a missing id changes nothing.
TEST_F(ChrRenderCommandTest, AttachFadesWriteTheNamedObjectsOwnValues) {
  AttachObject* prop = LoadProp(3, true);
  ASSERT_NE(prop, nullptr);
  Start(CommandChr::kAttachFadeColor, {"1", "3", "0.1", "0.2", "0.3", "0", "0"});
  Start(CommandChr::kAttachFadeAddColor, {"1", "3", "0.4", "0.5", "0.6", "0", "0"});
  Start(CommandChr::kAttachFadeAlpha, {"1", "3", "0.25", "0", "0"});
  Start(CommandChr::kAttachFadeAddLevel, {"1", "3", "3.5", "0", "0"});
  prop->materialFlagsDirty = false;
  Start(CommandChr::kAttachFadeOverlay, {"1", "3", "0.8", "0", "0"});
  ExpectVector(prop->colorTween.current, 0.1f, 0.2f, 0.3f);
  ExpectVector(prop->layerColorTween.current, 0.4f, 0.5f, 0.6f);
  EXPECT_FLOAT_EQ(prop->alphaTween.current, 0.25f);
  EXPECT_FLOAT_EQ(prop->paramWTween.current, 3.5f);
  EXPECT_FLOAT_EQ(prop->paramATween.current, 0.8f);
  EXPECT_TRUE(prop->materialFlagsDirty);
  EXPECT_FLOAT_EQ(Chara(kTinted).materialTweenA.current, 0.0f);

  Start(CommandChr::kAttachFadeAlpha, {"1", "9", "0.0", "0", "0"});
  EXPECT_FLOAT_EQ(prop->alphaTween.current, 0.25f);
}

// On a chara the angles are radians and the reset brings 0 with easing 3; on CHR_NULL with screen
// -1 they are degrees for the field, and 55 and 320 faded in end where the reset puts them.
TEST_F(ChrRenderCommandTest, LightAnglesAreRadiansOnACharaAndDegreesOnTheField) {
  Start(CommandChr::kSetLightAngle, {"1", "55", "320", "0", "0", "-1"});
  const vrx::Tween<vrx::Vector2>& chara = Chara(kTinted).materialDirectionAngles;
  EXPECT_FLOAT_EQ(chara.current.x, 55.0f);
  EXPECT_FLOAT_EQ(chara.current.y, 320.0f);
  Start(CommandChr::kResetLightAngle, {"1", "-1"});
  EXPECT_FLOAT_EQ(chara.current.x, 0.0f);
  EXPECT_FLOAT_EQ(chara.target.y, 0.0f);
  EXPECT_EQ(chara.easing, vrx::kEasingCosineInOut);

  Start(CommandChr::kSetLightAngle, {"65535", "10", "20", "0", "2", "-1"});
  EXPECT_NEAR(FieldAngles().current.x, 0.17453292f, 1e-6f);
  Start(CommandChr::kSetLightAngle, {"65535", "55", "320", "1.0", "0", "-1"});
  Frames(kSecond + 1);
  const vrx::Tween<vrx::Vector2> faded = FieldAngles();
  Start(CommandChr::kResetLightAngle, {"65535", "-1"});
  const vrx::Tween<vrx::Vector2>& reset = FieldAngles();
  EXPECT_FLOAT_EQ(reset.current.x, kResetElevation);
  EXPECT_FLOAT_EQ(reset.current.y, kResetAzimuth);
  EXPECT_EQ(reset.easing, vrx::kEasingLinear);
  EXPECT_NEAR(faded.current.x, reset.current.x, 1e-5f);
  EXPECT_NEAR(faded.current.y, reset.current.y, 1e-5f);
  EXPECT_TRUE(faded.IsFinished());
  EXPECT_FLOAT_EQ(Chara(kTinted).materialDirectionAngles.current.x, 0.0f);
}

// CHR_NULL without a screen addresses off-screen screen 0 in degrees and leaves the field alone;
// the reset puts an in-use screen back on 55 and 320.
TEST_F(ChrRenderCommandTest, LightAnglesWithoutAScreenGoToOffScreenScreenZero) {
  test::DX11TestDevice device;  // a screen's target and constants need one
  ASSERT_EQ(device.Initialize(), 0);
  auto offScreen = std::make_unique<tenvo::graphics::OffScreenRenderer>();
  tenvo::graphics::OffScreenRenderer::SetInstance(offScreen.get());
  ASSERT_EQ(offScreen->CreateScreen(64, 64, tenvo::graphics::OffScreenRenderer::kAnySlot), 0);
  const tenvo::graphics::OffScreenRenderer::Screen& screen = *offScreen->GetScreen(0);

  Start(CommandChr::kSetLightAngle, {"65535", "90", "180", "0", "0"});
  EXPECT_NEAR(screen.lightAngle.current.x, 1.5707963f, 1e-5f);
  EXPECT_NEAR(screen.lightAngle.current.y, 3.1415927f, 1e-5f);
  EXPECT_FLOAT_EQ(FieldAngles().current.x, kResetElevation);
  Start(CommandChr::kResetLightAngle, {"65535"});
  EXPECT_FLOAT_EQ(screen.lightAngle.current.x, kResetElevation);
  EXPECT_FLOAT_EQ(screen.lightAngle.current.y, kResetAzimuth);
  Start(CommandChr::kResetLightAngle, {"65535", "8"});  // no such screen: ignored

  tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
  offScreen.reset();
  device.StopReleaseThread(false);
}

}  // namespace
}  // namespace script_command_chr_render_test
