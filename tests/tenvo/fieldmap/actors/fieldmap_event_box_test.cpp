// The event box's volume: its shape, its placement under the actor's transform, and which points
// count as inside.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl_text.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "support/output_capture.h"

namespace fieldmap_event_box_test {
namespace {

using tenvo::fieldmap::EventBox;

// A box at (10, 0, 0), scaled 2 x 4 x 2, turned 90 degrees about Y.
void Place(EventBox* box, int32_t shape, uint32_t event_type) {
  // The collider is created last, once shape, type and transform are in place. The type matters as
  // much as the shape, because kTypeLinked shifts the volume so that it starts at the origin
  // instead of being centred on it.
  box->shapeType = shape;
  box->event_type = event_type;
  vrx::Transform* transform = box->GetTransform();
  transform->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  transform->scale = vmath::Vector3(2.0f, 4.0f, 2.0f);
  // X and Z have equal scale, so a quarter turn maps the footprint onto itself. The world extents
  // stay x 9 to 11, y -2 to 2 and z -1 to 1 for a centred unit shape.
  transform->rotation = vmath::Quat::RotationY(1.5707964f);
  box->CreateCollider();
}

TEST(FieldEventBoxVolume, ShapesContainTheirPointsUnderTheTransform) {
  struct Case {
    int32_t shape;
    uint32_t event_type;
    vmath::Vector3 point;
    bool inside;
  };
  // A unit shape reaches 0.5 from its centre, so scale 2 gives 1.0 sideways and scale 4 gives 2.0
  // up. The cylinder's radius is therefore 1.0: an offset of (0.6, 0.6) lies about 0.85 from the
  // axis and is inside, while (0.9, 0.9) lies about 1.27 away and is outside, though the box would
  // contain it.
  const Case cases[] = {
      {EventBox::kShapeBox, EventBox::kTypeOther, {10.0f, 0.0f, 0.0f}, true},
      {EventBox::kShapeBox, EventBox::kTypeOther, {10.9f, 1.9f, 0.9f}, true},   // the scaled corner
      {EventBox::kShapeBox, EventBox::kTypeOther, {10.0f, 2.1f, 0.0f}, false},  // above
      {EventBox::kShapeBox, EventBox::kTypeOther, {11.1f, 0.0f, 0.0f}, false},
      {EventBox::kShapeCylinder, EventBox::kTypeOther, {10.6f, 0.0f, 0.6f}, true},
      {EventBox::kShapeCylinder, EventBox::kTypeOther, {10.9f, 0.0f, 0.9f}, false},  // outside the round
      // A ladder stands on its origin: local Y from 0 to 1, so 0 to 4 here.
      {EventBox::kShapeBox, EventBox::kTypeLinked, {10.0f, 3.9f, 0.0f}, true},
      {EventBox::kShapeBox, EventBox::kTypeLinked, {10.0f, -0.1f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    EventBox box;
    Place(&box, c.shape, c.event_type);
    // A fatal check, because the next lines dereference the collider.
    ASSERT_NE(box.collider, nullptr);
    EXPECT_EQ(box.collider->owner, &box);
    EXPECT_EQ(box.collider->group, 0xFFFFFFFFu);
    EXPECT_EQ(box.ContainsPoint(c.point), c.inside)
        << c.shape << " " << c.event_type << " " << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(FieldEventBoxVolume, OnlyAShownLiveBoxContainsPoints) {
  const vmath::Vector3 centre(10.0f, 0.0f, 0.0f);
  EventBox box;
  Place(&box, EventBox::kShapeBox, EventBox::kTypeOther);
  ASSERT_TRUE(box.ContainsPoint(centre));
  // One condition is broken at a time and restored before the next, so every refusal has a single
  // cause.
  box.SetLive(false);
  EXPECT_FALSE(box.ContainsPoint(centre));
  box.SetLive(true);
  box.SetHidden(1);
  EXPECT_FALSE(box.ContainsPoint(centre));
  box.SetHidden(0);
  box.ChangeFlags(vrx::kActorNoUpdate, 0);
  EXPECT_FALSE(box.ContainsPoint(centre));
  // The first argument sets flags and the second clears them. This clears the no-update flag but
  // takes kActorUpdate away too, so the box must have the one set and the other clear to contain a
  // point.
  box.ChangeFlags(0, vrx::kActorNoUpdate | vrx::kActorUpdate);
  EXPECT_FALSE(box.ContainsPoint(centre));
}

TEST(FieldEventBoxVolume, AnUnknownShapeLeavesTheBoxInert) {
  test::OutputCapture capture;
  EventBox box;
  box.SetName("odd");
  // A valid shape comes first so that a collider exists. The second Place must then drop it, not
  // merely fail to make one.
  Place(&box, EventBox::kShapeBox, EventBox::kTypeOther);
  box.flag = EventBox::kFlagStaticWall;
  Place(&box, 2, EventBox::kTypeOther);
  EXPECT_EQ(box.collider, nullptr);
  // The static wall flag is still set here, so the answer has to come from the absent collider.
  EXPECT_FALSE(box.IsColliderMain());
  // Must tolerate a null collider; the call is here to show that it does not crash.
  box.ApplyFlags();
  EXPECT_FALSE(box.ContainsPoint(vmath::Vector3(10.0f, 0.0f, 0.0f)));
  EXPECT_NE(capture.Debugger().find("fieldmap: event box odd has shape 2; it stays inert"), std::string::npos);
}

// A scene description of one box, written by `fill` into an object.
class Described {
 public:
  // Non-fatal checks are used because gtest's ASSERT macros return from the function and cannot
  // stand in a constructor. The name is written before `fill` runs, so every description is called
  // "box", which the log message of the misfit exits relies on.
  explicit Described(const std::function<void(vrx::JSONImpl&)>& fill) {
    EXPECT_EQ(document_.BeginObject(nullptr), 0);
    document_.WriteString("name", "box");
    fill(document_);
    EXPECT_EQ(document_.EndObject(), 0);
  }
  // The handle points into document_, so it must not outlive this object.
  vrx::JSON Root() { return vrx::JSON{&document_, reinterpret_cast<uint64_t>(document_.GetRoot())}; }

 private:
  vrx::JSONImplText document_;
};

// Loads the description into a fresh box, saves it and loads the saved keys into a second box.
void RoundTrip(Described& described, EventBox* loaded, EventBox* reloaded, vrx::JSONImplText* saved) {
  // A fatal failure returns from this helper alone, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE. `saved` belongs to the caller and stays readable afterwards, so the
  // written keys can be inspected with Has.
  ASSERT_TRUE(loaded->Load(described.Root(), nullptr));
  ASSERT_EQ(saved->BeginObject(nullptr), 0);
  ASSERT_TRUE(loaded->Save(*saved));
  ASSERT_EQ(saved->EndObject(), 0);
  ASSERT_TRUE(reloaded->Load(vrx::JSON{saved, reinterpret_cast<uint64_t>(saved->GetRoot())}, nullptr));
}

// Tests presence, not value: a key written with an empty or zero value still counts as there.
bool Has(vrx::JSONImplText& document, const char* key) {
  const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
  return document.IsValid(document.Find(root, key));
}

TEST(FieldEventBoxKeys, AnExitRoundTripsItsKeysAndOnlyThose) {
  Described described([](vrx::JSONImpl& w) {
    w.WriteInt("shape_type", 1);
    w.WriteInt("event_type", 1);
    w.WriteInt("flag", 0x80);
    w.WriteString("entry_map", "m0102");
    w.WriteString("entry_name", "from_south");
    w.WriteInt("place", 7);
    w.WriteFloat("entry_x", 1.5f);
    w.WriteFloat("entry_y", -2.0f);
    w.WriteFloat("entry_z", 3.0f);
    w.WriteFloat("entry_r", 0.25f);
    w.WriteString("exec_scp", "OnExit");
    w.WriteInt("steps", 12);  // not a ladder: ignored
    w.WriteFloat("speed", 4.0f);
  });
  EventBox box;
  EventBox again;
  vrx::JSONImplText saved;
  ASSERT_NO_FATAL_FAILURE(RoundTrip(described, &box, &again, &saved));
  // Both boxes face the same expectations: the first proves what Load reads, the second that Save
  // wrote enough to rebuild it.
  for (const EventBox* b : {&box, &again}) {
    EXPECT_EQ(b->shapeType, EventBox::kShapeCylinder);
    EXPECT_EQ(b->event_type, EventBox::kTypeEntry);
    EXPECT_EQ(b->flag, EventBox::kFlagExitIcon);
    EXPECT_STREQ(b->exit.entry_map.CStr(), "m0102");
    EXPECT_STREQ(b->exit.entry_name.CStr(), "from_south");
    EXPECT_STREQ(b->exit.exec_scp.CStr(), "OnExit");
    EXPECT_EQ(b->exit.place, 7);
    // Exact comparison works because 1.5, -2, 3 and 0.25 have exact binary forms and must survive
    // the text unchanged.
    EXPECT_EQ(b->exit.entry_x, 1.5f);
    EXPECT_EQ(b->exit.entry_y, -2.0f);
    EXPECT_EQ(b->exit.entry_z, 3.0f);
    EXPECT_EQ(b->exit.entry_r, 0.25f);
    EXPECT_EQ(b->steps, 0);
    EXPECT_EQ(b->speed, 0.0f);
    EXPECT_EQ(b->iconAdapter.GetIconId(), 415);
    // Nobody called CreateCollider, so Load must have built the collider from the shape it read.
    ASSERT_NE(b->collider, nullptr);
    EXPECT_EQ(b->collider->kind, vrx::Collider::kKindCylinder);
  }
  EXPECT_TRUE(Has(saved, "exec_scp"));
  // "steps" and "speed" were in the input but belong to other types, so they must vanish on
  // saving. The other two were never given and must not appear as defaults.
  for (const char* key : {"steps", "attr", "speed", "entry_map_upper"}) EXPECT_FALSE(Has(saved, key)) << key;
}

TEST(FieldEventBoxKeys, LadderAndPushKeysRoundTripAndWrongTypesReadAsMissing) {
  Described ladder([](vrx::JSONImpl& w) {
    w.WriteInt("event_type", 2);
    w.WriteInt("flag", 0x200);
    w.WriteInt("steps", 9);
    w.WriteString("attr", "stone");  // wrong type: the default 50
    w.WriteString("entry_map_upper", "t01");
    w.WriteString("entry_upper", "top");
    w.WriteFloat("entry_camera_rot_upper", 1.0f);
    w.WriteString("entry_map_lower", "t02");
    w.WriteString("entry_lower", "bottom");
    w.WriteFloat("entry_camera_rot_lower", -1.0f);
    w.WriteString("entry_enter_cb", "OnEnter");
    w.WriteString("entry_map", "ignored");
  });
  EventBox box;
  EventBox again;
  vrx::JSONImplText saved;
  ASSERT_NO_FATAL_FAILURE(RoundTrip(ladder, &box, &again, &saved));
  for (const EventBox* b : {&box, &again}) {
    EXPECT_EQ(b->steps, 9);
    EXPECT_EQ(b->attr, 50);
    EXPECT_STREQ(b->entryMapUpper.CStr(), "t01");
    EXPECT_STREQ(b->entryUpper.CStr(), "top");
    EXPECT_EQ(b->entryCameraRotUpper, 1.0f);
    EXPECT_STREQ(b->entryMapLower.CStr(), "t02");
    EXPECT_STREQ(b->entryLower.CStr(), "bottom");
    EXPECT_EQ(b->entryCameraRotLower, -1.0f);
    EXPECT_STREQ(b->entryEnterCallback.CStr(), "OnEnter");
    EXPECT_STREQ(b->exit.entry_map.CStr(), "");
  }
  // Contrast this with "steps", which is written even at its default: an empty callback name
  // leaves no key at all.
  EXPECT_FALSE(Has(saved, "entry_exit_cb"));  // empty: left out
  EXPECT_FALSE(Has(saved, "entry_map"));

  // Without flag 0x200 the far ends are neither read nor written.
  Described near([](vrx::JSONImpl& w) {
    w.WriteInt("event_type", 2);
    w.WriteString("entry_map_upper", "t01");
  });
  EventBox plain;
  EventBox plainAgain;
  vrx::JSONImplText plainSaved;
  ASSERT_NO_FATAL_FAILURE(RoundTrip(near, &plain, &plainAgain, &plainSaved));
  EXPECT_STREQ(plain.entryMapUpper.CStr(), "");
  EXPECT_FALSE(Has(plainSaved, "entry_map_upper"));
  // The description never gave "steps", so the ladder writes its own numeric key regardless.
  EXPECT_TRUE(Has(plainSaved, "steps"));

  Described push([](vrx::JSONImpl& w) {
    w.WriteInt("event_type", 6);
    w.WriteFloat("speed", 2.5f);
  });
  EventBox pushBox;
  EventBox pushAgain;
  vrx::JSONImplText pushSaved;
  ASSERT_NO_FATAL_FAILURE(RoundTrip(push, &pushBox, &pushAgain, &pushSaved));
  // Checking the second box is enough, since the value reaches it by way of the first box's Load
  // and Save.
  EXPECT_EQ(pushAgain.speed, 2.5f);
  EXPECT_TRUE(pushAgain.IsColliderMain());
}

TEST(FieldEventBoxKeys, AMapScriptEventStartsDisabled) {
  Described described([](vrx::JSONImpl& w) { w.WriteInt("flag", 0x40); });
  EventBox box;
  ASSERT_TRUE(box.Load(described.Root(), nullptr));
  // The description holds just 0x40 and no event type, yet two flags come back: loading adds
  // kFlagNotLive by itself. SetLive(true) later lifts that, and the solid flag then makes the
  // collider count.
  EXPECT_EQ(box.flag, EventBox::kFlagSolid | EventBox::kFlagNotLive);
  EXPECT_FALSE(box.IsColliderMain());
  box.SetLive(true);
  EXPECT_TRUE(box.IsColliderMain());
}

TEST(FieldEventBoxKeys, AnExitWhoseNamesDoNotFitStaysInert) {
  struct Case {
    const char* key;
    std::string value;
  };
  // The first map name has 16 characters and is too long, while "../m01" is short and is refused
  // for its path characters. The other two names are 64 characters long.
  const Case cases[] = {
      {"entry_map", "a_map_name_of_16"},
      {"entry_map", "../m01"},
      {"entry_name", std::string(64, 'n')},
      {"exec_scp", std::string(64, 'f')},
  };
  for (const Case& c : cases) {
    test::OutputCapture capture;
    Described described([&c](vrx::JSONImpl& w) {
      w.WriteInt("event_type", 1);
      for (const char* key : {"entry_map", "entry_name"}) {
        // Writes valid values for the names not under test, so the bad one is the sole cause and
        // no key appears twice. Character 6 is 'm' in "entry_map" and 'n' in "entry_name", which
        // picks "m01" or "gate".
        if (std::string(key) != c.key) w.WriteString(key, key[6] == 'm' ? "m01" : "gate");
      }
      w.WriteString(c.key, c.value.c_str());
    });
    EventBox box;
    // A bad name does not fail the load; the box survives and one misfit clears all three exit
    // strings, including the valid ones.
    ASSERT_TRUE(box.Load(described.Root(), nullptr));
    EXPECT_STREQ(box.exit.entry_map.CStr(), "") << c.key;
    EXPECT_STREQ(box.exit.entry_name.CStr(), "") << c.key;
    EXPECT_STREQ(box.exit.exec_scp.CStr(), "") << c.key;
    const std::string message =
        std::string("fieldmap: event box box: ") + c.key + " \"" + c.value + "\" does not fit; the exit stays inert";
    EXPECT_NE(capture.Debugger().find(message), std::string::npos) << capture.Debugger();
  }
}

}  // namespace
}  // namespace fieldmap_event_box_test
