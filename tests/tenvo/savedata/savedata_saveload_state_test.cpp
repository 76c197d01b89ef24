// The save and load flow over an accessor that answers at its next step: the settings read and
// write, the autosave and its indicator, slot loads with their checks, the message queue and the
// newest-save search; then the same flow over the desktop accessor writing real slot files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/resource/resource_cache.h"
#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tenvo/support/sample_content.h"
#include "tenvo/support/field/scenario_flag_store.h"
#include "tools/save_slot_writer/save_slot_writer.h"

namespace savedata_saveload_state_test {
namespace {

using tenvo::savedata::GameSaveData;
using tenvo::savedata::Manager;
using tenvo::savedata::SaveLoadState;
using tenvo::savedata::SystemSaveData;
using vrx::savedata::AccessResult;

// Every operation is accepted while idle and finishes at the accessor's next Update with the
// result the test chose; reads copy `stored` (settings) or `slotImage` (slots) into the request.
class ScriptedAccessor : public vrx::savedata::Accessor {
 public:
  void Setup(const vrx::savedata::SystemDataDescription*, uint32_t) override { calls.push_back("Setup"); }
  void Update(float) override {
    if (pending_.empty()) return;
    const std::string op = pending_;
    pending_.clear();
    result_ = nextResult;
    if (op == "ReadFile" && result_ == vrx::savedata::kAccessSuccess) {
      std::memcpy(readInto_, &stored, sizeof stored);
    } else if (op == "WriteFile" && result_ == vrx::savedata::kAccessSuccess) {
      std::memcpy(&stored, written_, sizeof stored);
      ++writes;
    } else if (op == "AutoLoad" && result_ == vrx::savedata::kAccessSuccess && slotImage != nullptr) {
      std::memcpy(request_.data, slotImage, sizeof(GameSaveData));
    } else if (op == "AutoSave") {
      savedSlots.push_back(slot);
      savedScene = static_cast<const GameSaveData*>(request_.data)->sceneName;
      savedIcon = request_.icon != nullptr;
    } else if (op == "Search") {
      for (const std::string& name : searchNames) {
        searchOut_->names.PushBack(vrx::StaticString<32>(name.c_str()));
        searchOut_->details.PushBack(vrx::savedata::SaveDetail{});
      }
    }
  }
  bool OpenSaveDialog(const vrx::savedata::CommonDialogLayoutParam&, const vrx::savedata::SlotListParam*) override {
    return Start("OpenSaveDialog");
  }
  bool OpenLoadDialog(const vrx::savedata::CommonDialogLayoutParam&, const vrx::savedata::SlotListParam*) override {
    return Start("OpenLoadDialog");
  }
  bool OpenDeleteDialog(const vrx::savedata::CommonDialogLayoutParam&, const vrx::savedata::SlotListParam*) override {
    return Start("OpenDeleteDialog");
  }
  bool AutoSave(int32_t s) override {
    slot = s;
    return Start("AutoSave");
  }
  bool AutoLoad(int32_t s) override {
    slot = s;
    return Start("AutoLoad");
  }
  bool WriteFile(int32_t, const vrx::savedata::AccessRequest& request) override {
    if (refuseWrites) return false;
    written_ = request.data;
    return Start("WriteFile");
  }
  bool ReadFile(int32_t, const vrx::savedata::AccessRequest& request) override {
    readInto_ = request.data;
    return Start("ReadFile");
  }
  bool SearchSaveDataDir(const vrx::savedata::SlotListParam*, vrx::savedata::SaveDataList* out) override {
    searchOut_ = out;
    return Start("Search");
  }
  bool IsIdle() const override { return pending_.empty(); }
  AccessResult GetResult() const override { return result_; }
  int32_t GetSelectedSlot() const override { return -1; }
  const char* GetWriteFailure() const override { return result_ == vrx::savedata::kAccessSuccess ? "" : failure.c_str(); }

  std::vector<std::string> calls;
  AccessResult nextResult = vrx::savedata::kAccessSuccess;
  SystemSaveData stored;
  const GameSaveData* slotImage = nullptr;
  std::vector<std::string> searchNames;
  std::vector<int32_t> savedSlots;
  std::string savedScene;
  bool savedIcon = false;
  bool refuseWrites = false;
  // What a failed write names.
  std::string failure;
  int32_t writes = 0;
  int32_t slot = -1;

