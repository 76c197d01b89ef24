// The enemy information page's fill rules over a page layout built here: known and unknown
// monsters, stat marks, efficacy colours and gauge, drop cells, resistance marks, the view's pitch
// and zoom limits and the voice pause flag held while the page is open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battleflow/hud/battleflow_enemy_info.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/input/input_mouse_device.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_notebook.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_key_config.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tools/script_assembler/script_assembler.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace battleflow_enemy_info_test {
namespace {

using tenvo::battle::EnemyInfoMenu;

std::string InfoNode(const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + game_test::kNullType + R"(, "name": ")" + name +
                     R"(", "flag": 0, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

std::string InfoStatRow(const std::string& name) {
  return InfoNode(name, InfoNode("num") + ", " + InfoNode("up") + ", " + InfoNode("down"));
}

bool InfoHasRow(int32_t id) { return id == 500 || id == 600; }

// The game fixture with tables loaded from rows, and the notebook's and status rows of "m_wolf"
// (notebook number kWolfNote), without which no note of the wolf is kept.
class EnemyInfoTables : public game_test::GameFixture {
 protected:
  static constexpr uint32_t kWolfNote = 7;
  void SetUp() override {
    GameFixture::SetUp();
    tables_.CreateHolders();
  }
  void DestroyGameObjects() override {
    for (uint32_t holder : loaded_) tables_.GetHolder(holder)->Release();
  }
  void Load(uint32_t holder, const std::vector<table_test::Section>& sections) {
    const std::string path = "table/enemy_info_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes(sections));
    tables_.GetHolder(holder)->Load(path.c_str());
    loaded_.push_back(holder);
    ASSERT_NE(tables_.GetTable(holder), nullptr);
  }
  void LoadWolfNote() {
    Load(tenvo::datatable::kHolderNoteMenu,
         {{"NoteMonsRecordData", sizeof(tenvo::datatable::NoteMonsRecordData),
           {table_test::Row().Str(0, "m_wolf").U32(12, kWolfNote).Str(32, "A grey wolf.")},
           {}}});
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {table_test::Row().Str(0, "m_wolf")}, {}}});
  }

  std::vector<uint32_t> loaded_;
};

class EnemyInfoTest : public EnemyInfoTables {
 protected:
  void SetUp() override {
    EnemyInfoTables::SetUp();
    LoadWolfNote();
    const std::string status = InfoNode(
        "status", InfoStatRow("str") + ", " + InfoStatRow("spd") + ", " +
                      InfoNode("explain", InfoNode("text") + ", " + InfoNode("unknown")));
    const std::string drop =
        InfoNode("drop", InfoNode("unknown") + ", " + InfoNode("known") + ", " + InfoNode("item0") + ", " +
                             InfoNode("item1"));
    std::string cells;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) cells += ", ";
      cells += InfoNode("attr" + std::to_string(i), InfoNode("gauge") + ", " + InfoNode("num") + ", " + InfoNode("arrow"));
    }
    const std::string attr = InfoNode("attr", cells) + ", " +
                             InfoNode("cond", InfoNode("items") + ", " +
                                                  InfoNode("item_template", InfoNode("name") + ", " + InfoNode("icon") +
                                                                                ", " + InfoNode("valid_icon")));
    WriteLayout("layout/btl_enemy_info.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    status + ", " + drop + ", " + attr + R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_enemy_info.lay", 23));
    layout_ = ui_->CreateLayout(23, 4, true);
    ASSERT_NE(layout_, nullptr);
  }
  vrx::ui::Item* Find(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  vrx::ui::Item* Under(const char* parent, const char* name) {
    return Find(parent)->Find(name, vrx::ui::kFindWholeTree, false);
  }

  vrx::ui::Layout* layout_ = nullptr;
};

