// The help window's four page kinds (normal, tip, picture list, controller), the rows cloned once
// from the templates, the ruled lines under a normal text, the pictures over the page picture and
// the keyboard players' pictures in help texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/datatable/datatable_text_table.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_tips.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/message/ui_message_help.h"
#include "ui/panels/ui_help_window.h"
#include "ui/panels/ui_icon_data_finder.h"

namespace tenvo::ui {
namespace {

// Fills the help window's layout with the current page. ShowPage picks a filler by tip flag or by
// the kind of the page's row; the filler shows one contents group, sets its texts and passes page
// numbers on, then ShowPage updates arrows and the close hint. List and controller pages reuse
// rows that the Build methods cloned into a holder, so those must run before the Fill methods,
// which address the holder's children by index and hide what a page leaves unused. Overlay
// pictures are instead deleted and created anew on each call. Missing elements are mostly skipped
// through null-tolerant helpers.
constexpr uint32_t kPagesTextLanguage = 47;
constexpr float kPagesNormalImageY = 153.0f;
constexpr float kPagesControllerImageY = 195.0f;
constexpr float kPagesTextTop = 685.0f;
constexpr float kPagesLinePitch = 24.0f;
constexpr float kPagesTopRuleY = 142.0f;
// One kIconListPitch below the usual place, 142 + 46 = 188, so the rule moves down together with
// the rows when there is a sub text.
constexpr float kPagesTopRuleWithSubY = 188.0f;
constexpr float kPagesFirstTextX = 67.0f;
constexpr int32_t kPagesFewLinesSpacing = 20;
constexpr int32_t kPagesManyLinesSpacing = 5;
// Texts with fewer lines than this get the wide spacing: three lines use 20, four lines use 5.
constexpr uint32_t kPagesFewLines = 4;
constexpr float kPagesDimmed = 0.5f;
constexpr float kPagesSecondPictureX = 17.0f;
constexpr uint32_t kPagesOverlayHelp = 44;
// Values of an overlay row's kind. A row with another value stays in overlayRows but draws
// nothing.
constexpr int32_t kPagesKindText = 0;
constexpr int32_t kPagesKindHeld = 1;
constexpr int32_t kPagesKindHeldDimmed = 2;

const datatable::HelpTable* PagesHelpTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetHelpTable() : nullptr;
}

// Without settings this is 0, the value for which the ruled lines are shown; other values hide
// them.
uint8_t PagesTextLanguage() {
  const uint8_t* settings = help_window::Settings();
  return settings != nullptr ? settings[kPagesTextLanguage] : 0;
}

// The type hash is compared before the cast, so null or an item of another type gives null, and
// callers can pass a lookup's result straight in.
vrx::ui::Text* PagesText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

vrx::ui::Sprite* PagesSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                            : nullptr;
}

void PagesSetNumber(vrx::ui::Item* item, uint32_t value) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash) {
    static_cast<vrx::ui::Number*>(item)->SetValue(static_cast<int32_t>(value));
  }
}

void PagesPlaceX(vrx::ui::Item* item, float px) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(px, at.y, at.z));
}

// Picture commands as texts hold them.
void PagesCommand(char* out, size_t capacity, int32_t number) { std::snprintf(out, capacity, "<I%d>", number); }

// The text with `length` bytes at `at` replaced by `insert`.
vrx::String PagesSplice(const vrx::String& text, uint32_t at, uint32_t length, const char* insert) {
  // `at + length` must not exceed the text's length, as the unsigned tail would wrap. For
  // "ab<I5>c" with at 2, length 4 and insert "X", the tail is 7 - 2 - 4 = 1 and the result is
  // "abXc".
  const uint32_t insertLength = static_cast<uint32_t>(std::strlen(insert));
  const uint32_t tail = text.GetLength() - at - length;
  vrx::String result;
  char* out = result.Resize(at + insertLength + tail);
  // Without a buffer the caller gets the text back unchanged, not a half-built one.
  if (out == nullptr) return text;
  std::memcpy(out, text.CStr(), at);
  std::memcpy(out + at, insert, insertLength);
  std::memcpy(out + at + insertLength, text.CStr() + at + length, tail);
  out[at + insertLength + tail] = '\0';
  return result;
}

