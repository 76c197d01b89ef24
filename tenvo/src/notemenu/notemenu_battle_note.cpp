/*
 * Runs the notebook page as a state machine that goes through setup, in, main, out and finished,
 * with a second machine for the model stepped beside it. Setup waits for the loaded resources,
 * then makes the layout, the record panel's rows and the list, in that order, because the first
 * record shown needs all three. While the page is open, the list reports cursor and tab changes
 * through OnNotify, whose callback is ShowRecord; that hands the monster under the cursor to the
 * model view and the record panel. On the way out the current category and row are stored, and the
 * next setup reads them back.
 */
#include "notemenu/notemenu_battle_note.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_tab_control.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::notemenu {
namespace {

constexpr float kBattleImageFade = 0.3f;
constexpr float kBattleContentsFadeFrom = 0.5f;
constexpr float kBattleContentsFade = 0.15f;
constexpr uint32_t kOpenNoHoverWhileHeld = ui::ListMenuBase::kOpenNoHoverWhileHeld;
// The row looks: the sprite rectangle's y with and without the boss strip.
constexpr float kBossFocusedY = 1065.0f;
constexpr float kNormalFocusedY = 1185.0f;
constexpr float kBossUnfocusedY = 1005.0f;
constexpr float kNormalUnfocusedY = 1125.0f;
constexpr float kFocusedWidth = 360.0f;
constexpr float kUnfocusedWidth = 315.0f;

const datatable::StatusParam* StatusOf(const char* name) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* status = tables != nullptr ? tables->GetStatusTable() : nullptr;
  return status != nullptr && name != nullptr ? status->FindParam(name) : nullptr;
}

bool IsListed(const datatable::NoteMonsRecordData& record) {
  return (record.flags & datatable::NoteMonsRecordData::kFlagUnlisted) == 0;
}

void AttachPlugin(vrx::ui::Item* item, int32_t mode) {
  if (item != nullptr) item->AddPlugin(new ui::plugin::CursorMotion(mode));
}

}  // namespace

bool BattleNote::IsRecorded(const datatable::NoteMonsRecordData& record) {
  // Without a save manager or a notebook entry for the name, the monster counts as not recorded.
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const savedata::MonsterNoteEntry* note = save != nullptr ? save->GetMonsterNoteFlag(record.name) : nullptr;
  return note != nullptr && (note->flags & savedata::MonsterNoteEntry::kRegistered) != 0;
}

// ---- Tabs and rows ----

BattleNote::TabItem::TabItem(vrx::ui::Item* tabItem, uint8_t id, const char* name, const char* ruby)
    : NoteTabItem(tabItem), categoryId(id) {
  SetNoteShown(item, true);
  SetNoteText(NoteChild(item, "text"), name);
  SetNoteText(NoteChild(item, "ruby"), ruby);
}

BattleNote::ListItem::ListItem(vrx::ui::Item* rowItem, const char* monster, int32_t number, bool notRecorded)
    : NoteListRow(rowItem), name(monster), recordNumber(number), unrecorded(notRecorded) {
  imageMachine.user = this;
  imageMachine.states[kImageLoad] = &StateLoadImage;
  // The machine starts out idle, a state with no function registered; StateLoadImage returns here
  // when the picture is done.
  imageMachine.stack[0] = decltype(imageMachine)::Entry{kImageIdle, kImageIdle, 0};
  SetNoteShown(item, true);
  // The list has no decision: a row cannot be chosen.
  flags |= kFlagNotSelectable;
  Refresh();
  const datatable::StatusParam* row = StatusOf(name);
  if (unrecorded) {
    SetNoteKeyText(NoteChild(item, "text"), kUnrecordedNameKey);
  } else {
    SetNoteText(NoteChild(item, "text"), row != nullptr ? row->string400 : "");
  }
  // Has to be known before BuildList calls OnUnfocus, which picks the row's sprite y from it: 1005
  // with the strip, 1125 without.
  bossStrip = row != nullptr && (row->letters & kBossStrip) != 0;
  atIcon = NoteChild(item, "at_icon");
  if (vrx::ui::Sprite* icon = NoteSprite(atIcon)) {
    icon->ClearTexture();
    // Keeps the icon invisible until the row's own picture is there, so the template's never
    // shows.
    icon->alpha.Set(0.0f);
  }
  // Asked for last, once the name, the recorded state and atIcon that StateLoadImage reads are in
  // place.
  imageMachine.ChangeState(kImageLoad);
}

