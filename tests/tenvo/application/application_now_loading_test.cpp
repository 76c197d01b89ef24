// The loading screen: its delays, the runners chosen from the party and the name table and their
// animation, tips, and closing once the screen is faded in or once it is asked to.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "ui/staging/ui_fade_manager.h"
#include "tenvo/support/game_fixture.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_tips.h"
#include "application/application_now_loading.h"
#include "vrx/core/datatable/table_fixture.h"

namespace application_now_loading_test {
namespace {

using game_test::kNullType;
using game_test::kSpriteType;
using game_test::kTextType;
using tenvo::NowLoading;

// Runs the loading screen frame by frame against a small layout, tables and textures written by
// the fixture. Start picks the runners and a tip, and Update then takes the screen from waiting
// through opening and shown to closing and hidden. A step only requests the next state, which is
// entered on the following step, so many checks come one frame after their cause. The fade manager
// matters throughout: an opaque layer keeps the shown screen up, and clear layers let it close.
std::string LoadingLayout() {
  // The raw string is broken where the fixture's type values are spliced in. The layout has a
  // single "chr0", from which the screen makes its four runners, and its z of 3 must survive their
  // placement. "in" and "out" last 0.25 s, two of the tests' usual frames.
  return std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [
    {"type": )") + kNullType + R"(, "name": "tips", "flag": 0, "alpha": 1, "children": [
      {"type": )" + kTextType + R"(, "name": "title", "flag": 0, "alpha": 1},
      {"type": )" + kTextType + R"(, "name": "text", "flag": 0, "alpha": 1}]},
    {"type": )" + kNullType + R"(, "name": "icon", "flag": 0, "alpha": 1, "children": [
      {"type": )" + kSpriteType + R"(, "name": "chr0", "flag": 0, "alpha": 1, "width": 128, "height": 128,
       "pos": {"x": 0, "y": 0, "z": 3}}]},
    {"type": )" + kSpriteType + R"(, "name": "gear", "flag": 0, "alpha": 1}]},
  "AnimationClips": [{"name": "in", "end_time": 0.25}, {"name": "out", "end_time": 0.25},
                     {"name": "gear_loop", "end_time": 1, "flag": 1}]})";
}

class NowLoadingTest : public game_test::GameFixture {
 protected:
  // The order matters: files are written before they are loaded, holders are created before
  // LoadHolder uses them, and the fade manager is installed before the screen, which watches it.
  void SetUp() override {
    GameFixture::SetUp();
    WriteLayout("layout/loading.lay", LoadingLayout());
    // A sheet of 512 by 256 holds four columns and two rows of cells the size of the 128 by 128
    // sprite: the eight steps of the running animation.
    for (const char* name : {"run_10", "run_20", "run_30", "run_40", "run_50", "run_0"}) WriteTexture(name, 512, 256);
    WriteTable("table/t_name.tbl", {{"NameTableData", sizeof(tenvo::datatable::NameTableData), names_, {}}});
    WriteTable("table/t_tips.tbl", {{"TipsTableData", sizeof(tenvo::datatable::TipsTableData), tips_, {}}});
    tables_.CreateHolders();
    LoadHolder(tenvo::datatable::kHolderName, "table/t_name.tbl");
    LoadHolder(tenvo::datatable::kHolderTips, "table/t_tips.tbl");
    fades_ = std::make_unique<tenvo::FadeManager>();
    tenvo::FadeManager::SetInstance(fades_.get());
    fades_->Initialize();
    screen_ = std::make_unique<NowLoading>();
    NowLoading::SetInstance(screen_.get());
    screen_->Initialize();
  }
  // Takes down in the reverse order of SetUp, clearing each instance before its object is
  // destroyed, so the screen goes while the fades still exist.
  void DestroyGameObjects() override {
    NowLoading::SetInstance(nullptr);
    screen_.reset();
    tenvo::FadeManager::SetInstance(nullptr);
    fades_.reset();
  }