 private:
  bool Start(const char* op) {
    if (!pending_.empty()) return false;
    pending_ = op;
    calls.push_back(op);
    return true;
  }
  std::string pending_;
  AccessResult result_ = vrx::savedata::kAccessNone;
  void* readInto_ = nullptr;
  const void* written_ = nullptr;
  vrx::savedata::SaveDataList* searchOut_ = nullptr;
};

// The sample text table as the program has it, the data-table instance while this lives (over a
// file layer and resource cache of its own), written in a folder of its own that is the current
// one meanwhile.
class SampleTexts {
 public:
  SampleTexts() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder_.Path());
    vrx::FileCacheManager::SetInstance(&files_);
    vrx::PackFileManager::SetInstance(&packs_);
    vrx::ResourceCache::SetInstance(&cache_);
    EXPECT_EQ(cache_.Initialize(), 0);
    std::string error;
    EXPECT_TRUE(tenvo_test::WriteSampleTexts(&error)) << error;
    tenvo::datatable::Manager::SetInstance(&tables_);
    tables_.CreateHolders();
    tables_.GetHolder(tenvo::datatable::kHolderText)->Load("table/t_text.tbl");
    EXPECT_NE(tables_.GetTextTable(), nullptr);
  }
  ~SampleTexts() {
    tables_.GetHolder(tenvo::datatable::kHolderText)->Release();
    tenvo::datatable::Manager::SetInstance(nullptr);
    cache_.Finalize();
    vrx::ResourceCache::SetInstance(nullptr);
    vrx::PackFileManager::SetInstance(nullptr);
    vrx::FileCacheManager::SetInstance(nullptr);
    std::filesystem::current_path(previous_);
  }
  SampleTexts(const SampleTexts&) = delete;
  SampleTexts& operator=(const SampleTexts&) = delete;

  std::string Join(const std::string& name) const { return folder_.Join(name); }
  static std::string Text(const char* key) { return tenvo::datatable::Manager::FindText(vrx::ComputeNameHash(key)); }

 private:
  test::TempDir folder_;
  std::filesystem::path previous_;
  vrx::FileCacheManager files_;
  vrx::PackFileManager packs_;
  vrx::ResourceCache cache_;
  tenvo::datatable::Manager tables_;
};

// What the flow asked of the game's message window.
std::vector<std::string>& Shown() {
  static std::vector<std::string> shown;
  return shown;
}
bool& WindowOpen() {
  static bool open = false;
  return open;
}
bool& AutoSaveAllowed() {
  static bool allowed = true;
  return allowed;
}

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenario_test::InstallFlagStore();
    Shown().clear();
    WindowOpen() = false;
    AutoSaveAllowed() = true;
    SaveLoadState::link = {};
    SaveLoadState::link.openMessage = [](const char* text) {
      Shown().push_back(text);
      WindowOpen() = true;
    };
    SaveLoadState::link.messageShowing = [] { return WindowOpen(); };
    SaveLoadState::link.autoSaveAllowed = [] { return AutoSaveAllowed(); };
  }
  void TearDown() override {
    // An accessor never handed over is still the test's.
    if (save_ == nullptr || save_->GetAccessor() != accessor_) delete accessor_;
    SaveLoadState::link = {};
    Manager::imageLink = {};
    scenario_test::RemoveFlagStore();
  }
  // Hands the accessor over and runs the settings read to idle.
  void Start() {
    save_->SetAccessor(accessor_);
    Frames(4);
  }
  void Frames(int n, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < n; ++i) save_->Update(dt);
  }
  // A valid slot image whose scene name is `scene`, built as a save builds it.
  std::unique_ptr<GameSaveData> ValidImage(const char* scene) {
    auto image = std::make_unique<GameSaveData>();
    image->Reset();
    image->kind = GameSaveData::kKind;
    image->version = GameSaveData::kVersion;
    std::strncpy(image->sceneName, scene, sizeof image->sceneName - 1);
    image->counters[tenvo::savedata::kCounterMira] = 4321;
    image->checksum = image->Checksum();
    return image;
  }

  std::unique_ptr<Manager> save_ = std::make_unique<Manager>();
  ScriptedAccessor* accessor_ = new ScriptedAccessor();
};

// Sound settings with the second soundtrack; `unsetGauge`: the camera distance was never set.
SystemSaveData ValidSettings(bool unsetGauge) {
  SystemSaveData settings;
  settings.Reset();
  if (unsetGauge) {
    settings.body[581] = 0;
    settings.body[580] = 9;
  }
  settings.Config().bgm_set = 2;
  settings.checksum = settings.Checksum();
  return settings;
}

// The stored settings are checked before they are taken: a missing file and a record of another
// version both give the defaults and ask for them to be written; a sound one is applied, with its
// unset gauges corrected.
TEST_F(FlowTest, TheSettingsReadTakesOnlyASoundRecord) {
  struct Case {
    const char* name;
    AccessResult result;
    uint32_t version;  // 0: nothing stored (all zero)
    bool reset;
  };
  const Case cases[] = {{"missing", vrx::savedata::kAccessSuccess, 0, true},
                        {"version 13", vrx::savedata::kAccessSuccess, 13, true},
                        {"read error", vrx::savedata::kAccessFailed, 14, true},
                        {"sound", vrx::savedata::kAccessSuccess, 14, false}};
  delete accessor_;
  for (const Case& c : cases) {
    save_ = std::make_unique<Manager>();
    accessor_ = new ScriptedAccessor();
    if (c.version != 0) {
      accessor_->stored = ValidSettings(true);
      accessor_->stored.version = c.version;
      accessor_->stored.checksum = accessor_->stored.Checksum();
    }
    accessor_->nextResult = c.result;
    EXPECT_EQ(save_->saveLoad.systemDataLoaded, 0) << c.name;
    Start();
    EXPECT_EQ(accessor_->calls.front(), "Setup") << c.name;
    EXPECT_EQ(save_->saveLoad.systemDataLoaded, 1) << c.name;
    EXPECT_TRUE(save_->saveLoad.IsIdle()) << c.name;
    EXPECT_EQ(save_->saveLoad.systemDataReset, c.reset ? 1 : 0) << c.name;
    if (c.reset) {
      EXPECT_EQ(save_->GetSystemData().Config().bgm_set, 0) << c.name;
    } else {
      EXPECT_EQ(save_->GetSystemData().Config().bgm_set, 2) << c.name;
      EXPECT_EQ(save_->GetSystemData().body[580], 3) << c.name;  // the unset gauge's default
      EXPECT_EQ(save_->GetSystemData().body[581], 1) << c.name;
    }
  }
}

