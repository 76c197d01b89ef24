// The points where something touches the water this frame (the fishing float), kept by the scene
// renderer for the water's surface: a fixed pool of contact records with a free list, the frame's
// contacts, and the water height the last contact set.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::graphics {

class WaterContacts {
 public:
  static constexpr uint32_t kCapacity = 16;
  struct Contact {
    vmath::Vector3 position{0.0f, 0.0f, 0.0f};
    uint32_t flag = 0;
  };

  WaterContacts();

  // Registers a contact at `position` in frame `frame` and answers the water height. A new frame
  // gives the previous frame's records back first; after more than one frame without a contact the
  // height starts again from this contact's. A full pool keeps the height and registers nothing.
  float Add(const vmath::Vector3& position, uint64_t frame);

  uint32_t GetContactCount() const { return contactCount_; }
  const Contact& GetContact(uint32_t index) const { return pool_[contacts_[index]]; }
  float GetWaterHeight() const { return waterHeight_; }

 private:
  Contact pool_[kCapacity];
  uint8_t freeList_[kCapacity];
  uint32_t freeCount_ = kCapacity;
  uint8_t contacts_[kCapacity];
  uint32_t contactCount_ = 0;
  uint64_t lastFrame_ = 0;
  bool any_ = false;
  float waterHeight_ = 0.0f;
};

}  // namespace tenvo::graphics
