/*
 * Builds, copies, saves and steps the tree of UI items. A layout node is read into an item first
 * and its children are created below it through the manager, within a budget of depth and count.
 * Each frame Step walks the tree from parent to child: StepSelf advances the transitions and
 * derives the world matrix, colour and alpha from the parent's finished values, so a parent has to
 * be stepped before its children. UpdateDepth then gives the stepped, visible items their sort
 * depth. An item owns its children, plug-ins and mouse control, and steps that would repeat the
 * last one are skipped by comparing a remembered byte state.
 */
#include "core/ui/ui_item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/camera.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/math/vrx_math.h"
#include "core/templates/vrx_sorted.h"

namespace vrx::ui {
namespace {

// Rotation order 0: about x first, then y, then z.
constexpr int32_t kItemRotationOrder = 0;

// A margin stored as {"top", "right", "bottom", "left"}, kept as left, top, right, bottom.
void ReadMargin(const JSON& object, float margin[4]) {
  margin[0] = JSON::GetFloat(object, "left", 0.0f);
  margin[1] = JSON::GetFloat(object, "top", 0.0f);
  margin[2] = JSON::GetFloat(object, "right", 0.0f);
  margin[3] = JSON::GetFloat(object, "bottom", 0.0f);
}

// The array order differs from the written order: {1, 2, 3, 4} is written as top 2, right 3,
// bottom 4, left 1, which ReadMargin turns back into the same array.
void WriteMargin(JSONImpl& writer, const char* key, const float margin[4]) {
  writer.BeginObject(key);
  writer.WriteFloat("top", margin[1]);
  writer.WriteFloat("right", margin[2]);
  writer.WriteFloat("bottom", margin[3]);
  writer.WriteFloat("left", margin[0]);
  writer.EndObject();
}

bool AnyNonZero(const float values[4]) {
  return values[0] != 0.0f || values[1] != 0.0f || values[2] != 0.0f || values[3] != 0.0f;
}

// The validity test has to come first, since the type is asked through `impl`.
bool IsObject(const JSON& value) { return value.IsValid() && value.impl->GetType(value) == kJSONTypeObject; }

// The smallest integer not below `value`, held to the 32-bit range (NaN gives 0).
int32_t CeilToInt32(float value) {
  const float ceiled = std::ceil(value);
  // 2147483648 is 2^31, which a float holds exactly while INT32_MAX it does not, so the bound is
  // tested with >= before the cast. 2.1 gives 3 and -0.5 gives 0. NaN fails both comparisons and
  // the sign test on the last line, and so ends at 0.
  if (ceiled >= 2147483648.0f) return INT32_MAX;
  if (ceiled >= -2147483648.0f) return static_cast<int32_t>(ceiled);
  return ceiled < 0.0f ? INT32_MIN : 0;
}

// A unit quaternion; a zero one (or one that is not a number) gives the identity.
vmath::Quat NormalizedOrIdentity(const vmath::Quat& q) {
  const float lengthSqr = vmath::LengthSqr(q);
  // Written as !(x > 0) so that NaN is caught along with zero; the second test catches a length
  // that overflowed to infinity.
  if (!(lengthSqr > 0.0f) || !std::isfinite(lengthSqr)) return vmath::Quat::Identity();
  return q * (1.0f / std::sqrt(lengthSqr));
}

// `axis` at `length`; a zero axis stays zero.
vmath::Vector3 Resized(const vmath::Vector3& axis, float length) {
  // (3, 0, 4) has length 5, so at length 10 it is multiplied by 2 and becomes (6, 0, 8). Testing
  // for 0 first avoids a division by zero for an axis that was scaled away.
  const float current = vmath::Length(axis);
  return current > 0.0f ? axis * (length / current) : axis;
}

// The w of 1 makes the matrix's translation count; the resulting w is dropped without a division,
// so this suits affine matrices and not projections.
vmath::Vector3 TransformPoint(const vmath::Matrix4& matrix, const vmath::Vector3& point) {
  return (matrix * vmath::Vector4(point, 1.0f)).GetXYZ();
}

// 1 - the fraction of the way from begin to end; a span of 0 steps at begin.
float FadeFactor(float depth, float begin, float end) {
  // Begin may lie beyond end, which turns the fade round. From 10 to 20 a depth of 15 gives 0.5
  // and 25 gives 0; from 20 to 10 a depth of 15 also gives 0.5, but 5 gives 0 and 25 gives 1.
  if (end == begin) return depth < begin ? 1.0f : 0.0f;
  return 1.0f - Clamp((depth - begin) / (end - begin), 0.0f, 1.0f);
}

// How far in front of the view a world point lies: modes 0 and 1 measure along -z of the layout,
// mode 2 in the layout's camera. False in mode 2 without a camera and in other modes.
bool ViewDepth(const vmath::Vector3& point, const Layout* layout, float* depth) {
  // Without a layout the item counts as mode 0. When the result is false `*depth` is left
  // untouched, so callers that ignore the result have to initialise it.
  const int32_t mode = layout != nullptr ? layout->mode : 0;
  if (mode == 0 || mode == 1) {
    *depth = -point.z;
    return true;
  }
  if (mode != 2) return false;
  const Camera* camera = layout->GetViewCamera();
  if (camera == nullptr) return false;
  *depth = -(camera->view * vmath::Vector4(point, 1.0f)).z;
  return true;
}

// What one layout file may build: nodes are offsets in the file, so a broken file can nest
// without end or name one node from many places (or from inside itself). Every child entry read
// counts, also one of a kind the factory does not make, so that entries repeated without end
// cannot keep the reader busy either.
struct TreeBudget {
  // One budget is passed by reference through the whole recursion, so the limit holds for the tree
  // and not for each node. `reported` keeps the message to one for a tree.
  uint32_t itemsLeft = kMaxTreeItems;
  bool reported = false;
};

// Presets are looked up by type and name together, so CopyProperties is handed a preset filed
// under the item's own type. When none is found the item keeps what its node gave it.
void CopyPreset(Item* item, const Manager* manager) {
  if (item->presetName.IsEmpty()) return;
  const Item* preset = manager != nullptr ? manager->FindPreset(item->GetTypeHash(), item->presetName.CStr()) : nullptr;
  if (preset == nullptr) {
    VRX_LOG(3, "プリセットが見つかりません(%s)", item->presetName.CStr());
    return;
  }
  item->CopyProperties(*preset);
}

// The order matters: `skipResources` is set before the properties are read so that the reading
// item can already see it, and the preset comes after them because its name is one of them. What
// CopyProperties takes from the preset therefore replaces the node's values.
void BuildTree(Item* item, const JSON& node, bool skipResourceLoads, int32_t depth, TreeBudget& budget) {
  Manager* manager = Manager::GetInstance();
  item->skipResources = skipResourceLoads ? 1 : 0;
  item->ReadProperties(node);
  CopyPreset(item, manager);
  JSON list;
  const uint32_t count = ReadArrayCount(node, "children", &list);
  if (count == 0) return;
  if (manager == nullptr) {
    VRX_LOG(3, "ui::Item: no UI manager to build the children of %s", item->name.CStr());
    return;
  }
  // The count comes from the file, so the reservation is held to what the budget still allows.
  item->children.Reserve(std::min(count, budget.itemsLeft));
  for (uint32_t i = 0; i < count; ++i) {
    // Reaching a limit ends this child list but keeps the children already added. The callers
    // further up go on with their own lists, where an exhausted item count stops them in the same
    // way.
    if (depth >= kMaxTreeDepth || budget.itemsLeft == 0) {
      if (!budget.reported) {
        VRX_LOG(3, "ui::Item: the tree below %s is deeper than %d levels or larger than %u items; the rest is left out",
                item->name.CStr(), kMaxTreeDepth, kMaxTreeItems);
      }
      budget.reported = true;
      return;
    }
    --budget.itemsLeft;
    const JSON element = list.impl->GetElement(list, i);
    // The hash is stored as a 32-bit integer: hashes from 0x80000000 up read as negative numbers.
    const uint32_t typeHash = static_cast<uint32_t>(JSON::GetInt(element, "type", 0));
    Item* child = manager->CreateItem(typeHash, nullptr);
    if (child == nullptr) {
      VRX_LOG(3, "ui::Item: no item type 0x%08X for a child of %s", typeHash, item->name.CStr());
      continue;
    }
    // The child's whole subtree is built before the child is attached. If attaching fails,
    // `parent` is still null and deleting the child frees that subtree with it.
    BuildTree(child, element, skipResourceLoads, depth + 1, budget);
    item->AddChild(child, nullptr);
    if (child->parent == nullptr) delete child;  // no room for it
  }
}

// A reference to another item: by id when `idKey` is there, else by name when `nameKey` is.
void ReadReference(const JSON& node, const char* idKey, const char* nameKey, int32_t* kind, uint32_t* itemId,
                   StaticString<64>* itemName) {
  // The id wins when both keys are there. With neither, the three outputs keep the values they
  // had.
  if (FindMember(node, idKey).IsValid()) {
    *kind = Item::kReferenceById;
    *itemId = static_cast<uint32_t>(JSON::GetInt(node, idKey, 0));
  } else if (const char* text = ReadText(node, nameKey)) {
    *kind = Item::kReferenceByName;
    *itemName = text;
  }
}

// Ids are unsigned in memory but written as signed integers; ReadReference casts back, so
// 0xFFFFFFFF travels as -1 and returns unchanged. Any other kind writes nothing.
void WriteReference(JSONImpl& writer, const char* idKey, const char* nameKey, int32_t kind, uint32_t itemId,
                    const StaticString<64>& itemName) {
  if (kind == Item::kReferenceById) {
    writer.WriteInt(idKey, static_cast<int32_t>(itemId));
  } else if (kind == Item::kReferenceByName) {
    writer.WriteString(nameKey, itemName.CStr());
  }
}

// The control type and flags are read first because they decide which of the other members are
// looked at. Members missing from the node mostly leave the record's own defaults in place.
void ReadMouseControl(Item::MouseControl& record, const JSON& node) {
  record.controlType = static_cast<uint8_t>(JSON::GetInt(node, "control_type", 0));
  record.flags = static_cast<uint32_t>(JSON::GetInt(node, "flag", 0));
  if (record.controlType == kMouseControlList) {
    if ((record.flags & kMouseControlNoWheelArea) == 0) {
      ReadReference(node, "wheel_area_id", "wheel_area_name", &record.wheelAreaKind, &record.wheelAreaId,
                    &record.wheelAreaName);
      const JSON margin = FindMember(node, "wheel_area_bounding_margin");
      if (margin.IsValid()) ReadMargin(margin, record.wheelAreaMargin);
    }
    if ((record.flags & kMouseControlItemListRoot) != 0) {
      ReadReference(node, "item_list_root", "item_list_root_name", &record.itemListRootKind, &record.itemListRootId,
                    &record.itemListRootName);
    } else {
      const JSON ids = FindMember(node, "item_id_array");
      if (IsObject(ids)) {
        const int32_t declared = JSON::GetInt(ids, "array_size", 0);
        // The declared size is only a claim: no more ids than the object holds members.
        const uint32_t members = ids.impl->GetCount(ids);
        // "array_size" is itself a member of the object, so this bound can be one above the number
        // of ids. With a declared size of 5 and the ids "0" to "2" there are 4 members, the count
        // is 4, and the loop stops at the missing key "3".
        const uint32_t count = declared > 0 ? std::min(static_cast<uint32_t>(declared), members) : 0;
        record.itemIds.Reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
          char key[16];
          std::snprintf(key, sizeof(key), "%u", i);
          const JSON value = FindMember(ids, key);
          if (!value.IsValid()) break;
          record.itemIds.Add(value.impl->GetInt(value));
        }
      }
    }
  } else {
    record.simulateButton = ReadInteger(node, "simulate_button", -1);
  }
  const JSON size = FindMember(node, "bounding_size");
  if (size.IsValid()) {
    record.boundingWidth = JSON::GetFloat(size, "x", 0.0f);
    record.boundingHeight = JSON::GetFloat(size, "y", 0.0f);
  }
  const JSON margin = FindMember(node, "bounding_margin");
  if (margin.IsValid()) ReadMargin(margin, record.boundingMargin);
}

// The conditions mirror those of ReadMouseControl: a part is written only under the type and flags
// for which it is read back. Margins of zero and a simulated button of -1 are left out, since the
// reader does without them.
void WriteMouseControl(JSONImpl& writer, const Item::MouseControl& record) {
  writer.BeginObject("mouse_control");
  writer.WriteInt("control_type", record.controlType);
  writer.WriteInt("flag", static_cast<int32_t>(record.flags));
  if (record.controlType == kMouseControlList) {
    if ((record.flags & kMouseControlNoWheelArea) == 0) {
      WriteReference(writer, "wheel_area_id", "wheel_area_name", record.wheelAreaKind, record.wheelAreaId,
                     record.wheelAreaName);
      if (AnyNonZero(record.wheelAreaMargin)) WriteMargin(writer, "wheel_area_bounding_margin", record.wheelAreaMargin);
    }
    if ((record.flags & kMouseControlItemListRoot) != 0) {
      WriteReference(writer, "item_list_root", "item_list_root_name", record.itemListRootKind, record.itemListRootId,
                     record.itemListRootName);
    } else {
      writer.BeginObject("item_id_array");
      writer.WriteInt("array_size", static_cast<int32_t>(record.itemIds.GetCount()));
      for (uint64_t i = 0; i < record.itemIds.GetCount(); ++i) {
        char key[24];
        std::snprintf(key, sizeof(key), "%llu", static_cast<unsigned long long>(i));
        writer.WriteInt(key, record.itemIds[i]);
      }
      writer.EndObject();
    }
  } else if (record.simulateButton != -1) {
    writer.WriteInt("simulate_button", record.simulateButton);
  }
  // With kMouseControlOwnRect set the stored size is not written; the reader takes a size whenever
  // the member is there, whatever the flag says.
  if ((record.flags & kMouseControlOwnRect) == 0) {
    writer.BeginObject("bounding_size");
    writer.WriteFloat("x", record.boundingWidth);
    writer.WriteFloat("y", record.boundingHeight);
    writer.EndObject();
  }
  if (AnyNonZero(record.boundingMargin)) WriteMargin(writer, "bounding_margin", record.boundingMargin);
  writer.EndObject();
}

}  // namespace