void BattleNote::ListItem::OnFocus() {
  SetRowSpriteLook(item, bossStrip ? kBossFocusedY : kNormalFocusedY, kFocusedWidth);
}

void BattleNote::ListItem::OnUnfocus() {
  SetRowSpriteLook(item, bossStrip ? kBossUnfocusedY : kNormalUnfocusedY, kUnfocusedWidth);
}

void BattleNote::ListItem::UpdateImage(float dt) { imageMachine.Update(dt); }

void BattleNote::ListItem::StateLoadImage(ListItem* self, float) {
  vrx::ui::Sprite* icon = NoteSprite(self->atIcon);
  // The request is made once, on the state's first frame. Later frames skip this block and only
  // poll.
  if (self->imageMachine.GetFramesInState() == 0) {
    const datatable::StatusParam* row = StatusOf(self->name);
    if (row == nullptr || self->unrecorded) {
      if (icon != nullptr && self->unrecorded) {
        icon->ClearTexture();
        icon->alpha.Set(0.0f);
      }
      self->imageMachine.ChangeState(kImageIdle);
      return;
    }
    // A row without a picture name asks for an empty name, which fails and clears the picture.
    vrx::StaticString<64> picture;
    ui::Manager::GetCharaImageName(picture, 0xFFFF, row, nullptr, 5);
    self->image.Request(icon, picture.CStr());
  }
  // While the picture isn't ready the state stays as it is and polls again on the next frame.
  if (!self->image.Poll(icon, kBattleImageFade)) return;
  self->imageMachine.ChangeState(kImageIdle);
}

// ---- The list ----

BattleNote::ListMenu::ListMenu(vrx::ui::Item* listRoot, const MonsterNoteMemory& memory, Callback onChanged)
    : callback(std::move(onChanged)) {
  cursor = NoteFind(listRoot, "cursor");
  AttachPlugin(NoteChild(cursor, "sprite"), 0);
  SetNoteShown(cursor, true);
  scrollArrow = NoteFind(listRoot, "scroll_arrow");
  AttachPlugin(NoteChild(scrollArrow, "arrow"), 2);
  tabRoot_ = NoteFind(listRoot, "tab_root");
  buttonLeft = NoteFind(tabRoot_, "button_l");
  buttonRight = NoteFind(tabRoot_, "button_r");
  AttachPlugin(buttonLeft, 5);
  AttachPlugin(buttonRight, 6);
  scrollBar_ = NoteFind(listRoot, "scroll_bar");
  // The list is set up, and the template, scroll bar and tab buttons are looked up, before
  // BuildTabs and BuildList, which use them.
  SetupList(listRoot, kVisibleRows, kRowPitch);
  rowTemplate_ = NoteChild(listRoot, "item_template");
  topMargin = 1;
  bottomMargin = 1;
  BuildTabs(memory.category);
  // The category is taken from the tab that became current, not from the memory, because BuildTabs
  // falls back to the first tab when the remembered category has none. With no tab at all the list
  // stays empty.
  if (GetCurrentTab() != nullptr) BuildList(GetCurrentTab()->categoryId, memory.row);
  SetMouseWheelItem(NoteFind(listRoot, "scroll_area"));
  if (scrollArrow != nullptr) BindScrollArrow(scrollArrow);
}

BattleNote::TabItem* BattleNote::ListMenu::GetCurrentTab() const { return CurrentNoteTab<TabItem>(*this); }

void BattleNote::ListMenu::BuildTabs(int32_t categoryId) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr) return;
  const int32_t current = BuildNoteTabs<TabItem>(
      *this, tabRoot_, table->GetBattleCategoryCount(), categoryId,
      [table](uint32_t c) {
        const uint8_t id = table->GetBattleCategory(c).id;
        for (uint32_t m = 0; m < table->GetMonsRecordCount(); ++m) {
          const datatable::NoteMonsRecordData& record = table->GetMonsRecord(m);
          // One listed and recorded monster is enough to give the category its tab; a category
          // whose monsters are all unrecorded gets none.
          if (record.category == id && IsListed(record) && IsRecorded(record)) return true;
        }
        return false;
      },
      [table](uint32_t c, vrx::ui::Item* copy) {
        const datatable::NoteBattleCategory& category = table->GetBattleCategory(c);
        return new TabItem(copy, category.id, category.name, category.ruby);
      });
  // A negative index means there is no current tab, so the strip isn't placed and tabControll
  // isn't dereferenced.
  if (current >= 0) PlaceNoteTabs(*tabControll, current, tabRoot_, buttonLeft, buttonRight, inputEnabled);
}

