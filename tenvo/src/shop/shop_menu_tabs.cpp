// The shop screen's service tabs: which a shop has, which are greyed by the story, the focused and
// pulsing tab, the strip's centring, and the help line, window and content header that follow the
// current tab.
#include <new>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_shop.h"
#include "scenario/scenario_flags.h"
#include "shop/shop_exchange_window.h"
#include "shop/shop_menu.h"
#include "shop/shop_normal_window.h"
#include "ui/list/ui_item_ops.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kSeTabChanged = 10004;
constexpr float kTabSlideTime = 0.1f;
constexpr float kWindowFadeTime = 0.1f;
// Texture y that selects the focused look of a tab image; OnUnfocus sets it back to 0.
constexpr float kFocusedCellY = 125.0f;
constexpr float kFocusLift = 16.0f;
constexpr float kPulseTime = 1.0f;
constexpr int32_t kCursorMotionLeft = 5;
constexpr int32_t kCursorMotionRight = 6;
// The pulse colour, a dark brown, and the rest colour.
const vmath::Vector3 kPulseColor(92.0f / 255.0f, 47.0f / 255.0f, 8.0f / 255.0f);
const vmath::Vector3 kRestColor(0.0f, 0.0f, 0.0f);
// The icon window's strip of cells and the content header's cells.
constexpr float kIconWindowCellU = 920.0f;
constexpr float kHeaderIconU = 500.0f;
constexpr float kHeaderTextV = 300.0f;

// One row serves both the help line and the strip icon. Rows are found by `type`, so their order
// is free, but `iconCell` must match the cell order of the icon texture.
struct TabTypeRow {
  int32_t type;
  const char* helpKey;
  int32_t iconCell;
};
constexpr TabTypeRow kTabTypes[] = {
    {kTabBuy, "TXT_SHOP_TOP_BUY", 0},          {kTabSell, "TXT_SHOP_TOP_SELL", 1},
    {kTabExchange, "TXT_SHOP_TOP_EXCHANGE", 2}, {kTabEquip, "TXT_SHOP_TOP_EQUIP", 3},
    {kTabOrbment, "TXT_SHOP_TOP_ORBMENT", 4},   {kTabTrade, "TXT_SHOP_TOP_TRADE", 5},
    {kTabCustomize, "TXT_SHOP_TOP_CUSTOMIZE", 6}, {kTabQuartz, "TXT_SHOP_TOP_QUARTZ", 7},
    {kTabSlot, "TXT_SHOP_TOP_SLOT", 8},         {kTabExit, "TXT_SHOP_TOP_EXIT", 9},
};

// A type may have one flag at most, since the lookup stops at its first row; a type with no row
// stays enabled.
struct TabFlag {
  int32_t type;
  uint32_t flag;
};
// The scenario flags that grey a tab while set.
constexpr TabFlag kTabFlags[] = {
    {kTabExchange, 52}, {kTabEquip, 68}, {kTabQuartz, 37}, {kTabSlot, 44}, {kTabOrbment, 54},
};

// The cell of the icon window's strip (Equip, Orbment and Exit) and of the content header.
constexpr int32_t kIconWindowTypes[] = {kTabExit, kTabEquip, kTabCustomize, kTabOrbment};
// The position in the array is the cell number, so the order must follow the texture. For example
// kTabExchange is cell 2 in both the icon column and the text column.
constexpr int32_t kHeaderTypes[] = {kTabBuy,  kTabSell,      kTabExchange, kTabEquip, kTabOrbment,
                                    kTabTrade, kTabCustomize, kTabQuartz,   kTabSlot};

// Returns 0 for a type that is not listed as well as for the first entry, so callers cannot tell
// the two apart and an unlisted type shows the first cell.
template <size_t N>
int32_t PositionOf(const int32_t (&types)[N], int32_t type) {
  for (size_t i = 0; i < N; ++i) {
    if (types[i] == type) return static_cast<int32_t>(i);
  }
  return 0;
}

