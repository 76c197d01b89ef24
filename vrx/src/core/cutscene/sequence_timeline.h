// A timeline: a named span of time holding tracks of any registered type, read from and written
// to the JSON form, and updated by handing one (clamped or wrapped) time to every track.
#pragma once

#include <cstdint>

#include "core/cutscene/sequence_track.h"
#include "core/file/json/json_impl.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx::sequence {

class Timeline {
 public:
  Timeline() = default;
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;
  // Deletes every track.
  virtual ~Timeline();

  // "name", "time_length", "is_loop" and the "Track" array; elements without a "type", or whose
  // type is unknown or makes no track, are skipped. Always true.
  virtual bool Load(const JSON& node);
  // The same members into the open object; always true.
  virtual bool Save(JSONImpl& writer) const;
  // Updates every track at `time`, wrapped by the length when looping, else capped at it.
  virtual void Update(float time);

  // The time the tracks see for a timeline time.
  float MapTime(float time) const;
  const Array<Track*>& GetTracks() const { return tracks_; }

  StaticString<64> name;
  float timeLength = 0.0f;
  bool isLoop = false;

 private:
  Array<Track*> tracks_;
};

}  // namespace vrx::sequence
