// The notebook and help tables: help titles and pages ("table/t_help.tbl", holder 43), the
// notebook's pages ("table/t_notemenu.tbl", holder 38) and the books that can be read page by page
// ("table/t_books.tbl", holder 44). The tips table has its own file (datatable_tips.h).
#pragma once

#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

struct HelpTitle {
  uint16_t id;
  uint16_t readFlag;  // scenario flag: the entry has been read
  int32_t sortKey;
  const char* title;
  uint8_t category;  // the entry's group in the notebook
  uint8_t padding17[7];
};
static_assert(sizeof(HelpTitle) == 24);

// One page of a help entry; kind 0 normal, 1 picture list, 2 controller.
struct HelpPage {
  uint16_t id;
  uint8_t kind;
  uint8_t page;  // 1-based
  uint32_t padding4;
  const char* image;
  const char* text;
  const char* subText;
};
static_assert(sizeof(HelpPage) == 32);

// A row of a picture-list page.
struct HelpIconList {
  static constexpr uint32_t kFlagATBonus = 0x1;  // the picture is an AT-bonus picture
  uint16_t id;
  uint8_t page;
  uint8_t padding3;
  int32_t picture;
  const char* text1;
  float text2X;
  uint32_t padding20;
  const char* text2;
  float text3X;
  uint32_t padding36;
  const char* text3;
  uint32_t flags;
  uint32_t padding52;
};
static_assert(sizeof(HelpIconList) == 56);

// A slot (0-21) of a controller page.
struct HelpController {
  uint16_t id;
  uint8_t page;
  uint8_t slot;
  uint32_t padding4;
  const char* text;
};
static_assert(sizeof(HelpController) == 16);

// A picture drawn over a page's picture: kind 0 a text, 1 a copy of the held-item template, 2 the
// same copy dimmed.
struct HelpOverlayIcon {
  uint16_t id;
  uint8_t page;
  uint8_t padding3[5];
  const char* text;
  float x;
  float y;
  uint8_t fontSize;
  uint8_t padding25[3];
  float scale;
  uint8_t kind;
  uint8_t padding33[7];
};
static_assert(sizeof(HelpOverlayIcon) == 40);

struct RealTimeHelpTableData {
  int32_t key;
  uint32_t shownFlag;  // scenario flag: the help has been shown
  const char* text;
};

class HelpTable : public SectionedTable {
 public:
  enum Slot : uint32_t {
    kHelpTitle,
    kHelpPage,
    kHelpIconList,
    kHelpController,
    kHelpOverlayIcon,
    kRealTimeHelp,
    kSlotCount,
  };
  HelpTable(void* image, uint64_t size);

  // The first title row of the id; null when none.
  const HelpTitle* FindTitle(uint32_t id) const;
  // The first page row of the id and page; null when none.
  const HelpPage* FindPage(uint32_t id, uint32_t page) const;
  // The highest page number among the id's page rows, 0 when it has none. Ids compare as their
  // low 16 bits.
  uint32_t GetPageCount(uint32_t id) const;
  // The first realtime-help row of the key; null when none.
  const RealTimeHelpTableData* FindRealTimeHelp(int32_t key) const;
};

// A category tab of a notebook page: its id, the tab's name and its reading.
struct NoteTabCategory {
  uint8_t id;
  uint8_t padding1[7];
  const char* name;
  const char* ruby;
};
static_assert(sizeof(NoteTabCategory) == 24);
// The main note's tabs: category 0 is the top page, the others list the quests of that notebook
// category.
using NoteMainCategory = NoteTabCategory;

// The bracer badge shown (0 or 1) while the flag is set; the last row with its flag set wins.
struct NoteMainBadge {
  uint8_t badge;
  uint8_t padding1;
  uint16_t flag;
};
static_assert(sizeof(NoteMainBadge) == 4);

// A text of the main note's top page gated by a scenario flag (0: none): the affiliation (the last
// row whose flag is set) and the history lines (every row whose flag is set).
struct NoteMainFlaggedText {
  const char* text;
  uint16_t flag;
  uint8_t padding10[6];
};
static_assert(sizeof(NoteMainFlaggedText) == 16);
using NoteMainAffiliation = NoteMainFlaggedText;
using NoteMainHistory = NoteMainFlaggedText;

// A tab of the monster page: a category of monsters.
using NoteBattleCategory = NoteTabCategory;

