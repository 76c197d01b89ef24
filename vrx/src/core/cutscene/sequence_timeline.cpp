/*
 * Builds tracks from JSON through the type registry, owns them, and passes them one shared time.
 * Loading appends tracks, while the length and the loop flag are overwritten. Saving opens one
 * object per track and lets the track write its own type and members, in the form Load reads back.
 */
#include "core/cutscene/sequence_timeline.h"

#include <cmath>

#include "core/debug/debug_print.h"

namespace vrx::sequence {

Timeline::~Timeline() {
  for (Track* track : tracks_) delete track;
  tracks_.Clear();
}

bool Timeline::Load(const JSON& node) {
  if (const char* text = FindJSONString(node, "name")) name = text;
  // A length that is not finite (a binary document can hold one) is none.
  timeLength = JSON::GetFloat(node, "time_length", 0.0f);
  if (!std::isfinite(timeLength)) timeLength = 0.0f;
  isLoop = JSON::GetBool(node, "is_loop", false);
  const JSON list = node.impl != nullptr ? node.impl->Find(node, "Track") : JSON{};
  if (!list.IsValid() || list.impl->GetType(list) != kJSONTypeArray) return true;
  const uint32_t count = list.impl->GetCount(list);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = list.impl->GetElement(list, i);
    const TrackTypeInfo* type = Track::FindType(FindJSONString(element, "type"));
    if (type == nullptr || type->creator == nullptr) continue;
    Track* track = type->creator();
    if (track == nullptr) continue;
    track->Load(element);
    // This is set after the track's Load, which therefore cannot use its timeline.
    track->timeline = this;
    const uint64_t before = tracks_.GetCount();
    if (tracks_.Add(track) == before) {
      VRX_LOG(3, "Timeline: no memory for track %u", i);
      delete track;
    }
  }
  return true;
}

bool Timeline::Save(JSONImpl& writer) const {
  writer.WriteString("name", name.CStr());
  writer.WriteFloat("time_length", timeLength);
  writer.WriteBool("is_loop", isLoop);
  writer.BeginArray("Track");
  for (const Track* track : tracks_) {
    writer.BeginObject(nullptr);
    track->Save(writer);
    writer.EndObject();
  }
  writer.EndArray();
  return true;
}

float Timeline::MapTime(float time) const {
  // Only the upper end is capped; a negative time passes through.
  if (!isLoop) return time < timeLength ? time : timeLength;
  // A loop of no length has no place to wrap to; its tracks stay at the start.
  if (!(timeLength > 0.0f)) return 0.0f;
  // With a length of 4, a time of 10 maps to 2, and a time of exactly 4 is already back at 0.
  return std::fmod(time, timeLength);
}

void Timeline::Update(float time) {
  const float mapped = MapTime(time);
  for (Track* track : tracks_) track->Update(mapped);
}

}  // namespace vrx::sequence
