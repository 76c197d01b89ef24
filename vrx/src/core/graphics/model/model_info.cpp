/*
 * Reads a model's JSON description into plain arrays and structs that outlive the document. Load
 * builds the path, checks it, parses the file and passes the document to ReadBlocks, which hands
 * each top-level block to a small reader for one element type. The readers share typed lookup
 * helpers that turn a missing or mistyped member into a default, so incomplete data does not stop
 * a load. Lights and the optional extra object are held by raw pointer and freed here, while the
 * factory for the extra object is shared by the whole process.
 */
#include "core/graphics/model/model_info.h"

#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/json/json_impl_binary.h"
#include "core/graphics/light.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// A function-local static is built on first use, so a factory can be installed from another static
// initializer without depending on initialization order.
ModelInfo::ExtraInfoFactory& Factory() {
  static ModelInfo::ExtraInfoFactory factory;
  return factory;
}

// Members are read by their type: a member of another type reads as a missing one.
JSON Member(const JSON& object, const char* key, uint8_t type) {
  // Passing an invalid object on as an invalid result lets lookups be nested without checks in
  // between.
  if (!object.IsValid()) return JSON();
  const JSON member = object.impl->Find(object, key);
  const uint8_t found = object.impl->GetType(member);
  // Callers ask for a number without caring how it was stored, so 2 and 2.0 are both accepted by
  // Float and Int.
  const bool number = type == kJSONTypeNumber && (found == kJSONTypeFloat || found == kJSONTypeInt);
  return member.IsValid() && (found == type || number) ? member : JSON();
}

float Float(const JSON& object, const char* key, float missing = 0.0f) {
  const JSON member = Member(object, key, kJSONTypeNumber);
  return member.IsValid() ? member.impl->GetFloat(member) : missing;
}

int32_t Int(const JSON& object, const char* key, int32_t missing = 0) {
  const JSON member = Member(object, key, kJSONTypeNumber);
  return member.IsValid() ? member.impl->GetInt(member) : missing;
}

bool Bool(const JSON& object, const char* key) {
  const JSON member = Member(object, key, kJSONTypeBool);
  return member.IsValid() && member.impl->GetBool(member);
}

void Text(const JSON& object, const char* key, ModelInfo::Name* out) {
  const JSON member = Member(object, key, kJSONTypeString);
  *out = member.IsValid() ? member.impl->GetString(member) : "";
}

vmath::Vector3 Triple(const JSON& object, const char* x, const char* y, const char* z) {
  return vmath::Vector3(Float(object, x), Float(object, y), Float(object, z));
}

// A "vector": an object with the numbers "x", "y" and "z", a missing component reading 0. An
// array in its place is refused (it reads as missing) and reported under the member's name.
vmath::Vector3 Vector(const JSON& object, const char* key) {
  if (Member(object, key, kJSONTypeArray).IsValid()) {
    VRX_LOG(3, "model information: \"%s\" must be an object of \"x\", \"y\", \"z\", not an array", key);
    return vmath::Vector3();
  }
  // When the member is missing, the three lookups run on an invalid object and the result is (0,
  // 0, 0).
  return Triple(Member(object, key, kJSONTypeObject), "x", "y", "z");
}

void Params(const JSON& object, float out[4]) {
  const char* keys[4] = {"param0", "param1", "param2", "param3"};
  for (int i = 0; i < 4; ++i) out[i] = Float(object, keys[i]);
}

// Resizes `array` to the member array's count and reads each valid element; an element that is not
// an object keeps its initial values. A missing member leaves the array as it is.
template <typename T, typename Read>
void ReadArray(const JSON& array, Array<T>* out, Read read) {
  if (!array.IsValid()) return;
  const uint32_t count = array.impl->GetCount(array);
  // Emptying the array first keeps entries of an earlier read from showing through in elements
  // that are skipped below.
  if (!out->Resize(0) || !out->Resize(count)) {
    VRX_LOG(3, "ModelInfo: no memory for %u entries", count);
    out->Clear();
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = array.impl->GetElement(array, i);
    // A skipped element still takes its slot, so indices match those in the document: with an
    // object, a number and an object, the second object lands at index 2.
    if (array.impl->GetType(element) == kJSONTypeObject) read(element, &(*out)[i]);
  }
}