  static void WriteTable(const std::string& path, const std::vector<table_test::Section>& sections) {
    WriteFile(path, table_test::TableBytes(sections));
  }
  void LoadHolder(uint32_t index, const char* path) {
    tables_.GetHolder(index)->Load(path);
    ASSERT_NE(tables_.GetTable(index), nullptr) << path;
  }
  // The first number of each call is a byte offset into the row: 0, 104, 112 and 116 must match
  // the fields of NameTableData. The row size comes from sizeof in SetUp, so a change to the
  // struct needs these offsets checked.
  static table_test::Row NameRow(uint16_t id, const char* image, float speed, uint16_t flag) {
    table_test::Row row;
    row.U16(0, id).Str(104, image).F32(112, speed).U16(116, flag);
    return row;
  }
  // The flag written here is relative. Loading turns it into a scenario flag, so 0 becomes 7500
  // and 1 becomes 7501, the flags the tests set and read.
  static table_test::Row TipRow(uint16_t id, uint16_t gameFlag, const char* title, const char* text) {
    table_test::Row row;
    row.U16(0, id).U16(2, gameFlag).Str(40, title).Str(48, text);
    return row;
  }

  // One frame: the screen's step, then the UI (clips and tweens).
  void Frame(float dt = 0.125f) {
    // The screen steps before the UI, so it sees clips and fades as the previous frame left them.
    // A clip that ends during this UI update is noticed only on the next frame, which the frame
    // counts in the tests rely on.
    screen_->Update(dt);
    ui_->Update(dt);
  }
  // The leader is an index into the member list, not a character id: with members 20, 77 and 10,
  // leader 2 is character 10. Entries left from an earlier call lie past the new count.
  void SetParty(std::initializer_list<tenvo::fieldmap::PartyMember> members, int32_t leader = 0) {
    tenvo::fieldmap::Party& party = field_.parties[field_.partyIndex];
    party.count = 0;
    for (const tenvo::fieldmap::PartyMember& member : members) party.entries[party.count++] = member;
    party.leaderIndex = leader;
  }
  vrx::ui::Sprite* Runner(int i) { return screen_->runners[i].sprite; }
  float RunnerX(int i) { return Runner(i)->translation.current.x; }
  // Gives null for a character without a loaded texture, such as 77. A test comparing a runner
  // with this result should therefore use a character known to have one.
  vrx::Texture* TextureOf(uint32_t chrId) {
    for (const NowLoading::CharaTexture& entry : screen_->textures) {
      if (entry.chrId == chrId) return entry.texture;
    }
    return nullptr;
  }
  // Frames until the screen is shown, from Start.
  void OpenScreen() {
    // Twenty frames are 2.5 s, well over the longest wait of 0.5 s plus the 0.25 s of "in". The
    // limit turns a screen that never opens into a failure and not an endless loop.
    for (int frame = 0; frame < 20 && screen_->GetState() != NowLoading::kStateShown; ++frame) Frame();
    ASSERT_EQ(screen_->GetState(), NowLoading::kStateShown);
  }

  // Characters 10 to 50 with textures; 60 runs when flag 1000 is set but has no texture row;
  // 0 is the default runner. Character 20 runs twice as fast, 30 has a broken speed.
  std::vector<table_test::Row> names_ = {
      NameRow(10, "run_10", 1.0f, 0),      NameRow(20, "run_20", 2.0f, 0),    NameRow(30, "run_30", 0.0f, 1001),
      NameRow(40, "run_40", -3.0f, 1002), NameRow(50, "run_50", 1.0f, 0x8000), NameRow(0, "run_0", 1.0f, 0),
  };
  // Game flags 7500 and 7501 once built.
  std::vector<table_test::Row> tips_ = {TipRow(1, 0, "Seen", "An old tip"), TipRow(2, 1, "Fresh", "A new tip")};
  std::unique_ptr<tenvo::FadeManager> fades_;
  std::unique_ptr<NowLoading> screen_;
};

TEST_F(NowLoadingTest, InitializeBuildsFourRunnersUnderTheIconAndLoadsEveryRowsTexture) {
  ASSERT_NE(screen_->layout, nullptr);
  EXPECT_EQ(screen_->layout->groupMask, 2u);
  EXPECT_EQ(screen_->layout->visible, 0);
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateHidden);
  // The layout names only one "chr0", so the other three are further sprites under the same parent
  // and with the same name. The check that runners 0 and 1 differ rules out one sprite being used
  // twice.
  ASSERT_EQ(screen_->runnerCount, 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Runner(i)->parent, screen_->icon);
    EXPECT_STREQ(Runner(i)->name.CStr(), "chr0");
    EXPECT_FLOAT_EQ(screen_->runners[i].frameInterval, 0.1f);
  }
  EXPECT_NE(Runner(1), Runner(0));
  // All six rows load their textures, including those whose scenario flag is unset or out of
  // range. The flags are looked at later, when Start picks the runners.
  EXPECT_EQ(screen_->textures.GetCount(), 6u);
  EXPECT_NE(TextureOf(40), nullptr);
  EXPECT_EQ(screen_->initialized, 1);
}

