#include "chara/body/chara_face_player.h"

#include <cstdint>

#include "chara/body/chara_face_controller.h"
#include "core/math/vrx_random.h"

namespace tenvo::chara {
namespace {

// A directive's letter must come within this many characters of its "#".
constexpr int32_t kDirectiveScan = 16;
constexpr int32_t kDirectiveDigits = 15;
// A bracket command hands at most this many characters to the handler.
constexpr int32_t kBracketTextMax = 16;
// The character of a bracket command that names the pose it leaves.
constexpr int32_t kBracketPoseIndex = 5;

int32_t ClampToInt(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// Hands the bracket command at `open` (its "[") to the handler. Accepted: the text restarts with
// the command's pose. Refused: the reader stays on the "[" to try again at the next step.
void RunBracketCommand(const char* text, int32_t open, FacePlayer& player) {
  char command[kBracketTextMax + 1];
  int32_t length = 0;
  for (int32_t at = open + 1; text[at] != '\0' && text[at] != ']' && length < kBracketTextMax; ++at) {
    command[length++] = text[at];
  }
  command[length] = '\0';
  player.time = 0.0f;
  // The handler may set a new command, which resets this player and drops the handler itself:
  // it runs from a copy, and the player is read again afterwards.
  std::function<bool(const char*)> handler = player.handler;
  const int32_t weightMode = player.weightMode;
  if (length == 0 || !handler || !handler(command)) {
    player.position = open;
    return;
  }
  player.interpolate = true;
  player.weightMode = weightMode;
  const int32_t pose = length > kBracketPoseIndex ? FacePoseValue(command[kBracketPoseIndex]) : 0;
  player.value = pose < 0 ? 0 : pose;
  player.position = 0;
  player.time = 0.0f;
}

}  // namespace

float FaceRandomInterval() { return 2.0f * vrx::HashRandom() + 4.0f; }

int32_t FacePoseValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

bool AdvanceFacePlayer(FacePlayer& player, float dt, float lipFactor) {
  if (player.wait > 0.0f) {
    player.wait = player.wait - dt > 0.0f ? player.wait - dt : 0.0f;
    return false;
  }
  player.time += dt * player.speed * lipFactor;
  const float steps = player.time / kFaceStepTime;
  // A step number beyond the int range (a huge speed or time) stays at the last one.
  const int32_t step = steps < static_cast<float>(INT32_MAX) ? static_cast<int32_t>(steps) : INT32_MAX;
  if (step == player.lastStep) return false;
  player.lastStep = step;
  return true;
}

void FaceController::PartController::Step(const char* text, FacePlayer& player) {
  if (text == nullptr) {
    player.ended = true;
    return;
  }
  // A position beyond this text's end (left by a longer text) reads as its end.
  // A negative one too.
  const int32_t reach = player.position < 0 ? INT32_MAX : player.position;
  int32_t length = 0;
  while (length < reach && text[length] != '\0') ++length;
  if (player.position < 0 || player.position > length) player.position = length;

  for (;;) {
    const char c = text[player.position];
    if (c == '\0') {
      player.ended = true;
      return;
    }
    if (c == '[') {
      RunBracketCommand(text, player.position, player);
      return;
    }
    const int32_t pose = FacePoseValue(c);
    if (pose >= 0) {
      ++player.position;
      player.value = pose;
      player.interpolate = true;
      player.blend = 0.0f;
      if (text[player.position] == '+') {
        ++player.position;
        const char share = text[player.position];
        if (share != '\0') {
          player.blend = share >= '0' && share <= '9' ? static_cast<float>(share - '0') * 0.1f : 0.0f;
          ++player.position;
        }
      }
      if (text[player.position] == ',') {
        player.interpolate = false;
        ++player.position;
      }
      if (text[player.position] == '[') continue;
      return;
    }
    if (c != '#') {
      ++player.position;
      continue;
    }

    // A directive: digits form N up to its letter.
    ++player.position;
    int64_t number = 0;
    int32_t digits = 0;
    bool endsStep = false;
    bool found = false;
    for (int32_t scanned = 0; scanned < kDirectiveScan && !found; ++scanned) {
      const char d = text[player.position];
      if (d == '\0') {
        player.ended = true;
        return;
      }
      ++player.position;
      if (d >= '0' && d <= '9') {
        if (digits < kDirectiveDigits) {
          number = number * 10 + (d - '0');
          ++digits;
        }
        continue;
      }
      found = true;
      const int32_t n = ClampToInt(number);
      switch (d) {
        case 'x':
          endsStep = true;
          if (player.repeat < 2 || player.repeat > 2) {
            player.repeat = player.repeat < 2 ? n : player.repeat - 1;
            player.position = 0;
            player.time = 0.0f;
          }
          break;
        case 'w':
          endsStep = true;
          player.wait = static_cast<float>(number) * 0.01f;
          break;
        case 'r':
          endsStep = true;
          player.wait = player.randomInterval ? player.randomInterval() : 1.0f;
          break;
        case 's':
          player.speed = static_cast<float>(number) * 0.01f;
          break;
        case 'e':
          player.eyeWeight = static_cast<float>(number) * 0.01f;
          break;
        case 'c':
          player.weightMode = n;
          player.keepWeightMode = false;
          break;
        case 'C':
          player.keepWeightMode = number != 0;
          break;
        default:
          found = false;  // any other character is skipped
          break;
      }
    }
    if (!found) {
      // No letter within reach: one more character goes and reading goes on.
      if (text[player.position] == '\0') {
        player.ended = true;
        return;
      }
      ++player.position;
      continue;
    }
    if (endsStep && text[player.position] != '[') return;
  }
}

}  // namespace tenvo::chara
