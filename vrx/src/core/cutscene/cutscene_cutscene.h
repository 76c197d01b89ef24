// A cutscene: the timelines of one cutscene file ("Cutscene" / "Timeline" of a binary JSON
// document in the mounted packs), owned until cleared.
#pragma once

#include "core/cutscene/sequence_timeline.h"
#include "core/templates/vrx_array.h"

namespace vrx::cutscene {

class Cutscene {
 public:
  Cutscene() = default;
  Cutscene(const Cutscene&) = delete;
  Cutscene& operator=(const Cutscene&) = delete;
  // Deletes the timelines.
  virtual ~Cutscene();

  // Adds the timelines of the file to those already held. False (logged) when the file cannot be
  // read; a file without "Cutscene" adds nothing and succeeds.
  bool Load(const char* path);
  // Deletes every timeline (and so every track).
  void Clear();
  const Array<sequence::Timeline*>& GetTimelines() const { return timelines_; }

 private:
  Array<sequence::Timeline*> timelines_;
};

}  // namespace vrx::cutscene
