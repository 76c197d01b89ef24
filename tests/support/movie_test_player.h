// A movie player for tests of the movie manager's users: opens anything, plays when told and
// reports closed once closed. Tests derive from it to count or time what they need.
#pragma once

#include <cstdint>

#include "core/video/video_manager.h"

namespace movie_test {

class Player : public vrx::video::Player {
 public:
  bool Open(const char*, uint32_t) override { return true; }
  void Close() override {
    playing = false;
    closed = true;
  }
  bool Play() override {
    playing = true;
    return true;
  }
  bool Stop() override {
    playing = false;
    return true;
  }
  bool IsStopped() const override { return !playing; }
  bool IsClosed() const override { return closed; }
  void Update(float) override {}
  void UpdateTexture(vrx::Renderer*) override {}

  bool playing = false;
  bool closed = false;
};

}  // namespace movie_test