struct NoteMonsRecordData {
  // Never listed on the monster page.
  static constexpr uint32_t kFlagUnlisted = 0x1;
  const char* name;
  int32_t recordNumber;
  // The monster's entry in the play data's notebook (below 1024 when it has one).
  uint32_t notebookIndex;
  uint16_t category;  // the NoteBattleCategory id of its tab
  uint8_t padding18[6];
  uint32_t flags;  // 'A' 0x1
  uint32_t flagsHigh;
  const char* string32;
};

// A tab of the cooking page: a category of dishes (0 the cookbook's summary), its name on the
// summary, and the tab's text and reading.
struct NoteCookCategory {
  uint8_t id;
  uint8_t padding1[7];
  const char* name;
  const char* tabText;
  const char* tabRuby;
};
static_assert(sizeof(NoteCookCategory) == 32);

// A row of "NoteCookChara": a character who cooks.
struct NoteCookChara {
  uint16_t chrId;
};

// A row of "NoteCookItem": a dish, its failure dish and the specialty dish its specialty cooks
// make (0 none), its picture, the status change (kind and value, battle::Status::Apply) its first
// cooking gives the party, the text of that effect, and each cook's aptitude for it (one byte per
// NoteCookChara row: 0 normal, 1 skilled, 2 specialty).
struct NoteCookItem {
  // Category 3: a dish only its specialty cooks make.
  static constexpr uint8_t kSpecialtyOnly = 3;
  uint8_t category;
  uint8_t padding1[3];
  int32_t dishItemId;
  int32_t failureItemId;
  int32_t specialtyItemId;
  const char* image;
  uint16_t bonusKind;
  uint16_t reserved26;
  uint32_t bonusValue;
  const char* firstCookText;
  const uint8_t* aptitudes;
  uint32_t aptitudeCount;
  uint32_t padding52;
  // The aptitude of the cook at `index`; 0 (normal) beyond the list.
  uint8_t GetAptitude(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < aptitudeCount && aptitudes != nullptr ? aptitudes[index] : 0;
  }
};
static_assert(sizeof(NoteCookItem) == 56);

// A row of "NoteCookBonusChara": a character whom a dish's bonus reaches.
struct NoteCookBonusChara {
  uint16_t chrId;
};

// A row of "NoteCookRecipe": a dish and its eight ingredient pairs {item, count}; the pairs in use
// come first, a count of 0 ends them.
struct NoteCookRecipe {
  static constexpr uint32_t kIngredientCount = 8;
  struct Ingredient {
    uint32_t itemId;
    uint8_t count;
    uint8_t padding5[3];
  };
  int32_t recipeItemId;
  Ingredient ingredients[kIngredientCount];
};
static_assert(sizeof(NoteCookRecipe) == 68);

// A tab of the help note: its category, the tab's text and reading, and the list's heading.
struct NoteHelpCategory {
  uint8_t id;
  uint8_t padding1[7];
  const char* tabText;
  const char* tabRuby;
  const char* heading;
};
static_assert(sizeof(NoteHelpCategory) == 32);

class NoteMenuTable : public SectionedTable {
 public:
  enum Slot : uint32_t {
    kMainCategory,
    kMainBadge,
    kMainAffiliation,
    kMainHistory,
    kBattleCategory,
    kMonsRecord,
    kCookCategory,
    kCookChara,
    kCookItem,
    kCookRecipe,
    kCookBonusChara,
    kHelpCategory,
    kSlotCount,
  };
  NoteMenuTable(void* image, uint64_t size);

