// Model information files written by the model writer (binary JSON): the defaults of every
// block, the reading rules (missing and wrong-type members, degrees, dropped driven keys), the
// game's extra block, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/graphics/model/model_info.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace model_info_test {

namespace {

using vrx::ModelInfo;

// Turns JSON text into the binary file that Load reads, so each test states its input as readable
// text.
class ModelInfoTest : public resource_test::ResourceFixture {
 protected:
  void Write(const std::string& name, const std::string& json) {
    std::string error;
    const std::vector<uint8_t> bytes = tools::model::WriteModelInfo(json, &error);
    // This ends only the helper, not the test; a Load that then finds no file is a consequence of
    // it.
    ASSERT_FALSE(bytes.empty()) << error;
    WriteFile("asset/common/model_info/" + name + ".mi", bytes);
  }
};

TEST_F(ModelInfoTest, AnEmptyRootLoadsOnceWithEveryDefault) {
  Write("empty", "{}");
  ModelInfo info;
  EXPECT_EQ(info.Load("empty"), 0);
  EXPECT_TRUE(info.loaded);
  EXPECT_EQ(info.bounding.type, 0);
  EXPECT_FALSE(info.occluder.is_valid);
  // The scale keeps its initial 1 because the whole block is absent. A block that is present but
  // has no scale gives 0 instead, as the next test shows.
  EXPECT_EQ(info.occluder.scale.x, 1.0f);
  EXPECT_TRUE(info.colliders.IsEmpty());
  EXPECT_TRUE(info.lods.IsEmpty());
  EXPECT_EQ(info.extra, nullptr);
  // Read once: a second call answers at once.
  ASSERT_EQ(std::remove("asset/common/model_info/empty.mi"), 0);
  // The file is gone by now, so the 0 can only come from what the record already holds.
  EXPECT_EQ(info.Load("empty"), 0);
  EXPECT_EQ(Logged(), "");
}

TEST_F(ModelInfoTest, BlocksReadByTheirRules) {
  // Most blocks leave members out or give them in an odd form on purpose; the checks below depend
  // on those gaps as much as on the values.
  Write("full", R"({
    "Bounding": {"size": {"x": 1, "y": 2, "z": 3}, "node_name": "x"},
    "Collider": [{"name": "c", "usage": 1, "type": 2, "offset_x": 1.5, "offset_z": 2, "param0": 0.5, "attr": 7}],
    "Animation": [{"name": "walk", "target_material": "m0",
                   "target_materials": [{"": "m1"}, "plain", {"": ""}, {"other": "m2"}],
                   "start_frame": 30, "end_frame": 60, "flag": 3}],
    "Occluder": {"is_valid": true, "type": 1, "translation": {"x": 1, "y": 2}, "rotation": {"x": 180, "y": 0, "z": 90}},
    "TwoBoneIK": [{"root": "r", "top": "t", "axis_y": 1}],
    "LookIK": [{"up_vec_y": 1, "Joint": [{"node": "neck"}, {"node": "head", "ry_limit_max": 0.5}]}],
    "DynamicBone": [{"Joint": [{"node": "hair", "damping": 0.3}, {"node": "tip", "driven_infl": "high"}],
                     "SpecificCollider": ["body"], "NeighborBones": ["hair2"], "ignore_collision": true}],
    "DynamicBoneCollider": [{"name": "body", "node": "spine", "type": 4, "need_specific": true}],
    "LOD": [{"filename": "low", "dist": 25.5}],
    "Locators": [{"name": "hand_l", "node": "arm", "rot_y": 90}],
    "DrivenKeys": [{"driven": "a", "Drivers": []},
                   {"driven": "b", "driven_attr": 4, "Drivers": [{"joint": "j", "attr": 2,
                     "Curve": {"attr": 0, "Keys": [{"time": 0, "value": [0]}, {"time": 1, "value": [2]}]}}]},
                   {"driven": "c"}],
    "Unknown": 5
  })");
  ModelInfo info;
  ASSERT_EQ(info.Load("full"), 0);
  // No "type": type 0 and nothing else read.
  EXPECT_EQ(info.bounding.type, 0);
  // Both size and node_name are in the file, yet without a type they are not read.
  EXPECT_EQ(info.bounding.size.x, 0.0f);
  EXPECT_STREQ(info.bounding.node_name.CStr(), "");

