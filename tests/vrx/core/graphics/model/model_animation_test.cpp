// Model animation: binding clips to node values and material parameters (channel sharing and
// reuse, range and node filters, material filters), finding clips, and one frame of playback and
// mixing (weights, rotations, the lone fade-in, additive clips over a base pose, time keeping).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/model/model_animation.h"
#include "core/animation/animation_curve.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_instance.h"
#include "core/text/vrx_hash.h"
#include "support/output_capture.h"
#include "tools/model_writer/model_writer.h"

namespace model_animation_test {

using vrx::AnimationCurve;
using vrx::ModelAnimation;
namespace mdl = tools::model;

// Builds curve sets in memory, adds them as clips to the animation of a small model instance, and
// checks which channels they bind and what Update writes into node transforms and material
// parameters. A clip binds its curves when it is added, Play puts it on the playing list, and each
// Update moves its time and weight and then writes the mixed values through the channels. Clips
// that drive the same value meet in one shared channel, which is where weights and additive modes
// take effect. Tests therefore set weights, speeds and times between Play and Update. Float
// results are compared within this tolerance.
constexpr float kEps = 1e-5f;

// A curve on `target` of type `attr` through (time, value) keys; every component takes the value
// unless `values` gives all four per key.
AnimationCurve Curve(const char* target, int32_t attr, const std::vector<std::pair<float, float>>& keys,
                     const char* name = "") {
  AnimationCurve curve;
  curve.target = target;
  curve.name = name;
  // Hashed from the same string as target, so the text and the hash cannot disagree.
  curve.targetHash = vrx::ComputeNameHash(target);
  curve.attr = attr;
  for (const auto& [time, value] : keys) {
    AnimationCurve::Key key;
    key.time = time;
    for (float& component : key.value) component = value;
    curve.Keys.Add(key);
  }
  return curve;
}

// A constant rotation curve.
AnimationCurve RotationCurve(const char* target, const vmath::Quat& q, float from = 0.0f, float to = 1.0f) {
  AnimationCurve curve = Curve(target, AnimationCurve::kAttrRotation, {{from, 0.0f}, {to, 0.0f}});
  // Curve gave every component 0; the quaternion now replaces them in both keys, so the rotation
  // is the same at any time between them.
  for (AnimationCurve::Key& key : curve.Keys) {
    key.value[0] = q.x;
    key.value[1] = q.y;
    key.value[2] = q.z;
    key.value[3] = q.w;
  }
  return curve;
}

vrx::AnimationCurveSet Set(std::vector<AnimationCurve> curves, float start = 0.0f, float end = 1.0f) {
  vrx::AnimationCurveSet set;
  // The vector is taken by value, so its curves can be moved into the set. The set's own range, 0
  // to 1 unless given, is what a clip uses when it is added with negative bounds.
  for (AnimationCurve& curve : curves) set.curves.Add(std::move(curve));
  set.startTime = start;
  set.endTime = end;
  return set;
}

vrx::DAGNode* Node(const char* name, vrx::DAGNode* parent) {
  auto* node = new vrx::DAGNode;
  node->SetName(name);
  // Without a parent the node stays loose; the fixture uses that for the root, which it then hands
  // to the instance.
  if (parent != nullptr) parent->AddChild(node);
  return node;
}

// An instance with the tree root > hips > (spine > head, leg) and a material "skin" with
// parameters "tint" (4 floats) and "gloss" (1 float).
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Node("root", nullptr);
    hips_ = Node("hips", root_);
    spine_ = Node("spine", hips_);
    head_ = Node("head", spine_);
    leg_ = Node("leg", hips_);
    instance_->SetRoot(root_);
    animation_ = instance_->GetAnimation();
    ASSERT_NE(animation_, nullptr);