TEST_F(NowLoadingTest, WithoutTipsTheScreenOpensAfterHalfASecond) {
  screen_->Start(true);
  // No script defines this function here. The failed call is logged and the type falls back to 0.
  EXPECT_NE(Logged().find("スクリプト関数名が不正 (system.GetNowLoadingType)"), std::string::npos);
  EXPECT_FALSE(screen_->icon->IsHidden());  // type 0: the runners, not the gear
  EXPECT_TRUE(screen_->gear->IsHidden());
  EXPECT_TRUE(screen_->tipsItem->IsHidden());
  // The fourth frame reaches 0.5 s but only requests the opening, so the state still reads as
  // waiting. The fifth frame enters it and makes the layout visible.
  for (int frame = 1; frame <= 4; ++frame) {  // 4 x 0.125 s
    Frame();
    EXPECT_EQ(screen_->GetState(), NowLoading::kStateWaiting) << frame;
    EXPECT_EQ(screen_->layout->visible, 0);
  }
  EXPECT_EQ(screen_->stateMachine.GetRequestedState(), NowLoading::kStateOpening);
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateOpening);
  EXPECT_EQ(screen_->layout->visible, 1);
  EXPECT_TRUE(screen_->layout->IsAnimationClipPlaying("in"));
  EXPECT_EQ(screen_->iconFadeStarted, 1);  // no tip: the runners fade in with "in"
  EXPECT_FLOAT_EQ(screen_->icon->alpha.target, 1.0f);
}

TEST_F(NowLoadingTest, WithATipItOpensAfterAFifthOfASecondAndTheRunnersComeHalfASecondAfterIn) {
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);  // covered, as during a load
  save_.GetSystemData().GetSettings()[NowLoading::kTipsSetting] = 1;
  // Marks the first tip, whose flag is 7500, as seen, so the choice moves on to the second.
  // Showing that one sets its flag 7501 in turn.
  scripts_.SetScenarioFlag(7500);
  screen_->Start(false);
  EXPECT_FALSE(screen_->tipsItem->IsHidden());
  EXPECT_STREQ(screen_->title->GetText(), "Fresh");  // the first tip not yet seen
  EXPECT_STREQ(screen_->text->GetText(), "A new tip");
  EXPECT_TRUE(scripts_.GetScenarioFlag(7501));
  EXPECT_FLOAT_EQ(screen_->showDelay, 0.2f);

  // After one frame 0.125 s is still below the delay of 0.2 s. The second frame makes it 0.25 s
  // and requests the opening.
  Frame();  // 0.125 s
  EXPECT_EQ(screen_->stateMachine.GetRequestedState(), NowLoading::kStateWaiting);
  Frame();  // 0.25 s
  EXPECT_EQ(screen_->stateMachine.GetRequestedState(), NowLoading::kStateOpening);
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateOpening);
  EXPECT_EQ(screen_->iconFadeStarted, 0);
  // The same field now holds the wait before the runners appear, counted from the shown state and
  // not from Start.
  EXPECT_FLOAT_EQ(screen_->showDelay, 0.5f);
  Frame();  // "in" ends in this frame's UI update
  EXPECT_FALSE(screen_->layout->IsAnimationClipPlaying("in"));
  // This step sees that "in" has ended and requests the shown state, which the loop's first frame
  // enters. Three frames there make 0.375 s, too short for the runners, and the fourth makes 0.5
  // s.
  Frame();
  for (int frame = 1; frame <= 3; ++frame) {
    Frame();
    EXPECT_EQ(screen_->GetState(), NowLoading::kStateShown);
    EXPECT_EQ(screen_->iconFadeStarted, 0) << frame;
  }
  Frame();  // 0.5 s in the shown state
  EXPECT_EQ(screen_->iconFadeStarted, 1);
  EXPECT_FLOAT_EQ(screen_->icon->alpha.target, 1.0f);
}

