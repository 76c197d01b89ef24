/*
 * Shows the notebook's books page by running a state machine through setup, in, main and out, with
 * a second small machine beside it that loads the page's picture. The row under the title list's
 * cursor decides which book is shown, while page_ and book_ remember what was drawn last. Up, down
 * and tab changes arrive through the list's callback, and left, right and confirm through
 * HandlePageInput; both ways end in ShowPage, which redraws the texts and restarts the picture
 * load. The selection is read from the play data in setup and written back when the page closes,
 * except in single mode.
 */
#include "notemenu/notemenu_books_note.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_tab_control.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::notemenu {
namespace {

constexpr int32_t kBooksRuledLines = 13;
constexpr float kBooksRuledLineStep = 48.0f;
constexpr float kBooksContentsFadeFrom = 0.5f;
constexpr float kBooksContentsFade = 0.2f;
constexpr float kBooksImageFade = 0.15f;
constexpr float kBooksCloseIconFade = 0.1f;
constexpr uint32_t kBooksKeyHelpNext = vrx::NameHash("TXT_KEY_HELP_NEXT");
constexpr uint32_t kBooksKeyHelpClose = vrx::NameHash("TXT_KEY_HELP_CLOSE");
// Page inputs: pad codes and the key bindings "menu_left" and "menu_right".
constexpr int32_t kBooksPadLeft = 262;
constexpr int32_t kBooksStickLeft = 284;
constexpr int32_t kBooksPadRight = 260;
constexpr int32_t kBooksStickRight = 282;
constexpr int32_t kBooksActionMenuLeft = 28;
constexpr int32_t kBooksActionMenuRight = 29;

// Null while there is no table manager. Callers ask again at each use and treat null as having no
// books.
const datatable::BooksTable* Books() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetBooksTable() : nullptr;
}

// Whether the title's item has been obtained; ids of 5000 or more are logged by the save data and
// count as not obtained.
bool IsObtained(const datatable::BooksTitle& title) {
  // Without save data nothing counts as obtained, so the normal page comes up with no tabs and no
  // titles.
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && save->IsItemObtained(title.item);
}

// Merges the three sources of one direction, so a bit is set when the pad, the stick or the key
// binding reports it. HandlePageInput then tests the repeat and pressed bits of the result.
uint8_t DirectionBits(int32_t pad, int32_t stick, int32_t action) {
  return static_cast<uint8_t>(ui::ReadPadCode(pad) | ui::ReadPadCode(stick) |
                              ui::ReadExtAction(action, ui::kExtKeysAndPad));
}

// The plugin is created only once the item is known to exist, so a layout without that item
// allocates nothing.
void AttachCursorMotion(vrx::ui::Item* item, int32_t mode) {
  if (item != nullptr) item->AddPlugin(new ui::plugin::CursorMotion(mode));
}

}  // namespace

// ---- Tabs and titles ----

BooksNote::TabItem::TabItem(vrx::ui::Item* tabItem, uint16_t id, const char* name, const char* ruby)
    : NoteTabItem(tabItem), categoryId(id) {
  SetNoteShown(item, true);
  SetNoteText(NoteChild(item, "text"), name);
  SetNoteText(NoteChild(item, "ruby"), ruby);
}

// Keeps only the book id; the pages and texts are looked up in the table by that id whenever they
// are needed.
BooksNote::TitleItem::TitleItem(vrx::ui::Item* rowItem, const datatable::BooksTitle& row)
    : NoteListRow(rowItem), book(row.book) {
  SetNoteShown(item, true);
  flags |= kFlagNotSelectable;
  Refresh();
  SetNoteText(NoteChild(item, "text"), row.title);
}

