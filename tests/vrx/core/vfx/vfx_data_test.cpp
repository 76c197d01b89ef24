// Effect files read into effect data: the effect's settings with their defaults, the emitters
// with their keys, modules and shortcuts, the 32-module limit, modules resolved after every
// emitter is read, files whose entries share nodes refused, and the loads the manager registers
// or refuses.
#include "core/vfx/vfx_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "module/vfx_module_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace vfx_data_test {

namespace {

using vrx::vfx::Data;
using vrx::vfx::Emitter;
using vrx::vfx::Module;

// Modules that answer as any type with any type flags, and record their resolve calls.
std::vector<std::string> gResolved;

class Stand : public Module {
 public:
  Stand(const char* type, const vrx::vfx::ModuleTypeInfo* row) : type_(type) { typeInfo = row; }
  const char* GetTypeName() const override { return type_; }
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash(type_); }
  bool Load(const vrx::JSON& object) override {
    const char* tag = vrx::ReadJSONString(object, "tag");
    tag_ = tag != nullptr ? tag : "";
    return true;
  }
  // The tag, and how many emitters the data held when it was resolved.
  void ResolveReferences() override {
    gResolved.push_back(tag_ + "/" + std::to_string(emitter->data->emitters.GetCount()));
  }

 private:
  const char* type_;
  std::string tag_;
};

// The Recorders made since a test last cleared the count.
uint64_t gMade = 0;

Module* MakeRecorder() {
  ++gMade;
  return new Stand("Recorder", nullptr);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

uint64_t Occurrences(const std::string& text, const std::string& piece) {
  uint64_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

class VfxDataFileTest : public vfx_module_test_support::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    if (vrx::vfx::FindModuleType("Recorder") == nullptr) {
      vrx::vfx::ModuleTypeInfo row;
      row.name = "Recorder";
      row.hash = vrx::NameHash("Recorder");
      row.factory = &MakeRecorder;
      ASSERT_NE(vrx::vfx::RegisterModuleType(row), nullptr);
    }
    gResolved.clear();
    capture_.Clear();
  }

  // Reads `text` as the effect file "vfx/a.vfx" into data_.
  bool Read(const std::string& text) {
    std::string error;
    EXPECT_TRUE(tools::WriteVfx("vfx/a.vfx", text, &error)) << error;
    return vrx::vfx::ReadDataFile(data_, "vfx/a.vfx");
  }

  static void ExpectVector(const vmath::Vector3& value, float x, float y, float z, const std::string& what) {
    EXPECT_EQ(value.x, x) << what;
    EXPECT_EQ(value.y, y) << what;
    EXPECT_EQ(value.z, z) << what;
  }

  Data data_;
};

// An object present with a member absent reads that member as 0; the whole default stands only
// for an absent (or wrong-typed) object.
TEST_F(VfxDataFileTest, EffectSettingsTakeTheirDefaultsObjectByObject) {
  ASSERT_TRUE(Read(tools::kEmptyVfx));
  ExpectVector(data_.color, 1.0f, 1.0f, 1.0f, "color");
  EXPECT_EQ(data_.alpha, 1.0f);
  EXPECT_EQ(data_.ambientColorRatio, 0.0f);
  ExpectVector(data_.specular, 0.0f, 0.0f, 0.0f, "specular");
  ExpectVector(data_.hsv, 0.0f, 1.0f, 1.0f, "hsv");
  ExpectVector(data_.boundsMin, -0.5f, -0.5f, -0.5f, "min");
  ExpectVector(data_.boundsMax, 0.5f, 0.5f, 0.5f, "max");
  EXPECT_EQ(data_.flags, 0u);
  EXPECT_TRUE(data_.emitters.IsEmpty());
  EXPECT_EQ(data_.nameHash, vrx::ComputeNameHash("vfx/a.vfx"));
  EXPECT_EQ(capture_.Debugger(), "");  // the load notice is of a level the log drops

  Data partial;
  std::string error;
  ASSERT_TRUE(tools::WriteVfx("vfx/b.vfx",
                              R"({"VFX": {"color": {"r": 0.5}, "hsv": {"s": 2}, "aabb": {"max_y": 3}, "flags": 5,
                                  "ambient_color_ratio": 0.25}})",
                              &error));
  ASSERT_TRUE(vrx::vfx::ReadDataFile(partial, "vfx/b.vfx"));
  ExpectVector(partial.color, 0.5f, 0.0f, 0.0f, "partial color");
  ExpectVector(partial.hsv, 0.0f, 2.0f, 0.0f, "partial hsv");
  ExpectVector(partial.boundsMin, 0.0f, 0.0f, 0.0f, "partial min");
  ExpectVector(partial.boundsMax, 0.0f, 3.0f, 0.0f, "partial max");
  EXPECT_EQ(partial.alpha, 1.0f);  // absent: kept
  EXPECT_EQ(partial.flags, 5u);
  EXPECT_EQ(partial.ambientColorRatio, 0.25f);

  // Members of the wrong type take the defaults; so do emitters that are no objects.
  Data odd;
  ASSERT_TRUE(tools::WriteVfx("vfx/c.vfx", tools::VfxSampleText(tools::VfxSample::kWrongTypes), &error));
  ASSERT_TRUE(vrx::vfx::ReadDataFile(odd, "vfx/c.vfx"));
  ExpectVector(odd.color, 1.0f, 1.0f, 1.0f, "odd color");
  ExpectVector(odd.hsv, 0.0f, 1.0f, 1.0f, "odd hsv");
  ExpectVector(odd.boundsMax, 0.5f, 0.5f, 0.5f, "odd max");
  EXPECT_EQ(odd.alpha, 1.0f);
  EXPECT_EQ(odd.flags, 0u);
  ASSERT_EQ(odd.emitters.GetCount(), 4u);
  for (const Emitter* emitter : odd.emitters) {
    EXPECT_EQ(emitter->flags, 0u);
    EXPECT_EQ(emitter->platformFlags, 0xFFFFFFFFu);
    EXPECT_STREQ(emitter->name.CStr(), "");
    EXPECT_EQ(emitter->duration, 0.0f);
    EXPECT_TRUE(emitter->isScalingForWidescreen);
  }
  EXPECT_EQ(odd.emitters[0]->moduleCount, 0u);
  ASSERT_EQ(odd.emitters[1]->moduleCount, 1u);
  const auto* spawn = static_cast<const vrx::vfx::module::Spawn*>(odd.emitters[1]->spawn);
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->count, 0);
  EXPECT_EQ(spawn->interval, 0.0f);
}

