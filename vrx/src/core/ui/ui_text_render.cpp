// The text item's drawing side: the letter sequence, the quads of letters, shadows, outlines and
// icons with their per-instance constants, the materials, and the per-frame hooks that place the
// quads and submit them to the render layer's batch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_drawable.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_utf8.h"

namespace vrx::ui {
namespace {

// Tolerance for telling that the sequence speed factor is 1, which UpdateSequence reads as no
// speed of its own.
constexpr float kSpeedFactorEpsilon = 1.1920929e-7f;
constexpr uint16_t kIconReferenceGlyph = 63;  // "?": icons sit on its middle

// Characters that take a letter's place in the sequence but draw nothing.
bool IsBlankCharacter(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

// A texel rectangle as texture coordinates of a texture of that size; 0 for a texture of no size.
void TexelsToUV(float x, float y, float w, float h, const Texture* texture, float out[4]) {
  // A null texture takes the same way out as one of zero width or height, so the divisions below
  // never see a zero.
  const uint32_t textureWidth = texture != nullptr ? texture->GetDesc().width : 0;
  const uint32_t textureHeight = texture != nullptr ? texture->GetDesc().height : 0;
  if (textureWidth == 0 || textureHeight == 0) {
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    return;
  }
  const auto tw = static_cast<float>(textureWidth);
  const auto th = static_cast<float>(textureHeight);
  // The last two values are the extent, not the far corner: x 64 and width 32 on a texture 256
  // wide give 0.25 and 0.125.
  out[0] = x / tw;
  out[1] = y / th;
  out[2] = w / tw;
  out[3] = h / th;
}

// A null mesh is accepted because the letter mesh may not exist when UpdateMaterial runs.
void SetPartMaterials(MeshInstance* mesh, MaterialInstance* material) {
  if (mesh == nullptr) return;
  for (MeshPartInstance* part : mesh->GetPartInstances()) part->SetOverrideMaterialInstance(material);
}

}  // namespace

// The slot is checked on each call, since ReleaseIconsAndOutline empties the icon list while quads
// keep their old index. Null makes UpdateDepth skip the quad. Shadows share the letters' mesh;
// outlines have their own.
MeshInstance* Text::ItemRenderer::GetMeshInstance() {
  if (kind == kIcon) {
    if (iconSlot < 0 || static_cast<uint64_t>(iconSlot) >= holder_->icons.GetCount()) return nullptr;
    return holder_->icons[static_cast<uint64_t>(iconSlot)].mesh;
  }
  return outline ? holder_->outlineMesh : holder_->letterMesh;
}

// Follows the same choice as GetMeshInstance, so mesh and material of a quad belong together: a
// shadow draws with the letter material, an outline with the outline material.
MaterialInstance* Text::ItemRenderer::GetMaterialInstance() {
  if (kind == kIcon) {
    if (iconSlot < 0 || static_cast<uint64_t>(iconSlot) >= holder_->icons.GetCount()) return nullptr;
    return holder_->icons[static_cast<uint64_t>(iconSlot)].material;
  }
  return outline ? owner->outlineMaterial_ : owner->letterMaterial_;
}

void Text::ItemRenderer::WriteInstance(ShaderConst::Instance* out) {
  // The complete transform, as every UI drawable hands it over: the layout's view-projection too.
  const vmath::Matrix4 draw = owner->viewProjection_ * worldMatrix;
  std::memcpy(out->world, &draw, sizeof out->world);
  // Shadows and outlines keep their own colour and ignore the item's tint, but their alpha still
  // follows worldAlpha so that they fade together with the letter.
  const bool second = shadow || outline;
  out->color[0] = second ? color[0] : color[0] * owner->worldColor.x;
  out->color[1] = second ? color[1] : color[1] * owner->worldColor.y;
  out->color[2] = second ? color[2] : color[2] * owner->worldColor.z;
  out->color[3] = color[3] * owner->worldAlpha;
  // The add-colour constant carries the texture rectangle here, and boneOffset below carries
  // renderFlags; neither has its usual meaning for text.
  for (int i = 0; i < 4; ++i) out->addColor[i] = uvRect[i];
  // Letters give their texture channel, 0 to 2, so -1 marks an icon.
  out->shadingA[0] = kind == kIcon ? -1.0f : static_cast<float>(channel);
  out->shadingA[1] = owner->depthFadeStart;
  // The width is handed over as a reciprocal, 4 becoming 0.25; a width of zero or less gives 0
  // instead of a division by zero.
  out->shadingA[2] = owner->depthFadeWidth > 0.0f ? 1.0f / owner->depthFadeWidth : 0.0f;
  // One constant with two uses: an alpha value for icons, the outline width for letters. Faces and
  // shadows have a thickness of 0, so their width comes out as 0.
  out->shadingA[3] = kind == kIcon ? owner->monotoneAlpha : owner->outlinePixelScale * outlineThickness;
  out->boneOffset = static_cast<int32_t>(owner->renderFlags);
  out->shadingB[0] = owner->worldSpecular.x;
  out->shadingB[1] = owner->worldSpecular.y;
  out->shadingB[2] = owner->worldSpecular.z;
}

// The second quad of a letter gets a depth half a unit above that of its face, 3.5 against 3, so
// the two do not tie when sorted. Faces and icons share the item's own depth.
float Text::ItemRenderer::GetSortDepth() { return owner->sortDepth + (shadow || outline ? 0.5f : 0.0f); }

// Releases meshes and quads but returns no icon material to the manager; that is done in
// ReleaseIconsAndOutline, which needs the icon list still filled.
Text::GraphicsResouceHolder::~GraphicsResouceHolder() {
  ReleaseGraphicsResource(letterMesh);
  ReleaseGraphicsResource(outlineMesh);
  letterMesh = nullptr;
  outlineMesh = nullptr;
  for (IconEntry& entry : icons) ReleaseGraphicsResource(entry.mesh);
  icons.Clear();
  for (ItemRenderer* quad : quads) ReleaseGraphicsResource(quad);
  quads.Clear();
}

// Rewinds the text to its first letter and wires the layout pass to the quad builders. Existing
// quads are not freed: with quadsUsed back at 0, NextQuad hands them out again from the start.
void Text::StartSequence() {
  NoteDrawChange();
  shownLetters = 0.0f;
  quadsUsed = 0;
  const uint32_t count = CountUTF8Chars(text.CStr());
  // Ten characters with Shadow reserve 20 quads. Outlines asked for without the Shadow flag are
  // not counted; NextQuad adds what goes beyond the reserve.
  if (holder_ != nullptr) holder_->quads.Reserve((textFlag & Shadow) != 0 ? 2ull * count : count);
  const TextFont font = GetFont();
  // A font size of 48 on a base size of 32 gives 1.5; with a shrink of 0.8 the first ratio passed
  // to Reset becomes 1.2 and the second stays 1.5. Without a font both are 0.
  const float ratio = font.font != nullptr ? static_cast<float>(fontSize) / font.baseSize : 0.0f;
  live_.Reset(text.CStr(), count, ratio * shrink, ratio, 0.0f, 0.0f);
  // A reset keeps the count of letters on the line; a new pass whose first line is empty must see
  // it empty, as the measuring pass did, or it would not measure the line's height.
  live_.lettersOnLine = 0;
  // The callbacks capture this, so live_ must not be used beyond the life of this item. A blank
  // returns before letterEmitted is set and so does not by itself cause a LettersShown
  // notification, while a character without a glyph does count as emitted.
  live_.letterCallback = [this](UpdateContext& context, const Font::LetterInfo* glyph, bool isLetter) {
    if (isLetter && IsBlankCharacter(*context.cursor)) return;
    if (glyph != nullptr) AddLetterQuad(context, *glyph);
    context.letterEmitted = true;
  };
  live_.iconCallback = [this](UpdateContext& context) {
    AddIconQuad(context);
    context.letterEmitted = true;
  };
  // Makes OnUpdate call UpdateSequence and keeps IsSteady false until the text has been laid out.
  dirty = true;
}

// Without the Sequence flag the whole text is laid out in one go and dirty is cleared. In a
// sequence this method leaves dirty set, so that OnUpdate keeps calling it and letters can appear
// over time.
void Text::UpdateSequence(float dt) {
  if ((textFlag & Sequence) == 0) {
    StartSequence();
    live_.lineTable = &lines_;
    LayoutLetters(live_);
    dirty = false;
    return;
  }
  if ((textFlag & SequenceHold) != 0) return;
  // While a pause runs, shownLetters stands still. A pause that runs out is stored as exactly -1,
  // whatever the overshoot: 0.05 left and a dt of 0.1 give -1, not -0.05, which keeps it distinct
  // from a pause of 0.
  if (live_.pause > 0.0f) {
    live_.pause -= dt;
    if (live_.pause <= 0.0f) live_.pause = -1.0f;
    live_.lineTable = &lines_;
    LayoutLetters(live_);
    return;
  }
  // A long frame must not run past a pause point. With points 5 and 12 and 5.7 letters shown, the
  // count goes back to 5 and 12 moves to the front. Just the front entry is tested, so the points
  // have to be in ascending order.
  if (pauseCount > 0 && static_cast<float>(pauseLetters[0]) < shownLetters) {
    shownLetters = static_cast<float>(pauseLetters[0]);
    for (uint32_t i = 1; i < pauseCount; ++i) pauseLetters[i - 1] = pauseLetters[i];
    --pauseCount;
  }
  // The limit is taken before the count advances, so progress made in this call shows in the next
  // one. At 20 letters a second and a dt of 0.1, successive calls from the start give 0, 2 and 4,
  // up to letterTotal.
  const auto shown = static_cast<int32_t>(std::min(std::floor(shownLetters), static_cast<float>(letterTotal)));
  const Manager* manager = Manager::GetInstance();
  float speed = live_.speedFactor;
  // A factor of 1 within rounding is replaced by the manager's default speed, so a text cannot ask
  // for exactly 1 when that default differs.
  if (speed >= 1.0f - kSpeedFactorEpsilon && speed <= 1.0000001f) speed = manager != nullptr ? manager->defaultSpeedFactor : 1.0f;
  const float perSecond = manager != nullptr ? manager->lettersPerSecond : 20.0f;
  shownLetters = std::min(shownLetters + perSecond * speed * dt, static_cast<float>(letterTotal));
  // Most short frames do not complete another letter; the layout is then left as it is.
  if (shown == live_.letterLimit) return;
  live_.letterLimit = shown;
  live_.lineTable = &lines_;
  LayoutLetters(live_);
  if (live_.letterEmitted && notificationCallback) notificationCallback(LettersShown);
}

// Hands out the quad at quadsUsed without counting it: the caller raises quadsUsed once the quad
// is filled, and until then the same quad is returned again. A reused quad still holds its old
// values, so callers must set each field that its kind reads. Null means no holder or no memory.
Text::ItemRenderer* Text::NextQuad() {
  if (holder_ == nullptr) return nullptr;
  NoteDrawChange();
  if (quadsUsed < holder_->quads.GetCount()) return holder_->quads[quadsUsed];
  auto* quad = new (std::nothrow) ItemRenderer(this, holder_);
  if (quad == nullptr) return nullptr;
  const uint64_t count = holder_->quads.GetCount();
  // An Add that returns the old count has failed; the list does not own the quad then, so it is
  // deleted here.
  if (holder_->quads.Add(quad) == count) {
    delete quad;
    return nullptr;
  }
  return quad;
}

// Moves smaller letters to line up with the largest on their line. With a reference size of 32, a
// line maximum of 1.5 and a letter ratio of 1.0, the shift is 16; the largest letter gets 0. It
// needs the line table from measuring, which is why UpdateSequence sets lineTable before each
// layout.
float Text::GetBaselineShift(const UpdateContext& context) const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || context.measuring || context.lineTable == nullptr || context.line < 0 ||
      static_cast<uint64_t>(context.line) >= context.lineTable->GetCount()) {
    return 0.0f;
  }
  const LineInfo& record = (*context.lineTable)[static_cast<uint64_t>(context.line)];
  return static_cast<float>(manager->textDefaults.referenceSize) * (record.maxSizeRatio - context.sizeRatio);
}

