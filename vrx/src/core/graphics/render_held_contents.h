// What a buffer was last given, so that a pass writing the same constants frame after frame
// skips the map or update when the buffer holds them already.
#pragma once

#include <cstdint>
#include <cstring>

namespace vrx {

class GraphicsResource;
class Renderer;

// True when the renderer is the render device's immediate one.
bool IsImmediateRenderer(const Renderer* renderer);

// The kBytes last written into one buffer. Known only after a write that went through the
// immediate renderer (a deferred renderer's list may never run) and put exactly these kBytes
// into the buffer; a failed write, or one into a buffer of another size, leaves them unknown.
template <uint32_t kBytes>
class HeldContents {
 public:
  // True when `buffer` holds `data` already, so that writing it again can be skipped.
  bool Holds(const GraphicsResource* buffer, const void* data) const {
    return known_ && buffer == buffer_ && std::memcmp(bytes_, data, kBytes) == 0;
  }
  // Records a write of `data` into `buffer` through `renderer`; `writtenBytes` is how much of it
  // reached the buffer (0 when the write failed).
  void Wrote(const Renderer* renderer, const GraphicsResource* buffer, const void* data, uint32_t writtenBytes) {
    buffer_ = buffer;
    known_ = writtenBytes == kBytes && IsImmediateRenderer(renderer);
    if (known_) std::memcpy(bytes_, data, kBytes);
  }
  // For a buffer made anew (possibly at the same address).
  void Forget() { known_ = false; }

 private:
  alignas(16) uint8_t bytes_[kBytes] = {};
  const GraphicsResource* buffer_ = nullptr;
  bool known_ = false;
};

}  // namespace vrx