TEST_F(VfxDataFileTest, EmittersReadTheirKeysAndOwnTheirModules) {
  ASSERT_TRUE(Read(tools::VfxSampleText(tools::VfxSample::kSpawning)));
  ExpectVector(data_.color, 1.0f, 0.5f, 0.25f, "color");
  EXPECT_EQ(data_.alpha, 0.75f);
  EXPECT_EQ(data_.flags, Data::kFlagStartFromFileColors);
  ASSERT_EQ(data_.emitters.GetCount(), 1u);
  const Emitter& emitter = *data_.emitters[0];
  EXPECT_EQ(emitter.data, &data_);
  EXPECT_STREQ(emitter.name.CStr(), "sparks");
  EXPECT_EQ(emitter.nodeX, 10.0f);
  EXPECT_EQ(emitter.nodeY, 20.0f);
  EXPECT_EQ(emitter.flags, Emitter::kFlagLoop);
  EXPECT_EQ(emitter.duration, 1.0f);
  ASSERT_EQ(emitter.moduleCount, 1u);
  EXPECT_EQ(emitter.spawn, emitter.modules[0]);
  EXPECT_EQ(emitter.modules[0]->emitter, &emitter);
  EXPECT_EQ(static_cast<const vrx::vfx::module::Spawn*>(emitter.spawn)->maxCount, 4);
  ExpectVector(emitter.boundsMin, -0.5f, -0.5f, -0.5f, "emitter bounds");

  // Platform bits, a long name cut at 31 bytes, an emitter without flags.
  Data other;
  std::string error;
  ASSERT_TRUE(tools::WriteVfx(
      "vfx/b.vfx",
      R"({"VFX": {"Emitter": [{"platform_flags": 1, "name": "0123456789012345678901234567890123456789",
          "is_scaling_for_widescreen": false, "space": 1, "spawn_delay_min": 0.5, "spawn_delay_max": 0.75}]}})",
      &error));
  ASSERT_TRUE(vrx::vfx::ReadDataFile(other, "vfx/b.vfx"));
  const Emitter& bits = *other.emitters[0];
  EXPECT_TRUE(bits.IsOnPlatform(0));
  EXPECT_FALSE(bits.IsOnPlatform(3));
  EXPECT_FALSE(bits.IsOnPlatform(40));
  EXPECT_TRUE(emitter.IsOnPlatform(3));
  EXPECT_EQ(std::string(bits.name.CStr()), "0123456789012345678901234567890");
  EXPECT_EQ(bits.flags, 0u);
  EXPECT_EQ(bits.space, 1);
  EXPECT_EQ(bits.spawnDelayMin, 0.5f);
  EXPECT_EQ(bits.spawnDelayMax, 0.75f);
  EXPECT_FALSE(bits.isScalingForWidescreen);
}

