// Look points on the field bench: their scene keys and the disabled start, the overhead marker
// rules (fade distance, the examine target keeps its marker), the minimap icons with an offered
// event, the pickup of a field item; and the event boxes' exit guides, ladder points and fishing
// spots placed from scenes, and the ladder a climbing point offers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "chara/actor/chara_links.h"
#include "core/file/json/json_impl_text.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "chara/model/chara_effect_controller.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"

namespace fieldmap_look_point_test {
namespace {

using tenvo::EffectController;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::LookPoint;
using tenvo::fieldmap::Manager;
using vmath::Vector3;


// What the pickup asked of the script threads.
struct ThreadCall {
  uint32_t thread;
  std::string name;
  tenvo::chara::Actor* owner;
  std::vector<uint32_t> arguments;
};
// Kept outside the fixture because the script link holds a plain function pointer, which can't
// carry a test object. SetUp clears it, and the pickup test clears it again for each case.
std::vector<ThreadCall> gThreadCalls;
// The manager keeps only a pointer to its link, so the altered copy needs static storage.
// RecordThreadCalls fills it anew at each call.
Manager::ScriptLink gLink;

// Copies the name and the argument words, so a test can read them after the caller's buffers are
// gone. It reports success for each call and runs no script.
bool RecordThreadCall(uint32_t thread, const char* name, tenvo::chara::Actor* owner, const uint32_t* arguments,
                      uint32_t count) {
  gThreadCalls.push_back({thread, name, owner, std::vector<uint32_t>(arguments, arguments + count)});
  return true;
}

// A bench map of the flat ground and these actors.
field_bench::MapDecl Actors(std::vector<std::string> actors) {
  field_bench::MapDecl decl;
  decl.actors = std::move(actors);
  return decl;
}

// Takes a world point into the actor's own space by the inverse world matrix, which removes
// translation, rotation and scale. A box face then lies at 0.5 whatever its size: on a box 2 deep,
// a local z of 0.25 is half a unit from the centre. The const_cast is there to reach the transform
// from a const actor.
Vector3 Local(const vrx::Actor& actor, const Vector3& world) {
  auto& placed = const_cast<vrx::Actor&>(actor);
  return (vmath::Inverse(placed.GetTransform()->worldMatrix) * vmath::Point3(world)).GetXYZ();
}

class LookPointTest : public field_bench::FieldBench {
 protected:
  // The base SetUp comes first because the later steps build on its bench. The real script link is
  // saved before a test can swap it, so TearDown can put it back.
  void SetUp() override {
    FieldBench::SetUp();
    tenvo::ui::Manager::SetInstance(&ui_);
    gThreadCalls.clear();
    realLink_ = Manager::scriptLink;
    // Effects 222 (pickup), 223 (sparkle) and 430 (fishing marker) play from one data file.
    ASSERT_TRUE(StartBenchEffects(vfx_, 256, {222u, 223u, 430u}));
  }
  // The real link returns first, then the effects are released while the field and the vfx manager
  // still exist. The two instance pointers are cleared last, before the members they point at are
  // destroyed.
  void TearDown() override {
    Manager::scriptLink = realLink_;
    field_->effects->ReleaseAll();
    FieldBench::TearDown();
    vrx::vfx::Manager::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
  }
  // Copies the whole real link and replaces one entry, so the other script calls still go to the
  // real functions. It copies from realLink_, not from the current link, which may already be
  // gLink.
  void RecordThreadCalls() {
    gLink = *realLink_;
    gLink.runOnThread = &RecordThreadCall;
    Manager::scriptLink = &gLink;
  }
  // Gives the first point of that name, or null. Points of a scene and points made by
  // CreateLookPoint are told apart by name only, so names within a test should differ.
  LookPoint* Find(const char* name) const {
    for (LookPoint* point : field_->runtimeLookPoints) {
      if (std::string(point->GetName()) == name) return point;
    }
    return nullptr;
  }
  EventBox* FindBox(const char* name) const {
    for (EventBox* box : field_->eventBoxes) {
      if (std::string(box->GetName()) == name) return box;
    }
    return nullptr;
  }
  // The effect playing under the key; null when none (or it was stopped).
  EffectController::Instance* Playing(int32_t key) const {
    // A negative key is an empty slot and is never looked up. A stopped effect may still be found
    // under its key, and a far distance of 0 is what marks it. An effect must therefore have a far
    // distance other than 0 to count as playing here.
    EffectController::Instance* instance = key >= 0 ? field_->effects->FindInstance(key) : nullptr;
    return instance != nullptr && instance->effect->farDistance != 0.0f ? instance : nullptr;
  }

