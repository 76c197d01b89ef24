// The face images of characters by character id, loaded by a menu while it loads (on the loading
// thread) and looked up later from the update thread. The owner deletes the holder to give the
// images back to the resource cache.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {
class Texture;
}

namespace tenvo::ui {

// The file name of the character's 2D image of `kind` (Manager::GetCharaImageName): from its
// name-table row, the asset name of its current costume (else of the row) and its status row
// (logged when missing). False when any step finds nothing.
bool FindCharaImageName(vrx::StaticString<64>& out, int32_t chrId, int32_t kind);

// The face image ("fc_" kind) of the character: its name-table row, the asset name of its current
// costume (else of the row), its status row (logged when missing) and the texture of the image
// name. Null when any step finds nothing; the reference is the caller's.
vrx::Texture* LoadCharaFaceTexture(int32_t chrId);

class CharaResourceHolder {
 public:
  CharaResourceHolder() = default;
  // Releases every texture the holder keeps.
  ~CharaResourceHolder();
  CharaResourceHolder(const CharaResourceHolder&) = delete;
  CharaResourceHolder& operator=(const CharaResourceHolder&) = delete;

  // The texture of the character's entry; null when none.
  vrx::Texture* Find(int32_t chrId);
  // True when the character's image is held (already, or loaded now). A failure logs
  // "ステータスプレート：フェイスアイコンが読み取れません(chrid = %d)". The lock is not held while the
  // texture loads: when another thread added the id meanwhile, its entry stays and the texture
  // loaded here goes back to the cache.
  bool Load(int32_t chrId);
  uint64_t GetCount();

 private:
  struct Entry {
    vrx::Texture* texture = nullptr;  // one resource-cache reference
    int32_t chrId = 0;
  };

  vrx::Array<Entry> entries_;
  plat::RecursiveMutex lock_;
};

}  // namespace tenvo::ui
