// Helpers shared by the UI's layout readers and writers (items, layouts, clips): members looked up
// by key, numbers that fall back when a member is missing or not a number, strings, and objects of
// three floats.
#pragma once

#include <cstdint>

#include "core/file/json/json_impl.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {

// The member `key` of `node`; a handle that is not valid when there is none.
JSON FindMember(const JSON& node, const char* key);
// The member as a float or an int, or `fallback` when it is missing or holds no number.
float ReadNumber(const JSON& node, const char* key, float fallback);
int32_t ReadInteger(const JSON& node, const char* key, int32_t fallback);
// The member's text, or null when it is missing or not a string.
const char* ReadText(const JSON& node, const char* key);
// An array member's element count, or 0 when the member is missing or not an array.
uint32_t ReadArrayCount(const JSON& node, const char* key, JSON* array);
// An object of three floats with the member names a, b, c ({x, y, z} or {r, g, b}); a missing
// member reads as 0.
vmath::Vector3 ReadTriple(const JSON& object, const char* a, const char* b, const char* c);
void WriteTriple(JSONImpl& writer, const char* key, const vmath::Vector3& value, const char* a, const char* b,
                 const char* c);

}  // namespace vrx::ui