void BattleNote::ListMenu::BuildList(int32_t categoryId, int32_t rowIndex) {
  // Old rows go first, so the list ends up empty, not stale, when the table is missing or the
  // category has no rows.
  ClearItems();
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr) return;
  vrx::Array<ListItem*> made;
  for (uint32_t m = 0; m < table->GetMonsRecordCount(); ++m) {
    const datatable::NoteMonsRecordData& record = table->GetMonsRecord(m);
    // Unlike the tab test, this keeps unrecorded monsters: they get a row with the placeholder
    // name. A monster without a status row is left out, since FillRecord would return early for it
    // and the previous monster's record would stay on screen.
    if (record.category != categoryId || !IsListed(record) || StatusOf(record.name) == nullptr) continue;
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
    if (copy == nullptr) continue;
    auto* row = new ListItem(copy, record.name, record.recordNumber, !IsRecorded(record));
    // Every row starts with the unfocused look; the one under the cursor gets the focused look
    // further down.
    row->OnUnfocus();
    made.Add(row);
  }
  // Rows with the same record number keep their table order. Numbers 12, 5, 12 become 5, the first
  // 12, the second 12, with indices 0, 1, 2.
  std::stable_sort(made.begin(), made.end(),
                   [](const ListItem* a, const ListItem* b) { return a->recordNumber < b->recordNumber; });
  int32_t cursorRow = 0;
  for (uint64_t i = 0; i < made.GetCount(); ++i) {
    made[i]->index = static_cast<int32_t>(i);
    // A rowIndex that matches no row, such as the -1 passed on a tab change or 7 in a list of
    // five, leaves the cursor on row 0.
    if (made[i]->index == rowIndex) cursorRow = made[i]->index;
    AddItem(made[i]);
  }
  // An empty list leaves the cursor and scroll bar untouched here; on a tab change OnNotify hides
  // both.
  if (made.IsEmpty()) return;
  if (scrollBar_ != nullptr) {
    // The bar is set up again at its own current position, so a rebuild doesn't move it.
    const vmath::Vector3 at = scrollBar_->translation.current;
    SetupScrollBar(scrollBar_, at.x, at.y, kScrollBarLength, kScrollThumbMin);
  }
  SetCursorIndex(cursorRow, -1, false);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  MoveCursorItem(*this, cursor);
  ShowScrollArrow();
}

// Shown while rows remain below the window. With 14 visible rows out of 20, a topIndex of 0 gives
// 14 < 20 and shows the arrow; a topIndex of 6 gives 20 < 20 and hides it.
void BattleNote::ListMenu::ShowScrollArrow() { SetNoteShown(scrollArrow, topIndex + visibleRows < GetRowCount()); }

void BattleNote::ListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  RestoreNoteTabShoulder(*this);
  // Pictures are stepped for all rows in the list, not just those in the window. The cast relies
  // on BuildList adding nothing but ListItem rows.
  for (ui::ListMenuItem* row : rows) static_cast<ListItem*>(row)->UpdateImage(dt);
}

void BattleNote::ListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    sound::PlaySE(kSeNoteCursor);
    MoveCursorItem(*this, cursor);
    ShowScrollArrow();
    if (callback) callback();
    return;
  }
  if (kind != kNotifyTabChanged) return;
  sound::PlaySE(kSeNoteTab);
  sound::PlaySE(kSeNoteTabTurn);
  // The rows are rebuilt before the callback runs, because ShowRecord reads the cursor row and the
  // tab from the list.
  if (const TabItem* tab = GetCurrentTab()) BuildList(tab->categoryId, -1);
  ShowScrollArrow();
  // This local hides the list's member of the same name for the rest of the method.
  const bool rows = GetRowCount() > 0;
  if (rows) MoveCursorItem(*this, cursor);
  SetNoteShown(cursor, rows);
  if (!rows) SetNoteShown(scrollBar_, false);
  if (callback) callback();
}

