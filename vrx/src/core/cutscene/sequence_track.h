// Timeline tracks and the process-wide registry of track types, through which a timeline read
// from a file creates each track by the name of its type. Framework start-up registers the
// cutscene's three types ("Actor", "Camera", "Script"); shut-down empties the registry.
#pragma once

#include <cstdint>

#include "core/file/json/json_impl.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx::sequence {

class Timeline;
class Track;

using TrackCreator = Track* (*)();

struct TrackTypeInfo {
  StaticString<32> displayName;  // a label for tools
  const char* typeName = nullptr;  // the name a file gives in "type"
  uint32_t typeHash = 0;           // name hash of typeName
  TrackCreator creator = nullptr;
};

// The string member `key` of `object`, or null when it is missing or not a string.
const char* FindJSONString(const JSON& object, const char* key);

// One animated strand of a timeline; the derived class applies its values at a time.
class Track {
 public:
  Track() = default;
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;
  virtual ~Track() = default;

  virtual const char* GetTypeName() const = 0;
  // Name hash of GetTypeName.
  virtual uint32_t GetTypeHash() const = 0;
  // "name" (when present) and "track_flags"; always true.
  virtual bool Load(const JSON& node);
  // "type", "name" and bit 0 of the flags as "track_flags" into the open object; always true.
  virtual bool Save(JSONImpl& writer) const;
  virtual void Update(float time) = 0;
  virtual void* Reserved() const { return nullptr; }

  // Appends a copy of the entry; no duplicate check.
  static void RegisterType(const TrackTypeInfo& info);
  // Empties the registry and releases its storage.
  static void ReleaseTypes();
  static const Array<TrackTypeInfo>& GetTypes();
  // The first entry whose type name equals `typeName` byte for byte, or null.
  static const TrackTypeInfo* FindType(const char* typeName);

  Timeline* timeline = nullptr;
  StaticString<64> name;
  int32_t trackFlags = 0;
};

}  // namespace vrx::sequence
