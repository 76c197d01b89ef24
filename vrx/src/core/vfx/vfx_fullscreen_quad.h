// The full-screen quad every screen pass draws: four vertices of (x, y, u, v), stride 16, drawn as
// a triangle strip, and the rewrite of its texture coordinates so that a pass samples only the part
// of its source a scaled frame drew.
#pragma once

namespace vrx {

class Renderer;
class VertexBuffer;

inline constexpr unsigned kFullScreenQuadStride = 16;
inline constexpr unsigned kFullScreenQuadVertices = 4;

// A new CPU-writable quad over the whole source, (1, 1, 1, 0), (-1, 1, 0, 0), (1, -1, 1, 1),
// (-1, -1, 0, 1); null when the device cannot make it.
VertexBuffer* CreateFullScreenQuad();
// Rewrites the quad as (1, 1, u, 0), (-1, 1, 0, 0), (1, -1, u, v), (-1, -1, 0, v). Draws nothing.
void SetFullScreenQuadScale(VertexBuffer* quad, Renderer* renderer, float u, float v);

}  // namespace vrx