// Builds the face quad and at most one more behind the same glyph data, either an outline or a
// shadow; if both are asked for, the outline wins.
void Text::AddLetterQuad(UpdateContext& context, const Font::LetterInfo& glyph) {
  ItemRenderer* quad = NextQuad();
  if (quad == nullptr) return;
  const TextFont font = GetFont();
  quad->kind = ItemRenderer::kLetter;
  quad->iconSlot = -1;
  TexelsToUV(glyph.x, glyph.y, glyph.width, glyph.height, font.entry != nullptr ? font.entry->texture : nullptr,
             quad->uvRect);
  quad->channel = glyph.page == 0 ? 2 : glyph.page == 1 ? 1 : 0;
  const float centreX = context.penX + static_cast<float>(GetLetterCenter(glyph)) * context.scale;
  const float centreY = static_cast<float>(glyph.offsetY + glyph.height / 2) * context.sizeRatio + context.penY +
                        GetBaselineShift(context);
  // Read from right to left: scale to the glyph's size, move to its centre, then move by the block
  // offset. Width uses scale and height uses sizeRatio, so a 20 by 30 glyph with 1.2 and 1.5
  // becomes 24 by 45: shrinking narrows letters without lowering them.
  quad->localMatrix = vmath::Matrix4::Translation(GetBlockOffset()) *
                      vmath::Matrix4::Translation(vmath::Vector3(centreX, centreY, 0.0f)) *
                      vmath::Matrix4::Scale(vmath::Vector3(static_cast<float>(glyph.width) * context.scale,
                                                           static_cast<float>(glyph.height) * context.sizeRatio, 1.0f));
  const ColorEntry* top = context.colorCount > 0 ? &context.colors[context.colorCount - 1] : nullptr;
  if (top != nullptr) {
    for (int i = 0; i < 4; ++i) quad->color[i] = top->letter[i];
  } else {
    for (int i = 0; i < 3; ++i) quad->color[i] = textColor[i];
    quad->color[3] = 1.0f;
  }
  quad->shadow = false;
  quad->outline = false;
  quad->outlineThickness = 0.0f;
  // The face has to be counted before the second NextQuad, which would otherwise return the same
  // quad and overwrite it.
  ++quadsUsed;

  const Manager* manager = Manager::GetInstance();
  const bool topOutlines = top != nullptr && top->outlineThickness > 0.0f;
  bool outline = topOutlines || (textFlag & Outline) != 0;
  // An outline is dropped when no shader could draw it, by the same choice that MakeOutlineMesh
  // makes. The letter can then still get a shadow if that flag is set.
  if (manager == nullptr ||
      (manager->textDefaults.outlineShaderIndex == -1 &&
       (!(depthFadeStart > 0.0f) || manager->textDefaults.depthFadeOutlineShaderIndex == -1))) {
    outline = false;
  }
  if ((textFlag & Shadow) == 0 && !outline) return;
  ItemRenderer* second = NextQuad();
  if (second == nullptr) return;
  second->kind = ItemRenderer::kLetter;
  second->iconSlot = -1;
  for (int i = 0; i < 4; ++i) second->uvRect[i] = quad->uvRect[i];
  second->channel = quad->channel;
  const float* rgb = shadowColor;
  if (outline) {
    second->localMatrix = quad->localMatrix;
    second->outline = true;
    second->shadow = false;
    if (topOutlines) rgb = top->outline;
    const float thickness = topOutlines ? top->outlineThickness : outlineThickness;
    // Dividing by the letter scale takes the thickness back to the glyph's own units: 3 at a scale
    // of 1.5 is stored as 2. WriteInstance later applies the on-screen factor.
    second->outlineThickness = context.scale != 0.0f ? thickness / context.scale : 0.0f;
  } else {
    // The offset is multiplied on the left, so it is not scaled by the glyph's size and is the
    // same distance for large and small letters.
    second->localMatrix =
        vmath::Matrix4::Translation(vmath::Vector3(shadowOffset[0], shadowOffset[1], shadowOffset[2])) * quad->localMatrix;
    second->shadow = true;
    second->outline = false;
    second->outlineThickness = 0.0f;
    // A colour entry has one secondary colour, used for the outline or, as here, for the shadow.
    if (top != nullptr) rgb = top->outline;
  }
  for (int i = 0; i < 3; ++i) second->color[i] = rgb[i];
  second->color[3] = quad->color[3];
  ++quadsUsed;
}

