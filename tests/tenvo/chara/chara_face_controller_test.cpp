// The face controller over a chara whose model holds the eyeball, eyebrow and mouth pose clips:
// poses become clip weights (blend shares, the next mouth pose, instant switches, frozen and
// scaled weights), face strings reach the parts, automatic commands come from the face table,
// lip sync waits for a voice, the eyes follow a look direction and the cheek takes six textures.
#include "chara/body/chara_face_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "chara/model/chara_shared_resources.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/animation/animation_curve.h"
#include "core/audio/engine/audio.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_value.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_random.h"
#include "datatable/manager/datatable_manager.h"
#include "support/audio_test_engine.h"

namespace chara_face_controller_test {
namespace {

using chara_test::Row;
using tenvo::chara::FaceController;

constexpr uint16_t kChara = 5;
constexpr uint16_t kAny = 0xFFFF;

class FaceControllerTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    auto face = [](uint16_t chr, const char* key, const char* command) {
      return Row().U16(0, chr).Str(8, key).Str(16, command);
    };
    std::vector<Row> mouths;
    for (uint16_t k = 0; k < 8; ++k) mouths.push_back(Row().U16(0, static_cast<uint16_t>(k * 2)));
    LoadSections(tenvo::datatable::kHolderFaceAnime,
                 {
                     {"FaceAnimeData",
                      24,
                      {face(kAny, "autoE1", "3,"), face(kAny, "autoM1", "12#1x"), face(kChara, "autoM2", "45")},
                      {}},
                     {"EyePresetData", 6, {Row().U16(0, kAny).U8(2, 3).U8(3, 4).U8(4, 2).U8(5, 1)}, {}},
                     {"EyeScaleData", 8, {Row().U16(0, kAny).U8(2, 1).F32(4, 1.25f)}, {}},
                     {"EyeAttachData",
                      32,
                      {Row().U8(0, 2).U8(1, 0).U16(2, 201).U16Array(8, 16, {202}).Str(24, "FxOn"),
                       Row().U8(0, 0xFF).U8(1, 0).U16(2, 0xFFFF).U16Array(8, 16, {201}).Str(24, "")},
                      {}},
                     {"EyeModifyAttachData",
                      32,
                      {Row().U8(0, 1).U8(1, 0).U16(2, 205).U16Array(8, 16, {}).Str(24, "Missing"),
                       Row().U8(0, 0).U8(1, 0).U16(2, 0xFFFF).U16Array(8, 16, {}).Str(24, "")},
                      {}},
                     {"MouthPatternMap", 2, mouths, {}},
                 });
    GiveFaceClips(actor_);
    face_ = std::make_unique<FaceController>(&actor_, nullptr);
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
  }
  void TearDown() override {
    vrx::audio::Audio::SetInstance(nullptr);
    face_.reset();
    CharaFixture::TearDown();
  }

  // A model with the eyeball, eyelid, left eyebrow and mouth pose clips, and four of the right
  // eyebrow's.
  void GiveFaceClips(tenvo::chara::Actor& actor) {
    actor.chrId = kChara;
    actor.modelInstance = new vrx::ModelInstance(nullptr, 0);
    vrx::ModelAnimation* animation = actor.modelInstance->GetAnimation();
    pose_.startTime = 0.0f;
    pose_.endTime = 1.0f;
    auto add = [&](const std::string& prefix, int first, int last) {
      for (int n = first; n <= last; ++n) {
        ASSERT_GE(animation->AddClip((prefix + "_" + std::to_string(n)).c_str(), &pose_, actor.modelInstance, -1, -1),
                  0);
      }
    };
    add("EyeBall", 10, 19);
    add("EyeLideL", 30, 42);
    add("EyeLideR", 70, 82);
    add("EyeBrowL", 110, 118);
    add("Mouse", 0, 7);
    add("EyeBrowR", 130, 133);
  }