  tenvo::ui::Manager ui_;
  vrx::vfx::Manager vfx_;
  const Manager::ScriptLink* realLink_ = nullptr;
};

TEST_F(LookPointTest, AScenePointStartsDisabledAndShowsItsMarkerOnlyWithAFadeDistance) {
  // Only "sign" has both a plain type and a fade distance. "counter" lacks the distance and
  // "mappoint" has one but is of type 6, so each tests a separate reason for showing no marker.
  JumpTo("m10", 0,
         Actors({R"({"id": 60, "name": "sign", "type": "LookPoint", "translation": {"x": 2, "y": 0, "z": 3},
                        "lp_type": 0, "lp_radius": 1.5, "lp_height": 2, "lp_marker_pos_y": 1.25, "fade_dist": 8,
                        "str_key_hash": 77, "flag": 2})",
                     R"({"id": 61, "name": "counter", "type": "LookPoint", "lp_type": 5})",
                     R"({"id": 62, "name": "mappoint", "type": "LookPoint", "lp_type": 6, "fade_dist": 8})"}));
  LookPoint* sign = Find("sign");
  LookPoint* counter = Find("counter");
  LookPoint* mapPoint = Find("mappoint");
  ASSERT_NE(sign, nullptr);
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(mapPoint, nullptr);
  EXPECT_EQ(sign->radius, 1.5f);
  EXPECT_EQ(sign->height, 2.0f);
  EXPECT_EQ(sign->labelKeyHash, 77u);
  EXPECT_EQ(counter->radius, 0.0f) << "a missing key reads as 0";
  for (const LookPoint* point : {sign, counter, mapPoint}) {
    EXPECT_FALSE(point->IsLive());
    EXPECT_NE(point->GetFlags() & vrx::kActorNoUpdate, 0u);
    EXPECT_EQ(point->marker, nullptr);
  }
  // The scene gives flag 2 and the load adds the not-live bit, which makes the 6 that the save
  // below must write.
  EXPECT_EQ(sign->flag, LookPoint::kFlagNoSightTest | LookPoint::kFlagNotLive);

