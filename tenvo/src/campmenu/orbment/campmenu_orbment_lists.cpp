/*
 * Provides the helpers the orbment lists share: access to tables, save data and layout items, and
 * the building of element strips, tab strips, scroll marks and sliding panels. Lookups give null
 * or 0 when a manager or item is missing, and the small setters ignore a null item, so callers can
 * chain them without checks. Casts to text, number or sprite follow a check of the item's type
 * hash. A list is bound through CursorParts::Bind, and RestoreCursor needs its rows to be in
 * place. SlideFrame must be bound before it slides, because Bind records the resting position.
 */
#include "campmenu/orbment/campmenu_orbment_lists.h"

#include <algorithm>
#include <cstdio>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "script/manager/script_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_menu.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu::orbment {
namespace {

constexpr int32_t kDirectChild = 1;
constexpr int32_t kStripCells = 4;
constexpr int32_t kArrowMotion = 2;
constexpr int32_t kLeftArrowMotion = 5;
constexpr int32_t kRightArrowMotion = 6;
constexpr float kMinThumb = 60.0f;
constexpr float kCoverAlpha = 0.8f;
constexpr float kLeadRowShift = -30.0f;
constexpr int32_t kCurrentParty = -1;
constexpr char kMessageNoSkill[] = "オーブメント画面: スキルがテーブルにありません(ID:%d)";
constexpr char kMessageMissingItem[] = "オーブメント画面: レイアウトに %s がありません";

// Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2.
vmath::Vector3 Unit(const Rgb& rgb) { return {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f}; }

vrx::ui::Text* AsText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

// Logs only when the parent exists, so one missing parent does not also report the children looked
// up under it.
vrx::ui::Item* Logged(vrx::ui::Item* found, const vrx::ui::Item* parent, const char* name) {
  if (found == nullptr && parent != nullptr) VRX_LOG(3, kMessageMissingItem, name);
  return found;
}

}  // namespace

battle::Status* FindRecord(uint32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The id is compared with kNoChara at full width, before it is cut to 16 bits for the lookup.
  return save != nullptr && chrId != kNoChara ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

const datatable::OrbmentTable* GetOrbmentTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetOrbmentTable() : nullptr;
}

const datatable::ItemTableData* FindItem(uint32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  return items != nullptr && id != 0 ? items->FindItem(id) : nullptr;
}

uint32_t GetItemIcon(const datatable::ItemTableData& row) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr ? items->GetIconId(&row) : 0;
}

const datatable::SkillParam* FindArtSkill(uint32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  const datatable::SkillParam* skill =
      skills != nullptr ? skills->FindSkill(static_cast<uint16_t>(id), datatable::kNoSkillOwner, -1) : nullptr;
  // Reports the id after the cut to 16 bits, which is the one really searched. A missing skill
  // table ends up here too.
  if (skill == nullptr) VRX_LOG(3, kMessageNoSkill, static_cast<int>(static_cast<uint16_t>(id)));
  return skill;
}

uint32_t GetArtIcon(const datatable::SkillParam& skill) {
  const datatable::OrbmentTable* table = GetOrbmentTable();
  return table != nullptr ? table->GetAttrIconId(skill.element) : 0;
}

bool IsArtAvailable(uint32_t scenarioFlag) {
  // Flag 0 means the art has no condition.
  if (scenarioFlag == 0) return true;
  // The range check comes first so that GetFlag is reached only with a flag that passed it; a flag
  // out of range makes the art unavailable.
  return script::Manager::CheckScenarioFlagRange(scenarioFlag) && scenario::GetFlag(scenarioFlag);
}

// Sees direct children only. Use it where a name such as "item_template" may occur again deeper in
// the layout, and Below where the depth does not matter.
vrx::ui::Item* Child(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, kDirectChild, false) : nullptr;
}

