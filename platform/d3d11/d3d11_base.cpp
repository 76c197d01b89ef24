/*
 * Reports each object's creation and destruction to the Environment by kind, and answers interface
 * queries through an overridable lookup.
 */
#include "platform/d3d11/d3d11_base.h"

#include "platform/d3d11/d3d11_environment.h"

namespace plat::d3d11 {
namespace {

std::atomic<uint64_t> g_nextSerial{1};

}  // namespace

Object::Object(ObjectKind kind) : kind_(kind), serial_(g_nextSerial.fetch_add(1)) {
  Environment::Get().OnObjectCreated(kind);
}

Object::~Object() { Environment::Get().OnObjectDestroyed(kind_); }

void Object::Destroy() { delete this; }

Result Object::QueryInterface(InterfaceId id, void** out) {
  if (out == nullptr) return kErrorInvalidArg;
  *out = FindInterface(id);
  if (*out == nullptr) return kErrorNoInterface;
  // The caller owns this reference and must Release it; a failed query leaves the count unchanged.
  AddRef();
  return kOk;
}

void* Object::FindInterface(InterfaceId) { return nullptr; }

}  // namespace plat::d3d11
