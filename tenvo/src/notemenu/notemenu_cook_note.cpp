/*
 * Runs the cooking page as a state machine, from building its layout through choosing a dish to
 * playing the page out. Open requests Setup, which waits for the loaded resources, builds the
 * panels and then the list, and hands over to In and Main. Moves in the list come back through a
 * callback to OnListChanged, which shows the summary or the recipe panel, while Main itself polls
 * for a decided row or a cancel. The save data decides which dishes become rows and which can be
 * cooked, so the list is rebuilt whenever Main starts. The selection is stored on the way out and
 * read back when the next list is built.
 */
#include "notemenu/notemenu_cook_note.h"

#include <algorithm>
#include <new>

#include "chara/model/chara_effect_controller.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_tab_control.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::notemenu {
namespace {

// BuildTabs uses this step both to move the strip left and to place its right button, which keeps
// the two in line as the number of tabs changes.
constexpr float kCookTabStep = 157.0f;
constexpr float kCookButtonRightX = 170.0f;
constexpr float kCookScrollBarLength = 825.0f;
constexpr float kCookScrollThumbMin = 10.0f;
constexpr float kCookCursorOffset = 30.0f;
constexpr float kCookCursorTime = 0.1f;
constexpr int32_t kCookCursorEasing = 2;
constexpr float kCookPanelFade = 0.15f;
constexpr float kCookPanelFadeFrom = 0.5f;

// Whether the dish's recipe is known; ids of 5000 or more are logged by the save data and count as
// unknown.
bool IsRecipeKnown(int32_t dish) {
  // A missing save manager or a negative id counts as unknown. The sign has to be tested before
  // the cast to unsigned.
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && dish >= 0 && save->IsItemCooked(static_cast<uint32_t>(dish));
}

bool IsMadeOnce(int32_t dish) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && dish >= 0 && save->IsItemFirstCookDone(static_cast<uint32_t>(dish));
}

fieldmap::Manager* Field() { return fieldmap::Manager::GetInstance(); }

void AttachCookMotion(vrx::ui::Item* item, int32_t mode) {
  // The item is tested before the plugin is created, so nothing is allocated when the layout lacks
  // the item.
  if (item != nullptr) item->AddPlugin(new ui::plugin::CursorMotion(mode));
}

}  // namespace

// ---- Tabs and rows ----

CookNote::TabItem::TabItem(vrx::ui::Item* tabItem, int32_t id, const char* text, const char* ruby)
    : NoteTabItem(tabItem), categoryId(id) {
  SetNoteShown(item, true);
  SetNoteText(NoteChild(item, "text"), text);
  SetNoteText(NoteChild(item, "ruby"), ruby);
}

CookNote::ListItem::ListItem(vrx::ui::Item* rowItem, uint32_t dish, int32_t rowIndex, int32_t rowCategory)
    : NoteListRow(rowItem), dishId(dish), index(rowIndex), category(rowCategory) {
  SetNoteShown(item, true);
  const datatable::ItemTableData* row = FindNoteItem(dish);
  // A dish without an item row still gets its line, with the layout's own text and without the
  // flag set below.
  if (row == nullptr) return;
  SetNoteText(NoteChild(item, "text"), row->name);
  // The mark stays as the layout has it for a dish not made yet.
  if (IsMadeOnce(static_cast<int32_t>(dish))) SetNoteShown(NoteChild(item, "mark"), true);
  // DecideRow reads this flag to refuse the row. It is worked out once, when the row is built, so
  // a change of stock shows after the list is rebuilt, as RestoreList does.
  if (LacksIngredients(dish) || IsDishFull(dish)) {
    flags |= kFlagCannotCook;
    Refresh();
  }
}

// ---- The list ----

