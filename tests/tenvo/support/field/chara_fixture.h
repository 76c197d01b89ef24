// Set-up of the chara's set-up, update and wind tests: the resource fixture (device, cache, a
// folder of files) with the script manager, the data tables and the save data, and makers of the
// files a chara loads: models with a head, legs, swaying-bone chains and a two-bone solver, ani and
// AI scripts, and the name, status (both with the face model) and popup-face tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/script/script_file.h"
#include "platform/vectormath/vectormath.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_chara_link.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/script_assembler/script_assembler.h"
#include "vrx/core/datatable/table_fixture.h"
#include "vrx/core/resource/resource_fixture.h"

namespace chara_test {

using table_test::Row;

// What a test model holds besides its root, a material, a mesh and a "LeftLeg" node at 0.8.
struct CharaModel {
  float headHeight = -1.0f;         // a "Head" node at this height when not negative
  std::vector<int> chains;          // one swaying-bone chain per entry, of that many bones
  bool twoBoneSolver = false;       // "arm", "forearm", "hand" and a two-bone solver over them
  bool bodyCollider = false;        // a capsule of usage 0
  bool points = false;              // "Spine2", and "Head_Point", "Emotion_Point", "Center_Point"
  bool lookSolver = false;          // a look solver over "Spine2" and "Head" (with the head)
  // Further nodes, each under a node named earlier (or the root), and further blocks of the model
  // information ("\"Key\":[...]").
  struct ExtraNode {
    std::string name;
    std::string parent;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
  };
  std::vector<ExtraNode> extraNodes = {};
  std::string extraInfo = {};
};

// Each component of a position or direction within `tolerance` of the expected one.
inline void ExpectNear(const vmath::Vector3& actual, const vmath::Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A name-table row.
struct NameRow {
  NameRow(uint16_t id_, std::string name_, std::string model_ = "", std::string ani_ = "", std::string status_ = "",
          std::string flags_ = "", uint8_t rosterSlot_ = 0)
      : id(id_), name(std::move(name_)), model(std::move(model_)), ani(std::move(ani_)), status(std::move(status_)),
        flags(std::move(flags_)), rosterSlot(rosterSlot_) {}
  uint16_t id;
  std::string name;
  std::string model;
  std::string ani;
  std::string status;
  std::string flags;  // letters 'F', 'I', 'L', 'A'
  uint8_t rosterSlot;
  std::string faceAsset;  // the face model
};

// A status-table row (scale range 1 to 1).
struct StatusRow {
  StatusRow(std::string name_, std::string letters_ = "", std::string asset_ = "", std::string ani_ = "",
            std::string ai_ = "", float radius_ = 0.0f, float mapRadius_ = 0.0f, float height_ = 0.0f,
            float centerHeight_ = 0.0f)
      : name(std::move(name_)), letters(std::move(letters_)), asset(std::move(asset_)), ani(std::move(ani_)),
        ai(std::move(ai_)), radius(radius_), mapRadius(mapRadius_), height(height_), centerHeight(centerHeight_) {}
  std::string name;
  std::string letters;
  std::string asset;
  std::string ani;
  std::string ai;
  float radius;
  float mapRadius;
  float height;
  float centerHeight;
  std::string faceAsset;  // the face model
};

// A popup-face row: the double's node and idle clip, its height offsets for modes 1-2 (A) and 3-6
// (B), and its yaws 1 to 4 and alternative yaws A and B in degrees.
struct PopupFaceRow {
  uint16_t id = 0;
  std::string node = {};
  std::string idleClip = {};
  float heightA = 0.0f;
  float heightB = 0.0f;
  float yaws[4] = {};
  float alternativeYaws[2] = {};
};

// An animation file: a curve on "hips" over [0, length] and a "LeftLeg" node at `legHeight`.
inline void WriteClipFile(const std::string& name, float length = 1.0f, float legHeight = 0.5f) {
  namespace mdl = tools::model;
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "root";
  root.children = {1};
  mdl::NodeRecord leg;
  leg.name = "LeftLeg";
  leg.position[1] = legHeight;
  file.nodes = {root, leg};
  mdl::CurveRecord curve;
  curve.target = "hips";
  curve.attr = 0;
  curve.keys.resize(2);
  curve.keys[1].time = length;
  curve.keys[1].value[0] = 1.0f;
  file.curves = {curve};
  file.curveChunk = true;
  file.endTime = length;
  resource_test::ResourceFixture::WriteFile("asset/common/model/" + name + ".mdl",
                                            mdl::WriteModelFile(file, mdl::FileDamage::None));
}

class CharaFixture : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    scripts_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(scripts_.get());
    scripts_->Initialize();
    tables_.CreateHolders();
    tenvo::datatable::Manager::SetInstance(&tables_);
    tenvo::savedata::Manager::SetInstance(save_.get());
    capture_.Clear();
  }
  void TearDown() override {
    for (uint32_t holder : loaded_) tables_.GetHolder(holder)->Release();
    tenvo::savedata::Manager::SetInstance(nullptr);
    tenvo::datatable::Manager::SetInstance(nullptr);
    tenvo::chara::InstallFieldLink(nullptr);
    tenvo::chara::InstallGameLink(nullptr);
    tenvo::script::Manager::SetInstance(nullptr);
    scripts_.reset();
    ResourceFixture::TearDown();
  }

