// A chara's face: thirteen face parts (eyeballs, eye scale and presets, eyelids, eyebrows, mouth,
// cheek, highlights, two attachment channels), each playing a short command text whose steps
// become pose weights of the chara's model.
#pragma once

#include <cstdint>

#include "chara/chara_face_player.h"

namespace tenvo::chara {

class FaceController {
 public:
  class PartController {
   public:
    // The player back to its initial values, without a random source or handler.
    void ResetPlayer() { player.Reset(); }
    // Random waits come from FaceRandomInterval.
    void InstallRandomSource() { player.randomInterval = FaceRandomInterval; }

    // Reads one step of `text` from the player's position: a pose with its blend share and
    // interpolation, directives (repeat, waits, speed, eye weight, weight mode) and bracket
    // commands for the player's handler. Never reads past the text's terminator.
    static void Step(const char* text, FacePlayer& player);

    FacePlayer player;
  };
};

}  // namespace tenvo::chara
