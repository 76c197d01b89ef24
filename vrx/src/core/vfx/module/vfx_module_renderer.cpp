/*
 * Holds what the particle renderers share: reading and writing their settings, owning their
 * textures and material, and working out each particle's draw values. Load drops the old resources
 * and reads only names and numbers; ResolveReferences must follow it to load the textures and
 * acquire the material that fits them. UpdateParticleMaterial then samples the curves at the
 * particle's relative age and mixes in the colours of the effect instance. Materials and textures
 * are references that go back through the effect manager, on a new Load as well as on destruction.
 */
#include "core/vfx/module/vfx_module_renderer.h"

#include <algorithm>
#include <cstring>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_render_types.h"

namespace vrx::vfx::module {
namespace {

// Attribute types of the curves: one, two and four components.
constexpr int32_t kCurveOneComponent = 12;
constexpr int32_t kCurveTwoComponents = 13;
constexpr int32_t kCurveFourComponents = 15;
// The resource cache's load flag of textures of effect data with its flag 0x1.
constexpr uint32_t kEffectTextureLoadFlag = 0x400;

// Leaves a fresh curve with exactly one key. Other code counts on that key: ReadMaterialKeys
// writes to Keys[0] of a new slot without asking whether it exists.
void ResetCurve(AnimationCurve& curve, const char* name, int32_t attribute, float x, float y, float z, float w) {
  curve = AnimationCurve();
  curve.name = name;
  curve.attr = attribute;
  AnimationCurve::Key key;
  key.value[0] = x;
  key.value[1] = y;
  key.value[2] = z;
  key.value[3] = w;
  curve.Keys.PushBack(key);
}

// The member `key` read as a curve when present; else `reset` gives the default.
void LoadCurve(const JSON& object, const char* key, AnimationCurve& curve, Renderer& owner,
               void (Renderer::*reset)()) {
  const JSON member = FindJSONMember(object, key, kJSONTypeObject);
  if (member.IsValid()) {
    // Starts from a blank curve so that no key of the earlier one mixes with those being read.
    curve = AnimationCurve();
    curve.Load(member);
  } else {
    (owner.*reset)();
  }
}

void SetBit(uint32_t& flags, uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

struct BooleanKey {
  const char* key;
  uint32_t bit;
};
// This table serves reading only. Save writes the same five keys one by one, so a new flag has to
// be added in both places.
constexpr BooleanKey kMaterialBooleans[] = {
    {"depth_enable", Renderer::kFlagDepthEnable}, {"depth_write", Renderer::kFlagDepthWrite},
    {"is_billboard", Renderer::kFlagBillboard},   {"is_billboard_y", Renderer::kFlagBillboardY},
    {"no_cull", Renderer::kFlagNoCull},
};

float Evaluate1(const AnimationCurve& curve, float t) {
  // Evaluate gets room for four values even though the curve has one component.
  float value[4];
  AnimationCurve::Evaluate(curve, t, value);
  return value[0];
}

}  // namespace

// Gives a slot without UV keys in its data a usable curve from the start.
Renderer::TextureSlot::TextureSlot() { ResetCurve(uvInfo, "uv_info", kCurveFourComponents, 0.0f, 0.0f, 1.0f, 1.0f); }

// The curves get their default keys here, so a renderer that was never loaded can still be
// evaluated.
Renderer::Renderer() {
  ResetColorCurve();
  ResetSpecularCurve();
  ResetDissolveCurve();
  ResetDistortionCurve();
}

Renderer::~Renderer() {
  Manager* manager = Manager::GetInstance();
  // The override material is a reference of its own, which ReleaseMaterialInstance does not touch.
  if (manager != nullptr && overrideMaterialInstance != nullptr) manager->ReleaseMaterial(overrideMaterialInstance);
  overrideMaterialInstance = nullptr;
  ReleaseMaterialInstance();
  ReleaseTextures();
}

// All ones is neutral: UpdateParticleMaterial multiplies by this curve, so the particle takes the
// instance's tint and draw alpha unchanged.
void Renderer::ResetColorCurve() { ResetCurve(color, "color", kCurveFourComponents, 1.0f, 1.0f, 1.0f, 1.0f); }
// A black specular leaves just the specular colour that the effect instance adds.
void Renderer::ResetSpecularCurve() { ResetCurve(specular, "specular", kCurveFourComponents, 0.0f, 0.0f, 0.0f, 1.0f); }
void Renderer::ResetDissolveCurve() { ResetCurve(dissolve, "dissolve", kCurveOneComponent, 0.0f, 0.0f, 0.0f, 0.0f); }
void Renderer::ResetDistortionCurve() {
  ResetCurve(distortion, "distortion", kCurveTwoComponents, 1.0f, 1.0f, 0.0f, 0.0f);
}

// The shader row is cleared together with the material because CreateMaterialInstance sets it only
// on success; a failed attempt must not leave the old row behind.
void Renderer::ReleaseMaterialInstance() {
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr && materialInstance != nullptr) manager->ReleaseMaterial(materialInstance);
  materialInstance = nullptr;
  shaderRow = nullptr;
}

void Renderer::ReleaseTextures() {
  Manager* manager = Manager::GetInstance();
  for (TextureSlot& slot : textures) {
    // The texture is queued with the manager and not released on the spot. Without a manager the
    // pointer is simply dropped.
    if (slot.texture != nullptr && manager != nullptr) manager->QueueResourceRelease(slot.texture);
    slot.texture = nullptr;
  }
  textures.Clear();
}

// The base class knows no shape, so its box is a single point at the origin; renderers with an
// extent override this.
void Renderer::GetLocalBounds(collision::AABB& out) const { SetCubeBounds(out, 0.0f); }

// The cube is centred on the origin with edges of twice halfSize: 7 gives a box from -7 to 7 on
// each axis.
void Renderer::SetCubeBounds(collision::AABB& out, float halfSize) {
  out.min = vmath::Vector3(-halfSize);
  out.max = vmath::Vector3(halfSize);
}

float Renderer::GetMeshDiagonal(const MeshInstance* meshInstance) {
  const Mesh* mesh = meshInstance != nullptr ? meshInstance->GetMesh() : nullptr;
  // An empty box has no meaningful corners to subtract, so it counts as size 0.
  if (mesh == nullptr || IsBoxEmpty(mesh->GetBounds())) return 0.0f;
  const BoundingBox& box = mesh->GetBounds();
  return vmath::Length(box.maximum.GetXYZ() - box.minimum.GetXYZ());
}

float Renderer::GetModelDiagonal(const Model* model) {
  if (model == nullptr) return 0.0f;
  const vmath::Vector3 size = model->GetBoundsMax() - model->GetBoundsMin();
  // A negative side marks a box that encloses nothing and gives 0, while a side of exactly 0 is a
  // flat model and still counts. A box of 2 by 3 by 6 has the diagonal 7.
  return size.x < 0.0f || size.y < 0.0f || size.z < 0.0f ? 0.0f : vmath::Length(size);
}

bool Renderer::Load(const JSON& object) {
  // The material goes back before the textures, as in the destructor, because its key names those
  // textures.
  ReleaseMaterialInstance();
  ReleaseTextures();
  color.Keys.Clear();
  specular.Keys.Clear();
  dissolve.Keys.Clear();
  distortion.Keys.Clear();
  // A type flagged kModuleOwnMaterials skips these keys here and in Save; both conditions have to
  // stay alike. A module without type info is treated as one that has them.
  if (typeInfo == nullptr || (typeInfo->flags & kModuleOwnMaterials) == 0) ReadMaterialKeys(object);
  // An absent "shape_param" keeps the present values, as does "camera_fade_param" below, whereas
  // the single numbers fall back to 0.
  if (FindJSONMember(object, "shape_param", kJSONTypeObject).IsValid()) ReadModuleFloats(object, "shape_param", shapeParam, 4);
  SetBit(flags, kFlagEdgeAlphaU, ReadJSONBool(object, "edge_alpha_u", false));
  SetBit(flags, kFlagEdgeAlphaV, ReadJSONBool(object, "edge_alpha_v", false));
  LoadCurve(object, "color", color, *this, &Renderer::ResetColorCurve);
  LoadCurve(object, "specular", specular, *this, &Renderer::ResetSpecularCurve);
  LoadCurve(object, "dissolve", dissolve, *this, &Renderer::ResetDissolveCurve);
  LoadCurve(object, "distortion", distortion, *this, &Renderer::ResetDistortionCurve);
  rimAlpha = ReadJSONFloat(object, "rim_alpha", 0.0f);
  depthFadeWidth = ReadJSONFloat(object, "depth_fade_width", 0.0f);
  if (FindJSONMember(object, "camera_fade_param", kJSONTypeObject).IsValid()) {
    ReadModuleFloats(object, "camera_fade_param", cameraFadeParam, 4);
  }
  return true;
}

// Reads names and settings without loading anything. If "texture" is absent the list stays empty,
// as Load has already cleared it; an absent "shader_name" keeps the present name.
void Renderer::ReadMaterialKeys(const JSON& object) {
  if (const char* name = ReadJSONString(object, "shader_name")) shaderName = name;
  const JSON list = FindJSONMember(object, "texture", kJSONTypeArray);
  if (list.IsValid()) {
    uint32_t count = list.impl->GetCount(list);
    if (count > kMaxTextureSlots) {
      // The material key and the particle's uv block have three slots; a fourth slot's option
      // bits would land on the first slot's.
      VRX_LOG(2, "VFX: emitter %s names %u textures; the first %u are used", emitter != nullptr ? emitter->name.CStr() : "",
              count, kMaxTextureSlots);
      count = kMaxTextureSlots;
    }
    textures.Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      TextureSlot& slot = textures[i];
      // Puts the slot back to its defaults, so keys missing from this element do not take on older
      // values.
      slot = TextureSlot();
      const JSON element = list.impl->GetElement(list, i);
      slot.filename = ReadJSONString(element, "filename");
      slot.flags = static_cast<uint32_t>(ReadJSONInt(element, "flags", 0));
      // "uv" holds the same four numbers as a key of uv_info with the two halves swapped: 0.5,
      // 0.25, 0.1, 0.2 becomes the key 0.1, 0.2, 0.5, 0.25.
      if (FindJSONMember(element, "uv", kJSONTypeObject).IsValid()) {
        float uv[4] = {};
        ReadModuleFloats(element, "uv", uv, 4);
        AnimationCurve::Key& key = slot.uvInfo.Keys[0];
        key.value[0] = uv[2];
        key.value[1] = uv[3];
        key.value[2] = uv[0];
        key.value[3] = uv[1];
      }
      const JSON modes = FindJSONMember(element, "uv_mode", kJSONTypeObject);
      if (modes.IsValid()) {
        slot.uvModeU = ReadJSONInt(modes, "u", 0);
        slot.uvModeV = ReadJSONInt(modes, "v", 0);
      }
      // Read after "uv", so it wins when an element has both. Save writes only "uv_info", which
      // already contains the numbers taken from "uv".
      const JSON uvInfo = FindJSONMember(element, "uv_info", kJSONTypeObject);
      if (uvInfo.IsValid()) {
        slot.uvInfo = AnimationCurve();
        slot.uvInfo.Load(uvInfo);
      }
    }
  }
  // From here on an absent key resets its setting to 0 or false, whatever it was before.
  blendMode = ReadJSONInt(object, "blend_mode", 0);
  cullMode = ReadJSONInt(object, "cull_mode", 0);
  for (const BooleanKey& entry : kMaterialBooleans) SetBit(flags, entry.bit, ReadJSONBool(object, entry.key, false));
  renderLayer = ReadJSONInt(object, "render_layer", 0);
  prioOffset = ReadJSONFloat(object, "prio_offset", 0.0f);
  cameraDirBias = ReadJSONFloat(object, "camera_dir_bias", 0.0f);
}