// The offset of the first command of the number at or after `from`; -1 when none.
int64_t PagesFind(const vrx::String& text, int32_t number, uint32_t from = 0) {
  // Room for the longest int32 number: "<I-2147483648>" takes 14 characters and the terminator.
  // The closing bracket is part of the search, so 102 doesn't match inside "<I1021>".
  char command[24];
  PagesCommand(command, sizeof(command), number);
  const char* found = std::strstr(text.CStr() + from, command);
  // The offset counts from the start of the text, not from `from`, so it can go to PagesSplice as
  // it is.
  return found != nullptr ? found - text.CStr() : -1;
}

// Replaces one occurrence; later ones of the same number stay. A text without the command is left
// untouched.
void PagesReplaceFirst(vrx::String& text, int32_t number, const char* replacement) {
  const int64_t at = PagesFind(text, number);
  if (at < 0) return;
  char command[24];
  PagesCommand(command, sizeof(command), number);
  text = PagesSplice(text, static_cast<uint32_t>(at), static_cast<uint32_t>(std::strlen(command)), replacement);
}

}  // namespace

namespace help_window {

// Null without a save manager. Callers read single bytes at fixed offsets and choose their own
// fallback, 0 in this code.
uint8_t* Settings() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().GetSettings() : nullptr;
}

// A null parent gives null, so lookups can be nested without a check at each step.
vrx::ui::Item* FindChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
}

void SetHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

void PlaceAt(vrx::ui::Item* item, float px, float py, float pz) {
  if (item != nullptr) item->translation.Set(vmath::Vector3(px, py, pz));
}

// Keeps x and z as they are now, so a PlaceAt that is to reset them has to come first.
void PlaceY(vrx::ui::Item* item, float py) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(at.x, py, at.z));
}

// An item that isn't a text is ignored, and a null text is shown as empty. Passing false for
// withoutGap leaves the gap alone; it doesn't bring back one that an earlier call set to 0.
void SetPageText(vrx::ui::Item* item, const char* text, bool withoutGap) {
  vrx::ui::Text* element = PagesText(item);
  if (element == nullptr) return;
  if (withoutGap) element->rubyLineGap = 0.0f;
  element->SetText(text != nullptr ? text : "");
  if ((element->textFlag & vrx::ui::Text::WhiteIcons) == 0) element->relayout = true;
  element->textFlag |= vrx::ui::Text::WhiteIcons;
}

// The hash is stored even when there is no text table; the element then shows an empty text.
void SetKeyText(vrx::ui::Text* text, const char* key) {
  if (text == nullptr) return;
  text->strKeyHash = vrx::NameHash(key);
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::datatable::TextTable* table = ui != nullptr ? ui->textDefaults.textTable : nullptr;
  text->SetText(table != nullptr ? table->GetText(text->strKeyHash) : "");
}

uint32_t CountLines(const vrx::ui::Text* text) {
  if (text == nullptr) return 0;
  // A shrunk text holds the records of its measuring pass and of its shrinking pass.
  const uint32_t records = text->GetLineRecordCount();
  // Rounds up, so an odd count favours the larger half: 5 records give 3 lines, and 6 give 3 too.
  return text->shrink < 1.0f ? (records + 1) / 2 : records;
}

}  // namespace help_window

// Setting 1 forces keyboard pictures and 0 follows the device; other values keep the pad's.
// Missing settings count as 0.
bool HelpWindow::UsesKeyboardPictures() const {
  const uint8_t* settings = help_window::Settings();
  const uint8_t setting = settings != nullptr ? settings[IconDataFinder::kSettingButtonIcons] : 0;
  return setting == 1 || (setting == 0 && device == kDeviceKeyboard);
}

