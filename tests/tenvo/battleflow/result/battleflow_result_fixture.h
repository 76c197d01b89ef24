// Set-up of the result dialog's tests over the HUD widget fixture: the dialog's layout (id 20)
// with its four plates, sepith rows, title, skip mark and clips, made by the dialog itself; the
// sounds it plays; roster records with name rows; and a recording stand-in for the effects and
// voices it asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/manager/battle_result_dialog.h"
#include "battleflow/result/battleflow_result_overkill.h"
#include "battleflow/result/battleflow_result_plate.h"
#include "savedata/savedata_manager.h"
#include "tenvo/battleflow/hud/battleflow_hud_widget_fixture.h"

namespace battleflow_result_test {

using battleflow_hud_widget_test::Layout;
using battleflow_hud_widget_test::Node;

inline constexpr const char* kNull = "-1526526060";
inline constexpr const char* kSprite = "-850496169";
inline constexpr const char* kText = "1682372358";
inline constexpr const char* kNumber = "1858332061";
inline constexpr const char* kCircle = "753180592";

// What the stand-in heard, in order ("play 283@130", "stop 134", "hsv 134", "voice 17 0 0").
struct ResultRecorder {
  std::vector<std::string> calls;
  bool alive[256] = {};
  bool voicePlaying = false;
};
inline ResultRecorder& Recorder() {
  static ResultRecorder recorder;
  return recorder;
}
inline const tenvo::battle::ResultWorld kRecordingWorld{
    [](uint32_t effect, int32_t slot, const vmath::Vector3&) {
      Recorder().calls.push_back("play " + std::to_string(effect) + "@" + std::to_string(slot));
      Recorder().alive[slot] = true;
      return true;
    },
    [](int32_t slot) { return Recorder().alive[slot]; },
    [](int32_t slot) {
      Recorder().calls.push_back("stop " + std::to_string(slot));
      Recorder().alive[slot] = false;
    },
    [](int32_t slot, const vmath::Vector3&) { Recorder().calls.push_back("hsv " + std::to_string(slot)); },
    [](int32_t type, uint32_t chrId, int32_t kind) {
      Recorder().calls.push_back("voice " + std::to_string(type) + " " + std::to_string(chrId) + " " +
                                 std::to_string(kind));
    },
    [](int32_t, uint32_t) { return Recorder().voicePlaying; },
    [] { Recorder().calls.push_back("stop voices"); }};

inline std::string ResultPlate(int i) {
  auto get = [](const char* name) {
    return Node(kNull, name, Node(kText, "name") + "," + Node(kNull, "effect"));
  };
  auto gauge = [](const char* name) { return Node(kNull, name, Node(kSprite, "damage") + "," + Node(kSprite, "gauge")); };
  return Node(kNull, std::to_string(i),
              Node(kSprite, "face") + "," +
                  Node(kNull, "level",
                       Node(kNumber, "exp_num") + "," + Node(kCircle, "exp_gauge") + "," + Node(kNumber, "level_num")) +
                  "," + Node(kNull, "level_up") + "," + get("craft_get") + "," + get("support_ability_get") + "," +
                  gauge("hp") + "," + gauge("ep") + "," +
                  Node(kNull, "cp_gauge", Node(kCircle, "100") + "," + Node(kCircle, "200")));
}

// The dialog's layout; `clips` lists its clips (name and end time).
inline std::string ResultLayout(const std::vector<std::pair<std::string, float>>& clips) {
  std::string plates;
  for (int i = 0; i < 4; ++i) plates += (i > 0 ? "," : "") + ResultPlate(i);
  std::string rows;
  for (int k = 0; k < 8; ++k) rows.append(k > 0 ? "," : "").append(Node(kNull, std::to_string(k), Node(kText, "+") + "," + Node(kNumber, "num")));
  const std::string result =
      Node(kNull, "result",
           Node(kSprite, "base") + "," + Node(kNull, "title", Node(kText, "bonus_num")) + "," +
               Node(kNull, "status_plates", plates) + "," + Node(kNull, "sepith", rows) + "," + Node(kNull, "skip"));
  std::string json = Layout(result);
  std::string list;
  for (const auto& [name, end] : clips) {
    list.append(list.empty() ? "" : ",").append(R"({"name": ")").append(name).append(R"(", "end_time": )").append(std::to_string(end)).append("}");
  }
  const std::string empty = R"("AnimationClips": [])";
  json.replace(json.find(empty), empty.size(), R"("AnimationClips": [)" + list + "]");
  return json;
}

inline const std::vector<uint32_t> kResultSounds = {1009, 10000, 40331, 40364, 40377, 40378};

class ResultFixture : public battleflow_hud_widget_test::HudWidgetFixture {
 protected:
  void SetUp() override {
    HudWidgetFixture::SetUp();
    Recorder() = ResultRecorder{};
    battles_.turnBattleActive = 0;
  }
  void TearDown() override {
    dialog_.Destroy();
    battles_.resultDialog = nullptr;
    hud_.layout = nullptr;
    TearDownWidgets();
    HudWidgetFixture::TearDown();
  }

  // The HUD's layout with its party plates, and the dialog made on its own layout with `clips`.
  void MakeDialog(const std::vector<std::pair<std::string, float>>& clips = {}) {
    ASSERT_NO_FATAL_FAILURE(
        SetUpWidgets(Layout(Node(kNull, "party_list", Node(kNull, "status_plates"))), kResultSounds));
    hud_.layout = layout_;
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/btl_result_test.lay", ResultLayout(clips), {}, &error)) << error;
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_result_test.lay", tenvo::battle::ResultDialog::kLayoutId));
    ASSERT_TRUE(dialog_.Create());
    for (tenvo::battle::StatusPlate* plate : dialog_.plates) plate->world = &kRecordingWorld;
    battles_.resultDialog = &dialog_;
  }
  // Roster records of the chr ids (roster slots 1, 2, ...) at level 1 with its experience total.
  void MakeRoster(const std::vector<uint32_t>& chrIds) {
    uint32_t slot = 1;
    for (uint32_t chrId : chrIds) {
      tenvo::battle::Status& status = save_->roster[slot++];
      status = tenvo::battle::Status{};
      status.chrId = chrId;
      status.level = 1;
      status.exp = tenvo::battle::Status::GetLevelExp(chrId, 1);
      status.hp = status.maxHp = 100;
      status.ep = status.maxEp = 50;
    }
  }
  // One frame: the dialog, then the UI (clips and tweens).
  void Frame(float dt = 0.05f) {
    dialog_.Update(dt);
    ui_->Update(dt);
  }
  vrx::ui::Item* ResultItem(const char* path) const {
    vrx::ui::Item* item = dialog_.layout->root;
    std::string rest = path;
    while (item != nullptr && !rest.empty()) {
      const size_t slash = rest.find('/');
      item = item->Find(rest.substr(0, slash).c_str(), vrx::ui::kFindWholeTree, false);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return item;
  }

  tenvo::battle::ResultDialog dialog_;
};

}  // namespace battleflow_result_test
