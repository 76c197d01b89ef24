/*
 * Forwards the player calls unchanged to the implementation and adds no state or checks, so impl_
 * has to be non-null from construction to destruction.
 */
#include "core/video/win32/video_player_win32.h"

#include <new>

#include "core/video/win32/video_player_impl_webm.h"

namespace vrx::video {

PlayerWin32::~PlayerWin32() {
  impl_->Close();
  delete impl_;
}

bool PlayerWin32::Open(const char* path, uint32_t flags) { return impl_->Open(path, flags); }
void PlayerWin32::Close() { impl_->Close(); }
bool PlayerWin32::Play() { return impl_->Play(); }
bool PlayerWin32::Stop() { return impl_->Stop(); }
bool PlayerWin32::IsStopped() const { return impl_->IsStopped(); }
bool PlayerWin32::IsClosed() const { return impl_->IsClosed(); }
void PlayerWin32::Update(float dt) { impl_->Update(dt); }
void PlayerWin32::UpdateTexture(Renderer* renderer) { impl_->UpdateTexture(renderer); }
Texture* PlayerWin32::GetTexture() const { return impl_->GetTexture(); }

Player* CreatePlayerWin32() {
  auto* impl = new (std::nothrow) VideoPlayerImplWebM();
  if (impl == nullptr) return nullptr;
  auto* player = new (std::nothrow) PlayerWin32(impl);
  // The player takes ownership only once it exists, so if its allocation fails the implementation
  // has to be freed here.
  if (player == nullptr) delete impl;
  return player;
}

}  // namespace vrx::video