  ASSERT_EQ(info.colliders.GetCount(), 1u);
  EXPECT_EQ(info.colliders[0].offset.x, 1.5f);
  // The file has no offset_y, and a missing number reads as 0.
  EXPECT_EQ(info.colliders[0].offset.y, 0.0f);
  EXPECT_EQ(info.colliders[0].attr, 7u);

  ASSERT_EQ(info.animations.GetCount(), 1u);
  const ModelInfo::AnimationInfo& walk = info.animations[0];
  // The single target_material comes first in the list, and of the four entries in
  // target_materials only m1 joins it. The bare string and the object with the key other are among
  // those dropped.
  ASSERT_EQ(walk.targetMaterials.GetCount(), 2u);
  EXPECT_STREQ(walk.targetMaterials[0].CStr(), "m0");
  EXPECT_STREQ(walk.targetMaterials[1].CStr(), "m1");
  EXPECT_EQ(walk.end_frame, 60.0f);

  EXPECT_TRUE(info.occluder.is_valid);
  EXPECT_EQ(info.occluder.type, 1);
  EXPECT_EQ(info.occluder.translation.x, 1.0f);
  EXPECT_EQ(info.occluder.translation.y, 2.0f);
  EXPECT_EQ(info.occluder.translation.z, 0.0f);
  // Occluder angles are written in degrees and stored in radians: 180 becomes about 3.1416.
  EXPECT_FLOAT_EQ(info.occluder.rotation.x, 180 * 0.017453292f);
  EXPECT_EQ(info.occluder.scale.x, 0.0f);  // missing: 0, not the initial 1

  ASSERT_EQ(info.twoBoneIKs.GetCount(), 1u);
  // Only axis_y is given, so the other axis members and the limits come out as 0.
  EXPECT_EQ(info.twoBoneIKs[0].axis.x, 0.0f);
  EXPECT_EQ(info.twoBoneIKs[0].root_rot_max, 0.0f);
  EXPECT_FALSE(info.twoBoneIKs[0].length_limit);

  ASSERT_EQ(info.lookIKs.GetCount(), 1u);
  ASSERT_EQ(info.lookIKs[0].joints.GetCount(), 2u);
  EXPECT_EQ(info.lookIKs[0].joints[1].ry_limit_max, 0.5f);
  // The file does not mention this member, so a missing one reads as true here, unlike is_valid or
  // length_limit.
  EXPECT_TRUE(info.lookIKs[0].limited);

  ASSERT_EQ(info.dynamicBones.GetCount(), 1u);
  const ModelInfo::DynamicBoneInfo& bone = info.dynamicBones[0];
  ASSERT_EQ(bone.joints.GetCount(), 2u);
  EXPECT_FLOAT_EQ(bone.joints[0].damping, 0.3f);
  EXPECT_EQ(bone.joints[0].gravity, 0.0f);  // missing: 0, not -0.98
  // Defaults differ between members of one joint: a missing driven_infl gives 1, while a missing
  // gravity gives 0.
  EXPECT_EQ(bone.joints[0].driven_infl, 1.0f);
  EXPECT_EQ(bone.joints[1].driven_infl, 1.0f);  // a string reads as missing
  ASSERT_EQ(bone.neighborBones.GetCount(), 1u);
  EXPECT_STREQ(bone.specificColliders[0].CStr(), "body");
  EXPECT_TRUE(bone.ignore_collision);