CookNote::ListMenu::ListMenu(vrx::ui::Item* listRoot, int32_t focusDish, Callback onChanged)
    : callback(std::move(onChanged)) {
  scrollArrow = NoteFind(listRoot, "scroll_arrow");
  AttachCookMotion(NoteChild(scrollArrow, "arrow"), 2);
  tabRoot_ = NoteFind(listRoot, "tab_root");
  tabPos_ = NoteFind(listRoot, "tab_pos");
  buttonRight_ = NoteFind(tabRoot_, "button_r");
  iconLeft = NoteChild(NoteFind(tabRoot_, "button_l"), "icon");
  iconRight = NoteChild(buttonRight_, "icon");
  // Both arrows get the same blinking and differ in their motion: 5 for the left one, 6 for the
  // right one.
  for (vrx::ui::Item* icon : {iconLeft, iconRight}) {
    if (icon == nullptr) continue;
    AttachCookMotion(icon, icon == iconLeft ? 5 : 6);
    icon->AddPlugin(new ui::plugin::BlinkColor(1, false));
  }
  scrollBar_ = NoteFind(listRoot, "scroll_bar");
  separate_ = NoteFind(listRoot, "separate");
  SetupList(listRoot, kVisibleRows, kRowPitch);
  rowTemplate_ = NoteChild(listRoot, "item_template");
  topMargin = 1;
  bottomMargin = 1;
  // The remembered selection, or the opener's dish with its own category.
  const CookNoteMemory memory = LoadNoteMemory<CookNoteMemory>(CookNoteMemory::kRecord);
  // The remembered category and dish are the starting point. The opener's dish replaces both
  // together, and just when the table has a cook row for it, so an unknown dish falls back to the
  // memory.
  int32_t category = memory.category;
  int32_t dish = memory.dish;
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookItem* focused =
      focusDish != NoteMenu::kNoPage && table != nullptr ? table->FindCookItem(focusDish) : nullptr;
  if (focused != nullptr) {
    category = focused->category;
    dish = focusDish;
  }
  BuildTabs();
  ui::TabControll* strip = tabControll;
  if (strip != nullptr && !strip->tabs.IsEmpty()) {
    // A category that has no tab now leaves this at 0, so the first tab is chosen. The tab is set
    // and focused directly here, without going through OnNotify and its sounds.
    int32_t current = 0;
    for (uint64_t i = 0; i < strip->tabs.GetCount(); ++i) {
      if (static_cast<TabItem*>(strip->tabs[i])->categoryId == category) current = static_cast<int32_t>(i);
    }
    strip->currentTab = current;
    strip->tabs[static_cast<uint64_t>(current)]->OnFocus();
  }
  const TabItem* tab = GetCurrentTab();
  BuildList(tab != nullptr ? tab->categoryId : 0);
  int32_t cursorRow = 0;
  // Going from the last row to the first lets the uppermost match win. When the dish is not in the
  // list the cursor starts at row 0.
  for (int32_t i = GetRowCount() - 1; i >= 0; --i) {
    if (static_cast<int32_t>(static_cast<ListItem*>(rows[static_cast<uint64_t>(i)])->dishId) == dish) cursorRow = i;
  }
  SetCursorIndex(cursorRow, -1, false);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
}

int32_t CookNote::ListMenu::GetTabCount() const {
  return tabControll != nullptr ? static_cast<int32_t>(tabControll->tabs.GetCount()) : 0;
}

void CookNote::ListMenu::BuildTabs() {
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr) return;
  // The first function decides whether a category gets a tab, the second makes the tab from its
  // copied item. RestoreList calls BuildTabs again, so a recipe learned since then can bring in a
  // new tab.
  const int32_t built = BuildNoteTabs<TabItem>(
      *this, tabRoot_, table->GetCookCategoryCount(), -1,
      [table](uint32_t c) {
        const uint8_t id = table->GetCookCategory(c).id;
        // The summary has a tab even when no recipe is known; another category needs at least one
        // known recipe.
        if (id == 0) return true;
        for (uint32_t i = 0; i < table->GetCookItemCount(); ++i) {
          const datatable::NoteCookItem& row = table->GetCookItem(i);
          if (row.category == id && IsRecipeKnown(row.dishItemId)) return true;
        }
        return false;
      },
      [table](uint32_t c, vrx::ui::Item* copy) {
        const datatable::NoteCookCategory& category = table->GetCookCategory(c);
        return new TabItem(copy, category.id, category.tabText, category.tabRuby);
      });
  // A negative result ends the work here, before tabControll is used below.
  if (built < 0) return;
  const int32_t n = GetTabCount();
  if (n >= 1) {
    SetNoteShown(iconLeft, true);
    SetNoteShown(iconRight, true);
    // The strip stands left of "tab_pos" by its width (a step of 157 while the pitch is 159).
    const vmath::Vector3 at = NoteTranslation(tabPos_);
    // With 4 tabs the strip moves 3 * 157 = 471 to the left of "tab_pos" and the right button
    // stands at 471 + 170 = 641. With a single tab the strip stays at "tab_pos" itself.
    if (tabRoot_ != nullptr) tabRoot_->translation.Set(vmath::Vector3(at.x - static_cast<float>(n - 1) * kCookTabStep, at.y, at.z));
    if (buttonRight_ != nullptr) {
      const vmath::Vector3 button = buttonRight_->translation.current;
      buttonRight_->translation.Set(
          vmath::Vector3(static_cast<float>(n - 1) * kCookTabStep + kCookButtonRightX, button.y, button.z));
    }
  }
  // With a single tab there is nothing to switch to. This has to follow the block above, which has
  // just shown both arrows for that case.
  if (n <= 1) {
    SetNoteShown(iconLeft, false);
    SetNoteShown(iconRight, false);
  }
  tabControll->prevButtonItem = iconLeft;
  tabControll->nextButtonItem = iconRight;
  // The strip's own input setting is applied once more, now that its two button items have been
  // set.
  tabControll->SetInputEnable(tabControll->inputEnabled);
}

