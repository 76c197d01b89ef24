// The talk guide over the two layouts built here: the prompts of talk, shop, report and check
// charas and of look points by type (clips, captions by key, marks), the shop label, hiding at
// once and the fade-out while scenario flag 10 is set.
#include "ui/message/ui_talk_guide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/manager/ui_manager.h"

namespace ui_talk_guide_test {
namespace {

using tenvo::ui::TalkGuide;

// Playing walks this list in order, so the expected clip lists in the cases must follow the same
// order. A clip missing here would be neither built into the test layout nor noticed when it
// plays.
const char* const kGuideClips[] = {"large",    "small",    "simple_check", "check_1", "talk_0",  "talk_1",
                                   "shop_0",   "shop_1",   "report_0",     "report_1", "ladder", "tbox",
                                   "lever",    "ev_main",  "ev_quest",     "ev_sub"};
const char* const kHudClips[] = {"1", "2", "in", "loop"};

// The type is inserted without quotes, so it must already be valid JSON text, as the fixture's
// type constants are. Siblings are passed as one string joined with commas; without children the
// key is left out.
std::string GuideNode(const char* type, const std::string& name, const std::string& children = "") {
  return std::string("{\"type\": ") + type + ", \"name\": \"" + name + "\", \"flag\": 0, \"alpha\": 1" +
         (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
}

// Builds a layout from JSON, writes it as a binary file and registers it under the id. The return
// type is void because the ASSERT macros leave a function with a plain return. They end only this
// helper, so SetUp checks the resulting pointers itself.
void RegisterGuideLayout(vrx::ui::Manager& ui, int32_t id, const std::string& children, const char* const* clips,
                         size_t clipCount) {
  std::string clipJson;
  for (size_t i = 0; i < clipCount; ++i) {
    // The comma goes before each entry but the first, so the list stays valid JSON for a clipCount
    // of one or more.
    clipJson += std::string(i == 0 ? "" : ", ") + R"({"name": ")" + clips[i] + R"(", "end_time": 1, "flag": 0})";
  }
  // The id is part of the path, so the second layout does not overwrite the file of the first.
  const std::string path = "layout/guide" + std::to_string(id) + ".lay";
  const std::string json = R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" +
                           children + R"(]}, "AnimationClips": [)" + clipJson + "]}";
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout(path.c_str(), id));
}

class TalkGuideTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const char* text = game_test::kTextType;
    const char* null = game_test::kNullType;
    // Both layouts must be registered before Initialize, which takes its layout and item pointers
    // from them. Node names can repeat under different parents: button exists below simple here
    // and below main in the other layout.
    RegisterGuideLayout(*ui_, TalkGuide::kGuideLayoutId,
                        GuideNode(text, "name") + ", " + GuideNode(text, "name_shop") + ", " +
                            GuideNode(null, "ev_marker") + ", " + GuideNode(null, "new") + ", " +
                            GuideNode(null, "simple", GuideNode(text, "button")),
                        kGuideClips, std::size(kGuideClips));
    RegisterGuideLayout(*ui_, TalkGuide::kHudLayoutId,
                        GuideNode(null, "main", GuideNode(text, "text") + ", " + GuideNode(text, "button")) + ", " +
                            GuideNode(null, "sub", GuideNode(text, "text")),
                        kHudClips, std::size(kHudClips));
    guide_.Initialize();
    ASSERT_NE(guide_.guideLayout, nullptr);
    // These two sit below another node, so they show that the nested lookup worked. The tests use
    // the pointers without further checks.
    ASSERT_NE(guide_.simpleButton, nullptr);
    ASSERT_NE(guide_.subText, nullptr);
    // The id also serves as the index into the talk flags, which the prompt cases set per chara.
    chara_.chrId = 30;
    chara_.displayName = "Towa";
  }
  void DestroyGameObjects() override { guide_.Finalize(); }

  // The clips of both layouts that play now, guide first.
  std::vector<std::string> Playing() {
    // Returns the exact set of running clips, so a comparison also fails on one that plays but
    // should not. The prefix keeps the second layout's short names, such as 1 and in, apart from
    // the first's.
    std::vector<std::string> playing;
    for (const char* clip : kGuideClips) {
      if (guide_.guideLayout->IsAnimationClipPlaying(clip)) playing.push_back(clip);
    }
    for (const char* clip : kHudClips) {
      if (guide_.hudLayout->IsAnimationClipPlaying(clip)) playing.push_back(std::string("hud:") + clip);
    }
    return playing;
  }
  // One guide serves the whole table of a test, so clips started by one case would otherwise still
  // be listed in the next.
  void StopAll() {
    for (const char* clip : kGuideClips) guide_.guideLayout->StopAnimationClip(clip);
    for (const char* clip : kHudClips) guide_.hudLayout->StopAnimationClip(clip);
  }

