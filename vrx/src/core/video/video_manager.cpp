#include "core/video/video_manager.h"

#include "core/debug/debug_print.h"

namespace vrx::video {

Manager::~Manager() { DeleteAllPlayers(); }

void Manager::DeleteAllPlayers() {
  for (Player*& player : players) {
    delete player;
    player = nullptr;
  }
}

void Manager::StopAll() {
  for (Player* player : players) {
    if (player != nullptr) player->Stop();
  }
}

void Manager::PlayAll() {
  for (Player* player : players) {
    if (player != nullptr) player->Play();
  }
}

void Manager::UpdatePlayers(float dt) {
  for (Player*& player : players) {
    if (player == nullptr) continue;
    player->Update(dt);
    if (player->IsFinished()) {
      delete player;
      player = nullptr;
    }
  }
}

void Manager::UpdateTextures(Renderer* renderer) {
  for (Player* player : players) {
    if (player != nullptr) player->UpdateTexture(renderer);
  }
}

void Manager::Close(int32_t handle) {
  if (GetPlayer(handle) == nullptr) return;
  delete players[handle];
  players[handle] = nullptr;
}

int32_t Manager::Play(const char* name, uint32_t flags) {
  if (name == nullptr) return -1;
  for (uint32_t slot = 0; slot < kPlayerCount; ++slot) {
    if (players[slot] != nullptr) continue;
    if (creator_ == nullptr) {
      VRX_LOG(0, "video: no movie player, %s is not played", name);
      return -1;
    }
    players[slot] = creator_(movieFolder.CStr(), name, flags);
    return players[slot] != nullptr ? static_cast<int32_t>(slot) : -1;
  }
  return -1;
}

}  // namespace vrx::video
