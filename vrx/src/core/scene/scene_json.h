// The placement keys that actors and child-scene nodes share in scene documents: "translation",
// "rotation" (degrees in the document, radians in memory) and "scale", each an object
// {"x", "y", "z"}.
#pragma once

#include <cstdint>

#include "core/math/vrx_transform.h"

namespace vrx {

struct JSON;
class JSONImpl;

// Reads the three objects into the transform: the translation into `position` and
// `previousPosition`, the rotation into `eulerAngles` and `rotation` (for `rotationOrder`, with
// `eulerValid` set) and the scale. A number missing from a present object reads 0; a missing
// "scale" object gives (1, 1, 1), so that nothing later divides by a zero axis.
void LoadSceneTransform(const JSON& object, Transform& transform);

// Writes the three objects: the rotation in degrees, from `eulerAngles` when `eulerValid`, else
// from `rotation`. False when the writer refused a value.
bool SaveSceneTransform(JSONImpl& writer, const Transform& transform);

// The member `key` of the JSON type `type` (kJSONTypeObject, kJSONTypeArray, ...) into `out`;
// false when it is missing or of another type.
bool FindSceneMember(const JSON& object, const char* key, uint8_t type, JSON* out);

// The string member `key`, or null when it is missing or not a string.
const char* FindSceneString(const JSON& object, const char* key);

}  // namespace vrx