  FaceController::PartController& Part(int32_t type) { return *face_->parts[type]; }
  // The clip of a part's pose, null when it has none.
  const vrx::ModelAnimation::Clip* Clip(int32_t type, int32_t pose) {
    const FaceController::PartController& part = Part(type);
    if (pose < 0 || static_cast<uint32_t>(pose) >= part.clipCount) return nullptr;
    return actor_.modelInstance->GetAnimation()->GetClip(part.clips[pose]);
  }
  // The weight a pose's clip is heading to; -1 when it does not play.
  float Target(int32_t type, int32_t pose) {
    const vrx::ModelAnimation::Clip* clip = Clip(type, pose);
    return clip != nullptr && clip->isPlaying ? clip->weight.target : -1.0f;
  }
  // Runs the part's command for one step.
  void StepOnce(int32_t type, float dt = 0.0f) { Part(type).Update(dt); }

  vrx::AnimationCurveSet pose_;
  tenvo::chara::Actor actor_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = new test::AudioTestEngine();
  std::unique_ptr<FaceController> face_;
};

TEST_F(FaceControllerTest, PartsFindTheirPoseClipsByName) {
  EXPECT_EQ(Part(tenvo::chara::kFaceEyeBall).clipCount, 10u);
  EXPECT_EQ(Part(tenvo::chara::kFaceEyelidLeft).clipCount, 13u);
  EXPECT_EQ(Part(tenvo::chara::kFaceMouth).clipCount, 8u);
  EXPECT_EQ(Part(tenvo::chara::kFaceEyeScale).clipCount, 0u);
  // Missing clips without face-model curves stay -1.
  EXPECT_GE(Part(tenvo::chara::kFaceEyebrowRight).clips[3], 0);
  EXPECT_EQ(Part(tenvo::chara::kFaceEyebrowRight).clips[4], -1);
  EXPECT_EQ(Part(tenvo::chara::kFaceEyeBall).GetPoseCount(), 10);
  EXPECT_EQ(Part(tenvo::chara::kFaceCheek).GetPoseCount(), 6);
  EXPECT_EQ(Part(tenvo::chara::kFaceEyePreset).GetPoseCount(), 1);
}

TEST_F(FaceControllerTest, BlendSharesSplitThePoseAndTheNextMouthPose) {
  using tenvo::chara::kFaceEyebrowLeft;
  using tenvo::chara::kFaceEyebrowRight;
  using tenvo::chara::kFaceMouth;
  face_->OnFaceCode('G', "5+3,", false);
  StepOnce(kFaceEyebrowLeft);
  EXPECT_FLOAT_EQ(Target(kFaceEyebrowLeft, 5), 0.7f);
  EXPECT_FLOAT_EQ(Clip(kFaceEyebrowLeft, 5)->weight.current, 0.7f);  // no interpolation: at once
  EXPECT_EQ(Target(kFaceEyebrowLeft, 6), -1.0f);  // only the mouth gives the next pose a share
  // The idle right eyebrow follows; its missing clip is skipped.
  EXPECT_EQ(Part(kFaceEyebrowRight).pose, 5);

  face_->OnFaceCode('M', "5+3,", false);
  StepOnce(kFaceMouth);
  EXPECT_FLOAT_EQ(Target(kFaceMouth, 5), 0.7f);
  EXPECT_FLOAT_EQ(Target(kFaceMouth, 6), 0.3f);

  // With interpolation the weights blend over 0.1 / speed.
  face_->OnFaceCode('M', "#200s2", false);
  StepOnce(kFaceMouth);
  EXPECT_FLOAT_EQ(Target(kFaceMouth, 2), 1.0f);
  EXPECT_FLOAT_EQ(Clip(kFaceMouth, 2)->weight.duration, 0.05f);
  EXPECT_FLOAT_EQ(Target(kFaceMouth, 5), 0.0f);
}

