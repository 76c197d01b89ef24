// The orbment page over the camp hub and the sample layouts: a party of two members (the hero and
// the mage, both with roster records, orbment slots and arts 40 and 41 usable from the menu), the
// page's sounds and layouts, and the hook works 8 to 17 untouched.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "core/ui/ui_item.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/campmenu/campmenu_fixture.h"

namespace orbment_menu_test {

using campmenu_test::kUntouched;
using table_test::Row;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::OrbmentMenu;

inline constexpr int32_t kHero = 7;
inline constexpr int32_t kMage = 8;
inline constexpr int32_t kNextTab = 30;  // "menu_tab_next"
inline constexpr int32_t kDown = 27;     // "menu_down"
inline constexpr int32_t kAction1 = 74;
inline constexpr int32_t kAction2 = 75;
inline constexpr int32_t kAction3 = 76;
inline constexpr int32_t kAction4 = 77;

// An art usable from the menu: its id, cost, target shape and one effect (id, amount).
inline Row Art(uint16_t id, const char* letters, int16_t cost, uint16_t shape = 0, uint16_t effect = 0,
               int32_t amount = 0) {
  return Row()
      .U16(0, id)
      .U16(2, tenvo::datatable::kNoSkillOwner)
      .Flags(8, letters)
      .U8(16, 4)
      .U8(17, 1)
      .U16(32, shape)
      .U16(48, effect)
      .I32(52, amount)
      .Bytes(136, &cost, 2)
      .Str(152, "art" + std::to_string(id));
}

class OrbmentMenuFixture : public campmenu_test::CampFixture {
 protected:
  void SetUp() override {
    CampFixture::SetUp();
    LoadSoundEffects({1055, 10000, 10001, 10002, 10004, 10019, 10020, 40388});
    std::string error;
    for (const char* name : {"camp_orbment", "status_window", "status_list", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Str(32, "hero"), Row().Str(0, "mage").Str(32, "mage")});
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1),
               chara_test::NameRow(kMage, "Mage", "mage_model", "", "mage", "", 2)});
    LoadRows(tenvo::datatable::kHolderSkill, "SkillParam", sizeof(tenvo::datatable::SkillParam), Arts());
    std::vector<Row> slots;
    std::vector<Row> arts;
    for (int32_t chrId : {kHero, kMage}) {
      slots.push_back(Row().I32(0, chrId).U8(4, 0xFF).U8(7, 1));
      slots.push_back(Row().I32(0, chrId).U8(4, 0).U8(5, 1).U8(7, 1));
    }
    for (uint16_t id : ArtIds()) arts.push_back(Row().I32(0, id));
    LoadSections(tenvo::datatable::kHolderOrbment, {{"OrbmentSlotParam", 32, slots, {}},
                                                    {"QuartzParam", 40, {Row().U16(0, 500).U8(30, 2)}, {}},
                                                    {"ArtsParam", 16, arts, {}}});
    tenvo::fieldmap::Party& party = Field().parties[0];
    party.Clear();
    uint32_t slot = 1;
    for (int32_t chrId : {kHero, kMage}) {
      party.entries[party.count++] = tenvo::fieldmap::PartyMember{chrId, 0};
      tenvo::battle::Status& record = save_->roster[slot++];
      record.chrId = static_cast<uint16_t>(chrId);
      record.level = 1;
      record.hp = record.maxHp = 1000;
      record.ep = record.maxEp = 100;
      uint32_t at = 0;
      for (uint16_t id : ArtIds()) record.arts[at++] = id;
      record.slotLevel[0] = record.slotLevel[1] = 1;
    }
    party.memberLimit = 2;
    Field().partyIndex = 0;
    for (uint32_t work = 8; work < 18; ++work) Scripts()->SetGlobalWork(work, Int(kUntouched));
  }
  // The skill rows and the arts the members hold, in their list order.
  virtual std::vector<Row> Arts() const { return {Art(40, "M", 10), Art(41, "M", 20)}; }
  virtual std::vector<uint16_t> ArtIds() const { return {40, 41}; }

  tenvo::battle::Status& Hero() { return save_->roster[1]; }
  tenvo::battle::Status& Mage() { return save_->roster[2]; }
  OrbmentMenu* Orbment() const { return static_cast<OrbmentMenu*>(Page(CampMenu::kPageOrbment)); }
  // Frames until the page is in `state` (at most 90).
  bool RunUntilPage(int32_t state) {
    for (int i = 0; i < 90; ++i) {
      if (Orbment() != nullptr && Orbment()->GetState() == state) return true;
      Frame();
    }
    return Orbment() != nullptr && Orbment()->GetState() == state;
  }
  // The camp opened on the orbment page (request `tab`), the page in `state` taking input.
  void OpenOnOrbment(int32_t tab, int32_t state, const char* closeScript = nullptr) {
    OpenCamp(tab, closeScript, false);
    ASSERT_TRUE(RunUntilPage(state));
    Frame();
    ClearSoundEffects();
  }
  void Press(int32_t extAction) {
    Ext(extAction, kFresh);
    Frame();
  }
  void Cancel() {
    Key(campmenu_test::kEscapeKey, kFresh);
    Frame();
  }
  std::vector<int32_t> Works(uint32_t first) const { return {Work(first), Work(first + 1), Work(first + 2)}; }
  bool KeyShown(int32_t key) const { return !Orbment()->keyHelp[key]->IsHidden(); }
  float KeyColor(int32_t key) const { return Orbment()->keyHelp[key]->color.target.x; }
};

}  // namespace orbment_menu_test