void CookNote::ListMenu::BuildList(int32_t categoryId) {
  // The old rows go first, so pointers to them must not be used after this call. Category 0
  // returns just below and is left with an empty list.
  ClearItems();
  SetNoteShown(separate_, categoryId != 0);
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (categoryId == 0 || table == nullptr) return;
  for (uint32_t i = 0; i < table->GetCookItemCount(); ++i) {
    const datatable::NoteCookItem& row = table->GetCookItem(i);
    if (row.category != categoryId || !IsRecipeKnown(row.dishItemId)) continue;
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
    if (copy == nullptr) continue;
    // The row count is read before the row is added, so it is the new row's index: 0, 1, 2 and so
    // on. Recipes skipped above and failed copies use up no index.
    AddItem(new ListItem(copy, static_cast<uint32_t>(row.dishItemId), GetRowCount(), categoryId));
  }
  if (GetRowCount() == 0) return;
  if (scrollBar_ != nullptr) {
    const vmath::Vector3 at = scrollBar_->translation.current;
    SetupScrollBar(scrollBar_, at.x, at.y, kCookScrollBarLength, kCookScrollThumbMin);
  }
  topMargin = 1;
  bottomMargin = 1;
  ShowScrollArrow();
}

// With 14 rows and, say, 10 visible, the arrow shows while topIndex is 0 to 3 and goes at 4, where
// the last row is in view. A list that fits gives a limit of 0 or less and no arrow.
void CookNote::ListMenu::ShowScrollArrow() { SetNoteShown(scrollArrow, topIndex < GetRowCount() - visibleRows); }

void CookNote::ListMenu::SetTabButtonsVisible(bool visible) {
  SetNoteShown(NoteFind(tabRoot_, "button_l"), visible);
  SetNoteShown(buttonRight_, visible);
}

void CookNote::ListMenu::SetScrollBarVisible(bool visible) { SetNoteShown(scrollBar_, visible); }

void CookNote::ListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  RestoreNoteTabShoulder(*this);
}

void CookNote::ListMenu::OnNotify(int32_t kind) {
  // A cursor move keeps the rows and refreshes just the arrow and, through the callback, the
  // panels. A tab change has to rebuild the rows first.
  if (kind == kNotifyCursorMoved) {
    sound::PlaySE(kSeNoteCursor);
    ShowScrollArrow();
    if (callback) callback();
    return;
  }
  if (kind != kNotifyTabChanged) return;
  sound::PlaySE(kSeNoteTab);
  sound::PlaySE(kSeNoteTabTurn);
  const TabItem* tab = GetCurrentTab();
  // The rows, then the cursor, then the callback: OnListChanged reads the current tab and the
  // cursor's row, so it must run after both are in place.
  BuildList(tab != nullptr ? tab->categoryId : 0);
  SetCursorIndex(0, -1, false);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  ShowScrollArrow();
  SetScrollBarVisible(GetRowCount() >= kVisibleRows);
  if (callback) callback();
}

// ---- The page ----