// Pad pictures that have no key of their own are swapped for the keyboard's: entry-specific
// pictures first, then the four movement keys in place of the stick, then the one-key shortcut
// passage of the first entries, dropped unless the one-key shortcuts are switched off. Texts of
// any length are kept whole.
vrx::String HelpWindow::FormatHelpText(const char* text, uint32_t helpId) const {
  // Works on its own copy, and a null text becomes an empty one. With pad pictures in use the copy
  // goes back unchanged.
  vrx::String result(text != nullptr ? text : "");
  if (!UsesKeyboardPictures()) return result;
  if (helpId == 44) PagesReplaceFirst(result, 1030, "<I1509>");
  if (helpId == 0) PagesReplaceFirst(result, 1022, "<I1355>");
  // One 7-byte command grows into four, 28 bytes in all; PagesSplice sizes the result for it.
  PagesReplaceFirst(result, 1021, "<I1500><I1503><I1501><I1502>");
  if (helpId != 0 && helpId != 9) return result;
  const int64_t start = PagesFind(result, 1537);
  if (start < 0) return result;
  const uint32_t from = static_cast<uint32_t>(start);
  const bool keepShortcut = OneKeyShortcutsOff();
  // Looks for the command at which the cut ends, searching from 1537 onwards, so `cut` is never
  // before `start`. 1543 is tried first and decides without regard to keepShortcut, which counts
  // only when 1541 is found instead. Failing both, 1568 and then 1569 are tried, and if none is
  // there nothing is cut.
  int64_t cut = PagesFind(result, 1543, from);
  if (cut < 0) {
    const int64_t shortcut = PagesFind(result, 1541, from);
    if (shortcut >= 0) {
      cut = keepShortcut ? start : shortcut;
    } else {
      cut = PagesFind(result, 1568, from);
      if (cut < 0) cut = PagesFind(result, 1569, from);
      if (cut < 0) cut = start;
    }
  }
  // Removes from 1537 up to, but not including, the command at `cut`. In "A<I1537>B<I1541>C" start
  // is 1 and cut is 9, so 8 bytes go and "A<I1541>C" remains. When cut equals start, the passage
  // stays whole.
  if (cut > start) result = PagesSplice(result, from, static_cast<uint32_t>(cut - start), "");
  return result;
}

// Does nothing until the layout is there. A page without a row counts as normal, which shows the
// empty frame of that group; a row of an unknown kind leaves the groups as they were, but the
// arrows and the hint are still updated.
void HelpWindow::ShowPage() {
  if (layout == nullptr) return;
  if (isTips) {
    ShowTipsPage();
  } else {
    const datatable::HelpPage* row = FindCurrentPage();
    const uint8_t kind = row != nullptr ? row->kind : static_cast<uint8_t>(kPageNormal);
    if (kind == kPageNormal) {
      ShowNormalPage();
    } else if (kind == kPageIconList) {
      ShowIconListPage();
    } else if (kind == kPageController) {
      ShowControllerPage();
    }
  }
  vrx::ui::Item* root = layout->root;
  // On page 1 of 3 the left arrow is hidden and the hint is the "next" key; on page 3 of 3 the
  // right arrow is hidden and the hint is the "close" key.
  help_window::SetHidden(help_window::FindChild(root, "l_arrow"), page < 2);
  help_window::SetHidden(help_window::FindChild(root, "r_arrow"), page >= pageCount);
  help_window::SetKeyText(PagesText(help_window::FindChild(closeIcon, "text")),
                          page < pageCount ? "TXT_KEY_HELP_NEXT" : "TXT_KEY_HELP_CLOSE");
}

// Groups are told apart by pointer, and missing ones are skipped. The picture is a separate
// element, hence its own flag.
void HelpWindow::ShowContents(vrx::ui::Item* shown, bool withImage) {
  for (vrx::ui::Item* group : {helpContents, tipsContents, iconListContents, controllerContents}) {
    help_window::SetHidden(group, group != shown);
  }
  help_window::SetHidden(image, !withImage);
}

void HelpWindow::ShowPageInfo(vrx::ui::Item* contents) {
  vrx::ui::Item* info = help_window::FindChild(contents, "page_info");
  if (info == nullptr) return;
  // The numbers may sit deeper inside the info element, so the whole tree is searched. They are
  // set even when a single page hides the element.
  PagesSetNumber(info->Find("current_num", vrx::ui::kFindWholeTree, false), page);
  PagesSetNumber(info->Find("max_num", vrx::ui::kFindWholeTree, false), pageCount);
  info->SetHidden(pageCount == 1);
}

