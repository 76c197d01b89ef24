// The cooking page's panels beside the list: the cookbook's summary (category 0) and the details
// of the dish under the cursor (its name, icon, picture and stock, its ingredients, the effect of
// its first cooking, its help text, its failure dish, the cooks and the cook button), the panel
// modes while cooking, and the dish's picture loaded without waiting.
#include <cstdio>
#include <cstring>

#include "core/datatable/datatable_text_table.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_notebook.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "notemenu/notemenu_cook_note.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::notemenu {
namespace {

constexpr float kDetailsLineStep = 40.0f;
// BuildNeedItemLines makes this many lines, and ShowRecipe fills as many as the holder has. The
// count of 8 given for "need_item_info" in LayRuledLines is a separate literal and has to follow a
// change here.
constexpr int32_t kNeedItemLines = 8;
constexpr float kDishPictureFade = 0.15f;
constexpr float kIconGap = 25.0f;
constexpr float kIconRaise = 6.0f;
constexpr uint32_t kUnknownDishKey = vrx::NameHash("TXT_NOTE_COOK_UNKNOWN");
constexpr uint32_t kTextFlagIcons = 0x200;
// An ingredient line takes the normal colour when enough is owned and the other one when the stock
// is short. The components run from 0 to 1, hence the division by 255.
constexpr float kNormalColor[3] = {31.0f / 255.0f, 81.0f / 255.0f, 112.0f / 255.0f};
constexpr float kShortColor[3] = {220.0f / 255.0f, 65.0f / 255.0f, 65.0f / 255.0f};
// The summary's counters of the script global works: made well, failed, by chara 0 and chara 1.
constexpr uint32_t kWorkMadeWell = 183;

// Item flags of the save data; ids of 5000 or more are logged there and read as clear.
bool Known(int32_t id) {
  // The sign is tested before the cast, as an id of -1 would otherwise turn into 4294967295. With
  // no save manager a dish reads as unknown.
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && id >= 0 && save->IsItemCooked(static_cast<uint32_t>(id));
}

bool MadeOnce(int32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && id >= 0 && save->IsItemFirstCookDone(static_cast<uint32_t>(id));
}

// Without save data the stock reads as 0, so ShowRecipe paints the ingredients as short.
int32_t OwnedCount(uint32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? static_cast<int32_t>(save->GetItemCount(id)) : 0;
}

uint32_t IconOf(const datatable::ItemTableData* row) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr ? items->GetIconId(row) : 0;
}

void SetHelpText(vrx::ui::Item* item, const datatable::ItemTableData* row) {
  const item::Manager* items = item::Manager::GetInstance();
  if (items == nullptr || row == nullptr) return;
  // The buffer is declared outside the call below so that it is still alive while SetNoteText
  // takes the string built with it.
  item::HelpText help;
  SetNoteText(item, items->BuildItemHelpText(row, help, 1).CStr());
}

// The colour at once, re-rendered only on a real change (the text's own rule).
void SetColor(vrx::ui::Item* item, const float rgb[3]) {
  // A text item takes the colour through SetTextColor, an item of another kind through its own
  // colour value.
  if (vrx::ui::Text* text = NoteText(item)) {
    text->SetTextColor(rgb[0], rgb[1], rgb[2]);
  } else if (item != nullptr) {
    item->color.Set(vmath::Vector3(rgb[0], rgb[1], rgb[2]));
  }
}

void Place(vrx::ui::Item* item, const vmath::Vector3& at) {
  if (item != nullptr) item->translation.Set(at);
}

}  // namespace

// ---- Built once ----

void CookNote::LayRuledLines() {
  // In text language 0 the dish's help and the failure dish's help get one ruled line more: 2
  // instead of 1, and 3 instead of 2.
  const bool firstLanguage = item::Tables::TextLanguage() == 0;
  vrx::ui::Item* summaryLines = NoteChild(topContents_, "lines_root");
  struct Block {
    vrx::ui::Item* lines;
    int32_t count;
  };
  const Block blocks[] = {
      {NoteChild(summaryLines, "total_info"), 3},
      {NoteChild(summaryLines, "num_info"), 2},
      {NoteChild(NoteChild(normalContents_, "need_item_info"), "lines_root"), 8},
      {NoteChild(NoteChild(normalContents_, "first_effect_info"), "lines_root"), 1},
      {NoteChild(NoteChild(normalContents_, "success_info"), "lines_root"), firstLanguage ? 2 : 1},
      {NoteChild(NoteChild(normalContents_, "failure_info"), "lines_root"), firstLanguage ? 3 : 2},
  };
  for (const Block& block : blocks) AddRuledLines(block.lines, block.count, kDetailsLineStep);
}