    mdl::MaterialRecord record;
    record.name = "skin";
    record.shader = "mesh";
    record.params = {{"tint", 7, {0.1f, 0.2f, 0.3f, 0.4f}}, {"gloss", 0, {0.5f}}};
    // Written and read as version 2. The two numbers must stay equal, since the reader is told the
    // layout and the bytes are made for it.
    std::vector<uint8_t> bytes = mdl::WriteMaterial(record, 2);
    vrx::MemoryStream stream(bytes.data(), bytes.size());
    stream.Open(nullptr, vrx::kStreamModeReadBinary);
    ASSERT_EQ(material_->Read(stream, 2), 0);
    skin_ = new vrx::MaterialInstance(material_.get(), true);
    ASSERT_TRUE(instance_->AddMaterialInstance(skin_));
    // Drops whatever setup printed, so that a test comparing the whole output sees only its own
    // messages.
    capture_.Clear();
  }

  float* Param(const char* name) {
    for (vrx::MaterialInstance::ParamEntry& entry : skin_->GetParams()) {
      // An entry of the instance holds an index into the material's parameter list, and the name
      // is kept there. Building a std::string makes this a comparison of text and not of pointers.
      if (material_->GetParams()[entry.parameter].name.CStr() == std::string(name)) {
        // Points at the instance's live value, so a read after Update sees what the animation
        // wrote. The caller must know the number of floats: four for "tint", one for "gloss".
        return reinterpret_cast<float*>(entry.value);
      }
    }
    return nullptr;
  }

  // Returns the clip's slot index, which the other calls take. The default bounds of -1 select the
  // range of the set.
  int Add(const char* name, vrx::AnimationCurveSet* set, float start = -1.0f, float end = -1.0f) {
    return animation_->AddClip(name, set, instance_.get(), start, end);
  }
  // A settled weight.
  void Weigh(int clip, float weight) { animation_->GetWeightTween(clip).Start(weight, 0.0f, vrx::kEasingLinear); }

  // Declared before instance_ and so destroyed after it: skin_ is built on a pointer to this
  // material and is handed to the instance.
  std::unique_ptr<vrx::Material> material_ = std::make_unique<vrx::Material>();
  std::unique_ptr<vrx::ModelInstance> instance_ = std::make_unique<vrx::ModelInstance>(nullptr, 0);
  ModelAnimation* animation_ = nullptr;
  vrx::MaterialInstance* skin_ = nullptr;
  vrx::DAGNode* root_ = nullptr;
  vrx::DAGNode* hips_ = nullptr;
  vrx::DAGNode* spine_ = nullptr;
  vrx::DAGNode* head_ = nullptr;
  vrx::DAGNode* leg_ = nullptr;
  test::OutputCapture capture_;
};

// Binding ---------------------------------------------------------------------------------------------

TEST_F(AnimationTest, ClipsOnOneValueShareAChannelAndFreedChannelsAreReused) {
  vrx::AnimationCurveSet hipsX = Set({Curve("hips", 0, {{0, 1}, {1, 2}})});
  vrx::AnimationCurveSet legX = Set({Curve("leg", 0, {{0, 1}, {1, 2}})});
  const int a = Add("a", &hipsX);
  const int b = Add("b", &hipsX);
  // Both clips drive the x of the hips, so the second finds the channel of the first and raises
  // its count instead of adding another.
  ASSERT_EQ(animation_->GetChannels().GetCount(), 1u);
  EXPECT_EQ(animation_->GetChannels()[0].refCount, 2);
  EXPECT_EQ(animation_->GetChannels()[0].target, &hips_->transform.position.x);
  EXPECT_EQ(animation_->GetClip(a)->channelIndices[0], 0u);
  EXPECT_EQ(animation_->GetClip(b)->channelIndices[0], 0u);

  EXPECT_TRUE(animation_->RemoveClip(a));
  EXPECT_EQ(animation_->GetChannels()[0].refCount, 1);
  EXPECT_TRUE(animation_->RemoveClip(b));
  // The last user is gone, so the target is cleared, but the entry stays in the list. Channel
  // indices held by other clips therefore keep their meaning.
  EXPECT_EQ(animation_->GetChannels()[0].target, nullptr);
  // A slot already emptied and an index past the last slot are both refused with false.
  EXPECT_FALSE(animation_->RemoveClip(b));
  EXPECT_FALSE(animation_->RemoveClip(7));

  // The next clip takes the free slot and the free channel.
  EXPECT_EQ(Add("c", &legX), a);
  ASSERT_EQ(animation_->GetChannels().GetCount(), 1u);
  EXPECT_EQ(animation_->GetChannels()[0].target, &leg_->transform.position.x);
}