// Moves the sprite's rectangle to cell `index` of a strip: along u from `u0`, or along v from `v0`.
void SetCellU(vrx::ui::Item* item, float u0, int32_t index) {
  // The position is computed from the fixed `u0`, not from the current one, so repeated calls do
  // not add up. With a cell 100 wide, index 3 from 920 gives 1220.
  if (vrx::ui::Sprite* sprite = ui::AsSprite(item)) sprite->textureRect.x = u0 + static_cast<float>(index) * sprite->textureRect.z;
}
void SetCellV(vrx::ui::Item* item, float v0, int32_t index) {
  if (vrx::ui::Sprite* sprite = ui::AsSprite(item)) sprite->textureRect.y = v0 + static_cast<float>(index) * sprite->textureRect.w;
}

// Changes only the row of the texture. The x that BuildTabs chose for the tab's type stays, so
// focus changes the look but not the icon.
void SetRectY(vrx::ui::Item* item, float y) {
  if (vrx::ui::Sprite* sprite = ui::AsSprite(item)) sprite->textureRect.y = y;
}

// Exact comparison without tolerance, so it suits a tween's target but not its eased current
// value.
bool SameColor(const vmath::Vector3& a, const vmath::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

const char* GetTabHelpKey(int32_t type) {
  for (const TabTypeRow& row : kTabTypes) {
    if (row.type == type) return row.helpKey;
  }
  // Reached for kTabNone too, so callers have to expect null when there is no current tab.
  return nullptr;
}

int32_t GetTabIconCell(int32_t type) {
  for (const TabTypeRow& row : kTabTypes) {
    if (row.type == type) return row.iconCell;
  }
  return 0;
}

// ---- Tabs ----

Menu::TabItem::TabItem(vrx::ui::Item* tabRoot, int32_t tabType) : root(tabRoot), type(tabType) {
  // A layout without this item leaves `image` null, which is why the focus and pulse methods test
  // it.
  image = ui::FindItemBelow(root, "image");
}

// The tab owns its cloned item from construction on; BuildTabs frees the clone itself only when no
// tab could be made for it.
Menu::TabItem::~TabItem() { ui::DeleteItem(root); }

// Slides from wherever the image is now and keeps its x. A pulsing tab takes the pulse colour at
// once instead of fading to it.
void Menu::TabItem::OnFocus() {
  focused = true;
  SetRectY(image, kFocusedCellY);
  if (image != nullptr) {
    const vmath::Vector3 at = image->translation.current;
    image->StartTranslation(vmath::Vector3(at.x, kFocusLift, 0.0f), kTabSlideTime, vrx::kEasingQuadraticOut);
    if (pulse) image->color.Set(kPulseColor);
  }
}

void Menu::TabItem::OnUnfocus() {
  focused = false;
  SetRectY(image, 0.0f);
  if (image != nullptr) {
    image->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kTabSlideTime, vrx::kEasingQuadraticOut);
    if (pulse) image->color.Set(kRestColor);
  }
}

// Gives the same end position as OnFocus but without the slide, and leaves the colour alone.
void Menu::TabItem::ShowFocused() {
  focused = true;
  SetRectY(image, kFocusedCellY);
  if (image != nullptr) {
    const vmath::Vector3 at = image->translation.current;
    image->translation.Set(vmath::Vector3(at.x, kFocusLift, 0.0f));
  }
}

// May be called every frame: it does nothing until the running leg is over, then starts the next.
// While focused the legs alternate between brown and black, so a full cycle takes two legs of
// kPulseTime, 2 seconds; unfocused, each new leg goes to black.
void Menu::TabItem::Pulse() {
  if (!pulse || image == nullptr || !image->color.IsFinished()) return;
  // The last leg's target tells the phase: the eased end of a leg need not land on it exactly.
  const bool toBlack = !focused || SameColor(image->color.target, kPulseColor);
  image->color.Start(toBlack ? kRestColor : kPulseColor, kPulseTime, vrx::kEasingCosineInOut);
}

// ---- The strip ----

bool Menu::IsShopTabEnabled(int32_t type) {
  for (const TabFlag& rule : kTabFlags) {
    if (rule.type == type) return !scenario::GetFlag(rule.flag);
  }
  return true;
}