  // Saved fresh, the point keeps its disabled bit.
  vrx::JSONImplText saved;
  // Save writes its keys into an object that is already open, so the caller opens it before and
  // closes it after. Only then can the root be read back.
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(sign->Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  const vrx::JSON root{&saved, reinterpret_cast<uint64_t>(saved.GetRoot())};
  EXPECT_EQ(saved.GetInt(saved.Find(root, "flag")), 6);
  EXPECT_EQ(saved.GetFloat(saved.Find(root, "lp_marker_pos_y")), 1.25f);
  EXPECT_EQ(saved.GetInt(saved.Find(root, "str_key_hash")), 77);

  // Enabled, a plain point opens marker 7 over its marker position; a shop without a fade distance
  // never shows one, nor does a map point.
  sign->SetLive(true);
  counter->SetLive(true);
  mapPoint->SetLive(true);
  ASSERT_NE(sign->marker, nullptr);
  EXPECT_EQ(sign->marker->iconId, LookPoint::kMarkerNormal);
  EXPECT_EQ(sign->marker->lookPoint, sign);
  EXPECT_EQ(sign->marker->state, tenvo::ui::CharaIcon::kStateOpening);
  // The point stands at y 0, so its marker height of 1.25 is also the world height. The x of 2 is
  // the point's own.
  EXPECT_EQ(sign->marker->position.y, 1.25f);
  EXPECT_EQ(sign->marker->position.x, 2.0f);
  EXPECT_EQ(counter->marker, nullptr);
  EXPECT_EQ(mapPoint->marker, nullptr);

  // The examine target keeps the marker it has when it shows again; another point's is replaced.
  tenvo::ui::CharaIcon* first = sign->marker;
  // Being player.lookPoint is all that makes a point the examine target. The same SetLive(true)
  // keeps the marker here and, three lines on, replaces it once the target is cleared.
  field_->player.lookPoint = sign;
  sign->SetLive(true);
  EXPECT_EQ(sign->marker, first);
  field_->player.lookPoint = nullptr;
  sign->SetLive(true);
  EXPECT_NE(sign->marker, first);
  // The replaced marker isn't freed at once: it stays with the UI to play its closing, so the old
  // pointer can still be read. Its link to the point is cut, so that it can't touch the new
  // marker's owner.
  EXPECT_EQ(first->state, tenvo::ui::CharaIcon::kStateClosing);
  EXPECT_EQ(first->lookPoint, nullptr);

  // Disabled, the marker closes; once the UI has let a closed marker go, the point holds none.
  tenvo::ui::CharaIcon* second = sign->marker;
  sign->SetLive(false);
  EXPECT_EQ(sign->marker, nullptr);
  EXPECT_EQ(second->state, tenvo::ui::CharaIcon::kStateClosing);
  sign->SetLive(true);
  second = sign->marker;
  ASSERT_NE(second, nullptr);
  // Here the marker is closed from its own side, not through the point. The point still holds it
  // until the UI update frees it, and that update must clear the point's pointer or it would
  // dangle.
  second->Close();
  ui_.Update(field_bench::kFrame);
  EXPECT_EQ(sign->marker, nullptr) << "the UI freed the marker and the point forgot it";
}

TEST_F(LookPointTest, MinimapIconsFollowTheTypeTheShopAndAnOfferedEvent) {
  std::vector<const tenvo::minimap::IconAdapter*> added;
  // The link takes a plain function pointer, so the lambda can't capture and reaches the vector
  // through this static. It is set again on each run because the vector is a local.
  static std::vector<const tenvo::minimap::IconAdapter*>* record = nullptr;
  record = &added;
  // Must be in place before JumpTo, since the adapters are added during the map load.
  field_->minimapLink.addAdapter = [](void*, tenvo::minimap::IconAdapter* adapter) { record->push_back(adapter); };
  JumpTo("m11", 0,
         Actors({R"({"id": 60, "name": "shop", "type": "LookPoint", "lp_type": 5})",
                     R"({"id": 61, "name": "map", "type": "LookPoint", "lp_type": 6})",
                     R"({"id": 62, "name": "plain", "type": "LookPoint", "lp_type": 0})"}));
  LookPoint* shop = Find("shop");
  LookPoint* map = Find("map");
  LookPoint* plain = Find("plain");
  ASSERT_NE(plain, nullptr);
  // Shops and map points join the minimap at the load; they show nothing while disabled.
  EXPECT_EQ(added, (std::vector<const tenvo::minimap::IconAdapter*>{&shop->iconAdapter, &map->iconAdapter}));
  EXPECT_EQ(shop->iconAdapter.GetIconId(), 0);
  for (LookPoint* point : {shop, map, plain}) point->SetLive(true);
  // A point made at run time is live from the start, unlike one from a scene, so it needs no
  // SetLive. Its type is set afterwards, and the icon follows the type at the time it is asked
  // for.
  LookPoint* item = field_->CreateLookPoint("dropitem1", Vector3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  item->lp_type = LookPoint::kTypeFieldItem;

  struct Case {
    LookPoint* point;
    bool newItems;
    int32_t icon;
  };
  // The shop runs twice to show that new items change its icon from 405 to 406. The plain point
  // gives 0, meaning no icon, although it is live.
  for (const Case& c : {Case{shop, false, 405}, Case{shop, true, 406}, Case{map, false, 411},
                        Case{item, false, 402}, Case{plain, false, 0}}) {
    c.point->hasNewItems = c.newItems;
    EXPECT_EQ(c.point->iconAdapter.GetIconId(), c.icon) << c.point->GetName() << " " << c.newItems;
  }
  item->SetLive(false);
  EXPECT_EQ(item->GetIconId(), 0) << "a disabled field item";

  // An offered look-point event wins with its icon, only while its flags hold; it names its point.
  const uint16_t required[] = {2400};
  tenvo::chara::MarkerEvent otherPoint;
  otherPoint.targetType = tenvo::chara::MarkerEvent::kTargetLookPoint;
  otherPoint.targetName = "map";
  otherPoint.iconId = 999;
  tenvo::chara::MarkerEvent offered = otherPoint;
  offered.targetName = "plain";
  offered.iconId = 430;
  offered.markerKind = 426;
  offered.requiredFlags = required;
  offered.requiredCount = 1;
  // The event for "map" goes in first, so a lookup that took the first look-point event without
  // comparing names would give "plain" the icon 999.
  field_->markerEvents.PushBack(otherPoint);
  field_->markerEvents.PushBack(offered);
  plain->RefreshEventEntry();
  EXPECT_EQ(plain->GetIconId(), 0) << "flag 2400 is clear";
  // The flag alone is changed here, then the entry is refreshed again: the same event that was
  // refused now supplies icon 430.
  scripts_->SetScenarioFlag(2400);
  plain->RefreshEventEntry();
  EXPECT_EQ(plain->GetIconId(), 430);
  // The scene gave this point no fade distance, and without one no marker would show. The marker
  // is asked for as a normal one, yet it carries the event's kind 426 as well.
  plain->fade_dist = 5.0f;
  plain->ShowMarker(LookPoint::kMarkerNormal);
  ASSERT_NE(plain->marker, nullptr);
  EXPECT_EQ(plain->marker->eventMarkerKind, 426);
  plain->SetLive(false);
  EXPECT_EQ(plain->GetIconId(), 430) << "the event's icon is offered while the point is disabled";
  // Empties the list while the flag array that its event refers to is still in scope.
  field_->markerEvents.RemoveAll();
  // The lambda writes to a vector that ends with this test, so the link must not keep it for the
  // teardown or a later load.
  field_->minimapLink.addAdapter = nullptr;
}

TEST_F(LookPointTest, PickingUpAFieldItemTakesItForGoodAndStartsItsScript) {
  LoadFlatMap();
  struct Case {
    uint16_t pickupFlag;
    bool recorded;  // the script link records; else the real one, without the function
  };
  // 2500 is an ordinary flag that must end up set. 0x8000 is out of range: it is logged, yet the
  // item is still taken and the script still started. 0 logs no range error, and this case also
  // runs through the real link.
  for (const Case& c : {Case{2500, true}, Case{0x8000, true}, Case{0, false}}) {
    SCOPED_TRACE(c.pickupFlag);
    // The round before may have left the link on gLink, so the real one is put back before
    // choosing.
    Manager::scriptLink = realLink_;
    if (c.recorded) RecordThreadCalls();
    gThreadCalls.clear();
    ClearLog();
    // The item holds a pointer to this row, so the row must outlive it. The item is destroyed at
    // the end of the same round.
    tenvo::datatable::FieldItemTableData row{};
    row.pickupFlag = c.pickupFlag;
    row.values[0] = 7;
    row.values[1] = 9;
    LookPoint* item = field_->CreateLookPoint("dropitem1", Vector3(1.0f, 0.0f, 2.0f), 1.0f, 1.0f);
    item->lp_type = LookPoint::kTypeFieldItem;
    item->fieldItemRow = &row;
    item->effectSlot = field_->effects->PlayAuto(223, nullptr, 0, 0.0f);
    // Gives the sparkle a far distance other than 0, without which Playing would take it for
    // stopped even before the pickup.
    field_->effects->SetFarClipDistance(item->effectSlot, 50.0f);
    // The pickup resets the slot to -1, so the key is kept here to check that the effect itself
    // was stopped and not merely forgotten.
    const int32_t sparkle = item->effectSlot;
    ASSERT_NE(Playing(sparkle), nullptr);

    item->PickUpFieldItem(nullptr);
    EXPECT_FALSE(item->IsLive());
    EXPECT_NE(item->GetFlags() & vrx::kActorNoUpdate, 0u);
    EXPECT_EQ(item->effectSlot, -1);
    EXPECT_EQ(Playing(sparkle), nullptr);
    bool pickupPlayed = false;
    // The pickup effect gets an automatic key that the test isn't told, so the first eight such
    // keys are searched for effect 222. Its z of 2 shows that it plays where the item stood.
    for (int32_t key = EffectController::kAutoKeyFirst; key < EffectController::kAutoKeyFirst + 8; ++key) {
      const EffectController::Instance* played = field_->effects->FindInstance(key);
      if (played == nullptr || played->dataId != 222) continue;
      pickupPlayed = true;
      EXPECT_EQ(played->transform.position.z, 2.0f);
    }
    EXPECT_TRUE(pickupPlayed);
    if (c.pickupFlag == 2500) {
      EXPECT_TRUE(scripts_->GetScenarioFlag(2500));
    }
    EXPECT_EQ(Logged("シナリオフラグ範囲外アクセス"), c.pickupFlag == 0x8000);
    if (c.recorded) {
      // One pickup must start the script once. The row's values 7 and 9 arrive in order, each as
      // the word of an integer script value, not as a raw number.
      ASSERT_EQ(gThreadCalls.size(), 1u);
      EXPECT_EQ(gThreadCalls[0].thread, 0xF0u);
      EXPECT_EQ(gThreadCalls[0].name, "system.FieldItemGet");
      EXPECT_EQ(gThreadCalls[0].arguments, (std::vector<uint32_t>{vrx::script::Value::FromInt(7).GetWord(),
                                                                   vrx::script::Value::FromInt(9).GetWord()}));
    } else {
      // The bench scripts don't have this function, so the real link reports its name as invalid.
      // The checks above still hold: the item is taken even if its script can't start.
      EXPECT_TRUE(Logged("スクリプト関数名が不正 (system.FieldItemGet)"));
    }
    // The item goes before its row leaves scope. Releasing all effects also drops the loaded ones,
    // so 222 and 223 are loaded again for the next round.
    field_->DestroyLookPoint(item);
    field_->effects->ReleaseAll();
    ASSERT_TRUE(field_->effects->LoadEffect(222, "spark", false));
    ASSERT_TRUE(field_->effects->LoadEffect(223, "spark", false));
  }
  // Without a field-item row nothing happens.
  LookPoint* plain = field_->CreateLookPoint("plain", Vector3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  plain->PickUpFieldItem(nullptr);
  EXPECT_TRUE(plain->IsLive());
}

TEST_F(LookPointTest, AnExitGuideLaysMarkersAlongTheBoxFaceAndLightsThemNearThePlayer) {
  // Written before the map load, because the guide's model instances are made then. Its single
  // mesh is the one whose colour the alpha checks read.
  WriteNodeModel("ob_s00_000", {"mesh"}, {}, "{}");
  // "gate": 1 wide, its arrival point 3 in front of it; "wide": 10 wide, arrival at its centre (the
  // ray misses: the guide stands on the centre).
  JumpTo("m12", 0,
         Actors({R"({"id": 60, "name": "gate", "type": "EventBox", "translation": {"x": 0, "y": 0, "z": 5},
                        "scale": {"x": 1, "y": 2, "z": 1}, "event_type": 1, "flag": 1, "entry_map": "m99",
                        "entry_z": 3})",
                     R"({"id": 61, "name": "wide", "type": "EventBox", "translation": {"x": 0, "y": 0, "z": -20},
                        "scale": {"x": 10, "y": 2, "z": 1}, "event_type": 1, "flag": 1, "entry_map": "m99"})"}));
  EventBox* gate = FindBox("gate");
  EventBox* wide = FindBox("wide");
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(wide, nullptr);
  // Markers stand 0.3 apart from the box's left edge. A width of 1 takes offsets 0, 0.3, 0.6 and
  // 0.9, so 4 markers; a width of 10 goes up to 9.9, so 34. The gate's z of 5.5 is its centre 5
  // plus half its depth of 1.
  ASSERT_EQ(gate->exit.guideInstances.GetCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    const Vector3 at = gate->GetGuideMarkerPosition(i);
    EXPECT_NEAR(at.x, -0.5f + 0.3f * static_cast<float>(i), 1e-5f) << i;
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, 5.5f, 1e-5f) << "the face the arrival point looks at";
  }
  ASSERT_EQ(wide->exit.guideInstances.GetCount(), 34u);
  EXPECT_NEAR(wide->GetGuideMarkerPosition(0).z, -20.0f, 1e-5f);
  EXPECT_NEAR(wide->GetGuideMarkerPosition(0).x, -5.0f, 1e-5f);

  // The camera far away: the guide stays out. Near: it fades in at 4 per second, and the markers
  // within 3 units of the camera's projection (no player) are lit, the rest keep a tenth.
  vrx::Camera* camera = field_->GetScene()->GetCamera();
  ASSERT_NE(camera, nullptr);
  // The guide stands at z -20, so the camera is 60 units away here and 2 units away below. Even a
  // full second leaves the alpha at 0 while it is far.
  camera->eye = Vector3(-5.0f, 1.0f, 40.0f);
  wide->Update(1.0f);
  EXPECT_EQ(wide->exit.guideAlpha, 0.0f);
  camera->eye = Vector3(-5.0f, 1.0f, -18.0f);
  // An eighth of a second at 4 per second gives 0.5. Marker 0 stands at the camera's x of -5 and
  // takes all of it. Marker 20 is at x 1, 6 units off, and takes a tenth: 0.05.
  wide->Update(0.125f);
  EXPECT_FLOAT_EQ(wide->exit.guideAlpha, 0.5f);
  const auto alpha = [wide](uint32_t i) { return wide->exit.guideInstances[i]->GetMeshInstances()[0]->color.w; };
  EXPECT_FLOAT_EQ(alpha(0), 0.5f);
  EXPECT_FLOAT_EQ(alpha(20), 0.05f);
  // The unclamped sum would be 0.5 + 4, so this also checks that the alpha stops at 1. Marker 10,
  // at x -2, shows that the distance of 3 itself is no longer near.
  wide->Update(1.0f);
  EXPECT_FLOAT_EQ(wide->exit.guideAlpha, 1.0f);
  EXPECT_FLOAT_EQ(alpha(0), 1.0f);
  EXPECT_FLOAT_EQ(alpha(10), 0.1f);  // exactly 3 units away
}

TEST_F(LookPointTest, ALadderGivesItsPointsFromItsFrontFaceAndMakesTwoClimbingLookPoints) {
  // The scene gives the box rotation in degrees but the camera angle in radians, so both values
  // here are a quarter turn. The box is 2 deep, so a local z must be doubled to get units. Its
  // foot is at y 1 and its height 3, which puts the top at y 4.
  JumpTo("m13", 0,
         Actors({R"({"id": 60, "name": "ladder", "type": "EventBox", "translation": {"x": 4, "y": 1, "z": 0},
                        "rotation": {"x": 0, "y": 90, "z": 0}, "scale": {"x": 1, "y": 3, "z": 2},
                        "event_type": 2, "flag": 512, "entry_camera_rot_upper": 1.5707964})",
                     R"({"id": 61, "name": "flat", "type": "EventBox", "scale": {"x": 1, "y": 3, "z": 0},
                        "event_type": 2})"}));
  EventBox* ladder = FindBox("ladder");
  ASSERT_NE(ladder, nullptr);
  Vector3 position;
  vmath::Quat rotation;
  const vmath::Quat boxRotation = vmath::Quat::RotationY(1.5707964f);
  ladder->GetLadderTop(position, rotation);
  // 0.731 of a depth of 2 is 1.462 units from the centre, or 0.462 beyond the front face, which is
  // at 1. The foot's 0.375 is 0.75 units, a quarter unit inside that face.
  EXPECT_NEAR(Local(*ladder, position).z, 0.731f, 1e-5f);
  EXPECT_NEAR(position.y, 4.0f, 1e-5f) << "the ladder's top";
  // A quaternion and its negative are the same turn, so the absolute dot product is compared with
  // 1. The same holds for the other rotation checks.
  EXPECT_NEAR(std::fabs(vmath::Dot(rotation, boxRotation)), 1.0f, 1e-5f);
  ladder->GetLadderBottom(position, rotation);
  EXPECT_NEAR(Local(*ladder, position).z, 0.375f, 1e-5f);
  EXPECT_NEAR(position.y, 1.0f, 1e-5f) << "its foot";
  ladder->GetLadderBottomExit(position, rotation);
  EXPECT_NEAR(Local(*ladder, position).z, 0.0f, 1e-5f);
  // Leaving at the foot faces half a turn away from the box's rotation. The upper camera rotation
  // adds its own quarter turn to the box's, which gives the half turn expected next.
  EXPECT_NEAR(std::fabs(vmath::Dot(rotation, vmath::Quat::RotationY(1.5707964f + 3.14159265f))), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(vmath::Dot(ladder->GetUpperCameraRotation(), vmath::Quat::RotationY(3.14159265f))), 1.0f,
              1e-5f);