vrx::ui::Item* Below(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

vrx::ui::Item* RequireChild(vrx::ui::Item* parent, const char* name) { return Logged(Child(parent, name), parent, name); }

vrx::ui::Item* RequireBelow(vrx::ui::Item* parent, const char* name) { return Logged(Below(parent, name), parent, name); }

void Show(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

void SetColor(vrx::ui::Item* item, const Rgb& rgb) {
  const vmath::Vector3 unit = Unit(rgb);
  // Text takes its colour through its own setter; other types use the item's general colour.
  if (vrx::ui::Text* text = AsText(item)) {
    text->SetTextColor(unit.x, unit.y, unit.z);
  } else if (item != nullptr) {
    item->color.Set(unit);
  }
}

void SetShadowColor(vrx::ui::Item* item, const Rgb& rgb) {
  vrx::ui::Text* text = AsText(item);
  if (text == nullptr) return;
  const vmath::Vector3 unit = Unit(rgb);
  text->shadowColor[0] = unit.x;
  text->shadowColor[1] = unit.y;
  text->shadowColor[2] = unit.z;
}

void SetText(vrx::ui::Item* item, const char* text) {
  if (vrx::ui::Text* shown = AsText(item)) shown->SetText(text != nullptr ? text : "");
}

void SetKeyText(vrx::ui::Item* item, const char* key) {
  vrx::ui::Text* text = AsText(item);
  if (text == nullptr) return;
  // The hash is stored along with the text, so the item keeps the key its words came from.
  text->strKeyHash = vrx::NameHash(key);
  text->SetText(datatable::Manager::FindText(text->strKeyHash));
}

// The shift starts from the present position, so it adds up: x 40 goes to 10, and a second call on
// the same item would take it to -20.
void SetLeadRowName(vrx::ui::Item* name, const char* key) {
  SetKeyText(name, key);
  const vmath::Vector3 at = GetPosition(name);
  SetPosition(name, vmath::Vector3(at.x + kLeadRowShift, at.y, at.z));
}

// Accepts either a number item or a text item, so the layout may use both kinds for a value.
void SetNumber(vrx::ui::Item* item, int32_t value) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash) {
    static_cast<vrx::ui::Number*>(item)->SetValue(value);
    return;
  }
  // The longest value, -2147483648, takes 11 characters and the terminator, so 16 is enough.
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", static_cast<int>(value));
  SetText(item, digits);
}

void SetIcon(vrx::ui::Item* item, uint32_t icon) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kSpriteTypeHash) return;
  auto* sprite = static_cast<vrx::ui::Sprite*>(item);
  // Passes the sprite's present size back in, so the layout decides how large the icon is.
  sprite->SetIcon(icon, sprite->width, sprite->height);
}

// Reads the current value, not the target, so an item in motion gives a point on its way.
vmath::Vector3 GetPosition(const vrx::ui::Item* item) {
  return item != nullptr ? item->translation.current : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void SetPosition(vrx::ui::Item* item, const vmath::Vector3& at) {
  if (item != nullptr) item->translation.Set(at);
}

// Shows the own element first, even with value 0, then the other non-zero ones in ascending order,
// and returns how many cells were used. With own 3 and values {0,2,5,0,1,0,4} the cells hold
// elements 3, 2, 5 and 7.
uint32_t FillElementStrip(vrx::ui::Item* strip, uint8_t own, const uint8_t values[kElementCount],
                          const int32_t* compare, const char* name) {
  vrx::ui::Item* cells[kStripCells] = {};
  for (int32_t i = 0; i < kStripCells; ++i) {
    char cellName[16];
    std::snprintf(cellName, sizeof(cellName), "elem%d", static_cast<int>(i));
    cells[i] = Below(strip, cellName);
    // All cells start hidden, so those left from an earlier, longer filling do not stay visible.
    Show(cells[i], false);
  }
  Show(strip, true);
  uint32_t shown = 0;
  const auto fill = [&](uint8_t element) {
    // There is no bounds check here: the own element takes cell 0, and the loop below tests for
    // room before it calls.
    vrx::ui::Item* cell = cells[shown++];
    const uint8_t value = values[element - 1];
    // Elements count from 1, hence the -1 into values, while the icon id adds 62: element 3 uses
    // values[2] and icon 65.
    SetIcon(Below(cell, "icon"), 62u + element);
    vrx::ui::Item* number = Below(cell, "num");
    SetNumber(number, value);
    // Marks a value only when the compared one is lower: 2 against a value of 3 is marked, 3
    // against 3 stays white.
    SetColor(number, compare != nullptr && compare[element - 1] < value ? kShortOfNeed : kWhite);
    Show(cell, true);
  };
  if (own >= 1 && own <= kElementCount) fill(own);
  for (uint8_t element = 1; element <= kElementCount; ++element) {
    if (element == own || values[element - 1] == 0) continue;
    // A fifth element is logged and dropped. If the values in the example above also had a 1 for
    // element 1, the cells would hold 3, 1, 2 and 5, and 7 would be left out.
    if (shown >= static_cast<uint32_t>(kStripCells)) {
      VRX_LOG(3, kMessageTooManyElements, name != nullptr ? name : "");
      break;
    }
    fill(element);
  }
  return shown;
}

// Makes a darkened copy of the icon as its own child. It is returned hidden, so the caller decides
// when it shows, and null comes back if there was nothing to clone.
vrx::ui::Item* AddCoverOverlay(vrx::ui::Item* icon) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* cover = ui != nullptr && icon != nullptr ? ui->CloneItem(icon, true) : nullptr;
  if (cover == nullptr) return nullptr;
  cover->name = "cover";
  icon->AddChild(cover, nullptr);
  cover->color.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  cover->specular.Set(Unit(kGreyText));
  cover->alpha.Set(kCoverAlpha);
  // A child is placed relative to its parent, so the copy needs a neutral transform; an offset or
  // scale kept from the icon would apply twice.
  cover->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  cover->rotation.Set(vmath::Quat::Identity());
  cover->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  cover->SetHidden(true);
  return cover;
}