// The 33rd module is reported once and destroyed (the sanitizers see no leak); elements that make
// no module are passed over and the rest still load.
TEST_F(VfxDataFileTest, ModulesPastTheLimitOrWithoutATypeArePassedOver) {
  ASSERT_TRUE(Read(tools::VfxSampleText(tools::VfxSample::kTooManyModules)));
  EXPECT_EQ(data_.emitters[0]->moduleCount, Emitter::kMaxModules);
  EXPECT_EQ(Occurrences(capture_.Debugger(), "モジュールの登録上限(32)を超えました"), 1u) << capture_.Debugger();

  // The unknown type is named once; the elements without a type string pass in silence.
  struct Case {
    tools::VfxSample sample;
    uint64_t messages;
  };
  const Case cases[] = {{tools::VfxSample::kUnknownType, 1}, {tools::VfxSample::kDeepNesting, 0}};
  for (const Case& c : cases) {
    Data data;
    std::string error;
    ASSERT_TRUE(tools::WriteVfx("vfx/b.vfx", tools::VfxSampleText(c.sample), &error)) << error;
    capture_.Clear();
    ASSERT_TRUE(vrx::vfx::ReadDataFile(data, "vfx/b.vfx"));
    ASSERT_EQ(data.emitters[0]->moduleCount, 1u);
    EXPECT_NE(data.emitters[0]->spawn, nullptr);
    EXPECT_EQ(Occurrences(capture_.Debugger(), "VFX: unknown module type (Smoke)"), c.messages) << capture_.Debugger();
    EXPECT_EQ(Occurrences(capture_.Debugger(), "VFX: "), c.messages) << capture_.Debugger();
  }
}

// Every module is resolved once, after the last emitter is read, in emitter and module order.
TEST_F(VfxDataFileTest, ModulesAreResolvedAfterEveryEmitterInOrder) {
  ASSERT_TRUE(Read(R"({"VFX": {"Emitter": [
      {"Module": [{"type": "Recorder", "tag": "a"}, {"type": "Recorder", "tag": "b"}]},
      {"Module": []},
      {"Module": [{"type": "Recorder", "tag": "c"}]}]}})"));
  EXPECT_EQ(gResolved, (std::vector<std::string>{"a/3", "b/3", "c/3"}));
}

// Shortcuts by type hash: a later module of a kind replaces the earlier one; Event modules are
// only counted; renderers and accumulate modules go by their row's type flags.
TEST_F(VfxDataFileTest, ShortcutsFollowTheLastModuleOfEachKind) {
  vrx::vfx::ModuleTypeInfo rendererRow;
  rendererRow.flags = vrx::vfx::kModuleRenderer | vrx::vfx::kModuleCallsDrawEmitterInstance;
  vrx::vfx::ModuleTypeInfo lightRow;
  lightRow.flags = vrx::vfx::kModuleCallsAccumulate;
  vrx::vfx::ModuleTypeInfo modelRow;
  modelRow.flags = vrx::vfx::kModuleRenderer | vrx::vfx::kModuleCallsAccumulate | vrx::vfx::kModuleOwnMaterials;
  Emitter emitter;
  Module* modules[] = {
      new Stand("MeshRenderer", &rendererRow), new Stand("Event", nullptr),    new Stand("Position", nullptr),
      new Stand("TrailRenderer", &rendererRow), new Stand("Light", &lightRow), new Stand("Event", nullptr),
      new Stand("Position", nullptr),           new Stand("Noise", nullptr),   new Stand("Velocity", nullptr),
      new Stand("Collider", nullptr),           new Stand("Animation", nullptr), new Stand("Spawn", nullptr),
  };
  for (Module* module : modules) ASSERT_TRUE(emitter.AppendModule(module));
  EXPECT_EQ(emitter.renderer, modules[3]);
  EXPECT_EQ(emitter.accumulate, modules[4]);
  EXPECT_EQ(emitter.eventCount, 2);
  EXPECT_EQ(emitter.position, modules[6]);
  EXPECT_EQ(emitter.velocity, modules[8]);
  EXPECT_EQ(emitter.collider, modules[9]);
  EXPECT_EQ(emitter.animation, modules[10]);
  EXPECT_EQ(emitter.spawn, modules[11]);
  Module* model = new Stand("ModelRenderer", &modelRow);
  ASSERT_TRUE(emitter.AppendModule(model));
  EXPECT_EQ(emitter.renderer, model);
  EXPECT_EQ(emitter.accumulate, model);

  // Full: the module stays the caller's.
  while (emitter.moduleCount < Emitter::kMaxModules) ASSERT_TRUE(emitter.AppendModule(new Stand("Noise", nullptr)));
  Stand extra("Spawn", nullptr);
  EXPECT_FALSE(emitter.AppendModule(&extra));
  EXPECT_EQ(emitter.spawn, modules[11]);
  EXPECT_EQ(extra.emitter, nullptr);
}

