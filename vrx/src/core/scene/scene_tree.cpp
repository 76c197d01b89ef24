#include "core/scene/scene_tree.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/json/json_impl.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_json.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// Deepest nesting and most nodes read from one document: a binary document whose arrays refer
// back to their own ancestors, or name one element many times, would otherwise never end. Reading
// stops at the first node past either limit.
constexpr int32_t kMaxLoadDepth = 128;
constexpr int64_t kMaxLoadNodes = 65536;

// The tree root above the node and the node's depth below it.
SceneTreeNode* RootOf(SceneTreeNode* node, int32_t* depth) {
  *depth = 0;
  while (node->GetParent() != nullptr) {
    node = node->GetParent();
    ++*depth;
  }
  return node;
}

// The budget of the document being read below `root`: -1 once reading has stopped. Roots that are
// not scene nodes (trees built by code) have none.
int64_t* BudgetOf(SceneTreeNode* root) {
  return root->GetKind() == kSceneTreeSceneNode ? &static_cast<SceneTreeSceneNode*>(root)->loadBudget : nullptr;
}

// Takes one node from the budget; false, with one log line for the whole document, when none is
// left.
bool TakeNode(SceneTreeNode* root) {
  int64_t* budget = BudgetOf(root);
  if (budget == nullptr) return true;
  if (*budget > 0) {
    --*budget;
    return true;
  }
  if (*budget == 0) VRX_LOG(3, "Scene tree holds more than %d nodes; the rest are not read", static_cast<int>(kMaxLoadNodes));
  *budget = -1;
  return false;
}

bool IsValidOf(const JSON& value, uint8_t type) {
  return value.impl != nullptr && value.impl->IsValid(value) && value.impl->GetType(value) == type;
}

bool Matches(SceneTreeNode* node, const char* name, uint32_t kindMask) {
  const int32_t kind = node->GetKind();
  return (kindMask & (1u << kind)) != 0 && std::strcmp(node->GetName(), name) == 0;
}

// Each node of the list, its subtree, and then, last sibling first, the trees of the child
// scenes of the list's child-scene nodes: the order a recursive search over first child and next
// sibling gives, without recursing once per sibling.
SceneTreeNode* FindInSiblings(SceneTreeNode* first, const char* name, uint32_t kindMask) {
  Array<SceneTreeChildSceneNode*> childScenes;
  for (SceneTreeNode* node = first; node != nullptr; node = node->GetNextSibling()) {
    if (Matches(node, name, kindMask)) return node;
    if (SceneTreeNode* found = FindInSiblings(node->GetFirstChild(), name, kindMask)) return found;
    if ((kindMask & kSceneTreeFindInChildScenes) != 0 && node->GetKind() == kSceneTreeChildSceneNode) {
      childScenes.PushBack(static_cast<SceneTreeChildSceneNode*>(node));
    }
  }
  for (uint64_t i = childScenes.GetCount(); i-- > 0;) {
    Scene* scene = childScenes[i]->GetChildScene();
    if (scene == nullptr || scene->GetTree().GetRoot() == nullptr) continue;
    if (SceneTreeNode* found = FindInSiblings(scene->GetTree().GetRoot(), name, kindMask)) return found;
  }
  return nullptr;
}

// The files of a ring of child scenes, the repeated one first and then the ones it includes in
// turn, as a key that does not depend on the file the load entered the ring by: each name with
// its length in front (a name may hold any byte but NUL), from the rotation that sorts first.
// False when the key does not fit.
constexpr int32_t kMaxRingFiles = kSceneMaxChildDepth + 1;
using RingKey = StaticString<kMaxRingFiles * 72>;

bool MakeRingKey(const char* const* files, int32_t count, RingKey& key) {
  auto rotationBelow = [&](int32_t a, int32_t b) {
    for (int32_t i = 0; i < count; ++i) {
      const int order = std::strcmp(files[(a + i) % count], files[(b + i) % count]);
      if (order != 0) return order < 0;
    }
    return false;
  };
  int32_t first = 0;
  for (int32_t r = 1; r < count; ++r) {
    if (rotationBelow(r, first)) first = r;
  }
  key = "";
  for (int32_t i = 0; i < count; ++i) {
    const char* file = files[(first + i) % count];
    StaticString<16> length;
    length.Format("%zu:", std::strlen(file));
    if (!key.Append(length.CStr()) || !key.Append(file)) return false;
  }
  return true;
}