// A failed write does not stop the rest: results are gathered in failed and written, and each
// begun object or array is still ended. The curve and float writes stand before "&& written" so
// that they are not skipped.
bool Renderer::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  int32_t failed = 0;
  if (typeInfo == nullptr || (typeInfo->flags & kModuleOwnMaterials) == 0) {
    failed |= writer.WriteString("shader_name", shaderName.CStr());
    failed |= writer.BeginArray("texture");
    for (const TextureSlot& slot : textures) {
      failed |= writer.BeginObject(nullptr);
      failed |= writer.WriteString("filename", slot.filename.CStr());
      failed |= writer.WriteInt("flags", static_cast<int32_t>(slot.flags));
      failed |= writer.BeginObject("uv_mode");
      failed |= writer.WriteInt("u", slot.uvModeU);
      failed |= writer.WriteInt("v", slot.uvModeV);
      failed |= writer.EndObject();
      written = slot.uvInfo.Save(writer, "uv_info") && written;
      failed |= writer.EndObject();
    }
    failed |= writer.EndArray();
    failed |= writer.WriteInt("blend_mode", blendMode);
    failed |= writer.WriteInt("cull_mode", cullMode);
    failed |= writer.WriteBool("depth_enable", (flags & kFlagDepthEnable) != 0);
    failed |= writer.WriteBool("depth_write", (flags & kFlagDepthWrite) != 0);
    failed |= writer.WriteBool("is_billboard", (flags & kFlagBillboard) != 0);
    failed |= writer.WriteBool("is_billboard_y", (flags & kFlagBillboardY) != 0);
    failed |= writer.WriteBool("no_cull", (flags & kFlagNoCull) != 0);
    failed |= writer.WriteInt("render_layer", renderLayer);
    failed |= writer.WriteFloat("prio_offset", prioOffset);
    failed |= writer.WriteFloat("camera_dir_bias", cameraDirBias);
  }
  written = WriteModuleFloats(writer, "shape_param", shapeParam, 4) && written;
  failed |= writer.WriteBool("edge_alpha_u", (flags & kFlagEdgeAlphaU) != 0);
  failed |= writer.WriteBool("edge_alpha_v", (flags & kFlagEdgeAlphaV) != 0);
  written = color.Save(writer, "color") && written;
  written = specular.Save(writer, "specular") && written;
  written = dissolve.Save(writer, "dissolve") && written;
  written = distortion.Save(writer, "distortion") && written;
  failed |= writer.WriteFloat("rim_alpha", rimAlpha);
  failed |= writer.WriteFloat("depth_fade_width", depthFadeWidth);
  written = WriteModuleFloats(writer, "camera_fade_param", cameraFadeParam, 4) && written;
  return written && failed == 0;
}