// The cursor, tab items and row template must be found before the build calls at the end, which
// clone and place them. The page's list_ is still null while this runs, so a callback made from
// here would find no title in ShowPage and change nothing; StateSetup shows the first page itself.
BooksNote::TitleListMenu::TitleListMenu(vrx::ui::Item* titleRoot, bool singleMode, int32_t bookOfSingle,
                                        const BooksNoteMemory& memory, Callback onChanged)
    : single(singleMode), singleBook(bookOfSingle), callback(std::move(onChanged)) {
  cursor = NoteFind(titleRoot, "cursor");
  AttachCursorMotion(NoteChild(cursor, "sprite"), 0);
  tabRoot_ = NoteFind(titleRoot, "tab_root");
  buttonLeft = NoteFind(tabRoot_, "button_l");
  buttonRight = NoteFind(tabRoot_, "button_r");
  for (vrx::ui::Item* button : {buttonLeft, buttonRight}) {
    if (button == nullptr) continue;
    AttachCursorMotion(button, button == buttonLeft ? 5 : 6);
    button->AddPlugin(new ui::plugin::BlinkColor(1, false));
  }
  SetupList(titleRoot, kVisibleRows, kRowPitch);
  // Up and down only: left and right turn the pages.
  inputMode = kInputVerticalOnly;
  rowTemplate_ = NoteChild(titleRoot, "item_template");
  topMargin = 1;
  bottomMargin = 1;
  if (single) {
    BuildSingleTitle(singleBook);
    return;
  }
  // The remembered book's own category decides, else the category stored beside it.
  const datatable::BooksTable* books = Books();
  const datatable::BooksTitle* remembered = books != nullptr ? books->FindTitle(memory.book) : nullptr;
  BuildTabs(remembered != nullptr ? remembered->category : memory.category);
  // Uses the category of the tab that really became current. If the remembered category has no
  // obtained title left, that is another tab, the remembered book is not among its rows and the
  // cursor starts on the first one.
  if (const TabItem* tab = GetCurrentTab()) BuildTitles(tab->categoryId, memory.book);
}

BooksNote::TabItem* BooksNote::TitleListMenu::GetCurrentTab() const { return CurrentNoteTab<TabItem>(*this); }

void BooksNote::TitleListMenu::BuildTabs(int32_t categoryId) {
  const datatable::BooksTable* books = Books();
  if (books == nullptr) return;
  // The first function decides whether a category gets a tab, the second makes it. The test for an
  // obtained title has to match the filter in BuildTitles, or a tab could open on an empty list. A
  // negative result means there is no tab to place.
  const int32_t current = BuildNoteTabs<TabItem>(
      *this, tabRoot_, books->GetCategoryCount(), categoryId,
      [books](uint32_t c) {
        const uint16_t id = books->GetCategory(c).id;
        for (uint32_t t = 0; t < books->GetTitleCount(); ++t) {
          const datatable::BooksTitle& title = books->GetTitle(t);
          if (title.category == id && IsObtained(title)) return true;
        }
        return false;
      },
      [books](uint32_t c, vrx::ui::Item* copy) {
        const datatable::BooksCategory& category = books->GetCategory(c);
        return new TabItem(copy, category.id, category.name, category.ruby);
      });
  if (current >= 0) PlaceNoteTabs(*tabControll, current, tabRoot_, buttonLeft, buttonRight, inputEnabled);
}

void BooksNote::TitleListMenu::MoveCursorToRow() { MoveCursorItem(*this, cursor, kCursorOffset); }

void BooksNote::TitleListMenu::BuildTitles(int32_t categoryId, int32_t book) {
  ClearItems();
  const datatable::BooksTable* books = Books();
  if (books == nullptr) return;
  int32_t cursorRow = 0;
  for (uint32_t t = 0; t < books->GetTitleCount(); ++t) {
    const datatable::BooksTitle& title = books->GetTitle(t);
    if (title.category != categoryId || !IsObtained(title)) continue;
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
    if (copy == nullptr) continue;
    // The row count before AddItem is the index the new row will get: with two rows present, a
    // match becomes row 2. The check follows the failed clone's exit, so a title without a row
    // can't claim the cursor.
    if (title.book == book) cursorRow = GetRowCount();
    AddItem(new TitleItem(copy, title));
  }
  if (GetRowCount() == 0) return;
  SetCursorIndex(cursorRow, -1, false);
  // The rows are new, so only the one under the cursor is told about focus. ChangeBook, which
  // keeps its rows, has to unfocus the others as well.
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  MoveCursorToRow();
}

