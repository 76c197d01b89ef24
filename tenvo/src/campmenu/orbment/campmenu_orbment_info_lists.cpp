/*
 * Fills the orbment screen's two reference lists from the data tables. The base constructor binds
 * the header, scroll list and tab strip according to a constant Look, then the derived constructor
 * builds the rows of the first tab. Later tab changes arrive through OnNotify, which runs the same
 * SetupItems again. Both versions of SetupItems clear the old rows, filter a table, clone a
 * template per match, sort, and hand over to FinishItems for header, scroll bar and cursor. Rows
 * hold plain pointers into the tables, so the tables must stay loaded while a list exists.
 */
#include "campmenu/orbment/campmenu_orbment_info_lists.h"

#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_tab_control.h"

namespace tenvo::campmenu {
namespace {

using datatable::ArtsParam;
using datatable::ItemTableData;
using datatable::QuartzParam;
using datatable::SkillParam;

constexpr float kHeaderY = 4.0f;
constexpr float kTitleX = 29.0f;
constexpr float kElementHeaderGap = 34.0f;
constexpr float kInfoKeyHelpLift = 8.0f;
constexpr uint32_t kArtHelpMode = 2;
constexpr int32_t kQuartzHelpMode = 4;
constexpr uint32_t kInfoSeparators = 3;

const int32_t* const kArtsTabs = OrbmentMenu::ArtsInfoListMenu::kTabs;
const int32_t* const kQuartzTabs = OrbmentMenu::QuartzInfoListMenu::kTabs;

// The base keeps only a pointer to this Look, so it must outlive the menu. The 6 is the length of
// kArtsTabs, which as a bare pointer carries no size: too small a number hides tabs, too large a
// one reads past the array.
const OrbmentMenu::InfoListMenuBase::Look kArtsInfoLook = {
    "TXT_CAMP_ORBMENT_ARTS",
    {311.0f, 526.0f, 666.0f},
    {"TXT_CAMP_ORBMENT_NEED_ELEMENT", "TXT_CAMP_ORBMENT_EP_CONSUME", "TXT_CAMP_ORBMENT_EFFECT_INFO"},
    false,
    kArtsTabs,
    6,
    {89.0f, 10.0f, 40.0f, true, {570.0f, 0.0f, 90.0f, 65.0f}}};
// The true keeps text_1 and text_2 of the middle separator visible, as quartz rows show two counts
// there where art rows show an EP cost. The 7 must match the length of kQuartzTabs.
const OrbmentMenu::InfoListMenuBase::Look kQuartzInfoLook = {
    "TXT_CAMP_ORBMENT_QUARTZ",
    {244.0f, 478.0f, 666.0f},
    {"TXT_CAMP_ORBMENT_ADD_ELEMENT", "TXT_CAMP_ORBMENT_NO_EQUIP", "TXT_CAMP_ORBMENT_EFFECT_INFO"},
    true,
    kQuartzTabs,
    7,
    {89.0f, 10.0f, 40.0f, true, {768.0f, 0.0f, 90.0f, 65.0f}}};

// Keeps the item's present z, unlike RowPart, which sets it to 0.
void PlaceAt(vrx::ui::Item* item, float x, float y) {
  const vmath::Vector3 at = orbment::GetPosition(item);
  orbment::SetPosition(item, vmath::Vector3(x, y, at.z));
}

// The row's part placed at x (y and z 0) and shown, or hidden.
vrx::ui::Item* RowPart(vrx::ui::Item* root, const char* name, float x, bool shown) {
  vrx::ui::Item* part = orbment::Child(root, name);
  orbment::SetPosition(part, vmath::Vector3(x, 0.0f, 0.0f));
  orbment::Show(part, shown);
  return part;
}

// The element's name through the template "TXT_CAMP_ORBMENT_ATTR".
void ShowElementHeader(vrx::ui::Item* header, uint32_t element) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemHelpTable* help = tables != nullptr ? tables->GetItemHelpTable() : nullptr;
  const datatable::AttrTypeHelpData* row = help != nullptr ? help->FindAttrTypeHelp(element) : nullptr;
  char text[kOrbmentElementHeaderSize];
  // The template comes from the text data, so it is formatted with an explicit argument list and a
  // bounded buffer. A missing table or row gives an empty name, and the former element's name does
  // not stay up.
  vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_ATTR")),
                  {row != nullptr ? row->name : ""});
  orbment::SetText(header, text);
}

}  // namespace

// ---- The shared frame ----