// Places an icon in the text at the pen. Its size and texture index come from the icon finder;
// without a finder, or with a cell of no height, the size stays 0 but a quad is still used.
void Text::AddIconQuad(UpdateContext& context) {
  ItemRenderer* quad = NextQuad();
  if (quad == nullptr) return;
  const TextFont font = GetFont();
  const Manager* manager = Manager::GetInstance();
  IconDataFinder* finder = manager != nullptr ? manager->iconDataFinder : nullptr;
  float cell[4] = {};
  uint32_t textureIndex = 0;
  float a = 0.0f;
  float f = 0.0f;
  if (finder != nullptr) {
    finder->GetIconRect(cell, context.icon);
    textureIndex = finder->GetIconTexture(context.icon);
    if (cell[3] > 0.0f) {
      // The icon is as tall as the scaled font and keeps the cell's proportions: base size 32 at
      // scale 1.5 gives a height of 48, and a cell 64 wide and 32 high then gives a width of 96.
      a = font.baseSize * context.scale;
      f = a / cell[3] * cell[2];
    }
  }
  const Font::LetterInfo* question =
      font.font != nullptr ? font.font->FindGlyph(kIconReferenceGlyph, font.index) : nullptr;
  const float questionHeight = question != nullptr ? static_cast<float>(question->height) : 0.0f;
  const float questionOffset = question != nullptr ? static_cast<float>(question->offsetY) : 0.0f;
  // The vertical middle of the reference glyph: height 30, offset 4 and ratio 1.5 give 28.5 below
  // or above the pen by the font's own direction. If the font lacks the glyph, the icon is centred
  // on the pen height itself.
  const float y =
      (questionHeight * 0.5f + questionOffset) * context.sizeRatio + context.penY + GetBaselineShift(context);
  const float s = manager != nullptr ? manager->textDefaults.iconScale : 1.0f;
  const float t = s * f;
  quad->kind = ItemRenderer::kIcon;
  quad->localMatrix = vmath::Matrix4::Translation(GetBlockOffset()) *
                      vmath::Matrix4::Translation(vmath::Vector3(context.penX + t * 0.5f, y, 0.0f)) *
                      vmath::Matrix4::Scale(vmath::Vector3(t, s * a, 1.0f));
  const ColorEntry* top = context.colorCount > 0 ? &context.colors[context.colorCount - 1] : nullptr;
  if ((textFlag & WhiteIcons) != 0) {
    for (float& channel : quad->color) channel = 1.0f;
  } else if (top != nullptr) {
    for (int i = 0; i < 4; ++i) quad->color[i] = top->letter[i];
  } else {
    for (int i = 0; i < 3; ++i) quad->color[i] = textColor[i];
    quad->color[3] = 1.0f;
  }
  const Texture* texture = nullptr;
  // An index out of range is logged and leaves the texture null, which makes the texture rectangle
  // 0. The quad keeps the index, and UpdateDepth uses it to pass the quad over.
  if (textureIndex >= static_cast<uint32_t>(kIconSlotCount)) {
    VRX_LOG(3, kMessageIconSlotOver, static_cast<int32_t>(textureIndex), kIconSlotCount);
  } else if (manager != nullptr) {
    texture = manager->GetIconSlot(static_cast<int32_t>(textureIndex)).texture;
  }
  TexelsToUV(cell[0], cell[1], cell[2], cell[3], texture, quad->uvRect);
  quad->channel = -1;
  quad->shadow = false;
  quad->outline = false;
  quad->outlineThickness = 0.0f;
  quad->iconTexture = textureIndex;
  // The slot in the holder's icon list is found later, in UpdateDepth, where the material and mesh
  // are made on first use.
  quad->iconSlot = -1;
  context.iconPlaced = true;
  ++quadsUsed;
}

