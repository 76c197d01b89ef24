// Helpers the shadow-map renderer and its tiled cache share: light views, projections with
// depth in [0, 1], the clip-to-texture bias and shadow targets.
#pragma once

#include <cstdint>

#include "core/graphics/render_data_format.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class RenderTarget;

namespace shadow {

inline constexpr uint32_t kNoState = 0xFFFFFFFFu;
inline constexpr int32_t kDepthLessEqual = 3;  // comparison numbers minus one
inline constexpr int32_t kDepthAlways = 7;
inline constexpr uint32_t kBlendNoColor = 2;
inline constexpr uint32_t kTriangleList = 3;
inline constexpr uint32_t kTriangleStrip = 4;
inline constexpr uint32_t kPassShadow = 2;
inline constexpr uint32_t kSubPassDynamic = 2;  // the view's own objects
inline constexpr uint32_t kSubPassCasters = 3;  // registered static casters
inline constexpr uint32_t kConstantSlot = 2;
// A pass's constants: the transposed view-projection, then the shadow strength.
inline constexpr uint32_t kPassConstantsBytes = 80;

// Clip x, y to texture u, v (v downwards), z unchanged.
extern const vmath::Matrix4 kTextureBias;

// An orthographic projection of a light-view box onto x, y in [-1, 1] and depth in [0, 1],
// the depths being distances along the view's -z axis.
vmath::Matrix4 Orthographic(float left, float right, float bottom, float top, float nearDepth, float farDepth);
// A perspective projection with depth 0 at the near plane and 1 at the far plane.
vmath::Matrix4 Perspective(float fov, float aspect, float nearDepth, float farDepth);
// The view from the origin along the light direction. An up vector parallel to the direction
// (a light straight down with up +Y) gives no frame: +Z stands in for it.
vmath::Matrix4 LightView(const vmath::Vector3& direction, const vmath::Vector3& up);
vmath::Vector3 Transform(const vmath::Matrix4& m, const vmath::Vector3& p);
// A target of the render device (at least 1 x 1), or null.
RenderTarget* MakeTarget(RenderDataFormat format, uint32_t width, uint32_t height, uint32_t slices, bool depth);
// The render device's present count, the frame counter of the caches.
uint32_t FrameCounter();

}  // namespace shadow
}  // namespace vrx
