// The minimap log of the play data: per map key, which of the minimap's 204 nodes the player has
// visited. 1000 entries; a key of 0 marks a free entry, so 0 is never a map key here.
#pragma once

#include <cstdint>

namespace tenvo::savedata {

// A node number beyond the log's 204 is refused with this message.
inline constexpr char kMessageMiniMapBadNode[] = "不正なミニマップノード番号でセーブデータにアクセスしようとしています(%d)";

struct MiniMapLogEntry {
  int32_t key = 0;
  uint8_t visited[204] = {};
};

class MiniMapLog {
 public:
  static constexpr uint32_t kEntryCount = 1000;
  static constexpr uint32_t kNodeCount = 204;

  // Takes the key's entry, or the first free one (zeroed as it is claimed), and marks the node.
  // Refuses node 204 or more and key 0, and a new key when every entry is taken; each logged.
  bool SetVisited(int32_t key, uint32_t node);
  // Clears the node of the key's entry; false for a bad node (logged) or a key without an entry.
  bool ClearVisited(int32_t key, uint32_t node);
  // Whether the key's entry has the node; false without one, for key 0 and for a bad node
  // (logged).
  bool IsVisited(int32_t key, uint32_t node) const;

  MiniMapLogEntry entries[kEntryCount];

 private:
  MiniMapLogEntry* Find(int32_t key);
  const MiniMapLogEntry* Find(int32_t key) const;
};

}  // namespace tenvo::savedata
