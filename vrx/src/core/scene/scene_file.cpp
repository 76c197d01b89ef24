/*
 * Builds a scene from its JSON document, with a data stream opened next to it under the same name
 * and the extension .bin. Load runs in a fixed order: environments, actor id counters, the root's
 * grid cells and child scene records, the node tree, then the actors, since each actor looks up
 * its parent node and the cell lists. Actors listed in a grid cell are left out of that pass and
 * only their parent nodes are remembered; LoadGridActors creates them later, cell by cell, from
 * the same document. Child scenes share the grid cells and child scene records of the root scene
 * and find their own entries by the hash of their scene node.
 */
#include "core/scene/scene_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_asset_list.h"
#include "core/scene/scene_data_stream.h"
#include "core/scene/scene_environment.h"
#include "core/scene/scene_grid.h"
#include "core/scene/scene_json.h"
#include "core/text/vrx_hash.h"
#include "core/templates/vrx_sorted.h"

namespace vrx {
namespace {

// Takes the hash as a signed number, so a hash above 0x7fffffff is printed as negative. Used both
// when the node is missing from the tree and when a cell's actor finds no remembered node.
constexpr const char* kMissingTreeNode = "遅延ロードアクターのツリーノードが見つかりません(%d)";

// The first node of the tree (pre-order, child scenes not entered) with the hash.
SceneTreeNode* FindTreeNodeByHash(SceneTree& tree, uint32_t hash) {
  SceneTreeNode* found = nullptr;
  // The callback returns true to go on and false to stop, so the walk ends at the first match and
  // later nodes with the same hash are never returned.
  SceneTree::ForEachNode(tree.GetRoot(), [&](SceneTreeNode* node) {
    if (node->GetHash() != hash) return true;
    found = node;
    return false;
  });
  return found;
}

// Scans every list linearly, and LoadActors calls it once per actor element; the cost is the
// number of actors times the number of listed ids.
bool ListsHold(const Array<const Array<int32_t>*>& lists, int32_t id) {
  for (const Array<int32_t>* ids : lists) {
    for (int32_t listed : *ids) {
      if (listed == id) return true;
    }
  }
  return false;
}

// Widens the box to take in the point, so the two corners of a cell may come in either order. A
// missing member leaves the box as it was, while a missing coordinate counts as 0 and can still
// widen it.
void GrowBox(collision::AABB& box, const JSON& object, const char* key) {
  JSON point;
  if (!FindSceneMember(object, key, kJSONTypeObject, &point)) return;
  const vmath::Vector3 p(JSON::GetFloat(point, "x", 0.0f), JSON::GetFloat(point, "y", 0.0f),
                         JSON::GetFloat(point, "z", 0.0f));
  box.min = vmath::Vector3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
  box.max = vmath::Vector3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
}

// The elements of the array member `key`; 0 when it is missing or not an array.
uint32_t ArrayMember(const JSON& object, const char* key, JSON* out) {
  // The impl pointer is used only once the member is found. Callers rely on the 0 in the same way:
  // they touch the impl of their own output only inside loops that a count of 0 skips.
  return FindSceneMember(object, key, kJSONTypeArray, out) ? out->impl->GetCount(*out) : 0;
}

}  // namespace

// The last path part without its last extension: "data/town.v2.scene" gives "town.v2". A backslash
// counts as a separator only when the path has no '/'. Titles are cut to 31 characters, and a null
// path gives an empty title.
void GetFileTitle(StaticString<32>& out, const char* path) {
  out = "";
  if (path == nullptr) return;
  const char* start = std::strrchr(path, '/');
  if (start == nullptr) start = std::strrchr(path, '\\');
  start = start != nullptr ? start + 1 : path;
  const char* dot = std::strrchr(start, '.');
  const std::size_t length = dot != nullptr ? static_cast<std::size_t>(dot - start) : std::strlen(start);
  char title[32];
  std::snprintf(title, sizeof(title), "%.*s", static_cast<int>(length < sizeof(title) ? length : sizeof(title) - 1),
                start);
  out = title;
}

bool MakeSceneDataPath(StaticString<512>& out, const char* path) {
  out = "";
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  // Searching from the last slash keeps a dot in a directory name from being taken for the
  // extension: "data.v1/town" becomes "data.v1/town.bin".
  const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
  const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - path) : std::strlen(path);
  char buffer[512];
  const int written = std::snprintf(buffer, sizeof(buffer), "%.*s.bin", static_cast<int>(stem), path);
  // A result that does not fit is refused, not cut, because a shortened path could name another
  // file. With ".bin" and the terminator, the stem can have at most 507 characters.
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof(buffer) || stem > sizeof(buffer)) {
    VRX_LOG(3, "Scene data path too long(%s)", path);
    return false;
  }
  out = buffer;
  return true;
}

