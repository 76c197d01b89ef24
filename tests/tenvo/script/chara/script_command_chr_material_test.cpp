// The character group's material and render commands: the shadow offset's switch, the fade range
// the meshes receive, the wind scale, the culling box, the material parts and the driven keys'
// script values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_model_part_set.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/model_instance.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_material_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kChara = 1;

// Each test starts from one freshly made chara, and the tests read its fields directly after a
// command rather than through a script result. The chara's id reaches the commands as text, since
// script arguments are written the way a script would spell them.
class ChrMaterialCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kChara, .swayingChain = true}});
    // Clears the log after the chara is made, so that the checks for an empty log further down
    // judge the commands alone and not the set-up.
    capture_.Clear();
  }
  static std::string Id() { return std::to_string(kChara); }
  Actor& Subject() { return Chara(kChara); }
};

// The rows run in order on one chara, and each depends on the value the row before it left.
// Repeating -999.0 or -998.9 must mark nothing, while 2.5 after -998.9 marks although the switch
// stays on, and -1000.0 marks because it both moves the value and turns the switch off. Reordering
// the rows changes the expected marks.
TEST_F(ChrMaterialCommandTest, TheShadowOffsetIsOnAboveMinus999AndMarksOnlyRealChanges) {
  const struct {
    const char* distance;
    bool on;
    bool marked;
  } cases[] = {
      {"-999.0", false, true},  // off as before, but the value moved from -1
      {"-999.0", false, false},
      {"-998.9", true, true},
      {"-998.9", true, false},
      {"2.5", true, true},
      {"-1000.0", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    // Without this reset a mark left by an earlier row would still be set, and the rows that
    // expect none would fail.
    Subject().partSetDirty = 0;
    Start(CommandChr::kSetShadowOffset, {Id(), c.distance});
    EXPECT_EQ(Subject().shadowOffsetOverridden, c.on);
    EXPECT_EQ(Subject().partSetDirty != 0, c.marked);
  }
  EXPECT_EQ(LogText(), "");
}

// The expected scale is one over the width of the range: 2 to 6 gives 1 / (6 - 2) = 0.25, with the
// start as the near value. An empty range or a negative end point gives -1 and 1 instead. The
// valid row comes first, so the later rows also show that those two values overwrite a range
// already on the mesh.
TEST_F(ChrMaterialCommandTest, TheFadeRangeReachesTheMeshesOnlyWhenItIsARange) {
  const struct {
    const char* start;
    const char* end;
    float near;
    float scale;
  } cases[] = {
      {"2.0", "6.0", 2.0f, 0.25f},
      {"10.0", "10.0", -1.0f, 1.0f},
      {"-1.0", "6.0", -1.0f, 1.0f},
      {"2.0", "-1.0", -1.0f, 1.0f},
  };
  const vrx::MeshInstance* mesh = Subject().modelInstance->GetMeshInstances()[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    Start(CommandChr::kSetFadeRange, {Id(), c.start, c.end});
    // The command's range is read from the mesh only after this call, which the test makes itself
    // instead of running a frame.
    Subject().ApplyMaterialParams(vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f,
                                  vmath::Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_FLOAT_EQ(mesh->shadingA.x, c.near);
    EXPECT_FLOAT_EQ(mesh->shadingA.y, c.scale);
  }
}

TEST_F(ChrMaterialCommandTest, TheWindScaleEasesFromWhereItIsOrJumpsWithoutATime) {
  Start(CommandChr::kFadeWindScale, {Id(), "3.0", "0.0", "-1"});
  EXPECT_FLOAT_EQ(Subject().windInfluence.scale.current, 3.0f);
  // The time of 0 above put the scale at 3 at once, so this fade has to start from 3 and not from
  // the scale the chara was made with.
  Start(CommandChr::kFadeWindScale, {Id(), "1.0", "1.0", "0"});
  EXPECT_FLOAT_EQ(Subject().windInfluence.scale.start, 3.0f);
  // A quarter of the one-second fade at 60 frames a second. Only the bounds are checked here; the
  // 60 frames after it carry the fade past its end, where the value must be exact.
  Frames(15);
  const float midway = Subject().windInfluence.scale.current;
  EXPECT_LT(midway, 3.0f);
  EXPECT_GT(midway, 1.0f);
  Frames(60);
  EXPECT_FLOAT_EQ(Subject().windInfluence.scale.current, 1.0f);
}

TEST_F(ChrMaterialCommandTest, TheCullingBoxIsCentredOnItsOffsetAndResetsToTheModelsBounding) {
  vrx::ModelInstance& instance = *Subject().modelInstance;
  // The first three numbers are the full size and the last three the centre: x is 0 ± 1, y is 2 ±
  // 2 and z is 1 ± 3, which gives the corners (-1, 0, -2) and (1, 4, 4).
  Start(CommandChr::kSetBounds, {Id(), "2.0", "4.0", "6.0", "0.0", "2.0", "1.0"});
  EXPECT_TRUE(instance.useBoundingBox);
  chara_test::ExpectNear(instance.boundingBoxMin, vmath::Vector3(-1.0f, 0.0f, -2.0f));
  chara_test::ExpectNear(instance.boundingBoxMax, vmath::Vector3(1.0f, 4.0f, 4.0f));
  // The bench model declares no box bounding: the reset drops the box.
  Start(CommandChr::kResetBounds, {Id()});
  EXPECT_FALSE(instance.useBoundingBox);
}

TEST_F(ChrMaterialCommandTest, MaterialPartsLoadOnceSwitchAndReleaseWithTheOverride) {
  chara_test::WriteClipFile("mat_part");
  Start(CommandChr::kLoadMaterial, {Id(), "7", "\"mat_part\""});
  tenvo::ModelPartSet* set = Subject().modelPartSet;
  ASSERT_NE(set, nullptr);
  tenvo::ModelPartSet::Part* part = set->FindPart(7);
  ASSERT_NE(part, nullptr);
  // A loaded part starts switched off, yet loading it already marks the whole set dirty.
  EXPECT_FALSE(part->enabled);
  EXPECT_EQ(Subject().partSetDirty, Actor::kPartSetDirtyAll);
  // A taken key and a path out of the data folders change nothing.
  Start(CommandChr::kLoadMaterial, {Id(), "7", "\"mat_part\""});
  const tenvo::script::Thread* refused = Start(CommandChr::kLoadMaterial, {Id(), "8", "\"../mat_part\""});
  EXPECT_EQ(set->FindPart(8), nullptr);
  EXPECT_NE(std::string(refused->GetLastScriptError()).find("../mat_part"), std::string::npos);
  EXPECT_EQ(set->parts.GetCount(), 1u);

  Subject().partSetDirty = 0;
  Start(CommandChr::kEnableMaterial, {Id(), "7", "1"});
  EXPECT_TRUE(part->enabled);
  EXPECT_EQ(Subject().partSetDirty, Actor::kPartSetDirtyAll);
  Subject().partSetDirty = 0;
  // No part has key 9, so the switch finds nothing and must leave the dirty mark at 0.
  Start(CommandChr::kEnableMaterial, {Id(), "9", "1"});
  EXPECT_EQ(Subject().partSetDirty, 0u);

  // -1 releases every part, the material override's key 1000 included.
  Start(CommandChr::kLoadMaterial, {Id(), "1000", "\"mat_part\""});
  ASSERT_EQ(set->parts.GetCount(), 2u);
  Start(CommandChr::kReleaseMaterial, {Id(), "-1"});
  EXPECT_EQ(set->parts.GetCount(), 0u);
  EXPECT_EQ(Subject().partSetDirty, Actor::kPartSetDirtyAll);
}

// Keys of types 3, 7 and 11 move only with their flag bits; a name picks the keys of that node.
TEST_F(ChrMaterialCommandTest, DrivenKeysEaseByNameAndTypeFlags) {
  vrx::ModelInstance& instance = *Subject().modelInstance;
  vrx::DAGNode* leg = instance.GetRoot()->Find("LeftLeg");
  ASSERT_NE(leg, nullptr);
  const int32_t types[] = {0, 3, 7, 11};
  std::vector<vrx::DrivenKey*> keys;
  for (int32_t type : types) {
    keys.push_back(new vrx::DrivenKey(&instance, leg, type, 0));
    ASSERT_TRUE(instance.AddDrivenKey(keys.back()));
  }
  // The fifth key has type 0 like the first but sits on the root, so it tells a choice by node
  // name from a choice by type.
  keys.push_back(new vrx::DrivenKey(&instance, instance.GetRoot(), 0, 0));
  ASSERT_TRUE(instance.AddDrivenKey(keys.back()));
  // Reads the current weights in the order the keys were added: the four on the leg by type 0, 3,
  // 7 and 11, then the one on the root.
  auto values = [&keys] {
    std::vector<float> out;
    for (vrx::DrivenKey* key : keys) out.push_back(key->GetWeight().current);
    return out;
  };

  // With flags of 0 the type 0 keys on both nodes take 0.5, and types 3, 7 and 11 keep their
  // weight of 1.
  Start(CommandChr::kSetDrivenKey, {Id(), "\"\"", "0.5", "0.0", "0"});
  EXPECT_EQ(values(), std::vector<float>({0.5f, 1.0f, 1.0f, 1.0f, 0.5f}));
  // 0x5 sets bits 0 and 2, which lets types 3 and 11 move along with type 0 while type 7 stays at
  // 1. The root's key keeps 0.5 because the name picks the leg.
  Start(CommandChr::kSetDrivenKey, {Id(), "\"LeftLeg\"", "0.25", "0.0", "0x5"});
  EXPECT_EQ(values(), std::vector<float>({0.25f, 0.25f, 1.0f, 0.25f, 0.5f}));
  // With a time the value eases from where it is.
  const std::string root = std::string("\"") + instance.GetRoot()->GetName() + "\"";
  Start(CommandChr::kSetDrivenKey, {Id(), root, "1.0", "2.0", "0"});
  // No frame runs after the command, so the current value must still equal the start; only the
  // target and the duration show the new request.
  const vrx::Tween<float>& eased = keys.back()->GetWeight();
  EXPECT_EQ(eased.start, 0.5f);
  EXPECT_EQ(eased.target, 1.0f);
  EXPECT_EQ(eased.current, 0.5f);
  EXPECT_EQ(eased.duration, 2.0f);
  EXPECT_EQ(LogText(), "");
}

// Every command gets the same arguments with an id that names nobody, and has to finish at once
// instead of waiting or logging. The bench chara is then checked for changes: a shadow offset of 1
// lies above -999, so it would have turned the switch on had it reached this chara.
TEST_F(ChrMaterialCommandTest, AnUnknownCharaChangesNothing) {
  for (uint32_t index : {CommandChr::kSetShadowOffset, CommandChr::kSetFadeRange, CommandChr::kFadeWindScale,
                         CommandChr::kSetBounds, CommandChr::kResetBounds, CommandChr::kReleaseMaterial,
                         CommandChr::kEnableMaterial, CommandChr::kSetDrivenKey, CommandChr::kSetMaterialOverride}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(Finished(Start(index, {"0xFFFF", "1", "1", "1", "1", "1", "1", "1"})));
  }
  EXPECT_FALSE(Subject().shadowOffsetOverridden);
  EXPECT_EQ(Subject().fadeRange[0], -1.0f);
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace script_command_chr_material_test