// A write happens only when the settings changed since the last write, and one the accessor
// could not start stays due until it is made.
TEST_F(FlowTest, TheSettingsAreWrittenOncePerChangeAndARefusedWriteIsRetried) {
  accessor_->stored = ValidSettings(false);
  Start();
  EXPECT_TRUE(save_->saveLoad.SaveSystemData(false));
  Frames(2);
  EXPECT_EQ(accessor_->writes, 0);  // read and unchanged: nothing to write

  save_->GetSystemData().Config().bgm_set = 1;
  save_->systemDataDirty = true;
  accessor_->refuseWrites = true;
  Frames(3);
  EXPECT_TRUE(save_->systemDataDirty);
  accessor_->refuseWrites = false;
  Frames(2);
  EXPECT_FALSE(save_->systemDataDirty);
  EXPECT_EQ(accessor_->writes, 1);
  EXPECT_EQ(accessor_->stored.Config().bgm_set, 1);
  save_->systemDataDirty = true;
  Frames(3);
  EXPECT_EQ(accessor_->writes, 1);  // the same settings again
}

// A failed settings write is told once, with the file and the reason, and not made again until
// the settings change; the game keeps the settings it holds, and a write that succeeds ends it.
TEST_F(FlowTest, AFailedSettingsWriteIsToldOnceAndMadeAgainOnlyWhenTheSettingsChange) {
  Start();
  accessor_->nextResult = vrx::savedata::kAccessFailed;
  accessor_->failure = "/saves/savedata/sdmem000/: a file stands in place of the folder";
  const auto writeCalls = [this] { return std::count(accessor_->calls.begin(), accessor_->calls.end(), "WriteFile"); };
  const auto told = [](const std::string& log) {
    size_t count = 0;
    for (size_t at = log.find("the settings could not be written"); at != std::string::npos;
         at = log.find("the settings could not be written", at + 1)) {
      ++count;
    }
    return count;
  };
  test::OutputCapture capture;
  save_->GetSystemData().Config().bgm_set = 2;
  save_->systemDataDirty = true;
  Frames(1200, 1.0f / 60.0f);
  EXPECT_EQ(writeCalls(), 1);
  EXPECT_FALSE(save_->systemDataDirty);
  EXPECT_TRUE(save_->saveLoad.settingsUnwritable);
  EXPECT_EQ(save_->GetSystemData().Config().bgm_set, 2);
  EXPECT_EQ(told(capture.Debugger()), 1u) << capture.Debugger();
  EXPECT_NE(capture.Debugger().find("savedata: the settings could not be written: /saves/savedata/sdmem000/: a file "
                                    "stands in place of the folder; the game goes on with the settings it holds"),
            std::string::npos);
  // Asked again with the same settings: nothing; changed: one more try, still told once.
  save_->systemDataDirty = true;
  Frames(60);
  EXPECT_EQ(writeCalls(), 1);
  save_->GetSystemData().Config().bgm_set = 1;
  save_->systemDataDirty = true;
  Frames(60);
  EXPECT_EQ(writeCalls(), 2);
  EXPECT_EQ(told(capture.Debugger()), 1u);
  // Once writable, the next change is written; a later failure is told again.
  accessor_->nextResult = vrx::savedata::kAccessSuccess;
  save_->GetSystemData().Config().se_volume = 3;
  save_->systemDataDirty = true;
  Frames(3);
  EXPECT_EQ(accessor_->writes, 1);
  EXPECT_FALSE(save_->saveLoad.settingsUnwritable);
  accessor_->nextResult = vrx::savedata::kAccessFailed;
  save_->GetSystemData().Config().se_volume = 4;
  save_->systemDataDirty = true;
  Frames(3);
  EXPECT_EQ(told(capture.Debugger()), 2u);
}

TEST_F(FlowTest, AnAutosaveWritesSlot170OnlyWhenTheGameAllowsIt) {
  Start();
  AutoSaveAllowed() = false;
  save_->RequestAutoSave();
  Frames(2);
  EXPECT_TRUE(accessor_->savedSlots.empty());
  EXPECT_TRUE(save_->saveLoad.IsIdle());

  save_->autoSaveCoolDown = 0.0f;
  AutoSaveAllowed() = true;
  std::strcpy(save_->GetLiveImage().sceneName, "t0100");
  scenario_test::Flags().clear();
  save_->RequestAutoSave();
  Frames(3);
  EXPECT_EQ(accessor_->savedSlots, std::vector<int32_t>{SaveLoadState::kAutoSaveSlot});
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultSuccess);
  EXPECT_TRUE(save_->saveLoad.IsIdle());
}

