// The chara's talk side: the display name, the talk flags, the marker event it picks, its talk
// function, the talk range, the map icon, the overhead marker in the game UI, and what an event
// saves and gives back with the turn back afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <algorithm>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_turn_controller.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/text/datatable_name.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "tenvo/support/ui/message_layout.h"
#include "core/ui/ui_manager.h"
#include "tools/table_writer/table_writer_shop.h"

namespace chara_talk_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::MarkerEvent;
using vmath::Vector3;

// Radians in one degree; the tests divide a yaw by it to compare in degrees.
constexpr float kDegree = 3.14159265f / 180.0f;

// What the talk thread was asked to run.
struct TalkCall {
  uint32_t threadId;
  std::string name;
  // Raw script words, copied out of the call, so a test compares them with a Value's word and not
  // with a plain integer.
  std::vector<uint32_t> arguments;
};
// Kept at file scope because the script link takes a plain function pointer, which cannot carry
// the fixture; SetUp empties it for each test.
std::vector<TalkCall> gTalkCalls;

// Stands in for the talk thread: it records the call and runs nothing. It always reports success,
// so a false from StartTalk comes from StartTalk itself. A count of 0 gives an empty argument
// list.
bool RecordTalk(uint32_t threadId, const char* name, Actor*, const uint32_t* arguments, uint32_t count) {
  gTalkCalls.push_back(TalkCall{threadId, name, std::vector<uint32_t>(arguments, arguments + count)});
  return true;
}

std::vector<MarkerEvent> gMarkerEvents;
uint8_t gQuestStates[256] = {};

// Hands out the vector's own storage. Assigning a new list can leave earlier pointers dangling, so
// the tests select again after each change before they read the selected event.
const MarkerEvent* MarkerEvents(uint32_t* count) {
  *count = static_cast<uint32_t>(gMarkerEvents.size());
  return gMarkerEvents.data();
}

// Ids from 256 up have no byte in the array and answer 0 instead of reading past its end.
uint8_t QuestState(uint32_t id) { return id < 256 ? gQuestStates[id] : 0; }

Actor* gLeader = nullptr;
// Reads the global at each call, so a test can name its leader after SetUp has installed the link;
// null means there is no leader.
Actor* Leader() { return gLeader; }

// The shops the field reports new goods for.
std::vector<uint32_t> gNewShops;
bool HasNewShopItem(uint32_t shopId) { return std::find(gNewShops.begin(), gNewShops.end(), shopId) != gNewShops.end(); }

// Connects the chara to the functions above. A test changes the world by assigning to the
// file-scope lists and flags and needs no new link, except where it checks a missing answer.
class CharaTalkTest : public chara_test::CharaFixture {
 protected:
  // The file-scope state outlives a test, so it is reset here; otherwise quest states or new shops
  // of one test would decide the next.
  void SetUp() override {
    CharaFixture::SetUp();
    gTalkCalls.clear();
    gMarkerEvents.clear();
    std::fill(std::begin(gQuestStates), std::end(gQuestStates), 0);
    gLeader = nullptr;
    gNewShops.clear();
    tenvo::chara::ScriptLink scripts;
    scripts.runOnNamedThread = &RecordTalk;
    tenvo::chara::InstallScriptLink(&scripts);
    tenvo::chara::FieldLink field;
    field.markerEvents = &MarkerEvents;
    field.leaderChara = &Leader;
    field.hasNewShopItem = &HasNewShopItem;
    tenvo::chara::InstallFieldLink(&field);
    tenvo::chara::GameLink game;
    game.questState = &QuestState;
    tenvo::chara::InstallGameLink(&game);
    row_ = {};
  }
  void TearDown() override {
    tenvo::chara::InstallScriptLink(nullptr);
    tenvo::chara::InstallUiLink(nullptr);
    CharaFixture::TearDown();
  }
  // Searches all the text captured so far. Clear the capture before the step under test, or a
  // message from an earlier step satisfies the check.
  bool LogHas(const char* text) const { return Log().find(text) != std::string::npos; }

  // The placement row that charas point to. They hold its address, so a change to the row in
  // mid-test is seen by the chara without assigning it again.
  tenvo::datatable::NPCTableData row_{};
};