CookNote::CookNote(NoteMenu* notebook, int32_t focusDish)
    : MenuBase(kMenuId), focusDish_(focusDish), notebook_(notebook) {
  // The states are static functions, and this pointer is what reaches them as self. It has to be
  // set before the machine is first updated.
  machine.user = this;
  machine.states[kStateSetup] = &StateSetup;
  machine.states[kStateIn] = &StateIn;
  machine.states[kStateMain] = &StateMain;
  machine.states[kStateSelectCook] = &StateSelectCook;
  machine.states[kStateSelectCount] = &StateSelectCount;
  machine.states[kStateCook] = &StateCook;
  machine.states[kStateResult] = &StateResult;
  machine.states[kStateFirstCookBonus] = &StateFirstCookBonus;
  machine.states[kStateSupportLevelUp] = &StateSupportLevelUp;
  machine.states[kStateNextSupportLevelUp] = &StateNextSupportLevelUp;
  machine.states[kStateOut] = &StateOut;
  machine.states[kStateWait] = &StateWait;
  machine.stack[0] = decltype(machine)::Entry{kStateNone, kStateNone, 0};
  imageMachine_.user = this;
  imageMachine_.states[kImageLoad] = &StateLoadDishImage;
  imageMachine_.ChangeState(kImageIdle);
  // Both allocations may give null instead of throwing, which is why LoadResources and Update test
  // these members before using them.
  faces_ = new (std::nothrow) ui::CharaResourceHolder();
  thread_ = new (std::nothrow) script::Thread(kThreadName);
}

CookNote::~CookNote() {
  // Cooking is settled while the list, the windows and the script thread still exist.
  SettleCooking();
  // LoadResources reads the face holder.
  DetachLoadJobs();
  delete resultWindow_;
  resultWindow_ = nullptr;
  delete list_;
  list_ = nullptr;
  delete countInput_;
  countInput_ = nullptr;
  delete faces_;
  faces_ = nullptr;
  delete thread_;
  thread_ = nullptr;
  if (fieldmap::Manager* field = Field()) {
    if (field->effects != nullptr) field->effects->ReleaseEffect(kEffectSlot, 0, true);
  }
  // The page owns its cook entries, so they are deleted here before the array is cleared.
  for (CookEntry* entry : entries_) delete entry;
  entries_.Clear();
  // The sprite lets go of the texture before the image behind it is released, so it is not left
  // holding a picture that is gone.
  if (dishPicture_ != nullptr) dishPicture_->ClearTexture();
  dishImage_.Release();
}

bool CookNote::Open() {
  machine.ChangeState(kStateSetup);
  return true;
}

bool CookNote::Close() {
  // A page already on its way out, or finished, is left alone, so a second Close does not start
  // the closing clip again.
  const int32_t requested = machine.stack[0].requested;
  if (requested == kStateOut || requested == kStateFinished) return true;
  SettleCooking();
  // Out reads the layout and the list; before Setup built them there is nothing to play out.
  machine.Reset(list_ != nullptr ? kStateOut : kStateFinished);
  return true;
}

bool CookNote::IsFinished() { return machine.GetCurrentState() == kStateFinished; }

void CookNote::Update(float dt) {
  // The list and the count input exist from Setup on, hence their tests for null. The page's
  // machine goes first, so a list built in this update is already stepped in the same one.
  machine.Update(dt);
  imageMachine_.Update(dt);
  if (thread_ != nullptr) thread_->Update(dt);
  if (list_ != nullptr) list_->Update(dt);
  if (countInput_ != nullptr) countInput_->Update();
}

void CookNote::LoadResources() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // The id is kept just when the registration succeeded.
    if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  }
  if (const datatable::NoteMenuTable* table = GetNoteTable()) {
    // faces_ is tested as part of the loop's condition, so without a face holder no portrait is
    // loaded and the effect below still is.
    for (uint32_t i = 0; i < table->GetCookCharaCount() && faces_ != nullptr; ++i) {
      faces_->Load(table->GetCookChara(i).chrId);
    }
  }
  fieldmap::Manager* field = Field();
  if (field != nullptr && field->effects != nullptr) field->effects->LoadEffect(kEffectSlot, kEffectName, false);
}