// A list of names: plain strings, or the string under the empty key of object elements.
void ReadNames(const JSON& array, Array<ModelInfo::Name>* out, bool fromObjects) {
  if (!array.IsValid()) return;
  const uint32_t count = array.impl->GetCount(array);
  // Names are appended to what the list already holds, which ReadAnimation relies on. If the
  // reservation fails, the list is left as it was.
  if (!out->Reserve(out->GetCount() + count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    JSON element = array.impl->GetElement(array, i);
    if (fromObjects) element = Member(element, "", kJSONTypeString);
    if (array.impl->GetType(element) != kJSONTypeString) continue;
    const char* text = array.impl->GetString(element);
    // Object elements without text are dropped, whereas a plain list keeps an empty string as an
    // entry.
    if (fromObjects && (text == nullptr || text[0] == '\0')) continue;
    out->Add(ModelInfo::Name(text != nullptr ? text : ""));
  }
}

void ReadCollider(const JSON& e, ModelInfo::ColliderInfo* c) {
  Text(e, "name", &c->name);
  c->usage = Int(e, "usage");
  Text(e, "target_node", &c->target_node);
  // Flag words pass through a signed integer; the cast keeps the bit pattern, so a stored -1 sets
  // all 32 bits.
  c->base_flags = static_cast<uint32_t>(Int(e, "base_flags"));
  c->type = Int(e, "type");
  c->offset = Triple(e, "offset_x", "offset_y", "offset_z");
  Params(e, c->param);
  c->attr = static_cast<uint32_t>(Int(e, "attr"));
  c->flags = static_cast<uint32_t>(Int(e, "flags"));
}

void ReadAnimation(const JSON& e, ModelInfo::AnimationInfo* a) {
  Text(e, "name", &a->name);
  ModelInfo::Name single;
  Text(e, "target_material", &single);
  // The single material and the list end up in one array, the single one first, so users of the
  // array need not know which form the data had.
  if (single.GetLength() != 0) a->targetMaterials.Add(single);
  ReadNames(Member(e, "target_materials", kJSONTypeArray), &a->targetMaterials, true);
  a->start_frame = Float(e, "start_frame");
  a->end_frame = Float(e, "end_frame");
  a->flag = Int(e, "flag");
}

void ReadTwoBoneIK(const JSON& e, ModelInfo::TwoBoneIKInfo* k) {
  Text(e, "root", &k->root);
  Text(e, "middle", &k->middle);
  Text(e, "top", &k->top);
  k->root_rot_min = Float(e, "root_rot_min");
  k->root_rot_max = Float(e, "root_rot_max");
  k->mid_rot_min = Float(e, "mid_rot_min");
  k->mid_rot_max = Float(e, "mid_rot_max");
  k->length_limit = Bool(e, "length_limit");
  k->omit_middle = Bool(e, "omit_middle");
  k->type = Int(e, "type");
  k->axis = Triple(e, "axis_x", "axis_y", "axis_z");
  k->off = Triple(e, "off_x", "off_y", "off_z");
}

void ReadLookIKJoint(const JSON& e, ModelInfo::LookIKJointInfo* j) {
  Text(e, "node", &j->node);
  j->axis = Triple(e, "axis_x", "axis_y", "axis_z");
  j->rx_limit_min = Float(e, "rx_limit_min");
  j->rx_limit_max = Float(e, "rx_limit_max");
  j->ry_limit_min = Float(e, "ry_limit_min");
  j->ry_limit_max = Float(e, "ry_limit_max");
}

void ReadLookIK(const JSON& e, ModelInfo::LookIKInfo* k) {
  k->up_vec = Triple(e, "up_vec_x", "up_vec_y", "up_vec_z");
  k->look_offset = Triple(e, "look_offset_x", "look_offset_y", "look_offset_z");
  ReadArray(Member(e, "Joint", kJSONTypeArray), &k->joints, ReadLookIKJoint);
}

void ReadDynamicBoneJoint(const JSON& e, ModelInfo::DynamicBoneJointInfo* j) {
  Text(e, "node", &j->node);
  j->damping = Float(e, "damping");
  j->damping_min = Float(e, "damping_min");
  j->damping_max = Float(e, "damping_max");
  j->damping_velocity_ratio = Float(e, "damping_velocity_ratio");
  j->resilience = Float(e, "resilience");
  j->gravity = Float(e, "gravity");
  j->wind_influence = Float(e, "wind_influence");
  j->rotation_limit = Float(e, "rotation_limit");
  j->stretch_limit = Float(e, "stretch_limit");
  j->stretch_resilience = Float(e, "stretch_resilience");
  j->collision_radius = Float(e, "collision_radius");
  // The one joint value that defaults to 1: data that leaves it out gets full influence, while the
  // other numbers fall back to 0.
  j->driven_infl = Float(e, "driven_infl", 1.0f);
  j->freeze_axis = Int(e, "freeze_axis");
  j->is_enable_stretch = Bool(e, "is_enable_stretch");
  j->is_dynamic_damping = Bool(e, "is_dynamic_damping");
  j->is_disable = Bool(e, "is_disable");
}

void ReadDynamicBone(const JSON& e, ModelInfo::DynamicBoneInfo* b) {
  ReadArray(Member(e, "Joint", kJSONTypeArray), &b->joints, ReadDynamicBoneJoint);
  ReadNames(Member(e, "SpecificCollider", kJSONTypeArray), &b->specificColliders, false);
  b->ignore_collision = Bool(e, "ignore_collision");
  ReadNames(Member(e, "NeighborBones", kJSONTypeArray), &b->neighborBones, false);
}

void ReadDynamicBoneCollider(const JSON& e, ModelInfo::DynamicBoneColliderInfo* c) {
  Text(e, "name", &c->name);
  Text(e, "node", &c->node);
  c->type = Int(e, "type");
  c->offset = Triple(e, "offset_x", "offset_y", "offset_z");
  c->offset_rot = Triple(e, "offset_rot_x", "offset_rot_y", "offset_rot_z");
  Params(e, c->param);
  c->need_specific = Bool(e, "need_specific");
}

void ReadLOD(const JSON& e, ModelInfo::LODInfo* l) {
  Text(e, "filename", &l->filename);
  l->dist = Float(e, "dist");
}

void ReadLight(const JSON& e, ModelInfo::LightInfo* l) {
  Text(e, "name", &l->name);
  Text(e, "node", &l->node);
  l->offset = Triple(e, "offset_x", "offset_y", "offset_z");
  // Stored as read, with no conversion from degrees, unlike the occluder's rotation in ReadBlocks.
  l->rot = Triple(e, "rot_x", "rot_y", "rot_z");
  // Type 1 makes a spot light; any other number, or no type at all, makes a point light.
  Light* light = Int(e, "light_type") == 1 ? static_cast<Light*>(new SpotLight)
                                           : static_cast<Light*>(new PointLight);
  if (light == nullptr) {
    VRX_LOG(3, "ModelInfo: no memory for the light %s", l->name.CStr());
    return;
  }
  // The light reads its own settings from the same JSON object that holds the name, node and
  // offsets.
  light->Load(e);
  l->light = light;
}

void ReadLocator(const JSON& e, ModelInfo::LocatorInfo* l) {
  Text(e, "name", &l->name);
  Text(e, "node", &l->node);
  l->offset = Triple(e, "offset_x", "offset_y", "offset_z");
  l->rot = Triple(e, "rot_x", "rot_y", "rot_z");
}

void ReadDriver(const JSON& e, ModelInfo::DriverInfo* d) {
  Text(e, "joint", &d->joint);
  d->attr = Int(e, "attr");
  d->rot_order = Int(e, "rot_order");
  const JSON curve = Member(e, "Curve", kJSONTypeObject);
  if (curve.IsValid()) d->Curve.Load(curve);
}

void ReadDrivenKey(const JSON& e, ModelInfo::DrivenKeyInfo* k) {
  const JSON drivers = Member(e, "Drivers", kJSONTypeArray);
  // Returning early leaves the entry without drivers, and ReadBlocks then drops it, so the unread
  // fields don't matter.
  if (!drivers.IsValid()) return;
  ReadArray(drivers, &k->drivers, ReadDriver);
  Text(e, "driven", &k->driven);
  k->driven_attr = Int(e, "driven_attr");
  k->blend = Int(e, "blend");
}

}  // namespace