// An unknown book leaves the list empty. The page still opens then, but ShowPage finds no title
// and writes no texts.
void BooksNote::TitleListMenu::BuildSingleTitle(int32_t book) {
  ClearItems();
  const datatable::BooksTable* books = Books();
  const datatable::BooksTitle* title = books != nullptr ? books->FindTitle(book) : nullptr;
  if (title == nullptr) return;
  vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
  if (copy == nullptr) return;
  AddItem(new TitleItem(copy, *title));
  SetCursorIndex(0, -1, false);
  GetCursorItem()->OnFocus();
  MoveCursorToRow();
}

void BooksNote::TitleListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  if (GetRowCount() > 0) RestoreNoteTabShoulder(*this);
}

// A cursor move keeps the rows, while a tab change rebuilds them for the new category; passing -1
// as the book asks for the first row. Both then report page 1, so a title reached through the list
// opens at its beginning. Other notifications neither move the cursor item nor redraw the page.
void BooksNote::TitleListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    sound::PlaySE(kSeNoteCursor);
  } else if (kind == kNotifyTabChanged) {
    sound::PlaySE(kSeNoteTab);
    sound::PlaySE(kSeNoteTabTurn);
    if (const TabItem* tab = GetCurrentTab()) BuildTitles(tab->categoryId, -1);
  } else {
    return;
  }
  MoveCursorToRow();
  if (callback) callback(1);
}

// ---- The page ----

BooksNote::BooksNote(NoteMenu* notebook, int32_t book)
    : NotePage(kMenuId, notebook), single_(book != NoteMenu::kNoPage), singleBook_(book) {
  machine.states[kNoteSetup] = &StateSetup;
  machine.states[kNoteIn] = &StateIn;
  machine.states[kNoteMain] = &StateMain;
  machine.states[kNoteOut] = &StateOut;
  imageMachine_.user = this;
  imageMachine_.states[kImageLoad] = &StateLoadPageImage;
  // The picture machine starts idle because Update runs it from the first frame, before setup has
  // found image_. ShowPage is what sends it to kImageLoad.
  imageMachine_.stack[0] = decltype(imageMachine_)::Entry{kImageIdle, kImageIdle, 0};
}

BooksNote::~BooksNote() {
  // LoadResources writes the layout id.
  DetachLoadJobs();
  // The list's callback holds a bare pointer to this page, so the list must not outlive it.
  delete list_;
  list_ = nullptr;
  // The sprite drops its texture before the loader releases what it holds, so it is not left
  // showing a released picture.
  if (image_ != nullptr) image_->ClearTexture();
  imageLoader_.Release();
}

void BooksNote::LoadResources() { RegisterPageLayout(kLayoutPath, kLayoutId); }

void BooksNote::Update(float dt) {
  // The page's machine goes first, so a page chosen in this frame has its picture load begun by
  // the update below.
  machine.Update(dt);
  // The picture loads on in every state, Out too.
  imageMachine_.Update(dt);
}

int32_t BooksNote::CursorPageCount() const {
  const TitleItem* title = list_ != nullptr ? list_->GetCursorTitle() : nullptr;
  const datatable::BooksTable* books = Books();
  return title != nullptr && books != nullptr ? static_cast<int32_t>(books->GetPageCount(title->book)) : 0;
}

