// The water-contact list: the height a contact sets after a gap, the frame's records given back
// at the next frame, and a full pool that registers nothing more.
#include <gtest/gtest.h>

#include "graphics/scene/graphics_water_contacts.h"

namespace {

using tenvo::graphics::WaterContacts;

TEST(WaterContactsTest, TheHeightFollowsAContactAfterAGapAndTheRecordsComeBackEachFrame) {
  WaterContacts contacts;
  EXPECT_EQ(contacts.Add(vmath::Vector3(1.0f, 2.0f, 3.0f), 10), 2.0f);
  EXPECT_EQ(contacts.Add(vmath::Vector3(0.0f, 5.0f, 0.0f), 10), 2.0f);
  EXPECT_EQ(contacts.GetContactCount(), 2u);
  // The next frame keeps the height and holds only its own contact.
  EXPECT_EQ(contacts.Add(vmath::Vector3(0.0f, 7.0f, 0.0f), 11), 2.0f);
  EXPECT_EQ(contacts.GetContactCount(), 1u);
  EXPECT_EQ(contacts.GetContact(0).position.y, 7.0f);
  EXPECT_EQ(contacts.GetContact(0).flag, 0u);
  // More than one frame without a contact: the height starts again from the new one.
  EXPECT_EQ(contacts.Add(vmath::Vector3(0.0f, 4.0f, 0.0f), 13), 4.0f);
  for (uint32_t i = 1; i < WaterContacts::kCapacity + 4; ++i) contacts.Add(vmath::Vector3(0.0f, 9.0f, 0.0f), 13);
  EXPECT_EQ(contacts.GetContactCount(), WaterContacts::kCapacity);
  EXPECT_EQ(contacts.GetWaterHeight(), 4.0f);
  contacts.Add(vmath::Vector3(0.0f, 1.0f, 0.0f), 14);
  EXPECT_EQ(contacts.GetContactCount(), 1u);
}

}  // namespace