TEST_F(EnemyInfoTest, AnUnknownMonsterHidesExplanationAndDropsAndAKnownOneShowsThem) {
  EXPECT_FALSE(EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  EnemyInfoMenu::ShowKnowledge(Find("status"), Find("drop"), EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  EXPECT_TRUE(Under("explain", "text")->IsHidden());
  EXPECT_FALSE(Under("explain", "unknown")->IsHidden());
  EXPECT_TRUE(Under("drop", "known")->IsHidden());
  EXPECT_FALSE(Under("drop", "unknown")->IsHidden());
  // The stat rows stay as they are: status and attributes show for any monster.
  EXPECT_FALSE(Find("str")->IsHidden());

  // An entry without its registered bit is not known either.
  save_.monsterNotes[kWolfNote] = {0, 0, 9};
  EXPECT_FALSE(EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  save_.SetMonsterNoteFlag("m_wolf", 3);
  ASSERT_TRUE(EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  // The note is the wolf's entry of the notebook: it took the level, not being registered before.
  EXPECT_EQ(save_.monsterNotes[kWolfNote].value, 3);
  EnemyInfoMenu::ShowKnowledge(Find("status"), Find("drop"), true);
  EXPECT_FALSE(Under("explain", "text")->IsHidden());
  EXPECT_TRUE(Under("explain", "unknown")->IsHidden());
  EXPECT_FALSE(Under("drop", "known")->IsHidden());
  EXPECT_TRUE(Under("drop", "unknown")->IsHidden());
}

TEST_F(EnemyInfoTest, AStatRowMarksAndColoursItsValueAgainstTheBase) {
  const vmath::Vector3 upColour(0.2f, 0.9f, 0.3f);
  const vmath::Vector3 downColour(0.9f, 0.1f, 0.1f);
  Under("str", "up")->color.Set(upColour);
  Under("str", "down")->color.Set(downColour);
  struct Case {
    int32_t value;
    bool up;
    bool down;
    vmath::Vector3 colour;
  };
  for (const Case& c : {Case{120, true, false, upColour}, Case{80, false, true, downColour},
                        Case{100, false, false, vmath::Vector3(1.0f, 1.0f, 1.0f)}}) {
    SCOPED_TRACE(c.value);
    EnemyInfoMenu::SetStatRow(Find("str"), c.value, 100);
    EXPECT_EQ(!Under("str", "up")->IsHidden(), c.up);
    EXPECT_EQ(!Under("str", "down")->IsHidden(), c.down);
    const vmath::Vector3 num = Under("str", "num")->color.current;
    EXPECT_FLOAT_EQ(num.x, c.colour.x);
    EXPECT_FLOAT_EQ(num.y, c.colour.y);
    EXPECT_FLOAT_EQ(num.z, c.colour.z);
  }
}

TEST_F(EnemyInfoTest, DropIdsSkipZeroAndMissingRowsAndMoveUp) {
  struct Case {
    int32_t ids[2];
    int32_t count;
    int32_t first;
  };
  // Only the second set; a first without an item row; both set.
  for (const Case& c : {Case{{0, 500}, 1, 500}, Case{{777, 600}, 1, 600}, Case{{500, 600}, 2, 500}, Case{{0, 0}, 0, 0}}) {
    SCOPED_TRACE(c.ids[0]);
    int32_t placed[2] = {-1, -1};
    EXPECT_EQ(EnemyInfoMenu::PlaceDropItems(Find("drop"), c.ids, InfoHasRow, placed), c.count);
    EXPECT_EQ(placed[0], c.first);
    EXPECT_EQ(!Under("drop", "item0")->IsHidden(), c.count >= 1);
    EXPECT_EQ(!Under("drop", "item1")->IsHidden(), c.count >= 2);
  }
}

TEST(EnemyInfoRules, EfficacyBandsColourAndFillTheGauge) {
  struct Case {
    int32_t efficacy;
    vmath::Vector3 colour;
    float fill;
  };
  const vmath::Vector3 grey(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
  for (const Case& c : {Case{0, grey, 0.0f}, Case{99, grey, 0.495f}, Case{100, vmath::Vector3(1.0f, 1.0f, 1.0f), 0.5f},
                        Case{249, vmath::Vector3(1.0f, 228.0f / 255.0f, 0.0f), 0.8725f},
                        Case{250, vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f), 0.875f},
                        Case{300, vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f), 1.0f}}) {
    SCOPED_TRACE(c.efficacy);
    const vmath::Vector3 colour = EnemyInfoMenu::AttributeColor(c.efficacy);
    EXPECT_FLOAT_EQ(colour.x, c.colour.x);
    EXPECT_FLOAT_EQ(colour.y, c.colour.y);
    EXPECT_FLOAT_EQ(colour.z, c.colour.z);
    EXPECT_FLOAT_EQ(EnemyInfoMenu::AttributeGaugeFill(c.efficacy), c.fill);
  }
}

TEST(EnemyInfoRules, ResistanceMarksByBand) {
  struct Case {
    int32_t resistance;
    int32_t icon;
  };
  for (const Case& c : {Case{0, 312}, Case{1, 311}, Case{50, 311}, Case{51, 310}, Case{100, 310}, Case{101, 309}}) {
    EXPECT_EQ(EnemyInfoMenu::ResistanceMark(c.resistance), c.icon) << c.resistance;
  }
  // Resistance index 11 is never shown; every other index once.
  int32_t seen[13] = {};
  for (const EnemyInfoMenu::ConditionCell& cell : EnemyInfoMenu::kConditionCells) ++seen[cell.resistance];
  for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(seen[i], i == 11 ? 0 : 1) << i;
}

TEST(EnemyInfoRules, PitchStaysWithinItsRangeAndZoomWithinTheRowLimits) {
  EnemyInfoMenu::View view;
  view.pitch = 0.3490659f;  // 20 degrees
  view.distance = 5.0f;
  view.minDistance = 3.0f;
  view.maxDistance = 8.0f;
  EnemyInfoMenu::ViewInput input;
  input.down = true;
  input.zoomIn = true;
  for (int i = 0; i < 120; ++i) EnemyInfoMenu::StepView(view, input, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(view.pitch, EnemyInfoMenu::kMaxPitch);
  EXPECT_FLOAT_EQ(view.distance, 3.0f);
  input = {};
  input.stickY = -1.0f;
  input.up = true;  // together past full tilt: still one speed
  input.zoomOut = true;
  EnemyInfoMenu::StepView(view, input, 0.5f);
  EXPECT_NEAR(view.pitch, EnemyInfoMenu::kMaxPitch - 0.5f * EnemyInfoMenu::kPitchSpeed, 1e-5f);
  EXPECT_FLOAT_EQ(view.distance, 8.0f);
  for (int i = 0; i < 120; ++i) EnemyInfoMenu::StepView(view, input, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(view.pitch, 0.0f);

  // Equal limits keep the distance fixed.
  view.minDistance = view.maxDistance = view.distance = 6.0f;
  EnemyInfoMenu::StepView(view, input, 1.0f);
  EXPECT_FLOAT_EQ(view.distance, 6.0f);

  // Half a second of full turn: 60 degrees about the vertical axis.
  view.rotation = vmath::Quat(0.0f, 0.0f, 0.0f, 1.0f);
  input = {};
  input.right = true;
  EnemyInfoMenu::StepView(view, input, 0.5f);
  EXPECT_NEAR(view.rotation.y, std::sin(0.5235988f), 1e-5f);
  EXPECT_NEAR(view.rotation.w, std::cos(0.5235988f), 1e-5f);
}

TEST_F(EnemyInfoTest, TheVoicePauseFlagIsHeldWhileOpenAndRestoredOnClose) {
  for (const bool setBefore : {false, true}) {
    SCOPED_TRACE(setBefore);
    if (setBefore) {
      scripts_.SetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    } else {
      scripts_.ClearScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    }
    // Each opening builds the page anew.
    EnemyInfoMenu page(nullptr);
    page.HoldVoicePause();
    EXPECT_TRUE(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag));
    page.ReleaseVoicePause();
    EXPECT_EQ(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag), setBefore);
  }
}

// The page's life without a target: the layout comes from the loading job, the voice pause is
// held from the load to the close and put back as it stood, and each opening starts anew.
TEST_F(EnemyInfoTest, ThePageHoldsTheVoicePauseWhileOpenAndIsBuiltAnewEachTime) {
  ui_->ReleaseLayout(layout_);
  ui_->UnregisterLayout(EnemyInfoMenu::kLayoutId);
  for (const bool pausedBefore : {false, true, false}) {
    SCOPED_TRACE(pausedBefore);
    if (pausedBefore) {
      scripts_.SetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    } else {
      scripts_.ClearScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    }
    auto page = std::make_unique<EnemyInfoMenu>(nullptr);
    page->Update(0.0f);  // load: the job runs in place without the loading thread
    EXPECT_TRUE(page->loaded.load());
    ASSERT_NE(page->layout, nullptr);
    EXPECT_EQ(page->layout->visible, 0);
    EXPECT_TRUE(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag));
    page->Update(0.1f);  // open: shown; the page's clips are missing and count as ended
    EXPECT_EQ(page->layout->visible, 1);
    page->Update(0.1f);
    EXPECT_EQ(page->stateMachine.GetCurrentState(), EnemyInfoMenu::kStateShown);
    page->Update(0.1f);
    EXPECT_TRUE(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag));
    page->cancelPressed = true;
    page->Update(0.1f);
    page->Update(0.1f);  // close
    EXPECT_EQ(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag), pausedBefore);
    page->Update(0.1f);  // release
    EXPECT_TRUE(page->IsReleased());
    EXPECT_EQ(page->screen, -1);
    page.reset();
    EXPECT_EQ(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag), pausedBefore);
  }
}

