// The interface through which the minimap asks a field actor (an event box, a look point, a map
// object) which icon it shows and where. The actor owns its adapter; the minimap only points at
// it, and is told when an adapter goes. It sits below both the field and the minimap, which sits
// above the field.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
}

namespace tenvo::minimap {

class IconAdapter {
 public:
  // Icon ids the adapters answer.
  static constexpr int32_t kIconNone = 0;
  static constexpr int32_t kIconNoMarker = -1;
  static constexpr int32_t kIconMapExit = 415;

  explicit IconAdapter(vrx::Actor* owner) : owner_(owner) {}
  IconAdapter(const IconAdapter&) = delete;
  IconAdapter& operator=(const IconAdapter&) = delete;
  // Tells the destroyed-listener, so that no marker keeps the adapter.
  virtual ~IconAdapter();

  // The icon shown now: 0 none, -1 no marker at all.
  virtual int32_t GetIconId() const = 0;
  // The owning actor's world position (the translation of its world matrix).
  virtual vmath::Vector3 GetPosition() const;

  vrx::Actor* GetOwner() const { return owner_; }

  // The one listener told of every adapter's destruction (the minimap manager); null for none.
  using DestroyedListener = void (*)(void* context, const IconAdapter* adapter);
  static void SetDestroyedListener(DestroyedListener listener, void* context);
  static void* GetDestroyedListenerContext();

 private:
  vrx::Actor* owner_;
};

}  // namespace tenvo::minimap
