// Shared set-up of the scene tests: a fresh current folder with the file managers (from the file
// tests), an actor type of the tests' own, and documents read from JSON text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/scene/scene_actor.h"
#include "core/text/vrx_hash.h"
#include "vrx/core/file/file_fixture.h"

namespace scene_test {

inline constexpr uint32_t kTestTypeId = 40;

// Records the visibility changes it is told of.
class TestActor : public vrx::Actor {
 public:
  static vrx::Actor* Create() { return new TestActor(); }

  const char* GetTypeName() const override { return "TestActor"; }
  uint32_t GetTypeHash() const override { return vrx::NameHash("TestActor"); }
  uint32_t GetTypeId() const override { return kTestTypeId; }
  void OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) override {
    changes.push_back({oldFlags, newFlags});
  }

  std::vector<std::pair<uint32_t, uint32_t>> changes;
};

class SceneFixture : public file_test::FileFixture {
 protected:
  // Reads `text` as the document (the log is cleared first).
  void LoadDocument(vrx::JSONImplText& document, const std::string& text) {
    WriteFile("doc.json", text);
    ASSERT_EQ(document.Load("doc.json", 0), 0) << text;
    capture_.Clear();
  }

  static vrx::JSON Root(const vrx::JSONImplText& document) {
    return vrx::JSON{const_cast<vrx::JSONImplText*>(&document), reinterpret_cast<uint64_t>(document.GetRoot())};
  }
};

}  // namespace scene_test
