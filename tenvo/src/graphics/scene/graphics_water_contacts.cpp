/*
 * Lends pool slots to the frame's water contacts from a stack of free indices and takes them back
 * when another frame's first contact arrives.
 */
#include "graphics/scene/graphics_water_contacts.h"

namespace tenvo::graphics {

WaterContacts::WaterContacts() {
  // Filled backwards so that the stack's top yields slot 0 first, then 1, up to 15.
  for (uint32_t i = 0; i < kCapacity; ++i) freeList_[i] = static_cast<uint8_t>(kCapacity - 1 - i);
}

float WaterContacts::Add(const vmath::Vector3& position, uint64_t frame) {
  if (any_ && frame != lastFrame_) {
    for (uint32_t i = 0; i < contactCount_; ++i) freeList_[freeCount_++] = contacts_[i];
    contactCount_ = 0;
  }
  if (freeCount_ == 0) return waterHeight_;
  if (!any_ || frame > lastFrame_ + 1) waterHeight_ = position.y;
  const uint8_t index = freeList_[--freeCount_];
  pool_[index].position = position;
  pool_[index].flag = 0;
  contacts_[contactCount_++] = index;
  lastFrame_ = frame;
  any_ = true;
  return waterHeight_;
}

}  // namespace tenvo::graphics
