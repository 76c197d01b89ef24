/*
 * Draws a resizable frame from one texture, cut into parts that each hold a texel rectangle and
 * their own matrices. SetWindowType creates the parts with default rectangles, so it has to run
 * before LayoutParts, ReadProperties or the copying code fills them in. OnUpdate then turns the
 * window's size and those rectangles into part placements and final matrices. The part count can
 * fall to zero when memory runs out, so the layout code tests it together with the type.
 */
#include "core/ui/ui_window.h"

#include <algorithm>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"

namespace vrx::ui {
namespace {

// An unknown type still gets one part, but GetCellCount reports zero cells for it and OnUpdate
// does not place it.
uint32_t PartCountOf(int32_t type) {
  switch (type) {
    case kWindowNinePart: return 9;
    case kWindowThreeAlongX:
    case kWindowThreeAlongY: return 3;
    default: return 1;
  }
}

}  // namespace

// The offset is passed on at draw time and never added to textureRect, so animating it leaves the
// rectangles that WriteProperties saves unchanged.
void Window::PartRenderer::WriteInstance(ShaderConst::Instance* out) {
  WriteCell(out, vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), static_cast<const Window*>(owner_)->textureOffset);
}

Window::Window() {
  width = 200.0f;
  height = 200.0f;
  SetWindowType(kWindowSingle);
}

Window::Window(const Window& other)
    : SheetItem(other), textureOffset(other.textureOffset) {
  // Each window owns its parts, so the copy makes fresh ones and takes over only their rectangles.
  // The loop is bounded by both counts because either window may have lost its parts to an
  // allocation failure.
  SetWindowType(other.windowType_);
  for (uint64_t i = 0; i < parts_.GetCount() && i < other.parts_.GetCount(); ++i) {
    parts_[i]->textureRect = other.parts_[i]->textureRect;
  }
}

Window::~Window() { ReleaseParts(); }

void Window::ReleaseParts() {
  for (PartRenderer*& part : parts_) ReleaseAndClear(part);
  parts_.RemoveAll();
}

// The type is stored even if the parts cannot be made. Rectangles set earlier are lost, and
// pointers taken from GetPart before the call must not be used afterwards.
void Window::SetWindowType(int32_t type) {
  windowType_ = type;
  ReleaseParts();
  const uint32_t count = PartCountOf(type);
  parts_.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto* part = new (std::nothrow) PartRenderer(this);
    // Add is expected to return the new count, 3 for the third part. Any other value means the
    // array did not take the part, so it is deleted directly while the parts already held go
    // through ReleaseParts.
    if (part == nullptr || parts_.Add(part) != i + 1) {
      VRX_LOG(3, "ui::Window: no memory for the parts of %s", name.CStr());
      delete part;
      ReleaseParts();
      return;
    }
  }
}

uint32_t Window::GetCellCount() const {
  return windowType_ >= kWindowSingle && windowType_ <= kWindowThreeAlongY ? static_cast<uint32_t>(parts_.GetCount())
                                                                           : 0u;
}

void Window::LayoutParts(float x, float y, float w, float h, float left, float right, float top, float bottom) {
  if (windowType_ != kWindowNinePart || parts_.GetCount() != 9) return;
  // The middle column and row get what the borders leave. A 100 x 100 rectangle at the origin with
  // borders 10, 20, 30 and 40 (left, right, top, bottom) has a 70 x 30 centre, and corner 4
  // becomes (80, 60, 20, 40).
  const float cw = w - left - right;
  const float ch = h - top - bottom;
  // The order must match the indices OnUpdate places: clockwise from the top-left corner, with the
  // centre last.
  const vmath::Vector4 rects[9] = {
      {x, y, left, top},
      {x + left, y, cw, top},
      {x + left + cw, y, right, top},
      {x + left + cw, y + top, right, ch},
      {x + left + cw, y + top + ch, right, bottom},
      {x + left, y + top + ch, cw, bottom},
      {x, y + top + ch, left, bottom},
      {x, y + top, left, ch},
      {x + left, y + top, cw, ch},
  };
  for (uint32_t i = 0; i < 9; ++i) parts_[i]->textureRect = rects[i];
}