// JSON handles kept from the document, such as the elements in childActorRecords_, must not be
// used after this.
void Scene::ReleaseDocument() {
  DestroyJSON(document_);
  if (dataStream_ != nullptr) {
    dataStream_->Close();
    delete dataStream_;
    dataStream_ = nullptr;
  }
}

// With a limit of 3, the first three calls return true and leave the count at 3. The fourth logs
// and raises it to 4, and from then on calls are refused silently.
bool Scene::TakeChildSceneLoad(const char* filename) {
  if (childSceneLoads_ < childSceneLoadLimit_) {
    ++childSceneLoads_;
    return true;
  }
  // Counted past the limit only once, so that the first refusal alone is logged.
  if (childSceneLoads_ == childSceneLoadLimit_) {
    ++childSceneLoads_;
    VRX_LOG(3, "More than %u child scenes for one scene; the rest are not loaded(%s)", childSceneLoadLimit_, filename);
  }
  return false;
}

// True the first time a ring is passed, false for repeats. The list stays sorted by strcmp so that
// the binary search works. If the append fails the result is still true, but the ring is not
// remembered.
bool Scene::TakeRingReport(const char* ring) {
  const uint64_t count = reportedRings_.GetCount();
  const uint64_t at =
      LowerBound(count, [&](uint64_t i) { return std::strcmp(reportedRings_[i].CStr(), ring) < 0; });
  if (at < count && std::strcmp(reportedRings_[at].CStr(), ring) == 0) return false;
  if (reportedRings_.PushBack(String(ring)) == count + 1) MoveLastTo(reportedRings_.GetData(), count + 1, at);
  return true;
}

bool Scene::Load(const char* path) {
  // A child scene's Load leaves its count and reported rings alone; they start afresh only with a
  // root load.
  if (IsRoot()) {
    childSceneLoads_ = 0;
    reportedRings_.RemoveAll();
  }
  Cleanup();
  Setup();
  ReleaseDocument();
  if (path == nullptr) return false;
  auto* document = new JSONImplBinary;
  document_ = document;
  if (document == nullptr || document->Load(path, kFileOpenUseCache | kFileOpenUsePacks) != 0) {
    DestroyJSON(document_);
    return false;
  }
  StaticString<512> dataPath;
  if (MakeSceneDataPath(dataPath, path)) {
    dataStream_ = new (std::nothrow) SceneDataStream();
    if (dataStream_ != nullptr) dataStream_->Open(dataPath.CStr());
  }
  GetFileTitle(name_, path);
  path_ = path;

  const bool root = IsRoot();
  // Held until the end of the load, whichever way it ends.
  SceneAssetList assets;
  if (root) assets.Load(*document_, packIds_);
  if (!LoadEnvironments(*document_)) return false;

  // Counters are zeroed first, so types that the document does not list start from 0 and not from
  // the previous scene's values.
  for (uint32_t i = 0; i < kActorIdCounterCount; ++i) SetActorIdCounter(static_cast<int32_t>(i), 0);
  const JSON actorIds = document_->Find("ActorIDs");
  if (actorIds.IsValid() && document_->GetType(actorIds) == kJSONTypeArray) {
    const uint32_t count = document_->GetCount(actorIds);
    for (uint32_t i = 0; i < count; ++i) {
      const JSON entry = document_->GetElement(actorIds, i);
      const char* typeName = FindSceneString(entry, "name");
      const ActorTypeInfo* info = typeName != nullptr ? Actor::FindType(ComputeNameHash(typeName)) : nullptr;
      if (info != nullptr) SetActorIdCounter(static_cast<int32_t>(info->typeId), JSON::GetInt(entry, "id", 0));
    }
  }
  // Must come before the actors: LoadActors reads the root's cell records to decide which actors
  // to defer, and the child scene records are looked up once the actors exist.
  if (root) {
    LoadGridInfo(document_->Find("GridInfo"));
    LoadChildSceneActorInfo(*document_);
  }
  // The tree comes first because each actor finds its parent in it by node hash.
  tree_.Load(*document_);
  LoadActors(nullptr, document_);
  Scene* rootScene = GetRootScene();
  const uint32_t nodeHash = childSceneNode_ != nullptr ? childSceneNode_->GetHash() : 0;
  for (uint64_t i = 0; i < actors_.GetCount(); ++i) rootScene->ApplyChildSceneActorInfo(actors_[i], nodeHash);
  // Done by the root alone once its actors are in place. The first listed environment becomes the
  // selected one.
  if (root) {
    BuildBVH();
    collisionActors_.RemoveAll();
    actorIndex_.Invalidate();
    CollectCollisionActors();
    if (!environments_.IsEmpty()) SetEnvironment(environments_[0]->id);
  }
  // No cell will read from the data stream later.
  if (rootScene->gridCellRecords_.IsEmpty() && dataStream_ != nullptr) {
    dataStream_->Close();
    delete dataStream_;
    dataStream_ = nullptr;
  }
  VRX_LOG(1, "Load scene: \"%s\"", path);
  return true;
}