uint16_t CookNote::GetCookCharaId(int32_t index) const {
  const datatable::NoteMenuTable* table = GetNoteTable();
  // 0xFFFF stands for no cook. The sign is tested before the cast, so -1 is caught here and does
  // not become a large index.
  if (table == nullptr || index < 0 || static_cast<uint32_t>(index) >= table->GetCookCharaCount()) return 0xFFFF;
  return table->GetCookChara(static_cast<uint32_t>(index)).chrId;
}

const datatable::NoteCookItem* CookNote::CursorCookItem() const {
  const ListItem* row = list_ != nullptr ? list_->GetCursorRow() : nullptr;
  const datatable::NoteMenuTable* table = GetNoteTable();
  return row != nullptr && table != nullptr ? table->FindCookItem(static_cast<int32_t>(row->dishId)) : nullptr;
}

void CookNote::StateSetup(CookNote* self, float) {
  // Setup is entered again at each update until the resources are there; nothing has been built up
  // to this point, so the wait can be repeated.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without a layout there is nothing to show, and the page finishes at once without passing
  // through Out, which plays a clip on it.
  self->layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr) {
    self->machine.ChangeState(kStateFinished);
    return;
  }
  vrx::ui::Item* base = NoteChild(self->layout->root, "note_base");
  self->topContents_ = NoteChild(base, "top_contents");
  self->normalContents_ = NoteChild(base, "normal_contents");
  self->listRoot_ = NoteChild(base, "list_root");
  self->commonCursor_ = NoteChild(base, "common_cursor");
  self->dishPicture_ = NoteSprite(NoteChild(NoteChild(self->normalContents_, "top_info"), "sprite"));
  AttachCookMotion(NoteChild(self->commonCursor_, "sprite"), 0);
  SetNoteShown(self->commonCursor_, false);
  self->topFade_ = NoteChild(self->layout->root, "top_fade");
  vrx::ui::Item* specialty = NoteChild(self->normalContents_, "specialty_info");
  self->entryHolder_ = NoteChild(specialty, "item_holder");
  self->LayRuledLines();
  self->BuildRecipeCountLines();
  // The summary's names of the two cooks with counters of their own.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const char* const cookNames[] = {"name_merisel", "name_ilvane"};
  for (uint16_t chr = 0; chr < 2; ++chr) {
    // The character number doubles as the index into cookNames, so the order of the two names
    // matters. A missing row leaves the name blank.
    const datatable::NameTableData* row = names != nullptr ? names->FindData(chr) : nullptr;
    vrx::ui::Item* item = self->topContents_ != nullptr ? self->topContents_->Find(cookNames[chr], 2, false) : nullptr;
    SetNoteText(item, row != nullptr ? row->name : "");
  }
  // The ingredient lines must exist before OnListChanged runs below, as ShowRecipe fills the
  // clones and makes none. The same holds for the recipe counters built above and ShowSummary.
  self->BuildNeedItemLines();
  self->BuildCookEntries();
  // During the list's constructor list_ is not yet assigned, and OnListChanged returns early on
  // null. The panels are therefore filled by the explicit call after Open.
  self->list_ = new ListMenu(self->listRoot_, self->focusDish_, [self] { self->OnListChanged(); });
  self->list_->Open(0);
  self->OnListChanged();
  self->countInput_ = new CountInput(NoteChild(NoteChild(specialty, "cook_chara_info"), "count_window"));
  self->resultWindow_ = new (std::nothrow) ResultWindow(self, NoteChild(self->layout->root, "result_window"));
  if (self->resultWindow_ != nullptr) self->resultWindow_->Build();
  self->machine.ChangeState(kStateIn);
}

void CookNote::StateIn(CookNote* self, float) {
  // The clips are started on the first frame, and the return leaves the question whether they
  // still play to a later update.
  if (self->machine.GetFramesInState() == 0) {
    self->layout->PlayAnimationClip("note_in");
    self->layout->PlayAnimationClip("send_icon");
    return;
  }
  if (self->layout->IsAnimationClipPlaying("note_in")) return;
  self->machine.ChangeState(kStateMain);
  // Main is requested first and Wait is pushed on top of it, so the page goes on to Main once the
  // hook's wait has popped.
  if (self->notebook_ != nullptr && self->notebook_->RunOpenHook(NoteMenu::kHookCook)) {
    self->machine.PushState(kStateWait);
  }
}

