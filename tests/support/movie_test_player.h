// A movie player for tests of the movie manager's users: opens anything, plays when told, reports
// closed once closed and shows the frame texture a test gives it. Tests derive from it to count or
// time what they need.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/video/video_manager.h"

namespace movie_test {

// A frame texture of a size and no storage, as a player holds from its opening on.
class FrameTexture : public vrx::Texture {
 public:
  FrameTexture(uint32_t width, uint32_t height) : vrx::Texture(Desc(width, height), 0) {}
  void* Map(vrx::Renderer*, uint32_t*, uint32_t*) override { return nullptr; }
  void Unmap(vrx::Renderer*) override {}
  vrx::TextureData* ReadSubresource(uint32_t, uint32_t) override { return nullptr; }
  bool CopySubresource(vrx::Renderer*, vrx::Texture*, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
  bool SaveDDS(vrx::Array<uint8_t>&) override { return false; }

 private:
  static vrx::TextureDesc Desc(uint32_t width, uint32_t height) {
    vrx::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    return desc;
  }
};

class Player : public vrx::video::Player {
 public:
  bool Open(const char*, uint32_t) override { return true; }
  void Close() override {
    playing = false;
    closed = true;
  }
  bool Play() override {
    playing = true;
    return true;
  }
  bool Stop() override {
    playing = false;
    return true;
  }
  bool IsStopped() const override { return !playing; }
  bool IsClosed() const override { return closed; }
  void Update(float) override {}
  void UpdateTexture(vrx::Renderer*) override {}
  vrx::Texture* GetTexture() const override { return frame; }

  bool playing = false;
  // Not owned; null for a player without a frame texture.
  vrx::Texture* frame = nullptr;
  bool closed = false;
};

}  // namespace movie_test