ItemPlugin::~ItemPlugin() = default;
// The hooks do nothing by default, so a plug-in kind overrides just those it needs. PreUpdate runs
// before the item's transitions advance, PostUpdate after its world values and OnUpdate are done,
// and OnUpdateDepth once the sort depth is set.
void ItemPlugin::PreUpdate(float, Item*, Layout*) {}
void ItemPlugin::PostUpdate(float, Item*, Layout*) {}
void ItemPlugin::OnUpdateDepth(Item*, RenderContext&) {}

// A new item is opaque, white and unscaled. An item read from a node differs in one point:
// ReadProperties gives alpha 0 when the key is missing.
Item::Item() {
  rotation.Set(vmath::Quat::Identity());
  scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  alpha.Set(1.0f);
}

// Copies the item's values and, through the manager, its whole subtree. The parent, the plug-ins
// and the remembered step are not taken over, so the copy stands alone until it is passed to
// AddChild.
Item::Item(const Item& other)
    : worldMatrix(other.worldMatrix),
      worldColor(other.worldColor),
      worldSpecular(other.worldSpecular),
      worldAlpha(other.worldAlpha),
      id(other.id),
      name(other.name),
      flags(other.flags),
      nearFadeBegin(other.nearFadeBegin),
      nearFadeEnd(other.nearFadeEnd),
      farFadeBegin(other.farFadeBegin),
      farFadeEnd(other.farFadeEnd),
      renderLayerId(other.renderLayerId),
      renderLayerIndex(other.renderLayerIndex),
      sortDepth(other.sortDepth),
      depthOffset(other.depthOffset),
      effectiveDepthOffset(other.effectiveDepthOffset),
      depthFadeStart(other.depthFadeStart),
      depthFadeWidth(other.depthFadeWidth),
      translation(other.translation),
      rotation(other.rotation),
      eulerAngles(other.eulerAngles),
      scale(other.scale),
      color(other.color),
      specular(other.specular),
      alpha(other.alpha),
      minDistanceScale(other.minDistanceScale),
      maxDistanceScale(other.maxDistanceScale),
      scaleBeginDistance(other.scaleBeginDistance),
      scaleEndDistance(other.scaleEndDistance),
      userValue(other.userValue),
      parentRectPivot(other.parentRectPivot),
      widescreenAnchor(other.widescreenAnchor) {
  // The copy gets a record of its own, because each item deletes its mouse control. If memory runs
  // out the copy simply has none.
  if (other.mouseControl != nullptr) mouseControl = new (std::nothrow) MouseControl(*other.mouseControl);
  if (other.children.IsEmpty()) return;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) {
    VRX_LOG(3, "ui::Item: no UI manager to copy the children of %s", other.name.CStr());
    return;
  }
  children.Reserve(other.children.GetCount());
  for (const Item* child : other.children) {
    // Passing the child as the source makes the factory copy it under its own type, and that copy
    // runs this constructor again for the next level. A child that can't be created is left out
    // while its siblings are still copied.
    Item* copy = manager->CreateItem(child->GetTypeHash(), child);
    if (copy == nullptr) continue;
    AddChild(copy, nullptr);
    if (copy->parent == nullptr) delete copy;  // no room for it
  }
}