bool Scene::LoadEnvironments(const JSONImpl& document) {
  const JSON sceneBlock = document.Find("Scene");
  JSON list;
  const uint32_t count = ArrayMember(sceneBlock, "Environment", &list);
  for (uint32_t i = 0; i < count; ++i) {
    SceneEnvironment* environment = nullptr;
    // The first element fills the last environment already listed, if there is one, and does not
    // add another. With one listed beforehand and three elements, the scene ends up with three
    // environments, not four.
    if (i == 0 && !environments_.IsEmpty()) {
      environment = environments_[environments_.GetCount() - 1];
    } else {
      environment = CreateEnvironment();
      const uint64_t listed = environments_.GetCount();
      // PushBack returns the new count, so an unchanged count means the append failed and the
      // environment still has to be deleted here.
      if (environment == nullptr || environments_.PushBack(environment) == listed) {
        delete environment;
        return false;
      }
    }
    const JSON element = document.GetElement(list, i);
    environment->id = static_cast<uint32_t>(JSON::GetInt(element, "id", 0));
    if (!LoadEnvironment(element, environment)) return false;
  }
  LoadSettings(sceneBlock);
  return true;
}

void Scene::LoadGridInfo(const JSON& gridInfo) {
  JSON grids;
  const uint32_t count = ArrayMember(gridInfo, "grids", &grids);
  // A record's index is the cell index that SceneGrid::GetCellIndex is matched against, so the
  // order of the document must be kept.
  if (!gridCellRecords_.Resize(count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const JSON cell = grids.impl->GetElement(grids, i);
    SceneGridCellRecord& record = gridCellRecords_[i];
    GrowBox(record.workingBox, cell, "min");
    GrowBox(record.workingBox, cell, "max");
    record.bounds = record.workingBox;
    record.clipMin = JSON::GetFloat(cell, "clip_min", 0.0f);
    record.clipMax = JSON::GetFloat(cell, "clip_max", 0.0f);
    JSON lists;
    const uint32_t listCount = ArrayMember(cell, "actors", &lists);
    // When this fails, the cell keeps its bounds and clip values but lists no actors.
    if (!record.actorLists.Resize(listCount)) continue;
    for (uint32_t j = 0; j < listCount; ++j) {
      const JSON entry = lists.impl->GetElement(lists, j);
      SceneGridCellRecord::ActorList& list = record.actorLists[j];
      list.sceneNodeHash = static_cast<uint32_t>(JSON::GetInt(entry, "scene", 0));
      JSON ids;
      const uint32_t idCount = ArrayMember(entry, "ids", &ids);
      if (!list.ids.Resize(idCount)) continue;
      for (uint32_t k = 0; k < idCount; ++k) list.ids[k] = ids.impl->GetInt(ids.impl->GetElement(ids, k));
    }
  }
}

void Scene::LoadChildSceneActorInfo(const JSONImpl& document) {
  const JSON info = document.Find("ChildSceneActorInfo");
  if (!info.IsValid() || document.GetType(info) != kJSONTypeArray) return;
  const uint32_t count = document.GetCount(info);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON entry = document.GetElement(info, i);
    const auto hash = static_cast<uint32_t>(JSON::GetInt(entry, "Hash", 0));
    JSON actors;
    const uint32_t actorCount = ArrayMember(entry, "Actor", &actors);
    for (uint32_t j = 0; j < actorCount; ++j) {
      const JSON element = document.GetElement(actors, j);
      // The record keeps a handle into the document, not a copy of the values, so the document
      // must outlive the records.
      childActorRecords_.PushBack({hash, static_cast<uint32_t>(JSON::GetInt(element, "ID", 0)), element});
    }
  }
}