void CookNote::BuildRecipeCountLines() {
  const datatable::NoteMenuTable* table = GetNoteTable();
  vrx::ui::Item* root = NoteChild(topContents_, "get_recipe_root");
  vrx::ui::Item* lineTemplate = NoteChild(root, "item_template");
  vrx::ui::Item* holder = NoteChild(root, "item_holder");
  if (table == nullptr || lineTemplate == nullptr) return;
  const vmath::Vector3 at = lineTemplate->translation.current;
  int32_t m = 0;
  for (uint32_t c = 0; c < table->GetCookCategoryCount(); ++c) {
    const datatable::NoteCookCategory& category = table->GetCookCategory(c);
    // Category 0 is the summary itself and has no counter line. It is skipped before m is raised,
    // so it leaves no gap.
    if (category.id == 0) continue;
    // From a template at y 100 the lines stand at 100, 140, 180 and so on. m goes up even when the
    // clone fails, which leaves that place empty instead of moving the later lines up.
    vrx::ui::Item* line =
        CloneNoteItem(lineTemplate, holder, vmath::Vector3(at.x, at.y + kDetailsLineStep * static_cast<float>(m++), at.z));
    if (line == nullptr) continue;
    SetNoteText(NoteChild(line, "name"), category.name);
    // Each line counts the recipes of its own category.
    line->id = category.id;
    SetNoteShown(line, true);
  }
}

void CookNote::BuildNeedItemLines() {
  vrx::ui::Item* root = NoteChild(normalContents_, "need_item_info");
  vrx::ui::Item* lineTemplate = NoteChild(root, "item_template");
  vrx::ui::Item* holder = NoteChild(root, "item_holder");
  if (lineTemplate == nullptr) return;
  const vmath::Vector3 at = lineTemplate->translation.current;
  // The clones are placed but not shown here. ShowRecipe pairs child k of the holder with
  // ingredient k and decides for each dish which lines are seen.
  for (int32_t i = 0; i < kNeedItemLines; ++i) {
    CloneNoteItem(lineTemplate, holder, vmath::Vector3(at.x, at.y + kDetailsLineStep * static_cast<float>(i), at.z));
  }
}

// ---- The summary ----

void CookNote::ShowSummary() {
  // This fills the lines that BuildRecipeCountLines has cloned, so that must have run before; a
  // line's id tells which category it counts. The numbers are counted afresh from the table and
  // the save data at each call.
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr) return;
  vrx::ui::Item* holder = NoteChild(NoteChild(topContents_, "get_recipe_root"), "item_holder");
  if (holder != nullptr) {
    for (vrx::ui::Item* line : holder->children) {
      int32_t total = 0;
      int32_t known = 0;
      for (uint32_t i = 0; i < table->GetCookItemCount(); ++i) {
        const datatable::NoteCookItem& row = table->GetCookItem(i);
        if (row.category != line->id) continue;
        // Known recipes are set against the whole category: 12 dishes with 5 known give a max_num
        // of 12 and a get_num of 5.
        ++total;
        known += Known(row.dishItemId) ? 1 : 0;
      }
      SetNoteNumber(NoteChild(line, "max_num"), total);
      SetNoteNumber(NoteChild(line, "get_num"), known);
    }
  }
  vrx::ui::Item* numbers = NoteChild(topContents_, "num_info_root");
  int32_t made = 0;
  // This count runs over the dishes of all categories and takes those cooked at least once, not
  // those whose recipe is merely known.
  for (uint32_t i = 0; i < table->GetCookItemCount(); ++i) made += MadeOnce(table->GetCookItem(i).dishItemId) ? 1 : 0;
  SetNoteNumber(NoteChild(numbers, "success_first"), made);
  const script::Manager* scripts = script::Manager::GetInstance();
  // The order is tied to the script works: name w shows work 183 + w, so "merisel_num" shows 185.
  // Without a script manager the four read 0.
  const char* const works[] = {"success_total", "failed_total", "merisel_num", "ilvane_num"};
  for (uint32_t w = 0; w < 4; ++w) {
    const int32_t value =
        scripts != nullptr ? vrx::script::Value(scripts->GetGlobalWork(kWorkMadeWell + w)).AsInt() : 0;
    SetNoteNumber(NoteChild(numbers, works[w]), value);
  }
}