// A monster opened on: the page reads its camera rows and display scale, knows it from the
// notebook, and shows its explanation and drops only then; the model copy goes with the page.
TEST_F(EnemyInfoTest, ThePageTakesItsViewAndKnowledgeFromTheMonstersRows) {
  ui_->ReleaseLayout(layout_);
  ui_->UnregisterLayout(EnemyInfoMenu::kLayoutId);
  tenvo::datatable::StatusParam row{};
  row.name = "m_wolf";
  row.displayScale = 2.0f;
  row.cameraDistance = 5.0f;
  row.minCameraDistance = 3.0f;
  row.maxCameraDistance = 8.0f;
  tenvo::chara::Actor monster;
  monster.kind = EnemyInfoMenu::kMonsterActorKind;
  monster.statusParam = &row;
  for (const bool registered : {false, true}) {
    SCOPED_TRACE(registered);
    if (registered) save_.SetMonsterNoteFlag("m_wolf", 3);
    EnemyInfoMenu page(&monster);
    page.Update(0.0f);
    ASSERT_TRUE(page.loaded.load());
    ASSERT_NE(page.model, nullptr);
    EXPECT_NE(page.model, &monster);
    EXPECT_FLOAT_EQ(page.model->GetTransform()->scale.x, 2.0f);
    EXPECT_EQ(page.model->charaFlags & 0x1u, 0u);
    EXPECT_EQ(page.known, registered);
    EXPECT_FLOAT_EQ(page.view.pitch, EnemyInfoMenu::kInitialPitch);
    EXPECT_FLOAT_EQ(page.view.distance, 5.0f);
    EXPECT_FLOAT_EQ(page.minDistance, 3.0f);
    EXPECT_FLOAT_EQ(page.maxDistance, 8.0f);
    vrx::ui::Item* drop = page.layout->root->Find("drop", vrx::ui::kFindWholeTree, false);
    EXPECT_EQ(drop->Find("known", vrx::ui::kFindWholeTree, false)->IsHidden(), !registered);
    EXPECT_EQ(drop->Find("unknown", vrx::ui::kFindWholeTree, false)->IsHidden(), registered);
  }
}