TEST_F(FaceControllerTest, WeightModesFreezeOrScaleTheWeights) {
  using tenvo::chara::kFaceEyeBall;
  using tenvo::chara::kFaceMouth;
  face_->OnFaceCode('M', "#0c4,", false);
  StepOnce(kFaceMouth);
  EXPECT_EQ(Target(kFaceMouth, 4), -1.0f);  // frozen: no clip starts
  face_->OnFaceCode('M', "#1c4+3,", false);
  StepOnce(kFaceMouth);
  EXPECT_FLOAT_EQ(Target(kFaceMouth, 4), 7000.0f);
  EXPECT_FLOAT_EQ(Target(kFaceMouth, 5), 3000.0f);
  // An eyeball pose at eye weight 2 scales past the cap.
  face_->OnFaceCode('B', "#200e#1c3,", false);
  StepOnce(kFaceEyeBall);
  EXPECT_FLOAT_EQ(Target(kFaceEyeBall, 3), 10000.0f);
  // A kept weight mode survives a new command.
  face_->OnFaceCode('M', "#0c#1C", false);
  StepOnce(kFaceMouth);
  Part(kFaceMouth).SetCommand("6,");
  StepOnce(kFaceMouth);
  EXPECT_EQ(Target(kFaceMouth, 6), -1.0f);
  Part(kFaceMouth).SetClipWeight(6, 1.0f, 0.0f);
  EXPECT_EQ(Target(kFaceMouth, 6), -1.0f);
}

TEST_F(FaceControllerTest, FaceStringsAndAutomaticCommands) {
  using tenvo::chara::kFaceEyebrowLeft;
  using tenvo::chara::kFaceEyelidLeft;
  using tenvo::chara::kFaceEyePreset;
  using tenvo::chara::kFaceMouth;
  Part(kFaceEyelidLeft).SetCommand("1");
  Part(kFaceEyebrowLeft).SetCommand("1");
  const char* text = "#E_1#M_1Hello";
  const char* rest = vrx::ui::TextTagParser::ParseHeadTags(text, face_->onFaceCode);
  EXPECT_STREQ(rest, "Hello");
  EXPECT_STREQ(Part(kFaceEyePreset).command.CStr(), "[autoE1]");
  EXPECT_STREQ(Part(kFaceMouth).command.CStr(), "[autoM1]");
  EXPECT_TRUE(Part(kFaceEyelidLeft).command.IsEmpty());
  EXPECT_TRUE(Part(kFaceEyebrowLeft).command.IsEmpty());

  // The eye preset loads its command from the table and shows preset 3: eyelid 4, eyebrow 2,
  // eye scale preset 1.
  StepOnce(kFaceEyePreset);
  EXPECT_STREQ(Part(kFaceEyePreset).command.CStr(), "3,");
  EXPECT_TRUE(Part(kFaceEyePreset).autoMode);
  StepOnce(kFaceEyePreset, 0.1f);
  EXPECT_EQ(Part(kFaceEyelidLeft).pose, 4);
  EXPECT_FLOAT_EQ(Target(kFaceEyelidLeft, 4), 1.0f);
  EXPECT_EQ(Part(kFaceEyebrowLeft).pose, 2);
  EXPECT_FLOAT_EQ(face_->eyeScaleTween.target, 1.25f);

  // Without lip sync the mouth shows the still pose of its code.
  StepOnce(kFaceMouth);
  EXPECT_STREQ(Part(kFaceMouth).command.CStr(), "1");
  EXPECT_EQ(Part(kFaceMouth).codeChar, '1');

  // A key the table lacks is logged and tried again at the next step.
  face_->OnFaceCode('L', "[autoL9]", false);
  StepOnce(kFaceEyelidLeft);
  StepOnce(kFaceEyelidLeft, 0.1f);
  const std::string message = "フェイスコマンドが不正。autoL9 が見つかりません(chrid = 5)";
  const std::string log = Log();
  const size_t first = log.find(message);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(message, first + 1), std::string::npos) << log;

  // A mouth command too short for a code character leaves the mouth idle.
  face_->OnFaceCode('M', "[ab]", false);
  StepOnce(kFaceMouth);
  EXPECT_EQ(Part(kFaceMouth).codeChar, 0);
  EXPECT_TRUE(Part(kFaceMouth).IsIdle());
}

