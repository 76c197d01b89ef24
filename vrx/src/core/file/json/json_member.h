// Typed reads of object members for the readers of stored documents (text or binary): a member
// of another type than the reader expects reads as missing, so a wrong-typed value in a file
// takes the reader's default instead of a 0 that happens to pass.
#pragma once

#include <cstdint>

#include "core/file/json/json_impl.h"

namespace vrx {

// Whether a value of that type is a number: a binary document's double, a text document's int
// or float.
bool IsJSONNumberType(uint8_t type);

// The member `key` of `object` when it holds `type` (kJSONTypeNumber stands for every number
// type); a handle that is not valid otherwise.
JSON FindJSONMember(const JSON& object, const char* key, uint8_t type);

// The member as the type, or `fallback` when it is missing or of another type. An int read from a
// fractional number is truncated and held to the int range.
float ReadJSONFloat(const JSON& object, const char* key, float fallback);
int32_t ReadJSONInt(const JSON& object, const char* key, int32_t fallback);
bool ReadJSONBool(const JSON& object, const char* key, bool fallback);
// The member's text, or null when it is missing or not a string.
const char* ReadJSONString(const JSON& object, const char* key);

}  // namespace vrx