// The order is the override, then the status name if the name row's scenario flag is set, then the
// name row, then the status name, then an empty string. With flag 120 set and both rows present
// the answer is "status"; without a status row it is still "named".
TEST_F(CharaTalkTest, TheDisplayNameFallsFromTheOverrideToTheRowsAndTheirScenarioFlag) {
  tenvo::datatable::NameTableData name{};
  name.name = "named";
  tenvo::datatable::StatusParam status{};
  status.name = "status";
  struct Case {
    bool hasName;
    bool hasStatus;
    uint16_t flag;
    bool setFlag;
    const char* expected;
    bool logsRange;
  };
  // Flag 0 means the row has no flag and is not logged. Flag 0x8000 is out of range: it is logged
  // and counts as not set, so the name row wins.
  const Case cases[] = {
      {true, true, 120, true, "status", false},   {true, true, 120, false, "named", false},
      {true, true, 0, false, "named", false},     {true, true, 0x8000, false, "named", true},
      {true, false, 120, true, "named", false},   {false, true, 0, false, "status", false},
      {false, false, 0, false, "", false},
  };
  for (const Case& c : cases) {
    capture_.Clear();
    // The first case sets flag 120 and the second expects it clear, so the flag must not carry
    // over between cases.
    scripts_->ClearScenarioFlag(120);
    if (c.setFlag) scripts_->SetScenarioFlag(c.flag);
    name.altStatusFlag = c.flag;
    Actor chara;
    chara.chrId = 30000;
    chara.nameRow = c.hasName ? &name : nullptr;
    chara.statusParam = c.hasStatus ? &status : nullptr;
    EXPECT_STREQ(chara.GetDisplayName(), c.expected) << c.flag << c.hasName << c.hasStatus;
    EXPECT_EQ(LogHas(tenvo::chara::kMessageScenarioFlagRange), c.logsRange) << c.flag;
    chara.displayName = "override";
    EXPECT_STREQ(chara.GetDisplayName(), "override");
  }
  // The message window (over a layout 8 of its own) names its speaker by it.
  Actor speaker;
  // The last case left the row's flag at 0, so the speaker gets the plain name.
  speaker.nameRow = &name;
  vrx::ui::Manager framework;
  vrx::ui::Manager::SetInstance(&framework);
  message_test::RegisterMessageLayout(framework);
  {
    // The inner block destroys the window while the UI manager is still installed; the instance is
    // cleared only after that.
    tenvo::ui::Message window;
    window.Open(&speaker);
    EXPECT_STREQ(window.GetSpeakerName(), "named");
  }
  vrx::ui::Manager::SetInstance(nullptr);
}

// SetTalkFlag adds bits to the general byte and never replaces it: 6 and then 1 give 7. A non-zero
// talkScenarioFlag in the row takes over both setting and reading.
TEST_F(CharaTalkTest, TalkFlagsUseTheTalkScenarioFlagElseTheGeneralByteAndRefuseOutOfRange) {
  Actor chara;
  chara.chrId = 40000;
  chara.npcPlacement = &row_;
  chara.SetTalkFlag(6);
  EXPECT_EQ(scripts_->talkFlags[40000], 6);
  EXPECT_FALSE(chara.IsTalkFlagSet());  // only bit 0 is read
  chara.SetTalkFlag(1);
  EXPECT_EQ(scripts_->talkFlags[40000], 7);
  EXPECT_TRUE(chara.IsTalkFlagSet());

  row_.talkScenarioFlag = 300;
  EXPECT_FALSE(chara.IsTalkFlagSet());
  // With a scenario flag in use the value's bits do not matter: 2 has bit 0 clear, yet the flag
  // reads as set. The general byte stays at 7.
  chara.SetTalkFlag(2);
  EXPECT_TRUE(scripts_->GetScenarioFlag(300));
  EXPECT_TRUE(chara.IsTalkFlagSet());
  EXPECT_EQ(scripts_->talkFlags[40000], 7);

  capture_.Clear();
  // An out-of-range scenario flag does not fall back to the general byte, which still holds 7 with
  // bit 0 set; the read gives false.
  row_.talkScenarioFlag = 0x8000;
  chara.SetTalkFlag(1);
  EXPECT_FALSE(chara.IsTalkFlagSet());
  EXPECT_TRUE(LogHas(tenvo::chara::kMessageScenarioFlagRange));

  capture_.Clear();
  row_.talkScenarioFlag = 0;
  // One past the largest 16-bit id. With the scenario flag back at 0 the general byte is chosen
  // again, and this id is refused and logged.
  chara.chrId = 0x10000;
  chara.SetTalkFlag(1);
  EXPECT_FALSE(chara.IsTalkFlagSet());
  EXPECT_TRUE(LogHas(tenvo::chara::kMessageTalkFlagRange));
}