// Logs the ring `name` closes, once per load of the top-level scene: `above` holds the files of
// the `count` child-scene nodes between the file that repeats and the node, nearest first.
void ReportRing(Scene* top, const char* name, const char* const* above, int32_t count) {
  RingKey key;
  bool keyed = count < kMaxRingFiles;
  if (keyed) {
    const char* files[kMaxRingFiles];
    files[0] = name;
    for (int32_t i = 0; i < count; ++i) files[i + 1] = above[count - 1 - i];
    keyed = MakeRingKey(files, count + 1, key);
  }
  if (top == nullptr || !keyed || top->TakeRingReport(key.CStr())) {
    VRX_LOG(3, "Child scene includes itself(%s)", name);
  }
}

}  // namespace

void* SceneTreeNode::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void SceneTreeNode::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

bool SceneTreeNode::Load(const JSON& object) { return LoadChildren(object); }

bool SceneTreeNode::Save(JSONImpl& writer, uint32_t flags) { return SaveNode(writer, flags); }

bool SceneTreeNode::LoadChildren(const JSON& object) {
  hash_ = static_cast<uint32_t>(JSON::GetInt(object, "hash", 0));
  if (object.impl == nullptr) return true;
  const JSON nodes = object.impl->Find(object, "Nodes");
  if (!IsValidOf(nodes, kJSONTypeArray)) return true;
  int32_t depth = 0;
  SceneTreeNode* root = RootOf(this, &depth);
  int64_t* budget = BudgetOf(root);
  if (budget != nullptr && *budget < 0) return true;
  if (depth >= kMaxLoadDepth) {
    VRX_LOG(3, "Scene tree nested deeper than %d; the rest is not read", kMaxLoadDepth);
    if (budget != nullptr) *budget = -1;
    return true;
  }
  const uint32_t count = nodes.impl->GetCount(nodes);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = nodes.impl->GetElement(nodes, i);
    const int32_t type = JSON::GetInt(element, "type", -1);
    if ((type == kSceneTreeGroupNode || type == kSceneTreeChildSceneNode) && !TakeNode(root)) return true;
    if (type == kSceneTreeGroupNode) {
      auto* group = new SceneTreeGroupNode();
      if (group == nullptr) return false;
      AddChild(group);
      group->Load(element);
    } else if (type == kSceneTreeChildSceneNode) {
      auto* node = new SceneTreeChildSceneNode();
      if (node == nullptr) return false;
      AddChild(node);
      if (Scene* holder = GetScene()) {
        Scene* child = holder->AddChildScene(node);
        if (node->GetChildScene() == nullptr) node->SetChildScene(child);
      }
      node->Load(element);
    }
  }
  return true;
}

bool SceneTreeNode::SaveNode(JSONImpl& writer, uint32_t flags) {
  int32_t failed = writer.WriteInt("type", GetKind());
  failed |= writer.WriteInt("hash", static_cast<int32_t>(hash_));
  if (GetParent() != nullptr) failed |= writer.WriteInt("outline_order", GetChildIndex());
  failed |= writer.BeginArray("Nodes");
  bool saved = true;
  for (SceneTreeNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetKind() == kSceneTreeActorNode && (flags & kSceneTreeSaveActors) == 0) continue;
    failed |= writer.BeginObject("");
    saved = child->Save(writer, flags) && saved;
    failed |= writer.EndObject();
  }
  failed |= writer.EndArray();
  return saved && failed == 0;
}

bool SceneTreeNode::ForEachActor(const std::function<bool(Actor*)>& function) {
  if (!function) return true;
  if (GetKind() == kSceneTreeActorNode) {
    Actor* actor = static_cast<SceneTreeActorNode*>(this)->GetActor();
    if (actor != nullptr && !function(actor)) return false;
  } else if (GetKind() == kSceneTreeChildSceneNode) {
    Scene* scene = static_cast<SceneTreeChildSceneNode*>(this)->GetChildScene();
    if (scene != nullptr && scene->GetTree().GetRoot() != nullptr) scene->GetTree().GetRoot()->ForEachActor(function);
  }
  for (SceneTreeNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->ForEachActor(function)) return false;
  }
  return true;
}

Scene* SceneTreeNode::GetScene() {
  for (SceneTreeNode* node = this; node != nullptr; node = node->GetParent()) {
    if (node->GetKind() == kSceneTreeSceneNode) return static_cast<SceneTreeSceneNode*>(node)->GetSceneOfNode();
    if (node->GetKind() == kSceneTreeChildSceneNode) return static_cast<SceneTreeChildSceneNode*>(node)->GetChildScene();
  }
  return nullptr;
}

Scene* SceneTreeNode::GetOwnerScene() { return GetParent() != nullptr ? GetParent()->GetScene() : nullptr; }