TEST_F(FaceControllerTest, LipSyncWaitsForTheVoiceUnlessItMayStart) {
  using tenvo::chara::kFaceMouth;
  FaceController::PartController& mouth = Part(kFaceMouth);
  mouth.SetAutoCommand('1');
  StepOnce(kFaceMouth);
  actor_.voiceHandles[0] = 3;
  engine_->voiceLevels[kChara] = 0.01f;  // -40 dB
  face_->BeginLipSync();
  EXPECT_STREQ(mouth.command.CStr(), "12#1x");
  face_->lipSyncStart = false;
  for (int frame = 0; frame < 10; ++frame) mouth.Update(0.1f);
  EXPECT_EQ(mouth.player.lastStep, -1);  // silent: not a step
  engine_->voiceLevels[kChara] = 0.2f;  // -14 dB
  mouth.Update(0.1f);
  EXPECT_EQ(mouth.player.lastStep, 1);
  EXPECT_EQ(mouth.pose, 1);

  // Allowed to start, the mouth takes its first step in silence, at double speed.
  mouth.SetAutoCommand('1');
  StepOnce(kFaceMouth);
  face_->BeginLipSync();
  engine_->voiceLevels[kChara] = 0.0f;
  mouth.Update(0.05f);
  EXPECT_EQ(mouth.player.lastStep, 1);
  EXPECT_FALSE(face_->lipSyncStart);

  // The end of the voice brings back the still pose of the code.
  face_->EndLipSync();
  EXPECT_STREQ(mouth.command.CStr(), "[autoM1]");
}

// The default expression idles every part, holds the eye scale where it is, ends jitter and lip
// sync and puts the mouth back on the still pose of its code.
TEST_F(FaceControllerTest, TheDefaultFaceIdlesThePartsAndKeepsTheMouthCode) {
  using tenvo::chara::kFaceMouth;
  FaceController::PartController& mouth = Part(kFaceMouth);
  mouth.SetAutoCommand('2');
  StepOnce(kFaceMouth);
  face_->BeginLipSync();
  EXPECT_STREQ(mouth.command.CStr(), "45");
  face_->OnFaceCode('L', "1234", false);
  face_->OnFaceCode('G', "5", false);
  face_->OnFaceCode('S', "1", false);
  StepOnce(tenvo::chara::kFaceEyeScale);
  face_->eyeScaleTween.Update(0.05f);
  const float held = face_->eyeScaleTween.current;
  ASSERT_GT(held, 1.0f);
  ASSERT_LT(held, 1.25f);
  face_->jitterAmplitude = vrx::Vector2(0.01f, 0.02f);
  face_->jitterInterval = vrx::Vector2(0.5f, 1.0f);

  face_->SetDefaultFace();
  for (int32_t type = 0; type < tenvo::chara::kFacePartCount; ++type) {
    if (type != kFaceMouth) {
      EXPECT_TRUE(Part(type).command.IsEmpty()) << type;
    }
  }
  EXPECT_STREQ(mouth.command.CStr(), "[autoM2]");
  EXPECT_FALSE(face_->lipSync);
  EXPECT_FALSE(face_->lipSyncStart);
  EXPECT_EQ(face_->jitterAmplitude.x, 0.0f);
  EXPECT_EQ(face_->jitterAmplitude.y, 0.0f);
  EXPECT_EQ(face_->jitterInterval.y, 0.0f);
  face_->eyeScaleTween.Update(0.1f);
  EXPECT_FLOAT_EQ(face_->eyeScaleTween.current, held);
  StepOnce(kFaceMouth);
  EXPECT_STREQ(mouth.command.CStr(), "2");
}