// Turns the names read by Load into resources. It may be called again: textures already held are
// kept, and the material is built anew.
void Renderer::ResolveReferences() {
  const Data* data = emitter != nullptr ? emitter->data : nullptr;
  const uint32_t loadFlags = data != nullptr && (data->flags & Data::kFlagTextureLoadFlag) != 0 ? kEffectTextureLoadFlag : 0;
  ResourceCache* cache = ResourceCache::GetInstance();
  for (TextureSlot& slot : textures) {
    // A texture that does not load stays null: the checker stands in for it in the key only.
    if (!slot.filename.IsEmpty() && slot.texture == nullptr && cache != nullptr) {
      slot.texture = cache->LoadTexture(slot.filename.CStr(), loadFlags);
    }
  }
  // A renderer without texture slots gets no material here, even if it names a shader.
  if (!textures.IsEmpty()) {
    // The reference held so far would be lost if the new one were stored over it.
    ReleaseMaterialInstance();
    materialInstance = CreateMaterialInstance(&shaderRow, nullptr);
  }
}

// The caller owns the returned reference. When overrideTextures is given it needs an entry for
// each texture in use, and a null entry falls back to the slot's own texture. On failure the
// result is null and shaderRowOut is left untouched.
MaterialInstance* Renderer::CreateMaterialInstance(const ShaderRow** shaderRowOut, Texture* const* overrideTextures) {
  if (shaderName.IsEmpty()) return nullptr;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return nullptr;
  int32_t row = -1;
  // The row's index goes into the key, so the material depends on the manager's row order; the
  // first row with the exact name is taken.
  for (uint32_t i = 0; i < manager->GetShaderRowCount(); ++i) {
    if (std::strcmp(manager->GetShaderRow(i).name.CStr(), shaderName.CStr()) == 0) {
      row = static_cast<int32_t>(i);
      break;
    }
  }
  if (row < 0) {
    // Logged once per renderer, since the same missing name would otherwise be reported at each
    // attempt.
    if (!shaderMissingLogged_) VRX_LOG(3, "VFXで使用されているシェーダーが登録されていません(%s)", shaderName.CStr());
    shaderMissingLogged_ = true;
    return nullptr;
  }
  MaterialKey key;
  key.shader = row;
  key.blendMode = blendMode;
  key.cullMode = cullMode;
  // Both depth fields rely on where the flags sit: the test flag is used as it is and the write
  // flag is moved down by one bit. Renumbering the flags would change the keys.
  key.depthTest = flags & kFlagDepthEnable;
  key.depthWrite = (flags & kFlagDepthWrite) >> 1;
  key.textureCount = static_cast<uint32_t>(std::min<uint64_t>(textures.GetCount(), MaterialKey::kTextureCount));
  for (uint32_t j = 0; j < key.textureCount; ++j) {
    const TextureSlot& slot = textures[j];
    // The override comes first, then the slot's texture, then the checker, so the key never holds
    // a null texture unless the manager has no checker.
    Texture* texture = overrideTextures != nullptr && overrideTextures[j] != nullptr ? overrideTextures[j] : slot.texture;
    key.textures[j].texture = texture != nullptr ? texture : manager->GetCheckerTexture();
    key.textures[j].addressU = static_cast<uint32_t>(slot.uvModeU);
    key.textures[j].addressV = static_cast<uint32_t>(slot.uvModeV);
  }
  MaterialInstance* instance = manager->AcquireMaterial(key);
  if (instance != nullptr && shaderRowOut != nullptr) *shaderRowOut = &manager->GetShaderRow(static_cast<uint32_t>(row));
  return instance;
}