OrbmentMenu::InfoListMenuBase::InfoListMenuBase(vrx::ui::Item* listRoot, const Look& newLook) : look(&newLook) {
  window = orbment::RequireChild(listRoot, "window");
  vrx::ui::Item* header = orbment::Child(listRoot, "header");
  title = orbment::Child(header, "title");
  elementHeader = orbment::Child(header, "element");
  orbment::SetKeyText(title, look->titleKey);
  PlaceAt(title, kTitleX, kHeaderY);
  // The title must have its text by now, since its width places the element header. The width is
  // cut to a whole number first: 120.7 becomes 120 and the header lands at x 154.
  PlaceAt(elementHeader, static_cast<float>(static_cast<int32_t>(ui::GetItemWidth(title))) + kElementHeaderGap, kHeaderY);
  for (uint32_t i = 0; i < kInfoSeparators; ++i) {
    char name[16];
    vrx::SafeFormat(name, sizeof(name), "separator%d", {static_cast<int>(i)});
    vrx::ui::Item* separator = orbment::Child(header, name);
    PlaceAt(separator, look->separatorX[i], kHeaderY);
    orbment::SetKeyText(orbment::Child(separator, "text_0"), look->separatorKeys[i]);
    if (i == 1) {
      orbment::Show(orbment::Child(separator, "text_1"), look->countsShown);
      orbment::Show(orbment::Child(separator, "text_2"), look->countsShown);
    }
  }
  // Without an "items" child the list gets a null root; RequireChild has already logged the
  // missing name.
  SetupList(orbment::RequireChild(listRoot, "items") != nullptr ? listRoot : nullptr, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  inputMode = kInputModeView;
  SetMouseWheelItem(window);
  // Tab 0 is current from here on, but there are no rows yet. SetupItems is still pure virtual
  // while this constructor runs, so the derived constructors must make the first call.
  ui::TabControll* strip = orbment::SetupTabStrip(*this, listRoot, look->tabs, look->tabCount, 0, look->tabLook);
  leftButton = strip != nullptr ? strip->prevButtonItem : nullptr;
  rightButton = strip != nullptr ? strip->nextButtonItem : nullptr;
}

OrbmentMenu::InfoListMenuBase::~InfoListMenuBase() { ClearItems(); }

// Turns the tab index into an element id through the Look's table, as the two differ: arts tab 5
// gives element 7, because 6 is left out. Without a tab control, or with an index outside the
// table, the first tab's element is used.
int32_t OrbmentMenu::InfoListMenuBase::GetElement() const {
  const int32_t tab = tabControll != nullptr ? tabControll->currentTab : 0;
  return tab >= 0 && static_cast<uint32_t>(tab) < look->tabCount ? look->tabs[tab] : look->tabs[0];
}

void OrbmentMenu::InfoListMenuBase::OnNotify(int32_t kind) {
  // Other notifications must stop here, or they would rebuild the rows and throw the scroll
  // position back to the top.
  if (kind != kNotifyTabChanged) return;
  SetupItems(static_cast<uint32_t>(GetElement()));
  sound::PlaySE(orbment::kTabSound);
}

// Must run after the rows are added and sorted, because the scroll bar and the cursor index refer
// to the finished rows.
void OrbmentMenu::InfoListMenuBase::FinishItems(uint32_t element) {
  ShowElementHeader(elementHeader, element);
  vrx::ui::Item* scrollBar = orbment::Below(root, "scroll_bar");
  orbment::SetupScrollBar(*this, scrollBar);
  vrx::ui::Item* keyHelp = orbment::Below(scrollBar, "key_help");
  // Centres the key help on the thumb and lifts it by 8: a thumb 60 high puts it at y 22. The
  // thumb is read only after SetupScrollBar has run.
  if (keyHelp != nullptr && scrollThumb != nullptr) {
    const vmath::Vector3 at = orbment::GetPosition(keyHelp);
    orbment::SetPosition(keyHelp, vmath::Vector3(at.x, ui::GetItemHeight(scrollThumb) / 2.0f - kInfoKeyHelpLift, 0.0f));
  }
  SetCursorIndex(0, 0, false);
  // An element without rows has no item to focus.
  if (tenvo::ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
}

// ---- Arts ----

OrbmentMenu::ArtsInfoListMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const SkillParam& newSkill,
                                                          const ArtsParam& newArts)
    : root(rowRoot), skill(&newSkill), arts(&newArts) {
  // A row without a root draws nothing but still holds its table pointers, which the sort in
  // SetupItems reads.
  if (root == nullptr) return;
  root->SetHidden(false);
  vrx::ui::Item* name = RowPart(root, "name", 0.0f, true);
  orbment::SetIcon(orbment::Below(name, "icon"), orbment::GetArtIcon(*skill));
  orbment::SetText(orbment::Below(name, "text"), skill->name);
  // The null means there are no values to compare with, so the numbers stay white.
  orbment::FillElementStrip(RowPart(root, "element", 306.0f, true), skill->element, arts->required, nullptr,
                            skill->name);
  // Hides the counts, which only quartz rows fill; those hide "ep" in turn.
  RowPart(root, "item_num", 0.0f, false);
  orbment::SetNumber(orbment::Below(RowPart(root, "ep", 583.0f, true), "num"), skill->cost);
  item::HelpText help;
  if (const item::Manager* items = item::Manager::GetInstance()) items->BuildSkillHelpText(skill, help, kArtHelpMode);
  orbment::SetText(orbment::Below(RowPart(root, "info", 640.0f, true), "text"), help.CStr());
}

// The row owns its cloned root, which is why the class forbids copying: two copies would delete
// the same item.
OrbmentMenu::ArtsInfoListMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

OrbmentMenu::ArtsInfoListMenu::ArtsInfoListMenu(vrx::ui::Item* listRoot) : InfoListMenuBase(listRoot, kArtsInfoLook) {
  SetupItems(static_cast<uint32_t>(GetElement()));
}

OrbmentMenu::ArtsInfoListMenu::~ArtsInfoListMenu() = default;

void OrbmentMenu::ArtsInfoListMenu::SetupItems(uint32_t element) {
  // Child searches direct children only, so it does not pick up the "item_template" that belongs
  // to the tab strip further down.
  vrx::ui::Item* rowTemplate = orbment::Child(root, "item_template");
  ClearItems();
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  for (uint32_t i = 0; table != nullptr && i < table->GetArtsCount(); ++i) {
    const ArtsParam& arts = table->GetArts(i);
    // Tested before FindArtSkill, which logs a missing skill, so an unavailable art causes no log
    // entry.
    if (!orbment::IsArtAvailable(table->GetArtsScenarioFlag(i))) continue;
    const SkillParam* skill = orbment::FindArtSkill(static_cast<uint32_t>(arts.skillId));
    // The element compared is the skill's own, not one it merely needs: an art of element 2 that
    // also requires element 5 is listed under element 2 alone.
    if (skill == nullptr || skill->element != element || (skill->letters & orbment::kLetterHidden) != 0) continue;
    AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), *skill, arts));
  }
  SortItems(
      [](const tenvo::ui::ListMenuItem* a, const tenvo::ui::ListMenuItem* b) {
        // The cast holds because this list adds no other row type.
        return static_cast<const ListMenuItem*>(a)->skill->id < static_cast<const ListMenuItem*>(b)->skill->id;
      },
      static_cast<uint32_t>(GetRowCount()));
  FinishItems(element);
}