Item::~Item() {
  delete[] lastStep_;
  lastStep_ = nullptr;
  DeleteAllPlugins();
  // The manager is told while the children still exist; each child reports itself in turn from its
  // own destructor.
  if (Manager* manager = Manager::GetInstance()) manager->OnItemDestroyed(this);
  delete mouseControl;
  mouseControl = nullptr;
  for (Item* child : children) {
    child->parent = nullptr;  // so that it does not look for itself in this half-destroyed item
    delete child;
  }
  children.Clear();
  // Deleting an item that is still in a tree takes it out of its parent's list, so no dangling
  // pointer stays there. In the loop above `parent` was cleared first, which keeps children from
  // erasing entries of the list being walked.
  if (parent != nullptr) parent->RemoveChild(this);
}

void Item::OnUpdate(float, Layout*) {}

void Item::UpdateMaterial() {}

// The plain item takes nothing from a preset, so for it CopyPreset changes no value.
void Item::CopyProperties(const Item&) {}

// Keys fall into two groups: some get a default when missing (id, flags, depth offset, alpha,
// pivot), others leave the item as it was (name, position, rotation, scale, colours, mouse
// control). The flags have to be read early, since they decide whether the near fade, far fade and
// distance scale values are read at all.
void Item::ReadProperties(const JSON& node) {
  id = JSON::GetInt(node, "id", 0);
  if (const char* text = ReadText(node, "name")) name = text;
  flags = static_cast<uint32_t>(JSON::GetInt(node, "flag", 0));
  // An id no render layer has leaves the item on the layer it had.
  const int32_t layerId = JSON::GetInt(node, "render_layer", 0);
  const Manager* layers = Manager::GetInstance();
  const int32_t layerIndex = layers != nullptr ? layers->FindRenderLayerIndex(layerId) : -1;
  if (layerIndex >= 0) {
    renderLayerId = layerId;
    renderLayerIndex = layerIndex;
  }
  depthOffset = JSON::GetFloat(node, "prio_offset", 0.0f);
  if ((flags & kItemFlagNearFade) != 0) {
    nearFadeBegin = JSON::GetFloat(node, "near_fade_begin", 0.0f);
    nearFadeEnd = JSON::GetFloat(node, "near_fade_end", 0.0f);
  }
  if ((flags & kItemFlagFarFade) != 0) {
    farFadeBegin = JSON::GetFloat(node, "far_fade_begin", 0.0f);
    farFadeEnd = JSON::GetFloat(node, "far_fade_end", 0.0f);
  }
  depthFadeStart = ReadNumber(node, "dfade_start", 0.0f);
  depthFadeWidth = ReadNumber(node, "dfade_width", 1.0f);

  const JSON position = FindMember(node, "pos");
  if (position.IsValid()) translation.Set(ReadTriple(position, "x", "y", "z"));
  const JSON euler = FindMember(node, "euler");
  const JSON quaternion = FindMember(node, "rot");
  // Euler angles win over a quaternion when a node has both. Both branches set `rotation` and
  // `eulerAngles` together, since stepping uses the first and WriteProperties saves the second.
  if (euler.IsValid()) {
    eulerAngles = ReadTriple(euler, "x", "y", "z");
    rotation.Set(MakeQuaternionFromEuler(eulerAngles, kItemRotationOrder));
  } else if (quaternion.IsValid()) {
    // Used as stored; only the Euler copy is derived from its unit form.
    const vmath::Quat stored(JSON::GetFloat(quaternion, "x", 0.0f), JSON::GetFloat(quaternion, "y", 0.0f),
                             JSON::GetFloat(quaternion, "z", 0.0f), JSON::GetFloat(quaternion, "w", 0.0f));
    rotation.Set(stored);
    eulerAngles = math::QuaternionToEuler(NormalizedOrIdentity(stored), kItemRotationOrder);
  }
  const JSON scaleValue = FindMember(node, "scale");
  if (scaleValue.IsValid()) scale.Set(ReadTriple(scaleValue, "x", "y", "z"));
  const JSON colorValue = FindMember(node, "color");
  if (colorValue.IsValid()) color.Set(ReadTriple(colorValue, "r", "g", "b"));
  const JSON specularValue = FindMember(node, "specular");
  if (specularValue.IsValid()) specular.Set(ReadTriple(specularValue, "r", "g", "b"));
  alpha.Set(JSON::GetFloat(node, "alpha", 0.0f));
  if ((flags & kItemFlagDistanceScale) != 0) {
    minDistanceScale = JSON::GetFloat(node, "min_dist_scale", 0.0f);
    maxDistanceScale = JSON::GetFloat(node, "max_dist_scale", 0.0f);
    scaleBeginDistance = JSON::GetFloat(node, "scale_begin_dist", 0.0f);
    scaleEndDistance = JSON::GetFloat(node, "scale_end_dist", 0.0f);
  }
  // A missing key clears the name, so an item read a second time does not keep an earlier preset.
  const char* preset = ReadText(node, "preset");
  presetName = preset != nullptr ? preset : "";
  parentRectPivot = JSON::GetInt(node, "parent_rect_pivot", 0);
  widescreenAnchor = JSON::GetInt(node, "widescreen_anchor", 0);

  const JSON mouse = FindMember(node, "mouse_control");
  if (IsObject(mouse)) {
    // The record is filled separately and then swapped in, so nothing of an older mouse control
    // mixes into it. When memory runs out the older one stays.
    MouseControl* record = new (std::nothrow) MouseControl;
    if (record == nullptr) {
      VRX_LOG(3, "ui::Item: no memory for the mouse control of %s", name.CStr());
      return;
    }
    ReadMouseControl(*record, mouse);
    delete mouseControl;
    mouseControl = record;
  }
}

