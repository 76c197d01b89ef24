// The movie player of this platform: a Player that hands every operation to its implementation
// (the WebM player), which it owns.
#pragma once

#include <cstdint>

#include "core/video/video_manager.h"

namespace vrx::video {

class VideoPlayerImpl;

class PlayerWin32 : public Player {
 public:
  // Takes ownership of `impl`.
  explicit PlayerWin32(VideoPlayerImpl* impl) : impl_(impl) {}
  // Closes the implementation before deleting it.
  ~PlayerWin32() override;

  bool Open(const char* path, uint32_t flags) override;
  void Close() override;
  bool Play() override;
  bool Stop() override;
  bool IsStopped() const override;
  bool IsClosed() const override;
  void Update(float dt) override;
  void UpdateTexture(Renderer* renderer) override;
  Texture* GetTexture() const override;

 private:
  VideoPlayerImpl* impl_;
};

// A PlayerWin32 over a new WebM player; the manager's default creator.
Player* CreatePlayerWin32();

}  // namespace vrx::video
