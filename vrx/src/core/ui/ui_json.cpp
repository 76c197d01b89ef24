/*
 * Lets layout code read optional JSON members without testing each step. The single-value readers
 * look a member up, test its type and only then fetch the value, giving the caller's fallback or
 * null otherwise; ReadTriple and WriteTriple treat a vector as an object of three named floats.
 */
#include "core/ui/ui_json.h"

namespace vrx::ui {
namespace {

bool HoldsNumber(const JSON& value) {
  const uint8_t type = value.impl->GetType(value);
  return type == kJSONTypeNumber || type == kJSONTypeFloat || type == kJSONTypeInt;
}

}  // namespace

JSON FindMember(const JSON& node, const char* key) {
  // Find is called through impl, so an empty handle has to be answered here, with another empty
  // handle.
  if (node.impl == nullptr) return JSON{};
  return node.impl->Find(node, key);
}

float ReadNumber(const JSON& node, const char* key, float fallback) {
  const JSON value = FindMember(node, key);
  return value.IsValid() && HoldsNumber(value) ? value.impl->GetFloat(value) : fallback;
}

int32_t ReadInteger(const JSON& node, const char* key, int32_t fallback) {
  const JSON value = FindMember(node, key);
  return value.IsValid() && HoldsNumber(value) ? value.impl->GetInt(value) : fallback;
}

const char* ReadText(const JSON& node, const char* key) {
  const JSON value = FindMember(node, key);
  if (!value.IsValid() || value.impl->GetType(value) != kJSONTypeString) return nullptr;
  return value.impl->GetString(value);
}

uint32_t ReadArrayCount(const JSON& node, const char* key, JSON* array) {
  const JSON value = FindMember(node, key);
  // Stored before the type test: the caller's handle is overwritten even when the count is 0, so
  // the count decides whether it may be used as an array.
  if (array != nullptr) *array = value;
  if (!value.IsValid() || value.impl->GetType(value) != kJSONTypeArray) return 0;
  return value.impl->GetCount(value);
}

vmath::Vector3 ReadTriple(const JSON& object, const char* a, const char* b, const char* c) {
  return vmath::Vector3(JSON::GetFloat(object, a, 0.0f), JSON::GetFloat(object, b, 0.0f),
                        JSON::GetFloat(object, c, 0.0f));
}

void WriteTriple(JSONImpl& writer, const char* key, const vmath::Vector3& value, const char* a, const char* b,
                 const char* c) {
  writer.BeginObject(key);
  writer.WriteFloat(a, value.x);
  writer.WriteFloat(b, value.y);
  writer.WriteFloat(c, value.z);
  writer.EndObject();
}

}  // namespace vrx::ui
