/*
 * Converts a placement between a JSON object and a Transform, and looks up members by key and
 * type. Loading derives the quaternion from the Euler angles just read, so both forms agree;
 * saving prefers the Euler angles and falls back to the quaternion when they are not valid. The
 * write calls' result codes are OR-ed together, so one refusal shows in the result while the
 * remaining values are still attempted.
 */
#include "core/scene/scene_json.h"

#include "core/file/json/json_impl.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

bool FindObject(const JSON& object, const char* key, JSON* out) {
  return FindSceneMember(object, key, kJSONTypeObject, out);
}

vmath::Vector3 ReadVector(const JSON& vector) {
  return vmath::Vector3(JSON::GetFloat(vector, "x", 0.0f), JSON::GetFloat(vector, "y", 0.0f),
                        JSON::GetFloat(vector, "z", 0.0f));
}

int32_t WriteVector(JSONImpl& writer, const char* key, const vmath::Vector3& value) {
  int32_t failed = writer.BeginObject(key);
  failed |= writer.WriteFloat("x", value.x);
  failed |= writer.WriteFloat("y", value.y);
  failed |= writer.WriteFloat("z", value.z);
  return failed | writer.EndObject();
}

// Degrees and radians convert in double precision: the float constants' product is not 1 closely
// enough, so a scene saved and loaded again would drift its rotations by a few ulps each time.
// In double, one conversion each way settles: a value saved once saves the same ever after.
constexpr double kDegreesPerRadian = 57.295779513082320876798;

vmath::Vector3 ToRadians(const vmath::Vector3& degrees) {
  return vmath::Vector3(static_cast<float>(degrees.x / kDegreesPerRadian), static_cast<float>(degrees.y / kDegreesPerRadian),
                        static_cast<float>(degrees.z / kDegreesPerRadian));
}

vmath::Vector3 ToDegrees(const vmath::Vector3& radians) {
  return vmath::Vector3(static_cast<float>(radians.x * kDegreesPerRadian), static_cast<float>(radians.y * kDegreesPerRadian),
                        static_cast<float>(radians.z * kDegreesPerRadian));
}

}  // namespace

void LoadSceneTransform(const JSON& object, Transform& transform) {
  JSON member;
  const vmath::Vector3 position = FindObject(object, "translation", &member) ? ReadVector(member) : vmath::Vector3(0.0f);
  transform.position = position;
  // Both positions start equal, so that the load itself does not look like a movement between
  // them.
  transform.previousPosition = position;
  const vmath::Vector3 degrees = FindObject(object, "rotation", &member) ? ReadVector(member) : vmath::Vector3(0.0f);
  transform.eulerAngles = ToRadians(degrees);
  // The rotation order is not read from the document, so a caller that wants another order has to
  // set it before loading.
  transform.rotation = MakeQuaternionFromEuler(transform.eulerAngles, transform.rotationOrder);
  transform.eulerValid = true;
  transform.scale = FindObject(object, "scale", &member) ? ReadVector(member) : vmath::Vector3(1.0f);
}

bool SaveSceneTransform(JSONImpl& writer, const Transform& transform) {
  const vmath::Vector3 radians = transform.eulerValid
                                     ? transform.eulerAngles
                                     : math::QuaternionToEuler(transform.rotation, transform.rotationOrder);
  int32_t failed = WriteVector(writer, "translation", transform.position);
  failed |= WriteVector(writer, "rotation", ToDegrees(radians));
  failed |= WriteVector(writer, "scale", transform.scale);
  return failed == 0;
}

bool FindSceneMember(const JSON& object, const char* key, uint8_t type, JSON* out) {
  if (object.impl == nullptr) return false;
  *out = object.impl->Find(object, key);
  // `out` is already written when these checks run, so its content counts just when the result is
  // true.
  return out->impl != nullptr && out->impl->IsValid(*out) && out->impl->GetType(*out) == type;
}

// An empty string is not turned into null here; a caller that treats it as missing has to test for
// it.
const char* FindSceneString(const JSON& object, const char* key) {
  if (object.impl == nullptr) return nullptr;
  const JSON member = object.impl->Find(object, key);
  if (!object.impl->IsValid(member) || object.impl->GetType(member) != kJSONTypeString) return nullptr;
  return object.impl->GetString(member);
}

}  // namespace vrx