// A file whose entries share an emitter or module node would make a record for every entry that
// names it: refused with the load message before any module is made. Distinct nodes of the same
// number still load.
TEST_F(VfxDataFileTest, FilesWhoseEntriesShareANodeAreRefusedBeforeAnyRecordIsMade) {
  const std::string recorder = R"({"type": "Recorder", "tag": "r"})";
  struct Case {
    const char* what;
    uint32_t emitters;
    uint32_t modules;
  };
  const Case cases[] = {
      {"one emitter node listed 50,000 times, its module 32 times", 50000, 32},
      {"one emitter node listed twice", 2, 1},
      {"one module node listed twice", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tools::BuildSharedNodeVfx(c.emitters, recorder, c.modules, &bytes, &error)) << error;
    ASSERT_TRUE(WriteBytes("vfx/shared.vfx", bytes));
    Data data;
    gResolved.clear();
    capture_.Clear();
    gMade = 0;
    EXPECT_FALSE(vrx::vfx::ReadDataFile(data, "vfx/shared.vfx"));
    EXPECT_EQ(gMade, 0u);
    EXPECT_EQ(data.emitters.GetCount(), 0u);
    EXPECT_EQ(Occurrences(capture_.Debugger(), "VFXのロードに失敗しました(vfx/shared.vfx)"), 1u) << capture_.Debugger();
  }

  // A value that is no object, named by two emitter entries, would make two emitters all the same.
  tools::JSONBinaryOptions options;
  options.faults.shares.push_back({"VFX/Emitter", 1, "VFX/Emitter/0"});
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("vfx/leaf.vfx", R"({"VFX": {"Emitter": [5, null]}})", options, &error)) << error;
  Data leaf;
  EXPECT_FALSE(vrx::vfx::ReadDataFile(leaf, "vfx/leaf.vfx"));
  EXPECT_EQ(leaf.emitters.GetCount(), 0u);

  // Five emitters of 32 modules each, every node its own.
  std::string emitters;
  for (int e = 0; e < 5; ++e) {
    std::string modules;
    for (uint32_t m = 0; m < Emitter::kMaxModules; ++m) modules += std::string(m > 0 ? ", " : "") + recorder;
    emitters += std::string(e > 0 ? ", " : "") + R"({"Module": [)" + modules + "]}";
  }
  gMade = 0;
  capture_.Clear();
  ASSERT_TRUE(Read(R"({"VFX": {"Emitter": [)" + emitters + "]}}"));
  EXPECT_EQ(data_.emitters.GetCount(), 5u);
  EXPECT_EQ(gMade, 5u * Emitter::kMaxModules);
  EXPECT_EQ(capture_.Debugger().find("VFXのロードに失敗しました"), std::string::npos);
}

class VfxDataLoadTest : public vfx_module_test_support::ModuleFixture {};

// Loads through the manager: a file that does not load registers nothing; one whose "flags" say
// persistent stays through an unforced release; released data frees its emitters and modules.
TEST_F(VfxDataLoadTest, LoadDataRegistersOnlyFilesThatRead) {
  std::string error;
  ASSERT_TRUE(tools::WriteVfx("vfx/cut.vfx", tools::VfxSampleText(tools::VfxSample::kSpawning), &error, 40u));
  ASSERT_TRUE(tools::WriteVfx("vfx/kept.vfx", R"({"VFX": {"flags": 2}})", &error));
  ASSERT_TRUE(tools::WriteVfx("vfx/a.vfx", tools::VfxSampleText(tools::VfxSample::kSpawning), &error));
  capture_.Clear();
  for (const char* path : {"vfx/none.vfx", "vfx/cut.vfx"}) {
    EXPECT_EQ(manager_.LoadData(path, 0, 0), 0u) << path;
    EXPECT_NE(capture_.Debugger().find(std::string("VFXのロードに失敗しました(") + path + ")"), std::string::npos);
  }
  EXPECT_EQ(manager_.GetDataCount(), 0u);

  capture_.Clear();
  const uint32_t id = manager_.LoadData("vfx/a.vfx", 0, 0);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(capture_.Debugger(), "");
  const uint32_t kept = manager_.LoadData("vfx/kept.vfx", 0, 0);
  EXPECT_EQ(manager_.ReleaseData(kept), vrx::vfx::Manager::kReleasePersistent);
  EXPECT_EQ(manager_.ReleaseData(kept, true), vrx::vfx::Manager::kReleaseFreed);
  EXPECT_EQ(manager_.ReleaseData(id), vrx::vfx::Manager::kReleaseFreed);
  manager_.FlushReleasedData();
  EXPECT_EQ(manager_.GetDataCount(), 0u);
  EXPECT_EQ(manager_.GetReleasedDataCount(), 0u);
}

}  // namespace

}  // namespace vfx_data_test