  // The map load made the two climbing points half a unit inside the front face.
  ASSERT_NE(ladder->upperPoint, nullptr);
  ASSERT_NE(ladder->lowerPoint, nullptr);
  // The local 0.25 is half a unit from the centre of this 2-deep box. Both points share all but
  // their height: one sits at the ladder's top, the other at its foot, and both are bound to the
  // ladder.
  for (LookPoint* point : {ladder->upperPoint, ladder->lowerPoint}) {
    EXPECT_EQ(point->lp_type, LookPoint::kTypeClimb);
    EXPECT_EQ(point->radius, 2.0f);
    EXPECT_EQ(point->height, 0.25f);
    EXPECT_EQ(point->boundActor, ladder);
    EXPECT_EQ(point->markerPosition.y, 1.0f);
    EXPECT_NEAR(Local(*ladder, point->GetTransform()->position).z, 0.25f, 1e-5f);
  }
  EXPECT_NEAR(ladder->upperPoint->GetTransform()->position.y, 4.0f, 1e-5f);
  EXPECT_NEAR(ladder->lowerPoint->GetTransform()->position.y, 1.0f, 1e-5f);
  // A disabled ladder suppresses them.
  ladder->SetLive(false);
  EXPECT_NE(ladder->upperPoint->GetFlags() & vrx::kActorNoUpdate, 0u);

