/*
 * Holds the registry that turns a type name into a track creator, and reads and writes the members
 * common to tracks. Types must be registered before a timeline is loaded, as an unknown name
 * yields null.
 */
#include "core/cutscene/sequence_track.h"

#include <cstring>

namespace vrx::sequence {
namespace {

Array<TrackTypeInfo>& Registry() {
  // A function-local static is built on first use, so registering does not depend on the order in
  // which globals are initialised.
  static Array<TrackTypeInfo> registry;
  return registry;
}

}  // namespace

const char* FindJSONString(const JSON& object, const char* key) {
  if (object.impl == nullptr) return nullptr;
  const JSON member = object.impl->Find(object, key);
  if (!member.IsValid() || member.impl->GetType(member) != kJSONTypeString) return nullptr;
  return member.impl->GetString(member);
}

bool Track::Load(const JSON& node) {
  if (const char* text = FindJSONString(node, "name")) name = text;
  trackFlags = JSON::GetInt(node, "track_flags", 0);
  return true;
}

bool Track::Save(JSONImpl& writer) const {
  writer.WriteString("type", GetTypeName());
  writer.WriteString("name", name.CStr());
  // Load keeps the whole integer but only bit 0 is written: 5 is saved as 1.
  writer.WriteInt("track_flags", trackFlags & 1);
  return true;
}

void Track::RegisterType(const TrackTypeInfo& info) { Registry().PushBack(info); }

void Track::ReleaseTypes() { Registry().Clear(); }

const Array<TrackTypeInfo>& Track::GetTypes() { return Registry(); }

const TrackTypeInfo* Track::FindType(const char* typeName) {
  if (typeName == nullptr) return nullptr;
  for (const TrackTypeInfo& info : Registry()) {
    // The result points into the registry itself, so it must not be kept past ReleaseTypes.
    if (info.typeName != nullptr && std::strcmp(info.typeName, typeName) == 0) return &info;
  }
  return nullptr;
}

}  // namespace vrx::sequence