// Runs in two modes. Without a grid it creates the actors that no cell lists and remembers the
// parent node of each one that a cell does list. With a grid it creates only the actors of that
// cell. For example, with ids 1, 2 and 3 and a cell listing 2, the first mode creates 1 and 3, and
// the later call for that cell creates 2.
bool Scene::LoadActors(SceneGrid* grid, const JSONImpl* document) {
  if (document == nullptr) return true;
  Scene* root = GetRootScene();
  const uint32_t nodeHash = childSceneNode_ != nullptr ? childSceneNode_->GetHash() : 0;
  const int32_t cell = grid != nullptr ? grid->GetCellIndex() : -1;
  Array<const Array<int32_t>*> lists;
  for (uint64_t i = 0; i < root->gridCellRecords_.GetCount(); ++i) {
    // Without a grid the lists of all cells are gathered. The pointers refer into the root's
    // records, which must not be resized while this runs.
    if (grid != nullptr && static_cast<uint64_t>(cell) != i) continue;
    for (const SceneGridCellRecord::ActorList& list : root->gridCellRecords_[i].actorLists) {
      if (list.sceneNodeHash == nodeHash) lists.PushBack(&list.ids);
    }
  }
  const JSON elements = document->Find("Actor");
  if (!elements.IsValid() || document->GetType(elements) != kJSONTypeArray) return true;
  const uint32_t count = document->GetCount(elements);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = document->GetElement(elements, i);
    const bool inCell = ListsHold(lists, JSON::GetInt(element, "id", 0));
    if (grid != nullptr && !inCell) continue;
    const auto parentHash = static_cast<uint32_t>(JSON::GetInt(element, "node_hash", 0));
    if (grid == nullptr && inCell) {
      if (SceneTreeNode* node = FindTreeNodeByHash(tree_, parentHash)) {
        AddDelayedActorNode(parentHash, node);
      } else {
        VRX_LOG(3, kMissingTreeNode, static_cast<int32_t>(parentHash));
      }
      continue;
    }
    const char* typeName = FindSceneString(element, "type");
    const ActorTypeInfo* info = typeName != nullptr ? Actor::FindType(ComputeNameHash(typeName)) : nullptr;
    if (info == nullptr || info->creator == nullptr) continue;
    SceneTreeNode* parent = nullptr;
    if (grid != nullptr) {
      // The parent comes from the nodes remembered by the pass without a grid, so that pass must
      // have run first. A missing node is logged, but the actor is still created, without a
      // parent.
      parent = FindDelayedActorNode(parentHash);
      if (parent == nullptr) VRX_LOG(3, kMissingTreeNode, static_cast<int32_t>(parentHash));
    } else {
      parent = FindTreeNodeByHash(tree_, parentHash);
    }
    // Group flags are checked before the actor is created, so nothing has to be undone for a group
    // that is not to be created.
    if (parent != nullptr && (parent->GetGroupFlags() & kSceneGroupNotCreated) != 0) continue;
    Actor* actor = info->creator();
    if (actor == nullptr) continue;
    actor->SetTypeInfo(info);
    actor->SetName(FindSceneString(element, "name"));
    actor->SetScene(this);
    actor->SetParentNode(parent);
    if (grid != nullptr) {
      actor->SetGridIndex(cell);
      if (!grid->AddActor(actor)) {
        delete actor;
        continue;
      }
    } else {
      const uint64_t listed = actors_.GetCount();
      if (actors_.PushBack(actor) == listed) {
        delete actor;
        continue;
      }
      if (parent != nullptr) {
        if (SceneTreeActorNode* node = SceneTreeActorNode::Create(actor)) {
          parent->AddChild(node);
          actor->SetTreeNode(node);
        }
      }
      // Covers an actor without a parent as well as one whose tree node could not be created.
      if (actor->GetTreeNode() == nullptr) AttachActorNode(actor, kSceneAddNodeLast);
    }
    // Read after the parent is set and, without a grid, after the actor is attached to the tree.
    actor->SetHidden((actor->GetGroupFlags() & kSceneGroupHidden) != 0 ? 1u : 0u);
    // Loaded last, when the scene, parent and cell or tree node are already set. The stream may be
    // null.
    actor->Load(element, dataStream_);
  }
  return true;
}