  // "asset/common/model/<name>.mdl" with its model information.
  static void WriteCharaModel(const std::string& name, const CharaModel& shape) {
    namespace mdl = tools::model;
    mdl::ModelFile file;
    auto node = [&file](const std::string& nodeName, int32_t parent, float y) {
      mdl::NodeRecord record;
      record.name = nodeName;
      record.position[1] = y;
      file.nodes.push_back(record);
      const auto index = static_cast<int32_t>(file.nodes.size() - 1);
      if (parent >= 0) file.nodes[static_cast<size_t>(parent)].children.push_back(index);
      return index;
    };
    node("root", -1, 0.0f);
    node("LeftLeg", 0, 0.8f);
    const int32_t head = shape.headHeight >= 0.0f ? node("Head", 0, shape.headHeight) : -1;
    if (shape.points) {
      node("Spine2", 0, 1.2f);
      node("Center_Point", 0, 0.9f);
      if (head >= 0) {
        node("Head_Point", head, 0.1f);
        node("Emotion_Point", head, 0.3f);
      }
    }
    for (const CharaModel::ExtraNode& extra : shape.extraNodes) {
      int32_t parent = 0;
      for (size_t i = 0; i < file.nodes.size(); ++i) {
        if (file.nodes[i].name == extra.parent) parent = static_cast<int32_t>(i);
      }
      const int32_t index = node(extra.name, parent, extra.y);
      file.nodes[static_cast<size_t>(index)].position[0] = extra.x;
      file.nodes[static_cast<size_t>(index)].position[2] = extra.z;
    }
    std::string info = "{";
    std::string chains;
    for (size_t c = 0; c < shape.chains.size(); ++c) {
      std::string joints;
      int32_t parent = 0;
      for (int b = 0; b < shape.chains[c]; ++b) {
        const std::string boneName = std::string("hair").append(std::to_string(c)).append("_").append(std::to_string(b));
        parent = node(boneName, parent, b == 0 ? 1.5f : -0.1f);
        joints.append(b == 0 ? "" : ",").append("{\"node\":\"").append(boneName).append("\"}");
      }
      chains.append(c == 0 ? "" : ",").append("{\"Joint\":[").append(joints).append("]}");
    }
    if (!chains.empty()) info += "\"DynamicBone\":[" + chains + "]";
    if (shape.twoBoneSolver) {
      const int32_t arm = node("arm", 0, 1.4f);
      const int32_t forearm = node("forearm", arm, -0.3f);
      node("hand", forearm, -0.3f);
      info += std::string(info.size() > 1 ? "," : "") + "\"TwoBoneIK\":[{\"root\":\"arm\",\"middle\":\"forearm\",\"top\":\"hand\"}]";
    }
    if (shape.lookSolver && head >= 0) {
      info += std::string(info.size() > 1 ? "," : "") +
              "\"LookIK\":[{\"up_vec_y\":1,\"Joint\":[{\"node\":\"Spine2\"},{\"node\":\"Head\"}]}]";
    }
    if (shape.bodyCollider) {
      info += std::string(info.size() > 1 ? "," : "") +
              "\"Collider\":[{\"name\":\"body\",\"usage\":0,\"type\":2,\"param0\":0.3,\"param1\":1.6}]";
    }
    if (!shape.extraInfo.empty()) info += std::string(info.size() > 1 ? "," : "") + shape.extraInfo;
    info += "}";
    // A model reads its model information only when it has meshes; its one material passes the
    // material gate of the model reads.
    mdl::MaterialRecord material;
    material.name = "material";
    material.flags2 = vrx::Material::kFlagNoShaders;
    file.materials.push_back(material);
    mdl::MeshRecord mesh;
    mesh.name = "mesh";
    mesh.parts.push_back(mdl::PartRecord());
    file.meshes.push_back(mesh);
    WriteModelFiles(name, file, info);
  }