// Saves the current value of each transition, so an item saved while moving is stored where it is
// at that moment and not at its target. The flag-dependent groups match those of ReadProperties.
// Children are not written here.
void Item::WriteProperties(JSONImpl& writer) const {
  writer.WriteInt("id", id);
  writer.WriteString("name", name.CStr());
  writer.WriteInt("flag", static_cast<int32_t>(flags));
  writer.WriteInt("render_layer", renderLayerId);
  writer.WriteFloat("prio_offset", depthOffset);
  if ((flags & kItemFlagNearFade) != 0) {
    writer.WriteFloat("near_fade_begin", nearFadeBegin);
    writer.WriteFloat("near_fade_end", nearFadeEnd);
  }
  if ((flags & kItemFlagFarFade) != 0) {
    writer.WriteFloat("far_fade_begin", farFadeBegin);
    writer.WriteFloat("far_fade_end", farFadeEnd);
  }
  writer.WriteFloat("dfade_start", depthFadeStart);
  writer.WriteFloat("dfade_width", depthFadeWidth);
  WriteTriple(writer, "pos", translation.current, "x", "y", "z");
  WriteTriple(writer, "euler", eulerAngles, "x", "y", "z");
  WriteTriple(writer, "scale", scale.current, "x", "y", "z");
  WriteTriple(writer, "color", color.current, "r", "g", "b");
  WriteTriple(writer, "specular", specular.current, "r", "g", "b");
  writer.WriteFloat("alpha", alpha.current);
  if ((flags & kItemFlagDistanceScale) != 0) {
    writer.WriteFloat("min_dist_scale", minDistanceScale);
    writer.WriteFloat("max_dist_scale", maxDistanceScale);
    writer.WriteFloat("scale_begin_dist", scaleBeginDistance);
    writer.WriteFloat("scale_end_dist", scaleEndDistance);
  }
  if (!presetName.IsEmpty()) writer.WriteString("preset", presetName.CStr());
  writer.WriteInt("parent_rect_pivot", parentRectPivot);
  if (widescreenAnchor != 0) writer.WriteInt("widescreen_anchor", widescreenAnchor);
  if (mouseControl != nullptr) WriteMouseControl(writer, *mouseControl);
}