// Passes the row's own id on, because FormatHelpText swaps some pictures for certain entries only.
void HelpWindow::SetNormalText(const datatable::HelpPage& row) {
  help_window::SetPageText(help_window::FindChild(helpContents, "text"), FormatHelpText(row.text, row.id).CStr(), true);
}

// The group is switched before the row is looked up, so a missing row still hides the previous
// page's group. titleRow must be set whenever FindCurrentPage gives a row.
void HelpWindow::ShowNormalPage() {
  ShowContents(helpContents, true);
  const datatable::HelpPage* row = FindCurrentPage();
  if (row == nullptr) return;
  RequestImage();
  help_window::PlaceY(image, kPagesNormalImageY);
  help_window::SetPageText(help_window::FindChild(helpContents, "title"), titleRow->title, false);
  SetNormalText(*row);
  // Counts the lines of the text just set, so it has to follow SetNormalText.
  LayoutRuledLines();
  ShowPageInfo(helpContents);
}

// Tip texts are shown as the table holds them, without FormatHelpText, and there is no picture or
// page number.
void HelpWindow::ShowTipsPage() {
  ShowContents(tipsContents, false);
  if (tipsRow == nullptr) return;
  help_window::SetPageText(help_window::FindChild(tipsContents, "title"), tipsRow->title, false);
  help_window::SetPageText(help_window::FindChild(tipsContents, "text"), tipsRow->text, false);
}

void HelpWindow::ShowIconListPage() {
  ShowContents(iconListContents, false);
  const datatable::HelpPage* row = FindCurrentPage();
  if (row == nullptr) return;
  help_window::SetPageText(help_window::FindChild(iconListContents, "title"), titleRow->title, false);
  vrx::ui::Item* mainItem = help_window::FindChild(iconListContents, "main_text");
  help_window::SetPageText(mainItem, row->text, true);
  if (vrx::ui::Text* mainText = PagesText(mainItem)) {
    // Depends on the line count of the new main text, so the text is set first. The relayout mark
    // is raised only when the spacing really changes.
    const int32_t spacing =
        help_window::CountLines(mainText) < kPagesFewLines ? kPagesFewLinesSpacing : kPagesManyLinesSpacing;
    if (mainText->lineSpacing != spacing) mainText->relayout = true;
    mainText->lineSpacing = spacing;
  }
  help_window::SetPageText(help_window::FindChild(iconListContents, "sub_text"), row->subText, true);
  ShowPageInfo(iconListContents);
  FillIconListRows(*row);
}

void HelpWindow::ShowControllerPage() {
  ShowContents(controllerContents, true);
  const datatable::HelpPage* row = FindCurrentPage();
  if (row == nullptr) return;
  RequestImage();
  help_window::PlaceY(image, kPagesControllerImageY);
  help_window::SetPageText(help_window::FindChild(controllerContents, "title"), titleRow->title, false);
  help_window::SetPageText(help_window::FindChild(controllerContents, "main_text"), row->text, true);
  help_window::SetPageText(help_window::FindChild(controllerContents, "sub_text"), row->subText, true);
  ShowPageInfo(controllerContents);
  help_window::SetHidden(help_window::FindChild(controllerContents, "text_ruled_line"), PagesTextLanguage() != 0);
  FillControllerRows();
}

namespace {

// Copies of the template added to the holder, each placed by its index.
template <typename PlaceFn>
void PagesCloneRows(vrx::ui::Item* contents, uint32_t count, PlaceFn place) {
  // Adds nothing if the template, the holder or the UI manager is missing, and stops at the first
  // failed copy. The holder may therefore have fewer rows than asked for, which is why the Fill
  // methods check its child count.
  vrx::ui::Item* source = help_window::FindChild(contents, "item_template");
  vrx::ui::Item* holder = help_window::FindChild(contents, "item_holder");
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (source == nullptr || holder == nullptr || ui == nullptr) return;
  const vmath::Vector3 at = source->translation.current;
  for (uint32_t i = 0; i < count; ++i) {
    vrx::ui::Item* copy = ui->CloneItem(source, true);
    if (copy == nullptr) return;
    copy->translation.Set(place(at, i));
    holder->AddChild(copy, nullptr);
  }
}

}  // namespace