// The chapter command's slot is written without conditions.
TEST_F(FlowTest, AChapterSaveWritesItsSlot) {
  Start();
  AutoSaveAllowed() = false;
  save_->RequestSaveSlot(SaveLoadState::kFirstChapterSlot + 3);
  Frames(3);
  EXPECT_EQ(accessor_->savedSlots, std::vector<int32_t>{174});
}

// The indicator fades in, stays at least half a second even when the save took one frame, then
// fades out.
TEST_F(FlowTest, TheSavingIndicatorStaysAtLeastHalfASecond) {
  vrx::ui::Layout indicator(78);
  save_->saveLoad.savingIndicator = &indicator;
  Start();
  save_->RequestAutoSave();
  float shown = 0.0f;
  const float dt = 0.05f;
  for (int i = 0; i < 60; ++i) {
    save_->Update(dt);
    if (save_->saveLoad.GetIndicatorState() == 2) shown += dt;
  }
  EXPECT_GE(shown, SaveLoadState::kIndicatorMinimumTime);
  EXPECT_EQ(save_->saveLoad.GetIndicatorState(), 0);
  EXPECT_EQ(indicator.visible, 0);
  save_->saveLoad.savingIndicator = nullptr;
}

// Each refused image keeps the live image byte for byte and queues its text.
TEST_F(FlowTest, ALoadedImageIsCheckedBeforeItReplacesTheLiveOne) {
  struct Case {
    const char* name;
    void (*breakIt)(GameSaveData&);
    const char* text;
  };
  const Case cases[] = {
      {"kind 7", [](GameSaveData& i) { i.kind = 7; }, tenvo::savedata::kTextVersionIncorrect},
      {"version 3", [](GameSaveData& i) { i.version = 3; }, tenvo::savedata::kTextSaveDataIncorrect},
      {"checksum", [](GameSaveData& i) { i.counters[0] ^= 1; }, tenvo::savedata::kTextSaveDataIncorrect},
      {"scene a01", [](GameSaveData& i) { std::strcpy(i.sceneName, "a01"); }, tenvo::savedata::kTextSaveDataIncorrect},
      // A scene the content has no map of, or none at all, would continue into an empty map.
      {"scene nosuchmap", [](GameSaveData& i) { std::strcpy(i.sceneName, "nosuchmap"); },
       tenvo::savedata::kTextSaveDataIncorrect},
      {"no scene", [](GameSaveData& i) { i.sceneName[0] = '\0'; }, tenvo::savedata::kTextSaveDataIncorrect},
      {"party index", [](GameSaveData& i) { i.currentPartyList = 4; }, tenvo::savedata::kTextSaveDataIncorrect},
      {"trail", [](GameSaveData& i) { i.positionTrail.count = 101; }, tenvo::savedata::kTextSaveDataIncorrect},
  };
  SaveLoadState::link.mapExists = [](const char* scene) { return std::strcmp(scene, "t0100") == 0; };
  Start();
  const std::vector<uint8_t> before(save_->GetPlayData(), save_->GetPlayData() + GameSaveData::kSize);
  for (const Case& c : cases) {
    std::unique_ptr<GameSaveData> image = ValidImage("t0100");
    c.breakIt(*image);
    if (std::strcmp(c.name, "checksum") != 0) image->checksum = image->Checksum();
    EXPECT_FALSE(save_->saveLoad.ValidateLoadedGame(*image, 0)) << c.name;
    EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultLoadFailed) << c.name;
    EXPECT_EQ(save_->saveLoad.GetQueuedMessage(save_->saveLoad.GetQueuedMessageCount() - 1),
              vrx::ComputeNameHash(c.text))
        << c.name;
    EXPECT_EQ(std::memcmp(before.data(), save_->GetPlayData(), GameSaveData::kSize), 0) << c.name;
  }
}

// A sound image goes to the live image (mode 0) or only to the carried-over image (mode 1).
TEST_F(FlowTest, ASoundImageGoesWhereTheLoadModeSays) {
  Start();
  std::unique_ptr<GameSaveData> image = ValidImage("t0100");
  EXPECT_TRUE(save_->saveLoad.ValidateLoadedGame(*image, 1));
  EXPECT_EQ(save_->GetCarriedImage().counters[tenvo::savedata::kCounterMira], 4321u);
  EXPECT_EQ(save_->GetMira(), 0u);
  EXPECT_TRUE(save_->saveLoad.ValidateLoadedGame(*image, 0));
  EXPECT_EQ(save_->GetMira(), 4321u);
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultSuccess);
}