  // "asset/common/model/<name>.mdl" from the file and its model information from the text.
  static void WriteModelFiles(const std::string& name, const tools::model::ModelFile& file, const std::string& info) {
    namespace mdl = tools::model;
    WriteFile("asset/common/model/" + name + ".mdl", mdl::WriteModelFile(file, mdl::FileDamage::None));
    std::string error;
    const std::vector<uint8_t> bytes = mdl::WriteModelInfo(info, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    WriteFile("asset/common/model_info/" + name + ".mi", bytes);
  }

  // "script/<name>.dat" assembled from the text.
  static void WriteScript(const std::string& name, const std::string& text) {
    tools::script::ScriptAssembler assembler;
    std::string error;
    ASSERT_TRUE(tools::script::AssembleText(text, &assembler, &error)) << error;
    tools::script::ScriptImage image;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    WriteFile("script/" + name + ".dat", image.bytes);
  }

  // A script object over the assembled text, kept (with its image) until the fixture ends.
  vrx::script::Script* AssembleScript(const std::string& text) {
    tools::script::ScriptAssembler assembler;
    std::string error;
    EXPECT_TRUE(tools::script::AssembleText(text, &assembler, &error)) << error;
    tools::script::ScriptImage image;
    EXPECT_TRUE(assembler.Build(&image, &error)) << error;
    images_.push_back(std::make_unique<std::vector<uint8_t>>(image.bytes));
    scriptObjects_.push_back(std::make_unique<vrx::script::Script>());
    EXPECT_TRUE(scriptObjects_.back()->Setup(images_.back()->data(), static_cast<uint32_t>(images_.back()->size()), "ani"));
    return scriptObjects_.back().get();
  }

  // Runs `command <group> <index>` with the arguments (script literals, pushed last to first) on a
  // thread owned by `owner`, so that chr id 0xFFFE names the owner.
  void RunCommand(tenvo::chara::Actor* owner, uint32_t group, uint32_t index, const std::vector<std::string>& arguments) {
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command " + std::to_string(group) + " " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n  return\n";
    vrx::script::Script* script = AssembleScript("function Main\n" + body);
    tenvo::script::Thread thread("test", owner);
    thread.owner = owner;
    thread.Call(script, 0, nullptr, 0);
  }

  void LoadTable(uint32_t holder, const char* section, uint32_t rowSize, const std::vector<Row>& rows) {
    LoadSections(holder, {{section, rowSize, rows, {}}});
  }
  void LoadSections(uint32_t holder, const std::vector<tools::table::Section>& sections) {
    const std::string path = "table/chara_" + std::to_string(holder) + "_" + std::to_string(++files_) + ".tbl";
    WriteFile(path, table_test::TableBytes(sections));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
    loaded_.push_back(holder);
  }
  void LoadNames(const std::vector<NameRow>& rows) {
    std::vector<Row> built;
    for (const NameRow& r : rows) {
      built.push_back(Row()
                          .U16(0, r.id)
                          .Str(8, r.name)
                          .Str(16, r.model)
                          .Str(24, r.ani)
                          .Str(32, r.faceAsset)
                          .Flags(48, r.flags)
                          .U8(56, r.rosterSlot)
                          .Str(64, r.status));
    }
    LoadTable(tenvo::datatable::kHolderName, "NameTableData", 120, built);
  }
  // The rows in the file layout: strings at 8 and 16, heights at 24 and 28, yaws 1 and 2 at 32 and
  // 36, yaws 3 and 4 at 48 and 52, the alternative yaws at 56 and 68.
  void LoadPopupFaces(const std::vector<PopupFaceRow>& rows) {
    std::vector<Row> built;
    for (const PopupFaceRow& r : rows) {
      built.push_back(Row()
                          .U16(0, r.id)
                          .Str(8, r.node)
                          .Str(16, r.idleClip)
                          .F32(24, r.heightA)
                          .F32(28, r.heightB)
                          .F32(32, r.yaws[0])
                          .F32(36, r.yaws[1])
                          .F32(48, r.yaws[2])
                          .F32(52, r.yaws[3])
                          .F32(56, r.alternativeYaws[0])
                          .F32(68, r.alternativeYaws[1]));
    }
    LoadTable(tenvo::datatable::kHolderPopupFace, "PopupFaceParam", 72, built);
  }
  void LoadStatus(const std::vector<StatusRow>& rows) {
    std::vector<Row> built;
    for (const StatusRow& r : rows) {
      built.push_back(Row()
                          .Str(0, r.name)
                          .Flags(8, r.letters)
                          .Str(24, r.asset)
                          .Str(40, r.faceAsset)
                          .Str(56, r.ani)
                          .Str(64, r.ai)
                          .U16(72, 0xFFFF)  // speaks its own battle voices
                          .F32(76, r.radius)
                          .F32(80, r.mapRadius)
                          .F32(84, r.height)
                          .F32(124, r.centerHeight)
                          .F32(88, 1.0f)
                          .F32(92, 1.0f));
    }
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", 416, built);
  }

  // The cache's count of references on a resource; 0 when it holds no record.
  int References(const std::string& name, uint32_t type) {
    vrx::ResourceInfo* record = Find(name.c_str(), type);
    return record != nullptr ? record->refCount.load() : 0;
  }
  std::string Log() const { return capture_.StandardOutput() + capture_.Debugger(); }

  std::unique_ptr<tenvo::script::Manager> scripts_;
  tenvo::datatable::Manager tables_;
  std::unique_ptr<tenvo::savedata::Manager> save_ = std::make_unique<tenvo::savedata::Manager>();

 private:
  std::vector<uint32_t> loaded_;
  uint32_t files_ = 0;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> images_;
  std::vector<std::unique_ptr<vrx::script::Script>> scriptObjects_;
};

}  // namespace chara_test