void BooksNote::StateSetup(NotePage* page, float) {
  auto* self = static_cast<BooksNote*>(page);
  // Setup is retried each frame until the resources are loaded. If the layout can't be created,
  // the page goes straight to finished, without the in and out clips and without a list.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr) {
    self->machine.ChangeState(kNoteFinished);
    return;
  }
  vrx::ui::Item* base = NoteChild(self->layout->root, "note_base");
  self->contents_ = NoteChild(base, "contents_root");
  self->image_ = NoteSprite(NoteChild(self->contents_, "image"));
  AddRuledLines(NoteFind(self->layout, "base_lines"), kBooksRuledLines, kBooksRuledLineStep);
  self->closeIcon_ = NoteFind(self->layout, "key_help_close_icon");
  vrx::ui::Item* titleRoot = NoteFind(self->layout, "title_root");
  const BooksNoteMemory memory = LoadNoteMemory<BooksNoteMemory>(BooksNoteMemory::kRecord);
  self->list_ = new TitleListMenu(titleRoot, self->single_, self->singleBook_, memory,
                                  [self](uint32_t shown) { self->ShowPage(static_cast<int32_t>(shown)); });
  self->list_->Open(0);
  // A stored page of 0 becomes 1; ShowPage limits the upper end to the book's page count.
  const int32_t first = self->single_ ? 1 : std::max<int32_t>(memory.page, 1);
  // book_ is set before the first ShowPage so that the title does not look like a change of book.
  // Otherwise opening the page would fade the contents and could play a page turn.
  if (const TitleItem* title = self->list_->GetCursorTitle()) self->book_ = title->book;
  self->ShowPage(first);
  // Single mode only hides the list. It must still exist, since ShowPage and CursorPageCount take
  // the book from its cursor row.
  SetNoteShown(titleRoot, !self->single_);
  self->machine.ChangeState(kNoteIn);
}

void BooksNote::StateIn(NotePage* page, float) {
  auto* self = static_cast<BooksNote*>(page);
  const char* clip = self->single_ ? "note_in_single" : "note_in";
  // The clip is started on the state's first frame and polled only from the next one on; StateOut
  // works the same way.
  if (self->machine.GetFramesInState() == 0) {
    self->layout->PlayAnimationClip(clip);
    self->layout->PlayAnimationClip("lr_arrow");
    SetNoteShown(self->closeIcon_, self->single_);
    return;
  }
  if (self->layout->IsAnimationClipPlaying(clip)) return;
  self->machine.ChangeState(kNoteMain);
  if (self->GetNotebook() != nullptr && self->GetNotebook()->RunOpenHook(NoteMenu::kHookBooks)) self->PushWait();
}

void BooksNote::StateMain(NotePage* page, float dt) {
  auto* self = static_cast<BooksNote*>(page);
  // While a close is pending the list and the page input are both skipped, so the selection can't
  // change under it.
  if (self->closeRule.IsPending()) {
    self->RunCloseRule(NoteMenu::kHookBooks, false);
    return;
  }
  // The list comes first: if it moves to another title, its callback has already updated page_
  // when HandlePageInput compares against it.
  self->list_->Update(dt);
  self->HandlePageInput();
}

void BooksNote::StateOut(NotePage* page, float) {
  auto* self = static_cast<BooksNote*>(page);
  const char* clip = self->single_ ? "note_out_single" : "note_out";
  if (self->machine.GetFramesInState() == 0) {
    sound::PlaySE(kSePageClosed);
    // Single mode stores nothing, so reading a book from its item leaves the normal page's
    // remembered selection alone.
    if (self->single_) {
      FadeNoteAlpha(self->closeIcon_, -1.0f, 0.0f, kBooksCloseIconFade, vrx::kEasingLinear);
    } else {
      BooksNoteMemory memory{};
      // The record keeps a byte of the page.
      memory.page = static_cast<uint8_t>(std::clamp(self->page_, 0, 255));
      const TabItem* tab = self->list_->GetCurrentTab();
      memory.category = tab != nullptr ? static_cast<uint8_t>(tab->categoryId) : 0;
      const TitleItem* title = self->list_->GetCursorTitle();
      memory.book = title != nullptr ? title->book : 0;
      StoreNoteMemory(BooksNoteMemory::kRecord, memory);
    }
    self->layout->PlayAnimationClip(clip);
    return;
  }
  if (self->layout->IsAnimationClipPlaying(clip)) return;
  self->machine.ChangeState(kNoteFinished);
}