// Letters, icons and outlines share these settings and differ in shader and texture alone. Depth
// is never written, and it is tested when the inherited material flag is set.
MaterialKey Text::MakeMaterialKey(int32_t shaderIndex, Texture* texture) const {
  MaterialKey key;
  key.shader = shaderIndex;
  key.blend = blend;
  key.addressU = 0;
  key.addressV = 0;
  key.depthTest = GetInheritedMaterialFlag() != 0 ? 1 : 0;
  key.depthWrite = 0;
  key.texture = texture;
  return key;
}

// Creates material and mesh for one icon texture and returns their index in the icon list, or -1.
// Each failure after the material is acquired gives back what was taken so far.
int32_t Text::AddIconMaterial(uint32_t textureIndex) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || holder_ == nullptr) return -1;
  if (textureIndex >= static_cast<uint32_t>(kIconSlotCount)) {
    VRX_LOG(3, kMessageIconSlotOver, static_cast<int32_t>(textureIndex), kIconSlotCount);
    return -1;
  }
  GraphicsResouceHolder::IconEntry entry;
  entry.texture = textureIndex;
  entry.material =
      manager->AcquireMaterial(MakeMaterialKey(shader, manager->GetIconSlot(static_cast<int32_t>(textureIndex)).texture));
  entry.mesh = manager->CreateMeshInstance(0);
  if (entry.mesh == nullptr) {
    manager->ReleaseMaterial(entry.material);
    return -1;
  }
  SetPartMaterials(entry.mesh, entry.material);
  const uint64_t count = holder_->icons.GetCount();
  if (holder_->icons.Add(entry) == count) {
    manager->ReleaseMaterial(entry.material);
    ReleaseGraphicsResource(entry.mesh);
    return -1;
  }
  // The count before the Add is the index of the new entry.
  return static_cast<int32_t>(count);
}