// Depth-first, a parent before its children, so the first match in that order wins. `depth` counts
// the levels below this item: 0 tests at most the item itself, 1 adds its direct children.
// `includeSelf` matters for the starting item only, as the recursion passes true.
Item* Item::Find(const char* itemName, int32_t depth, bool includeSelf) {
  if (itemName == nullptr) return nullptr;
  if (includeSelf && std::strcmp(name.CStr(), itemName) == 0) return this;
  if (depth <= 0) return nullptr;
  for (Item* child : children) {
    if (Item* found = child->Find(itemName, depth - 1, true)) return found;
  }
  return nullptr;
}

// Same order as Find but without a depth limit and with this item always included; if ids repeat,
// the first in that order is returned.
Item* Item::FindById(int32_t itemId) {
  if (id == itemId) return this;
  for (Item* child : children) {
    if (Item* found = child->FindById(itemId)) return found;
  }
  return nullptr;
}

// Takes ownership on success. A child that already has a parent is ignored, so moving one means
// calling RemoveChild first. A `before` that is null or not among the children puts the new child
// at the end.
void Item::AddChild(Item* child, Item* before) {
  if (child == nullptr || child->parent != nullptr || child == this) return;
  NoteDrawChange();
  // Until its first step under this parent the child has no valid world values, and UpdateDepth
  // passes over it while this is 0.
  child->updated = 0;
  const uint64_t count = children.GetCount();
  uint64_t at = count;
  for (uint64_t i = 0; i < count; ++i) {
    if (before != nullptr && children[i] == before) {
      at = i;
      break;
    }
  }
  // Getting the old count back means that nothing was added. `parent` then stays null, which is
  // how BuildTree and the copy constructor learn that they still own the child.
  if (children.Add(child) == count) {
    VRX_LOG(3, "ui::Item::AddChild: no memory for a child of %s", name.CStr());
    return;
  }
  // The child is appended and then moved into place: adding X before B to A, B, C gives A, B, C, X
  // and then, with `at` 1, A, X, B, C.
  MoveLastTo(children.GetData(), children.GetCount(), at);
  child->parent = this;
}

// Detaches without deleting, so the caller owns the child afterwards. The index does not advance
// after an erase, because the next entry has moved into that slot.
void Item::RemoveChild(Item* child) {
  if (child == nullptr) return;
  bool removed = false;
  for (uint64_t i = 0; i < children.GetCount();) {
    if (children[i] == child) {
      children.Erase(children.GetData() + i);
      removed = true;
    } else {
      ++i;
    }
  }
  if (!removed) return;
  child->parent = nullptr;
  NoteDrawChange();
}

Item* Item::GetRoot() {
  Item* item = this;
  while (item->parent != nullptr) item = item->parent;
  return item;
}

void Item::UpdateMaterialRecursive(Item* item) {
  if (item == nullptr) return;
  item->UpdateMaterial();
  for (Item* child : item->children) UpdateMaterialRecursive(child);
}

// Climbs to the nearest ancestor that does not inherit the flag itself, or to the root if all do.
// The result is the masked bit and not 0 or 1, so it should be tested against zero.
uint32_t Item::GetInheritedMaterialFlag() const {
  const Item* item = this;
  if ((flags & kItemFlagInheritDepthTest) != 0 && parent != nullptr) {
    item = parent;
    while ((item->flags & kItemFlagInheritDepthTest) != 0 && item->parent != nullptr) item = item->parent;
  }
  return item->flags & kItemFlagDepthTest;
}

// The item owns the plug-in from this call on, also when there is no room: it is deleted at once
// then, and the caller must not use the pointer again.
void Item::AddPlugin(ItemPlugin* plugin) {
  if (plugin == nullptr) return;
  const uint64_t count = plugins.GetCount();
  if (plugins.Add(plugin) == count) {
    VRX_LOG(3, "ui::Item::AddPlugin: no memory for a plug-in of %s", name.CStr());
    delete plugin;
  }
}

ItemPlugin* Item::FindPlugin(int32_t type) const {
  for (ItemPlugin* plugin : plugins) {
    if (plugin->GetType() == type) return plugin;
  }
  return nullptr;
}

void Item::RemovePlugin(int32_t type) {
  for (uint64_t i = 0; i < plugins.GetCount();) {
    if (plugins[i]->GetType() == type) {
      plugins.Erase(plugins.GetData() + i);
    } else {
      ++i;
    }
  }
}

void Item::DeleteAllPlugins() {
  for (ItemPlugin* plugin : plugins) delete plugin;
  plugins.Clear();
}

// Starts from the parent's world matrix and replaces the parts this item does not inherit. Without
// translation the origin is used; without rotation or scale the root's axis directions or lengths
// are used. For a parent axis of length 6 and a root axis of length 2, dropping rotation gives the
// root's direction at length 6, dropping scale gives the parent's direction at length 2.
vmath::Matrix4 Item::GetParentMatrix() const {
  if (parent == nullptr) return vmath::Matrix4::Identity();
  vmath::Matrix4 matrix = parent->worldMatrix;
  const Item* root = parent;
  while (root->parent != nullptr) root = root->parent;
  const vmath::Matrix4& rootMatrix = root->worldMatrix;
  if ((flags & kItemFlagInheritTranslation) == 0) matrix.SetTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f));
  if ((flags & kItemFlagInheritRotation) == 0) {
    for (int i = 0; i < 3; ++i) {
      // The length is taken before the axis is overwritten, so the parent's scale survives the
      // change of direction. The scale step below works on the axes left by this one, so with both
      // flags missing the root's axes result.
      const float length = vmath::Length(matrix.col[i].GetXYZ());
      matrix.col[i] = vmath::Vector4(Resized(rootMatrix.col[i].GetXYZ(), length), 0.0f);
    }
  }
  if ((flags & kItemFlagInheritScale) == 0) {
    for (int i = 0; i < 3; ++i) {
      const float length = vmath::Length(rootMatrix.col[i].GetXYZ());
      matrix.col[i] = vmath::Vector4(Resized(matrix.col[i].GetXYZ(), length), 0.0f);
    }
  }
  return matrix;
}