void BooksNote::ShowPage(int32_t n) {
  const TitleItem* title = list_ != nullptr ? list_->GetCursorTitle() : nullptr;
  const datatable::BooksTable* books = Books();
  if (title == nullptr || books == nullptr) return;
  const auto count = static_cast<int32_t>(books->GetPageCount(title->book));
  // The lower bound is applied last, so a book with no pages gives page 1: n = 5 and count = 0
  // yield 0, then 1. std::clamp would not do here, as its result is undefined when the upper bound
  // is below the lower.
  page_ = std::max(std::min(n, count), 1);
  // Entered afresh even while a load of the last page runs: its first frame asks for the picture.
  imageMachine_.Reset(kImageLoad);
  // Here book_ is still the book shown before. PlayBookTurn compares it with the new one, so the
  // assignment below must stay after this block.
  if (title->book != book_) {
    FadeNoteAlpha(contents_, kBooksContentsFadeFrom, 1.0f, kBooksContentsFade, vrx::kEasingLinear);
    PlayBookTurn(title->book);
  }
  book_ = title->book;
  if (GetNotebook() != nullptr) GetNotebook()->AddShownBook(book_);
  const datatable::BooksTitle* row = books->FindTitle(book_);
  const datatable::BooksText* text = books->FindText(book_, page_);
  if (text == nullptr) {
    // A gap in the book's pages shows an empty page; told once per page.
    const uint32_t key = static_cast<uint32_t>(book_) << 16 | static_cast<uint32_t>(page_ & 0xFFFF);
    bool logged = false;
    for (uint32_t done : missingLogged_) logged = logged || done == key;
    if (!logged) {
      missingLogged_.Add(key);
      VRX_LOG(3, kMessageBooksPageMissing, book_, page_);
    }
  }
  SetNoteText(NoteFind(contents_, "title_text"), row != nullptr ? row->title : "");
  SetNoteNumber(NoteFind(contents_, "current_num"), page_);
  SetNoteNumber(NoteFind(contents_, "max_num"), count);
  SetNoteText(NoteFind(contents_, "contents_text"), text != nullptr ? text->text : "");
  // The arrows describe this book only: page 1 of 3 shows just the right one, page 3 of 3 just the
  // left, even where a further step would lead to another title.
  SetNoteShown(NoteFind(layout, "l_arrow"), page_ >= 2);
  SetNoteShown(NoteFind(layout, "r_arrow"), page_ < count);
  // The help text follows what confirm does in single mode, the only mode in which StateIn shows
  // this icon: next page, or close on the last one.
  SetNoteKeyText(NoteChild(closeIcon_, "text"), page_ < count ? kBooksKeyHelpNext : kBooksKeyHelpClose);
}

// Works out a wanted page p first and acts on it at the end. Confirm is read before cancel and the
// directions; past either end of the book the normal page moves to another title, while single
// mode stays inside its book.
void BooksNote::HandlePageInput() {
  int32_t p = page_;
  const int32_t count = CursorPageCount();
  bool turned = false;
  if (IsNoteConfirmPressed()) {
    if (p < count) {
      ++p;
      turned = true;
    } else if (single_) {
      RunCloseRule(NoteMenu::kHookBooks, true);
      return;
    } else {
      ChangeBook(+1, true);
      return;
    }
  }
  // Cancel wins over a confirm of the same frame: p was only a local value, so that page turn is
  // dropped.
  if (IsNoteCancelPressed()) {
    RunCloseRule(NoteMenu::kHookBooks, true);
    return;
  }
  const uint8_t left = DirectionBits(kBooksPadLeft, kBooksStickLeft, kBooksActionMenuLeft);
  const uint8_t right = DirectionBits(kBooksPadRight, kBooksStickRight, kBooksActionMenuRight);
  // A frame moves at most one page: a page turned by confirm reads no direction.
  if (!turned) {
    if ((left & ui::kKeyRepeat) != 0) {
      --p;
    } else if ((right & ui::kKeyRepeat) != 0) {
      ++p;
    }
  }
  if (p == page_ || list_->GetCursorTitle() == nullptr) return;
  // Page 0 means one step before the book. The repeat bit brought us here; the pressed bit tells
  // ChangeBook whether this is a fresh press, which may wrap around the list.
  if (!single_ && p == 0) {
    ChangeBook(-1, (left & ui::kKeyPressed) != 0);
    return;
  }
  if (!single_ && p > count) {
    ChangeBook(+1, (right & ui::kKeyPressed) != 0);
    return;
  }
  // Reached with p out of range only in single mode. Left on page 1 gives p = 0, which returns to
  // 1: no sound plays, and the picture is not requested again because its name is unchanged.
  p = std::max(std::min(p, count), 1);
  if (p != page_) sound::PlaySE(kSeNoteCursor);
  ShowPage(p);
}

