// The fast-travel lists of the field minimap: one entry per map-jump spot and per area of the
// map-jump table, with what the scripts revealed, disabled and visited, and the world-map region
// the minimap and the map menu show. A spot is usable only once a script revealed it while its
// unlock scenario flag (6000 + id) was set. The minimap manager owns one of these; the map-jump
// commands reach it through the field map manager.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace tenvo::datatable {
class MapJumpTable;
}

namespace tenvo::minimap {

class MapJumpSpots {
 public:
  // Spot ids the operations take: 0 to 1000 (as unsigned, so never a negative id).
  static constexpr uint32_t kMaxSpotId = 1000;
  static constexpr uint32_t kMaxAreaId = 18;
  static constexpr uint32_t kRegionCount = 7;
  static constexpr uint32_t kInitialRegion = 1;

  struct Spot {
    int32_t spotId;
    int32_t areaId;  // 0: no area
    int32_t region;
    uint8_t usable;
    uint8_t visited;
    uint8_t known;
  };
  struct Area {
    int32_t areaId;
    int32_t region;
    uint8_t usable;
    uint8_t complete;
  };

  // Empties both lists and fills them from the table (null: both stay empty): one area per area
  // row, one spot per distinct spot id of the spot rows in row order (ids the table refuses are
  // left out); every byte 0. The shown region does not change.
  void BuildSpotLists(const datatable::MapJumpTable* table);

  // Each does nothing for an id above kMaxSpotId or without an entry.
  // Known; usable (and its area usable) when the unlock flag is set.
  void RevealSpot(uint32_t id);
  // Not usable; its area stays usable while another spot of the area is.
  void DisableSpot(uint32_t id);
  // Visited; its area is complete when every spot of the area is visited.
  void VisitSpot(uint32_t id);
  void UnvisitSpot(uint32_t id);

  // For every known spot whose unlock flag is set, whose first row lacks the quiet letter 'L'
  // and whose notice flag (6500 + id) is clear: queues a system-log notice of the spot (kind 7)
  // and sets the notice flag. A notice the full log refuses leaves the flag clear, so that the
  // next call announces the spot.
  void NotifyNewMapJumpSpots(const datatable::MapJumpTable* table);

  // The shown region when below kRegionCount; otherwise nothing.
  void SetShownRegion(uint32_t region);
  uint32_t GetShownRegion() const { return shownRegion_; }

  const vrx::Array<Spot>& GetSpots() const { return spots_; }
  const vrx::Array<Area>& GetAreas() const { return areas_; }
  // The entry of the spot id; null when none.
  const Spot* FindSpot(int32_t id) const;
  const Area* FindArea(int32_t id) const;

 private:
  Spot* FindSpotEntry(uint32_t id);
  Area* FindAreaEntry(int32_t id);

  vrx::Array<Spot> spots_;
  vrx::Array<Area> areas_;
  uint32_t shownRegion_ = kInitialRegion;
};

}  // namespace tenvo::minimap
