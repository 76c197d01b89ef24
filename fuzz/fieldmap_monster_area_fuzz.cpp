// Random bytes as a scene document (text and binary JSON) whose "Actor" entries (the first four)
// are read as monster areas: the area loads whatever an entry holds, saves, tests points against its volume, and lays a turn area over a small flat
// mesh with the battle sizes the entry's "radius", "width" and "depth" give (the size names
// resolve to 0 without the tables). A fitting that keeps no node leaves no node blocked; one that
// keeps nodes keeps them inside the mesh's cells. The same entry loads a navigation path actor,
// whose volume tests must hold for its shape. fuzz/make_seeds.cpp copies the seeds from
// fuzz/seeds/monster_areas/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/battle_turn_area.h"
#include "core/collision/collision_primitives.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "core/scene/scene_navigation_path.h"
#include "core/ui/ui_json.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fuzz_support.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using fuzz::Require;
using tenvo::fieldmap::MonsterAreaActor;
using tenvo::fieldmap::NavigationPathActor;

// A flat 16 x 16 mesh of unit cells from (0, 0), made once.
NavigationPathActor* FlatPath() {
  static NavigationPathActor* path = [] {
    auto* actor = new NavigationPathActor();
    actor->navigationPath = new vrx::SceneNavigationPath();
    std::vector<uint8_t> bytes = tools::nav::WriteBlock(tools::nav::BuildBlock(tools::nav::FlatGrid(16, 16)));
    vrx::MemoryStream stream(bytes.data(), bytes.size());
    Require(stream.Open(nullptr, vrx::kStreamModeReadBinary) == 0);
    Require(actor->navigationPath->LoadBlock(stream, bytes.size()));
    return actor;
  }();
  return path;
}

bool AnyBlocked(const vrx::SceneNavigationPath& mesh) {
  for (uint64_t id = 0; id < mesh.GetNodeCount(); ++id) {
    if (mesh.GetNode(static_cast<uint32_t>(id))->IsBlocked()) return true;
  }
  return false;
}

void CheckArea(const vrx::JSON& root) {
  auto area = std::make_unique<MonsterAreaActor>();
  Require(area->Load(root, nullptr));
  Require(area->naviName.GetLength() < 64);
  vrx::JSONImplText saved;
  Require(saved.BeginObject(nullptr) == 0);
  Require(area->Save(saved));
  Require(saved.EndObject() == 0);
  const vmath::Vector3 position = area->GetTransform()->worldMatrix.GetTranslation();
  for (float margin : {0.0f, 1.0f, 1e30f}) {
    area->IsInsideArea(position, margin);
    area->IsInsideArea(position + vmath::Vector3(1.0f, -15.0f, 2.0f), margin);
  }
  if (area->collider == nullptr) Require(!area->IsInsideArea(position, 0.0f));

  NavigationPathActor* path = FlatPath();
  area->naviPath = path;
  area->btlRadius = vrx::ui::ReadNumber(root, "radius", 4.0f);
  area->btlWidth = vrx::ui::ReadNumber(root, "width", 8.0f);
  area->btlHeight = vrx::ui::ReadNumber(root, "depth", 8.0f);
  vrx::SceneNavigationPath& mesh = *path->navigationPath;
  for (bool shift : {true, false}) {
    vrx::SceneNavigationPath::Context context;
    tenvo::battle::TurnAreaInfo info;
    const vmath::Vector3 anchor(position.x, 0.0f, position.z);
    if (area->ClipTurnBattleArea(position + vmath::Vector3(1.0f, 0.0f, -1.0f), anchor, context, info, shift, shift)) {
      Require(info.path == &mesh);
      Require(info.minX >= 0 && info.maxX < mesh.GetWidth() && info.minX <= info.maxX);
      Require(info.minZ >= 0 && info.maxZ < mesh.GetDepth() && info.minZ <= info.maxZ);
      mesh.SetAllNodesBlocked(false);
    } else {
      Require(!AnyBlocked(mesh));
    }
  }
}

void CheckPath(const vrx::JSON& root) {
  NavigationPathActor path;
  Require(path.Load(root, nullptr));
  Require(path.navigationPath != nullptr && path.navigationPath->GetNodeCount() == 0);
  const vmath::Vector3 centre = path.GetTransform()->worldMatrix.GetTranslation();
  vrx::collision::OBB box;
  box.center = centre;
  box.half = vmath::Vector3(0.5f);
  const bool contains = path.ContainsPoint(centre);
  const bool overlaps = path.IntersectsBox(box);
  if (path.shape != NavigationPathActor::kShapeCylinder && path.shape != NavigationPathActor::kShapeBox) {
    Require(!contains && !overlaps);
  }
}

// Entries per document: enough for every seed, few enough to keep each input quick.
constexpr uint32_t kMaxEntries = 4;

void CheckDocument(const vrx::JSONImpl& document) {
  const vrx::JSON entries = document.Find("Actor");
  if (!document.IsValid(entries) || document.GetType(entries) != vrx::kJSONTypeArray) return;
  const uint32_t count = document.GetCount(entries);
  for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
    const vrx::JSON entry = document.GetElement(entries, i);
    CheckArea(entry);
    CheckPath(entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles | fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("area.json", data, size);
  vrx::JSONImplText text;
  if (text.Load("area.json", 0) == 0) CheckDocument(text);
  vrx::JSONImplBinary binary;
  if (binary.Load("area.json", 0) == 0) CheckDocument(binary);
  return 0;
}