vmath::Vector3 Item::GetParentRectPoint(int32_t pivot) const {
  if (parent == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  vmath::Vector3 c[4];
  parent->GetWorldQuad(&c[0], &c[1], &c[2], &c[3]);
  switch (pivot) {
    case 0:
    case 1:
    case 2:
    case 3:
      return c[pivot];
    case 4:
      return (c[0] + c[2]) * 0.5f;
    case 5:
      return (c[1] + c[3]) * 0.5f;
    case 6:
      return (c[1] + c[0]) * 0.5f;
    case 7:
      return (c[3] + c[2]) * 0.5f;
    case 8:
      return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    default:
      return parent->translation.current;
  }
}

// The plain item has an empty rectangle at its own origin, so all four corners of its world quad
// fall on its world position.
void Item::GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const {
  *min = vmath::Vector3(0.0f, 0.0f, 0.0f);
  *max = vmath::Vector3(0.0f, 0.0f, 0.0f);
  *matrix = worldMatrix;
}

// Corners run row by row and not around the outline: a rectangle from (0, 0) to (10, 4) gives (0,
// 0), (10, 0), (0, 4), (10, 4) before the matrix is applied. GetParentRectPoint depends on this
// order.
void Item::GetWorldQuad(vmath::Vector3* corner0, vmath::Vector3* corner1, vmath::Vector3* corner2,
                        vmath::Vector3* corner3) const {
  vmath::Vector3 min;
  vmath::Vector3 max;
  vmath::Matrix4 matrix;
  GetLocalRect(&min, &max, &matrix);
  *corner0 = TransformPoint(matrix, min);
  *corner1 = TransformPoint(matrix, vmath::Vector3(max.x, min.y, 0.0f));
  *corner2 = TransformPoint(matrix, vmath::Vector3(min.x, max.y, 0.0f));
  *corner3 = TransformPoint(matrix, max);
}

void Item::Update(float dt, Layout* layout) {
  // Stepped outside the UI manager's frame: its layout cannot tell the drawing side.
  NoteDrawChange();
  // False for `parentKept` forces this item and every visible item below it to be stepped in full.
  Step(dt, layout, false);
}

bool Item::Step(float dt, Layout* layout, bool parentKept) {
  if (IsHidden()) {
    // Neither a hidden item nor its subtree is stepped. It reports a change if it was still marked
    // as shown, then clears the mark, so the following hidden steps report none.
    const bool wasShown = shownAtLastStep_;
    shownAtLastStep_ = false;
    return wasShown;
  }
  // An item can be kept only if its parent was, because its world values are built from the
  // parent's. One item stepped anew thus has its whole visible subtree stepped anew.
  const bool kept = parentKept && KeepsLastStep();
  if (!kept) {
    shownAtLastStep_ = true;
    StepSelf(dt, layout);
    RememberStep();
  }
  bool changed = !kept;
  // The call stands before the || so that it always runs; the other way round, the first change
  // would leave the remaining children unstepped.
  for (Item* child : children) changed = child->Step(dt, layout, kept) || changed;
  return changed;
}

// A running transition moves the item with time alone, so equal remembered bytes would prove
// nothing while one is unfinished.
bool Item::IsSteady() const {
  return translation.IsFinished() && rotation.IsFinished() && scale.IsFinished() && color.IsFinished() &&
         alpha.IsFinished() && specular.IsFinished();
}

bool Item::KeepsLastStep() const {
  // Plug-ins run code on each step whose effect can't be seen in the remembered bytes, so an item
  // with plug-ins is stepped every time. A state of size 0 also means that the item can't be
  // compared.
  if (!stepRemembered_ || !plugins.IsEmpty() || !IsSteady()) return false;
  const StepState state = GetStepState();
  return state.size != 0 && std::memcmp(state.bytes, lastStep_, state.size) == 0;
}

void Item::RememberStep() {
  const StepState state = GetStepState();
  if (state.size == 0 || !plugins.IsEmpty() || !IsSteady()) {
    stepRemembered_ = false;
    return;
  }
  // The buffer is allocated once and then reused, so GetStepState has to give an item the same
  // size every time, or 0. Without memory the item just isn't kept and is stepped in full.
  if (lastStep_ == nullptr) lastStep_ = new (std::nothrow) uint8_t[state.size];
  stepRemembered_ = lastStep_ != nullptr;
  if (stepRemembered_) std::memcpy(lastStep_, state.bytes, state.size);
}

void Item::StepSelf(float dt, Layout* layout) {
  for (ItemPlugin* plugin : plugins) plugin->PreUpdate(dt, this, layout);
  translation.Update(dt);
  rotation.Update(dt);
  scale.Update(dt);
  color.Update(dt);
  alpha.Update(dt);
  specular.Update(dt);

  // Local = translation · rotation · scale (the 3D root's scale carries the layout-to-world
  // conversion; a translation in world units is converted back to layout units).
  const Manager* manager = Manager::GetInstance();
  vmath::Vector3 scaling = scale.current;
  if ((flags & kItemFlag3DRoot) != 0 && manager != nullptr) {
    scaling = vmath::MulPerElem(scaling, manager->layoutToWorldScale);
  }
  vmath::Vector3 place = translation.current;
  // The anchor offset is added before the conversion below, so for an item in world units it
  // counts in those units too.
  if (widescreenAnchor != 0 && layout != nullptr) {
    const AnchorOffset offset = layout->GetWidescreenAnchorOffset(widescreenAnchor);
    place.x += static_cast<float>(offset.x);
    place.y += static_cast<float>(offset.y);
  }
  if ((flags & kItemFlagWorldUnits) != 0 && manager != nullptr) place = TransformPoint(manager->worldToLayout, place);
  worldMatrix = vmath::Matrix4(vmath::Matrix3(rotation.current) * vmath::Matrix3::Scale(scaling), place);

  worldColor = color.current;
  worldSpecular = specular.current;
  worldAlpha = (layout != nullptr ? layout->alpha : 1.0f) * alpha.current;
  effectiveDepthOffset = depthOffset;
  if (parent != nullptr) {
    constexpr uint32_t kAllOfTheParent = kItemFlagInheritTranslation | kItemFlagInheritRotation | kItemFlagInheritScale;
    // With all three parts inherited the parent's matrix is used as it is, which spares the walk
    // to the root.
    vmath::Matrix4 parentMatrix = (flags & kAllOfTheParent) == kAllOfTheParent ? parent->worldMatrix : GetParentMatrix();
    // The rectangle point replaces the translation whether or not that is inherited; the item's
    // own position is then an offset from that point along the parent's axes.
    if ((flags & kItemFlagOnParentRect) != 0) parentMatrix.SetTranslation(GetParentRectPoint(parentRectPivot));
    worldMatrix = parentMatrix * worldMatrix;

    if ((flags & kItemFlagAlphaFromParent) != 0) worldAlpha *= parent->worldAlpha;
    // Multiplying by the parent's colour takes precedence over replacing it when both flags are
    // set; the specular flags below work the same way, with a sum in place of the product.
    if ((flags & kItemFlagColorTimesParent) != 0) {
      worldColor = vmath::MulPerElem(worldColor, parent->worldColor);
    } else if ((flags & kItemFlagColorFromParent) != 0) {
      worldColor = parent->worldColor;
    }
    if ((flags & kItemFlagSpecularPlusParent) != 0) {
      worldSpecular = worldSpecular + parent->worldSpecular;
    } else if ((flags & kItemFlagSpecularFromParent) != 0) {
      worldSpecular = parent->worldSpecular;
    }
    if ((flags & kItemFlagInheritRenderLayer) != 0) {
      // This overwrites the item's own layer fields, so clearing the flag later does not bring the
      // former layer back. SetRenderLayer clears the flag for this reason: its layer would be
      // replaced at the next step.
      renderLayerId = parent->renderLayerId;
      renderLayerIndex = parent->renderLayerIndex;
    }
    if ((flags & kItemFlagDepthFadeFromParent) != 0) {
      depthFadeStart = parent->depthFadeStart;
      depthFadeWidth = parent->depthFadeWidth;
    }
    if ((flags & kItemFlagAddParentDepthOffset) != 0) effectiveDepthOffset += parent->effectiveDepthOffset;
  }

  const int32_t mode = layout != nullptr ? layout->mode : 0;
  // Modes 1 and 2 can come only from a layout, so `layout` is not null inside this branch.
  if ((flags & kItemFlagBillboard) != 0 && (mode == 1 || mode == 2)) {
    vmath::Vector3 forward = layout->cameraWorld.col[2].GetXYZ();
    const vmath::Vector3 up = layout->cameraWorld.col[1].GetXYZ();
    const float forwardLength = vmath::Length(forward);
    if (forwardLength > 0.0f) {
      forward = forward / forwardLength;
      // The axes are turned to the camera but keep the lengths they had, so inherited scale
      // survives while inherited rotation is dropped. The item's own rotation is applied again
      // afterwards, on the right, and so acts within the camera-facing frame.
      const vmath::Vector3 x = Resized(vmath::Cross(up, forward), vmath::Length(worldMatrix.col[0].GetXYZ()));
      const vmath::Vector3 y = Resized(vmath::Cross(x, forward), vmath::Length(worldMatrix.col[1].GetXYZ()));
      const vmath::Vector3 z = forward * vmath::Length(worldMatrix.col[2].GetXYZ());
      worldMatrix.SetUpper3x3(vmath::Matrix3(x, y, z) * vmath::Matrix3(rotation.current));
    }
  }

  if ((flags & (kItemFlagNearFade | kItemFlagFarFade)) != 0) {
    // The result of ViewDepth is ignored, so in mode 2 without a camera the fades are worked out
    // for depth 0.
    float depth = 0.0f;
    ViewDepth(worldMatrix.GetTranslation(), layout, &depth);
    if ((flags & kItemFlagNearFade) != 0) worldAlpha *= FadeFactor(depth, nearFadeBegin, nearFadeEnd);
    if ((flags & kItemFlagFarFade) != 0) worldAlpha *= FadeFactor(depth, farFadeBegin, farFadeEnd);
  }

  distanceScale = 1.0f;
  if ((flags & kItemFlagDistanceScale) != 0 && mode == 2) {
    float depth = 0.0f;
    ViewDepth(worldMatrix.GetTranslation(), layout, &depth);
    if (scaleEndDistance == scaleBeginDistance) {
      distanceScale = depth < scaleBeginDistance ? minDistanceScale : maxDistanceScale;
    } else {
      // With begin 10, end 30, scales 1 and 2 and a depth of 15, t is 0.25 and the scale 1.25.
      // Equal distances are handled above, as they would divide by zero.
      const float t = Clamp((depth - scaleBeginDistance) / (scaleEndDistance - scaleBeginDistance), 0.0f, 1.0f);
      distanceScale = minDistanceScale + t * (maxDistanceScale - minDistanceScale);
    }
    // The three axes are scaled and the translation is not, so the item grows in place. Children
    // that inherit scale pick this up through the world matrix.
    for (int i = 0; i < 3; ++i) worldMatrix.col[i] = worldMatrix.col[i] * distanceScale;
  }

  // Runs last, when the world values are final for this step, so an override can build on them.
  OnUpdate(dt, layout);
  for (ItemPlugin* plugin : plugins) plugin->PostUpdate(dt, this, layout);
  updated = 1;
}

// Has to follow the step of the same tree, since it reads the world matrix and effective depth
// offset. A hidden item, or one not stepped since it was added, is left out with its whole
// subtree.
void Item::UpdateDepth(RenderContext& context) {
  if (IsHidden() || updated == 0) return;
  // The mask has 64 bits, and a shift by 64 or more or by a negative count would be undefined;
  // layers outside that range are not noted.
  if (renderLayerIndex >= 0 && renderLayerIndex < 64) context.reachedLayers |= 1ull << renderLayerIndex;
  const int32_t mode = context.layout != nullptr ? context.layout->mode : 0;
  if (mode == 0) {
    if (renderLayerIndex >= 0 && static_cast<uint32_t>(renderLayerIndex) < context.depthCounterCount) {
      // In mode 0 tree order sets the depth, through one counter for each layer. From a counter of
      // 10, an item with offset 0.5 gets 9.5 and the next one counts from 9. An item that shares
      // depth leaves the counter alone, so the next one on its layer starts from the same number.
      float& counter = context.depthCounters[renderLayerIndex];
      sortDepth = counter - effectiveDepthOffset;
      if ((flags & kItemFlagShareDepth) == 0) counter -= 1.0f;
    }
  } else if (mode == 1 || mode == 2) {
    float depth = 0.0f;
    // A world z of -5 in mode 1 is depth 5, and an offset of 2 makes it 3. If no depth can be
    // measured, the former sort depth stays.
    if (ViewDepth(worldMatrix.GetTranslation(), context.layout, &depth)) sortDepth = depth - effectiveDepthOffset;
  }
  for (ItemPlugin* plugin : plugins) plugin->OnUpdateDepth(this, context);
  for (Item* child : children) {
    if (!child->IsHidden()) child->UpdateDepth(context);
  }
}

void Item::SetAnimationValue(uint32_t target, const float value[4]) {
  // Three values are read whatever the target is, so even for a single-number target such as alpha
  // the array must hold at least three; quaternions and margins read the fourth.
  const vmath::Vector3 triple(value[0], value[1], value[2]);
  switch (target) {
    case kTargetTranslation:
      translation.Set(triple);
      return;
    case kTargetRotation:
      if ((flags & kItemFlagEulerRotation) != 0) {
        eulerAngles = triple;
        rotation.Set(MakeQuaternionFromEuler(eulerAngles, kItemRotationOrder));
      } else {
        // Interpolated keys need not have unit length, so the quaternion is normalised before use;
        // a zero one becomes the identity.
        const vmath::Quat unit = NormalizedOrIdentity(vmath::Quat(value[0], value[1], value[2], value[3]));
        rotation.Set(unit);
        eulerAngles = math::QuaternionToEuler(unit, kItemRotationOrder);
      }
      return;
    case kTargetScale:
      scale.Set(triple);
      return;
    case kTargetColor:
      color.Set(triple);
      return;
    case kTargetAlpha:
      alpha.Set(value[0]);
      return;
    case kTargetSpecular:
      specular.Set(triple);
      return;
    case kTargetUserValue: {
      const int32_t next = CeilToInt32(value[0]);
      if (next == userValue) return;
      // The callback is given the new number before it is stored, so during the call `userValue`
      // still holds the old one. Fractions round up, so 1.2 and 2.0 both mean 2, and going from
      // one to the other calls nothing.
      if (userValueCallback) userValueCallback(next);
      userValue = next;
      return;
    }
    default:
      break;
  }
  if (mouseControl == nullptr) return;
  switch (target) {
    case kTargetMouseEnabled:
      // Any value above 0 rounds up to at least 1 and enables the control, so 0.01 is already on,
      // while 0 and -0.5 round to 0 and disable it.
      if (CeilToInt32(value[0]) != 0) {
        mouseControl->flags &= ~kMouseControlDisabled;
      } else {
        mouseControl->flags |= kMouseControlDisabled;
      }
      return;
    case kTargetMouseWithChildren:
      if (CeilToInt32(value[0]) != 0) {
        mouseControl->flags |= kMouseControlWithChildren;
      } else {
        mouseControl->flags &= ~kMouseControlWithChildren;
      }
      return;
    case kTargetMouseBoundingSize:
      mouseControl->boundingWidth = value[0];
      mouseControl->boundingHeight = value[1];
      return;
    case kTargetMouseBoundingMargin:
      if ((mouseControl->flags & kMouseControlWholeLayout) != 0) return;
      for (int i = 0; i < 4; ++i) mouseControl->boundingMargin[i] = value[i];
      return;
    default:
      return;
  }
}

void Item::BuildFromJSON(const JSON& node, bool skipResourceLoads) {
  // A fresh budget for each call. The item itself is depth 0 and does not count against the number
  // of items.
  TreeBudget budget;
  BuildTree(this, node, skipResourceLoads, 0, budget);
}

void Item::StartTranslation(const vmath::Vector3& target, float duration, int32_t easing) {
  translation.Start(target, duration, easing);
}

void Item::StartScale(const vmath::Vector3& target, float duration, int32_t easing) {
  scale.Start(target, duration, easing);
}

void Item::StartRotationZ(float angle, float duration, int32_t easing) {
  rotation.Start(vmath::Quat::RotationZ(angle), duration, easing);
  // The angles take the final value at once while `rotation` is still on its way there, so a save
  // in between already stores the end angle.
  eulerAngles = vmath::Vector3(0.0f, 0.0f, angle);
}

void Item::SetRenderLayer(int32_t layerId) {
  NoteDrawChange();
  flags &= ~kItemFlagInheritRenderLayer;
  // The requested id is kept even when no layer has it, although the index then falls back to 0.
  // ReadProperties treats an unknown id differently and keeps both former values.
  renderLayerId = layerId;
  const Manager* manager = Manager::GetInstance();
  const int32_t index = manager != nullptr ? manager->FindRenderLayerIndex(layerId) : -1;
  // An id without a layer draws on the default layer.
  renderLayerIndex = index >= 0 ? index : 0;
}

void Item::SetHidden(bool hidden) {
  // Setting the state the item already has is not noted as a change.
  if (hidden != IsHidden()) NoteDrawChange();
  if (hidden) {
    flags |= kItemFlagHidden;
  } else {
    flags &= ~kItemFlagHidden;
  }
}

// Moves the record in rather than sharing it: after the call the caller's record has no callback
// and no item ids left. If there is no memory, both the record and the item's former mouse control
// stay as they were.
void Item::SetMouseControl(MouseControl& record) {
  MouseControl* copy = new (std::nothrow) MouseControl(record);
  if (copy == nullptr) {
    VRX_LOG(3, "ui::Item: no memory for the mouse control of %s", name.CStr());
    return;
  }
  delete mouseControl;
  mouseControl = copy;
  record.callback = nullptr;
  record.itemIds.Clear();
}

void Item::AddMouseControlFlags(uint32_t bits) {
  if (mouseControl != nullptr) mouseControl->flags |= bits;
}

void Item::SetMouseControlEnabled(bool enabled) {
  if (mouseControl == nullptr) return;
  if (enabled) {
    mouseControl->flags &= ~kMouseControlDisabled;
  } else {
    mouseControl->flags |= kMouseControlDisabled;
  }
}

Item* CreateNullItem(const Item* source) {
  if (source == nullptr) return new (std::nothrow) NullItem();
  // The cast is unchecked, so the source has to be a NullItem. The item copy constructor meets
  // this by asking the factory for the source's own type hash.
  return new (std::nothrow) NullItem(static_cast<const NullItem&>(*source));
}

}  // namespace vrx::ui