Scene* SceneTreeNode::GetRootScene() {
  SceneTreeNode* node = this;
  while (node != nullptr) {
    while (node->GetParent() != nullptr && node->GetKind() != kSceneTreeSceneNode) node = node->GetParent();
    if (node->GetKind() != kSceneTreeSceneNode) return nullptr;
    Scene* scene = static_cast<SceneTreeSceneNode*>(node)->GetSceneOfNode();
    if (scene == nullptr || scene->GetChildSceneNode() == nullptr) return scene;
    node = scene->GetChildSceneNode();
  }
  return nullptr;
}

SceneTreeNode* SceneTreeNode::FindGroupOrScene() {
  if (GetKind() == kSceneTreeGroupNode) return this;
  for (SceneTreeNode* node = GetParent(); node != nullptr; node = node->GetParent()) {
    if (node->GetKind() == kSceneTreeGroupNode || node->GetKind() == kSceneTreeSceneNode) return node;
  }
  return nullptr;
}

uint32_t SceneTreeNode::GetGroupFlags() const {
  uint32_t flags = 0;
  const SceneTreeNode* node = this;
  while (node != nullptr) {
    if (node->GetKind() == kSceneTreeGroupNode) {
      flags |= static_cast<const SceneTreeGroupNode*>(node)->GetGroupFlagsOfNode();
    } else if (node->GetKind() == kSceneTreeSceneNode) {
      // Across the boundary: the flags of the groups around the child-scene node that loaded it.
      const Scene* scene = static_cast<const SceneTreeSceneNode*>(node)->GetSceneOfNode();
      node = scene != nullptr ? scene->GetChildSceneNode() : nullptr;
      continue;
    }
    node = node->GetParent();
  }
  return flags;
}

int32_t SceneTreeNode::GetChildIndex() const {
  if (GetParent() == nullptr) return -1;
  int32_t index = 0;
  for (const SceneTreeNode* child = GetParent()->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child == this) return index;
    ++index;
  }
  return -1;
}

SceneTreeNode* SceneTreeNode::FindNode(const char* name, uint32_t kindMask) {
  if (name == nullptr) return nullptr;
  // This node and its subtree first, then the following siblings, as one sibling list.
  if (Matches(this, name, kindMask)) return this;
  if (SceneTreeNode* found = FindInSiblings(GetFirstChild(), name, kindMask)) return found;
  if (SceneTreeNode* found = FindInSiblings(GetNextSibling(), name, kindMask)) return found;
  if ((kindMask & kSceneTreeFindInChildScenes) != 0 && GetKind() == kSceneTreeChildSceneNode) {
    Scene* scene = static_cast<SceneTreeChildSceneNode*>(this)->GetChildScene();
    if (scene != nullptr && scene->GetTree().GetRoot() != nullptr) {
      return FindInSiblings(scene->GetTree().GetRoot(), name, kindMask);
    }
  }
  return nullptr;
}

SceneTreeActorNode* SceneTreeActorNode::Create(Actor* actor) { return new SceneTreeActorNode(actor); }

const char* SceneTreeActorNode::GetName() const { return actor_ != nullptr ? actor_->GetName() : ""; }

bool SceneTreeActorNode::Save(JSONImpl& writer, uint32_t flags) {
  if ((flags & kSceneTreeSaveActors) == 0) return true;
  const bool saved = SaveNode(writer, 0);
  const Scene* scene = actor_ != nullptr ? actor_->GetScene() : nullptr;
  const int32_t index = scene != nullptr ? scene->FindActorIndex(actor_) : -1;
  return writer.WriteInt("actor_index", index) == 0 && saved;
}

bool SceneTreeGroupNode::Load(const JSON& object) {
  if (const char* name = FindSceneString(object, "name")) name_ = name;
  mask_ = static_cast<uint32_t>(JSON::GetInt(object, "mask", 0));
  groupFlags_ = static_cast<uint32_t>(JSON::GetInt(object, "group_flags", 0));
  return LoadChildren(object);
}

bool SceneTreeGroupNode::Save(JSONImpl& writer, uint32_t flags) {
  const bool saved = SaveNode(writer, flags);
  int32_t failed = writer.WriteString("name", name_.CStr());
  failed |= writer.WriteInt("mask", static_cast<int32_t>(mask_));
  failed |= writer.WriteInt("group_flags", static_cast<int32_t>(groupFlags_));
  return saved && failed == 0;
}

void SceneTreeGroupNode::ApplyGroupFlags(uint32_t set, uint32_t clear) {
  const uint32_t before = groupFlags_;
  groupFlags_ = (groupFlags_ | set) & ~clear;
  if (((before ^ groupFlags_) & kSceneGroupHidden) == 0) return;
  ForEachActor([](Actor* actor) {
    actor->SetHidden((actor->GetGroupFlags() & kSceneGroupHidden) != 0 ? 1u : 0u);
    return true;
  });
}