// ---- Quartz ----

OrbmentMenu::QuartzInfoListMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const ItemTableData& newItem,
                                                            const QuartzParam& newQuartz)
    : root(rowRoot), item(&newItem), quartz(&newQuartz) {
  if (root == nullptr) return;
  root->SetHidden(false);
  vrx::ui::Item* name = RowPart(root, "name", 0.0f, true);
  orbment::SetIcon(orbment::Below(name, "icon"), orbment::GetItemIcon(*item));
  orbment::SetText(orbment::Below(name, "text"), item->name);
  orbment::FillElementStrip(RowPart(root, "element", 240.0f, true), item->element, quartz->elements, nullptr,
                            item->name);
  vrx::ui::Item* counts = RowPart(root, "item_num", 476.0f, true);
  // The counts are read once, when the row is built; a later change shows only after the rows are
  // built again.
  const orbment::Counts shown = orbment::CountItem(*item);
  orbment::SetNumber(orbment::Below(counts, "no_equip_num"), static_cast<int32_t>(shown.free));
  orbment::SetNumber(orbment::Below(counts, "total_num"), static_cast<int32_t>(shown.total));
  RowPart(root, "ep", 0.0f, false);
  item::HelpText help;
  if (const item::Manager* items = item::Manager::GetInstance()) items->BuildItemHelpText(item, help, kQuartzHelpMode);
  orbment::SetText(orbment::Below(RowPart(root, "info", 640.0f, true), "text"), help.CStr());
}

OrbmentMenu::QuartzInfoListMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

OrbmentMenu::QuartzInfoListMenu::QuartzInfoListMenu(vrx::ui::Item* listRoot)
    : InfoListMenuBase(listRoot, kQuartzInfoLook) {
  SetupItems(static_cast<uint32_t>(GetElement()));
}

OrbmentMenu::QuartzInfoListMenu::~QuartzInfoListMenu() = default;

void OrbmentMenu::QuartzInfoListMenu::SetupItems(uint32_t element) {
  vrx::ui::Item* rowTemplate = orbment::Child(root, "item_template");
  ClearItems();
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  for (uint32_t i = 0; table != nullptr && i < table->GetQuartzCount(); ++i) {
    const QuartzParam& quartz = table->GetQuartz(i);
    const ItemTableData* found = orbment::FindItem(quartz.itemId);
    // FindItem also returns null for id 0, so table rows without an item drop out here.
    if (found == nullptr || found->element != element || (found->letters & orbment::kLetterHidden) != 0) continue;
    AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), *found, quartz));
  }
  SortItems(
      [](const tenvo::ui::ListMenuItem* a, const tenvo::ui::ListMenuItem* b) {
        return static_cast<const ListMenuItem*>(a)->item->sortKey < static_cast<const ListMenuItem*>(b)->item->sortKey;
      },
      static_cast<uint32_t>(GetRowCount()));
  FinishItems(element);
}

}  // namespace tenvo::campmenu