  // The first recipe row of the item, or null.
  const NoteCookRecipe* FindCookRecipe(int32_t itemId) const {
    return reinterpret_cast<const NoteCookRecipe*>(
        FindRowByLeadingKey(GetSlot(kCookRecipe), sizeof(int32_t), static_cast<uint32_t>(itemId)));
  }
  uint32_t GetCookItemCount() const { return GetSlotRowCount(kCookItem); }
  // The bonus characters' rows; none when the rows are too short to hold a chr id.
  uint32_t GetCookBonusCharaCount() const {
    return GetRowSize(GetSlot(kCookBonusChara)) >= sizeof(NoteCookBonusChara) ? GetSlotRowCount(kCookBonusChara) : 0;
  }
  const NoteCookBonusChara& GetCookBonusChara(uint32_t index) const {
    return SlotRow<NoteCookBonusChara>(kCookBonusChara, index);
  }
  const NoteCookItem& GetCookItem(uint32_t index) const { return SlotRow<NoteCookItem>(kCookItem, index); }
  // The first cooking row of the dish, or null.
  const NoteCookItem* FindCookItem(int32_t dishId) const {
    for (uint32_t i = 0; i < GetCookItemCount(); ++i) {
      if (GetCookItem(i).dishItemId == dishId) return &GetCookItem(i);
    }
    return nullptr;
  }
  uint32_t GetCookCategoryCount() const { return GetSlotRowCount(kCookCategory); }
  const NoteCookCategory& GetCookCategory(uint32_t index) const {
    return SlotRow<NoteCookCategory>(kCookCategory, index);
  }
  // The cooks' rows; none when the rows are too short to hold a chr id.
  uint32_t GetCookCharaCount() const {
    return GetRowSize(GetSlot(kCookChara)) >= sizeof(NoteCookChara) ? GetSlotRowCount(kCookChara) : 0;
  }
  const NoteCookChara& GetCookChara(uint32_t index) const { return SlotRow<NoteCookChara>(kCookChara, index); }
  uint32_t GetHelpCategoryCount() const { return GetSlotRowCount(kHelpCategory); }
  const NoteHelpCategory& GetHelpCategory(uint32_t index) const {
    return SlotRow<NoteHelpCategory>(kHelpCategory, index);
  }
  uint32_t GetMainCategoryCount() const { return GetSlotRowCount(kMainCategory); }
  const NoteMainCategory& GetMainCategory(uint32_t index) const {
    return SlotRow<NoteMainCategory>(kMainCategory, index);
  }
  uint32_t GetMainBadgeCount() const { return GetSlotRowCount(kMainBadge); }
  const NoteMainBadge& GetMainBadge(uint32_t index) const { return SlotRow<NoteMainBadge>(kMainBadge, index); }
  uint32_t GetMainAffiliationCount() const { return GetSlotRowCount(kMainAffiliation); }
  const NoteMainAffiliation& GetMainAffiliation(uint32_t index) const {
    return SlotRow<NoteMainAffiliation>(kMainAffiliation, index);
  }
  uint32_t GetMainHistoryCount() const { return GetSlotRowCount(kMainHistory); }
  const NoteMainHistory& GetMainHistory(uint32_t index) const { return SlotRow<NoteMainHistory>(kMainHistory, index); }
  uint32_t GetBattleCategoryCount() const { return GetSlotRowCount(kBattleCategory); }
  const NoteBattleCategory& GetBattleCategory(uint32_t index) const {
    return SlotRow<NoteBattleCategory>(kBattleCategory, index);
  }
  uint32_t GetMonsRecordCount() const { return GetSlotRowCount(kMonsRecord); }
  const NoteMonsRecordData& GetMonsRecord(uint32_t index) const {
    return SlotRow<NoteMonsRecordData>(kMonsRecord, index);
  }
  // The first monster record of that name, or null.
  const NoteMonsRecordData* FindMonsRecord(const char* name) const {
    return reinterpret_cast<const NoteMonsRecordData*>(FindRowByString(GetSlot(kMonsRecord), 0, name));
  }
};

// A book or newspaper of the books page, listed once its item was obtained; the value goes to the
// notebook's closing script.
struct BooksTitle {
  uint16_t book;
  uint16_t category;
  uint32_t padding4;
  const char* title;
  uint16_t item;
  uint16_t value;
  uint32_t padding20;
};
static_assert(sizeof(BooksTitle) == 24);

// A tab of the books page.
struct BooksCategory {
  uint16_t id;
  uint8_t padding2[6];
  const char* name;
  const char* ruby;
};
static_assert(sizeof(BooksCategory) == 24);

// One page of a book: its text and the name of its picture (empty for none).
struct BooksText {
  int16_t book;
  uint16_t page;
  uint32_t padding4;
  const char* text;
  const char* picture;
};

class BooksTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kTitle, kText, kCategory, kSlotCount };
  BooksTable(void* image, uint64_t size);

  // The highest page number of the book, 0 when it has none. Books and pages compare as their
  // low 16 bits.
  uint32_t GetPageCount(int32_t book) const;
  // The first text of that book and page, or null.
  const BooksText* FindText(int32_t book, int32_t page) const;
  // The first title row of the book (low 16 bits), or null.
  const BooksTitle* FindTitle(int32_t book) const;
  uint32_t GetTitleCount() const { return GetSlotRowCount(kTitle); }
  const BooksTitle& GetTitle(uint32_t index) const { return SlotRow<BooksTitle>(kTitle, index); }
  uint32_t GetCategoryCount() const { return GetSlotRowCount(kCategory); }
  const BooksCategory& GetCategory(uint32_t index) const { return SlotRow<BooksCategory>(kCategory, index); }
};

}  // namespace tenvo::datatable