void ShowNewMark(vrx::ui::Item* mark, uint32_t itemId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Without save data the mark is hidden, not shown.
  Show(mark, save != nullptr && !save->IsItemSeen(itemId));
}

void MarkSeen(uint32_t itemId) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->SetItemSeen(itemId);
}

Counts CountItem(const datatable::ItemTableData& row) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const item::Manager* items = item::Manager::GetInstance();
  const uint32_t free = save != nullptr ? save->GetItemCount(row.id) : 0;
  const uint64_t worn = items != nullptr ? items->CountEquippedInParty(kCurrentParty, &row) : 0;
  // Adds in 64 bits so the sum cannot wrap, then caps the total at the stack limit: 95 free and 8
  // worn with a limit of 99 give 99. The free count itself is not capped.
  return {free, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{free} + worn, row.stackLimit))};
}

bool IsScrollArrowShown(int32_t rows, int32_t shown, int32_t top) {
  const int32_t hidden = rows - shown;
  // The first test also keeps the division from meeting zero. With 15 rows and 10 shown, top 4
  // gives 0.8 and the arrow shows; top 5 gives 1.0, the end, and it goes away.
  return hidden > 0 && static_cast<float>(top) / static_cast<float>(hidden) < 1.0f;
}

void UpdateScrollArrow(const ui::ListMenuBase& list, vrx::ui::Item* scrollArrow) {
  Show(scrollArrow, IsScrollArrowShown(list.GetRowCount(), list.visibleRows, list.topIndex));
}

void SetupScrollArrow(vrx::ui::Item* scrollArrow) {
  // Adds a plugin on each call, so run this once per arrow item.
  if (vrx::ui::Item* arrow = Below(scrollArrow, "arrow")) arrow->AddPlugin(new ui::plugin::CursorMotion(kArrowMotion));
  // Stays hidden until UpdateScrollArrow has rows to judge by.
  Show(scrollArrow, false);
}

void SetupScrollBar(ui::ListMenuBase& list, vrx::ui::Item* scrollBar) {
  if (scrollBar == nullptr) return;
  const vmath::Vector3 at = scrollBar->translation.current;
  // The height of "base" serves as the track length, and kMinThumb is passed as the lower limit of
  // the thumb.
  list.SetupScrollBar(scrollBar, at.x, at.y, ui::GetItemHeight(Below(scrollBar, "base")), kMinThumb);
}

void PlaceCursorItem(const ui::ListMenuBase& list, vrx::ui::Item* cursor, float seconds) {
  if (cursor == nullptr) return;
  // Takes x and z from the rows' container and y from the list, so the cursor follows the
  // container if the layout moves it sideways.
  const vmath::Vector3 items = GetPosition(list.itemsItem);
  cursor->StartTranslation(vmath::Vector3(items.x, list.GetCursorOffsetY(), items.z), seconds, kCursorEasing);
}

