// The cooking page in its notebook over the sample page layout: an in-memory notebook table of
// cooking categories, cooks, dishes with their recipes and bonus characters, the items they name,
// the recipes known and the ingredients owned in the save data, and frame-scripted input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "notemenu/notemenu_cook_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "tenvo/notemenu/notemenu_fixture.h"
#include "tenvo/support/sample_content.h"

namespace notemenu_test {

// A NoteCookItem row and its recipe: each ingredient {item, count}, each cook's aptitude.
struct Dish {
  uint8_t category;
  int32_t dish;
  int32_t failure = 0;
  int32_t specialty = 0;
  std::vector<uint64_t> aptitudes = {};
  std::vector<std::pair<uint32_t, uint8_t>> ingredients = {};
  uint16_t bonusKind = 0;
  uint32_t bonusValue = 0;
  std::string firstCookText = "";
  std::string image = "";
};

class CookFixture : public NotePageFixture {
 protected:
  void SetUp() override {
    NotePageFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleLayout("note_cook", &error)) << error;
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10029, 40386});
  }
  // The notebook table's cooking sections, an item row (stack limit `limit`, 99 unless listed) for
  // every dish, failure, specialty and ingredient, and the bonus characters.
  void LoadCooking(const std::vector<uint8_t>& categories, const std::vector<uint16_t>& cooks,
                   const std::vector<Dish>& dishes, const std::vector<std::pair<uint32_t, uint32_t>>& limits = {},
                   const std::vector<uint16_t>& bonusCharas = {}) {
    using table_test::Row;
    std::vector<Row> categoryRows;
    for (uint8_t id : categories) {
      categoryRows.push_back(Row().U8(0, id).Str(8, "category " + std::to_string(id)).Str(16, "tab " + std::to_string(id)).Str(24, ""));
    }
    std::vector<Row> cookRows;
    for (uint16_t chr : cooks) cookRows.push_back(Row().U16(0, chr));
    std::vector<Row> bonusRows;
    for (uint16_t chr : bonusCharas) bonusRows.push_back(Row().U16(0, chr));
    std::vector<Row> itemRows;
    std::vector<Row> recipeRows;
    std::vector<uint32_t> itemIds;
    auto addItem = [&itemIds](int32_t id) {
      if (id <= 0) return;
      for (uint32_t known : itemIds) {
        if (known == static_cast<uint32_t>(id)) return;
      }
      itemIds.push_back(static_cast<uint32_t>(id));
    };
    for (const Dish& d : dishes) {
      Row row;
      row.U8(0, d.category).I32(4, d.dish).I32(8, d.failure).I32(12, d.specialty).Str(16, d.image);
      row.U16(24, d.bonusKind).U32(28, d.bonusValue).Str(32, d.firstCookText).U8Array(40, 48, d.aptitudes);
      itemRows.push_back(row);
      Row recipe;
      recipe.I32(0, d.dish);
      for (size_t i = 0; i < d.ingredients.size(); ++i) {
        recipe.U32(4 + static_cast<uint32_t>(i) * 8, d.ingredients[i].first);
        recipe.U8(8 + static_cast<uint32_t>(i) * 8, d.ingredients[i].second);
        addItem(static_cast<int32_t>(d.ingredients[i].first));
      }
      recipeRows.push_back(recipe);
      addItem(d.dish);
      addItem(d.failure);
      addItem(d.specialty);
    }
    LoadSections(tenvo::datatable::kHolderNoteMenu,
                 {{"NoteCookCategory", sizeof(tenvo::datatable::NoteCookCategory), categoryRows, {}},
                  {"NoteCookChara", 2, cookRows, {}},
                  {"NoteCookItem", sizeof(tenvo::datatable::NoteCookItem), itemRows, {}},
                  {"NoteCookRecipe", sizeof(tenvo::datatable::NoteCookRecipe), recipeRows, {}},
                  {"NoteCookBonusChara", 2, bonusRows, {}}});
    std::vector<Row> items;
    for (uint32_t id : itemIds) {
      uint32_t limit = 99;
      for (const auto& [item, stack] : limits) limit = item == id ? stack : limit;
      items.push_back(Row().U32(0, id).U32(184, limit).Str(200, "item " + std::to_string(id)));
    }
    LoadSections(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}}});
  }
  // The dishes' recipes become known.
  void Know(const std::vector<int32_t>& dishes) {
    for (int32_t dish : dishes) save_->SetItemCooked(static_cast<uint32_t>(dish));
  }
  void Give(uint32_t item, int32_t count) { ASSERT_TRUE(save_->AddItem(item, count)); }

  tenvo::notemenu::CookNote* Open(int32_t focus = -1) {
    return OpenPage<tenvo::notemenu::CookNote>(tenvo::notemenu::NoteMenu::kTypeCook, focus);
  }
  tenvo::notemenu::CookNote* Page() const { return FindPage<tenvo::notemenu::CookNote>(); }
  vrx::ui::Item* Find(const char* name) const { return tenvo::notemenu::NoteFind(Page()->GetLayout(), name); }
  void Press(int32_t pad) {
    Pad(pad, kFresh);
    Frame();
  }
  // A decide or cancel, and frames enough for the page to act on it (the list reads it a frame
  // before the page does) and to enter the state it asks for.
  void Decide() {
    Action(20, kFresh);
    Frame(3);
  }
  void Cancel() {
    Action(21, kFresh);
    Frame(3);
  }
  // The cursor row's dish; 0 without a row.
  uint32_t CursorDish() const {
    const tenvo::notemenu::CookNote::ListItem* row = Page()->GetList()->GetCursorRow();
    return row != nullptr ? row->dishId : 0;
  }
  int32_t CurrentCategory() const {
    const tenvo::notemenu::CookNote::TabItem* tab = Page()->GetList()->GetCurrentTab();
    return tab != nullptr ? tab->categoryId : -1;
  }
};

}  // namespace notemenu_test