// A sound image whose roster holds gauges out of their ranges (its checksum matching) comes in
// with HP, EP and CP held within 0 and their maxima, and the maxima at 0 or above.
TEST_F(FlowTest, ALoadedRosterHasItsGaugesHeldInRange) {
  struct Case {
    int32_t hp, maxHp, ep, maxEp, cp, maxCp;
    int32_t wantHp, wantMaxHp, wantEp, wantCp, wantMaxCp;
  };
  const Case cases[] = {
      {670340244, 100, -5, 50, 300, 200, 100, 100, 0, 200, 200},
      {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 7, -1, 0, INT32_MAX, 0, 0, 0},
      {40, 100, 10, 50, 150, 200, 40, 100, 10, 150, 200},
  };
  Start();
  std::unique_ptr<GameSaveData> image = ValidImage("t0100");
  for (size_t i = 0; i < std::size(cases); ++i) {
    tenvo::battle::Status& record = image->roster[i];
    record.hp = cases[i].hp;
    record.maxHp = cases[i].maxHp;
    record.ep = cases[i].ep;
    record.maxEp = cases[i].maxEp;
    record.cp = cases[i].cp;
    record.maxCp = cases[i].maxCp;
  }
  image->checksum = image->Checksum();
  ASSERT_TRUE(save_->saveLoad.ValidateLoadedGame(*image, 0));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const tenvo::battle::Status& record = save_->GetLiveImage().roster[i];
    EXPECT_EQ(record.hp, cases[i].wantHp);
    EXPECT_EQ(record.maxHp, cases[i].wantMaxHp);
    EXPECT_EQ(record.ep, cases[i].wantEp);
    EXPECT_GE(record.maxEp, 0);
    EXPECT_EQ(record.cp, cases[i].wantCp);
    EXPECT_EQ(record.maxCp, cases[i].wantMaxCp);
  }
}

// Three failed loads show three texts, one after the other as each window closes.
TEST_F(FlowTest, FailedLoadsShowTheirTextsInTurn) {
  const SampleTexts texts;
  Start();
  accessor_->nextResult = vrx::savedata::kAccessNoData;
  save_->RequestLoadSlot(5);
  Frames(2);
  EXPECT_EQ(accessor_->slot, 5);
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultLoadFailed);
  std::unique_ptr<GameSaveData> broken = ValidImage("a01");
  save_->saveLoad.ValidateLoadedGame(*broken, 0);
  broken->kind = 7;
  save_->saveLoad.ValidateLoadedGame(*broken, 0);
  EXPECT_EQ(save_->saveLoad.GetQueuedMessageCount(), 3u);
  Frames(1);
  EXPECT_EQ(Shown(), std::vector<std::string>{SampleTexts::Text(tenvo::savedata::kTextSaveDataIncorrect)});
  for (size_t shown = 2; shown <= 3; ++shown) {
    Frames(2);
    EXPECT_EQ(Shown().size(), shown - 1);  // the window is still open
    WindowOpen() = false;
    Frames(2);
    EXPECT_EQ(Shown().size(), shown);
  }
  WindowOpen() = false;
  Frames(2);
  EXPECT_TRUE(save_->saveLoad.IsIdle());
  EXPECT_EQ(save_->saveLoad.GetQueuedMessageCount(), 0u);
  EXPECT_EQ(Shown().back(), SampleTexts::Text(tenvo::savedata::kTextVersionIncorrect));
  for (const std::string& text : Shown()) EXPECT_NE(text, "");
}

// A text whose key has no row opens no empty window: its key is logged once, and the next text
// follows at once.
TEST_F(FlowTest, ATextWithoutARowIsLoggedOnceAndOpensNoWindow) {
  Start();
  test::OutputCapture capture;
  save_->saveLoad.QueueMessage(vrx::ComputeNameHash(tenvo::savedata::kTextSaveDataIncorrect),
                               tenvo::savedata::kTextSaveDataIncorrect);
  save_->saveLoad.QueueMessage(vrx::ComputeNameHash(tenvo::savedata::kTextSaveDataIncorrect),
                               tenvo::savedata::kTextSaveDataIncorrect);
  save_->saveLoad.QueueMessage(0x12345678u);
  save_->saveLoad.Request(SaveLoadState::kShowMessages);
  Frames(6);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(save_->saveLoad.IsIdle());
  EXPECT_EQ(save_->saveLoad.GetQueuedMessageCount(), 0u);
  const std::string log = capture.Debugger();
  const std::string missing = "savedata: the text TXT_SAVE_LOAD_SAVEDATA_INCORRECT has no row";
  const size_t at = log.find(missing);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(missing, at + 1), std::string::npos) << log;
  EXPECT_NE(log.find("savedata: the text 0x12345678 has no row"), std::string::npos) << log;
}

TEST_F(FlowTest, TheNewestSaveIsTheNumberAfterThePrefix) {
  Start();
  const std::pair<std::vector<std::string>, int32_t> cases[] = {
      {{"save003", "save170"}, 3}, {{"save"}, 0}, {{}, -1}};
  for (const auto& [names, slot] : cases) {
    accessor_->searchNames = names;
    save_->RequestSearchLatest();
    Frames(3);
    EXPECT_EQ(save_->saveLoad.foundSlot, slot) << (names.empty() ? "none" : names[0]);
  }
}