void CookNote::StateMain(CookNote* self, float) {
  // The page is put back to choosing a dish whenever Main starts, also after cooking. Input is
  // enabled last, when the rows, the cursor and the panels agree again.
  if (self->machine.GetFramesInState() == 0) {
    self->SetPanelMode(kPanelButton);
    self->ResetCookFaces();
    self->list_->SetTabButtonsVisible(true);
    self->RestoreList();
    self->OnListChanged();
    self->list_->SetInputEnable(true);
  }
  // The close hook's own answer decides, once its Wait has popped (or at once for one that ended).
  NoteCloseRule::Step step = NoteCloseRule::Step::kStay;
  // While a close hook's answer is pending, neither a decided row nor another cancel is looked at.
  // Of the other two, a decided row goes before a cancel in the same frame.
  if (self->closeRule_.IsPending()) {
    step = self->closeRule_.Resume(self->notebook_);
  } else if (self->list_->decided) {
    self->DecideRow();
    return;
  } else if (IsNoteCancelPressed()) {
    step = self->closeRule_.Start(self->notebook_, NoteMenu::kHookCook);
    if (step == NoteCloseRule::Step::kWait) self->machine.PushState(kStateWait);
  }
  if (step == NoteCloseRule::Step::kLeave) self->machine.ChangeState(kStateOut);
}

void CookNote::DecideRow() {
  const ListItem* row = list_->GetCursorRow();
  const datatable::NoteCookItem* item = CursorCookItem();
  const datatable::NoteMenuTable* table = GetNoteTable();
  const uint32_t cooks = table != nullptr ? table->GetCookCharaCount() : 0;
  if (row == nullptr) {
    // The summary has no row to cook.
    list_->SetInputEnable(true);
    return;
  }
  if ((row->flags & kFlagCannotCook) != 0 || cooks == 0) {
    // Nothing to cook now, or nobody to cook it.
    sound::PlaySE(kSeNoteRefused);
    list_->SetInputEnable(true);
    return;
  }
  sound::PlaySE(kSeNoteDecide);
  // A dish for specialists alone skips the choice of a cook: the first cook with the specialty
  // aptitude is taken and the page goes straight to the amount. The search stays within both the
  // dish's aptitudes and the cooks of the table.
  if (row->category == datatable::NoteCookItem::kSpecialtyOnly) {
    for (uint32_t i = 0; item != nullptr && i < item->aptitudeCount && i < cooks; ++i) {
      if (item->GetAptitude(static_cast<int32_t>(i)) == kAptitudeSpecialty) {
        selectedCook_ = static_cast<int32_t>(i);
        break;
      }
    }
    machine.ChangeState(kStateSelectCount);
    return;
  }
  // Other dishes start the choice at the first cook.
  selectedCook_ = 0;
  machine.ChangeState(kStateSelectCook);
}

void CookNote::StateOut(CookNote* self, float) {
  // The selection is read and stored while the list still exists. The summary has no cursor row,
  // so it is remembered as category 0 with dish 0.
  if (self->machine.GetFramesInState() == 0) {
    self->SettleCooking();
    sound::PlaySE(kSePageClosed);
    CookNoteMemory memory{};
    memory.valid = 1;
    const TabItem* tab = self->list_->GetCurrentTab();
    memory.category = tab != nullptr ? static_cast<uint8_t>(tab->categoryId) : 0;
    const ListItem* row = self->list_->GetCursorRow();
    memory.dish = row != nullptr ? static_cast<int32_t>(row->dishId) : 0;
    StoreNoteMemory(CookNoteMemory::kRecord, memory);
    self->layout->PlayAnimationClip("note_out");
    return;
  }
  if (self->layout->IsAnimationClipPlaying("note_out")) return;
  self->machine.ChangeState(kStateFinished);
}

void CookNote::StateWait(CookNote* self, float) { StepNoteWait(self->machine, self->notebook_); }

// ---- Refresh ----

