/*
 * Builds a choice menu on a layout instance of its own and adds looks, fades, sounds and a cursor
 * script to the scrolling list base. The constructor finds the layout's parts and leaves them
 * hidden; rows are added next, because Open measures them to size the window and place the root.
 * Update turns input on when the fade-in is complete and then hands the frame to the base. Cursor
 * moves and decisions come back through OnNotify, which marks the row, plays the sound and runs
 * the script. Close starts the fade-out, and IsFinished holds back until it has ended.
 */
#include "ui/list/ui_menu.h"

#include <algorithm>
#include <cmath>

#include "core/app/application.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_plugin.h"
#include "ui/staging/ui_staging.h"

namespace tenvo::ui {
namespace {

Menu::CursorFunctionRunner gCursorRunner = nullptr;

constexpr uint32_t kMenuLayoutGroups = 0x801;
constexpr uint32_t kMenuHiddenGroup = 2;
// Item flag of selected buttons and of the menu's row holder.
constexpr uint32_t kItemFlagSelected = 0x8000;
// Text flags the menu rows set and clear.
constexpr uint32_t kRowTextFlagSet = 0x200;
constexpr uint32_t kRowTextFlagClear = 0x2;
// Type 1's dark window frame: its texture rectangle and borders.
constexpr float kDarkFrame[4] = {1832.0f, 296.0f, 136.0f, 144.0f};
constexpr float kDarkFrameBorder = 36.0f;
// Where the cursor and its arrow sit in the window, and the scroll bar beside it.
constexpr float kCursorInset = 14.0f;
constexpr float kArrowX = 10.0f;
constexpr float kScrollBarGap = 20.0f;
constexpr float kMinThumb = 30.0f;
constexpr float kCursorGlide = 0.1f;
// Buttons: the text's box, half the button's width, the type-3 art.
constexpr float kButtonTextBox = 904.0f;
constexpr float kButtonTextY = 14.0f;
constexpr float kButtonHalfWidth = 452.0f;
constexpr float kButtonType3Uv[2] = {0.0f, 440.0f};
constexpr float kButtonMinLineScale = 0.8f;
constexpr float kGreyedMono = 0.8f;
// Widescreen anchors: both axes, x only, y only, none.
constexpr int32_t kAnchorBoth = 8;
constexpr int32_t kAnchorX = 6;
constexpr int32_t kAnchorY = 4;

// The laid-out block of a text: 0 on an axis with nothing laid out.
float TextBlockWidth(const vrx::ui::Text* text) {
  return text != nullptr && text->textBounds[0] <= text->textBounds[2]
             ? static_cast<float>(text->textBounds[2] - text->textBounds[0])
             : 0.0f;
}

float TextBlockHeight(const vrx::ui::Text* text) {
  return text != nullptr && text->textBounds[1] <= text->textBounds[3]
             ? static_cast<float>(text->textBounds[3] - text->textBounds[1])
             : 0.0f;
}

// The name alone does not prove the kind, so the type hash is checked before the cast; an item of
// another kind counts as not found.
template <typename Kind>
Kind* FindOfKind(vrx::ui::Item* within, const char* name, int32_t depth, uint32_t typeHash) {
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<Kind*>(item) : nullptr;
}

vrx::ui::Item* FindAnywhere(vrx::ui::Item* within, const char* name) {
  return within != nullptr ? within->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

}  // namespace

void Menu::SetCursorFunctionRunner(CursorFunctionRunner runner) { gCursorRunner = runner; }

// ---- Rows ----

Menu::ListItem::ListItem(const char* text, int32_t rowId, int32_t textSize, int32_t menuType, uint32_t rowFlags) {
  flags = rowFlags;
  id = rowId;
  textItem = new vrx::ui::Text();
  textItem->flags |= vrx::ui::kItemFlagAlphaFromParent;
  textItem->textFlag = (textItem->textFlag | kRowTextFlagSet) & ~kRowTextFlagClear;
  textItem->fontSize = static_cast<uint32_t>(std::max(textSize, 0));
  if (menuType == 1) {
    textItem->SetTextColor(1.0f, 1.0f, 1.0f);
    textItem->shadowColor[0] = textItem->shadowColor[1] = textItem->shadowColor[2] = 0.0f;
  } else {
    textItem->SetTextColor(58.0f / 255.0f, 59.0f / 255.0f, 63.0f / 255.0f);
    textItem->shadowColor[0] = 199.0f / 255.0f;
    textItem->shadowColor[1] = 196.0f / 255.0f;
    textItem->shadowColor[2] = 186.0f / 255.0f;
  }
  textItem->relayout = true;
  // Comes last, so the text is laid out with the size and flags set above; LayoutList later
  // measures the rows by that block.
  SetText(text);
}

Menu::ListItem::~ListItem() { delete textItem; }

vrx::ui::Item* Menu::ListItem::GetItem() { return textItem; }

void Menu::ListItem::SetText(const char* text) {
  textItem->SetText(text);
  textItem->Relayout();
}

Menu::ButtonItem::ButtonItem(const char* text, int32_t rowId, int32_t textSize, vrx::ui::Item* itemTemplate,
                             int32_t newMenuType, uint32_t rowFlags)
    : menuType(newMenuType) {
  flags = rowFlags;
  id = rowId;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without a clone the row keeps its id and flags and its pointers stay null, which the other
  // methods check for.
  if (ui == nullptr || itemTemplate == nullptr) return;
  buttonRoot = ui->CloneItem(itemTemplate, true);
  if (buttonRoot == nullptr) return;
  buttonRoot->SetHidden(false);
  buttonRoot->flags &= ~kItemFlagSelected;
  buttonSprite = FindOfKind<vrx::ui::Sprite>(buttonRoot, "button", vrx::ui::kFindWholeTree, vrx::ui::kSpriteTypeHash);
  textItem = FindOfKind<vrx::ui::Text>(buttonRoot, "text", vrx::ui::kFindWholeTree, vrx::ui::kTextTypeHash);
  if (buttonSprite != nullptr) {
    buttonSprite->SetHidden(false);
    uvOrigin[0] = buttonSprite->textureRect.x;
    uvOrigin[1] = buttonSprite->textureRect.y;
  }
  if (menuType == 3) {
    uvOrigin[0] = kButtonType3Uv[0];
    uvOrigin[1] = kButtonType3Uv[1];
  }
  if (textItem != nullptr) {
    textItem->fontSize = static_cast<uint32_t>(std::max(textSize, 0));
    textItem->textFlag |= kRowTextFlagSet;
    textItem->minLineScale = kButtonMinLineScale;
    textItem->relayout = true;
  }
  SetText(text);
}

// textItem and buttonSprite point into the clone's tree, so just the root is deleted.
Menu::ButtonItem::~ButtonItem() { delete buttonRoot; }

void Menu::ButtonItem::SetText(const char* text) {
  if (textItem == nullptr) return;
  textItem->SetText(text);
  textItem->Relayout();
  // The block is known after Relayout, hence the order. A text 300 wide starts at (904 - 300) / 2
  // = 302; one wider than the box gets a negative x and sticks out evenly on both sides.
  const float x = (kButtonTextBox - TextBlockWidth(textItem)) * 0.5f;
  textItem->translation.Set(vmath::Vector3(x, kButtonTextY, 0.0f));
}

void Menu::ButtonItem::Refresh() {
  if (buttonSprite != nullptr) buttonSprite->mono.Set((flags & kFlagGreyed) != 0 ? kGreyedMono : 0.0f);
}

void Menu::ButtonItem::SetSelected(bool on) {
  if (buttonRoot != nullptr) {
    if (on) {
      buttonRoot->flags |= kItemFlagSelected;
    } else {
      buttonRoot->flags &= ~kItemFlagSelected;
    }
  }
  if (buttonSprite == nullptr) return;
  // Counted from uvOrigin and not from the present rectangle, so repeated calls do not add up:
  // type 3 has y at 440, or 440 + 98 = 538 when selected.
  buttonSprite->textureRect.x = uvOrigin[0];
  buttonSprite->textureRect.y = uvOrigin[1] + (on ? kSelectedArtOffset : 0.0f);
}

// ---- The menu ----

Menu::Menu(int32_t newVisibleRows, int32_t newTextSize, int32_t newMenuType)
    : menuType(newMenuType), textSize(newTextSize) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A list takes its row measures from the text size: 32 gives a pitch of 32 and a spacing of 8.
  // Buttons replace both with fixed values.
  float pitch = static_cast<float>(textSize);
  float spacing = static_cast<float>(textSize) * 0.25f;
  if (IsButtonType()) {
    scrollTime = 0.0f;
    pitch = kButtonPitch;
    spacing = kButtonSpacing;
  }
  layout = ui != nullptr ? ui->CreateLayout(IsButtonType() ? kLayoutButton : kLayoutList, kMenuLayoutGroups, true)
                         : nullptr;
  visibleRows = newVisibleRows;
  rowPitch = pitch;
  rowSpacing = spacing;
  if (layout == nullptr || layout->root == nullptr) {
    finished = true;  // closed until opened, as a bound list is
    return;
  }
  vrx::ui::Item* layoutRoot = layout->root;
  if (IsButtonType()) {
    itemTemplate = FindAnywhere(layoutRoot, "item_template");
  } else {
    windowItem = FindAnywhere(layoutRoot, "window");
    // Searched one level deep, since the name is not unique to this item: SetupScrollBar looks for
    // its thumb under the same name.
    cursorItem = windowItem != nullptr ? windowItem->Find("cursor", 1, false) : nullptr;
    arrowItem = FindAnywhere(cursorItem, "arrow");
    if (vrx::ui::Item* sprite = FindAnywhere(arrowItem, "sprite")) sprite->AddPlugin(new plugin::CursorMotion(0));
    if (menuType == 1 && windowItem != nullptr && windowItem->GetTypeHash() == vrx::ui::kWindowTypeHash) {
      static_cast<vrx::ui::Window*>(windowItem)
          ->LayoutParts(kDarkFrame[0], kDarkFrame[1], kDarkFrame[2], kDarkFrame[3], kDarkFrameBorder, kDarkFrameBorder,
                        kDarkFrameBorder, kDarkFrameBorder);
    }
    // Lets the wheel scroll the list over the window, not just over a row. Button menus set no
    // wheel item here.
    SetMouseWheelItem(windowItem);
  }
  layoutRoot->alpha.Set(0.0f);
  layout->visible = 0;
  layout->groupMask = kMenuHiddenGroup;
  SetupList(layoutRoot, newVisibleRows, pitch);
  // SetupList is given the pitch but not the spacing, so the spacing is set once more after it.
  rowSpacing = spacing;
}

Menu::~Menu() {
  // Takes the tree down from the inside out: rows, holder, layout, so nothing is deleted after the
  // thing it hangs in.
  ClearItems();
  // The holder hangs in the layout's tree: it leaves before the layout goes.
  delete rowHolder;
  rowHolder = nullptr;
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
}

void Menu::AddItem(const char* text, int32_t rowId, uint32_t rowFlags) {
  if (IsButtonType()) {
    ListMenuBase::AddItem(new ButtonItem(text, rowId, textSize, itemTemplate, menuType, rowFlags));
  } else {
    ListMenuBase::AddItem(new ListItem(text, rowId, textSize, menuType, rowFlags));
  }
}

Menu::Item* Menu::GetRow(uint32_t index) const {
  // Only AddItem fills the menu, with rows of its own.
  return index < rows.GetCount() ? static_cast<Item*>(rows[index]) : nullptr;
}

int32_t Menu::FitVisibleRows() const {
  const int32_t n = GetRowCount();
  // A count of 0 asks for as many rows as the layout holds; a given count is cut to the rows there
  // are, so 6 for 4 rows gives 4.
  if (visibleRows != 0) return std::min(visibleRows, n);
  const float height = layout != nullptr ? static_cast<float>(layout->height) : 0.0f;
  if (static_cast<float>(n) * Step() + rowSpacing < height) return n;
  // Counts the spacing twice per row: height 720, pitch 32 and spacing 8 give 720 / 48 = 15 rows.
  const float perRow = rowPitch + 2.0f * rowSpacing;
  return perRow > 0.0f ? static_cast<int32_t>(height / perRow) : 0;
}

void Menu::Open(int32_t x, int32_t y, uint32_t flags, int32_t cursor, const char* function) {
  visibleRows = FitVisibleRows();
  CopyText(scriptFunction, kFunctionCapacity, function);
  if (IsButtonType()) {
    LayoutButtons(cursor, flags);
  } else {
    LayoutList(cursor, flags);
  }
  // Follows the layout step, since centring needs the window's final size.
  PlaceRoot(x, y);
  // Without rows this is -1 or less, which OnNotify takes as no row to unmark.
  lastCursor = std::min(cursor, GetRowCount() - 1);
  if (layout != nullptr && root != nullptr) {
    root->SetHidden(false);
    root->alpha.Start(1.0f, kFadeInTime, vrx::kEasingLinear);
    if (rowHolder != nullptr) rowHolder->flags |= kItemFlagSelected;
    layout->visible = 1;
    layout->PlayAnimationClip("brink");
  }
  hideRequested = false;
  // From here Update returns at once until Activate sets it again.
  if ((flags & kOpenInactive) != 0) selfUpdate = false;
  ListMenuBase::Open(flags);
  // Input waits for the fade: Update turns it on when alpha reaches 1. These two lines follow the
  // base's Open, so they hold whatever that set.
  inputStarted = false;
  SetInputEnable(false);
  // The opening row gets its script call here; rows reached later get theirs through OnNotify.
  if (!rows.IsEmpty()) CallCursorScript();
}

void Menu::LayoutList(int32_t cursor, uint32_t flags) {
  float textW = 0.0f;
  float textH = 0.0f;
  for (ListMenuItem* row : rows) {
    // The cast holds because rows of a list type return their textItem.
    const auto* text = static_cast<const vrx::ui::Text*>(row->GetItem());
    textW = std::max(textW, TextBlockWidth(text));
    textH = std::max(textH, TextBlockHeight(text));
  }
  const float itemsY = itemsItem != nullptr ? itemsItem->translation.current.y : 0.0f;
  const float contentHeight = Step() * static_cast<float>(visibleRows) + rowSpacing - itemsY;
  if (windowItem != nullptr && windowItem->GetTypeHash() == vrx::ui::kWindowTypeHash) {
    static_cast<vrx::ui::Window*>(windowItem)->SetContentSize(textW, contentHeight);
  } else {
    ResizeItem(windowItem, textW, contentHeight);
  }
  // Read back after the resize, as the window may be wider than its text; the scroll bar, the
  // cursor and the hit areas build on it.
  const float windowWidth = GetItemWidth(windowItem);
  if (vrx::ui::Item* vscroll = FindAnywhere(root, "vscroll")) {
    SetItemHeight(FindAnywhere(vscroll, "bar"), contentHeight);
    SetupScrollBar(vscroll, windowWidth + kScrollBarGap, itemsY, contentHeight, kMinThumb);
  }
  SetCursorIndex(cursor, -1, false);
  const float cursorWidth = windowWidth - 2.0f * kCursorInset;
  const float cursorHeight = textH + rowSpacing;
  if (cursorItem != nullptr) {
    ResizeItem(cursorItem, cursorWidth, cursorHeight);
    cursorItem->translation.Set(vmath::Vector3(kCursorInset, GetCursorOffsetY(), 0.0f));
    cursorItem->SetHidden(rows.IsEmpty());
  }
  if (arrowItem != nullptr) {
    arrowItem->SetHidden((flags & kOpenArrow) == 0);
    if ((flags & kOpenArrow) != 0) arrowItem->translation.Set(vmath::Vector3(kArrowX, cursorHeight * 0.5f, 0.0f));
  }
  // Every row takes the pointer over the cursor's width, centred on the text.
  const float gap = (cursorWidth - textW) * 0.5f;
  for (ListMenuItem* row : rows) {
    vrx::ui::Item* item = row->GetItem();
    if (item == nullptr) continue;
    vrx::ui::Item::MouseControl control;
    control.controlType = 0;
    control.flags = vrx::ui::kMouseControlNoWheelArea | vrx::ui::kMouseControlItemListRoot;
    control.simulateButton = -1;
    // With a cursor width of 312 and a text 200 wide the gap is 56: the width of 256 plus the
    // first margin of 56 covers the 312.
    control.boundingWidth = textW + gap;
    control.boundingHeight = cursorHeight;
    control.boundingMargin[0] = gap;
    control.boundingMargin[1] = cursorHeight * -0.1f;
    control.boundingMargin[2] = 0.0f;
    control.boundingMargin[3] = cursorHeight * -0.13f;
    item->SetMouseControl(control);
  }
}

void Menu::LayoutButtons(int32_t cursor, uint32_t flags) {
  SetCursorIndex(cursor, -1, false);
  // Marks may remain from an earlier opening, so the rows are cleared before one is marked. An
  // inactive opening leaves them unmarked until Activate.
  for (uint32_t i = 0; i < rows.GetCount(); ++i) GetRow(i)->SetSelected(false);
  // A menu without rows has no cursor row to mark.
  if ((flags & kOpenInactive) == 0 && !rows.IsEmpty()) GetRow(static_cast<uint32_t>(cursorIndex))->SetSelected(true);
}

void Menu::PlaceRoot(int32_t x, int32_t y) {
  if (layout == nullptr || root == nullptr) return;
  int32_t anchor = 0;
  // An override beats the coordinates. Otherwise an axis given as -1 is centred and gets no
  // anchor: x 100 with y -1 gives kAnchorX, and both -1 give 0.
  if (anchorOverride >= 0) {
    anchor = anchorOverride;
  } else if (x != -1 && y != -1) {
    anchor = kAnchorBoth;
  } else if (x != -1) {
    anchor = kAnchorX;
  } else if (y != -1) {
    anchor = kAnchorY;
  }
  root->widescreenAnchor = anchor;
  const auto layoutWidth = static_cast<float>(layout->width);
  const auto layoutHeight = static_cast<float>(layout->height);
  float px = static_cast<float>(x);
  float py = static_cast<float>(y);
  if (x == -1) {
    px = IsButtonType() ? layoutWidth * 0.5f - kButtonHalfWidth : (layoutWidth - GetItemWidth(windowItem)) * 0.5f;
  }
  if (y == -1) {
    py = IsButtonType() ? layoutHeight * 0.5f - (Step() * static_cast<float>(visibleRows) + rowSpacing) * 0.5f
                        : (layoutHeight - GetItemHeight(windowItem)) * 0.5f;
  }
  root->translation.Set(vmath::Vector3(std::trunc(px), std::trunc(py), 0.0f));
}

void Menu::Update(float dt) {
  if (!selfUpdate) return;
  // Without a root there is no fade to wait for, and input starts on the first update.
  const bool opaque = root == nullptr || root->alpha.current >= 1.0f;
  if (opaque && !inputStarted) {
    SetInputEnable(true);
    inputStarted = true;
  }
  // The request lasts one update: unless it is offered again, the next one lets the menu fade back
  // in.
  const bool hide = hideRequested;
  hideRequested = false;
  if (inputEnabled && layout != nullptr && layout->visible != 0 && root != nullptr) {
    // A new fade starts after the running one has ended, so a request that flips midway does not
    // restart it.
    if (root->alpha.IsFinished()) root->alpha.Start(hide ? 0.0f : 1.0f, kHideFadeTime, vrx::kEasingLinear);
    // Hidden by request the menu takes no input, also while it still fades.
    if (hide) return;
  }
  ListMenuBase::Update(dt);
}

void Menu::OfferHideRequest(bool hide) { hideRequested = hide && inputEnabled && (openFlags & kOpenHideable) != 0; }

void Menu::Close() {
  if (root != nullptr) root->alpha.Start(0.0f, kFadeOutTime, vrx::kEasingLinear);
  SetInputEnable(false);
  // Keeps Update from turning input on again while alpha is still at 1 just after closing.
  inputStarted = true;
  // The override lasts for one opening and must be set anew before the next.
  anchorOverride = -1;
  finished = true;
  OnNotify(kNotifyClosed);
}

bool Menu::IsFinished() const {
  if (!finished) return false;
  if (layout == nullptr || root == nullptr || layout->visible == 0) return true;
  // A fade at rest may also have ended at 1, so its value is checked too.
  return root->alpha.IsFinished() && root->alpha.current <= 0.0f;
}

void Menu::Activate() {
  selfUpdate = true;
  inputStarted = true;
  ListMenuBase::Activate();
}

void Menu::OnNotify(int32_t kind) {
  switch (kind) {
    case kNotifyCursorMoved: {
      // Unmark first: a notice without a move (the wheel scrolled under the cursor) keeps the mark.
      if (Item* last = lastCursor >= 0 ? GetRow(static_cast<uint32_t>(lastCursor)) : nullptr) last->SetSelected(false);
      // A cursorIndex of -1 turns into a huge unsigned index, which GetRow answers with null.
      if (Item* current = GetRow(static_cast<uint32_t>(cursorIndex))) current->SetSelected(true);
      if (!IsButtonType() && cursorItem != nullptr) {
        cursorItem->StartTranslation(vmath::Vector3(kCursorInset, GetCursorOffsetY(), 0.0f), kCursorGlide,
                                     vrx::kEasingQuadraticOut);
      }
      lastCursor = cursorIndex;
      sound::PlaySE(kSoundCursor);
      CallCursorScript();
      break;
    }
    case kNotifyDecided:
      if ((openFlags & kOpenNoDecideSound) == 0) sound::PlaySE(kSoundDecide);
      break;
    case kNotifyRefused:
      sound::PlaySE(kSoundRefuse);
      break;
    case kNotifyCancelled:
      sound::PlaySE(kSoundCancel);
      break;
    default:
      break;
  }
}

void Menu::CallCursorScript() const {
  if (scriptFunction[0] == '\0' || gCursorRunner == nullptr) return;
  const ListMenuItem* row = GetCursorItem();
  gCursorRunner(scriptFunction, row != nullptr ? row->id : 0);
}

void Menu::WarpMouseToCursor() const {
  vrx::Application* app = vrx::Application::GetInstance();
  if (app == nullptr || layout == nullptr || root == nullptr || layout->width <= 0 || layout->height <= 0) return;
  const vmath::Vector3 at = root->translation.current;
  float px = 0.0f;
  float py = 0.0f;
  if (IsButtonType()) {
    // Onto the cursor's button, not the first one.
    px = at.x + kButtonHalfWidth;
    // Cursor 4 with top row 2 lies two steps below the root, plus half of the pitch of 85 to reach
    // the button's middle.
    py = at.y + static_cast<float>(cursorIndex - topIndex) * Step() + rowPitch * 0.5f;
  } else {
    // The root's translation does not include the shift of its widescreen anchor, so it is added
    // here.
    const vrx::ui::AnchorOffset anchor = layout->GetWidescreenAnchorOffset(root->widescreenAnchor);
    px = at.x + GetItemWidth(cursorItem) * 0.5f + static_cast<float>(anchor.x);
    py = at.y + GetCursorOffsetY() + GetItemHeight(cursorItem) * 0.5f + static_cast<float>(anchor.y);
  }
  // The position is handed over as a fraction of the layout, 640 of 1280 being 0.5.
  app->SetCursorPosition(px / static_cast<float>(layout->width), py / static_cast<float>(layout->height));
}

}  // namespace tenvo::ui