// ---- The page ----

BattleNote::BattleNote(NoteMenu* notebook, int32_t selection)
    : NotePage(kMenuId, notebook), selection_(selection) {
  machine.states[kNoteSetup] = &StateSetup;
  machine.states[kNoteIn] = &StateIn;
  machine.states[kNoteMain] = &StateMain;
  machine.states[kNoteOut] = &StateOut;
  modelMachine.user = this;
  modelMachine.states[kModelLoad] = &StateLoadModel;
  modelMachine.states[kModelFadeIn] = &StateFadeIn;
  modelMachine.states[kModelView] = &StateView;
  modelMachine.states[kModelFadeOut] = &StateFadeOut;
  // The model machine also starts idle, with no function for that state, and waits there until a
  // selection gives it work.
  modelMachine.stack[0] = decltype(modelMachine)::Entry{kModelIdle, kModelIdle, 0};
  rotation_.Set(vmath::Quat::Identity());
}

BattleNote::~BattleNote() {
  // LoadResources writes the layout id.
  DetachLoadJobs();
  ReleaseAllCharas();
  // The list's callback holds a pointer to this page, so the list must not outlive it. The pointer
  // is still null when setup never got as far as making the list.
  delete list_;
  list_ = nullptr;
}

void BattleNote::Update(float dt) {
  machine.Update(dt);
  // While the page plays out, the model on screen stays as it is until the page goes.
  const int32_t state = machine.GetCurrentState();
  if (state != kNoteOut && state != kNoteFinished) modelMachine.Update(dt);
  // Runs in every page state, also while the page plays out, so that chara loads and deletions
  // keep moving.
  UpdateCharaEntries(dt);
}

void BattleNote::LoadResources() { RegisterPageLayout(kLayoutPath, kLayoutId); }

// Fails only without a UI manager or a layout instance. A missing item inside the layout is logged
// by Need and left null, and the page still opens.
bool BattleNote::CreatePageLayout() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return false;
  layout = ui->CreateLayout(kLayoutId, kLayoutGroupMask, true);
  if (layout == nullptr) return false;
  vrx::ui::Item* contents = Need(Need(layout->root, "note_base"), "page_contents");
  infos_ = Need(contents, "infos");
  vrx::ui::Item* picture = Need(Need(infos_, "monster_sprite"), "vertex_sprite");
  // The item is found by name only, so its type is checked before the cast; an item of another
  // type leaves vertexSprite_ null.
  vertexSprite_ = picture != nullptr && picture->GetTypeHash() == vrx::ui::kVertexSpriteTypeHash
                      ? static_cast<vrx::ui::VertexSprite*>(picture)
                      : nullptr;
  ApplyPictureMesh();
  return true;
}

void BattleNote::StateSetup(NotePage* page, float) {
  auto* self = static_cast<BattleNote*>(page);
  // Tried again every frame until the loading is done; nothing below may run earlier, since the
  // layout is registered by LoadResources.
  if (!self->IsLoaded()) return;
  // StateOut uses list_ and layout directly, and neither exists after a failure here, so the page
  // goes straight to finished.
  if (!self->CreatePageLayout()) {
    // No layout to show: the page has nothing to play out.
    self->machine.ChangeState(kNoteFinished);
    return;
  }
  // Comes before the first ShowRecord: the fill methods look the row copies up by name and skip
  // those they don't find.
  self->BuildRecordPanel();
  vrx::ui::Item* listRoot = self->Need(self->layout->root, "list_root", true);
  // list_ is still null while the constructor runs, and ShowRecord does nothing then, so the first
  // record is shown by the direct call below.
  self->list_ = new ListMenu(listRoot, LoadNoteMemory<MonsterNoteMemory>(MonsterNoteMemory::kRecord),
                             [self] { self->ShowRecord(); });
  self->list_->Open(kOpenNoHoverWhileHeld);
  self->ShowRecord();
  self->built_ = true;
  self->machine.ChangeState(kNoteIn);
}