TEST_F(FaceControllerTest, EyesFollowTheLookDirection) {
  using tenvo::chara::kFaceEyeBall;
  face_->OnFaceCode('B', "", true);
  EXPECT_STREQ(Part(kFaceEyeBall).command.CStr(), "[autoB0]");
  EXPECT_TRUE(Part(kFaceEyeBall).autoMode);
  face_->ApplyEyeLook(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(Target(kFaceEyeBall, 0), 1.0f);
  for (int pose = 1; pose < 10; ++pose) EXPECT_LE(Target(kFaceEyeBall, pose), 0.0f) << pose;

  // Halfway between the first two sectors, at strength 0.6.
  const float angle = 7.0f * 3.14159265f / 8.0f;
  face_->ApplyEyeLook(0.6f * std::sin(angle), 0.6f * -std::cos(angle));
  EXPECT_NEAR(Target(kFaceEyeBall, 0), 0.4f, 1e-5f);
  EXPECT_NEAR(Target(kFaceEyeBall, 1), 0.3f, 1e-5f);
  EXPECT_NEAR(Target(kFaceEyeBall, 2), 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(Target(kFaceEyeBall, 3), -1.0f);

  // An instant change applies at once and the blend time comes back.
  face_->eyeBlendTime = 0.0f;
  face_->ApplyEyeLook(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(Clip(kFaceEyeBall, 0)->weight.current, 1.0f);
  EXPECT_FLOAT_EQ(face_->eyeBlendTime, 0.1f);
}

TEST_F(FaceControllerTest, CheekTakesSixTexturesAndHighlightsShowOrHide) {
  using tenvo::chara::kFaceCheek;
  using tenvo::chara::kFaceHighlight;
  face_->OnFaceCode('H', "6", false);
  StepOnce(kFaceCheek);
  EXPECT_EQ(face_->cheek, 0);
  EXPECT_EQ(actor_.partSetDirty & 0x10u, 0u);
  face_->OnFaceCode('H', "3", false);
  StepOnce(kFaceCheek);
  EXPECT_EQ(face_->cheek, 3);
  EXPECT_EQ(actor_.partSetDirty & 0x10u, 0x10u);

  face_->OnFaceCode('P', "1", false);
  StepOnce(kFaceHighlight);
  EXPECT_EQ(face_->highlightVisibility, 0.0f);
  face_->OnFaceCode('P', "0", false);
  StepOnce(kFaceHighlight);
  EXPECT_EQ(face_->highlightVisibility, 1.0f);
}

TEST_F(FaceControllerTest, ASubCharaCopiesTheFace) {
  using tenvo::chara::kFaceEyeBall;
  using tenvo::chara::kFaceMouth;
  tenvo::chara::Actor subActor;
  GiveFaceClips(subActor);
  FaceController sub(&subActor, nullptr);
  face_->OnFaceCode('M', "3+4,", false);
  StepOnce(kFaceMouth);
  face_->OnFaceCode('H', "2", false);
  StepOnce(tenvo::chara::kFaceCheek);
  face_->OnFaceCode('B', "", true);  // the owner's eyes follow its look
  face_->eyeScaleTween.Start(1.5f, 0.1f, 0);
  face_->eyeScaleTween.Update(0.05f);

  sub.CopyFrom(*face_);
  const vrx::ModelAnimation* animation = subActor.modelInstance->GetAnimation();
  const FaceController::PartController& mouth = *sub.parts[kFaceMouth];
  EXPECT_TRUE(animation->GetClip(mouth.clips[3])->isPlaying);
  EXPECT_FLOAT_EQ(animation->GetClip(mouth.clips[3])->weight.current, 0.6f);
  EXPECT_FLOAT_EQ(animation->GetClip(mouth.clips[4])->weight.current, 0.4f);
  EXPECT_FALSE(animation->GetClip(mouth.clips[5])->isPlaying);
  const FaceController::PartController& eyes = *sub.parts[kFaceEyeBall];
  EXPECT_FLOAT_EQ(animation->GetClip(eyes.clips[0])->weight.target, 1.0f);
  EXPECT_FLOAT_EQ(sub.eyeScaleTween.current, 1.25f);
  EXPECT_FLOAT_EQ(sub.eyeScaleTween.target, 1.25f);
  EXPECT_EQ(sub.cheek, 2);
  EXPECT_EQ(subActor.partSetDirty & 0x10u, 0x10u);
}

struct FaceScriptCall {
  const tenvo::chara::Actor* owner = nullptr;
  uint32_t index = 0;
  uint32_t argument = 0;
  int calls = 0;
};
FaceScriptCall gFaceCall;
// Stands for the script that defines "FxOn"; never read.
int gFaceScript = 0;

// Eyelid and eye-modifier poses swap the attach objects the face table names; the face's effect
// models come from the shared chara resources, and the sub chara copies their offset and colour.
TEST_F(FaceControllerTest, EyelidAndModifierPosesSwapTheFaceAttachObjects) {
  WriteCharaModel("fx_body", {});
  WriteCharaModel("fx_model", {});
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  auto holdFace = [cache](tenvo::chara::Actor& chara) {
    chara.chrId = kChara;
    chara.modelResource = cache->LoadModel("fx_body", 0);
    chara.modelInstance = new vrx::ModelInstance(chara.modelResource, 0);
  };
  tenvo::chara::SharedCharaResources shared;
  shared.effectModels[1] = cache->LoadModel("fx_model", 0);
  shared.effectModels[2] = cache->LoadModel("fx_model", 0);
  shared.effectModels[5] = cache->LoadModel("fx_model", 0);
  tenvo::chara::InstallSharedCharaResources(&shared);
  tenvo::chara::ScriptLink link;
  link.findFunction = [](const char* name, const tenvo::script::Thread*, uint32_t* index) {
    *index = 3;
    return std::string(name) == "FxOn" ? reinterpret_cast<vrx::script::Script*>(&gFaceScript) : nullptr;
  };
  link.callSync = [](tenvo::chara::Actor* owner, vrx::script::Script*, uint32_t index, const uint32_t* arguments,
                     uint32_t count) {
    gFaceCall.owner = owner;
    gFaceCall.index = index;
    gFaceCall.argument = count == 1 ? arguments[0] : 0;
    ++gFaceCall.calls;
    return true;
  };
  tenvo::chara::InstallScriptLink(&link);
  gFaceCall = {};
  {
    tenvo::chara::Actor chara;
    holdFace(chara);
    FaceController face(&chara, nullptr);
    ASSERT_NE(chara.AddAttachObject(202, shared.effectModels[2]), nullptr);
    ASSERT_TRUE(chara.AttachToNode(202, "", "", false));

    face.parts[tenvo::chara::kFaceEyelidLeft]->SetPose(2, 0.0f);
    tenvo::chara::AttachObject* effect = chara.FindAttachObject(201);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->model, shared.effectModels[1]);
    EXPECT_EQ(chara.FindAttachObject(202)->binding, nullptr);  // taken off by the row
    EXPECT_EQ(gFaceCall.calls, 1);
    EXPECT_EQ(gFaceCall.owner, &chara);
    EXPECT_EQ(gFaceCall.index, 3u);
    EXPECT_EQ(gFaceCall.argument, vrx::script::Value::FromInt(201).GetWord());
    // The same pose again changes nothing; another pose takes the row of any pose.
    face.parts[tenvo::chara::kFaceEyelidLeft]->SetPose(2, 0.0f);
    EXPECT_EQ(gFaceCall.calls, 1);
    ASSERT_TRUE(chara.AttachToNode(201, "", "", false));
    face.parts[tenvo::chara::kFaceEyelidLeft]->SetPose(6, 0.0f);
    EXPECT_EQ(effect->binding, nullptr);
    EXPECT_EQ(gFaceCall.calls, 1);

    // A function no script has: logged, and the object made for it stays.
    capture_.Clear();
    face.parts[tenvo::chara::kFaceModifyLeft]->SetPose(1, 0.0f);
    EXPECT_NE(Log().find("スクリプト関数名が不正 (Missing)"), std::string::npos);
    EXPECT_NE(chara.FindAttachObject(205), nullptr);
    EXPECT_EQ(gFaceCall.calls, 1);

    tenvo::chara::Actor double_;
    holdFace(double_);
    FaceController sub(&double_, nullptr);
    ASSERT_NE(double_.AddAttachObject(201, shared.effectModels[1]), nullptr);
    effect->offsetMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.25f, 0.0f));
    effect->colorTween.Start(vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0);
    effect->colorTween.Update(0.5f);
    sub.CopyFrom(face);
    const tenvo::chara::AttachObject* copy = double_.FindAttachObject(201);
    EXPECT_FLOAT_EQ(copy->offsetMatrix.GetTranslation().y, 0.25f);
    EXPECT_FLOAT_EQ(copy->colorTween.current.x, 0.5f);
    EXPECT_FLOAT_EQ(copy->colorTween.target.x, 0.5f);
    EXPECT_EQ(copy->colorTween.duration, 0.0f);
  }
  tenvo::chara::InstallScriptLink(nullptr);
  tenvo::chara::InstallSharedCharaResources(nullptr);
  for (vrx::Model*& model : shared.effectModels) {
    if (model != nullptr) cache->Release(model);
    model = nullptr;
  }
}

