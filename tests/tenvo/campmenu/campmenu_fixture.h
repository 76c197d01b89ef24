// The camp menu over the field bench with scripted input: the sample layouts of the hub and the
// top page, a system script whose hooks record their arguments in global work (and whose close
// hook answers what a test puts in work 5, whose open hook waits as long as work 6 says), the
// menus' sound effects, and a party of named members with roster records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "campmenu/hub/campmenu_top_menu.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/sample_content.h"
#include "ui/manager/ui_manager.h"

namespace campmenu_test {

using tenvo::campmenu::CampMenu;
using tenvo::campmenu::PageMenu;
using tenvo::campmenu::TopMenu;

// Global work: 0 the decided tab, 1 the close code, 2 the caller's close script, 3 the open hook's
// tab; the close hook answers work 5 and the open hook waits work 6 seconds. The orbment page's
// hooks write their arguments to 8-10 (sub-menu switch), 11-13 (member change) and 14-17 (the
// voice after a cast); the quartz hook writes its chara to 18 and counts its calls in 19.
inline constexpr char kSystemScript[] = R"(function OnCampDecidedTab
  param tab
  push_local -4
  push 0
  command 0 13 2
  drop_values 2
  drop_values 1
  return
function OnCampMenuClose
  param code
  push_local -4
  push 1
  command 0 13 2
  drop_values 2
  push 5
  command 0 12 1
  drop_values 1
  drop_values 1
  return
function OnCampMenuOpen
  param tab
  push_local -4
  push 3
  command 0 13 2
  drop_values 2
  push 6
  command 0 12 1
  drop_values 1
  push_reg 0
  command 0 6 1
  drop_values 1
  drop_values 1
  return
function MyClose
  push 1
  push 2
  command 0 13 2
  drop_values 2
  return
function OnCampOrbmentChangeMenu
  param kind
  param page
  param chara
  push_local -4
  push 8
  command 0 13 2
  drop_values 2
  push_local -8
  push 9
  command 0 13 2
  drop_values 2
  push_local -12
  push 10
  command 0 13 2
  drop_values 2
  drop_values 3
  return
function OnCampOrbmentChangeTab
  param kind
  param page
  param chara
  push_local -4
  push 11
  command 0 13 2
  drop_values 2
  push_local -8
  push 12
  command 0 13 2
  drop_values 2
  push_local -12
  push 13
  command 0 13 2
  drop_values 2
  drop_values 3
  return
function OnCampOrbmentEquipQuartz
  param chara
  push_local -4
  push 18
  command 0 13 2
  drop_values 2
  push 19
  command 0 12 1
  drop_values 1
  push_reg 0
  push 1
  add
  push 19
  command 0 13 2
  drop_values 2
  drop_values 1
  return
function OnCampOrbmentAutoEquipStart
  return
function PlayFoodEatVoice
  param voiced
  param a
  param b
  param lifted
  push_local -4
  push 14
  command 0 13 2
  drop_values 2
  push_local -8
  push 15
  command 0 13 2
  drop_values 2
  push_local -12
  push 16
  command 0 13 2
  drop_values 2
  push_local -16
  push 17
  command 0 13 2
  drop_values 2
  drop_values 4
  return
)";

inline constexpr int32_t kUntouched = -7;
inline constexpr float kFrameTime = 1.0f / 60.0f;
// Basic action 20 and the extended actions the camp reads.
inline constexpr int32_t kConfirm = 20;
inline constexpr int32_t kTabRight = 29;  // "menu_right"
inline constexpr int32_t kEscapeKey = 27;