// ---- The recipe ----

void CookNote::ShowRecipe(uint32_t dish, bool hideFailure) {
  // The failure panel is switched before the dish is looked up, so it follows hideFailure even for
  // a dish without an item row. In that case the rest of the panel keeps what it showed.
  vrx::ui::Item* failure = NoteChild(normalContents_, "failure_info");
  SetNoteShown(failure, !hideFailure);
  const datatable::ItemTableData* row = FindNoteItem(dish);
  if (row == nullptr) return;
  // The reset takes the picture machine back to its load state, where StateLoadDishImage looks up
  // the dish under the cursor. Without it an idle machine would leave the former dish's picture in
  // place.
  imageMachine_.Reset(kImageLoad);
  vrx::ui::Item* top = NoteChild(normalContents_, "top_info");
  vrx::ui::Item* name = NoteChild(top, "item_name");
  SetNoteText(name, row->name);
  if (vrx::ui::Item* icon = NoteChild(top, "item_icon")) {
    SetNoteIcon(icon, IconOf(row));
    const vrx::ui::Text* text = NoteText(name);
    const float width = text != nullptr && text->textBounds[0] <= text->textBounds[2]
                            ? static_cast<float>(text->textBounds[2] - text->textBounds[0])
                            : 0.0f;
    const vmath::Vector3 at = NoteTranslation(name);
    // The icon stands left of the name, whose text is taken as centred on its position. A name at
    // x 300 and 120 wide puts the icon at 300 - 60 - 25 = 215.
    Place(icon, vmath::Vector3(at.x - width / 2.0f - kIconGap, at.y + kIconRaise, at.z));
  }
  SetNoteNumber(NoteChild(top, "have_num"), OwnedCount(dish));
  const datatable::NoteMenuTable* table = GetNoteTable();
  // The recipe and the cook row are looked up separately and either may be null, so each block
  // below tests the one it reads.
  const datatable::NoteCookRecipe* recipe = table != nullptr ? table->FindCookRecipe(static_cast<int32_t>(dish)) : nullptr;
  const datatable::NoteCookItem* cook = table != nullptr ? table->FindCookItem(static_cast<int32_t>(dish)) : nullptr;
  // The ingredients.
  vrx::ui::Item* lines = NoteChild(NoteChild(normalContents_, "need_item_info"), "item_holder");
  if (recipe != nullptr && lines != nullptr) {
    for (uint64_t k = 0; k < lines->children.GetCount(); ++k) {
      vrx::ui::Item* line = lines->children[k];
      // The index is tested before the array is read, since the number of lines and the table's
      // ingredient count are set in different places. A count of 0 marks an unused slot, whose
      // line is hidden.
      const datatable::NoteCookRecipe::Ingredient* ingredient =
          k < datatable::NoteCookRecipe::kIngredientCount && recipe->ingredients[k].count != 0 ? &recipe->ingredients[k]
                                                                                              : nullptr;
      SetNoteShown(line, ingredient != nullptr);
      if (ingredient == nullptr) continue;
      const datatable::ItemTableData* needed = FindNoteItem(ingredient->itemId);
      const int32_t owned = OwnedCount(ingredient->itemId);
      SetNoteNumber(NoteChild(line, "need_num"), ingredient->count);
      SetNoteNumber(NoteChild(line, "have_num"), owned);
      SetNoteIcon(NoteChild(line, "icon"), IconOf(needed));
      SetNoteText(NoteChild(line, "item_name"), needed != nullptr ? needed->name : "");
      // Owning exactly the needed amount is enough: 3 of 3 gives the normal colour, 2 of 3 the
      // short one. The slash is coloured as well, so the line changes as a whole.
      const float* color = owned < ingredient->count ? kShortColor : kNormalColor;
      for (const char* part : {"item_name", "have_num", "need_num", "/"}) SetColor(NoteChild(line, part), color);
    }
  }
  // The first cooking's effect.
  if (cook != nullptr) {
    vrx::ui::Item* effect = NoteChild(normalContents_, "first_effect_info");
    SetNoteShown(NoteChild(effect, "circle"), MadeOnce(cook->dishItemId));
    SetNoteText(NoteChild(effect, "text"), cook->firstCookText);
  }
  SetHelpText(NoteChild(NoteChild(normalContents_, "success_info"), "text"), row);
  // The failure dish.
  if (cook != nullptr && cook->failureItemId != 0) {
    const datatable::ItemTableData* failed = FindNoteItem(cook->failureItemId);
    // Until the failure dish has been made once, its help is hidden and the unknown text stands in
    // for its name. Its icon is part of the line in both cases.
    const bool made = MadeOnce(cook->failureItemId);
    vrx::ui::Item* help = NoteChild(failure, "text");
    SetNoteShown(help, made);
    if (made) SetHelpText(help, failed);
    const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    const vrx::datatable::TextTable* texts = ui != nullptr ? ui->textDefaults.textTable : nullptr;
    const char* shown = made ? (failed != nullptr ? failed->name : "") : (texts != nullptr ? texts->GetText(kUnknownDishKey) : "");
    char line[256];
    // A fixed format of the program: the names are arguments, never a format.
    vrx::SafeFormat(line, sizeof line, "<I%d>%s", {static_cast<int32_t>(IconOf(failed)), shown != nullptr ? shown : ""});
    if (vrx::ui::Text* text = NoteText(NoteChild(failure, "item_name"))) {
      // This runs again at cursor moves, so the text is set anew just when the finished line
      // differs from the one shown.
      if (std::strcmp(text->GetText(), line) != 0) {
        text->strKeyHash = 0;
        text->SetText(line);
      }
      // The flag is written straight into the text, so the new layout and redraw are asked for by
      // hand. The test keeps this from being repeated while the flag is set.
      if ((text->textFlag & kTextFlagIcons) == 0) {
        text->textFlag |= kTextFlagIcons;
        text->relayout = true;
        text->dirty = true;
      }
    }
  }
  ShowCookers(dish);
  // The cook button says whether the dish can be cooked now.
  if (cook != nullptr) {
    vrx::ui::Item* button = NoteChild(NoteChild(normalContents_, "specialty_info"), "cook_button");
    // Missing ingredients go before a full stock: a dish that is both shows "cant_text" alone.
    // IsDishFull is not asked when ingredients are lacking, and the button has one of its three
    // looks at a time.
    const bool lacks = LacksIngredients(dish);
    const bool full = !lacks && IsDishFull(dish);
    for (const char* part : {"base_sprite", "button_icon", "text"}) SetNoteShown(NoteChild(button, part), !lacks && !full);
    SetNoteShown(NoteChild(button, "cant_text"), lacks);
    SetNoteShown(NoteChild(button, "full_text"), full);
  }
}

