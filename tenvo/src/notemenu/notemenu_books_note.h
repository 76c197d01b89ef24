// The notebook's books page: a reader of the books and newspapers obtained, their titles under
// category tabs and the current page of the current title with its text, picture, page counter
// and arrows. In single mode (a book read from its item) only that title shows; confirm leafs
// forward and closes the page after the last page.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "notemenu/notemenu_note_page.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::datatable {
struct BooksTitle;
}

namespace tenvo::notemenu {

// The books page's remembered selection: page record 3 of the play data.
struct BooksNoteMemory {
  static constexpr uint32_t kRecord = 3;
  uint8_t page;
  uint8_t category;
  uint8_t reserved[2];
  int32_t book;
};
static_assert(sizeof(BooksNoteMemory) == 8);

class BooksNote : public NotePage {
 public:
  static constexpr int32_t kMenuId = NoteMenu::kPageBooks;
  static constexpr int32_t kLayoutId = 57;
  static constexpr char kLayoutPath[] = "layout/note_books.lay";
  static constexpr char kNoPicture[] = "newspaper00";
  static constexpr int32_t kVisibleRows = 15;
  static constexpr float kRowPitch = 55.0f;
  // The cursor item sits this far below its row.
  static constexpr float kCursorOffset = 83.0f;
  // The title list's input mode: the vertical directions of the menu keys and the stick.
  static constexpr int32_t kInputVerticalOnly = 4;
  enum ImageState : int32_t { kImageIdle = 0, kImageLoad = 1 };

  class TabItem : public NoteTabItem {
   public:
    TabItem(vrx::ui::Item* tabItem, uint16_t id, const char* name, const char* ruby);
    uint16_t categoryId;
  };

  class TitleItem : public NoteListRow {
   public:
    TitleItem(vrx::ui::Item* rowItem, const datatable::BooksTitle& row);
    int32_t book;
  };

  // The title list on "title_root" with its category strip.
  class TitleListMenu : public ui::ListMenuBase {
   public:
    using Callback = std::function<void(uint32_t page)>;
    TitleListMenu(vrx::ui::Item* titleRoot, bool single, int32_t singleBook, const BooksNoteMemory& memory,
                  Callback onChanged);
    void Update(float dt) override;
    void OnNotify(int32_t kind) override;
    // The tabs of the categories with an obtained title; the tab of `categoryId` (else the first)
    // current.
    void BuildTabs(int32_t categoryId);
    // The category's obtained titles in table order; the row of `book` (else the first) under the
    // cursor.
    void BuildTitles(int32_t categoryId, int32_t book);
    // The one title row of the book, obtained or not.
    void BuildSingleTitle(int32_t book);
    TabItem* GetCurrentTab() const;
    TitleItem* GetCursorTitle() const { return static_cast<TitleItem*>(GetCursorItem()); }
    void MoveCursorToRow();

    vrx::ui::Item* cursor = nullptr;
    vrx::ui::Item* buttonLeft = nullptr;
    vrx::ui::Item* buttonRight = nullptr;
    bool single;
    int32_t singleBook;
    Callback callback;

   private:
    vrx::ui::Item* tabRoot_ = nullptr;
    vrx::ui::Item* rowTemplate_ = nullptr;
  };

  // `book`: -1 the normal page, any other value single mode on that book.
  BooksNote(NoteMenu* notebook, int32_t book);
  ~BooksNote() override;

  void Update(float dt) override;
  void LoadResources() override;

  // The title under the cursor at page `n` (clamped to its pages): texts, counter, arrows, the
  // key help, its picture, the contents' fade and a page turn on a change of category.
  void ShowPage(int32_t n);
  void HandlePageInput();
  // To the next (+1) or previous (-1) title: forward at its first page, back at its last; not
  // with fewer than three titles, and without wrapping on a repeat.
  void ChangeBook(int32_t direction, bool pressed);
  void PlayBookTurn(int32_t newBook);

  TitleListMenu* GetList() const { return list_; }
  int32_t GetPage() const { return page_; }
  int32_t GetBook() const { return book_; }
  // The page count of the title under the cursor; 0 without one.
  int32_t CursorPageCount() const;
  bool IsSingle() const { return single_; }
  vrx::ui::Sprite* GetImage() const { return image_; }
  const NoteImageLoader& GetImageLoader() const { return imageLoader_; }

 protected:
  bool IsBuilt() const override { return list_ != nullptr; }

 private:
  static void StateSetup(NotePage* page, float dt);
  static void StateIn(NotePage* page, float dt);
  static void StateMain(NotePage* page, float dt);
  static void StateOut(NotePage* page, float dt);
  static void StateLoadPageImage(BooksNote* self, float dt);

  TitleListMenu* list_ = nullptr;  // owned
  vrx::StateMachine<BooksNote, 2> imageMachine_;
  vrx::ui::Sprite* image_ = nullptr;
  NoteImageLoader imageLoader_;
  int32_t page_ = 1;
  int32_t book_ = 0;
  bool lastTurnBack_ = false;
  bool single_;
  int32_t singleBook_;
  vrx::ui::Item* closeIcon_ = nullptr;
  vrx::ui::Item* contents_ = nullptr;
  // The (book << 16 | page) of the missing text rows logged.
  vrx::Array<uint32_t> missingLogged_;
};

inline constexpr char kMessageBooksPageMissing[] = "BooksNote: no text for book %d page %d";

}  // namespace tenvo::notemenu