  // A box without depth takes hold on its front face itself.
  EventBox* flat = FindBox("flat");
  ASSERT_NE(flat, nullptr);
  // With a depth of 0, turning a distance into box space would divide by zero, so the result must
  // be finite as well as right. Centre and front face coincide at z 0.
  flat->GetLadderTop(position, rotation);
  EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.z));
  EXPECT_NEAR(position.z, 0.0f, 1e-5f);
}

// The leader at the origin facing +z, a ladder's foot a unit ahead: the examine target's ladder is
// the one the use button mounts.
TEST_F(LookPointTest, AClimbingPointOffersItsLadderAndAnyOtherTargetTakesItBack) {
  // The half turn makes the ladder's front face look back at the leader. With a depth of 1, half a
  // unit inside that face is the centre, so the lower point is at z 1.
  JumpTo("m14", 0,
         Actors({R"({"id": 60, "name": "ladder", "type": "EventBox", "translation": {"x": 0, "y": 0, "z": 1},
                        "rotation": {"x": 0, "y": 180, "z": 0}, "scale": {"x": 1, "y": 3, "z": 1},
                        "event_type": 2})"}));
  EventBox* ladder = FindBox("ladder");
  ASSERT_NE(ladder, nullptr);
  ASSERT_NE(ladder->lowerPoint, nullptr);
  // The character is declared before it is made, and it must be the player's before the targets
  // are updated, because the choice is made from where it stands.
  DeclareCharas({{1, tenvo::chara::kCharaKindPlayer}});
  field_->player.chara = MakeChara(1);
  ASSERT_NE(field_->player.chara, nullptr);
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.lookPoint, ladder->lowerPoint);
  EXPECT_EQ(field_->player.ladder, ladder);

  // A plain point nearer the leader takes over, and the ladder goes with the climbing point.
  LookPoint* plain = field_->CreateLookPoint("plain", Vector3(0.0f, 0.0f, 0.2f), 1.0f, 1.0f);
  field_->UpdateInteractionTargets();
  EXPECT_EQ(field_->player.lookPoint, plain);
  EXPECT_EQ(field_->player.ladder, nullptr);
  field_->DestroyLookPoint(plain);
}