void Scene::LoadGridActors(SceneGrid* grid) {
  if (grid == nullptr) return;
  Scene* root = GetRootScene();
  const int32_t cell = grid->GetCellIndex();
  const uint32_t nodeHash = childSceneNode_ != nullptr ? childSceneNode_->GetHash() : 0;
  // Checks first whether the cell lists anything for this scene, which spares a walk over all
  // actor elements when it does not.
  if (cell >= 0 && static_cast<uint64_t>(cell) < root->gridCellRecords_.GetCount()) {
    for (const SceneGridCellRecord::ActorList& list : root->gridCellRecords_[cell].actorLists) {
      if (list.sceneNodeHash != nodeHash) continue;
      LoadActors(grid, document_);
      // One call is enough, since LoadActors gathers every matching list of the cell itself; a
      // second would create the same actors again.
      break;
    }
  }
  // Child scenes are visited even when this scene has nothing in the cell, as their actors are
  // listed under their own node hashes.
  for (uint64_t i = 0; i < childScenes_.GetCount(); ++i) childScenes_[i]->LoadGridActors(grid);
}

// Called on the root scene, which holds the records, for the actors of any scene. Actor ids are
// matched together with the node hash, 0 for a scene without a scene node, and the first match
// wins.
void Scene::ApplyChildSceneActorInfo(Actor* actor, uint32_t nodeHash) {
  if (actor == nullptr || !actor->HasChildSceneInfo()) return;
  for (const SceneChildActorRecord& record : childActorRecords_) {
    if (record.nodeHash == nodeHash && record.actorId == static_cast<uint32_t>(actor->GetId())) {
      actor->LoadChildSceneInfo(record.element);
      return;
    }
  }
  VRX_LOG(2, "子シーンのアクター情報が見つかりません(id=%d, name=%s)", actor->GetId(), actor->GetName());
}

SceneTreeNode* Scene::FindDelayedActorNode(uint32_t nodeHash) const {
  const uint64_t count = delayedActorNodes_.GetCount();
  const uint64_t at = LowerBound(count, [&](uint64_t i) { return delayedActorNodes_[i].nodeHash < nodeHash; });
  // The search gives the first entry not below the hash, which may be another hash or the end.
  // Among 10, 20 and 30, looking for 25 stops at 30 and returns null.
  return at < count && delayedActorNodes_[at].nodeHash == nodeHash ? delayedActorNodes_[at].node : nullptr;
}

// Keeps the table in ascending order of hash, as the search needs. Many actors can share a parent,
// so a known hash only has its node replaced.
void Scene::AddDelayedActorNode(uint32_t nodeHash, SceneTreeNode* node) {
  const uint64_t count = delayedActorNodes_.GetCount();
  const uint64_t at = LowerBound(count, [&](uint64_t i) { return delayedActorNodes_[i].nodeHash < nodeHash; });
  if (at < count && delayedActorNodes_[at].nodeHash == nodeHash) {
    delayedActorNodes_[at].node = node;
    return;
  }
  if (delayedActorNodes_.PushBack({nodeHash, node}) == count) return;
  // The new entry was appended and now moves to its place: adding 20 to 10, 30 gives 10, 30, 20
  // and then 10, 20, 30.
  MoveLastTo(delayedActorNodes_.GetData(), count + 1, at);
}

}  // namespace vrx
