#include "core/file/json/json_impl.h"

namespace vrx {
namespace {

// The member, or a handle that is not valid when the object has no document or no such member.
JSON FindMember(const JSON& object, const char* key) {
  if (object.impl == nullptr) return JSON{};
  return object.impl->Find(object, key);
}

}  // namespace

bool JSON::IsValid() const { return impl != nullptr && impl->IsValid(*this); }

bool JSON::GetBool(const JSON& object, const char* key, bool fallback) {
  const JSON member = FindMember(object, key);
  return member.IsValid() ? member.impl->GetBool(member) : fallback;
}

int32_t JSON::GetInt(const JSON& object, const char* key, int32_t fallback) {
  const JSON member = FindMember(object, key);
  return member.IsValid() ? member.impl->GetInt(member) : fallback;
}

float JSON::GetFloat(const JSON& object, const char* key, float fallback) {
  const JSON member = FindMember(object, key);
  return member.IsValid() ? member.impl->GetFloat(member) : fallback;
}

void DestroyJSON(JSONImpl*& document) {
  if (document == nullptr) return;
  document->Clear();
  delete document;
  document = nullptr;
}

}  // namespace vrx
