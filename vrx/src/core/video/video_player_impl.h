// The platform side of a movie player: PlayerWin32 forwards every operation to one of these,
// so the container and codecs can change without touching the manager's players.
#pragma once

#include <cstdint>

namespace vrx {
class Renderer;
class Texture;
}

namespace vrx::video {

class VideoPlayerImpl {
 public:
  VideoPlayerImpl() = default;
  VideoPlayerImpl(const VideoPlayerImpl&) = delete;
  VideoPlayerImpl& operator=(const VideoPlayerImpl&) = delete;
  virtual ~VideoPlayerImpl() = default;

  virtual bool Open(const char* path, uint32_t flags) = 0;
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  virtual bool IsStopped() const = 0;
  virtual void Close() = 0;
  virtual bool IsClosed() const = 0;
  virtual void Update(float dt) = 0;
  virtual void UpdateTexture(Renderer* renderer) = 0;
  virtual Texture* GetTexture() const = 0;
};

}  // namespace vrx::video