// The page waits in its load for the loading thread's job; a page destroyed before the job ran
// leaves it to run cancelled without touching the page.
TEST_F(EnemyInfoTest, ThePageWaitsForItsLoadingJobAndMayGoBeforeItRuns) {
  ui_->ReleaseLayout(layout_);
  ui_->UnregisterLayout(EnemyInfoMenu::kLayoutId);
  test::LoadingThreadHarness harness;
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  harness.Hold(loading);
  auto page = std::make_unique<EnemyInfoMenu>(nullptr);
  page->Update(0.0f);
  page->Update(0.1f);
  EXPECT_FALSE(page->loaded.load());
  EXPECT_EQ(page->stateMachine.GetCurrentState(), EnemyInfoMenu::kStateLoad);
  EXPECT_EQ(page->layout, nullptr);
  page.reset();
  harness.Release();
  test::LoadingThreadHarness::Drain(loading);
  EXPECT_EQ(ui_->CreateLayout(EnemyInfoMenu::kLayoutId, 4, false), nullptr);  // the job never ran

  // Let go, the job builds the page.
  page = std::make_unique<EnemyInfoMenu>(nullptr);
  page->Update(0.0f);
  test::LoadingThreadHarness::Drain(loading);
  page->Update(0.1f);
  EXPECT_TRUE(page->loaded.load());
  EXPECT_NE(page->layout, nullptr);
  page.reset();
  loading.RequestStop();
  loading.JoinAndFlush();
  tenvo::LoadingThread::SetInstance(nullptr);
}