// Row i sits i * 46 below the template, so the last, row 11, is 506 below it.
void HelpWindow::BuildIconListRows() {
  PagesCloneRows(iconListContents, kIconListRows, [](const vmath::Vector3& at, uint32_t i) {
    return vmath::Vector3(at.x, at.y + static_cast<float>(i) * kIconListPitch, at.z);
  });
}

// Two columns of eleven rows, filled downwards. Row 13 goes to the second column, 835 to the
// right, at 13 % 11 = 2, so 84 below the template.
void HelpWindow::BuildControllerRows() {
  PagesCloneRows(controllerContents, kControllerRows, [](const vmath::Vector3& at, uint32_t i) {
    const float column = i < kControllerColumnRows ? 0.0f : kControllerColumnGap;
    return vmath::Vector3(at.x + column, at.y + static_cast<float>(i % kControllerColumnRows) * kControllerPitch,
                          at.z);
  });
}

// Takes the list rows matching the entry and page in table order and gives the n-th match to the
// n-th cloned row.
void HelpWindow::FillIconListRows(const datatable::HelpPage& pageRow) {
  vrx::ui::Item* topRule = help_window::FindChild(iconListContents, "top_ruled_line");
  vrx::ui::Item* holder = help_window::FindChild(iconListContents, "item_holder");
  // The rule and the holder go back to their plain places first; otherwise a page without a sub
  // text would keep the shift of an earlier page with one.
  help_window::PlaceY(topRule, kPagesTopRuleY);
  help_window::PlaceAt(holder, 0.0f, 0.0f, 0.0f);
  const datatable::HelpTable* help = PagesHelpTable();
  if (holder == nullptr || help == nullptr) return;
  const bool withSub = pageRow.subText != nullptr && pageRow.subText[0] != '\0';
  if (withSub) {
    help_window::PlaceAt(holder, 0.0f, kIconListPitch, 0.0f);
    help_window::PlaceY(topRule, kPagesTopRuleWithSubY);
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* battleSys = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  const uint32_t rowCount = static_cast<uint32_t>(holder->children.GetCount());
  uint32_t used = 0;
  for (uint32_t i = 0; i < help->GetSlotRowCount(datatable::HelpTable::kHelpIconList); ++i) {
    const auto& row = help->SlotRow<datatable::HelpIconList>(datatable::HelpTable::kHelpIconList, i);
    if (row.id != pageRow.id || row.page != page) continue;
    // Counts matches beyond the available rows too, though these are not drawn. With 14 matches
    // and 12 rows, `used` ends at 14 and the hiding loop at the end has nothing to do.
    const uint32_t j = used++;
    if (j >= kIconListRows || j >= rowCount) continue;
    vrx::ui::Item* item = holder->children[j];
    item->SetHidden(false);
    vrx::ui::Sprite* atIcon = PagesSprite(help_window::FindChild(item, "at_icon"));
    vrx::ui::Sprite* icon = PagesSprite(help_window::FindChild(item, "icon"));
    // Rows are reused between pages, so both pictures are hidden before the one this row needs is
    // shown.
    help_window::SetHidden(atIcon, true);
    help_window::SetHidden(icon, true);
    // For such a row `picture` is the number of a bonus, not an icon. It must lie in 0 to 255,
    // since the cast to uint8_t would turn a larger one into a different bonus.
    if ((row.flags & datatable::HelpIconList::kFlagATBonus) != 0) {
      const datatable::ATBonusParam* bonus =
          battleSys != nullptr && row.picture >= 0 && row.picture <= 0xFF
              ? battleSys->FindATBonus(static_cast<uint8_t>(row.picture))
              : nullptr;
      // Without a bonus row there is no cell to show.
      if (bonus != nullptr && atIcon != nullptr) {
        atIcon->SetHidden(false);
        const float cellWidth = atIcon->textureRect.z;
        const float textureWidth =
            atIcon->texture != nullptr ? static_cast<float>(atIcon->texture->GetDesc().width) : 0.0f;
        // The texture is read as a sheet with up to two rows of cells, z and w of the rectangle
        // being a cell's size. With a width of 512 and cells of 64 there are 8 per row, so cell 10
        // is column 2 of the second row. Without a texture perRow is 0 and the first row is used.
        const int32_t perRow = cellWidth > 0.0f ? static_cast<int32_t>(textureWidth / cellWidth) : 0;
        const int32_t cell = bonus->iconCell;
        const bool firstRow = perRow <= 0 || cell < perRow;
        const int32_t column = firstRow ? cell : cell - perRow;
        atIcon->textureRect.x = static_cast<float>(column) * cellWidth;
        atIcon->textureRect.y = firstRow ? 0.0f : atIcon->textureRect.w;
      }
    } else if (icon != nullptr) {
      icon->SetHidden(false);
      icon->SetIcon(static_cast<uint32_t>(row.picture), 0.0f, 0.0f);
    }
    vrx::ui::Item* text1 = help_window::FindChild(item, "text_1");
    help_window::SetPageText(text1, row.text1, false);
    PagesPlaceX(text1, kPagesFirstTextX);
    // Picture 0 stands for no icon: the one just set is hidden again and the text moves left into
    // its space.
    if (row.picture == 0) {
      help_window::SetHidden(icon, true);
      PagesPlaceX(text1, 0.0f);
    }
    vrx::ui::Item* text2 = help_window::FindChild(item, "text_2");
    help_window::SetPageText(text2, row.text2, false);
    PagesPlaceX(text2, row.text2X);
    vrx::ui::Item* text3 = help_window::FindChild(item, "text_3");
    help_window::SetPageText(text3, row.text3, false);
    PagesPlaceX(text3, row.text3X);
    // The sub text has pushed the list down by one row, so the twelfth row would end up at 12 * 46
    // = 552 instead of 506; it is hidden, leaving eleven at most.
    if (withSub && j == kIconListRows - 1) item->SetHidden(true);
  }
  // Clears rows an earlier, longer page left visible.
  for (uint32_t j = used; j < rowCount; ++j) holder->children[j]->SetHidden(true);
}

// Here a table row names its slot, so unused slots leave gaps instead of closing up as in the icon
// list. If two rows name the same slot, the first in the table wins.
void HelpWindow::FillControllerRows() {
  vrx::ui::Item* holder = help_window::FindChild(controllerContents, "item_holder");
  const datatable::HelpTable* help = PagesHelpTable();
  if (holder == nullptr || help == nullptr || titleRow == nullptr) return;
  const uint32_t rows = help->GetSlotRowCount(datatable::HelpTable::kHelpController);
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(holder->children.GetCount()), kControllerRows);
  for (uint32_t j = 0; j < count; ++j) {
    vrx::ui::Item* item = holder->children[j];
    const datatable::HelpController* slotRow = nullptr;
    for (uint32_t i = 0; i < rows && slotRow == nullptr; ++i) {
      const auto& row = help->SlotRow<datatable::HelpController>(datatable::HelpTable::kHelpController, i);
      if (row.id == titleRow->id && row.page == page && row.slot == j) slotRow = &row;
    }
    item->SetHidden(slotRow == nullptr);
    if (slotRow != nullptr) help_window::SetPageText(help_window::FindChild(item, "text"), FormatHelpText(slotRow->text, slotRow->id).CStr(), false);
  }
}

