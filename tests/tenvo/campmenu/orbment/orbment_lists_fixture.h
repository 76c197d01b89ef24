// The orbment screen's lists over the sample layout "layout/camp_orbment.lay" with a small world:
// chara 1 ("hero") in the current party with a roster record, two orbment lines (slot 0 on every
// line, slot 1 on line 0, slot 2 on line 1, slot 3 of element 3 on line 0; all open), quartz 500
// (element 1, giving 2 of it) and 501 (element 2, giving 3 of it) and the quartz rows 502-509 give
// nothing; arts 40 (needs 2 of element 1), 41 (needs 3 of element 2), 42 and 44 (usable from the
// menu) and 43 (no needs), 45 kept out of the camp lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "datatable/items/datatable_item_orbment.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tenvo/support/field/scenario_flag_store.h"

namespace orbment_lists_test {

using item_test::Row;

inline constexpr uint16_t kHero = 1;
inline constexpr int32_t kLayoutId = 36;

struct Art {
  uint16_t id;
  const char* letters;
  uint8_t element;
  int16_t cost;
  std::vector<uint8_t> needs;  // elements 1 to 7
  uint32_t flag = 0;
};

class OrbmentListsFixture : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    scenario_test::InstallFlagStore();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "camp_orbment", kLayoutId, &error)) << error;
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
    Load(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData),
                                          {Row().U16(0, kHero).U8(56, 1).Str(64, "hero")}, {}}});
    save_->roster[0].chrId = kHero;
    // The hero's four slots open, as a new game opens the slots its table opens from the start.
    std::fill(save_->roster[0].slotLevel, save_->roster[0].slotLevel + 4, 1u);
    tenvo::fieldmap::Party& party = field_->parties[0];
    ASSERT_TRUE(party.Join(kHero, 0));
    field_->partyIndex = 0;
    LoadItems({});
    LoadArts({{40, "", 1, 10, {2}},
              {41, "", 2, 10, {0, 3}},
              {42, "M", 3, 10, {}},
              {43, "", 4, 10, {}},
              {44, "M", 5, 10, {}},
              {45, "MT", 6, 10, {}}});
  }
  void TearDown() override {
    DestroyLists();
    ui_->ReleaseLayout(layout_);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    tenvo::scenario::InstallStore(nullptr);
    ItemFixture::TearDown();
  }
  virtual void DestroyLists() {}

  // Skill rows and the orbment table with arts rows of 16 bytes (their scenario flag at 12).
  void LoadArts(const std::vector<Art>& arts) {
    std::vector<Row> skills;
    std::vector<Row> rows;
    for (const Art& art : arts) {
      skills.push_back(Row()
                           .U16(0, art.id)
                           .U16(2, tenvo::datatable::kNoSkillOwner)
                           .Flags(8, art.letters)
                           .U8(16, 4)
                           .U8(17, art.element)
                           .Bytes(136, &art.cost, 2)
                           .Str(152, "art" + std::to_string(art.id)));
      Row row = Row().I32(0, art.id).U32(12, art.flag);
      for (size_t e = 0; e < art.needs.size(); ++e) row.U8(static_cast<uint32_t>(4 + e), art.needs[e]);
      rows.push_back(row);
    }
    Load(tenvo::datatable::kHolderSkill, {{"SkillParam", sizeof(tenvo::datatable::SkillParam), skills, {}}});
    Load(tenvo::datatable::kHolderOrbment,
         {{"OrbmentSlotParam", 32,
           SlotRows(),
           {}},
          {"QuartzParam", 40, QuartzRows(), {}},
          {"ArtsParam", 16, rows, {}},
          {"AttrData", sizeof(tenvo::datatable::AttrData), AttrRows(), {}}});
  }
  std::vector<Row> SlotRows() const {
    std::vector<Row> rows = {Row().I32(0, kHero).U8(4, 0xFF).U8(7, 1), Row().I32(0, kHero).U8(4, 0).U8(5, 1).U8(7, 1),
                             Row().I32(0, kHero).U8(4, 1).U8(5, 1).U8(7, 1),
                             Row().I32(0, kHero).U8(4, 0).U8(5, 2).U8(6, 3).U8(7, 1)};
    rows.insert(rows.end(), extraSlots_.begin(), extraSlots_.end());
    return rows;
  }
  static std::vector<Row> QuartzRows() {
    std::vector<Row> rows = {Row().U16(0, 500).U8(30, 2), Row().U16(0, 501).U8(31, 3)};
    for (uint16_t id = 502; id < 510; ++id) rows.push_back(Row().U16(0, id).U8(2, static_cast<uint8_t>(id)));
    return rows;
  }
  // A quartz item row (category 18) of the element, sort key, stack limit and chara restriction.
  static Row Quartz(uint32_t id, uint8_t element, int32_t sortKey = 0, uint32_t stack = 9, uint32_t chr = 0xFFFF) {
    return Row()
        .U32(0, id)
        .U32(4, chr)
        .U8(24, 18)
        .U8(30, element)
        .U32(184, stack)
        .Str(200, "quartz" + std::to_string(id))
        .I32(220, sortKey);
  }
  static std::vector<Row> AttrRows() {
    std::vector<Row> rows;
    for (uint8_t e = 1; e <= 7; ++e) rows.push_back(Row().U8(0, e).U32(4, 100u + e).Str(16, "elem" + std::to_string(e)));
    return rows;
  }
  // Quartz 500 (stack limit 4) and 501 and the rows a test adds.
  void LoadItems(std::vector<Row> extra) {
    extra.push_back(Quartz(500, 1, 0, 4));
    extra.push_back(Quartz(501, 2));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), extra, {}}});
  }

  tenvo::battle::Status& Hero() { return save_->roster[0]; }
  // The hero's quartz in slot 0, and its arts as the record computes them.
  void SetQuartz(tenvo::battle::Status& status, uint32_t quartz) {
    status.quartz[0] = quartz;
    status.UpdateArts();
  }
  vrx::ui::Item* Find(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  static vrx::ui::Item* Under(vrx::ui::Item* root, const char* name) {
    return root != nullptr ? root->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  }
  static std::string NumberText(vrx::ui::Item* item) {
    return item != nullptr ? std::string(static_cast<vrx::ui::Number*>(item)->text.CStr()) : "?";
  }
  static std::vector<float> TextColor(vrx::ui::Item* item) {
    auto* text = static_cast<vrx::ui::Text*>(item);
    return {text->textColor[0], text->textColor[1], text->textColor[2]};
  }
  static std::vector<float> Unit(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

  std::unique_ptr<vrx::ui::Manager> ui_;
  vrx::ui::Layout* layout_ = nullptr;
  // Slot rows of further charas, loaded with the next LoadArts.
  std::vector<Row> extraSlots_;
};

}  // namespace orbment_lists_test