// The order matters: the arrow buttons are assigned before input is applied, the tabs are built
// before the layout because their total width drives it, and the first focus comes last because it
// needs the tabs.
void Menu::SetupTabStrip() {
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* stripRoot = ui::FindChildItem(root, "shop_tab");
  tabStrip = new (std::nothrow) ui::TabControll();
  if (tabStrip == nullptr || !tabStrip->Setup(stripRoot, kTabPitch)) {
    // A strip that failed its setup is dropped, and the null pointer makes the other strip methods
    // return early or report kTabNone.
    delete tabStrip;
    tabStrip = nullptr;
    return;
  }
  tabStrip->tabFlags |= ui::TabControll::kTabLeftRight | ui::TabControll::kTabHover;
  vrx::ui::Item* content = ui::FindChildItem(stripRoot, "content");
  vrx::ui::Item* left = ui::FindChildItem(content, "button_l");
  vrx::ui::Item* right = ui::FindChildItem(content, "button_r");
  if (left != nullptr) left->AddPlugin(new ui::plugin::CursorMotion(kCursorMotionLeft));
  if (right != nullptr) right->AddPlugin(new ui::plugin::CursorMotion(kCursorMotionRight));
  tabStrip->prevButtonItem = left;
  tabStrip->nextButtonItem = right;
  // Passes the strip its own current value: the setting stays, but it is applied again now that
  // both buttons are known.
  tabStrip->SetInputEnable(tabStrip->inputEnabled);
  BuildTabs();
  LayoutTabStrip();
  // Starts on the first tab that is not greyed. If the first is greyed and the second is not,
  // `currentTab` becomes 1; if all are greyed, none gets the focus here.
  for (uint64_t i = 0; i < tabs.GetCount(); ++i) {
    if ((tabs[i]->flags & ui::TabControllItem::kFlagGreyed) != 0) continue;
    tabStrip->currentTab = static_cast<int32_t>(i);
    tabs[i]->OnFocus();
    break;
  }
}

// `tabs` and the strip receive the same pointers in the same order. GetCurrentTabType depends on
// that, as it uses the strip's index to read `tabs`, so both are cleared and filled together.
void Menu::BuildTabs() {
  tabs.Clear();
  if (tabStrip == nullptr) return;
  tabStrip->Clear();
  vrx::ui::Item* content = ui::FindChildItem(ui::FindChildItem(layout != nullptr ? layout->root : nullptr, "shop_tab"), "content");
  vrx::ui::Item* tabTemplate = ui::FindChildItem(content, "item_template");
  if (tabTemplate == nullptr || shopType == nullptr) return;
  // One slot more than the shop's own tabs, for the Exit tab that may be appended below.
  int32_t types[datatable::ShopTypeDesc::kTabCount + 1] = {};
  uint32_t count = 0;
  bool hasExit = false;
  for (uint8_t type : shopType->tabs) {
    // A zero entry ends the shop's list early.
    if (type == 0) break;
    types[count++] = type;
    hasExit = hasExit || type == kTabExit;
  }
  // Every shop can be left from its strip.
  if (!hasExit) types[count++] = kTabExit;
  for (uint32_t i = 0; i < count; ++i) {
    vrx::ui::Item* copy = ui::CloneShownItem(tabTemplate);
    // A tab that cannot be made is left out of both lists, so their indexes still agree.
    if (copy == nullptr) continue;
    auto* tab = new (std::nothrow) TabItem(copy, types[i]);
    if (tab == nullptr) {
      delete copy;
      continue;
    }
    if (!IsShopTabEnabled(tab->type)) tab->flags |= ui::TabControllItem::kFlagGreyed;
    if (vrx::ui::Sprite* sprite = ui::AsSprite(tab->image)) {
      // Adds to the x copied from the template, so it must run once per clone. With cells 64 wide,
      // kTabEquip (cell 3) moves by 192.
      sprite->textureRect.x += static_cast<float>(GetTabIconCell(tab->type)) * sprite->textureRect.z;
    }
    tabStrip->AddItem(tab);
    tabs.PushBack(tab);
  }
}