void BattleNote::StateIn(NotePage* page, float) {
  auto* self = static_cast<BattleNote*>(page);
  // The clip is started on the first frame and checked only from the next one on.
  if (self->machine.GetFramesInState() == 0) {
    self->layout->PlayAnimationClip("note_in");
    return;
  }
  if (self->layout->IsAnimationClipPlaying("note_in")) return;
  // The main state is chosen before the open hook runs, so a wait is pushed with main already set
  // as the page's state.
  self->machine.ChangeState(kNoteMain);
  if (self->GetNotebook() != nullptr && self->GetNotebook()->RunOpenHook(NoteMenu::kHookBattle)) self->PushWait();
}

void BattleNote::StateMain(NotePage* page, float dt) {
  auto* self = static_cast<BattleNote*>(page);
  // A close hook that could not be waited for on a level of its own answers here.
  if (self->closeRule.IsPending()) {
    self->RunCloseRule(NoteMenu::kHookBattle);
    return;
  }
  // Comes before the close rule, so a cursor move made in this frame is part of the selection that
  // StateOut stores.
  self->list_->Update(dt);
  self->RunCloseRule(NoteMenu::kHookBattle);
}

void BattleNote::StateOut(NotePage* page, float) {
  auto* self = static_cast<BattleNote*>(page);
  if (self->machine.GetFramesInState() == 0) {
    sound::PlaySE(kSePageClosed);
    MonsterNoteMemory memory{};
    memory.valid = 1;
    const TabItem* tab = self->list_->GetCurrentTab();
    memory.category = tab != nullptr ? tab->categoryId : 0;
    const ListItem* row = self->list_->GetCursorRow();
    // The position in the sorted category is stored, not the record number. Recording more
    // monsters doesn't shift it, because unrecorded ones have rows too.
    memory.row = row != nullptr ? row->index : 0;
    StoreNoteMemory(MonsterNoteMemory::kRecord, memory);
    self->layout->PlayAnimationClip("note_out");
    return;
  }
  if (self->layout->IsAnimationClipPlaying("note_out")) return;
  self->machine.ChangeState(kNoteFinished);
}

void BattleNote::ShowRecord() {
  const ListItem* row = list_ != nullptr ? list_->GetCursorRow() : nullptr;
  const TabItem* tab = list_ != nullptr ? list_->GetCurrentTab() : nullptr;
  // With an empty list the panel, the model and the last category stay as they were.
  if (row == nullptr || tab == nullptr) return;
  const int32_t category = tab->categoryId;
  SelectModel(row->name, !row->unrecorded);
  FillRecord(row->name, !row->unrecorded);
  for (const char* name : {"base_parts", "page_contents"}) {
    FadeNoteAlpha(NoteFind(layout, name), kBattleContentsFadeFrom, 1.0f, kBattleContentsFade, vrx::kEasingLinear);
  }
  if (category != lastCategory_) {
    // Going from category 3 to 1 turns back, from 1 to 3 turns forward. Equal ids can't get here.
    // The first call compares with the initial 0, so opening on any other category plays a forward
    // turn.
    const bool back = static_cast<uint32_t>(lastCategory_) >= static_cast<uint32_t>(category);
    // A turn in the other direction first snaps the page turns, so it doesn't start on top of an
    // opposite one.
    if (back != lastTurnBack_) SnapPageTurns(layout);
    lastTurnBack_ = back;
    PlayPageTurn(layout, back);
  }
  lastRow_ = row->index;
  lastCategory_ = category;
}

void BattleNote::BuildRecordPanel() {
  LayRuledLines();
  BuildWeakElementItems();
  BuildBadStatusItems();
  BuildDropItems();
}

vrx::ui::Item* BattleNote::Need(vrx::ui::Item* parent, const char* name, bool anywhere) {
  // Below a missing item nothing more is logged: its own miss was.
  if (parent == nullptr) return nullptr;
  vrx::ui::Item* found = anywhere ? NoteFind(parent, name) : NoteChild(parent, name);
  if (found != nullptr) return found;
  // Names are compared by text and without their parent: if "template" is missing under two
  // containers, only the first miss is logged.
  for (const char* logged : missingLogged_) {
    if (std::strcmp(logged, name) == 0) return nullptr;
  }
  // Only the pointer is kept, so callers must pass names that outlive the page, as string literals
  // do.
  missingLogged_.Add(name);
  VRX_LOG(3, kMessageLayoutItemMissing, name);
  return nullptr;
}

}  // namespace tenvo::notemenu