void BooksNote::ChangeBook(int32_t direction, bool pressed) {
  const int32_t n = list_->GetRowCount();
  if (n < 3) return;
  int32_t cursor = list_->cursorIndex;
  // A held direction stops at the first or last title; only a fresh press goes round.
  if (!pressed && ((direction < 0 && cursor == 0) || (direction > 0 && cursor == n - 1))) return;
  // Adding n keeps the dividend from going negative, since % keeps the sign in C++. With five
  // titles, back from 0 gives (0 - 1 + 5) % 5 = 4, and forward from 4 gives 10 % 5 = 0.
  cursor = (cursor + direction + n) % n;
  int32_t page = 1;
  // Going back continues at the end of the previous book, so its page count is read from the
  // target row before the cursor moves.
  if (direction < 0) {
    const auto* title = static_cast<const TitleItem*>(list_->rows[static_cast<uint64_t>(cursor)]);
    const datatable::BooksTable* books = Books();
    page = books != nullptr ? static_cast<int32_t>(books->GetPageCount(title->book)) : 1;
  }
  list_->SetCursorIndex(cursor, -1, true);
  for (int32_t i = 0; i < n; ++i) {
    ui::ListMenuItem* row = list_->rows[static_cast<uint64_t>(i)];
    if (i == cursor) {
      row->OnFocus();
    } else {
      row->OnUnfocus();
    }
  }
  list_->MoveCursorToRow();
  sound::PlaySE(kSeNoteCursor);
  // Must come after SetCursorIndex, because ShowPage takes the title from the cursor.
  ShowPage(page);
}

// Expects book_ to hold the old book still. The rows of one list share a category, so in practice
// the turn plays when a tab change brings in a book of another one.
void BooksNote::PlayBookTurn(int32_t newBook) {
  const datatable::BooksTable* books = Books();
  const datatable::BooksTitle* current = books != nullptr ? books->FindTitle(book_) : nullptr;
  const datatable::BooksTitle* next = books != nullptr ? books->FindTitle(newBook) : nullptr;
  // A change of title inside one category only fades the contents.
  if (current == nullptr || next == nullptr || current->category == next->category) return;
  // The direction comes from the book ids, not from the key pressed: from book 20 to book 8 turns
  // back. Turns still running the other way are snapped first, and only when the direction
  // changes.
  const bool back = newBook <= book_;
  if (back != lastTurnBack_) SnapPageTurns(layout);
  lastTurnBack_ = back;
  PlayPageTurn(layout, back);
}

void BooksNote::StateLoadPageImage(BooksNote* self, float) {
  if (self->imageMachine_.GetFramesInState() == 0) {
    const datatable::BooksTable* books = Books();
    const datatable::BooksText* text = books != nullptr ? books->FindText(self->book_, self->page_) : nullptr;
    // A missing text row, a null picture and an empty name all fall back to kNoPicture, so the
    // loader is given a real name in each case.
    const char* name = text != nullptr && text->picture != nullptr && text->picture[0] != '\0' ? text->picture : kNoPicture;
    // The picture asked last stays as it is.
    if (std::strcmp(name, self->imageLoader_.GetName()) != 0) self->imageLoader_.Request(self->image_, name);
  }
  // Polled from the first frame on, also when no new request was made. The machine goes idle once
  // the loader reports that it is done, and until then a new ShowPage may restart it.
  if (!self->imageLoader_.Poll(self->image_, kBooksImageFade)) return;
  self->imageMachine_.ChangeState(kImageIdle);
}

}  // namespace tenvo::notemenu