class CampFixture : public test::ListInputFixtureOver<field_bench::FieldBench> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    LoadSoundEffects({10000, 10001, 10004, 10019, 10020});
    WriteScript("scena/system", SystemScript());
    ASSERT_NE(Scripts()->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
    for (uint32_t work = 0; work < 4; ++work) Scripts()->SetGlobalWork(work, Int(kUntouched));
    Scripts()->SetGlobalWork(5, Int(1));
    Scripts()->SetGlobalWork(6, vrx::script::Value::FromFloat(0.0f).GetWord());
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleLayout("camp_common", &error)) << error;
    ASSERT_TRUE(tenvo_test::WriteSampleLayout("camp_top", &error)) << error;
    ClearSoundEffects();
  }
  void TearDown() override {
    delete camp_;
    camp_ = nullptr;
    Field().DestroyMenus();
    vrx::ui::Manager::SetInstance(nullptr);
    ListInputFixtureOver::TearDown();
  }

  // The camp's "scena/system", written and loaded by SetUp.
  virtual std::string SystemScript() const { return kSystemScript; }
  static tenvo::script::Manager* Scripts() { return tenvo::script::Manager::GetInstance(); }
  static uint32_t Int(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }
  int32_t Work(uint32_t index) const { return vrx::script::Value(Scripts()->GetGlobalWork(index)).GetInt(); }

  // Party list 0, made current, of (chr id, flags) in order; every member gets a name row and a
  // roster record of HP `hp` of 1000.
  void SetParty(const std::vector<std::pair<int32_t, uint32_t>>& members, int32_t hp = 1000) {
    std::vector<chara_test::NameRow> names;
    tenvo::fieldmap::Party& party = Field().parties[0];
    party.Clear();
    uint32_t slot = 1;
    for (const auto& [chrId, flags] : members) {
      names.emplace_back(static_cast<uint16_t>(chrId), std::string("m").append(std::to_string(chrId)));
      party.entries[party.count++] = tenvo::fieldmap::PartyMember{chrId, flags};
      tenvo::battle::Status& record = save_->roster[slot++];
      record.chrId = static_cast<uint16_t>(chrId);
      record.level = 1;
      record.hp = hp;
      record.maxHp = 1000;
    }
    Field().partyIndex = 0;
    LoadNames(names);
  }

  // A camp menu opened as the field opens it.
  void OpenCamp(int32_t tab, const char* closeScript = nullptr, bool playOpenSound = true) {
    camp_ = new CampMenu(tab, closeScript, 0, playOpenSound);
    camp_->Open();
  }
  // One frame of the tree and its layouts, then the loading thread's jobs; the input of the frame
  // is let go afterwards.
  void Frame() {
    camp_->UpdateMenus(kFrameTime);
    ui_.Update(kFrameTime);
    RunLoadingJobs();
    ReleaseAll();
  }
  // Frames until the camp menu is in `state` (at most 60).
  bool RunUntil(int32_t state) {
    for (int i = 0; i < 60; ++i) {
      if (camp_->stateMachine.GetCurrentState() == state) return true;
      Frame();
    }
    return camp_->stateMachine.GetCurrentState() == state;
  }
  // Frames until the top page is in `state` (at most 60).
  bool RunUntilTop(int32_t state) {
    for (int i = 0; i < 60; ++i) {
      if (Top() != nullptr && Top()->GetState() == state) return true;
      Frame();
    }
    return false;
  }
  // The camp on its top page, the page taking input.
  void OpenOnTopPage() {
    OpenCamp(1, nullptr, false);
    ASSERT_TRUE(RunUntil(CampMenu::kStateTopMenu));
    ASSERT_TRUE(RunUntilTop(TopMenu::kStateMain));
    ClearSoundEffects();
  }
  PageMenu* Page(int32_t id) const { return Page(camp_, id); }
  static PageMenu* Page(const CampMenu* camp, int32_t id) {
    for (tenvo::menu::MenuBase* child : camp->GetChildren()) {
      if (child->GetMenuId() == id) return static_cast<PageMenu*>(child);
    }
    return nullptr;
  }
  TopMenu* Top() const { return static_cast<TopMenu*>(Page(CampMenu::kPageTop)); }
  int32_t State() const { return camp_->stateMachine.GetCurrentState(); }

  vrx::ui::Manager ui_;
  CampMenu* camp_ = nullptr;
};

// The camp with the game's item manager over the save and the game UI (its message window and
// choice menus), as the pages that ask questions or show item help run.
class CampGameFixture : public CampFixture {
 protected:
  void SetUp() override {
    CampFixture::SetUp();
    tenvo::item::Manager::SetInstance(&items_);
    tenvo::item::Manager::ConnectSaveData(*save_);
    gameUi_ = std::make_unique<tenvo::ui::Manager>();
    tenvo::ui::Manager::SetInstance(gameUi_.get());
  }
  void TearDown() override {
    delete camp_;
    camp_ = nullptr;
    tenvo::ui::Manager::SetInstance(nullptr);
    gameUi_.reset();
    CampFixture::TearDown();
    tenvo::item::Manager::SetInstance(nullptr);
  }

  tenvo::item::Manager items_;
  std::unique_ptr<tenvo::ui::Manager> gameUi_;
};

}  // namespace campmenu_test