// Keeps the bottom of the text in place by moving a short text down. With two lines, free is (4 -
// 2) * 24 = 48: the text goes to 685 + 48 = 733, the rules move down by 48, and only rules 0 and 1
// show.
void HelpWindow::LayoutRuledLines() {
  vrx::ui::Item* textItem = help_window::FindChild(helpContents, "text");
  vrx::ui::Item* lines = help_window::FindChild(helpContents, "ruled_lines");
  // The area holds four lines; a longer text keeps all four rules and the area's top.
  const uint32_t n = std::min(help_window::CountLines(PagesText(textItem)), kRuledLines);
  help_window::PlaceAt(lines, 0.0f, 0.0f, 0.0f);
  const bool ruled = PagesTextLanguage() == 0;
  for (uint32_t i = 0; i < kRuledLines; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "ruled_line_%u", i);
    help_window::SetHidden(help_window::FindChild(lines, name), i >= n || !ruled);
  }
  const float free = static_cast<float>(kRuledLines - n) * kPagesLinePitch;
  help_window::PlaceY(textItem, kPagesTextTop + free);
  help_window::PlaceY(lines, free);
}

// Rebuilds the overlay from nothing. overlayRows keeps pointers to the table's rows, not copies,
// so the help table has to stay loaded while they are in use.
void HelpWindow::SetOverlayIcons(uint32_t helpId, uint32_t pageNumber) {
  overlayRows.RemoveAll();
  if (overlay != nullptr) {
    while (overlay->children.GetCount() != 0) {
      vrx::ui::Item* child = overlay->children[overlay->children.GetCount() - 1];
      // Each child is detached before it is deleted, so the overlay never holds a pointer to a
      // freed item; this also shrinks the count that ends the loop.
      overlay->RemoveChild(child);
      delete child;
    }
  }
  // Checked after the clearing, so without a table the overlay ends up empty and doesn't keep the
  // last page's pictures.
  const datatable::HelpTable* help = PagesHelpTable();
  if (help == nullptr) return;
  for (uint32_t i = 0; i < help->GetSlotRowCount(datatable::HelpTable::kHelpOverlayIcon); ++i) {
    const auto& row = help->SlotRow<datatable::HelpOverlayIcon>(datatable::HelpTable::kHelpOverlayIcon, i);
    if (row.id == static_cast<uint16_t>(helpId) && row.page == pageNumber) overlayRows.Add(&row);
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (overlay == nullptr || ui == nullptr || layout == nullptr) return;
  vrx::ui::Item* heldTemplate = help_window::FindChild(layout->root, "hold_item_template");
  // Creates one text element in the overlay. The x position is a parameter because a single row
  // can yield two elements.
  auto addText = [this](const char* text, const datatable::HelpOverlayIcon& row, float px) {
    auto* element = static_cast<vrx::ui::Text*>(vrx::ui::CreateText(nullptr));
    if (element == nullptr) return;
    element->flags |= vrx::ui::kItemFlagAlphaFromParent;
    element->textFlag = (element->textFlag | vrx::ui::Text::UpdateEveryFrame) &
                        ~static_cast<uint32_t>(vrx::ui::Text::Shadow | vrx::ui::Text::Cut);
    element->fontSize = row.fontSize;
    help_window::SetPageText(element, text, false);
    element->translation.Set(vmath::Vector3(px, row.y, 1.0f));
    element->scale.Set(vmath::Vector3(row.scale, row.scale, row.scale));
    overlay->AddChild(element, nullptr);
  };
  for (const datatable::HelpOverlayIcon* row : overlayRows) {
    if (row->kind == kPagesKindHeld || row->kind == kPagesKindHeldDimmed) {
      vrx::ui::Item* copy = heldTemplate != nullptr ? ui->CloneItem(heldTemplate, true) : nullptr;
      if (copy == nullptr) continue;
      // The copy is shown explicitly, so it appears even if the template itself is hidden in the
      // layout.
      copy->SetHidden(false);
      copy->translation.Set(vmath::Vector3(row->x, row->y, 1.0f));
      copy->scale.Set(vmath::Vector3(row->scale, row->scale, row->scale));
      if (row->kind == kPagesKindHeldDimmed) copy->color.Set(vmath::Vector3(kPagesDimmed, kPagesDimmed, kPagesDimmed));
      overlay->AddChild(copy, nullptr);
    } else if (row->kind == kPagesKindText) {
      // The stick's picture has no key of its own: a keyboard player sees two keys side by side.
      if (device == kDeviceKeyboard && helpId == kPagesOverlayHelp && pageNumber == 1 && row->text != nullptr &&
          std::strcmp(row->text, "<I1034>") == 0) {
        // The check above goes by the device alone, not by the picture setting. With x at 100 the
        // keys stand at 100 and 117; the 17 between them isn't multiplied by the row's scale.
        addText("<I1511>", *row, row->x);
        addText("<I1510>", *row, row->x + kPagesSecondPictureX);
      } else {
        addText(row->text, *row, row->x);
      }
    }
  }
}

}  // namespace tenvo::ui