// Driven by the HUD: the open page fades the top and bottom screen bars in and keeps the side
// ones out, the close fades all four out, and the HUD destroys the page once it has released.
TEST_F(EnemyInfoTest, TheHudStepsThePageWithItsScreenBarsUntilItsRelease) {
  ui_->ReleaseLayout(layout_);
  ui_->UnregisterLayout(EnemyInfoMenu::kLayoutId);
  WriteLayout("layout/enemy_info_bars.lay",
              std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                  InfoNode("top") + ", " + InfoNode("bottom") + ", " + InfoNode("left") + ", " + InfoNode("right") +
                  R"(]}, "AnimationClips": []})");
  ASSERT_TRUE(ui_->RegisterLayout("layout/enemy_info_bars.lay", 90));
  gameUi_.screenBars = ui_->CreateLayout(90, 2, true);
  ASSERT_NE(gameUi_.screenBars, nullptr);
  vrx::ui::Item* const* bars = gameUi_.screenBars->root->children.GetData();
  for (int i = 0; i < 4; ++i) bars[i]->alpha.Set(0.5f);

  tenvo::battle::Hud hud;
  hud.enemyInfo = new EnemyInfoMenu(nullptr);
  EXPECT_TRUE(hud.UpdateEnemyInfo(0.0f));   // load
  EXPECT_TRUE(hud.UpdateEnemyInfo(0.05f));  // open
  EXPECT_FLOAT_EQ(bars[0]->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(bars[1]->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(bars[2]->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(bars[3]->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(gameUi_.screenBars->root->depthOffset, EnemyInfoMenu::kScreenBarValue);
  int frames = 0;
  while (hud.enemyInfo != nullptr && hud.enemyInfo->stateMachine.GetCurrentState() != EnemyInfoMenu::kStateShown &&
         frames++ < 10) {
    hud.UpdateEnemyInfo(0.05f);
  }
  ASSERT_NE(hud.enemyInfo, nullptr);
  hud.enemyInfo->cancelPressed = true;
  while (hud.UpdateEnemyInfo(0.05f) && frames++ < 20) {
  }
  EXPECT_EQ(hud.enemyInfo, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(bars[i]->alpha.target, 0.0f) << i;
  gameUi_.screenBars = nullptr;
}

// The open page starts the battle system script's answer on its own thread "EnemyInfo" and is
// shown only once that thread has stopped.
TEST_F(EnemyInfoTest, TheOpenPageWaitsForItsScriptThreadToStop) {
  ui_->ReleaseLayout(layout_);
  ui_->UnregisterLayout(EnemyInfoMenu::kLayoutId);
  tools::script::ScriptAssembler assembler;
  std::string error;
  ASSERT_TRUE(tools::script::AssembleText(
      "global opened\nfunction OnEnemyInfoOpened\n  push 1\n  pop_global 0\n  push 2\n  pop_global 0\n  return\n",
      &assembler, &error))
      << error;
  tools::script::ScriptImage image;
  ASSERT_TRUE(assembler.Build(&image, &error)) << error;
  WriteFile("script/battle/btlsys.dat", image.bytes);
  vrx::script::Script* system =
      scripts_.LoadScript("battle/btlsys", tenvo::script::kOwnerKeyAny, tenvo::script::ScriptKind::kResident, false);
  ASSERT_NE(system, nullptr);

  EnemyInfoMenu page(nullptr);
  ASSERT_NE(page.thread, nullptr);
  EXPECT_STREQ(page.thread->GetName(), "EnemyInfo");
  page.thread->SetInstructionLimit(1);  // one instruction a frame: the answer takes frames
  page.Update(0.0f);   // load
  page.Update(0.05f);  // open: the answer starts
  EXPECT_EQ(vrx::script::Value(system->GetGlobalValues()[0]).GetInt(), 1);
  int frames = 0;
  while (page.stateMachine.GetCurrentState() == EnemyInfoMenu::kStateOpen && frames < 20) {
    page.Update(0.05f);
    ++frames;
  }
  EXPECT_EQ(page.stateMachine.GetCurrentState(), EnemyInfoMenu::kStateShown);
  EXPECT_GE(frames, 3);  // without the wait the page would be shown after one frame
  EXPECT_EQ(vrx::script::Value(system->GetGlobalValues()[0]).GetInt(), 2);
  EXPECT_EQ(page.thread->GetRunState(), 0u);
  scripts_.UnloadScripts(system);
}

TEST_F(EnemyInfoTest, AttributeCellsColourAndFillByEfficacy) {
  // Elements 1 to 4 at 99, 100, 249 and 300.
  tenvo::datatable::StatusParam row{};
  const uint16_t efficacies[] = {99, 100, 249, 300};
  for (uint32_t element = 1; element <= 4; ++element) {
    std::memcpy(reinterpret_cast<uint8_t*>(&row) + 348 + element * 2, &efficacies[element - 1], 2);
  }
  EnemyInfoMenu::SetupAttributes(Find("attr"), row);
  const struct {
    const char* cell;
    bool arrow;
    float fill;
  } cells[] = {{"attr0", true, 0.495f}, {"attr1", false, 0.5f}, {"attr2", true, 0.8725f}, {"attr3", true, 1.0f}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cells[i].cell);
    vrx::ui::Item* cell = Find(cells[i].cell);
    const vmath::Vector3 colour = EnemyInfoMenu::AttributeColor(efficacies[i]);
    vrx::ui::Item* num = cell->Find("num", vrx::ui::kFindWholeTree, false);
    vrx::ui::Item* arrow = cell->Find("arrow", vrx::ui::kFindWholeTree, false);
    EXPECT_EQ(num->color.current.x, colour.x);
    EXPECT_EQ(num->color.current.y, colour.y);
    EXPECT_EQ(arrow->IsHidden(), !cells[i].arrow);
    EXPECT_EQ(arrow->color.current.y, colour.y);
    EXPECT_NEAR(cell->Find("gauge", vrx::ui::kFindWholeTree, false)->scale.current.x, cells[i].fill, 1e-5f);
  }
}

TEST_F(EnemyInfoTest, ConditionCellsAreCopiesOfTheTemplateTwoToALine) {
  Find("item_template")->SetHidden(true);
  const tenvo::datatable::StatusParam row{};
  EnemyInfoMenu::SetupConditions(Find("cond"), row);
  vrx::ui::Item* items = Find("items");
  ASSERT_EQ(items->children.GetCount(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const vrx::ui::Item* cell = items->children[i];
    EXPECT_FALSE(cell->IsHidden());
    EXPECT_EQ(cell->translation.current.x, static_cast<float>(i % 2) * 184.0f);
    EXPECT_EQ(cell->translation.current.y, static_cast<float>(i / 2) * 48.0f);
  }
}


TEST(EnemyInfoRules, TheRenderSpriteAndTheGridFitTheDisplay) {
  // 16:9 and wider take the fitted layout's size; a narrower display the sprite's own size.
  struct Case {
    float aspect;
    float x;
    float y;
  };
  for (const Case& c : {Case{16.0f / 9.0f, 2400.0f / 1920.0f, 1080.0f / 1080.0f}, Case{21.0f / 9.0f, 2400.0f / 1920.0f, 1.0f},
                        Case{4.0f / 3.0f, 800.0f / 1920.0f, 450.0f / 1080.0f}}) {
    SCOPED_TRACE(c.aspect);
    const vrx::Vector2 scale = EnemyInfoMenu::RenderSpriteScale(2400.0f, 1080.0f, 800.0f, 450.0f, 1920, 1080, c.aspect);
    EXPECT_FLOAT_EQ(scale.x, c.x);
    EXPECT_FLOAT_EQ(scale.y, c.y);
  }
  // A screen that could not be sized leaves the sprite unscaled rather than dividing by zero.
  const vrx::Vector2 none = EnemyInfoMenu::RenderSpriteScale(2400.0f, 1080.0f, 800.0f, 450.0f, 0, 0, 1.0f);
  EXPECT_FLOAT_EQ(none.x, 1.0f);

  struct Grid {
    float layoutWidth;
    float ratio;
    float gridX;
    float width;
  };
  // 1920 - 2 x 100 = 1720 -> 1720 - (1720 mod 64 = 56) + 1; the ratio counts at most 1.
  for (const Grid& g : {Grid{1920.0f, 1.0f, 100.0f, 1665.0f}, Grid{1920.0f, 1.5f, 100.0f, 1665.0f},
                        Grid{1920.0f, 0.5f, 100.0f, 1793.0f}, Grid{1920.0f, 1.0f, 0.0f, 1921.0f}}) {
    EXPECT_FLOAT_EQ(EnemyInfoMenu::GridWidth(g.layoutWidth, g.ratio, g.gridX), g.width) << g.ratio << " " << g.gridX;
  }
}

TEST(EnemyInfoRules, TheViewTurnsTheCameraToItsPitchKeepingTheYawAndSetsTheDistanceAtOnce) {
  tenvo::camera::CameraData data;
  tenvo::camera::Controller camera;
  camera.data = &data;
  camera.Rotate(vmath::Vector3(0.5f, 1.2f, 0.0f), 0.0f, vrx::kKeepEasing);
  EnemyInfoMenu::View view;
  view.pitch = EnemyInfoMenu::kInitialPitch;
  view.distance = 4.5f;
  EnemyInfoMenu::ApplyView(&camera, view);
  const vmath::Vector3 angles = camera.GetEulerAngles();
  EXPECT_NEAR(angles.x, EnemyInfoMenu::kInitialPitch, 1e-5f);
  EXPECT_NEAR(angles.y, 1.2f, 1e-5f);
  EXPECT_FLOAT_EQ(data.distance.current, 4.5f);
  EnemyInfoMenu::ApplyView(nullptr, view);  // a screen without a camera changes nothing
}

// The page's own input: the cancel pad button, either key of the cancel action or Escape close
// it; the second stick, the pointer, the held camera actions and the zoom actions or codes steer.
class EnemyInfoInputTest : public game_test::GameFixture {
 protected:
  struct StillMouse : vrx::MouseDevice {
    void Update(float) override {}
  };
  void SetUp() override {
    GameFixture::SetUp();
    vrx::Input::SetInstance(&input_);
    keys_.ResetKeyConfig();
    scripts_.application.keyConfig = &keys_;
    scripts_.application.extActionInput = [](int32_t action) -> uint8_t {
      const auto found = actions.find(action);
      return found != actions.end() ? found->second : 0;
    };
    actions.clear();
  }
  void DestroyGameObjects() override {
    input_.mouse = nullptr;
    vrx::Input::SetInstance(nullptr);
    scripts_.application = {};
  }
  EnemyInfoMenu::ViewInput Read(bool* cancel) {
    EnemyInfoMenu::ViewInput controls;
    EnemyInfoMenu::ReadControls(&controls, cancel);
    return controls;
  }

  static inline std::map<int32_t, uint8_t> actions;
  test::FakeInput input_;
  tenvo::KeyConfig keys_;
  StillMouse mouse_;
};

TEST_F(EnemyInfoInputTest, CancelComesFromItsPadButtonItsKeysOrEscapePressedThisFrame) {
  const tenvo::KeyBinding cancel = keys_.GetBinding(EnemyInfoMenu::kActionCancel);
  const int32_t cancelKey = tenvo::KeyConfig::KeyIndexToKeyCode(cancel.key);
  ASSERT_GE(cancelKey, 0);
  struct Case {
    int32_t code;
    bool keys;
    uint8_t state;
    bool closes;
  };
  // The confirm button is B: A cancels. A held key that was pressed earlier does not close.
  for (const Case& c : {Case{vrx::kPadA, false, 1, true}, Case{vrx::kPadB, false, 1, false},
                        Case{EnemyInfoMenu::kKeyEscape, true, 1, true}, Case{cancelKey, true, 1, true},
                        Case{vrx::kPadA, false, 4, false}}) {
    SCOPED_TRACE(c.code);
    input_.states.clear();
    input_.states[{c.code, c.keys}] = c.state;
    bool closes = false;
    Read(&closes);
    EXPECT_EQ(closes, c.closes);
  }
}

TEST_F(EnemyInfoInputTest, TheStickPointerCameraActionsAndZoomSteerTheView) {
  input_.rightStick = {0.25f, -0.5f};
  bool cancel = true;
  EnemyInfoMenu::ViewInput controls = Read(&cancel);
  EXPECT_FALSE(cancel);
  EXPECT_FLOAT_EQ(controls.stickX, 0.25f);
  EXPECT_FLOAT_EQ(controls.stickY, -0.5f);
  EXPECT_FALSE(controls.zoomIn || controls.zoomOut || controls.left || controls.up);

  // The pointer's motion adds a twentieth of its counts.
  input_.mouse = &mouse_;
  mouse_.motion = {10.0f, 4.0f};
  controls = Read(&cancel);
  EXPECT_FLOAT_EQ(controls.stickX, 0.75f);
  EXPECT_FLOAT_EQ(controls.stickY, -0.3f);

  // Held, not merely pressed, actions steer; the wheel codes zoom as the zoom actions do.
  actions[EnemyInfoMenu::kActionCameraLeft] = 4;
  actions[EnemyInfoMenu::kActionCameraDown] = 4;
  actions[EnemyInfoMenu::kActionCameraUp] = 1;
  input_.states[{EnemyInfoMenu::kCodeZoomOut, false}] = 4;
  controls = Read(&cancel);
  EXPECT_TRUE(controls.left);
  EXPECT_TRUE(controls.down);
  EXPECT_FALSE(controls.up);
  EXPECT_FALSE(controls.right);
  EXPECT_FALSE(controls.zoomIn);
  EXPECT_TRUE(controls.zoomOut);
  actions[EnemyInfoMenu::kActionZoomIn] = 4;
  EXPECT_TRUE(Read(&cancel).zoomIn);
}

TEST_F(EnemyInfoInputTest, ThePageOpensOnlyOnAMonsterWithItsActionPressedAndNothingHoldingItBack) {
  tenvo::chara::Actor monster;
  monster.kind = EnemyInfoMenu::kMonsterActorKind;
  tenvo::chara::Actor npc;
  EXPECT_FALSE(EnemyInfoMenu::MayOpen(&monster, false));  // not asked for
  actions[EnemyInfoMenu::kActionEnemyInfo] = 1;
  EXPECT_TRUE(EnemyInfoMenu::MayOpen(&monster, false));
  EXPECT_FALSE(EnemyInfoMenu::MayOpen(&npc, false));
  EXPECT_FALSE(EnemyInfoMenu::MayOpen(nullptr, false));
  EXPECT_FALSE(EnemyInfoMenu::MayOpen(&monster, true));  // the sub-information panel is up
  for (const uint32_t flag : EnemyInfoMenu::kBlockingFlags) {
    scripts_.SetScenarioFlag(flag);
    EXPECT_FALSE(EnemyInfoMenu::MayOpen(&monster, false)) << flag;
    scripts_.ClearScenarioFlag(flag);
  }

  // The HUD owns the page from its opening to its release, and a second ask while one is open
  // opens nothing.
  tenvo::battle::Hud hud;
  ASSERT_TRUE(hud.TryOpenEnemyInfo(&monster));
  EnemyInfoMenu* page = hud.enemyInfo;
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(hud.TryOpenEnemyInfo(&monster));
  EXPECT_EQ(hud.enemyInfo, page);
  hud.ReleaseEnemyInfo();
  EXPECT_EQ(hud.enemyInfo, nullptr);
  EXPECT_FALSE(hud.UpdateEnemyInfo(0.1f));
}

// The status and drop blocks of a known monster over item and notebook tables: the explanation
// from its record, sepith cells only where the item table has the sepith, and drop ids without an
// item row skipped.
class EnemyInfoBlocksTest : public EnemyInfoTables {
 protected:
  static std::string Typed(const char* type, const std::string& name, const std::string& children = "") {
    std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 0, "alpha": 1)";
    if (!children.empty()) node += R"(, "children": [)" + children + "]";
    return node + "}";
  }
  static std::string Cell(const std::string& name, const char* valueType, const char* valueName) {
    return InfoNode(name, Typed(game_test::kSpriteType, "icon") + ", " + Typed(valueType, valueName));
  }
  void SetUp() override {
    EnemyInfoTables::SetUp();
    const char* number = "1858332061";  // "Number"
    const std::string drop = InfoNode(
        "drop", InfoNode("unknown") + ", " + InfoNode("known") + ", " + Cell("sepith0", number, "num") + ", " +
                    Cell("sepith1", number, "num") + ", " + Cell("item0", game_test::kTextType, "name") + ", " +
                    Cell("item1", game_test::kTextType, "name"));
    const std::string status =
        InfoNode("status", Typed(game_test::kTextType, "name") + ", " +
                               InfoNode("explain", Typed(game_test::kTextType, "text") + ", " + InfoNode("unknown")));
    WriteLayout("layout/btl_enemy_info_blocks.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    status + ", " + drop + R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_enemy_info_blocks.lay", 23));
    layout_ = ui_->CreateLayout(23, 4, true);
    ASSERT_NE(layout_, nullptr);
    // Sepith 0 and item 500 have rows; sepith 1 and item 777 have none.
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                                          {table_test::Row().U32(0, 310).Str(200, "Earth Sepith"),
                                           table_test::Row().U32(0, 500).Str(200, "Wolf Fang")},
                                          {}}});
    LoadWolfNote();
  }
  vrx::ui::Item* Find(const char* parent, const char* name) {
    return layout_->root->Find(parent, vrx::ui::kFindWholeTree, false)->Find(name, vrx::ui::kFindWholeTree, false);
  }
  const char* TextOf(const char* parent, const char* name) { return static_cast<vrx::ui::Text*>(Find(parent, name))->GetText(); }

  vrx::ui::Layout* layout_ = nullptr;
};