TEST_F(FlowTest, TheTitleProgressIsTheWholePartOfGlobalWork13) {
  static uint32_t work = 0;
  static const tenvo::scenario::Store store = [] {
    tenvo::scenario::Store made;
    made.available = [] { return true; };
    made.getFlag = [](uint32_t) { return false; };
    made.getGlobalWork = [](uint32_t index) { return index == 13 ? work : 0u; };
    return made;
  }();
  tenvo::scenario::InstallStore(&store);
  const std::pair<uint32_t, uint8_t> cases[] = {{vrx::script::Value::FromInt(0x107).GetWord(), 0x07},
                                                {vrx::script::Value::FromFloat(6.75f).GetWord(), 6},
                                                {vrx::script::Value::FromString(8).GetWord(), 0}};
  for (const auto& [value, progress] : cases) {
    work = value;
    save_->systemDataDirty = false;
    save_->StoreTitleProgress();
    EXPECT_EQ(save_->GetSystemData().body[SystemSaveData::kTitleProgressOffset], progress);
    EXPECT_TRUE(save_->systemDataDirty);
  }
}

// The whole road on disk: the autosave writes slot 170 under the save root through the desktop
// accessor, and a slot load brings its records back into the live image.
TEST_F(FlowTest, AnAutosaveOnDiskLoadsBack) {
  test::TempDir folder;
  const std::string root = folder.Join("saves");
  delete accessor_;
  accessor_ = nullptr;
  auto* disk = new vrx::savedata::AccessorWin32(root.c_str());
  disk->SetCompressionLevel(1);
  save_->SetAccessor(disk);
  // Steps until the flow and the accessor's workers are done.
  auto run = [&] {
    save_->Update(0.0f);
    for (int step = 0; step < 10'000'000 && !(save_->saveLoad.IsIdle() && disk->IsIdle()); ++step) {
      save_->Update(0.0f);
      std::this_thread::yield();
    }
  };
  run();
  save_->AddMira(777);
  // The field names the map a save is made on.
  Manager::imageLink.writeField = [](GameSaveData& image) { std::strcpy(image.sceneName, "t0100"); };
  save_->RequestAutoSave();
  run();
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultSuccess);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "savedata" / "save170" / "user.dat"));
  save_->RemoveMira(777);
  save_->RequestLoadSlot(SaveLoadState::kAutoSaveSlot);
  run();
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultSuccess);
  EXPECT_EQ(save_->GetMira(), 777u);
}

vrx::savedata::KeyboardDialogControlParam g_dialogKeys;
std::vector<int32_t> g_dialogSounds;
std::vector<std::string> g_barCalls;

// The desktop accessor over a save root, handed to the save data, with the UI the slot dialog is
// drawn with and the game's key state of g_dialogKeys; a frame steps the save data and the UI.
class DiskDialogs {
 public:
  DiskDialogs(Manager& save, const std::string& root)
      : save_(save), disk_(new vrx::savedata::AccessorWin32(root.c_str())) {
    vrx::ui::Manager::SetInstance(&ui_);
    g_dialogKeys = {};
    SaveLoadState::link.readKeys = [](vrx::savedata::KeyboardDialogControlParam& keys) { keys = g_dialogKeys; };
    disk_->SetCompressionLevel(1);
    save_.SetAccessor(disk_);
  }
  ~DiskDialogs() { vrx::ui::Manager::SetInstance(nullptr); }
  DiskDialogs(const DiskDialogs&) = delete;
  DiskDialogs& operator=(const DiskDialogs&) = delete;

  vrx::savedata::AccessorWin32* Disk() { return disk_; }
  void Frame() {
    save_.Update(1.0f / 60.0f);
    ui_.Update(1.0f / 60.0f);
    std::this_thread::yield();
  }
  // Frames until `done`, at most a bounded many.
  bool Until(const std::function<bool()>& done) {
    for (int step = 0; step < 10'000'000 && !done(); ++step) Frame();
    return done();
  }
  bool Browsing() const {
    return disk_->GetState() == vrx::savedata::AccessorWin32::kStateDialog &&
           disk_->GetRequestedState() == vrx::savedata::AccessorWin32::kStateDialog && disk_->GetDialog().IsBrowsing();
  }
  bool UntilBrowsing() {
    return Until([this] { return Browsing(); });
  }
  bool UntilIdle() {
    return Until([this] { return save_.saveLoad.IsIdle() && disk_->IsIdle(); });
  }
  void Press(uint8_t vrx::savedata::KeyboardDialogControlParam::*key) {
    g_dialogKeys.*key = 3;
    Frame();
    g_dialogKeys = {};
  }

 private:
  Manager& save_;
  vrx::ui::Manager ui_;
  vrx::savedata::AccessorWin32* disk_;  // the save data's once handed over
};

