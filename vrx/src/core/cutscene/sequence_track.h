// Timeline tracks and the process-wide registry of track types, through which a timeline read
// from a file creates each track by the name of its type. Framework start-up registers the
// cutscene's three types ("Actor", "Camera", "Script"); shut-down empties the registry.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"

namespace vrx::sequence {

class Track;

using TrackCreator = Track* (*)();

struct TrackTypeInfo {
  StaticString<32> displayName;  // a label for tools
  const char* typeName = nullptr;  // the name a file gives in "type"
  uint32_t typeHash = 0;           // name hash of typeName
  TrackCreator creator = nullptr;  // null until the track's class supplies one
};

class Track {
 public:
  // Appends a copy of the entry; no duplicate check.
  static void RegisterType(const TrackTypeInfo& info);
  // Empties the registry and releases its storage.
  static void ReleaseTypes();
  static const Array<TrackTypeInfo>& GetTypes();
};

}  // namespace vrx::sequence