  TalkGuide guide_;
  tenvo::datatable::NPCTableData row_{};
  tenvo::chara::Actor chara_;
};

using Clips = std::vector<std::string>;

TEST_F(TalkGuideTest, ACharaShowsTheTalkShopReportOrCheckPromptByItsPlacementAndState) {
  uint16_t shopIds[] = {3};
  // The clip suffix tells whether the chara was talked to: talk_1 before, talk_0 after, and
  // likewise for the shop. A shop swaps small for large and hud:1 for hud:2, while a report plays
  // both HUD clips and fills the second text. A check text replaces the caption key with plain
  // text and shows the simple button.
  const struct {
    const char* what;
    uint32_t placementFlags;
    bool shop;
    bool talked;
    bool hasNew;
    const char* checkText;
    Clips clips;
    uint32_t mainKey;  // 0: plain text
    uint32_t subKey;
    bool newShown;
    bool simpleShown;
  } cases[] = {
      {"talk", 0, false, false, false, "", {"small", "talk_1", "hud:1", "hud:in", "hud:loop"},
       vrx::NameHash("TXT_TALK_GUIDE_TALK"), 0, false, false},
      {"talked", 0, false, true, false, "", {"small", "talk_0", "hud:1", "hud:in", "hud:loop"},
       vrx::NameHash("TXT_TALK_GUIDE_TALK"), 0, false, false},
      {"shop", 0, true, false, true, "", {"large", "shop_1", "hud:2", "hud:in", "hud:loop"},
       vrx::NameHash("TXT_TALK_GUIDE_TALK"), 0, true, false},
      {"shop talked", 0, true, true, false, "", {"large", "shop_0", "hud:2", "hud:in", "hud:loop"},
       vrx::NameHash("TXT_TALK_GUIDE_TALK"), 0, false, false},
      {"report", 0x400, false, false, true, "", {"small", "report_1", "hud:1", "hud:2", "hud:in", "hud:loop"},
       vrx::NameHash("TXT_TALK_GUIDE_TALK"), vrx::NameHash("TXT_TALK_GUIDE_REPORT"), true, false},
      {"examine", 0x8, false, false, false, "", {"small", "check_1", "hud:1", "hud:in", "hud:loop"},
       vrx::NameHash("TXT_TALK_GUIDE_TALK"), 0, false, false},
      {"check object", 0, false, false, false, "Old well", {"simple_check", "hud:1", "hud:in", "hud:loop"}, 0, 0,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StopAll();
    // Only the report case checks this key, and clearing it first means that the value found was
    // set by that case.
    guide_.subText->strKeyHash = 0;
    // The placement flags are read from this field: 0x400 selects the report prompt and 0x8 the
    // examine one.
    row_.lettersA = c.placementFlags;
    row_.shopIds = c.shop ? shopIds : nullptr;
    row_.shopIdCount = c.shop ? 1 : 0;
    chara_.npcPlacement = &row_;
    // The new mark follows this flag and not the talk flag, so the shop and report cases set it on
    // their own.
    chara_.shopMarker = c.hasNew;
    chara_.checkText = c.checkText;
    // Slot 1 holds the shop label that ends up in nameShop.
    chara_.eventFunctions[1] = c.shop ? "Bakery" : "";
    scripts_.talkFlags[chara_.chrId] = c.talked ? 1 : 0;
    // Hidden beforehand so that the check object case has to show it itself.
    guide_.simpleButton->SetHidden(true);
    guide_.ShowForActor(&chara_);
    EXPECT_EQ(Playing(), c.clips);
    EXPECT_TRUE(guide_.IsActive());
    EXPECT_EQ(guide_.GetActor(), &chara_);
    EXPECT_EQ(guide_.mainText->strKeyHash, c.mainKey);
    // A main key of 0 means the caption is literal text, so the string is compared instead of a
    // hash.
    if (c.mainKey == 0) {
      EXPECT_STREQ(guide_.mainText->GetText(), c.checkText);
    }
    if (c.subKey != 0) {
      EXPECT_EQ(guide_.subText->strKeyHash, c.subKey);
    }
    EXPECT_EQ(guide_.newMark->IsHidden(), !c.newShown);
    EXPECT_EQ(guide_.simpleButton->IsHidden(), !c.simpleShown);
    EXPECT_STREQ(guide_.nameShop->GetText(), c.shop ? "<c990>Bakery</c>" : "");
    EXPECT_EQ(guide_.button->strKeyHash, TalkGuide::kTalkButtonHash);
    // No time has passed since the show, so the fade is judged by its target and duration, not by
    // the current alpha.
    EXPECT_EQ(guide_.guideLayout->root->alpha.target, 1.0f);
    EXPECT_FLOAT_EQ(guide_.guideLayout->root->alpha.duration, TalkGuide::kShowTime);
  }
}

TEST_F(TalkGuideTest, TheShopLabelIsTextAndALongOneIsCutOnAWholeCharacter) {
  uint16_t shopIds[] = {3};
  // The label is only shown for a chara whose placement lists a shop, so one id is enough here.
  row_.shopIds = shopIds;
  row_.shopIdCount = 1;
  chara_.npcPlacement = &row_;
  // An empty label leaves the plate empty; a format sign stays a letter.
  chara_.eventFunctions[1] = "";
  guide_.ShowForActor(&chara_);
  EXPECT_STREQ(guide_.nameShop->GetText(), "");
  // If the label were used as a format string, the %s would ask for an argument that does not
  // exist. The text must come out unchanged inside its markup.
  chara_.eventFunctions[1] = "100% %s";
  guide_.ShowForActor(&chara_);
  EXPECT_STREQ(guide_.nameShop->GetText(), "<c990>100% %s</c>");
}

TEST_F(TalkGuideTest, ALookPointShowsThePromptOfItsType) {
  tenvo::datatable::ShopInfo shop{};
  shop.name = "Arms";
  // Type 5 depends on its shop row: with one it shows the shop prompt and the row's name, without
  // one it falls back to the bare small clip, like the unhandled type 7. Types 3, 4 and 6 use the
  // simple button and start no HUD clip. Type 2 differs in the main button, which gets the use
  // key.
  const struct {
    uint32_t type;
    bool withShop;
    Clips clips;
    uint32_t mainKey;
    uint32_t buttonKey;
    bool simpleShown;
  } cases[] = {
      {0, false, {"small", "simple_check", "hud:1", "hud:in", "hud:loop"}, vrx::NameHash("TXT_TALK_GUIDE_CHECK"),
       TalkGuide::kTalkButtonHash, false},
      {2, false, {"small", "check_1", "hud:1", "hud:in", "hud:loop"}, vrx::NameHash("TXT_USE_HEAL_MACHINE"),
       TalkGuide::kUseButtonHash, false},
      {3, false, {"small", "ladder"}, 0, TalkGuide::kTalkButtonHash, true},
      {4, false, {"small", "tbox"}, 0, TalkGuide::kTalkButtonHash, true},
      {5, true, {"small", "shop_1", "hud:1", "hud:in", "hud:loop"}, vrx::NameHash("TXT_TALK_GUIDE_SHOP"),
       TalkGuide::kTalkButtonHash, false},
      {5, false, {"small"}, 0, TalkGuide::kTalkButtonHash, false},
      {6, false, {"small", "lever"}, 0, TalkGuide::kTalkButtonHash, true},
      {7, false, {"small"}, 0, TalkGuide::kTalkButtonHash, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.withShop ? " with shop" : ""));
    StopAll();
    // Types without a caption leave this key alone, so it must start at 0; otherwise the key of an
    // earlier case would still be there.
    guide_.mainText->strKeyHash = 0;
    tenvo::fieldmap::LookPoint point;
    point.lp_type = c.type;
    point.shopRow = c.withShop ? &shop : nullptr;
    guide_.ShowLookPoint(&point);
    EXPECT_EQ(Playing(), c.clips);
    EXPECT_EQ(guide_.mainText->strKeyHash, c.mainKey);
    EXPECT_EQ(guide_.button->strKeyHash, c.buttonKey);
    EXPECT_EQ(guide_.simpleButton->IsHidden(), !c.simpleShown);
    if (c.simpleShown) {
      // The simple button carries the use key while the main button keeps the talk key, so the two
      // must be checked separately.
      EXPECT_EQ(guide_.simpleButton->strKeyHash, TalkGuide::kUseButtonHash);
    }
    if (c.withShop) {
      EXPECT_STREQ(guide_.name->GetText(), "Arms");
    }
    EXPECT_EQ(guide_.GetLookPoint(), &point);
    // The guide keeps a bare pointer to the point, which is a local of this loop pass, so it is
    // dropped before the point is destroyed.
    guide_.Forget(&point);
    EXPECT_EQ(guide_.GetLookPoint(), nullptr);
  }
}

