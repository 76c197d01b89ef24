/*
 * Tells one shared listener of each adapter's destruction and reads an icon's position from its
 * owner's world matrix; the listener runs from the base destructor, when the derived part is
 * already gone, so it may not ask for the icon.
 */
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"

#include "core/scene/scene_actor.h"

namespace tenvo::minimap {
namespace {

IconAdapter::DestroyedListener destroyedListener = nullptr;
void* destroyedContext = nullptr;

}  // namespace

IconAdapter::~IconAdapter() {
  if (destroyedListener != nullptr) destroyedListener(destroyedContext, this);
}

void IconAdapter::SetDestroyedListener(DestroyedListener listener, void* context) {
  destroyedListener = listener;
  destroyedContext = context;
}

void* IconAdapter::GetDestroyedListenerContext() { return destroyedContext; }

vmath::Vector3 IconAdapter::GetPosition() const {
  return owner_ != nullptr ? owner_->GetTransform()->worldMatrix.GetTranslation() : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace tenvo::minimap
