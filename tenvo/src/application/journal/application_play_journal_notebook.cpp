/*
 * Keeps copies of the play data a notebook can change and writes a line for each difference found
 * on the next call. Step does this while a notebook is open and once more in the frame it is gone,
 * then stops reading until another opens. The first frame of a notebook only fills the copies, so
 * the comparisons that follow start from the data as it stood at the opening. The cooking and
 * books pages are read from the open menu itself.
 */
#include "application/journal/application_play_journal_notebook.h"

#include <cstring>

#include "achievement/achievement_manager.h"
#include "application/journal/application_play_journal.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "notemenu/notemenu_books_note.h"
#include "notemenu/notemenu_cook_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "notemenu/notemenu_note_page.h"
#include "savedata/savedata_manager.h"

namespace tenvo {

void NotebookJournal::Step(PlayJournal& journal, const fieldmap::Manager& field) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const bool open = field.noteMenu != nullptr;
  // True for a single call, since open_ is updated just below. It lets a change made in the
  // notebook's last frame still be written.
  const bool closing = open_ && !open;
  // The frame a notebook opens takes the data as it stands; nothing is read while none is up.
  const bool quiet = open && !open_;
  open_ = open;
  if (save == nullptr || (!open && !closing)) {
    book_ = page_ = -1;
    return;
  }

  static constexpr const char* kPages[kPageRecords] = {"main", "monsters", "cooking", "books"};
  for (uint32_t i = 0; i < kPageRecords; ++i) {
    const savedata::NotePageRecord* record = save->GetNotePageRecord(i);
    if (record == nullptr) continue;
    if (!quiet && std::memcmp(record, &records_[i], sizeof *record) != 0) {
      journal.Write("note page record: %s %u %d", kPages[i], static_cast<unsigned>(record->category),
                    static_cast<int>(record->id));
    }
    records_[i] = *record;
  }

  // The cookbook's dishes only: a failure dish is marked made as well, but is no dish of its own.
  const datatable::NoteMenuTable* table = notemenu::GetNoteTable();
  for (uint32_t id = 0; id < savedata::kItemRecordCount; ++id) {
    // Item 130, for example, is bit 2 of word 2.
    uint64_t& word = firstCooked_[id / 64];
    const uint64_t bit = uint64_t{1} << (id % 64);
    const bool cooked = save->IsItemFirstCookDone(id);
    if (cooked && (word & bit) == 0 && !quiet && table != nullptr && table->FindCookItem(static_cast<int32_t>(id)) != nullptr) {
      journal.Write("dish cooked: %u first", static_cast<unsigned>(id));
    }
    // The bit follows the flag both ways, so a flag that was cleared, as by a load, can be
    // reported again when it rises.
    word = cooked ? word | bit : word & ~bit;
  }

  int32_t works[kCookWorkCount] = {};
  for (uint32_t i = 0; i < kCookWorkCount; ++i) works[i] = achievement::ReadWork(static_cast<int32_t>(kFirstCookWork + i));
  if (!quiet && std::memcmp(works, works_, sizeof works) != 0) {
    journal.Write("cooking works: %d %d %d %d", works[0], works[1], works[2], works[3]);
  }
  std::memcpy(works_, works, sizeof works);

  const notemenu::BooksNote* books = nullptr;
  const notemenu::CookNote* cook = nullptr;
  // Testing `open` in the condition keeps the closing frame, where noteMenu is null, from
  // dereferencing it.
  for (uint64_t i = 0; open && i < field.noteMenu->GetChildren().GetCount(); ++i) {
    const menu::MenuBase* child = field.noteMenu->GetChildren()[i];
    if (child->GetMenuId() == notemenu::BooksNote::kMenuId) books = static_cast<const notemenu::BooksNote*>(child);
    if (child->GetMenuId() == notemenu::NoteMenu::kPageCook) cook = static_cast<const notemenu::CookNote*>(child);
  }
  // Where the cooking page opens: its tab and the dish under the cursor once it first takes input.
  if (cook == nullptr) {
    // With the page gone the mark is dropped, so the next cooking page writes its opening position
    // again.
    cookShown_ = false;
  } else if (!cookShown_ && cook->GetState() == notemenu::CookNote::kStateMain && cook->GetList() != nullptr) {
    cookShown_ = true;
    const notemenu::CookNote::TabItem* tab = cook->GetList()->GetCurrentTab();
    const notemenu::CookNote::ListItem* row = cook->GetList()->GetCursorRow();
    journal.Write("cooking page opened on: %d %d", tab != nullptr ? tab->categoryId : -1,
                  row != nullptr ? static_cast<int>(row->dishId) : 0);
  }
  const notemenu::BooksNote::TitleItem* title =
      books != nullptr && books->GetList() != nullptr ? books->GetList()->GetCursorTitle() : nullptr;
  const int32_t count = title != nullptr ? books->CursorPageCount() : 0;
  if (count <= 0) {
    // No title under the cursor, or one without pages, forgets the last place, so returning to the
    // same page writes it again.
    book_ = page_ = -1;
    return;
  }
  if (title->book != book_ || books->GetPage() != page_) {
    book_ = title->book;
    page_ = books->GetPage();
    journal.Write("book page: %d %d/%d", book_, page_, count);
  }
}

}  // namespace tenvo
