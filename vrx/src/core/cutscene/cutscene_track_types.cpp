/*
 * Copies a constant table of three entries into the track-type registry, from which Timeline::Load
 * picks a creator by type name.
 */
#include "core/cutscene/cutscene_track_types.h"

#include <cstdint>

#include "core/cutscene/sequence_track.h"
#include "core/cutscene/track/cutscene_track_actor.h"
#include "core/cutscene/track/cutscene_track_camera.h"
#include "core/cutscene/track/cutscene_track_script.h"

namespace vrx::cutscene {
namespace {

struct TrackType {
  const char* displayName;
  const char* typeName;
  uint32_t typeHash;
  sequence::TrackCreator creator;
};

// The second column is what a file's "type" is compared with; after a change here, Timeline::Load
// would skip tracks saved under the old name.
constexpr TrackType kTrackTypes[] = {
    {"アクター", "Actor", track::Actor::kTypeHash, &track::Actor::Create},
    {"カメラ", "Camera", track::Camera::kTypeHash, &track::Camera::Create},
    {"スクリプト", "Script", track::Script::kTypeHash, &track::Script::Create},
};

}  // namespace

void RegisterTrackTypes() {
  for (const TrackType& type : kTrackTypes) {
    sequence::TrackTypeInfo info;
    info.displayName = type.displayName;
    info.typeName = type.typeName;
    info.typeHash = type.typeHash;
    info.creator = type.creator;
    // A second run would append the three again, and FindType would still return the first of
    // each.
    sequence::Track::RegisterType(info);
  }
}

}  // namespace vrx::cutscene