// Events for another target type or chara id, or with an unmet condition, drop out. Of the rest
// the smallest markerKind wins, and the earlier entry wins a tie: 500 and 501 are both of kind
// 427, so 500 is taken.
TEST_F(CharaTalkTest, TheFirstMarkerEventOfTheSmallestKindWhoseConditionHoldsIsSelected) {
  static const uint16_t kRequired[] = {400};
  const auto event = [](uint16_t icon, uint16_t kind, uint16_t chrId = 7) {
    MarkerEvent e;
    e.iconId = icon;
    e.markerKind = kind;
    e.targetType = MarkerEvent::kTargetChara;
    e.chrId = chrId;
    return e;
  };
  Actor chara;
  chara.chrId = 7;
  gMarkerEvents = {event(500, 427), event(501, 427), event(502, 427, 8)};
  chara.SelectMarkerEvent();
  ASSERT_NE(chara.selectedMarkerEvent, nullptr);
  EXPECT_EQ(chara.selectedMarkerEvent->iconId, 500);
  EXPECT_EQ(chara.GetMapIconId(), 500);

  MarkerEvent unmet = event(510, 100);
  unmet.requiredFlags = kRequired;
  unmet.requiredCount = 1;
  MarkerEvent questDone = event(511, 100);
  questDone.questId = 12;
  gQuestStates[12] = 0x4;
  MarkerEvent bigQuest = event(512, 426);
  bigQuest.questId = 300;  // no state byte: always shown
  MarkerEvent otherTarget = event(513, 1);
  // Kind 1 would beat every other event in the list if the target type were ignored.
  otherTarget.targetType = 2;
  // Events 510 and 511 fail on their flag and quest state and 513 on its target, which leaves 500
  // of kind 427 and 512 and 514 of kind 426. The first of kind 426 is 512.
  gMarkerEvents = {event(500, 427), unmet, questDone, otherTarget, bigQuest, event(514, 426)};
  chara.SelectMarkerEvent();
  ASSERT_NE(chara.selectedMarkerEvent, nullptr);
  EXPECT_EQ(chara.selectedMarkerEvent->iconId, 512);

  // With flag 400 set, event 510 qualifies. It stands before 511, which has the same kind 100, so
  // it wins whatever the quest state allows.
  scripts_->SetScenarioFlag(400);
  gQuestStates[12] = 0x1;
  chara.SelectMarkerEvent();
  EXPECT_EQ(chara.selectedMarkerEvent->iconId, 510);
  gMarkerEvents.clear();
  chara.SelectMarkerEvent();
  EXPECT_EQ(chara.selectedMarkerEvent, nullptr);
}

// The argument chooses the function: 0 runs the event talk function with no arguments, while 1
// runs the chara's own talk function and passes the number on.
TEST_F(CharaTalkTest, StartTalkPrefersTheEventTalkFunctionAndPassesANonZeroArgument) {
  Actor chara;
  EXPECT_FALSE(chara.StartTalk(0));
  chara.talkFunction = "npc.Talk";
  chara.eventTalkFunction = "map.EvTalk";
  EXPECT_TRUE(chara.StartTalk(0));
  EXPECT_TRUE(chara.StartTalk(1));
  ASSERT_EQ(gTalkCalls.size(), 2u);
  EXPECT_EQ(gTalkCalls[0].threadId, 0xF0u);
  EXPECT_EQ(gTalkCalls[0].name, "map.EvTalk");
  EXPECT_TRUE(gTalkCalls[0].arguments.empty());
  EXPECT_EQ(gTalkCalls[1].name, "npc.Talk");
  EXPECT_EQ(gTalkCalls[1].arguments, std::vector<uint32_t>{vrx::script::Value::FromInt(1).GetWord()});
  // A non-zero argument does not fall back to the event talk function, which is still set here;
  // nothing reaches the talk thread.
  chara.talkFunction = "";
  EXPECT_FALSE(chara.StartTalk(1));
  EXPECT_EQ(gTalkCalls.size(), 2u);
}