// Moves items relative to where they stand, so it must run once per loaded layout: a second call
// would shift them again. With a total width of 400, the content goes 200 to the left and its
// right-hand pieces 400 to the right.
void Menu::LayoutTabStrip() {
  if (tabStrip == nullptr) return;
  const float width = tabStrip->GetTotalWidth();
  vrx::ui::Item* content = ui::FindChildItem(ui::FindChildItem(layout != nullptr ? layout->root : nullptr, "shop_tab"), "content");
  if (content == nullptr) return;
  ui::PlaceItemX(content, ui::ItemPosition(content).x - width / 2.0f);
  for (const char* name : {"gear_r", "button_r"}) {
    vrx::ui::Item* item = ui::FindChildItem(content, name);
    ui::PlaceItemX(item, ui::ItemPosition(item).x + width);
  }
}

int32_t Menu::GetCurrentTabType() const {
  if (tabStrip == nullptr) return kTabNone;
  const int32_t current = tabStrip->currentTab;
  return current >= 0 && current < static_cast<int32_t>(tabs.GetCount()) ? tabs[static_cast<uint64_t>(current)]->type
                                                                          : kTabNone;
}

// The strip handles its input inside Update, so a change shows only by comparing the index before
// and after. The sound and refresh follow a change only; the first display needs its own
// RefreshTabHelp call.
void Menu::UpdateTabChange() {
  if (tabStrip == nullptr) return;
  const int32_t before = tabStrip->currentTab;
  tabStrip->Update();
  if (tabStrip->currentTab == before) return;
  sound::PlaySE(kSeTabChanged);
  RefreshTabHelp();
}

void Menu::RefreshTabHelp() {
  const int32_t type = GetCurrentTabType();
  if (helpText != nullptr) {
    helpText->SetHidden(false);
    ui::SetKeyText(helpText, GetTabHelpKey(type));
  }
  ShowTabWindow(type);
  SetContentHeader(type);
}

// Picks one window and fades the other three out; a type without a case, such as kTabNone, fades
// out all four.
void Menu::ShowTabWindow(int32_t type) {
  vrx::ui::Item* shown = nullptr;
  switch (type) {
    case kTabBuy:
    case kTabSell:
    case kTabCustomize:
    case kTabTrade:
    case kTabQuartz: shown = normalWindow; break;
    case kTabExchange:
      shown = exchangeWindow;
      if (exchange != nullptr) exchange->RefreshRows();
      break;
    case kTabEquip:
    case kTabOrbment:
    case kTabExit:
      shown = iconWindow;
      // For kTabOrbment the position is 3, so the icon's x becomes 920 plus three cell widths.
      SetCellU(ui::FindChildItem(iconWindow, "icon"), kIconWindowCellU, PositionOf(kIconWindowTypes, type));
      break;
    case kTabSlot:
      shown = orbmentSlotWindow;
      BuildSlotCharaList();
      break;
    default: break;
  }
  for (vrx::ui::Item* window : {normalWindow, exchangeWindow, iconWindow, orbmentSlotWindow}) {
    ui::FadeItem(window, window == shown ? 1.0f : 0.0f, kWindowFadeTime, vrx::kEasingQuadraticOut);
  }
  if (itemWindow != nullptr) {
    itemWindow->SetListType(type);
    // A zero time step lets the window run one update for the new type right away without
    // advancing time.
    itemWindow->Update(0.0f);
  }
}

// Both pictures use the same index, the icon across and the text down, so they always name the
// same service.
void Menu::SetContentHeader(int32_t type) {
  vrx::ui::Item* header = ui::FindChildItem(layout != nullptr ? layout->root : nullptr, "content_header");
  const int32_t index = PositionOf(kHeaderTypes, type);
  SetCellU(ui::FindChildItem(header, "icon"), kHeaderIconU, index);
  SetCellV(ui::FindItemBelow(header, "text_image"), kHeaderTextV, index);
}

}  // namespace tenvo::shop
