/*
 * Answers pad reads and motor calls from one in-memory table that the test hooks fill; every
 * function works on that same table, without a lock.
 */
#include "platform/pad/plat_pad.h"

namespace plat::pad {
namespace {

struct PadsState {
  bool connected[kMaxUsers] = {};
  PadState states[kMaxUsers];
  bool recording = false;
  std::vector<VibrationCall> log;
};

PadsState& Pads() {
  static PadsState pads;
  return pads;
}

}  // namespace

bool GetState(uint32_t user, PadState* out) {
  PadsState& pads = Pads();
  // The range test comes first because it guards the index: user 4 is turned away before
  // connected[4] is read. On false, *out keeps what it held.
  if (user >= kMaxUsers || !pads.connected[user] || out == nullptr) return false;
  *out = pads.states[user];
  return true;
}

bool SetState(uint32_t user, const Vibration& vibration) {
  PadsState& pads = Pads();
  if (pads.recording) pads.log.push_back(VibrationCall{user, vibration});
  return user < kMaxUsers && pads.connected[user];
}

void SetRecordingForTests(bool on) {
  PadsState& pads = Pads();
  pads.recording = on;
  // Assigning a new vector also gives up the storage of a long recording, whereas clear() would
  // keep its capacity.
  if (!on) pads.log = std::vector<VibrationCall>();
}

void SetConnectedForTests(uint32_t user, bool connected) {
  if (user < kMaxUsers) Pads().connected[user] = connected;
}

void SetStateForTests(uint32_t user, const PadState& state) {
  if (user >= kMaxUsers) return;
  Pads().states[user] = state;
  Pads().connected[user] = true;
}

std::vector<VibrationCall> GetVibrationLogForTests() { return Pads().log; }

void ClearVibrationLogForTests() { Pads().log.clear(); }

void ResetPadsForTests() { Pads() = PadsState(); }

}  // namespace plat::pad