TEST_F(CharaTalkTest, ASpeakerExactlyAtBothRadiiPlusTheTalkRangeIsOutOfRange) {
  tenvo::datatable::StatusParam own{};
  own.radius = 0.5f;
  tenvo::datatable::StatusParam other{};
  other.mapRadius = 0.3f;  // used where the radius is not above 0
  Actor npc;
  npc.statusParam = &own;
  Actor speaker;
  speaker.statusParam = &other;
  // The limit itself is out of range: the distance has to be smaller than the two radii plus the
  // talk range.
  const float edge = 0.5f + npc.talkRange + 0.3f;
  float distance = -1.0f;
  float angle = -1.0f;
  speaker.GetTransform()->position = Vector3(edge, 0.0f, 0.0f);
  EXPECT_FALSE(npc.CanTalkTo(speaker, &distance, &angle));
  // A refused talk leaves the output values as they were.
  EXPECT_EQ(distance, -1.0f);
  // Just inside, facing +z: the chara lies 90 degrees to the side.
  speaker.GetTransform()->position = Vector3(edge - 0.01f, 0.0f, 0.0f);
  ASSERT_TRUE(npc.CanTalkTo(speaker, &distance, &angle));
  // The distance given back is measured between the two positions, with no radius taken off.
  EXPECT_FLOAT_EQ(distance, edge - 0.01f);
  EXPECT_NEAR(angle, 90.0f * kDegree, 1e-4f);
}

// The chara stops 40 degrees short of facing the other, on the side it turns through. At x 0.1 and
// z -2 the other lies at 177.14 degrees and the yaw is 137.14; at x -0.1 it lies at 182.86 and the
// yaw is 222.86. Straight behind counts as the positive side and gives 140. With the other ahead,
// or just forward of the side, there is no turn.
TEST_F(CharaTalkTest, TheTalkTurnGoes140DegreesPastTheWayToTheOtherTowardItsSide) {
  Actor chara;  // at the origin facing +z
  Actor other;
  struct Case {
    float x;
    float z;
    bool turns;
    float expected;  // degrees in [0, 360)
  };
  const Case cases[] = {{0.0f, -2.0f, true, 140.0f},
                        {0.1f, -2.0f, true, 140.0f - std::atan2(0.1f, 2.0f) / kDegree},
                        {-0.1f, -2.0f, true, 220.0f + std::atan2(0.1f, 2.0f) / kDegree},
                        {2.0f, 0.1f, false, 0.0f},
                        {0.0f, 2.0f, false, 0.0f}};
  for (const Case& c : cases) {
    other.GetTransform()->position = Vector3(c.x, 0.0f, c.z);
    float yaw = 0.0f;
    ASSERT_EQ(chara.GetTalkTurnAngle(other, &yaw), c.turns) << c.x << "," << c.z;
    if (!c.turns) continue;
    // fmod keeps the sign of its input, so two full turns are added first to bring a negative yaw
    // into 0 to 360.
    const float degrees = std::fmod(yaw / kDegree + 720.0f, 360.0f);
    EXPECT_NEAR(degrees, c.expected, 1e-3f) << c.x << "," << c.z;
  }
  // An event of mode 3 with the other straight behind turns the chara there at once.
  other.GetTransform()->position = Vector3(0.0f, 0.0f, -2.0f);
  chara.turnController = new tenvo::chara::TurnController(&chara);
  chara.PushSavedState();
  chara.OnTalkBegin(&other, 3);
  // A single frame has to complete the turn. The result is the 140 degrees of the first case, not
  // the 180 that would face the other.
  chara.turnController->Update(1.0f / 60.0f);
  EXPECT_NEAR(chara.GetYaw() / kDegree, 140.0f, 1e-2f);
}

