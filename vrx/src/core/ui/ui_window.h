// The frame item of a UI layout: a rectangle of any size drawn from one texture in one, three or
// nine parts, so that corners keep their texel size while edges and centre stretch. Menus, pop-ups
// and list panels use it as their background; game code sizes it to its content and reads the
// content area back.
#pragma once

#include <cstdint>

#include "core/ui/ui_sheet_item.h"

namespace vrx::ui {

inline constexpr uint32_t kWindowTypeHash = 0x73B70314;  // the name hash of "Window"

// Window types: their parts, clockwise from the top-left in layout coordinates (y down).
inline constexpr int32_t kWindowSingle = 0;      // part 0 only; the window takes its size
inline constexpr int32_t kWindowNinePart = 1;    // corners 0, 2, 4, 6, edges 1, 3, 5, 7, centre 8
inline constexpr int32_t kWindowThreeAlongX = 2; // left end, middle, right end; height of part 0
inline constexpr int32_t kWindowThreeAlongY = 3; // top end, middle, bottom end; width of part 0

// The animation tracks a window adds to the item's.
inline constexpr uint32_t kTargetWindowTextureOffset = 6;
inline constexpr uint32_t kTargetWindowSize = 8;

class Window : public SheetItem {
 public:
  // One part of the frame.
  class PartRenderer : public CellRenderer {
   public:
    explicit PartRenderer(Window* owner) : CellRenderer(owner) {}
    // The item's colour and alpha; the rectangle shifted by the window's texture offset.
    void WriteInstance(ShaderConst::Instance* out) override;
  };

  // 200 x 200, type 0 with one part.
  Window();
  // The sheet copy with the size, texture offset and type; each part copies its rectangle.
  Window(const Window& other);
  // Hands every part to the render device's deferred release.
  ~Window() override;

  // Lays the parts out for the current size and rectangles and computes their final matrices.
  void OnUpdate(float dt, Layout* layout) override;
  uint32_t GetTypeHash() const override { return kWindowTypeHash; }
  const char* GetTypeName() const override { return "Window"; }
  // Track 6: the texture offset; track 8: the size; other tracks the item's.
  void SetAnimationValue(uint32_t target, const float value[4]) override;
  // The window's rectangle centred on the origin, placed by world x pivot.
  void GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const override;
  // The item's keys, then the window's: with a preset named, the type, "uvs" and the texture come
  // from the preset; otherwise the type, then "uvs" (a count other than the parts' ends the read
  // before the texture is loaded), then the texture.
  void ReadProperties(const JSON& node) override;
  void WriteProperties(JSONImpl& writer) const override;
  // The preset's texture (texel scale and declared size), type and part rectangles.
  void CopyProperties(const Item& preset) override;

  // Replaces every part by fresh ones with the rectangle (0, 0, 96, 96): 9 for type 1, 3 for types
  // 2 and 3, 1 for any other. The old parts go to the deferred release: a frame in flight may still
  // draw them.
  void SetWindowType(int32_t type);
  int32_t GetWindowType() const { return windowType_; }
  // Type 1 only: the nine rectangles that cut the texel rectangle (x, y, w, h) along the borders.
  // The borders are not checked against the size.
  void LayoutParts(float x, float y, float w, float h, float left, float right, float top, float bottom);
  // Sizes the window so that content of this size fits inside the frame, and back.
  void SetContentSize(float contentWidth, float contentHeight);
  void GetContentSize(float* contentWidth, float* contentHeight) const;

  uint32_t GetPartCount() const { return static_cast<uint32_t>(parts_.GetCount()); }
  PartRenderer* GetPart(uint32_t index) const { return index < parts_.GetCount() ? parts_[index] : nullptr; }

  // Added to every part's rectangle when drawing, in texels.
  Vector2 textureOffset{0.0f, 0.0f};

 protected:
  // Windows of another type than 0 to 3 draw nothing.
  uint32_t GetCellCount() const override;
  CellRenderer* GetCell(uint32_t index) override { return parts_[index]; }

 private:
  // What the frame adds to the content's width and height, for the window's type.
  Vector2 FrameSize() const;
  // Places part `index` on the rectangle of least corner (x, y) and size (w, h).
  void PlacePart(uint32_t index, float x, float y, float w, float h);
  void ReleaseParts();

  int32_t windowType_ = kWindowSingle;
  Array<PartRenderer*> parts_;  // owned
};

Item* CreateWindow(const Item* source);

}  // namespace vrx::ui
