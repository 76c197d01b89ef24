/*
 * Collects placed scene nodes into a MapData's record lists by two routes. ReadActors works from
 * scene files: it takes a document's actors, then passes the scene-tree nodes to
 * ReadSceneTreeNode, which opens system sub-scenes and calls ReadActors again one level deeper.
 * Manager::CollectMapObjects walks scenes that are already loaded and takes only map objects. Both
 * routes build records with MakeNodeRecord and sort map objects with AddMapObject.
 */
#include "minimap/scene/minimap_scene_data.h"

#include <cstring>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/stream/file_stream.h"
#include "core/scene/scene_json.h"
#include "core/scene/scene_tree.h"
#include "core/text/vrx_hash.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"

namespace tenvo::minimap {

namespace {

constexpr int32_t kSceneFileFlags = vrx::kFileOpenUseCache | vrx::kFileOpenUsePacks;

// A value that was not found can have a null impl, so that test must come before the calls made
// through it.
bool IsArray(const vrx::JSON& value) {
  return value.impl != nullptr && value.impl->IsValid(value) && value.impl->GetType(value) == vrx::kJSONTypeArray;
}

bool IsObject(const vrx::JSON& value) {
  return value.impl != nullptr && value.impl->IsValid(value) && value.impl->GetType(value) == vrx::kJSONTypeObject;
}

// The map objects the minimap keeps go to their list; others go nowhere.
void AddMapObject(const vrx::JSON& element, SceneNodeRecord&& record, MapData& map) {
  // A missing obj_type reads as -1, which matches neither kept type, so such an object is dropped.
  const int32_t type = vrx::JSON::GetInt(element, "obj_type", -1);
  if (type == kObjectTypeTreasureBox) {
    map.treasureBoxes.PushBack(record);
  } else if (type == kObjectTypeHealing) {
    map.objects.PushBack(record);
  }
}

}  // namespace

bool IsSystemSubScene(const char* filename) {
  // The first "_sys" must end the name: "town_sys" passes, while "town_sys2" fails because
  // found[4] is '2'. A null filename gives false.
  const char* found = filename != nullptr ? std::strstr(filename, "_sys") : nullptr;
  return found != nullptr && found[4] == '\0';
}

SceneNodeRecord MakeNodeRecord(const vrx::JSON& element, const char* name, const vmath::Matrix4* parent) {
  SceneNodeRecord record;
  record.name = name;
  // Hashing the record's own copy keeps the hash in step with the name it is stored beside.
  record.nameHash = vrx::ComputeNameHash(record.name.CStr());
  record.place = static_cast<uint32_t>(vrx::JSON::GetInt(element, "place", 0));
  vrx::LoadSceneTransform(element, record.placement);
  record.placement.UpdateWorldMatrix(parent, true);
  return record;
}

void ReadActors(const vrx::JSONImpl& document, const vmath::Matrix4* parent, MapData& map, int32_t depth) {
  const vrx::JSON actors = document.Find("Actor");
  if (IsArray(actors)) {
    const uint32_t count = document.GetCount(actors);
    for (uint32_t i = 0; i < count; ++i) {
      const vrx::JSON element = document.GetElement(actors, i);
      const char* name = vrx::FindSceneString(element, "name");
      const char* type = vrx::FindSceneString(element, "type");
      // Both strings must exist before the comparisons below, since strcmp does not accept null.
      if (name == nullptr || type == nullptr) continue;
      if (std::strcmp(type, "EventBox") == 0) {
        map.eventBoxes.PushBack(MakeNodeRecord(element, name, parent));
      } else if (std::strcmp(type, "LookPoint") == 0) {
        map.lookPoints.PushBack(MakeNodeRecord(element, name, parent));
      } else if (vrx::ComputeNameHash(type) == kMapObjectTypeHash) {
        AddMapObject(element, MakeNodeRecord(element, name, parent), map);
      }
    }
  }
  const vrx::JSON tree = document.Find("SceneTree");
  vrx::JSON nodes;
  if (!IsObject(tree) || !vrx::FindSceneMember(tree, "Nodes", vrx::kJSONTypeArray, &nodes)) return;
  const uint32_t count = document.GetCount(nodes);
  for (uint32_t i = 0; i < count; ++i) ReadSceneTreeNode(document.GetElement(nodes, i), map, depth);
}

void ReadSceneTreeNode(const vrx::JSON& node, MapData& map, int32_t depth) {
  if (!IsObject(node)) return;
  vrx::Transform placement;
  vrx::LoadSceneTransform(node, placement);
  placement.UpdateLocalMatrix();
  const char* filename = vrx::FindSceneString(node, "filename");
  // The depth limit also ends scenes that include each other: an opened sub-scene reads its nodes
  // at depth + 1, and at kMaxSubSceneDepth no further file is opened.
  if (!IsSystemSubScene(filename) || depth >= kMaxSubSceneDepth) return;
  vrx::StaticString<64> path;
  if (!MakeScenePath(filename, path)) return;
  vrx::JSONImplBinary document;
  if (document.Load(path.CStr(), kSceneFileFlags) != 0) return;
  ReadActors(document, &placement.localMatrix, map, depth + 1);
}

void Manager::CollectMapObjects(const fieldmap::Scene* scene, const vmath::Matrix4* parent, MapData& map) {
  const vrx::JSONImpl* document = scene != nullptr ? scene->GetDocument() : nullptr;
  // A scene without a document gives an empty value that IsArray refuses, so the loop that uses
  // the document is skipped while the child scenes are still searched.
  const vrx::JSON actors = document != nullptr ? document->Find("Actor") : vrx::JSON{};
  if (IsArray(actors)) {
    const uint32_t count = document->GetCount(actors);
    for (uint32_t i = 0; i < count; ++i) {
      const vrx::JSON element = document->GetElement(actors, i);
      const char* name = vrx::FindSceneString(element, "name");
      const char* type = vrx::FindSceneString(element, "type");
      if (name == nullptr || type == nullptr || vrx::ComputeNameHash(type) != kMapObjectTypeHash) continue;
      AddMapObject(element, MakeNodeRecord(element, name, parent), map);
    }
  }
  if (scene == nullptr) return;
  for (const vrx::Scene* child : scene->GetChildScenes()) {
    const auto* field = dynamic_cast<const fieldmap::Scene*>(child);
    const vrx::SceneTreeChildSceneNode* node = child->GetChildSceneNode();
    // The node's world matrix becomes the parent of the child's actors. A child that is not a
    // field scene or has no node is skipped together with everything below it.
    if (field != nullptr && node != nullptr) CollectMapObjects(field, &node->GetTransform().worldMatrix, map);
  }
}

}  // namespace tenvo::minimap