TEST_F(NowLoadingTest, AllSeenTipsGiveTheFirstAndAnOutOfRangeFlagIsNotUsed) {
  save_.GetSystemData().GetSettings()[NowLoading::kTipsSetting] = 1;
  WriteTable("table/t_tips_range.tbl",
             {{"TipsTableData", sizeof(tenvo::datatable::TipsTableData), {TipRow(3, 0, "Range", "Out of range")}, {}}});
  LoadHolder(tenvo::datatable::kHolderTips, "table/t_tips_range.tbl");
  // The build never gives a flag beyond 7799; a row holding one all the same is not used.
  const vrx::datatable::Table* tips = tables_.GetTable(tenvo::datatable::kHolderTips);
  // Written into the loaded row because loading would otherwise work out the flag itself. 0x8000
  // is 32768, far outside the scenario flags.
  reinterpret_cast<tenvo::datatable::TipsTableData*>(const_cast<uint8_t*>(tips->GetRow(0, 0)))->gameFlag = 0x8000;
  screen_->Start(false);
  // The tip is shown all the same. Only the access to its flag is refused, and logged.
  EXPECT_STREQ(screen_->title->GetText(), "Range");
  EXPECT_NE(Logged().find("シナリオフラグ範囲外アクセス"), std::string::npos);

  // The tips setting off, or tips suppressed by flag 48: no tip, the longer delay.
  screen_ = std::make_unique<NowLoading>();
  // The assignment above destroyed the screen the instance pointed to, so it must point to the new
  // one before anything uses it.
  NowLoading::SetInstance(screen_.get());
  screen_->Initialize();
  // Brings back the table with two usable tips, so that only the setting can be the reason for
  // showing none.
  LoadHolder(tenvo::datatable::kHolderTips, "table/t_tips.tbl");
  save_.GetSystemData().GetSettings()[NowLoading::kTipsSetting] = 0;
  screen_->Start(false);
  EXPECT_TRUE(screen_->tipsItem->IsHidden());
  EXPECT_FLOAT_EQ(screen_->showDelay, 0.5f);
}