// Takes the depth-fading outline shader when fading is on and that shader exists, otherwise the
// plain one. Members change after both material and mesh are there, so a failure leaves the item
// as it was and UpdateDepth can try again.
bool Text::MakeOutlineMesh() {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || holder_ == nullptr) return false;
  const TextDefaults& defaults = manager->textDefaults;
  const int32_t shaderIndex = depthFadeStart > 0.0f && defaults.depthFadeOutlineShaderIndex != -1
                                  ? defaults.depthFadeOutlineShaderIndex
                                  : defaults.outlineShaderIndex;
  if (shaderIndex < 0) return false;
  const TextFont font = GetFont();
  MaterialInstance* material =
      manager->AcquireMaterial(MakeMaterialKey(shaderIndex, font.entry != nullptr ? font.entry->texture : nullptr));
  if (material == nullptr) return false;
  MeshInstance* mesh = manager->CreateMeshInstance(1);
  if (mesh == nullptr) {
    manager->ReleaseMaterial(material);
    return false;
  }
  SetPartMaterials(mesh, material);
  manager->ReleaseMaterial(outlineMaterial_);
  outlineMaterial_ = material;
  // The old pointer is overwritten without a release, so this may be called just while outlineMesh
  // is null, as UpdateDepth checks.
  holder_->outlineMesh = mesh;
  return true;
}

