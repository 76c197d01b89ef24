// Monster areas and navigation paths placed straight into the field bench's scene: areas read
// from scene keys written by the test, paths carrying a mesh made by the navigation writer, and
// the constant-value rows of the size names.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/file/json/json_impl_text.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/support/field/navigation_grid.h"

namespace monster_area_test {

// Constant values of the size names: battle sizes "L" 8, "M" 6, "S" 4, "SS" 2, "EX" 12; stroll
// margins "LL" 9, "L" 7, "M" 5, "S" 3, "SS" 1, "EVENT" 20.
inline constexpr float kBattleL = 8.0f;
inline constexpr float kBattleS = 4.0f;
inline constexpr float kStrollM = 5.0f;
inline constexpr float kStrollS = 3.0f;

// A scene description of one object, written by `fill`.
class Described {
 public:
  explicit Described(const std::function<void(vrx::JSONImpl&)>& fill) {
    EXPECT_EQ(document_.BeginObject(nullptr), 0);
    fill(document_);
    EXPECT_EQ(document_.EndObject(), 0);
  }
  vrx::JSON Root() { return vrx::JSON{&document_, reinterpret_cast<uint64_t>(document_.GetRoot())}; }

 private:
  vrx::JSONImplText document_;
};

class MonsterAreaFixture : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadConstantValues({{62, 8}, {63, 6}, {64, 4}, {65, 2}, {66, 12}, {67, 9}, {68, 7}, {69, 5}, {70, 3}, {71, 1}, {72, 20}});
  }

  // A navigation path in the field scene over `grid`, its volume a box of `size` at `position`.
  tenvo::fieldmap::NavigationPathActor* AddPath(const char* name, const tools::nav::Grid& grid,
                                                const vmath::Vector3& position, const vmath::Vector3& size) {
    auto* path = new tenvo::fieldmap::NavigationPathActor();
    path->SetName(name);
    path->shape = tenvo::fieldmap::NavigationPathActor::kShapeBox;
    path->navigationPath = navigation_test::LoadGrid(grid).release();
    path->GetTransform()->position = position;
    path->GetTransform()->scale = size;
    path->RefreshTransform();
    Field().GetScene()->AddActor(path, vrx::kSceneAddNoNode);
    path->SetScene(Field().GetScene());
    return path;
  }

  // A monster area in the field scene, loaded from the keys `fill` writes after its name and
  // placement.
  tenvo::fieldmap::MonsterAreaActor* AddArea(const vmath::Vector3& position, const vmath::Vector3& scale,
                                             const std::function<void(vrx::JSONImpl&)>& fill, float yawDegrees = 0.0f,
                                             const char* name = "area") {
    auto* area = new tenvo::fieldmap::MonsterAreaActor();
    Field().GetScene()->AddActor(area, vrx::kSceneAddNoNode);
    area->SetScene(Field().GetScene());
    Described described([&](vrx::JSONImpl& w) {
      w.WriteString("name", name);
      WriteVector(w, "translation", position);
      WriteVector(w, "rotation", vmath::Vector3(0.0f, yawDegrees, 0.0f));
      WriteVector(w, "scale", scale);
      fill(w);
    });
    EXPECT_TRUE(area->Load(described.Root(), nullptr));
    return area;
  }

  static void WriteVector(vrx::JSONImpl& w, const char* key, const vmath::Vector3& v) {
    w.BeginObject(key);
    w.WriteFloat("x", v.x);
    w.WriteFloat("y", v.y);
    w.WriteFloat("z", v.z);
    w.EndObject();
  }
};

}  // namespace monster_area_test