ModelInfo::ModelInfo() {
  // The factory is consulted only here, so installing one later does not give existing objects an
  // extra part.
  if (Factory()) extra = Factory()(nullptr);
}

ModelInfo::~ModelInfo() {
  delete extra;
  extra = nullptr;
  DeleteLights();
}

// The array holds raw pointers, so clearing it alone would leak the lights. Entries whose light is
// null are fine, as deleting null does nothing. Copying a LightInfo copies the pointer, not the
// ownership: only the entries in this list may be deleted.
void ModelInfo::DeleteLights() {
  for (LightInfo& info : lights) delete info.light;
  lights.Clear();
}

void ModelInfo::SetExtraInfoFactory(ExtraInfoFactory factory) { Factory() = std::move(factory); }

// A name of "chair" gives "asset/common/model_info/chair.mi".
void ModelInfo::MakePath(StaticString<128>* out) const {
  *out = "";
  StaticString<32> group;
  group.Append("asset");
  group.Append("/");
  group.Append("common/");
  out->Append(group.CStr());
  out->Append("model_info/");
  out->Append(name.CStr());
  out->Append(".mi");
}

int32_t ModelInfo::Load(const char* modelName) {
  // Once loaded, further calls report success without looking at the name, so an object cannot be
  // switched to another model this way.
  if (loaded) return 0;
  // A null name keeps the one already set. The name is stored before the checks and stays after a
  // failure, so a later call with null tries the same file again.
  if (modelName != nullptr) name = modelName;
  StaticString<128> path;
  MakePath(&path);
  // The name comes from stored data: it must not lead out of the asset folders.
  if (!CheckDataPath(path.CStr())) return 1;
  auto* document = new JSONImplBinary;  // null when out of memory
  if (document == nullptr) return 1;
  if (document->Load(path.CStr(), 3) != 0) {
    JSONImpl* doomed = document;
    DestroyJSON(doomed);
    return 1;
  }
  VRX_LOG(1, "Load ModelInfo: \"%s\"", path.CStr());
  // JSON values point into the document, which is destroyed right after this. Whatever the
  // readers, lights, curves and extra object need must be copied out during the call.
  ReadBlocks(*document);
  loaded = true;
  JSONImpl* doomed = document;
  DestroyJSON(doomed);
  return 0;
}

