// The module base: modules made from an effect file's elements by their "type" through the
// registry, the base operations derived types fall back on, and the shared uniform draw with its
// place in the manager's stream.
#include "core/vfx/module/vfx_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/text/vrx_hash.h"
#include "vfx_module_fixture.h"

namespace vfx_module_test {

namespace {

using vrx::vfx::Module;

// A module type of the tests' own, registered twice under one name and once without a factory.
class Probe : public Module {
 public:
  explicit Probe(int32_t maker) : madeBy(maker) {}
  const char* GetTypeName() const override { return "Probe"; }
  uint32_t GetTypeHash() const override { return vrx::NameHash("Probe"); }
  bool Load(const vrx::JSON& object) override {
    value = vrx::ReadJSONInt(object, "value", -1);
    return true;
  }
  int32_t madeBy;
  int32_t value = -2;
};

Module* MakeFirstProbe() { return new Probe(1); }
Module* MakeSecondProbe() { return new Probe(2); }

// The registry lives for the whole run: the rows go in once.
void RegisterProbes() {
  if (vrx::vfx::FindModuleType("Probe") != nullptr) return;
  vrx::vfx::ModuleTypeInfo row;
  row.name = "Probe";
  row.hash = vrx::NameHash("Probe");
  row.factory = &MakeFirstProbe;
  ASSERT_NE(vrx::vfx::RegisterModuleType(row), nullptr);
  row.factory = &MakeSecondProbe;
  ASSERT_NE(vrx::vfx::RegisterModuleType(row), nullptr);
  row.name = "Hollow";
  row.factory = nullptr;
  ASSERT_NE(vrx::vfx::RegisterModuleType(row), nullptr);
}

class VfxModuleTest : public vfx_module_test_support::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    RegisterProbes();
    capture_.Clear();
  }
};

TEST_F(VfxModuleTest, CreateModuleMakesTheFirstRowOfTheTypeAndLetsItReadTheElement) {
  std::unique_ptr<Module> made(vrx::vfx::CreateModule(Object(R"({"type": "Probe", "value": 7})")));
  ASSERT_NE(made, nullptr);
  const auto* probe = static_cast<const Probe*>(made.get());
  EXPECT_EQ(probe->madeBy, 1);
  EXPECT_EQ(probe->value, 7);
  EXPECT_EQ(made->typeInfo, vrx::vfx::FindModuleType("Probe"));
  EXPECT_EQ(made->emitter, nullptr);  // set when an emitter appends it

  // The base operations a type does not override: no spawn, every emitter instance accepted,
  // and Save writes the type name alone.
  vrx::vfx::EmitterInstance emitterInstance;
  float delay = -1.0f;
  EXPECT_EQ(made->GetSpawnCount(emitterInstance, delay), 0u);
  EXPECT_TRUE(made->SetupEmitterInstance(emitterInstance));
  EXPECT_EQ(Saved(*made), "{\n    \"type\": \"Probe\"\n}");

  // The Spawn row has its factory: the module reads its keys and names its own type.
  std::unique_ptr<Module> spawn(vrx::vfx::CreateModule(Object(R"({"type": "Spawn", "count": 4})")));
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->typeInfo, vrx::vfx::FindModuleType("Spawn"));
  EXPECT_EQ(static_cast<const vrx::vfx::module::Spawn*>(spawn.get())->maxCount, 4);
  EXPECT_STREQ(spawn->GetTypeName(), "Spawn");
  EXPECT_EQ(spawn->GetTypeHash(), vrx::ComputeNameHash("Spawn"));
  EXPECT_EQ(spawn->GetTypeHash(), spawn->typeInfo->hash);
  EXPECT_EQ(capture_.Debugger(), "");
}

// An element without a type string is passed over in silence; one whose type no row makes is
// passed over with a warning naming the type.
TEST_F(VfxModuleTest, ElementsWithoutAMakeableTypeGiveNoModule) {
  struct Case {
    const char* element;
    const char* message;
  };
  const Case cases[] = {
      {"{}", nullptr},
      {R"({"type": 5})", nullptr},
      {R"({"type": "Nothing"})", "VFX: unknown module type (Nothing)"},
      {R"({"type": "probe"})", "VFX: unknown module type (probe)"},
      {R"({"type": "Hollow"})", "VFX: module type Hollow cannot be made"},
  };
  for (const Case& c : cases) {
    capture_.Clear();
    EXPECT_EQ(vrx::vfx::CreateModule(Object(c.element)), nullptr) << c.element;
    if (c.message == nullptr) {
      EXPECT_EQ(capture_.Debugger(), "") << c.element;
    } else {
      EXPECT_NE(capture_.Debugger().find(c.message), std::string::npos) << capture_.Debugger();
    }
  }
}

// Every draw takes one output of the manager's generator, an empty range too, so later draws
// keep their place in the stream seeded 123.
TEST_F(VfxModuleTest, UniformRandomTakesOneOutputWhateverTheRange) {
  struct Case {
    float a;
    float b;
    bool empty;
  };
  const Case cases[] = {
      {1.0f, 1.0f, true}, {1.0f, 1.0f + 1e-8f, true}, {0.0f, 2.0f, false}, {3.0f, 1.0f, false}, {-0.5f, 0.5f, false},
  };
  for (const Case& c : cases) {
    const uint32_t r = reference_();
    const float expected = c.empty ? c.a : c.a + static_cast<float>(r) * (c.b - c.a) / 4294967296.0f;
    EXPECT_EQ(vrx::vfx::UniformRandom(c.a, c.b), expected) << c.a << " " << c.b;
  }
  EXPECT_EQ(Random().Next(), reference_());

  // Without a manager there is no stream: the low end, nothing drawn.
  vrx::vfx::Manager::SetInstance(nullptr);
  EXPECT_EQ(vrx::vfx::UniformRandom(2.0f, 5.0f), 2.0f);
  EXPECT_EQ(Random().Next(), reference_());
}

}  // namespace

}  // namespace vfx_module_test