TEST_F(EnemyInfoBlocksTest, AKnownMonsterShowsItsExplanationSepithAndTheDropsThatHaveRows) {
  tenvo::datatable::StatusParam row{};
  row.name = "m_wolf";
  row.drops[0].itemId = 777;
  row.drops[1].itemId = 500;
  tenvo::chara::Actor monster;
  monster.statusParam = &row;
  vrx::ui::Item* status = layout_->root->Find("status", vrx::ui::kFindWholeTree, false);
  vrx::ui::Item* drop = layout_->root->Find("drop", vrx::ui::kFindWholeTree, false);
  EnemyInfoMenu::SetupStatus(status, &monster, true);
  EnemyInfoMenu::SetupDrops(drop, &monster, true);
  EXPECT_STREQ(TextOf("explain", "text"), "A grey wolf.");
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(status->Find("name", 1, false))->GetText(), monster.GetDisplayName());
  // The sepith with a row takes its icon; the one without keeps the layout's cell.
  EXPECT_EQ(static_cast<vrx::ui::Sprite*>(Find("sepith0", "icon"))->textureRect.z, 0.0f);
  EXPECT_EQ(static_cast<vrx::ui::Sprite*>(Find("sepith1", "icon"))->textureRect.z, 96.0f);
  // Item 777 has no row: item 500 moves up to the first cell and the second hides.
  EXPECT_FALSE(Find("drop", "item0")->IsHidden());
  EXPECT_STREQ(TextOf("item0", "name"), "Wolf Fang");
  EXPECT_TRUE(Find("drop", "item1")->IsHidden());

  // A monster without a notebook record shows an empty explanation; an unknown one hides it.
  row.name = "m_bat";
  EnemyInfoMenu::SetupStatus(status, &monster, true);
  EXPECT_STREQ(TextOf("explain", "text"), "");
  EnemyInfoMenu::SetupStatus(status, &monster, false);
  EXPECT_TRUE(Find("explain", "text")->IsHidden());
  EXPECT_FALSE(Find("explain", "unknown")->IsHidden());
}
}  // namespace
}  // namespace battleflow_enemy_info_test