TabItem::TabItem(vrx::ui::Item* tabRoot, int32_t newValue, float newLift) : root(tabRoot), value(newValue), lift(newLift) {
  if (root == nullptr) return;
  root->SetHidden(false);
  image = Child(root, "image");
  // The resting place must be recorded before OnUnfocus, which already starts a move towards it.
  base = GetPosition(image);
  OnUnfocus();
}

TabItem::~TabItem() { ui::DeleteItem(root); }

void TabItem::OnFocus() {
  if (image == nullptr) return;
  if (image->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    // The scroll's x picks the focused (0) or unfocused (1) picture and y picks the tab's value:
    // value 3 uses (0, 3) here and (1, 3) in OnUnfocus.
    static_cast<vrx::ui::Sprite*>(image)->textureScroll.Set(vrx::Vector2(0.0f, static_cast<float>(value)));
  }
  image->StartTranslation(vmath::Vector3(base.x, base.y + lift, base.z), kCursorSeconds, kCursorEasing);
}

void TabItem::OnUnfocus() {
  if (image == nullptr) return;
  if (image->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    static_cast<vrx::ui::Sprite*>(image)->textureScroll.Set(vrx::Vector2(1.0f, static_cast<float>(value)));
  }
  // Goes back to the recorded base instead of subtracting the lift, so quick changes of focus
  // cannot make the tab drift.
  image->StartTranslation(base, kCursorSeconds, kCursorEasing);
}

ui::TabControll* SetupTabStrip(ui::ListMenuBase& list, vrx::ui::Item* listRoot, const int32_t* values, uint32_t count,
                               int32_t current, const TabStripLook& look) {
  vrx::ui::Item* tab = RequireBelow(listRoot, "tab");
  ui::TabControll* strip = tab != nullptr ? list.SetupTabControll(tab, look.pitch) : nullptr;
  if (strip == nullptr) return nullptr;
  // Empties the strip first, so setting it up again replaces the tabs instead of adding to them.
  strip->Clear();
  vrx::ui::Item* tabTemplate = RequireBelow(tab, "item_template");
  for (uint32_t i = 0; tabTemplate != nullptr && i < count; ++i) {
    auto* item = new TabItem(ui::CloneShownItem(tabTemplate), values[i], look.lift);
    if (look.centred && item->image != nullptr && item->image->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
      static_cast<vrx::ui::Sprite*>(item->image)->textureRect =
          vmath::Vector4(look.uvRect[0], look.uvRect[1], look.uvRect[2], look.uvRect[3]);
    }
    strip->AddItem(item);
  }
  const int32_t tabs = static_cast<int32_t>(strip->tabs.GetCount());
  // The number of tabs really added sets the limit: with 6 tabs, a current of 9 becomes 5. An
  // empty strip gets 0 and skips the focus call, which would index nothing.
  strip->currentTab = tabs > 0 ? std::clamp(current, 0, tabs - 1) : 0;
  if (tabs > 0) strip->tabs[static_cast<uint64_t>(strip->currentTab)]->OnFocus();
  strip->tabFlags |= ui::TabControll::kTabClick;
  // Half the width is needed only now that the tabs are in. A total of 600 with a button gap of 40
  // puts centred items at x -300 and the buttons at -340 and 340.
  const float half = strip->GetTotalWidth() / 2.0f;
  if (look.centred) {
    vrx::ui::Item* items = Below(tab, "items");
    const vmath::Vector3 at = GetPosition(items);
    SetPosition(items, vmath::Vector3(-half, at.y, at.z));
  }
  vrx::ui::Item* left = Child(tab, "l_button");
  vrx::ui::Item* right = Child(tab, "r_button");
  const struct {
    vrx::ui::Item* button;
    float x;
    int32_t motion;
  } buttons[] = {{left, -(half + look.buttonGap), kLeftArrowMotion}, {right, half + look.buttonGap, kRightArrowMotion}};
  for (const auto& b : buttons) {
    if (b.button == nullptr) continue;
    const vmath::Vector3 at = GetPosition(b.button);
    SetPosition(b.button, vmath::Vector3(b.x, at.y, at.z));
    b.button->AddPlugin(new ui::plugin::CursorMotion(b.motion));
    b.button->AddPlugin(new ui::plugin::BlinkColor(1, false));
  }
  strip->prevButtonItem = left;
  strip->nextButtonItem = right;
  // Applies the state already held once more, now that both buttons are assigned.
  strip->SetInputEnable(strip->inputEnabled);
  return strip;
}

