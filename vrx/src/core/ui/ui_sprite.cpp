/*
 * Keeps a textured quad in step with its item: the tweens, size and pivot become a draw matrix,
 * and the texel rectangle becomes a texture transform in the mesh instance's record. A frame runs
 * in two steps: OnUpdate writes matrix and record, then UpdateDepth adds the camera slot value and
 * sort depth and hands the mesh instance to its layer's batch. The material is separate state,
 * keyed by shader, blend, clamp flags and texture, so a change to one of these shows only after
 * UpdateMaterial. The texture pointer may or may not carry a resource-cache reference, and
 * textureReferenced_ alone decides whether one is given back.
 */
#include "core/ui/ui_sprite.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"

namespace vrx::ui {
namespace {

// The device's default texture, shown by a sprite without one of its own.
Texture* DefaultTexture() {
  const RenderDevice* device = RenderDevice::GetInstance();
  return device != nullptr ? device->GetWhiteTexture() : nullptr;
}

}  // namespace

// The offset is where the rectangle's centre goes, so half sizes are enough. For a 100 x 40
// rectangle, code 0 gives (50, 20) and it covers 0 to 100 and 0 to 40; code 3 gives (-50, -20) and
// it covers -100 to 0 and -40 to 0. Codes 4 to 7 centre one axis only.
vmath::Vector3 PivotOffset(int32_t pivot, float w, float h) {
  const float x = w * 0.5f;
  const float y = h * 0.5f;
  switch (pivot) {
    case 0: return vmath::Vector3(x, y, 0.0f);
    case 1: return vmath::Vector3(-x, y, 0.0f);
    case 2: return vmath::Vector3(x, -y, 0.0f);
    case 3: return vmath::Vector3(-x, -y, 0.0f);
    case 4: return vmath::Vector3(x, 0.0f, 0.0f);
    case 5: return vmath::Vector3(-x, 0.0f, 0.0f);
    case 6: return vmath::Vector3(0.0f, y, 0.0f);
    case 7: return vmath::Vector3(0.0f, -y, 0.0f);
    default: return vmath::Vector3(0.0f, 0.0f, 0.0f);
  }
}

Sprite::Sprite() {
  textureScale.Set(Vector2(1.0f, 1.0f));
  if (Manager* manager = Manager::GetInstance()) {
    meshInstance_ = manager->CreateMeshInstance(0);
    // The matrix is handed over by address, so it has to be the member of this very sprite; the
    // copy constructor and SetMeshInstance do the same for their instances.
    if (meshInstance_ != nullptr) meshInstance_->SetWorldMatrix(&drawMatrix);
  }
  UpdateMaterial();
}

// The stepped texture size is not copied: it starts at 0, so a copy with a sized texture does not
// count as steady until its own instance values have been written once.
Sprite::Sprite(const Sprite& other)
    : Item(other),
      drawMatrix(other.drawMatrix),
      textureRect(other.textureRect),
      width(other.width),
      height(other.height),
      textureScale(other.textureScale),
      textureScroll(other.textureScroll),
      mono(other.mono),
      pivot(other.pivot),
      shader(other.shader),
      spriteFlags(other.spriteFlags),
      blend(other.blend),
      texture(other.texture),
      declaredTextureWidth(other.declaredTextureWidth),
      declaredTextureHeight(other.declaredTextureHeight),
      declaredTexelScale(other.declaredTexelScale),
      effectiveTexelScale(other.effectiveTexelScale) {
  // A reference of its own, so that the template's end (its layout unregistered) never leaves the
  // copy showing a freed texture. Textures the cache does not know (set by code) are not counted.
  textureReferenced_ = AddTextureReference(texture);
  const Manager* manager = Manager::GetInstance();
  if (other.meshInstance_ != nullptr && manager != nullptr) {
    meshInstance_ = new (std::nothrow) MeshInstance(other.meshInstance_->GetMesh(), nullptr, nullptr, 0);
    if (meshInstance_ != nullptr) {
      meshInstance_->SetWorldMatrix(&drawMatrix);
      // The texture transform is carried over because UpdateInstanceValues leaves it alone when
      // there is no texture or the texture has no size.
      meshInstance_->addColor = other.meshInstance_->addColor;
    }
  }
}

Sprite::~Sprite() {
  // The mesh instance still points at the material here, but it is not drawn by this sprite again;
  // both pointers are cleared so that nothing later in the destructor can use them.
  if (Manager* manager = Manager::GetInstance()) manager->ReleaseMaterial(material_);
  material_ = nullptr;
  ReleaseGraphicsResource(meshInstance_);
  meshInstance_ = nullptr;
  ReleaseHeldTexture();
}

Vector2 Sprite::GetDrawnSize() const {
  if ((spriteFlags & kSpriteFlagSizeFromRect) == 0) return Vector2(width, height);
  return Vector2(width * textureScale.current.x, height * textureScale.current.y);
}

// The drawn size is used rather than width and height, so a scaled sprite still keeps its pivot
// point on the origin.
vmath::Matrix4 Sprite::GetPivotMatrix() const {
  const Vector2 size = GetDrawnSize();
  return vmath::Matrix4::Translation(PivotOffset(pivot, size.x, size.y));
}

void Sprite::GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const {
  const Vector2 size = GetDrawnSize();
  *min = vmath::Vector3(-0.5f * size.x, -0.5f * size.y, 0.0f);
  *max = vmath::Vector3(0.5f * size.x, 0.5f * size.y, 0.0f);
  *matrix = worldMatrix * GetPivotMatrix();
}

void Sprite::OnUpdate(float dt, Layout* layout) {
  // The tweens step first because the drawn size, the pivot and the texture transform below all
  // read their current values.
  textureScale.Update(dt);
  textureScroll.Update(dt);
  mono.Update(dt);
  if ((spriteFlags & kSpriteFlagSizeFromRect) != 0) {
    // With this flag the rectangle overrides any width and height set from outside, on every step.
    // A 96 x 96 rectangle with a texture scale of (2, 1) stores 96 x 96 here and is drawn 192 x
    // 96, as GetDrawnSize applies the scale.
    width = textureRect.z;
    height = textureRect.w;
  }
  const Vector2 size = GetDrawnSize();
  const vmath::Matrix4 scaling = vmath::Matrix4::Scale(vmath::Vector3(size.x, size.y, 1.0f));
  // The row-vector order scale x pivot x world x view-projection, written for column vectors.
  const vmath::Matrix4 placed = worldMatrix * GetPivotMatrix() * scaling;
  drawMatrix = layout != nullptr ? layout->viewProjection * placed : placed;
  UpdateInstanceValues();
}

Item::StepState Sprite::GetStepState() const {
  // The state handed out is the whole object, sized as a plain Sprite. A derived kind has members
  // beyond that size, so it returns an empty state instead.
  if (GetTypeHash() != kSpriteTypeHash) return {};
  return {this, sizeof(Sprite)};
}

bool Sprite::IsSteady() const {
  if (!Item::IsSteady() || !textureScale.IsFinished() || !textureScroll.IsFinished() || !mono.IsFinished()) {
    return false;
  }
  // A texture's size can change behind an unchanged pointer, and the transform divides by that
  // size, so a sprite whose texture now differs from the recorded size needs another step.
  return texture == nullptr ||
         (texture->GetDesc().width == steppedTextureWidth_ && texture->GetDesc().height == steppedTextureHeight_);
}

void Sprite::UpdateInstanceValues() {
  if (meshInstance_ == nullptr) return;
  if (texture != nullptr) {
    const TextureDesc& desc = texture->GetDesc();
    // Recorded even if the size is 0, as IsSteady compares against exactly what this step saw.
    steppedTextureWidth_ = desc.width;
    steppedTextureHeight_ = desc.height;
    const float texelsU = static_cast<float>(desc.width) * effectiveTexelScale.x;
    const float texelsV = static_cast<float>(desc.height) * effectiveTexelScale.y;
    // A texture without size (or a texel scale of 0) keeps the transform it had.
    if (texelsU != 0.0f && texelsV != 0.0f) {
      // Works in texels and divides at the end. With a 512 wide texture, texel scale 1, rectangle
      // x 96 and width 96, texture scale 1 and scroll 2, su is 96 and ou is 96 x 2 + 96 = 288,
      // which gives an offset of 0.5625 and a scale of 0.1875.
      float su = textureScale.current.x * textureRect.z;
      float ou = su * textureScroll.current.x + textureRect.x;
      if ((spriteFlags & kSpriteFlagMirrorU) != 0) {
        // Mirroring starts at the far edge and runs backwards: in the example above ou becomes 384
        // and su -96, so the same texels 288 to 384 are read in reverse.
        ou += textureRect.z;
        su = -su;
      }
      float sv = textureScale.current.y * textureRect.w;
      float ov = sv * textureScroll.current.y + textureRect.y;
      if ((spriteFlags & kSpriteFlagMirrorV) != 0) {
        ov += textureRect.w;
        sv = -sv;
      }
      meshInstance_->addColor = vmath::Vector4(ou / texelsU, ov / texelsV, su / texelsU, sv / texelsV);
    }
  }
  meshInstance_->color = vmath::Vector4(worldColor, worldAlpha);
  meshInstance_->shadingA = InstanceParameters(*this, mono.current);
  meshInstance_->shadingB = worldSpecular;
}

void Sprite::UpdateDepth(RenderContext& context) {
  // The base runs first and for undrawn sprites too, because the sort depth copied into the mesh
  // instance below is the item's.
  Item::UpdateDepth(context);
  if (!IsDrawn(*this) || meshInstance_ == nullptr || material_ == nullptr) return;
  meshInstance_->shadingId = static_cast<int32_t>(CameraSlotValue(context, blend));
  meshInstance_->sortDepth = sortDepth;
  if (!meshInstance_->visible) return;
  MeshBatch* batch = LayerBatch(context, renderLayerIndex);
  if (batch == nullptr) return;
  MeshBatch::MeshInstanceHolder holder;
  holder.meshInstance = meshInstance_;
  batch->AddInstance(holder);
}

void Sprite::UpdateMaterial() {
  NoteDrawChange();
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  // The new material is acquired before the old one is released. If the key has not changed, the
  // cache entry thus keeps at least one reference throughout, and the mesh parts are switched over
  // before the old reference goes.
  MaterialInstance* acquired = manager->AcquireMaterial(
      MakeMaterialKey(*this, shader, blend, (spriteFlags & kSpriteFlagClampU) != 0 ? 2 : 0,
                      (spriteFlags & kSpriteFlagClampV) != 0 ? 2 : 0, texture));
  if (meshInstance_ != nullptr) {
    for (MeshPartInstance* part : meshInstance_->GetPartInstances()) part->SetOverrideMaterialInstance(acquired);
  }
  manager->ReleaseMaterial(material_);
  material_ = acquired;
}

void Sprite::SetAnimationValue(uint32_t target, const float value[4]) {
  switch (target) {
    case kTargetTextureRect:
      textureRect = vmath::Vector4(value[0], value[1], value[2], value[3]);
      return;
    case kTargetMono:
      mono.Set(value[0]);
      return;
    case kTargetTextureScale:
      textureScale.Set(Vector2(value[0], value[1]));
      return;
    default:
      Item::SetAnimationValue(target, value);
      return;
  }
}

void Sprite::ReadProperties(const JSON& node) {
  Item::ReadProperties(node);
  TextureKeys keys;
  keys.name = textureName.CStr();
  ReadTextureKeys(node, "tex", &keys);
  textureName = keys.name.CStr();
  declaredTextureWidth = keys.declaredWidth;
  declaredTextureHeight = keys.declaredHeight;
  declaredTexelScale = keys.texelScale;
  effectiveTexelScale = declaredTexelScale;
  height = JSON::GetFloat(node, "height", 0.0f);
  width = JSON::GetFloat(node, "width", 0.0f);
  pivot = JSON::GetInt(node, "pivot", 0);
  shader = JSON::GetInt(node, "shader", 0);
  // A missing key means no flags, unlike the constructor's default, so such a sprite takes its
  // size from "width" and "height" rather than from the rectangle.
  spriteFlags = static_cast<uint32_t>(JSON::GetInt(node, "sprite_flag", 0));
  blend = JSON::GetInt(node, "blend", 1);
  mono.Set(JSON::GetFloat(node, "mono", 0.0f));
  textureScale.Set(Vector2(JSON::GetFloat(node, "uv_scale_x", 1.0f), JSON::GetFloat(node, "uv_scale_y", 1.0f)));
  const JSON rect = FindMember(node, "uv");
  if (rect.IsValid()) textureRect = ReadTexelRect(rect);

  // Leaving here keeps the texture shown so far, with the declared texel scale in effect. The
  // material is not rebuilt in this method on either path; UpdateMaterial has to follow for the
  // new key values.
  if (textureName.GetLength() == 0 || skipResources != 0) return;
  ReleaseHeldTexture();
  ResourceCache* cache = ResourceCache::GetInstance();
  texture = cache != nullptr ? cache->LoadTexture(textureName.CStr(), 0) : nullptr;
  textureOwned = true;
  textureReferenced_ = texture != nullptr;
  if (texture == nullptr) return;
  effectiveTexelScale =
      ApplyDeclaredSize(*texture, &declaredTextureWidth, &declaredTextureHeight, declaredTexelScale);
}

void Sprite::WriteProperties(JSONImpl& writer) const {
  Item::WriteProperties(writer);
  WriteTextureKeys(writer, "tex", textureName.CStr(), texture, effectiveTexelScale);
  writer.WriteFloat("width", width);
  writer.WriteFloat("height", height);
  writer.WriteInt("pivot", pivot);
  writer.WriteInt("shader", shader);
  writer.WriteInt("sprite_flag", static_cast<int32_t>(spriteFlags));
  writer.WriteInt("blend", blend);
  writer.WriteFloat("mono", mono.current);
  writer.WriteFloat("uv_scale_x", textureScale.current.x);
  writer.WriteFloat("uv_scale_y", textureScale.current.y);
  WriteTexelRect(writer, "uv", textureRect);
}

void Sprite::SetTexture(Texture* newTexture, bool rescale) {
  if (newTexture == nullptr) {
    VRX_LOG(2, "UI: SetTexture(nullptr)ではなく、ClearTextureを使ってください");
    ClearTexture();
    return;
  }
  ReleaseHeldTexture();
  texture = newTexture;
  // The scale keeps rectangles valid in declared texels when a texture of another size is shown:
  // declared 512 over an actual 256 gives 2, and UpdateInstanceValues divides by 256 x 2 = 512
  // again. Without `rescale` the scale in force stays.
  if (rescale && declaredTextureWidth != 0 && declaredTextureHeight != 0) {
    effectiveTexelScale =
        RescaledTexelScale(*texture, declaredTextureWidth, declaredTextureHeight, declaredTexelScale);
  }
  UpdateMaterial();
}

void Sprite::ClearTexture() {
  ReleaseHeldTexture();
  // The default texture is borrowed from the device: ReleaseHeldTexture has just cleared the
  // reference flag, so it is never given back to the cache.
  texture = DefaultTexture();
  UpdateMaterial();
}

void Sprite::SetIcon(uint32_t index, float iconWidth, float iconHeight) {
  const Manager* manager = Manager::GetInstance();
  const IconSlot slot = manager != nullptr ? manager->GetIconSlot(0) : IconSlot{};
  // Called before the test for a missing texture, so that an empty slot also goes through
  // ClearTexture and the previous icon does not stay visible.
  SetTexture(slot.texture, true);
  if (slot.texture == nullptr || manager == nullptr) {
    textureRect = vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  // Indices beyond the int range name no cell.
  const int32_t cell = index > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(index);
  textureRect = manager->GetIconCell(cell, iconWidth, iconHeight);
}

void Sprite::SetMeshInstance(MeshInstance* instance) {
  // Setting the instance already held must stop here, as the code below would release the one it
  // has just installed.
  if (instance == meshInstance_) return;
  NoteDrawChange();
  MeshInstance* previous = meshInstance_;
  meshInstance_ = instance;
  if (instance != nullptr) {
    instance->SetWorldMatrix(&drawMatrix);
    // Without a texture the transform is not rebuilt below: the new instance keeps the old one's.
    if (previous != nullptr) instance->addColor = previous->addColor;
    for (MeshPartInstance* part : instance->GetPartInstances()) part->SetOverrideMaterialInstance(material_);
  }
  ReleaseGraphicsResource(previous);
  UpdateInstanceValues();
}

void Sprite::ReleaseHeldTexture() {
  // Only a counted texture is returned to the cache, but the pointer is cleared in both cases.
  // Callers therefore set a new texture afterwards or leave the sprite without one.
  if (textureReferenced_) ReleaseTextureReference(texture);
  texture = nullptr;
  textureOwned = false;
  textureReferenced_ = false;
}

// The cast is unchecked, so `source` must be a Sprite. The result is null when memory runs out.
Item* CreateSprite(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Sprite();
  return new (std::nothrow) Sprite(static_cast<const Sprite&>(*source));
}

}  // namespace vrx::ui