Vector2 Window::FrameSize() const {
  const uint64_t count = parts_.GetCount();
  auto rect = [this](uint64_t i) { return parts_[i]->textureRect; };
  // Taken from the edge parts, not the corners: left plus right width, bottom plus top height.
  // Borders of 10, 20, 30 and 40 give a frame of 30 x 70.
  if (windowType_ == kWindowNinePart && count == 9) return Vector2(rect(7).z + rect(3).z, rect(5).w + rect(1).w);
  if (windowType_ == kWindowThreeAlongX && count == 3) return Vector2(rect(2).z + rect(0).z, 0.0f);
  if (windowType_ == kWindowThreeAlongY && count == 3) return Vector2(0.0f, rect(2).w + rect(0).w);
  return Vector2(0.0f, 0.0f);
}

// Content of 200 x 100 in a 30 x 70 frame makes the window 230 x 170. This lasts only along
// directions that stretch: the next OnUpdate overwrites both sizes of a single-part window, the
// height of type 2 and the width of type 3.
void Window::SetContentSize(float contentWidth, float contentHeight) {
  const Vector2 frame = FrameSize();
  width = contentWidth + frame.x;
  height = contentHeight + frame.y;
}

// The result is negative when the window is smaller than its frame.
void Window::GetContentSize(float* contentWidth, float* contentHeight) const {
  const Vector2 frame = FrameSize();
  *contentWidth = width - frame.x;
  *contentHeight = height - frame.y;
}

void Window::PlacePart(uint32_t index, float x, float y, float w, float h) {
  // The unit quad scaled to the part's size, its centre moved to the rectangle's.
  parts_[index]->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(x + 0.5f * w, y + 0.5f * h, 0.0f)) *
                               vmath::Matrix4::Scale(vmath::Vector3(w, h, 1.0f));
}

void Window::OnUpdate(float, Layout* layout) {
  const uint64_t count = parts_.GetCount();
  auto r = [this](uint64_t i) { return parts_[i]->textureRect; };
  if (windowType_ == kWindowSingle && count == 1) {
    // A single part does not stretch, so a size set from outside is replaced by that of the
    // rectangle.
    width = r(0).z;
    height = r(0).w;
    PlacePart(0, -0.5f * width, -0.5f * height, width, height);
  } else if (windowType_ == kWindowNinePart && count == 9) {
    const float x0 = -0.5f * width;
    const float y0 = -0.5f * height;
    // Clamped so that a narrow window does not mirror its middle. At width 40 with two corners of
    // 32, the middle is 0 wide and the top row runs from -20 to 44, past the window's right side.
    const float cw = std::max(width - (r(0).z + r(2).z), 0.0f);
    // The middle row is sized from the two greatest-y corners.
    const float ch = std::max(height - (r(6).w + r(4).w), 0.0f);
    PlacePart(0, x0, y0, r(0).z, r(0).w);
    PlacePart(1, x0 + r(0).z, y0, cw, r(1).w);
    PlacePart(2, x0 + r(0).z + cw, y0, r(2).z, r(2).w);
    PlacePart(3, x0 + r(0).z + cw, y0 + r(2).w, r(3).z, ch);
    PlacePart(4, x0 + r(0).z + cw, y0 + r(2).w + ch, r(4).z, r(4).w);
    PlacePart(5, x0 + r(0).z, y0 + r(2).w + ch, cw, r(5).w);
    // Aligned by its right side with part 0, so that the middle column starts on one line. If part
    // 0 is 32 wide and part 6 is 48, part 6 begins 16 to the left of x0.
    PlacePart(6, x0 + r(0).z - r(6).z, y0 + r(2).w + ch, r(6).z, r(6).w);
    PlacePart(7, x0 + r(0).z - r(6).z, y0 + r(2).w, r(7).z, ch);
    PlacePart(8, x0 + r(0).z, y0 + r(0).w, cw, ch);
  } else if (windowType_ == kWindowThreeAlongX && count == 3) {
    // Only the width stretches. The middle and right parts keep the heights of their own
    // rectangles, so these should equal part 0's for an even strip.
    height = r(0).w;
    const float x0 = -0.5f * width;
    const float y0 = -0.5f * height;
    const float cw = std::max(width - (r(0).z + r(2).z), 0.0f);
    PlacePart(0, x0, y0, r(0).z, r(0).w);
    PlacePart(1, x0 + r(0).z, y0, cw, r(1).w);
    PlacePart(2, x0 + r(0).z + cw, y0, r(2).z, r(2).w);
  } else if (windowType_ == kWindowThreeAlongY && count == 3) {
    width = r(0).z;
    const float x0 = -0.5f * width;
    const float y0 = -0.5f * height;
    // A height of 200 with ends of 20 and 30 leaves 150 for the middle.
    const float ch = std::max(height - (r(0).w + r(2).w), 0.0f);
    PlacePart(0, x0, y0, r(0).z, r(0).w);
    PlacePart(1, x0, y0 + r(0).w, r(1).z, ch);
    PlacePart(2, x0, y0 + r(0).w + ch, r(2).z, r(2).w);
  }
  // Row-vector local x pivot x world x view-projection, written for column vectors.
  const vmath::Matrix4 placed = worldMatrix * vmath::Matrix4::Translation(PivotOffset(pivot, width, height));
  // The pivot offset has to be taken after the branches above, since they may have changed width
  // or height. Without a layout the matrices stop at world space.
  const vmath::Matrix4 toScreen = layout != nullptr ? layout->viewProjection * placed : placed;
  for (PartRenderer* part : parts_) part->finalMatrix = toScreen * part->localMatrix;
}