TEST_F(AnimationTest, AValueBoundBehindAFreeChannelKeepsItsOwnChannel) {
  vrx::AnimationCurveSet hipsX = Set({Curve("hips", 0, {{0, 1}, {1, 2}})});
  vrx::AnimationCurveSet legX = Set({Curve("leg", 0, {{0, 1}, {1, 2}})});
  const int first = Add("hips", &hipsX);
  Add("leg", &legX);
  ASSERT_TRUE(animation_->RemoveClip(first));  // channel 0 is free, channel 1 drives the leg
  // The search for a channel with the same target must cover the whole list before a free one is
  // taken. Stopping at free channel 0 would give the leg's x two channels, and the two clips would
  // overwrite each other instead of mixing.
  const int again = Add("leg again", &legX);
  EXPECT_EQ(animation_->GetClip(again)->channelIndices[0], 1u);
  EXPECT_EQ(animation_->GetChannels()[1].refCount, 2);
  EXPECT_EQ(animation_->GetChannels()[0].target, nullptr);
}

TEST_F(AnimationTest, FindClipSearchesDefaultFromTheLastSlot) {
  vrx::AnimationCurveSet set = Set({});
  const int d1 = Add("default", &set);
  const int w1 = Add("walk", &set);
  const int d2 = Add("default", &set);
  const int w2 = Add("walk", &set);
  // The four clips fill slots 0 to 3 and keep their duplicate names. "default" is found from the
  // end, at slot 2, and "walk" from the front, at slot 1.
  EXPECT_EQ(animation_->FindClip("default"), d2);
  EXPECT_EQ(animation_->FindClip("walk"), w1);
  EXPECT_NE(d1, d2);
  EXPECT_NE(w1, w2);
  EXPECT_EQ(animation_->FindClip("run"), -1);
  EXPECT_EQ(animation_->GetClipCurves("walk"), &set);
  EXPECT_EQ(animation_->GetClipCurves("run"), nullptr);
  // A negative bound takes the set's own.
  EXPECT_EQ(animation_->GetClip(d1)->end, 1.0f);
}