  ASSERT_EQ(info.dynamicBoneColliders.GetCount(), 1u);
  EXPECT_TRUE(info.dynamicBoneColliders[0].need_specific);
  ASSERT_EQ(info.lods.GetCount(), 1u);
  EXPECT_FLOAT_EQ(info.lods[0].dist, 25.5f);
  ASSERT_EQ(info.locators.GetCount(), 1u);
  // Locator angles stay in degrees, unlike those of the occluder, so code using both must not
  // treat them alike.
  EXPECT_EQ(info.locators[0].rot.y, 90.0f);

  // The element without drivers is dropped; the one without "Drivers" keeps its initial values.
  ASSERT_EQ(info.drivenKeys.GetCount(), 1u);
  EXPECT_STREQ(info.drivenKeys[0].driven.CStr(), "b");
  ASSERT_EQ(info.drivenKeys[0].drivers.GetCount(), 1u);
  float value[4];
  // The curve runs from 0 at time 0 to 2 at time 1, so half way gives 1.
  vrx::AnimationCurve::Evaluate(info.drivenKeys[0].drivers[0].Curve, 0.5f, value);
  EXPECT_FLOAT_EQ(value[0], 1.0f);
}

TEST_F(ModelInfoTest, WrongTypeMembersReadAsMissing) {
  // Every block holds a value of the wrong kind: a string for a number, a number for a bool, an
  // object for a list, and a number for a list element.
  Write("wrong", R"({"Bounding": {"type": "1", "size": {"x": 1, "y": 1, "z": 1}},
                     "Occluder": {"is_valid": 1, "type": 1},
                     "LOD": {"filename": "x"},
                     "Collider": [5, {"name": 3, "type": [2]}]})");
  ModelInfo info;
  // Wrong types are no reason to refuse the file; Load still answers 0.
  ASSERT_EQ(info.Load("wrong"), 0);
  EXPECT_EQ(info.bounding.type, 0);
  EXPECT_FALSE(info.occluder.is_valid);
  // The file gives type 1, but with is_valid read as false the rest of the block is not taken
  // over.
  EXPECT_EQ(info.occluder.type, 0);
  EXPECT_TRUE(info.lods.IsEmpty());
  // The element that is just a number still makes an entry with default values, so the real object
  // is found at index 1.
  ASSERT_EQ(info.colliders.GetCount(), 2u);
  EXPECT_STREQ(info.colliders[1].name.CStr(), "");
  EXPECT_EQ(info.colliders[1].type, 0);
}

// Vectors are objects of "x", "y" and "z"; an array in their place reads as missing and is reported
// by the member's name.
TEST_F(ModelInfoTest, VectorsAreObjectsAndArraysAreRefusedByName) {
  Write("objects", R"({"Bounding": {"type": 1, "size": {"x": 2, "y": 4, "z": 6}, "offset": {"y": 1}},
                       "Occluder": {"is_valid": true, "translation": {"x": 1, "y": 2, "z": 3},
                                    "rotation": {"y": 90}, "scale": {"x": 5, "y": 6, "z": 7}}})");
  ModelInfo objects;
  ASSERT_EQ(objects.Load("objects"), 0);
  EXPECT_EQ(objects.bounding.size.x, 2.0f);
  EXPECT_EQ(objects.bounding.size.z, 6.0f);
  // An object may leave out components; x is missing here and reads as 0, while y is taken.
  EXPECT_EQ(objects.bounding.offset.x, 0.0f);
  EXPECT_EQ(objects.bounding.offset.y, 1.0f);
  EXPECT_EQ(objects.occluder.translation.z, 3.0f);
  EXPECT_FLOAT_EQ(objects.occluder.rotation.y, 90 * 0.017453292f);
  EXPECT_EQ(objects.occluder.scale.y, 6.0f);
  EXPECT_EQ(Logged().find("model information"), std::string::npos);

  Write("arrays", R"({"Bounding": {"type": 1, "size": [2, 4, 6], "offset": {"x": 1}},
                      "Occluder": {"is_valid": true, "scale": [5, 6, 7]}})");
  ModelInfo arrays;
  ASSERT_EQ(arrays.Load("arrays"), 0);
  // The array costs only its own member: size becomes 0 and the offset beside it is still read.
  EXPECT_EQ(arrays.bounding.size.x, 0.0f);
  EXPECT_EQ(arrays.bounding.offset.x, 1.0f);
  EXPECT_EQ(arrays.occluder.scale.x, 0.0f);
  // The log is searched and not compared whole, so the order of the two reports does not matter.
  const std::string logged = Logged();
  EXPECT_NE(logged.find("\"size\" must be an object"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"scale\" must be an object"), std::string::npos) << logged;
}