// Drops what UpdateDepth builds on demand, so the next draw makes it anew with current settings.
// Meshes are released even when the manager is gone; materials need it.
void Text::ReleaseIconsAndOutline() {
  Manager* manager = Manager::GetInstance();
  if (holder_ != nullptr) {
    for (GraphicsResouceHolder::IconEntry& entry : holder_->icons) {
      if (manager != nullptr) manager->ReleaseMaterial(entry.material);
      ReleaseGraphicsResource(entry.mesh);
    }
    holder_->icons.RemoveAll();
    ReleaseGraphicsResource(holder_->outlineMesh);
    holder_->outlineMesh = nullptr;
  }
  if (manager != nullptr) manager->ReleaseMaterial(outlineMaterial_);
  outlineMaterial_ = nullptr;
}

void Text::UpdateMaterial() {
  NoteDrawChange();
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  const TextFont font = GetFont();
  MaterialInstance* acquired =
      manager->AcquireMaterial(MakeMaterialKey(shader, font.entry != nullptr ? font.entry->texture : nullptr));
  // The letter mesh gets the new material before the old one is released, so its parts never point
  // at a material already given back.
  if (holder_ != nullptr) SetPartMaterials(holder_->letterMesh, acquired);
  manager->ReleaseMaterial(letterMaterial_);
  letterMaterial_ = acquired;
  // Icon and outline materials were made from the same blend, depth and font settings, so they are
  // outdated too.
  ReleaseIconsAndOutline();
}