// Packs the options as four groups of three bits, one group per option and one bit per slot. Slot
// 1 with flags 0x5 has options 0 and 2, which set bits 1 and 7, giving 0x82. The groups fill bits
// 0 to 11, and the two edge flags follow at bits 12 and 13.
uint32_t Renderer::GetTextureBits() const {
  uint32_t bits = 0;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(textures.GetCount(), kMaxTextureSlots));
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t options = textures[k].flags;
    // Only the low four flag bits of a slot are passed on; higher ones have no place in the
    // result.
    for (uint32_t option = 0; option < 4; ++option) {
      if ((options & (1u << option)) != 0) bits |= 1u << (3 * option + k);
    }
  }
  if ((flags & kFlagEdgeAlphaU) != 0) bits |= 0x1000;
  if ((flags & kFlagEdgeAlphaV) != 0) bits |= 0x2000;
  return bits;
}

void Renderer::UpdateParticleMaterial(Particle& particle) const {
  // A particle without a positive life stays at the start of its curves, which also avoids a
  // division by 0.
  const float t = particle.life > 0.0f ? particle.age / particle.life : 0.0f;
  const EmitterInstance* owner = particle.emitter;
  const Instance* instance = owner != nullptr ? owner->instance : nullptr;
  // White and black are neutral, so a particle without an effect instance shows its curves
  // unaltered.
  vmath::Vector3 tint(1.0f);
  vmath::Vector3 added(0.0f);
  if (instance != nullptr) {
    tint = instance->color.current;
    const float ratio = instance->data != nullptr ? instance->data->ambientColorRatio : 0.0f;
    if (ratio > 0.0f && instance->manager != nullptr) {
      // The same pull towards the scene's effect ambient colour as the draw alpha's.
      const float* ambient = instance->manager->ambientColor;
      const vmath::Vector3 lit(tint.x * ambient[0], tint.y * ambient[1], tint.z * ambient[2]);
      // Moves the tint part of the way to its ambient-lit value: tint 1, ambient 0.5 and ratio 0.4
      // give 1 + (0.5 - 1) * 0.4 = 0.8.
      tint += (lit - tint) * ratio;
    }
    // The added specular is taken as it is, without the ambient pull.
    added = instance->specular.current;
  }
  const float drawAlpha = owner != nullptr ? owner->GetDrawAlpha() : 1.0f;
  float c[4];
  AnimationCurve::Evaluate(color, t, c);
  // Keeps the alpha of the curve alone. The colour's alpha also carries the draw alpha: a curve
  // value of 0.5 with a draw alpha of 0.5 stores 0.5 here and 0.25 there.
  particle.curveAlpha = c[3];
  particle.color = vmath::Vector4(c[0] * tint.x, c[1] * tint.y, c[2] * tint.z, c[3] * drawAlpha);
  float s[4];
  AnimationCurve::Evaluate(specular, t, s);
  // Tint scales the curve and the instance's specular is added on top, capped at 1 per channel:
  // 0.5 * 1 + 0.7 is stored as 1. The fourth value passes through uncapped, and the colour above
  // has no cap at all.
  particle.specular = vmath::Vector4(std::min(1.0f, s[0] * tint.x + added.x), std::min(1.0f, s[1] * tint.y + added.y),
                                     std::min(1.0f, s[2] * tint.z + added.z), s[3]);
  particle.dissolve = Evaluate1(dissolve, t);
  float d[4];
  AnimationCurve::Evaluate(distortion, t, d);
  particle.distortion[0] = d[0];
  particle.distortion[1] = d[1];
  particle.rimAlpha = rimAlpha;
  // Only slots in use are written; the particle's other uv entries keep what they held.
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(textures.GetCount(), kMaxTextureSlots));
  for (uint32_t k = 0; k < count; ++k) {
    float uv[4];
    AnimationCurve::Evaluate(textures[k].uvInfo, t, uv);
    particle.uv[k] = vmath::Vector4(uv[0], uv[1], uv[2], uv[3]);
  }
  // Worked out again at each update, so a changed flag reaches living particles too.
  particle.textureBits = GetTextureBits();
}

}  // namespace vrx::vfx::module