TEST_F(NowLoadingTest, ThePartyLeaderRunsFirstAndUpToFourRun128Apart) {
  scripts_.SetScenarioFlag(1001);
  // Five members, but the walk looks at four, so 40 is not reached, and its own flag 1002 is not
  // set yet. Index 2 makes character 10 the leader although it stands third.
  SetParty({{20, 0}, {77, 0}, {10, 0}, {0xFFFF, 0}, {40, 0}}, 2);  // 77 has no texture
  screen_->Start(true);
  // Walked: the first four members; 10 leads, then 20; then the rows whose flags are set (30).
  EXPECT_EQ(Runner(0)->texture, TextureOf(10));
  EXPECT_EQ(Runner(1)->texture, TextureOf(20));
  EXPECT_EQ(Runner(2)->texture, TextureOf(30));
  EXPECT_TRUE(Runner(3)->IsHidden());
  // The last runner stands at 0 and each one before it 128 further left. With three runners that
  // gives -256, -128 and 0.
  EXPECT_FLOAT_EQ(RunnerX(0), -256.0f);
  EXPECT_FLOAT_EQ(RunnerX(1), -128.0f);
  EXPECT_FLOAT_EQ(RunnerX(2), 0.0f);
  EXPECT_FLOAT_EQ(Runner(0)->translation.current.z, 3.0f);
  // Intervals: 0.1 / speed, and a speed of 0 or below counts as 1.
  EXPECT_FLOAT_EQ(screen_->runners[0].frameInterval, 0.1f);
  // Character 20 has speed 2, so 0.1 divided by 2 is 0.05. Character 30 has speed 0, which counts
  // as 1 and so avoids a division by zero.
  EXPECT_FLOAT_EQ(screen_->runners[1].frameInterval, 0.05f);
  EXPECT_FLOAT_EQ(screen_->runners[2].frameInterval, 0.1f);

  // Flag 1002 lets the row of character 40 in as the fourth runner. Its speed of -3 also counts as
  // 1, and the line now begins at -384.
  scripts_.SetScenarioFlag(1002);
  screen_->Start(true);
  EXPECT_FALSE(Runner(3)->IsHidden());
  EXPECT_EQ(Runner(3)->texture, TextureOf(40));
  EXPECT_FLOAT_EQ(screen_->runners[3].frameInterval, 0.1f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(RunnerX(i), -128.0f * static_cast<float>(3 - i)) << i;
}

TEST_F(NowLoadingTest, TheWalkStopsAtAGuestAndWithoutTexturesCharacterZeroRunsAlone) {
  // 77 is passed over for want of a texture, and the 0x40 on the second member ends the walk, so
  // 20 is not reached although it has one. With nobody chosen, character 0 steps in and stands at
  // 0.
  SetParty({{77, 0}, {10, 0x40}, {20, 0}});
  screen_->Start(true);
  EXPECT_EQ(Runner(0)->texture, TextureOf(0));
  EXPECT_FLOAT_EQ(RunnerX(0), 0.0f);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(Runner(i)->IsHidden()) << i;
  // Flag 0x8000 of character 50 is logged and the row left out.
  EXPECT_NE(Logged().find("シナリオフラグ範囲外アクセス"), std::string::npos);
}

// Character 0, the default runner, names a texture the content lacks: the runner shows none,
// and the sprite is not handed a null texture (which the UI warns about).
class NowLoadingWithoutDefaultTextureTest : public NowLoadingTest {
 protected:
  // Runs after names_ has been filled and before SetUp writes the table, so changing the member is
  // enough. It relies on character 0 being the last row.
  NowLoadingWithoutDefaultTextureTest() { names_.back() = NameRow(0, "run_absent", 1.0f, 0); }
};

TEST_F(NowLoadingWithoutDefaultTextureTest, ARunnerWithoutItsTextureShowsNone) {
  // Drops what SetUp logged, so that the check below sees only messages from Start.
  capture_.Clear();
  screen_->Start(true);
  EXPECT_EQ(Runner(0)->texture, nullptr);
  EXPECT_FALSE(Runner(0)->IsHidden());
  EXPECT_EQ(Logged().find("ClearTexture"), std::string::npos) << Logged();
}

TEST_F(NowLoadingTest, RunnersStepThroughTheEightCellsOfTheirSheet) {
  SetParty({{10, 0}});
  screen_->Start(true);
  OpenScreen();
  // The runner may already have stepped while the screen opened, so its cell is put back to the
  // first one.
  screen_->runners[0].frame = 0;
  // The first update already steps, so the list begins with cell 1. The column is the frame modulo
  // 4 and the row is the frame divided by 4: frame 5 is column 1, row 1. After frame 7 it wraps to
  // 0.
  const float cells[8][2] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 0}};
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);  // keeps the screen up
  for (const auto& cell : cells) {
    // Only the screen is updated, not the UI, so the cell must be set at once and not reached
    // through a tween.
    screen_->Update(0.1f);
    EXPECT_FLOAT_EQ(Runner(0)->textureScroll.current.x, cell[0]);
    EXPECT_FLOAT_EQ(Runner(0)->textureScroll.current.y, cell[1]);
  }
  EXPECT_EQ(screen_->runners[0].frame, 0);
  screen_->Update(0.05f);  // half an interval: no step
  EXPECT_EQ(screen_->runners[0].frame, 0);
  // 0.05 and 0.07 make 0.12: one step of 0.1, with 0.02 left on the timer.
  screen_->Update(0.07f);  // the rest carries over
  EXPECT_EQ(screen_->runners[0].frame, 1);
  EXPECT_NEAR(screen_->runners[0].frameTimer, 0.02f, 1e-6f);
}

TEST_F(NowLoadingTest, TheScreenClosesOnceTheFadeLayersAreClear) {
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);
  screen_->Start(true);
  OpenScreen();
  for (int frame = 0; frame < 8; ++frame) Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateShown);  // covered: stays

  // The layer takes 0.25 s to clear, which is two frames.
  fades_->SetFade(0, tenvo::kFadeBlack, 0.25f, 0.0f);
  Frame();
  Frame();  // the fade ends in this frame's UI update
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateShown);
  // The first step that finds the layers clear marks the screen finished and requests the closing,
  // which the next frame enters.
  Frame();
  EXPECT_EQ(screen_->finished, 1);
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateClosing);
  EXPECT_TRUE(screen_->layout->IsAnimationClipPlaying("out"));
  // "out" ends in this frame's UI update, the next step notices it and requests the hidden state,
  // and the third frame enters that state and resets the screen.
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateHidden);
  EXPECT_EQ(screen_->layout->visible, 0);
  EXPECT_EQ(screen_->finished, 0);
  // The runners are transparent again, so the next opening can fade them in from nothing.
  EXPECT_FLOAT_EQ(screen_->icon->alpha.current, 0.0f);
}