// The shared hash draw of counter value n.
double Draw(uint32_t n) {
  const double hashed = std::fabs(std::sin(static_cast<double>(n % 10000) * 0.1 * 12.9898)) * 43758.547;
  return hashed - std::floor(hashed);
}

TEST_F(FaceControllerTest, EyesScaleAndJitterAroundTheirParent) {
  vrx::DAGNode head;
  vrx::DAGNode eye;
  vrx::DAGNode highlight;
  head.AddChild(&eye);
  head.AddChild(&highlight);
  head.transform.worldMatrix.col[3] = vmath::Vector4(1.0f, 2.0f, 3.0f, 1.0f);
  face_->eyeNodes[0] = &eye;
  face_->eyeNodeCount = 1;
  face_->highlightNodes[0] = &highlight;
  face_->highlightNodeCount = 1;
  face_->eyeScaleTween.Set(1.5f);

  // Still eyes take the scale at their parent's origin.
  face_->UpdateEyes(0.1f);
  EXPECT_FLOAT_EQ(eye.transform.scale.x, 1.5f);
  EXPECT_FLOAT_EQ(eye.transform.worldMatrix.col[3].x, 1.0f);
  EXPECT_FLOAT_EQ(highlight.transform.scale.y, 1.5f);

  // A jitter move: duration, then y and x offsets, from three draws.
  face_->jitterAmplitude = vrx::Vector2(0.1f, 0.2f);
  face_->jitterInterval = vrx::Vector2(0.5f, 1.0f);
  vrx::SetHashRandomCounter(40);
  face_->UpdateEyes(2.0f);  // past the longest move
  EXPECT_EQ(vrx::GetHashRandomCounter(), 43u);
  EXPECT_NEAR(face_->jitterTween.duration, Draw(41) * 0.5 + 0.5, 1e-5);
  const double y = Draw(42) * 0.4 - 0.2;
  const double x = Draw(43) * 0.2 - 0.1;
  EXPECT_NEAR(eye.transform.worldMatrix.col[3].x, 1.0 + x, 1e-5);
  EXPECT_NEAR(eye.transform.worldMatrix.col[3].y, 2.0 + y, 1e-5);
  EXPECT_NEAR(eye.transform.worldMatrix.col[3].z, 3.0, 1e-5);

  // Hidden highlights scale to nothing; other eye modes leave the eyes alone.
  face_->highlightVisibility = 0.0f;
  face_->eyeMode = 0;
  face_->eyeScaleTween.Set(2.0f);
  face_->UpdateEyes(0.1f);
  EXPECT_FLOAT_EQ(highlight.transform.scale.x, 0.0f);
  EXPECT_FLOAT_EQ(eye.transform.scale.x, 1.5f);
  EXPECT_EQ(vrx::GetHashRandomCounter(), 43u);
}

}  // namespace
}  // namespace chara_face_controller_test
