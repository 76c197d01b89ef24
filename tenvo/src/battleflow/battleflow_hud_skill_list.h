// The rules of the battle HUD's skill selection list (crafts, S-crafts, arts, items) that decide
// how a row looks and where the cursor goes: the arc the rows lie on, the cost and grey states
// from the usability answer, the weakness mark and the arts list's jump between element groups.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::battle::skill_list {

inline constexpr int32_t kRowCount = 4;
inline constexpr float kRowPitch = 70.0f;
inline constexpr float kArcWidth = 40.0f;
inline constexpr uint32_t kDamagingSkill = 0x20;
inline constexpr int32_t kElementCount = 7;
inline constexpr int32_t kNoElement = -1;  // a row without a skill

// The usability answers of the HUD's skill check the rows show.
inline constexpr int32_t kUsable = 0;
inline constexpr int32_t kShortOfCost = 1;  // missing skill, too little EP or CP
inline constexpr int32_t kSealed = 3;

// The x of a row `y` pixels below the view centre (negative: above): left of the ring below it,
// right above it, on an arc.
float RowX(float y);

// A row's look from the usability answer: the cost number red only when the cost cannot be paid,
// the row grey for any answer but usable.
struct RowLook {
  bool costRed = false;
  bool grey = false;
};
RowLook LookOf(int32_t usable);
inline const vmath::Vector3 kCostRed{1.0f, 0.019608f, 0.019608f};
inline constexpr float kGreyRow = 0.7f;
inline constexpr float kGreyRowAlpha = 0.5f;

// Whether a skill of this type and element (1-7) hits a target of these seven resistance
// percentages (element 1 first) for more than normal damage.
bool IsWeak(uint32_t skillType, int32_t element, const uint16_t resistances[kElementCount]);
// The weakness mark's colour for a resistance above 100.
vmath::Vector3 WeakColor(uint16_t resistance);

// The cursor step of a jump to the next (+1) or back to the current or previous (-1) element
// group of rows whose elements are given (kNoElement: no skill), from the cursor row. 0 when
// nothing moves, and when the step would wrap past the list's end on a held key.
int32_t ElementGroupStep(const int32_t* elements, int32_t count, int32_t cursor, int32_t direction, bool freshPress);

}  // namespace tenvo::battle::skill_list
