/*
 * Runs the movies of a fixed slot table in which a slot's index is the handle callers hold and
 * null means free. Play picks a slot, builds and checks the path, and stores a player only once it
 * has opened; UpdateAll, Close and DeleteAllPlayers delete players and free their slots. The table
 * has no lock here, so a call that deletes players must not overlap another that walks them.
 */
#include "core/video/video_manager.h"

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/path/file_path_manager.h"
#include "core/video/win32/video_decode_thread.h"
#include "core/video/win32/video_player_impl_webm.h"
#include "core/video/win32/video_player_win32.h"

namespace vrx::video {

namespace {

constexpr uint32_t kPathCapacity = 512;

}  // namespace

Manager::Manager() : creator_(CreatePlayerWin32) {}

Manager::~Manager() {
  DeleteAllPlayers();
  // Comes after the players are deleted, because it passes over any worker whose job has not been
  // joined yet.
  MovieDecodeJob::EndWaitingThreads();
  MovieReader::ReleaseKeptParsers();
}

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

void Manager::UpdateAll(float dt) {
  for (Player*& player : players) {
    if (player == nullptr) continue;
    player->Update(dt);
    // Tested after Update, so a player that closes during its own Update frees its slot in the
    // same frame.
    if (player->IsClosed()) {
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

void Manager::SetPlayerCreator(PlayerCreator creator) {
  // Null brings back the default, so creator_ can be called without a check.
  creator_ = creator != nullptr ? creator : CreatePlayerWin32;
}

void Manager::Close(int32_t handle) {
  // Also turns away handles outside 0-7, which keeps the indexing below within the table.
  if (GetPlayer(handle) == nullptr) return;
  delete players[handle];
  players[handle] = nullptr;
}

int32_t Manager::Play(const char* name, uint32_t flags, int32_t handle) {
  // The slot table has eight entries; anything beyond would index past it.
  if (name == nullptr || handle < -1 || handle >= static_cast<int32_t>(kPlayerCount)) {
    VRX_LOG(3, "video: movie handle %d is out of range", handle);
    return -1;
  }
  if (handle == -1) {
    // Finding a slot changes handle, which ends the loop: with slots 0 and 1 taken, it stops with
    // handle 2.
    for (uint32_t slot = 0; slot < kPlayerCount && handle == -1; ++slot) {
      if (players[slot] == nullptr) handle = static_cast<int32_t>(slot);
    }
    if (handle == -1) {
      VRX_LOG(3, "動画再生の空きがありません");
      return -1;
    }
  } else if (players[handle] != nullptr) {
    VRX_LOG(3, "指定ハンドルで既に動画が再生されています(%d)", handle);
    return -1;
  }
  StaticString<kPathCapacity> path;
  path.Format("%s/%s/%s%s", movieFolder.CStr(), "webm", name, ".webm");
  // Names come from scripts: the path formed from them must stay below the movie folder. Such a
  // movie is one the player could not open, and is reported as that.
  if (!IsConfinedDataPath(name)) {
    VRX_LOG(3, "VideoPlayerImplWebM: Failed to open %s", path.CStr());
    return -1;
  }
  Player* player = creator_();
  if (player == nullptr) return -1;
  if (FilePathManager* paths = FilePathManager::GetInstance()) {
    StaticString<FilePathManager::kPathCapacity> resolved;
    uint16_t attribute = 0;
    // When resolving fails, the path stays as formed above and Open still tries it.
    if (paths->Resolve(resolved, attribute, path.CStr(), false) >= 0) path = resolved.CStr();
  }
  if (!player->Open(path.CStr(), flags)) {
    delete player;
    return -1;
  }
  // Stored last, so a failed open leaves the slot free.
  players[handle] = player;
  return handle;
}

}  // namespace vrx::video