TEST_F(AnimationTest, OnlyCurvesOverlappingTheRangeInWholeFramesAreBound) {
  // Times are compared as whole frames at 30 per second, so the keys lie on frames 30 and 60. An
  // end of 0.99 s is 29.7, cut to frame 29, which is too early; a start of 2.02 s is 60.6, cut to
  // frame 60, which still touches the last key. A backwards range must lie wholly within the keys:
  // 2.5 to 1 fails because frame 75 is past the last key, and 2 to 0.5 because frame 15 is before
  // the first.
  vrx::AnimationCurveSet set = Set({Curve("hips", 0, {{1.0f, 0}, {2.0f, 1}})});
  const struct {
    float start, end;
    bool bound;
  } cases[] = {
      {0.0f, 0.5f, false},          // before the first key
      {0.0f, 1.0f, true},           // reaches the first key
      {0.0f, 0.99f, false},         // frame 29 < frame 30
      {2.02f, 3.0f, true},          // 2.02 s is still frame 60, the last key's frame
      {2.04f, 3.0f, false},         // frame 61 is after it
      {2.0f, 1.0f, true},           // backwards: the keys must reach from at most 1 to at least 2
      {2.5f, 1.0f, false},
      {2.0f, 0.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
    const int clip = Add("range", &set, c.start, c.end);
    EXPECT_EQ(animation_->GetClip(clip)->channelIndices.GetCount(), c.bound ? 1u : 0u);
    // Frees the slot and the channel, so that each case starts from the same state.
    animation_->RemoveClip(clip);
  }
}

TEST_F(AnimationTest, IncludeAndExcludeNodesLimitTheBoundSubtree) {
  // Curves 4 and 5 can never bind here: one names a node the tree does not have, the other has a
  // type that binds nothing on a node. They must be left out without disturbing the indices of the
  // rest.
  vrx::AnimationCurveSet set = Set({Curve("hips", 0, {{0, 0}}), Curve("spine", 0, {{0, 0}}),
                                    Curve("head", 0, {{0, 0}}), Curve("leg", 0, {{0, 0}}),
                                    Curve("nowhere", 0, {{0, 0}}), Curve("hips", 16, {{0, 0}})});
  auto boundCurves = [&](const char* include, const char* exclude) {
    const int clip = animation_->AddClip("c", &set, instance_.get(), -1, -1, nullptr, include, exclude);
    // Copied before RemoveClip, which takes the clip's bindings away.
    std::vector<uint32_t> curves(animation_->GetClip(clip)->curveIndices.begin(),
                                 animation_->GetClip(clip)->curveIndices.end());
    animation_->RemoveClip(clip);
    return curves;
  };
  EXPECT_EQ(boundCurves(nullptr, nullptr), (std::vector<uint32_t>{0, 1, 2, 3}));
  // Including a node brings its whole subtree, so spine takes head along. Excluding works the same
  // way, and with both given the excluded subtree is cut out of the included one.
  EXPECT_EQ(boundCurves("spine", ""), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(boundCurves("", "spine"), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(boundCurves("hips", "leg"), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(AnimationTest, MaterialCurvesBindParametersByName) {
  // Four curves, two of which bind: "tint" on the skin and the x of the hips. The skin has no
  // "shine", and the model has no material "cloth".
  vrx::AnimationCurveSet set = Set({Curve("skin", 15, {{0, 0.9f}}, "tint"), Curve("skin", 12, {{0, 0.7f}}, "shine"),
                                    Curve("cloth", 12, {{0, 0.7f}}, "tint"), Curve("hips", 0, {{0, 3}})});
  const int clip = Add("mat", &set);
  // The tint is bound; the missing parameter is reported and still marks the instance.
  ASSERT_EQ(animation_->GetClip(clip)->channelIndices.GetCount(), 2u);
  EXPECT_EQ(animation_->GetChannels()[0].target, Param("tint"));
  EXPECT_EQ(animation_->GetChannels()[0].material, skin_);
  // Only the missing parameter is reported. The curve for a material the model does not have is
  // passed over in silence.
  EXPECT_EQ(capture_.StandardOutput(),
            "マテリアルアニメの対象パラメータが見つかりません(material = skin, param = shine)\n");
  EXPECT_NE(skin_->GetInstanceFlags() & ModelAnimation::kMaterialAnimatedFlag, 0u);

  animation_->Play(clip, 0.0f, true, -1, -1, 0);
  animation_->Update(0.1f);
  // The last of the four floats is checked, which shows that the curve writes the whole vector and
  // not just its first component.
  EXPECT_FLOAT_EQ(Param("tint")[3], 0.9f);
  // The channel carries its material instance, so writing the value also marks the instance as
  // changed.
  EXPECT_TRUE(skin_->IsDirty());

  // A filter of materials the model does not have binds nothing, not even node curves.
  ModelAnimation::MaterialFilter cloth;
  cloth.Add("cloth");
  const int filtered = animation_->AddClip("cloth", &set, instance_.get(), -1, -1, &cloth, nullptr, nullptr);
  EXPECT_EQ(animation_->GetClip(filtered)->channelIndices.GetCount(), 0u);

  // Material bindings come off and go back on without touching node bindings.
  animation_->UnbindMaterials(instance_.get());
  EXPECT_EQ(animation_->GetClip(clip)->channelIndices.GetCount(), 1u);
  // The clip was the only user of the tint channel, since the filtered clip bound nothing, so the
  // channel is free again.
  EXPECT_EQ(animation_->GetChannels()[0].target, nullptr);
  capture_.Clear();
  animation_->BindMaterials(instance_.get());
  EXPECT_EQ(animation_->GetClip(clip)->channelIndices.GetCount(), 2u);
  // The curve for "shine" is still without a target, but binding again does not repeat the report.
  EXPECT_EQ(capture_.StandardOutput(), "");
  // Unbind drops everything bound to the instance.
  animation_->Unbind(animation_->GetClip(clip), instance_.get());
  EXPECT_EQ(animation_->GetClip(clip)->channelIndices.GetCount(), 0u);
}

// Mixing ---------------------------------------------------------------------------------------------

TEST_F(AnimationTest, ClipsOnOneValueMixByTheirShareOfTheTotalWeight) {
  vrx::AnimationCurveSet a = Set({Curve("hips", 0, {{0, 2}, {1, 2}})});
  vrx::AnimationCurveSet b = Set({Curve("hips", 0, {{0, 6}, {1, 6}})});
  const int ca = Add("a", &a);
  const int cb = Add("b", &b);
  animation_->Play(ca, 0.0f, true, -1, -1, 0);
  animation_->Play(cb, 0.0f, true, -1, -1, 0);
  const struct {
    float wa, wb, expected;
  } cases[] = {{0.25f, 0.75f, 0.25f * 2 + 0.75f * 6}, {0.5f, 0.25f, 2.0f / 3 * 2 + 1.0f / 3 * 6}};
  // Each weight is divided by the sum. 0.25 and 0.75 already add up to 1 and give 5; 0.5 and 0.25
  // become 2/3 and 1/3 and give about 3.33, where the raw weights would give 2.5.
  for (const auto& c : cases) {
    // Set after Play, because Play starts the clip's fade-in on this same tween.
    Weigh(ca, c.wa);
    Weigh(cb, c.wb);
    animation_->Update(0.0f);
    EXPECT_NEAR(hips_->transform.position.x, c.expected, kEps);
  }
}

TEST_F(AnimationTest, RotationsInOppositeHemispheresBlendWithoutCancelling) {
  const vmath::Quat qa = vmath::Quat::RotationY(0.4f);
  // q and -q are the same rotation. Summed as they stand at half weight, the two leave only about
  // -0.048 in y and 0.012 in w, nearly nothing to normalize, so one sign has to be flipped before
  // they are added.
  const vmath::Quat qb = -vmath::Quat::RotationY(0.6f);  // the same kind of turn, the other sign
  vrx::AnimationCurveSet a = Set({RotationCurve("hips", qa)});
  vrx::AnimationCurveSet b = Set({RotationCurve("hips", qb)});
  const int ca = Add("a", &a);
  const int cb = Add("b", &b);
  animation_->Play(ca, 0.0f, true, -1, -1, 0);
  animation_->Play(cb, 0.0f, true, -1, -1, 0);
  Weigh(ca, 0.5f);
  Weigh(cb, 0.5f);
  hips_->transform.rotation = qa;  // the previous frame's value
  animation_->Update(0.0f);
  const vmath::Quat result = hips_->transform.rotation;
  EXPECT_NEAR(vmath::Length(result), 1.0f, kEps);
  // Close to a 0.5 rad turn about y.
  EXPECT_NEAR(std::fabs(vmath::Dot(result, vmath::Quat::RotationY(0.5f))), 1.0f, 1e-4f);
}

TEST_F(AnimationTest, ALoneClipFadesInFromTheValueItFindsAndOutOnItsFullValue) {
  vrx::AnimationCurveSet set = Set({Curve("hips", 0, {{0, 10}, {1, 10}})});
  hips_->transform.position.x = 2.0f;
  const int clip = Add("a", &set);
  animation_->Play(clip, 0.5f, true, -1, -1, 0);
  // Halfway through the 0.5 s fade: 2 + (10 - 2) x 0.5 = 6. With no other clip to share with, the
  // value found on the node takes the rest of the weight.
  animation_->Update(0.25f);  // weight 0.5
  EXPECT_NEAR(hips_->transform.position.x, 6.0f, kEps);
  animation_->Update(0.25f);  // weight 1
  EXPECT_NEAR(hips_->transform.position.x, 10.0f, kEps);
  animation_->Update(0.25f);
  EXPECT_NEAR(hips_->transform.position.x, 10.0f, kEps);

  // Fading out alone: the full value until the weight is 0, then the value is left alone.
  ModelAnimation::Clip* c = animation_->GetClip(clip);
  c->weight.Start(0.0f, 0.5f, vrx::kEasingLinear);
  // Tells a fade-out from a fade-in. The weight is 0.5 again after the next Update, which gave 6
  // on the way in but must give the full 10 on the way out.
  c->stopping = true;
  animation_->Update(0.25f);
  EXPECT_NEAR(hips_->transform.position.x, 10.0f, kEps);
  // A marker: if the clip still wrote in its last frame, it would put 10 back.
  hips_->transform.position.x = 4.0f;
  animation_->Update(0.25f);  // the tween ends at 0: the clip leaves the playing list
  EXPECT_EQ(hips_->transform.position.x, 4.0f);
  EXPECT_TRUE(animation_->GetPlaying().IsEmpty());
  EXPECT_FALSE(c->isPlaying);
}

TEST_F(AnimationTest, TranslationScaleScalesTranslationChannelsOnly) {
  vrx::AnimationCurveSet set = Set({Curve("hips", 0, {{0, 2}, {1, 2}}), Curve("hips", 6, {{0, 3}, {1, 3}})});
  const int clip = Add("a", &set);
  // Belongs to the clip and not to the curve set, so other clips on the same set are unaffected.
  // Position 2 becomes 1, while the scale curve keeps its 3.
  animation_->GetClip(clip)->translationScale = 0.5f;
  animation_->Play(clip, 0.0f, true, -1, -1, 0);
  animation_->Update(0.0f);
  EXPECT_FLOAT_EQ(hips_->transform.position.x, 1.0f);
  EXPECT_FLOAT_EQ(hips_->transform.scale.x, 3.0f);
}

TEST_F(AnimationTest, AdditiveRotationTurnsTheNormalPoseByItsChangeSinceItsStart) {
  const vmath::Quat base = vmath::Quat::RotationX(0.3f);
  vrx::AnimationCurveSet normal = Set({RotationCurve("hips", base)});
  // The additive clip turns about z from 0.1 at its start to 0.1 + 0.4 at 1 s.
  vrx::AnimationCurveSet add = Set({RotationCurve("hips", vmath::Quat::RotationZ(0.1f))});
  // RotationCurve put the same rotation in both keys; the second is now turned into 0.5 rad about
  // z. Its y is already 0, so only x, z and w are written.
  add.curves[0].Keys[1].value[0] = 0.0f;
  const vmath::Quat later = vmath::Quat::RotationZ(0.5f);
  add.curves[0].Keys[1].value[2] = later.z;
  add.curves[0].Keys[1].value[3] = later.w;
  const int cn = Add("normal", &normal);
  const int ca = Add("add", &add);
  animation_->SetAdditiveMode(ca, ModelAnimation::kModeAddRotation, 0);
  EXPECT_EQ(animation_->GetClip(ca)->basePose, animation_->GetBasePose(0));
  // The additive clip is started first on purpose of the check: the normal pose must form the base
  // whatever the order of play. Without looping, the full 1 s step stops at the end key.
  animation_->Play(ca, 0.0f, false, -1, -1, 0);
  animation_->Play(cn, 0.0f, true, -1, -1, 0);
  animation_->Update(1.0f);
  // The change since the start is 0.5 - 0.1 = 0.4 rad about z. It stands on the right of the
  // product, so it turns within the frame of the normal pose; the other order would give a
  // different rotation.
  const vmath::Quat expected = base * vmath::Quat::RotationZ(0.4f);
  EXPECT_NEAR(std::fabs(vmath::Dot(hips_->transform.rotation, expected)), 1.0f, 1e-5f);
  EXPECT_TRUE(animation_->GetBasePose(0)->valid);

  // Alone on the channel the additive clip is applied as a normal one.
  animation_->GetClip(cn)->stopping = true;
  // A default tween carries no weight, so with stopping set the normal clip drops out in the next
  // Update without a fade.
  animation_->GetWeightTween(cn) = vrx::Tween<float>();
  animation_->Update(0.0f);
  // The result is the clip's own 0.5 rad and not the 0.4 rad change. The clip reached its end in
  // the step before, so this also shows that a finished clip keeps holding its last pose.
  EXPECT_NEAR(std::fabs(vmath::Dot(hips_->transform.rotation, later)), 1.0f, 1e-5f);
}

TEST_F(AnimationTest, AdditiveTranslationAddsItsChangeAndAdditivesAloneStayFinite) {
  vrx::AnimationCurveSet normal = Set({Curve("hips", 0, {{0, 5}, {1, 5}})});
  vrx::AnimationCurveSet add = Set({Curve("hips", 0, {{0, 1}, {1, 3}}), RotationCurve("spine", vmath::Quat::RotationZ(0.2f))});
  vrx::AnimationCurveSet add2 = Set({RotationCurve("spine", vmath::Quat::RotationZ(0.1f))});
  const int cn = Add("normal", &normal);
  const int ca = Add("add", &add);
  const int cb = Add("add2", &add2);
  // The modes are bits and can be joined: this clip adds both its translation and its rotation. It
  // shares base pose slot 1 with the next clip, and on the spine the two have no normal clip
  // beneath them.
  animation_->SetAdditiveMode(ca, ModelAnimation::kModeAddTranslation | ModelAnimation::kModeAddRotation, 1);
  animation_->SetAdditiveMode(cb, ModelAnimation::kModeAddRotation, 1);
  animation_->Play(cn, 0.0f, true, -1, -1, 0);
  animation_->Play(ca, 0.0f, false, -1, -1, 0);
  animation_->Play(cb, 0.0f, false, -1, -1, 0);
  // At 0.5 s the curve stands at 2 and it started at 1, so the change of 1 is halved by this
  // weight. The normal clip keeps its full 5, because an additive weight takes no share from it.
  Weigh(ca, 0.5f);
  animation_->Update(0.5f);
  // 5 + (2 - 1) x 0.5.
  EXPECT_NEAR(hips_->transform.position.x, 5.5f, kEps);
  // Two additive rotations and no normal clip: a unit quaternion, not a zero one.
  EXPECT_NEAR(vmath::Length(spine_->transform.rotation), 1.0f, kEps);
}

TEST_F(AnimationTest, AFadedOutAdditiveClipDropsItsBasePose) {
  vrx::AnimationCurveSet set = Set({Curve("hips", 0, {{0, 1}, {1, 3}})});
  const int clip = Add("a", &set);
  animation_->SetAdditiveMode(clip, ModelAnimation::kModeAddTranslation, 2);
  animation_->Play(clip, 0.0f, true, -1, -1, 0);
  animation_->Update(0.1f);
  ModelAnimation::Clip* c = animation_->GetClip(clip);
  c->stopping = true;
  // A tween of zero length is at 0 at once, so the next Update takes the clip off the playing
  // list.
  c->weight.Start(0.0f, 0.0f, vrx::kEasingLinear);
  animation_->Update(0.1f);
  EXPECT_TRUE(animation_->GetPlaying().IsEmpty());
  EXPECT_EQ(c->basePose, nullptr);
  // Leaving the list also ends the additive mode, so a clip that is to be additive again needs
  // another SetAdditiveMode call.
  EXPECT_EQ(c->mode, ModelAnimation::kModeNormal);
  // A frame without users expires the slot.
  animation_->Update(0.1f);
  EXPECT_FALSE(animation_->GetBasePose(2)->valid);
}

TEST_F(AnimationTest, SetAdditiveModeRefusesBadSlots) {
  vrx::AnimationCurveSet set = Set({});
  const int clip = Add("a", &set);
  animation_->SetAdditiveMode(clip, 2, 5);
  // Slot 5 is refused and the clip keeps mode 1, the mode it was added with. Slot 3 is accepted
  // below.
  EXPECT_EQ(animation_->GetClip(clip)->mode, 1);
  animation_->SetAdditiveMode(clip, 2, 3);
  EXPECT_EQ(animation_->GetClip(clip)->mode, 2);
  EXPECT_EQ(animation_->GetClip(clip)->basePose, animation_->GetBasePose(3));
  // Mode 1 uses no base pose, so the bad slot does not matter here: the call succeeds and lets go
  // of slot 3.
  animation_->SetAdditiveMode(clip, 1, 5);
  EXPECT_EQ(animation_->GetClip(clip)->mode, 1);
  EXPECT_EQ(animation_->GetClip(clip)->basePose, nullptr);
  // Bad indices: a zero tween that belongs to nothing, time 0.
  animation_->GetWeightTween(9).current = 5.0f;
  EXPECT_EQ(animation_->GetWeightTween(9).current, 0.0f);
  EXPECT_EQ(animation_->GetTimeAfter(-1, 1.0f), 0.0f);
}

// Time keeping -----------------------------------------------------------------------------------------

TEST_F(AnimationTest, ClipTimeLoopsClampsSnapsAndRunsBackwards) {
  // The curve's value equals its time, so the x of the hips shows directly which curve time was
  // sampled.
  vrx::AnimationCurveSet set = Set({Curve("hips", 0, {{0, 0}, {2, 2}})}, 0.0f, 2.0f);
  const struct {
    const char* what;
    float start, end, speed, time, dt;
    bool loop, snap;
    float expectedTime;
    int32_t loops;
    bool playing;
    float expectedX;
  } cases[] = {
      {"loop forwards", 0, 1, 1, 0, 2.5f, true, false, 0.5f, 2, true, 0.5f},
      {"loop backwards", 0, 1, -1, 0.2f, 0.5f, true, false, 0.7f, 1, true, 0.7f},
      {"once backwards", 0, 1, -1, 0.5f, 1.0f, false, false, 0.0f, 0, false, 0.0f},
      {"once forwards", 0, 1, 1, 0.5f, 1.0f, false, false, 1.0f, 0, false, 1.0f},
      {"reversed range", 1.5f, 0.5f, 1, 0, 0.25f, true, false, 0.25f, 0, true, 1.25f},
      {"snapped", 0, 1, 1, 0, 0.049f, true, true, 0.049f, 0, true, 1.0f / 30},
      {"speed 0 never ends", 0, 1, 0, 0.3f, 1.0f, false, false, 0.3f, 0, true, 0.3f},
  };
  // Looping forwards, 2.5 s in a 1 s range wraps twice and leaves 0.5; backwards, 0.2 - 0.5 = -0.3
  // wraps once to 0.7. In the reversed range the time still counts up from 0, and the curve is
  // read at 1.5 - 0.25 = 1.25. Snapping changes only the sample: 0.049 s is cut to frame 1, or
  // 1/30 s, while the time itself stays 0.049.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int clip = Add("t", &set, c.start, c.end);
    animation_->Play(clip, 0.0f, c.loop, -1, -1, 0);
    ModelAnimation::Clip* k = animation_->GetClip(clip);
    k->speed = c.speed;
    k->time = c.time;
    k->snapToFrames = c.snap;
    // Asked before Update, since it predicts from the clip's present time. The answer is in curve
    // time, so it is compared with curveTime and not with time.
    const float predicted = animation_->GetTimeAfter(clip, c.dt);
    animation_->Update(c.dt);
    EXPECT_NEAR(k->time, c.expectedTime, kEps);
    EXPECT_EQ(k->loopCount, c.loops);
    EXPECT_EQ(k->isPlaying, c.playing);
    EXPECT_NEAR(k->curveTime, predicted, kEps);
    EXPECT_NEAR(hips_->transform.position.x, c.expectedX, kEps);
    // A clip left playing would mix with the next case on the same value.
    animation_->RemoveClip(clip);
  }
}

}  // namespace model_animation_test