Item::StepState Text::GetStepState() const {
  // A derived type would have more state than sizeof(Text) covers, so it reports none here.
  if (GetTypeHash() != kTextTypeHash) return {};
  return {this, sizeof(Text)};
}

// True when OnUpdate would have no layout work left; a text that updates each frame is never
// steady.
bool Text::IsSteady() const {
  return Item::IsSteady() && !relayout && !dirty && (textFlag & UpdateEveryFrame) == 0;
}

// The order matters: relayout comes before the sequence step, and the quads are placed last
// because that step may have rewritten their local matrices.
void Text::OnUpdate(float dt, Layout* layout) {
  if (relayout) Relayout();
  if (dirty || (textFlag & UpdateEveryFrame) != 0) UpdateSequence(dt);
  const vmath::Matrix4 placed = worldMatrix * vmath::Matrix4::Translation(GetBoxOffset());
  viewProjection_ = layout != nullptr ? layout->viewProjection : vmath::Matrix4::Identity();
  if (holder_ != nullptr) {
    const uint64_t live = std::min<uint64_t>(quadsUsed, holder_->quads.GetCount());
    for (uint64_t i = 0; i < live; ++i) {
      ItemRenderer* quad = holder_->quads[i];
      quad->worldMatrix = placed * quad->localMatrix;
    }
  }
  const float length = vmath::Length(viewProjection_ * placed.col[0]);
  // The length of the item's x axis after projection tells how large a unit is on screen. A length
  // of 0.002 gives 0.5, and twice the size halves the factor, which offsets the growth of the
  // outline; a collapsed axis gives 0.
  outlinePixelScale = length > 0.0f ? 0.001f / length : 0.0f;
}

void Text::UpdateDepth(RenderContext& context) {
  Item::UpdateDepth(context);
  if (IsHidden() || updated == 0 || !(worldAlpha > 0.0f) || holder_ == nullptr) return;
  const int32_t slot = context.layout != nullptr ? context.layout->cameraSlot : 0;
  // The camera slot and the screen-blend bit travel in one number, which WriteInstance passes on
  // to the shader.
  renderFlags = static_cast<uint32_t>(slot) + (blend == kBlendScreen ? kCameraSlotScreenBlend : 0u);
  MeshBatch* batch = LayerBatch(context, renderLayerIndex);
  const uint64_t live = std::min<uint64_t>(quadsUsed, holder_->quads.GetCount());
  for (uint64_t i = 0; i < live; ++i) {
    ItemRenderer* quad = holder_->quads[i];
    if (quad->kind == ItemRenderer::kIcon) {
      // An index past the icon slots was reported when the quad was made; it draws nothing.
      if (quad->iconTexture >= static_cast<uint32_t>(kIconSlotCount)) continue;
      // Looked up afresh each time, because ReleaseIconsAndOutline may have emptied or reordered
      // the list since the last frame.
      quad->iconSlot = -1;
      for (uint64_t entry = 0; entry < holder_->icons.GetCount(); ++entry) {
        if (holder_->icons[entry].texture == quad->iconTexture) {
          quad->iconSlot = static_cast<int32_t>(entry);
          break;
        }
      }
      // If this fails the slot stays -1, GetMeshInstance returns null and the check below skips
      // the icon.
      if (quad->iconSlot < 0) quad->iconSlot = AddIconMaterial(quad->iconTexture);
    } else if (quad->outline && holder_->outlineMesh == nullptr && !MakeOutlineMesh()) {
      continue;
    }
    if (batch == nullptr || quad->GetMeshInstance() == nullptr || quad->GetMaterialInstance() == nullptr) continue;
    MeshBatch::MeshInstanceHolder holder;
    holder.renderer = quad;
    batch->AddInstance(holder);
  }
}

}  // namespace vrx::ui