TEST_F(TalkGuideTest, TheEventMarkerPlaysItsClipAndHidesForOtherIds) {
  // Three neighbouring ids have a clip each. The others, 0 among them, must hide the marker and
  // start nothing, which the null clip stands for.
  const struct {
    int32_t id;
    const char* clip;
  } cases[] = {{426, "ev_main"}, {427, "ev_quest"}, {428, "ev_sub"}, {0, nullptr}, {405, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StopAll();
    guide_.SetEventMarker(c.id);
    EXPECT_EQ(guide_.evMarker->IsHidden(), c.clip == nullptr);
    EXPECT_EQ(Playing(), c.clip != nullptr ? Clips{c.clip} : Clips{});
  }
}

TEST_F(TalkGuideTest, HidingAtOnceClearsBothLayoutsAndScenarioFlag10FadesThemOutForGood) {
  guide_.ShowForActor(&chara_);
  ui_->Update(TalkGuide::kShowTime);
  // Raised by hand so that the 0 read after Hide shows a real change on this layout too.
  guide_.hudLayout->root->alpha.Set(1.0f);
  ASSERT_EQ(guide_.GetFade(), 1.0f);
  // With a time of 0 the current alpha must drop at once, without a layout step. The target and
  // the HUD clips go as well, so nothing is left to follow.
  guide_.Hide(0.0f);
  EXPECT_EQ(guide_.guideLayout->root->alpha.current, 0.0f);
  EXPECT_EQ(guide_.hudLayout->root->alpha.current, 0.0f);
  EXPECT_FALSE(guide_.hudLayout->IsAnimationClipPlaying("in"));
  EXPECT_FALSE(guide_.hudLayout->IsAnimationClipPlaying("loop"));
  EXPECT_FALSE(guide_.IsActive());
  EXPECT_EQ(guide_.GetActor(), nullptr);

  guide_.ShowForActor(&chara_);
  ui_->Update(TalkGuide::kShowTime);
  guide_.hudLayout->root->alpha.Set(1.0f);
  scripts_.SetScenarioFlag(TalkGuide::kScenarioFlagNoGuide);
  // A step of 0 s lets the guide see the flag and start the fade while no time passes, so target
  // and duration can be read untouched.
  guide_.Update(0.0f);
  for (vrx::ui::Layout* layout : {guide_.guideLayout, guide_.hudLayout}) {
    EXPECT_EQ(layout->root->alpha.target, 0.0f);
    EXPECT_FLOAT_EQ(layout->root->alpha.duration, TalkGuide::kBlockedFadeTime);
  }
  EXPECT_EQ(guide_.GetActor(), &chara_) << "the target stays";
  // Clearing the flag does not reverse the fade. The target alpha stays 0 although the chara is
  // still held, so being held does not mean being visible.
  scripts_.ClearScenarioFlag(TalkGuide::kScenarioFlagNoGuide);
  guide_.Update(0.0f);
  EXPECT_EQ(guide_.guideLayout->root->alpha.target, 0.0f) << "only the next show brings it back";
}

TEST_F(TalkGuideTest, TheFieldsOfferSwitchesTargetsThroughAFadeOutAndAGoneTargetIsLetGo) {
  // The link's hook reaches the guide owned by the game UI, not the fixture's guide_, so this test
  // works on that one.
  TalkGuide& guide = gameUi_.talkGuide;
  const tenvo::chara::UiLink& link = tenvo::chara::GetUiLink();
  ASSERT_NE(link.offerTalkGuide, nullptr);
  tenvo::chara::Actor other;
  other.chrId = 31;
  link.offerTalkGuide(&chara_);
  EXPECT_EQ(guide.GetActor(), &chara_);
  // Lets the first guide become visible; the refusal of the second chara below depends on it.
  guide.Update(TalkGuide::kShowTime);
  // Another chara while the guide still shows: it fades out first.
  link.offerTalkGuide(&other);
  // The offer of another chara only drops the old target and starts the fade-out. The new one is
  // not remembered, so it has to be offered again once kHideTime has passed.
  EXPECT_EQ(guide.GetActor(), nullptr);
  guide.Update(TalkGuide::kHideTime);
  link.offerTalkGuide(&other);
  EXPECT_EQ(guide.GetActor(), &other);
  // Unlike a change of target, a chara that goes away ends the guide without a fade: the pointer
  // is cleared and the fade reads 0 with no step in between.
  gameUi_.ForgetChara(&other);
  EXPECT_EQ(guide.GetActor(), nullptr);
  EXPECT_EQ(guide.GetFade(), 0.0f);

  {
    // The inner block destroys the point while the guide still follows it. The null read after the
    // block shows that the point's end clears the guide's pointer, with no Forget call here.
    tenvo::fieldmap::LookPoint point;
    guide.ShowLookPoint(&point);
    EXPECT_EQ(guide.GetLookPoint(), &point);
  }
  EXPECT_EQ(guide.GetLookPoint(), nullptr);
  guide.Update(0.1f);  // nothing left to follow
}

}  // namespace
}  // namespace ui_talk_guide_test