TEST_F(LookPointTest, AFishingSpotScattersPointsOverItsCellsWhereTheGroundIsFound) {
  // Ground the fishing rays see (group 0x20): all under "pond", the left half under "half".
  field_bench::MapDecl decl;
  // Each block is a centre, a full size and a group, so both tops are at y -0.5, the height
  // expected of the points. The second spans x -51 to -1 and leaves the right half of its box
  // without ground.
  decl.blocks = {{Vector3(0.0f, -1.0f, 0.0f), Vector3(110.0f, 1.0f, 20.0f), 0x20},
                 {Vector3(-26.0f, -1.0f, 100.0f), Vector3(50.0f, 1.0f, 20.0f), 0x20}};
  decl.actors = {R"({"id": 60, "name": "pond", "type": "EventBox", "scale": {"x": 100, "y": 2, "z": 10},
                     "event_type": 4})",
                 R"({"id": 61, "name": "half", "type": "EventBox", "translation": {"x": 0, "y": 0, "z": 100},
                     "scale": {"x": 100, "y": 2, "z": 10}, "event_type": 4})"};
  // Builds a table row by byte offset, so the offsets must match the layout of FishingSpot. The
  // counts are passed in the order given, even when low exceeds high, and the second flag list
  // stays empty.
  const auto spot = [](const char* box, int16_t low, int16_t high, std::vector<uint64_t> required) {
    table_test::Row row;
    row.Str(0, "m14").Str(8, box).U16(16, static_cast<uint16_t>(low)).U16(18, static_cast<uint16_t>(high));
    row.U16Array(24, 32, required).U16Array(40, 48, {});
    return row;
  };
  // Three rows name "pond": one draws 3 to 5 points, one needs flag 2600, which is clear, and one
  // draws none. "half" asks for 64, which is each cell of its 16 by 4 grid.
  LoadRows(tenvo::datatable::kHolderMinigameFishing, "FishingSpot", sizeof(tenvo::datatable::FishingSpot),
           {spot("pond", 5, 3, {}), spot("pond", 9, 9, {2600}), spot("pond", 0, 0, {}), spot("half", 64, 64, {})});
  JumpTo("m14", 0, decl);
  EventBox* pond = FindBox("pond");
  EventBox* half = FindBox("half");
  ASSERT_NE(half, nullptr);

  // Points sit on the low corner of their cell, so the last column is at 0.4375 (15/16 - 0.5) and
  // the last row at 0.25. Multiplying by 16 and 4 must then give whole numbers. A failed ASSERT
  // leaves only this lambda, not the test.
  const auto check = [this](EventBox* box, float maxX) {
    for (const EventBox::FishingPoint& point : box->fishingPoints) {
      const Vector3 local = Local(*box, Vector3(point.position.x, 0.0f, point.position.z));
      EXPECT_GE(local.x, -0.5f - 1e-5f);
      EXPECT_LE(local.x, maxX + 1e-5f);
      EXPECT_GE(local.z, -0.5f - 1e-5f);
      EXPECT_LE(local.z, 0.25f + 1e-5f);
      EXPECT_NEAR(local.x * 16.0f, std::round(local.x * 16.0f), 1e-3f) << "cells of 6.25";
      EXPECT_NEAR(local.z * 4.0f, std::round(local.z * 4.0f), 1e-3f) << "cells of 2.5";
      EXPECT_FLOAT_EQ(point.position.y, -0.5f);
      const EffectController::Instance* marker = Playing(point.effectSlot);
      ASSERT_NE(marker, nullptr);
      EXPECT_EQ(marker->dataId, 430);
      EXPECT_EQ(marker->flags, EffectController::kPlayPlayerLight);
      EXPECT_EQ(marker->effect->farDistance, 50.0f);
    }
  };
  pond->SpawnFishingPoints();
  const uint64_t drawn = pond->fishingPoints.GetCount();
  EXPECT_GE(drawn, 3u);
  EXPECT_LE(drawn, 5u) << "bounds in either order; the row of flag 2600 is left out";
  // The points come from the first row, but the remembered row is the last one that applies, the
  // one with a count of 0.
  ASSERT_NE(pond->fishingRow, nullptr);
  EXPECT_EQ(pond->fishingRow->minCount, 0);
  check(pond, 0.4375f);

  // A second spawn stops the first markers and scatters anew.
  std::vector<int32_t> firstKeys;
  // The keys are copied out first, because the second spawn replaces the list that holds them.
  for (const EventBox::FishingPoint& point : pond->fishingPoints) firstKeys.push_back(point.effectSlot);
  pond->SpawnFishingPoints();
  for (int32_t key : firstKeys) {
    bool reused = false;
    // The new spawn may be handed a key that the old one gave up. Such a key is rightly playing
    // again, so only keys that no new point uses must be silent.
    for (const EventBox::FishingPoint& point : pond->fishingPoints) reused |= point.effectSlot == key;
    if (!reused) {
      EXPECT_EQ(Playing(key), nullptr) << key;
    }
  }
  check(pond, 0.4375f);

  // Every cell is drawn over "half": only those over ground get a point.
  half->SpawnFishingPoints();
  // Columns start at x -50 and step by 6.25. Eight of them, up to -6.25, lie over the block that
  // ends at -1, and with 4 rows that gives 32. The last one is at -0.0625 of the box's width.
  EXPECT_EQ(half->fishingPoints.GetCount(), 32u);
  check(half, -0.0625f);
}

}  // namespace
}  // namespace fieldmap_look_point_test