// The scenario flag 600 in the row stands for "talked", so each case sets or clears it explicitly;
// it would otherwise stay from the case before.
TEST_F(CharaTalkTest, MapIconsFollowKindPlacementShopsAndTalkState) {
  static const uint16_t kShops[] = {3};
  struct Case {
    uint32_t kind;
    uint32_t charaFlags;
    uint32_t placement;
    bool shops;
    bool eventFunctions;
    bool talk;
    bool shopMarker;
    bool talked;
    int32_t expected;
  };
  // The first two cases show that chara flag 0x1 and placement bit 0x1000 suppress the icon even
  // with a talk function. Kinds 1, 2, 3 and 5 have fixed answers, -1 for the last. For kind 0,
  // placement bit 0x400 gives 412 to 414 where a plain talker gets 403 or 404, and a chara with
  // nothing to offer gets 0.
  const Case cases[] = {
      {0, 0x1, 0, false, false, true, false, false, 0},  {0, 0, 0x1000, false, false, true, false, false, 0},
      {1, 0, 0, false, false, false, false, false, 400}, {2, 0, 0, false, false, false, false, false, 425},
      {3, 0, 0, false, false, false, false, false, 424}, {5, 0, 0, false, false, false, false, false, -1},
      {0, 0, 0x400, false, false, true, true, false, 413}, {0, 0, 0x400, false, false, true, false, true, 414},
      {0, 0, 0x400, false, false, true, false, false, 412}, {0, 0, 0, true, false, false, true, false, 406},
      {0, 0, 0, true, false, false, false, true, 407},   {0, 0, 0, false, true, false, false, false, 405},
      {0, 0, 0, false, false, true, false, true, 404},   {0, 0, 0, false, false, true, false, false, 403},
      {0, 0, 0, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    row_ = {};
    row_.lettersA = c.placement;
    row_.talkScenarioFlag = 600;
    if (c.shops) {
      row_.shopIds = kShops;
      row_.shopIdCount = 1;
    }
    c.talked ? scripts_->SetScenarioFlag(600) : scripts_->ClearScenarioFlag(600);
    Actor chara;
    chara.kind = c.kind;
    chara.charaFlags = c.charaFlags;
    chara.npcPlacement = &row_;
    chara.shopMarker = c.shopMarker;
    if (c.eventFunctions) chara.SetEventFunctions("shop.Open", "label", nullptr);
    if (c.talk) chara.talkFunction = "npc.Talk";
    EXPECT_EQ(chara.GetMapIconId(), c.expected) << c.kind << " " << c.placement << " " << c.talk;
  }
}

TEST_F(CharaTalkTest, AShopNpcIsNewWhileOneOfItsShopsHasNewGoodsAndIsLabelledByItsFirstShop) {
  using chara_test::Row;
  // Only shop 3 gets an info row; shop 9 has none.
  LoadSections(tenvo::datatable::kHolderShop,
               {{"ShopInfo", tools::table::shop::kInfoRowSize, {Row().U16(0, 3).Str(8, "General Store")}, {}}});
  // The order matters: the label looks at the first shop alone and stays empty although the second
  // has a name, while the new-goods check goes through both.
  static const uint16_t kShops[] = {9, 3};
  row_.shopIds = kShops;
  row_.shopIdCount = 2;
  Actor chara;
  chara.npcPlacement = &row_;
  EXPECT_STREQ(chara.GetMapLabel(), "");  // the first shop has no row
  chara.UpdateShopMarkerState();
  EXPECT_FALSE(chara.shopMarker);
  gNewShops = {3};
  chara.UpdateShopMarkerState();
  EXPECT_TRUE(chara.shopMarker);  // the second shop's
  gNewShops = {9, 3};
  chara.UpdateShopMarkerState();
  EXPECT_TRUE(chara.shopMarker);
  // The marker is worked out anew at each update, so it also goes off once the goods are no longer
  // new.
  gNewShops.clear();
  chara.UpdateShopMarkerState();
  EXPECT_FALSE(chara.shopMarker);
  // Without the field's answer no NPC is new.
  tenvo::chara::FieldLink field;
  tenvo::chara::InstallFieldLink(&field);
  // With the fixture's link this would turn the marker on; the empty link just installed never
  // reads the list.
  gNewShops = {3};
  chara.UpdateShopMarkerState();
  EXPECT_FALSE(chara.shopMarker);
  static const uint16_t kGeneral[] = {3};
  row_.shopIds = kGeneral;
  row_.shopIdCount = 1;
  EXPECT_STREQ(chara.GetMapLabel(), "General Store");
  // A label from the event functions comes before the shop's name.
  chara.SetEventFunctions(nullptr, "Counter", nullptr);
  EXPECT_STREQ(chara.GetMapLabel(), "Counter");
}

// Asking again for the type already shown keeps the same icon. A null point makes the icon follow
// the head, while a given point fixes it in place.
TEST_F(CharaTalkTest, TheEventMarkerIsOneUiIconPerTypeThatClosesAndGoesWithItsChara) {
  tenvo::ui::Manager ui;
  tenvo::ui::Manager::SetInstance(&ui);
  Actor chara;
  chara.chrId = 12;
  chara.ShowEventMarker(Actor::kMarkerNotTalked, nullptr);
  tenvo::ui::CharaIcon* first = chara.eventMarker;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->iconId, Actor::kMarkerNotTalked);
  EXPECT_TRUE(first->followHead);
  EXPECT_EQ(first->chara, &chara);
  chara.ShowEventMarker(Actor::kMarkerNotTalked, nullptr);
  EXPECT_EQ(chara.eventMarker, first);
  // Another type: the old one closes, a new one opens at the point.
  const Vector3 point(1.0f, 2.0f, 3.0f);
  chara.ShowEventMarker(Actor::kMarkerTalked, &point);
  tenvo::ui::CharaIcon* second = chara.eventMarker;
  ASSERT_NE(second, first);
  EXPECT_FALSE(second->followHead);
  EXPECT_EQ(first->state, tenvo::ui::CharaIcon::kStateClosing);
  // The closing icon stays in the list while it fades, so both are counted until the full fade-out
  // time has passed.
  EXPECT_EQ(ui.GetCharaIcons().GetCount(), 2u);
  ui.UpdateCharaIcons(tenvo::ui::CharaIcon::kFadeOutTime);
  EXPECT_EQ(ui.GetCharaIcons().GetCount(), 1u);
  EXPECT_EQ(second->state, tenvo::ui::CharaIcon::kStateShown);
  // Every marker of the chara id closes; a timed marker replaces the one of its kind.
  EXPECT_TRUE(chara.ShowMarker(30, Vector3(0.0f, 0.5f, 0.0f), 2.0f, tenvo::ui::CharaIcon::kFlagSecondary));
  EXPECT_EQ(ui.GetCharaIcons().GetCount(), 2u);
  // The count stays at 2 because marker 31 takes the place of marker 30; the event marker is not
  // secondary and is left alone.
  EXPECT_TRUE(chara.ShowMarker(31, Vector3(0.0f, 0.5f, 0.0f), 2.0f, tenvo::ui::CharaIcon::kFlagSecondary));
  EXPECT_EQ(ui.GetCharaIcons().GetCount(), 2u);
  EXPECT_EQ(chara.eventMarker, second);
  chara.HideMarkers();
  for (const tenvo::ui::CharaIcon* icon : ui.GetCharaIcons()) EXPECT_EQ(icon->state, tenvo::ui::CharaIcon::kStateClosing);
  // HideMarkers only starts the fade, whereas ForgetChara removes the icons at once. An icon holds
  // a pointer to its chara, so this has to happen before the chara is destroyed.
  ui.ForgetChara(&chara);
  EXPECT_EQ(ui.GetCharaIcons().GetCount(), 0u);
  tenvo::ui::Manager::SetInstance(nullptr);
}