void Window::SetAnimationValue(uint32_t target, const float value[4]) {
  switch (target) {
    case kTargetWindowTextureOffset:
      textureOffset = Vector2(value[0], value[1]);
      return;
    // For types that derive a size from their rectangles, the next OnUpdate overrides the animated
    // value.
    case kTargetWindowSize:
      width = value[0];
      height = value[1];
      return;
    default:
      Item::SetAnimationValue(target, value);
      return;
  }
}

// Uses the same placement as OnUpdate but the current size, so after a resize it is ahead of the
// drawn parts until the next update.
void Window::GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const {
  *min = vmath::Vector3(-0.5f * width, -0.5f * height, 0.0f);
  *max = vmath::Vector3(0.5f * width, 0.5f * height, 0.0f);
  *matrix = worldMatrix * vmath::Matrix4::Translation(PivotOffset(pivot, width, height));
}

void Window::ReadProperties(const JSON& node) {
  Item::ReadProperties(node);
  ReadSheetKeys(node, "texture");
  textureOffset = Vector2(JSON::GetFloat(node, "uv_offs_x", 0.0f), JSON::GetFloat(node, "uv_offs_y", 0.0f));
  // The texture offset is read before this exit, so a window with a preset still has its own;
  // CopyProperties does not copy it.
  if (!presetName.IsEmpty()) return;
  // The parts must exist before "uvs" is read, because their number decides how many rectangles
  // are accepted. Without "uvs" they keep the default rectangle and the texture is still loaded.
  SetWindowType(JSON::GetInt(node, "window_type", 0));
  const JSON uvs = FindMember(node, "uvs");
  if (uvs.IsValid()) {
    JSON list;
    if (ReadArrayCount(node, "uvs", &list) != parts_.GetCount()) {
      VRX_LOG(3, "ui::Window: %s gives %u rectangles for %llu parts; its texture is not loaded", name.CStr(),
              ReadArrayCount(node, "uvs", nullptr), static_cast<unsigned long long>(parts_.GetCount()));
      return;
    }
    for (uint32_t i = 0; i < parts_.GetCount(); ++i) {
      parts_[i]->textureRect = ReadTexelRect(list.impl->GetElement(list, i));
    }
  }
  LoadTexture(textureName.CStr(), declaredTextureWidth, declaredTextureHeight);
}

void Window::WriteProperties(JSONImpl& writer) const {
  Item::WriteProperties(writer);
  WriteSheetKeys(writer, "texture");
  writer.WriteInt("window_type", windowType_);
  writer.WriteInt("blend", blend);
  writer.WriteFloat("uv_offs_x", textureOffset.x);
  writer.WriteFloat("uv_offs_y", textureOffset.y);
  writer.BeginArray("uvs");
  // Written in part order, which is how ReadProperties assigns the rectangles again.
  for (const PartRenderer* part : parts_) WriteTexelRect(writer, nullptr, part->textureRect);
  writer.EndArray();
}

void Window::CopyProperties(const Item& preset) {
  const auto& source = static_cast<const Window&>(preset);
  CopySheet(source);
  // This resets every rectangle, so the preset's have to be copied after it.
  SetWindowType(source.windowType_);
  for (uint64_t i = 0; i < parts_.GetCount() && i < source.parts_.GetCount(); ++i) {
    parts_[i]->textureRect = source.parts_[i]->textureRect;
  }
}

Item* CreateWindow(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Window();
  return new (std::nothrow) Window(static_cast<const Window&>(*source));
}

}  // namespace vrx::ui