namespace fieldmap_look_point_test {
namespace {

TEST(TalkGuide, ShowsForALookPointWithItsTextAndFadesOutWhenTheCharaHidesIt) {
  // A local manager is registered because the chara's link reaches the guide through the shared
  // instance. It must be unregistered before the test ends, or the pointer would outlive it.
  tenvo::ui::Manager ui;
  tenvo::ui::Manager::SetInstance(&ui);
  LookPoint point;
  ui.talkGuide.ShowLookPoint(&point);
  EXPECT_EQ(ui.talkGuide.GetLookPoint(), &point);
  EXPECT_STREQ(ui.talkGuide.GetText(), "") << "no text key";
  // The guide fades in over 0.1 s, so 0.05 s gives one half and the second step completes it.
  ui.Update(0.05f);
  EXPECT_FLOAT_EQ(ui.talkGuide.GetFade(), 0.5f);
  ui.Update(0.05f);
  EXPECT_FLOAT_EQ(ui.talkGuide.GetFade(), 1.0f);
  // The chara hides it at once when a talk starts.
  ASSERT_NE(tenvo::chara::GetUiLink().hideTalkGuide, nullptr);
  // With a time of 0 the fade and the point are cleared in the call itself, with no UI update
  // between. Hide without a time, further down, needs updates to fade.
  tenvo::chara::GetUiLink().hideTalkGuide(0.0f);
  EXPECT_EQ(ui.talkGuide.GetFade(), 0.0f);
  EXPECT_EQ(ui.talkGuide.GetLookPoint(), nullptr);
  ui.talkGuide.ShowLookPoint(&point);
  ui.Update(0.1f);
  ui.talkGuide.Hide();
  ui.Update(0.05f);
  EXPECT_FLOAT_EQ(ui.talkGuide.GetFade(), 0.5f) << "fading out over 0.1 s";
  tenvo::ui::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace fieldmap_look_point_test