// The save and load dialogs over the game's own save-menu layouts, driven by the game's key state:
// a save into the first free slot, a dialog closed without a save (cancelled), and a load that
// brings the saved records back; the screen bars are hidden around each dialog and restored.
TEST_F(FlowTest, TheSlotDialogsRunOverTheSampleLayouts) {
  test::TempDir folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  std::string error;
  for (const char* name : {"savemenu_base", "savemenu_item", "savemenu_yesno"}) {
    ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
  }
  g_dialogSounds.clear();
  g_barCalls.clear();
  SaveLoadState::link.playSound = [](int32_t sound) { g_dialogSounds.push_back(sound); };
  SaveLoadState::link.hideScreenBars = [] {
    g_barCalls.push_back("hide");
    return true;
  };
  SaveLoadState::link.restoreScreenBars = [](bool shown) { g_barCalls.push_back(shown ? "show" : "keep hidden"); };

  delete accessor_;
  accessor_ = nullptr;
  DiskDialogs dialogs(*save_, folder.Join("saves"));
  vrx::savedata::AccessorWin32* disk = dialogs.Disk();
  ASSERT_TRUE(dialogs.UntilIdle());

  save_->AddMira(555);
  Manager::imageLink.writeField = [](GameSaveData& image) { std::strcpy(image.sceneName, "t0100"); };
  ASSERT_TRUE(save_->RequestSave(0));
  ASSERT_TRUE(dialogs.UntilBrowsing());
  EXPECT_FALSE(disk->IsGridShown());
  EXPECT_EQ(disk->GetDialog().GetLineCount(), 170u);
  EXPECT_EQ(disk->GetDialog().GetSelectedSlot(), 0);
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  ASSERT_EQ(disk->GetDialog().GetState(), vrx::savedata::AccessorCommonDialog::kStateConfirm);
  // The save's confirmation opens on No.
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::left);
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  ASSERT_TRUE(dialogs.Until([&] { return dialogs.Browsing() && disk->GetResult() == vrx::savedata::kAccessSuccess; }));
  EXPECT_TRUE(std::filesystem::exists(folder.Join("saves/savedata/save000/user.dat")));
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(dialogs.UntilIdle());
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultSuccess);
  EXPECT_EQ(g_barCalls, (std::vector<std::string>{"hide", "show"}));
  // Decide, No to Yes, Yes, cancel: the sounds of the game's sound table.
  EXPECT_EQ(g_dialogSounds, (std::vector<int32_t>{10000, 10002, 10000, 10001}));

  ASSERT_TRUE(save_->RequestSave(0));
  ASSERT_TRUE(dialogs.UntilBrowsing());
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(dialogs.UntilIdle());
  EXPECT_EQ(save_->saveLoad.lastResult, vrx::savedata::kAccessCancelled);

  save_->RemoveMira(555);
  ASSERT_TRUE(save_->RequestLoad(0));
  ASSERT_TRUE(dialogs.UntilBrowsing());
  // Lines 170, 0..169, 171..174; the cursor on the newest save, the confirmation on Yes.
  EXPECT_EQ(disk->GetDialog().GetLine(0).slot, SaveLoadState::kAutoSaveSlot);
  EXPECT_EQ(disk->GetDialog().GetSelectedSlot(), 0);
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  EXPECT_TRUE(disk->GetDialog().IsYesChosen());
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  ASSERT_TRUE(dialogs.UntilIdle());
  EXPECT_EQ(save_->saveLoad.lastResult, SaveLoadState::kResultSuccess);
  EXPECT_EQ(save_->GetMira(), 555u);
  EXPECT_EQ(disk->GetSelectedSlot(), 0);
  std::filesystem::current_path(previous);
}