void ModelInfo::ReadBlocks(const JSONImpl& document) {
  // Unlike Member, this demands the exact type; an unsuitable block comes back invalid and is
  // skipped like a missing one.
  auto block = [&document](const char* key, uint8_t type) {
    const JSON member = document.Find(key);
    return document.GetType(member) == type ? member : JSON();
  };
  const JSON box = block("Bounding", kJSONTypeObject);
  if (box.IsValid()) {
    bounding.type = Int(box, "type");
    // Type 1 carries a box in the data and type 2 names a node instead; for other types only the
    // type itself is stored.
    if (bounding.type == 1) {
      bounding.size = Vector(box, "size");
      bounding.offset = Vector(box, "offset");
    } else if (bounding.type == 2) {
      Text(box, "node_name", &bounding.node_name);
    }
  }
  ReadArray(block("Collider", kJSONTypeArray), &colliders, ReadCollider);
  ReadArray(block("Animation", kJSONTypeArray), &animations, ReadAnimation);
  const JSON occ = block("Occluder", kJSONTypeObject);
  if (occ.IsValid()) {
    occluder.is_valid = Bool(occ, "is_valid");
    if (occluder.is_valid) {
      occluder.type = Int(occ, "type");
      occluder.translation = Vector(occ, "translation");
      // Written in degrees in the data and kept in radians: 90 becomes about 1.571.
      occluder.rotation = Vector(occ, "rotation") * kDegreesToRadians;
      occluder.scale = Vector(occ, "scale");
    }
  }
  ReadArray(block("TwoBoneIK", kJSONTypeArray), &twoBoneIKs, ReadTwoBoneIK);
  ReadArray(block("LookIK", kJSONTypeArray), &lookIKs, ReadLookIK);
  ReadArray(block("DynamicBone", kJSONTypeArray), &dynamicBones, ReadDynamicBone);
  ReadArray(block("DynamicBoneCollider", kJSONTypeArray), &dynamicBoneColliders, ReadDynamicBoneCollider);
  ReadArray(block("LOD", kJSONTypeArray), &lods, ReadLOD);
  // Must come before the read, because ReadArray empties the list and would lose the only pointers
  // to the old lights. It also means that a document without a "Lights" block leaves the list
  // empty, where other arrays would keep their contents.
  DeleteLights();
  ReadArray(block("Lights", kJSONTypeArray), &lights, ReadLight);
  ReadArray(block("Locators", kJSONTypeArray), &locators, ReadLocator);
  ReadArray(block("DrivenKeys", kJSONTypeArray), &drivenKeys, ReadDrivenKey);
  // Driven keys without drivers drive nothing.
  Array<DrivenKeyInfo> kept;
  // Filtering closes the gaps, so indices can differ from the document: of three keys with the
  // second lacking drivers, the third moves to index 1.
  for (const DrivenKeyInfo& key : drivenKeys) {
    if (!key.drivers.IsEmpty()) kept.Add(key);
  }
  drivenKeys = kept;
  const JSON more = block("Extra", kJSONTypeObject);
  // Without an installed factory there may be no object to read into, and the block is then
  // ignored.
  if (extra != nullptr && more.IsValid()) extra->Read(more);
}

}  // namespace vrx
