#include "core/video/video_manager.h"

namespace vrx::video {

Manager::~Manager() {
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

}  // namespace vrx::video
