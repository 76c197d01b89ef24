/*
 * Keeps visited marks per map key in a fixed array that is searched from the front. SetVisited
 * alone claims entries, by writing the key into a free one; ClearVisited and IsVisited go through
 * Find and add nothing for an unknown key. The node is checked before the lookup in these three
 * methods, because it indexes the visited array directly and a refused node must not use up an
 * entry.
 */
#include "savedata/savedata_minimap_log.h"

#include <cstring>

#include "core/debug/debug_print.h"

namespace tenvo::savedata {
namespace {

constexpr char kMessageLogFull[] = "ミニマップログがセーブできません。ミニマップが多すぎです。";
constexpr char kMessageKeyZero[] = "minimap log: map key 0 marks a free entry and is refused";

bool NodeInRange(uint32_t node) {
  if (node < MiniMapLog::kNodeCount) return true;
  VRX_LOG(3, kMessageMiniMapBadNode, static_cast<int32_t>(node));
  return false;
}

}  // namespace

MiniMapLogEntry* MiniMapLog::Find(int32_t key) {
  return const_cast<MiniMapLogEntry*>(static_cast<const MiniMapLog*>(this)->Find(key));
}

const MiniMapLogEntry* MiniMapLog::Find(int32_t key) const {
  // Key 0 marks free entries, so a search for it would return the first free one as if it were a
  // map's.
  if (key == 0) return nullptr;
  for (const MiniMapLogEntry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

bool MiniMapLog::SetVisited(int32_t key, uint32_t node) {
  if (!NodeInRange(node)) return false;
  if (key == 0) {
    VRX_LOG(3, kMessageKeyZero);
    return false;
  }
  MiniMapLogEntry* entry = Find(key);
  if (entry == nullptr) {
    for (MiniMapLogEntry& free : entries) {
      if (free.key != 0) continue;
      entry = &free;
      entry->key = key;
      std::memset(entry->visited, 0, sizeof entry->visited);
      break;
    }
  }
  if (entry == nullptr) {
    VRX_LOG(3, kMessageLogFull);
    return false;
  }
  entry->visited[node] = 1;
  return true;
}

bool MiniMapLog::ClearVisited(int32_t key, uint32_t node) {
  if (!NodeInRange(node)) return false;
  MiniMapLogEntry* entry = Find(key);
  if (entry == nullptr) return false;
  entry->visited[node] = 0;
  return true;
}

bool MiniMapLog::IsVisited(int32_t key, uint32_t node) const {
  if (!NodeInRange(node)) return false;
  const MiniMapLogEntry* entry = Find(key);
  return entry != nullptr && entry->visited[node] != 0;
}

}  // namespace tenvo::savedata