// Saves into slots that cannot be written, over the desktop accessor: the dialog's save into a
// slot whose data file is read-only and an autosave into a slot a file stands in place of. Each
// shows the sample's text, logs the file and the reason, counts for the journal and leaves the
// old files byte for byte with no temporary; the dialog stays open on the slot and takes no input
// while the text shows.
TEST_F(FlowTest, SavesIntoUnwritableSlotsAreToldAndKeepTheOldFiles) {
  const SampleTexts texts;
  std::string error;
  for (const char* name : {"savemenu_base", "savemenu_item", "savemenu_yesno"}) {
    ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
  }
  // An earlier save in slot 0, its data file made read-only, and a file where slot 170 would be.
  const std::string root = texts.Join("saves");
  const std::filesystem::path slot0 = std::filesystem::path(root) / "savedata" / "save000";
  const std::vector<uint8_t> oldImage(64, 7);
  ASSERT_TRUE(tools::save_slot::WriteSlot(root, "save000", oldImage, tools::save_slot::WriteDetail({}), true, &error))
      << error;
  std::filesystem::permissions(slot0 / "user.dat", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  const std::filesystem::path slot170 = std::filesystem::path(root) / "savedata" / "save170";
  std::ofstream(slot170) << "not a slot";
  const auto snapshot = [](const std::filesystem::path& path) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::is_directory(path)) {
      std::ifstream in(path, std::ios::binary);
      files[""] = std::string(std::istreambuf_iterator<char>(in), {});
      return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  const auto before0 = snapshot(slot0);
  const auto before170 = snapshot(slot170);
  ASSERT_EQ(before0.size(), 3u);

  delete accessor_;
  accessor_ = nullptr;
  DiskDialogs dialogs(*save_, root);
  vrx::savedata::AccessorWin32* disk = dialogs.Disk();
  ASSERT_TRUE(dialogs.UntilIdle());
  const std::string failedText = SampleTexts::Text(tenvo::savedata::kTextSaveFailed);
  ASSERT_NE(failedText, "");

  test::OutputCapture capture;
  ASSERT_TRUE(save_->RequestSave(0));
  ASSERT_TRUE(dialogs.UntilBrowsing());
  EXPECT_EQ(disk->GetDialog().GetSelectedSlot(), 0);
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::left);
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  ASSERT_TRUE(dialogs.Until([&] { return !Shown().empty(); }));
  EXPECT_EQ(Shown(), std::vector<std::string>{failedText});
  EXPECT_EQ(save_->saveLoad.saveFailures, 1u);
  EXPECT_EQ(save_->saveLoad.failedSlot, 0);
  EXPECT_NE(capture.Debugger().find("savedata: slot 0 could not be saved: " + (slot0 / "user.dat").string() +
                                    ": the file is read-only"),
            std::string::npos)
      << capture.Debugger();
  // The dialog stays on the slot and takes no input while the text shows.
  ASSERT_TRUE(dialogs.UntilBrowsing());
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  for (int i = 0; i < 5; ++i) dialogs.Frame();
  EXPECT_TRUE(disk->GetDialog().IsBrowsing());
  EXPECT_EQ(disk->GetDialog().GetSelectedSlot(), 0);
  WindowOpen() = false;
  dialogs.Frame();
  dialogs.Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(dialogs.UntilIdle());
  EXPECT_EQ(save_->saveLoad.lastResult, vrx::savedata::kAccessFailed);
  EXPECT_EQ(save_->saveLoad.saveFailures, 1u);
  EXPECT_EQ(snapshot(slot0), before0);

  save_->RequestAutoSave();
  ASSERT_TRUE(dialogs.Until([&] { return Shown().size() == 2; }));
  EXPECT_EQ(Shown().back(), failedText);
  EXPECT_EQ(save_->saveLoad.saveFailures, 2u);
  EXPECT_EQ(save_->saveLoad.failedSlot, SaveLoadState::kAutoSaveSlot);
  EXPECT_NE(capture.Debugger().find("savedata: slot 170 could not be saved: " + slot170.string() +
                                    "/: a file stands in place of the folder"),
            std::string::npos)
      << capture.Debugger();
  WindowOpen() = false;
  ASSERT_TRUE(dialogs.UntilIdle());
  EXPECT_EQ(save_->saveLoad.lastResult, vrx::savedata::kAccessFailed);
  EXPECT_EQ(snapshot(slot170), before170);
  EXPECT_EQ(snapshot(slot0), before0);
}

}  // namespace
}  // namespace savedata_saveload_state_test

namespace savedata_saveload_state_test {
namespace {

// Settings that fail their check are replaced by the defaults, but the stored file survives beside
// them as "user.dat.bak"; a missing file gives the defaults without a backup.
TEST_F(FlowTest, UnusableSettingsOnDiskAreKeptAsABackup) {
  delete accessor_;
  accessor_ = nullptr;
  for (const bool stored : {true, false}) {
    test::TempDir folder;
    const std::string root = folder.Join("saves");
    const std::filesystem::path settings = std::filesystem::path(root) / "savedata" / "sdmem000" / "user.dat";
    auto* disk = new vrx::savedata::AccessorWin32(root.c_str());
    auto settle = [&](Manager& save) {
      for (int step = 0; step < 10'000'000 && !(save.saveLoad.IsIdle() && disk->IsIdle()); ++step) save.Update(0.0f);
    };
    if (stored) {
      SystemSaveData old = ValidSettings(false);
      old.version = 13;
      old.checksum = old.Checksum();
      vrx::savedata::AccessRequest request;
      request.fileName = "user.dat";
      request.data = &old;
      request.size = sizeof old;
      disk->Setup(nullptr, 0);
      disk->Update(0.0f);
      ASSERT_TRUE(disk->WriteFile(0, request));
      for (int step = 0; step < 100 && !disk->IsIdle(); ++step) disk->Update(0.0f);
      ASSERT_TRUE(std::filesystem::exists(settings));
    }
    const uintmax_t oldSize = stored ? std::filesystem::file_size(settings) : 0;
    save_ = std::make_unique<Manager>();
    save_->SetAccessor(disk);
    save_->Update(0.0f);
    settle(*save_);
    EXPECT_EQ(save_->saveLoad.systemDataReset, 1) << stored;
    EXPECT_EQ(std::filesystem::exists(settings.string() + ".bak"), stored);
    if (stored) {
      EXPECT_EQ(std::filesystem::file_size(settings.string() + ".bak"), oldSize);
    }
    // The application then writes the defaults in its place.
    EXPECT_TRUE(save_->saveLoad.SaveSystemData(true));
    save_->Update(0.0f);
    settle(*save_);
    EXPECT_TRUE(std::filesystem::exists(settings)) << stored;
    save_.reset();
  }
}

}  // namespace
}  // namespace savedata_saveload_state_test