TEST_F(NowLoadingTest, AClosingRequestEndsTheShownStateEvenUnderAnOpaqueLayer) {
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);
  screen_->Start(true);
  OpenScreen();
  screen_->RequestClose();
  // The first frame takes up the request and the second enters the closing state.
  Frame();
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateClosing);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateHidden);
}

TEST_F(NowLoadingTest, AClosingRequestWhileWaitingKeepsTheScreenFromOpening) {
  screen_->Start(true);
  Frame();
  // The request comes after 0.125 s, before the 0.5 s wait is over, so the screen goes straight
  // from waiting to hidden and its layout is not shown.
  screen_->RequestClose();
  Frame();
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateHidden);
  EXPECT_EQ(screen_->layout->visible, 0);
}

TEST_F(NowLoadingTest, StartWhileClosingReopensAtOnceAndWhileShownOnlyRefreshesTheRunners) {
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);
  screen_->Start(true);
  OpenScreen();
  // The party changes while the screen is up, so the second runner below can only come from the
  // next Start.
  SetParty({{10, 0}, {20, 0}});
  screen_->Start(true);
  EXPECT_EQ(screen_->stateMachine.GetRequestedState(), NowLoading::kStateShown);
  EXPECT_EQ(Runner(1)->texture, TextureOf(20));
  EXPECT_FALSE(Runner(1)->IsHidden());

  screen_->RequestClose();
  Frame();
  Frame();
  ASSERT_EQ(screen_->GetState(), NowLoading::kStateClosing);
  // Interrupts the closing: one frame later the screen is opening again, with no new wait.
  screen_->Start(true);
  Frame();
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateOpening);
  EXPECT_TRUE(screen_->layout->IsAnimationClipPlaying("in"));
  EXPECT_EQ(screen_->finished, 0);
}

TEST_F(NowLoadingTest, WithoutItsLayoutFileTheScreenStillRunsItsStates) {
  // SetUp has already built a screen from this file, so the Initialize below must also let go of
  // that layout and its runners.
  std::filesystem::remove("layout/loading.lay");
  screen_->Initialize();
  EXPECT_NE(Logged().find("UIレイアウトがロードできませんでした(layout/loading.lay)"), std::string::npos);
  EXPECT_EQ(screen_->layout, nullptr);
  EXPECT_EQ(screen_->runnerCount, 0u);
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);
  save_.GetSystemData().GetSettings()[NowLoading::kTipsSetting] = 1;
  // The tips setting is on, so Start takes the path that would fill in the title and text, which
  // are null without a layout.
  screen_->Start(false);
  EXPECT_EQ(screen_->title, nullptr);
  OpenScreen();
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 0.0f);
  for (int frame = 0; frame < 4; ++frame) Frame();  // shown, closing (entry, no "out"), hidden
  EXPECT_EQ(screen_->GetState(), NowLoading::kStateHidden);
}

TEST_F(NowLoadingTest, FinalizeGivesEveryTextureBackAndInitializeStartsOver) {
  vrx::Texture* texture = TextureOf(10);
  ASSERT_NE(texture, nullptr);
  // Initialized a second time without a Finalize in between. The counts stay at six textures and
  // two layouts, not twelve and three, so the earlier set was given back first.
  screen_->Initialize();
  EXPECT_EQ(screen_->textures.GetCount(), 6u);
  EXPECT_EQ(ui_->layouts.GetCount(), 2u);  // the fades' and the new screen's
  // Only the fade manager's layout remains afterwards.
  screen_->Finalize();
  EXPECT_TRUE(screen_->textures.IsEmpty());
  EXPECT_EQ(screen_->layout, nullptr);
  EXPECT_EQ(ui_->layouts.GetCount(), 1u);
  EXPECT_EQ(ui_->CreateLayout(NowLoading::kLayoutId, 2, false), nullptr);  // unregistered
}

}  // namespace
}  // namespace application_now_loading_test