void CookNote::OnListChanged() {
  if (list_ == nullptr) return;
  const TabItem* tab = list_->GetCurrentTab();
  const int32_t category = tab != nullptr ? tab->categoryId : 0;
  const ListItem* row = list_->GetCursorRow();
  const uint32_t dish = row != nullptr ? row->dishId : 0;
  const int32_t index = row != nullptr ? row->index : 0;
  if (commonCursor_ != nullptr) {
    const vmath::Vector3 root = NoteTranslation(listRoot_);
    // The cursor glides to the row in 0.1 seconds instead of jumping. Its place is counted from
    // the list's root, with 30 added to the row's own offset.
    commonCursor_->StartTranslation(
        vmath::Vector3(root.x, root.y + list_->GetCursorOffsetY() + kCookCursorOffset, root.z), kCookCursorTime,
        kCookCursorEasing);
  }
  if (category == 0) {
    ShowSummary();
    SetNoteShown(commonCursor_, false);
    FadeNoteAlpha(topContents_, -1.0f, 1.0f, kCookPanelFade, vrx::kEasingLinear);
    FadeNoteAlpha(normalContents_, -1.0f, 0.0f, kCookPanelFade, vrx::kEasingLinear);
  } else {
    ShowRecipe(dish, category == datatable::NoteCookItem::kSpecialtyOnly);
    SetNoteShown(commonCursor_, true);
    // Coming from the summary the two panels cross-fade. Between recipes the panel stays up and
    // just dips to half alpha when the row index changes, so a new category at the same index gets
    // the page turn without the dip.
    if (lastCategory_ == 0) {
      FadeNoteAlpha(topContents_, -1.0f, 0.0f, kCookPanelFade, vrx::kEasingLinear);
      FadeNoteAlpha(normalContents_, -1.0f, 1.0f, kCookPanelFade, vrx::kEasingLinear);
    } else if (index != lastRow_) {
      FadeNoteAlpha(normalContents_, kCookPanelFadeFrom, 1.0f, kCookPanelFade, vrx::kEasingLinear);
    }
  }
  if (category != lastCategory_) {
    // Going from category 3 to 1 turns the page back, from 1 to 3 forward. The comparison is
    // unsigned, so a negative last category would count as the highest and turn back.
    const bool back = static_cast<uint32_t>(lastCategory_) >= static_cast<uint32_t>(category);
    // When the direction changes, the turns of the other direction are snapped before the new one
    // is played.
    if (back != lastTurnBack_) SnapPageTurns(layout);
    lastTurnBack_ = back;
    PlayPageTurn(layout, back);
  }
  // These are stored last, since the choices of fade and page turn above compare the new selection
  // with the former one.
  lastCategory_ = category;
  lastRow_ = index;
}

void CookNote::RestoreList() {
  // The dish and the scroll position are copied out first, because BuildList deletes the rows and
  // the old pointer is dead afterwards.
  const ListItem* old = list_->GetCursorRow();
  const uint32_t dish = old != nullptr ? old->dishId : 0;
  const int32_t top = list_->topIndex;
  list_->BuildTabs();
  ui::TabControll* strip = list_->tabControll;
  if (strip != nullptr && !strip->tabs.IsEmpty()) {
    int32_t current = 0;
    for (uint64_t i = 0; i < strip->tabs.GetCount(); ++i) {
      // The tabs have just been rebuilt and may have moved, so the tab is found by its category
      // and not by its former index.
      if (static_cast<TabItem*>(strip->tabs[i])->categoryId == lastCategory_) current = static_cast<int32_t>(i);
    }
    strip->currentTab = current;
    strip->tabs[static_cast<uint64_t>(current)]->OnFocus();
  }
  const TabItem* tab = list_->GetCurrentTab();
  list_->BuildList(tab != nullptr ? tab->categoryId : 0);
  int32_t cursor = 0;
  for (int32_t i = list_->GetRowCount() - 1; i >= 0; --i) {
    if (static_cast<ListItem*>(list_->rows[static_cast<uint64_t>(i)])->dishId == dish) cursor = i;
  }
  // The former scroll position is kept as far as the new list allows: a top of 6 with 4 rows left
  // becomes 3. An empty list gets -1, the value the other calls pass as well.
  list_->SetCursorIndex(cursor, list_->GetRowCount() > 0 ? std::min(top, std::max(list_->GetRowCount() - 1, 0)) : -1,
                        false);
  if (ui::ListMenuItem* row = list_->GetCursorItem()) row->OnFocus();
}

}  // namespace tenvo::notemenu