// Finds where the pivot will be when the cursor comes to rest, as it uses the cursor's targets and
// not its current values. A target of (100, 50) with scale 2, no rotation and a pivot at (10, 0)
// gives (120, 50).
vmath::Vector3 GetPivotPosition(const vrx::ui::Item* cursor, const vrx::ui::Item* pivot) {
  const vmath::Vector3 local = GetPosition(pivot);
  if (cursor == nullptr) return local;
  return cursor->translation.target +
         vmath::Rotate(cursor->rotation.target, vmath::MulPerElem(cursor->scale.target, local));
}

void RestoreCursor(ui::ListMenuBase& list, int32_t cursor, int32_t top, bool reset) {
  const int32_t rows = list.GetRowCount();
  // Leaving early with no rows also protects the last clamp, whose upper bound would be -1.
  if (reset || rows == 0) {
    list.SetCursorIndex(0, 0, false);
    return;
  }
  // Rows may have gone since the position was saved. With 12 rows and 10 visible, top 5 becomes 2
  // and cursor 15 becomes 11; a list that fits entirely starts at 0.
  const int32_t newTop = rows > list.visibleRows ? std::clamp(top, 0, rows - list.visibleRows) : 0;
  list.SetCursorIndex(std::clamp(cursor, 0, rows - 1), newTop, false);
}

// Keeps pointers into the layout, so bind again if listRoot is replaced.
void CursorParts::Bind(ui::ListMenuBase& list, vrx::ui::Item* listRoot, int32_t rows, float pitch) {
  cursor = RequireChild(listRoot, "cursor");
  pivot = Below(cursor, "pivot");
  scrollBar = Child(listRoot, "scroll_bar");
  scrollArrow = Child(listRoot, "scroll_arrow");
  SetupScrollArrow(scrollArrow);
  list.SetupList(RequireChild(listRoot, "items") != nullptr ? listRoot : nullptr, rows, pitch);
  list.topMargin = 1;
  list.bottomMargin = 1;
}

void CursorParts::Place(const ui::ListMenuBase& list, float seconds) const {
  PlaceCursorItem(list, cursor, seconds);
  UpdateScrollArrow(list, scrollArrow);
}

void CursorParts::OnCursorMoved(const ui::ListMenuBase& list, const std::function<void()>& callback) const {
  Place(list, kCursorSeconds);
  // An empty std::function would throw when called. The callback runs after the cursor has been
  // sent on its way, so it can already ask for the new pivot position.
  if (callback) callback();
  sound::PlaySE(kCursorSound);
}

// Call it while the panel is at rest: the present position becomes the base for both slides, and
// the panel starts out transparent.
void SlideFrame::Bind(vrx::ui::Item* newRoot) {
  root = newRoot;
  if (root == nullptr) return;
  root->alpha.Set(0.0f);
  base = root->translation.current;
}

void SlideFrame::SlideIn() {
  if (root == nullptr) return;
  root->alpha.Start(1.0f, kSeconds, vrx::kEasingLinear);
  // Jumps to the shifted place first, so the slide covers the same distance wherever the panel
  // was. The alpha is not reset and fades in from its present value.
  root->translation.Set(vmath::Vector3(base.x + kSlideX, base.y, base.z));
  root->StartTranslation(base, kSeconds, vrx::kEasingLinear);
}

void SlideFrame::SlideOut() {
  if (root == nullptr) return;
  root->alpha.Start(0.0f, kSeconds, vrx::kEasingLinear);
  root->translation.Set(base);
  root->StartTranslation(vmath::Vector3(base.x + kSlideX, base.y, base.z), kSeconds, vrx::kEasingLinear);
}

bool SlideFrame::IsOut() const {
  // A missing root counts as out, so code waiting for the slide does not wait forever. The alpha
  // test tells a finished SlideOut from a finished SlideIn, which ends at 1.
  return root == nullptr || (root->alpha.IsFinished() && root->alpha.current <= 0.0f);
}

}  // namespace tenvo::campmenu::orbment
