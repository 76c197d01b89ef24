// The state of one face part's command text as its reader leaves it (pose, blend share, waits,
// repeats, speed and weight settings), and the random waits and jitter draws the face uses.
#pragma once

#include <cstdint>
#include <functional>

namespace tenvo::chara {

// Weight modes a "#Nc" directive sets: frozen weights, weights scaled by 10000, normal weights.
inline constexpr int32_t kFaceWeightFrozen = 0;
inline constexpr int32_t kFaceWeightScaled = 1;
inline constexpr int32_t kFaceWeightNormal = 2;

// Seconds of scaled time between two steps of a command text.
inline constexpr float kFaceStepTime = 0.1f;

struct FacePlayer {
  int32_t position = 0;  // next character of the text
  float time = 0.0f;     // since the command (re)started
  float wait = 0.0f;     // still to wait before the next step
  float speed = 1.0f;
  float eyeWeight = 1.0f;  // weight of an eyeball pose
  int32_t repeat = 0;
  int32_t value = 0;  // pose of the last step
  int32_t lastStep = -1;
  float blend = 0.0f;  // share of the next pose
  int32_t weightMode = kFaceWeightNormal;
  bool keepWeightMode = false;
  bool interpolate = false;
  bool ended = false;
  std::function<float()> randomInterval;
  // Resolves a bracket command; false refuses it (it is tried again at the next step).
  std::function<bool(const char*)> handler;

  // The initial values, both callables dropped.
  void Reset() { *this = FacePlayer(); }
};

// A random wait in [4, 6) seconds from the shared hash draw.
float FaceRandomInterval();

// The base-36 value of a pose character ("0"-"9", "A"-"Z"); -1 for any other.
int32_t FacePoseValue(char c);

// The clock of a part's steps over one frame of dt, its speed scaled by `lipFactor`: a pending
// wait runs down first (and the frame ends there); then the scaled time advances and true means a
// new 0.1 s step is due (its number kept in `lastStep`), at most one per frame.
bool AdvanceFacePlayer(FacePlayer& player, float dt, float lipFactor);

}  // namespace tenvo::chara