TEST_F(CharaTalkTest, TheOverheadMarkerWaitsOutTheMarkersOffFlagAndTalkPromptsFadeFromTheRowsDistance) {
  using tenvo::ui::CharaIcon;
  tenvo::ui::Manager ui;
  tenvo::ui::Manager::SetInstance(&ui);
  row_.markerDistance = 6.0f;
  Actor chara;
  chara.chrId = 12;
  chara.npcPlacement = &row_;
  chara.talkFunction = "npc.Talk";
  chara.loaded.store(true);
  // Scenario flag 80 holds back the overhead marker; once it is cleared, the next update creates
  // it.
  scripts_->SetScenarioFlag(80);
  chara.UpdateEventMarker();
  EXPECT_EQ(chara.eventMarker, nullptr);
  scripts_->ClearScenarioFlag(80);
  chara.UpdateEventMarker();
  ASSERT_NE(chara.eventMarker, nullptr);
  EXPECT_EQ(chara.eventMarker->iconId, Actor::kMarkerNotTalked);
  EXPECT_EQ(chara.eventMarker->fadeDistances[0], 6.0f);
  // The fade ends 2 units beyond the row's distance: 6 + 2 = 8.
  EXPECT_EQ(chara.eventMarker->fadeDistances[1], 8.0f);
  ui.ForgetChara(&chara);
  tenvo::ui::Manager::SetInstance(nullptr);

  // Only the prompts over NPCs and look points fade; ids 11 to 21 and past 41 have no row.
  const struct {
    int32_t id;
    bool hasRow;
    bool fades;
  } rows[] = {{0, true, true},    {9, true, true},    {10, true, false}, {11, false, false},
              {21, false, false}, {22, true, false},  {41, true, false}, {42, false, false}};
  for (const auto& r : rows) {
    CharaIcon icon;
    EXPECT_EQ(icon.Setup(r.id), r.hasRow) << r.id;
    icon.SetFadeStart(6.0f);
    // A fade distance of -1 means none is set. SetFadeStart leaves it so for ids that do not fade,
    // such as 10, and for ids whose Setup failed.
    EXPECT_EQ(icon.fadeDistances[0], r.fades ? 6.0f : -1.0f) << r.id;
  }
}