void CookNote::SetPanelMode(int32_t mode) {
  // A mode outside the range changes nothing, so the panel shown stays. The three items are
  // compared with the same mode, so no more than one of them is visible.
  if (mode < kPanelButton || mode > kPanelCookChara) return;
  vrx::ui::Item* specialty = NoteChild(normalContents_, "specialty_info");
  SetNoteShown(NoteChild(specialty, "cook_button"), mode == kPanelButton);
  SetNoteShown(NoteChild(specialty, "select_chara_text"), mode == kPanelSelectChara);
  SetNoteShown(NoteChild(specialty, "cook_chara_info"), mode == kPanelCookChara);
}

// ---- The dish's picture ----

void CookNote::StateLoadDishImage(CookNote* self, float) {
  // The dish is read on the first frame of the state, and later frames just poll. When the cursor
  // moves on during a load, the reset in ShowRecipe leads back here and the new dish is taken up.
  if (self->imageMachine_.GetFramesInState() == 0) {
    const ListItem* row = self->list_ != nullptr ? self->list_->GetCursorRow() : nullptr;
    const datatable::NoteMenuTable* table = GetNoteTable();
    const datatable::NoteCookItem* cook =
        row != nullptr && row->dishId != 0 && table != nullptr ? table->FindCookItem(static_cast<int32_t>(row->dishId))
                                                               : nullptr;
    if (cook == nullptr) return;
    // strcmp cannot take null, so a dish without an image name is handled as one with an empty
    // path.
    const char* path = cook->image != nullptr ? cook->image : "";
    // The picture shown stays as it is; a new one releases the request held.
    if (std::strcmp(path, self->dishImage_.GetName()) != 0) self->dishImage_.Request(self->dishPicture_, path);
  }
  // While the poll answers false the machine stays in this state and asks again at its next
  // update.
  if (!self->dishImage_.Poll(self->dishPicture_, kDishPictureFade, true)) return;
  self->imageMachine_.ChangeState(kImageIdle);
}

}  // namespace tenvo::notemenu