bool SceneTreeChildSceneNode::Load(const JSON& object) {
  LoadChildren(object);
  if (const char* name = FindSceneString(object, "name")) name_ = name;
  const char* filename = FindSceneString(object, "filename");
  LoadSceneTransform(object, transform_);
  UpdateTransform();
  return LoadChildScene(filename);
}

bool SceneTreeChildSceneNode::Save(JSONImpl& writer, uint32_t flags) {
  const bool saved = SaveNode(writer, flags);
  int32_t failed = writer.WriteString("name", name_.CStr());
  failed |= writer.WriteString("filename", filename_.CStr());
  return SaveSceneTransform(writer, transform_) && saved && failed == 0;
}

void SceneTreeChildSceneNode::UpdateTransform() {
  Scene* owner = GetOwnerScene();
  const SceneTreeChildSceneNode* parent = owner != nullptr ? owner->GetChildSceneNode() : nullptr;
  transform_.UpdateWorldMatrix(parent != nullptr ? &parent->transform_.worldMatrix : nullptr, true);
}

bool SceneTreeChildSceneNode::LoadChildScene(const char* filename) {
  // A refused name is not kept.
  const char* name = filename != nullptr ? filename : filename_.CStr();
  if (std::strlen(name) >= filename_.kCapacity) {
    VRX_LOG(3, "Child scene file name too long(%s)", name);
    return false;
  }
  if (!CheckDataPath(name)) return false;
  // Large enough for any name that fits `filename_`.
  StaticString<128> path("scene/");
  if (!path.Append(name) || !path.Append(".json")) {
    VRX_LOG(3, "Child scene path too long(%s)", name);
    return false;
  }
  // The files loading above this node: those of the child-scene nodes up the chain, then the
  // top-level scene's own. A file among them would include itself, and nesting deeper than the
  // limit is refused too.
  Scene* owner = GetOwnerScene();
  Scene* top = owner != nullptr ? owner->GetRootScene() : nullptr;
  const char* chain[kMaxRingFiles];
  int32_t depth = 1;
  for (SceneTreeChildSceneNode* above = owner != nullptr ? owner->GetChildSceneNode() : nullptr; above != nullptr;
       ++depth) {
    if (std::strcmp(above->GetFilename(), name) == 0) {
      ReportRing(top, name, chain, depth - 1);
      return false;
    }
    if (depth <= kMaxRingFiles) chain[depth - 1] = above->GetFilename();
    Scene* enclosing = above->GetOwnerScene();
    above = enclosing != nullptr ? enclosing->GetChildSceneNode() : nullptr;
  }
  if (top != nullptr && std::strcmp(top->GetPath(), path.CStr()) == 0) {
    ReportRing(top, name, chain, depth - 1);
    return false;
  }
  if (depth > kSceneMaxChildDepth) {
    VRX_LOG(3, "Child scenes nested deeper than %d(%s)", kSceneMaxChildDepth, name);
    return false;
  }
  if (name != filename_.CStr()) filename_ = name;
  if (scene_ == nullptr) {
    VRX_LOG(3, "Child scene node without a scene(%s)", path.CStr());
    return false;
  }
  if (top != nullptr && !top->TakeChildSceneLoad(filename_.CStr())) return false;
  return scene_->Load(path.CStr());
}

SceneTree::SceneTree(Scene* scene) : scene_(scene), root_(new SceneTreeSceneNode(scene)) {}

SceneTree::~SceneTree() { DeleteSubtree(root_); }

bool SceneTree::Load(const JSONImpl& document) {
  const JSON block = document.Find("SceneTree");
  if (!IsValidOf(block, kJSONTypeObject)) return true;
  auto* root = new SceneTreeSceneNode(scene_);
  if (root == nullptr) return true;
  DeleteSubtree(root_);
  root_ = root;
  root_->loadBudget = kMaxLoadNodes;
  root_->Load(block);
  return true;
}

SceneTreeNode* SceneTree::FindNode(const char* name, uint32_t kindMask) {
  return root_ != nullptr ? root_->FindNode(name, kindMask) : nullptr;
}

bool SceneTree::ForEachNode(SceneTreeNode* node, const std::function<bool(SceneTreeNode*)>& function) {
  if (node == nullptr || !function) return true;
  if (!function(node)) return false;
  for (SceneTreeNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!ForEachNode(child, function)) return false;
  }
  return true;
}

void SceneTree::DeleteSubtree(SceneTreeNode* node) {
  if (node == nullptr) return;
  node->Unlink();
  // Children first, one at a time from the front, so no recursion runs once per sibling.
  while (SceneTreeNode* child = node->GetFirstChild()) DeleteSubtree(child);
  delete node;
}

}  // namespace vrx