// Saved states form a stack, and only the pop that empties it starts the talk reaction. That pop
// brings back 0x20 and drops the event's 0x2.
TEST_F(CharaTalkTest, AnEventGivesBackTheFlagsAndTheCharaTurnsBackOnceThePlayerWalksAway) {
  Actor chara;
  chara.charaFlags = 0x20;
  chara.PushSavedState();
  chara.SetCharaFlags(0x20 | 0x2 | tenvo::chara::CharaFlags::kNoTalk);
  chara.OnTalkBegin(nullptr, 2);
  // A nested event: popping it gives back the outer event's flags, not yet the talk reaction.
  chara.PushSavedState();
  chara.SetCharaFlags(chara.charaFlags | 0x4);
  chara.PopSavedState();
  EXPECT_EQ(chara.charaFlags, 0x20u | 0x2u | tenvo::chara::CharaFlags::kNoTalk);
  // A request is taken up by an update, so without this one a reaction wrongly started by the
  // nested pop would go unnoticed.
  chara.actionStates.Update(0.0f);
  EXPECT_NE(chara.actionStates.GetCurrentState(), Actor::kActionTalking);
  chara.PopSavedState();
  // The talk-refusal bit stays as it is now.
  EXPECT_EQ(chara.charaFlags, 0x20u | tenvo::chara::CharaFlags::kNoTalk);
  EXPECT_TRUE(chara.savedStateStack.IsEmpty());
  Actor player;
  gLeader = &player;
  // At distance 1 the player is near enough to keep the reaction going; at 2.5, further down, it
  // ends. The limit between the two is not pinned here.
  player.GetTransform()->position = Vector3(1.0f, 0.0f, 0.0f);
  chara.actionStates.Update(1.0f / 60.0f);
  EXPECT_EQ(chara.actionStates.GetCurrentState(), Actor::kActionTalking);
  chara.actionStates.Update(1.0f / 60.0f);
  EXPECT_EQ(chara.actionStates.GetRequestedState(), Actor::kActionTalking);
  player.GetTransform()->position = Vector3(2.5f, 0.0f, 0.0f);
  chara.actionStates.Update(1.0f / 60.0f);
  chara.actionStates.Update(1.0f / 60.0f);
  chara.actionStates.Update(1.0f / 60.0f);
  EXPECT_EQ(chara.actionStates.GetCurrentState(), Actor::kActionNone);
  // A new event resets a pending reaction.
  chara.PushSavedState();
  // No OnTalkBegin came before this pop: emptying the stack is enough to start the reaction, even
  // with the player still 2.5 away.
  chara.PopSavedState();
  chara.actionStates.Update(1.0f / 60.0f);
  EXPECT_EQ(chara.actionStates.GetCurrentState(), Actor::kActionTalking);
  // A push alone cancels the reaction, and one update brings the chara back to no action.
  chara.PushSavedState();
  chara.actionStates.Update(1.0f / 60.0f);
  EXPECT_EQ(chara.actionStates.GetCurrentState(), Actor::kActionNone);
}

}  // namespace
}  // namespace chara_talk_test