TEST_F(ModelInfoTest, MissingBrokenAndRefusedFilesLeaveTheRecordEmpty) {
  ModelInfo missing;
  // A file that is not there gives 1 but no message, so a caller cannot expect the log to explain
  // this result.
  EXPECT_EQ(missing.Load("none"), 1);
  EXPECT_FALSE(missing.loaded);
  EXPECT_EQ(Logged(), "");

  // The bytes are no valid binary JSON document, so unlike a missing file this one is reported
  // with its path.
  WriteFile("asset/common/model_info/bad.mi", {'X', 'S', 'O', 'N', 0, 0, 0, 0, 0, 0, 0, 0});
  ModelInfo bad;
  EXPECT_EQ(bad.Load("bad"), 1);
  EXPECT_EQ(Logged(), "JSONの書式に異常が見られます(asset/common/model_info/bad.mi)\n");

  capture_.Clear();
  ModelInfo outside;
  // The name is placed into the path as given and would lead out of the model_info directory. It
  // is refused with a message, where a merely missing file is silent.
  EXPECT_EQ(outside.Load("../../secret"), 1);
  EXPECT_EQ(Logged(), "Refused data path(asset/common/model_info/../../secret.mi)\n");
}

// Stands in for a game's own block. The cast in Equals is unchecked, so both sides must be a
// DoorInfo, and Write and Read must use the same key.
class DoorInfo : public ModelInfo::ExtraInfo {
 public:
  bool Equals(const ExtraInfo& other) const override {
    return door == static_cast<const DoorInfo&>(other).door;
  }
  int32_t Write(vrx::JSONImpl& document) const override { return document.WriteInt("door_type", door); }
  int32_t Read(const vrx::JSON& object) override {
    door = vrx::JSON::GetInt(object, "door_type", 0);
    return 0;
  }
  // Starting at -1 keeps a block that was never read apart from one without door_type, which reads
  // as 0.
  int32_t door = -1;
};

TEST_F(ModelInfoTest, TheExtraBlockIsReadOnlyWithAFactory) {
  Write("door", R"({"Extra": {"door_type": 3}})");
  ModelInfo without;
  ASSERT_EQ(without.Load("door"), 0);
  // Without a factory the block in the file is passed over and the load still succeeds.
  EXPECT_EQ(without.extra, nullptr);

  // The factory is shared by all records and used when a record is constructed, so it must be set
  // before the next line.
  ModelInfo::SetExtraInfoFactory([](const ModelInfo::ExtraInfo*) { return new DoorInfo; });
  ModelInfo with;
  // Cleared at once so that records in other tests get no DoorInfo. The load below still works,
  // because the record already has its extra object.
  ModelInfo::SetExtraInfoFactory(nullptr);
  ASSERT_NE(with.extra, nullptr);
  ASSERT_EQ(with.Load("door"), 0);
  EXPECT_EQ(static_cast<DoorInfo*>(with.extra)->door, 3);
  DoorInfo other;
  other.door = 3;
  // The objects are distinct but hold the same door, so the comparison goes by value and not by
  // address.
  EXPECT_FALSE(with.extra->NotEquals(other));
}

}  // namespace

}  // namespace model_info_test
