/*
 * Finds a member by key and passes it on only when its stored type fits; the typed readers share
 * that lookup, then ask the member's impl for the value or give back the fallback, null for
 * strings. Both number readers ask for kJSONTypeNumber, so an int member can be read as a float
 * and a fractional one as an int.
 */
#include "core/file/json/json_member.h"

#include <cmath>

namespace vrx {

bool IsJSONNumberType(uint8_t type) {
  return type == kJSONTypeNumber || type == kJSONTypeFloat || type == kJSONTypeInt;
}

JSON FindJSONMember(const JSON& object, const char* key, uint8_t type) {
  if (object.impl == nullptr || key == nullptr) return JSON{};
  const JSON member = object.impl->Find(object, key);
  if (!member.IsValid()) return JSON{};
  const uint8_t found = member.impl->GetType(member);
  const bool matches = type == kJSONTypeNumber ? IsJSONNumberType(found) : found == type;
  return matches ? member : JSON{};
}

float ReadJSONFloat(const JSON& object, const char* key, float fallback) {
  const JSON member = FindJSONMember(object, key, kJSONTypeNumber);
  return member.IsValid() ? member.impl->GetFloat(member) : fallback;
}

int32_t ReadJSONInt(const JSON& object, const char* key, int32_t fallback) {
  const JSON member = FindJSONMember(object, key, kJSONTypeNumber);
  if (!member.IsValid()) return fallback;
  // A text document keeps fractional numbers as floats, whose int reading is 0.
  if (member.impl->GetType(member) != kJSONTypeFloat) return member.impl->GetInt(member);
  const float value = std::trunc(member.impl->GetFloat(member));
  // Written as a negated test so that NaN lands here too and gives 0, being unequal to itself.
  if (!(value > -2147483648.0f)) return value == value ? INT32_MIN : 0;
  // 2147483648 is the first float above the range: 3e9 gives INT32_MAX, -2.7 was truncated to -2.
  return value < 2147483648.0f ? static_cast<int32_t>(value) : INT32_MAX;
}

bool ReadJSONBool(const JSON& object, const char* key, bool fallback) {
  const JSON member = FindJSONMember(object, key, kJSONTypeBool);
  return member.IsValid() ? member.impl->GetBool(member) : fallback;
}

const char* ReadJSONString(const JSON& object, const char* key) {
  const JSON member = FindJSONMember(object, key, kJSONTypeString);
  return member.IsValid() ? member.impl->GetString(member) : nullptr;
}

}  // namespace vrx
