// The battle script commands' services of the battle flow: the slot layouts with which the
// scripts arrange charas, and the share of a value that a party member keeps when its maximum
// changes.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

// The battle flow's answer to the chara-based target codes (FlowLink::resolveTarget) for the
// battle chara of `relative` (see ScriptCommand::ResolveTarget); `position` and `rotation` may be
// null. False without the battle chara (0xFFF0, 0xFFE8, 0xFFE5 and 0xFFD1: true), without targets
// or an enemy, without a position output for 0xFFE9, without a brave partner for 0xFFCE, or for
// another code.
bool ResolveCharaTarget(uint32_t code, const chara::Actor* relative, vmath::Vector3* position, vmath::Quat* rotation);

// Bits of the arrangement flags: the base angle is the negated angle; every chara faces the angle;
// positions drop onto the ground; one slot more is laid out and stays free, the base turned by
// half a turn.
inline constexpr uint32_t kArrangeNegateAngle = 0x1;
inline constexpr uint32_t kArrangeFaceAngle = 0x2;
inline constexpr uint32_t kArrangeToGround = 0x4;
inline constexpr uint32_t kArrangeFreeSlot = 0x8;

// The positions of `count` charas in a formation around `centre` (angle in radians): 0 one at the
// centre and the rest on a ring of radius `spacing`, 1 and 2 all on the ring (2 is then moved to
// reachable spots by the caller), 3 a line across through the middle outwards, 4 a line along,
// both turned by the angle. Writes `count` positions into `out`; false for another formation.
bool ArrangeSlots(int32_t formation, uint32_t count, const vmath::Vector3& centre, float spacing, uint32_t flags,
                  float angle, vmath::Vector3* out);

// `value` of `recordedMax` carried over to `currentMax`, exact in 64 bits: at least 1 when the
// value was above 0, 0 when the recorded maximum was 0.
int32_t CarryRatio(int32_t value, int32_t recordedMax, int32_t currentMax);

}  // namespace tenvo::battle
