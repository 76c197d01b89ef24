/*
 * Gives the row layouts of the help, notebook and books tables and searches their rows. Three
 * arrays list each section's name, row size and the offsets of its strings, arrays and flag
 * letters; the constructors pass them to SectionedTable. The searches walk a slot from its first
 * row and assume no sorting, so the earliest match wins when a key repeats. They change nothing
 * and point straight at the table's own rows.
 */
#include "datatable/text/datatable_notebook.h"

#include <cstddef>

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

// The layouts below write offsets as plain numbers, so these checks stop the build when a member
// moves.
static_assert(offsetof(NoteMonsRecordData, category) == 16 && offsetof(NoteMonsRecordData, flags) == 24 &&
              offsetof(NoteMonsRecordData, string32) == 32);
static_assert(offsetof(NoteBattleCategory, name) == 8 && offsetof(NoteBattleCategory, ruby) == 16);
static_assert(offsetof(BooksText, text) == 8 && offsetof(BooksText, picture) == 16);
static_assert(offsetof(BooksTitle, title) == 8 && offsetof(BooksTitle, item) == 16 && offsetof(BooksTitle, value) == 18);
static_assert(offsetof(BooksCategory, name) == 8 && offsetof(BooksCategory, ruby) == 16);
static_assert(offsetof(NoteCookItem, image) == 16 && offsetof(NoteCookItem, bonusKind) == 24 &&
              offsetof(NoteCookItem, firstCookText) == 32 && offsetof(NoteCookItem, aptitudes) == 40 &&
              offsetof(NoteCookItem, aptitudeCount) == 48);
static_assert(offsetof(NoteCookCategory, tabText) == 16 && offsetof(NoteCookCategory, tabRuby) == 24);
static_assert(offsetof(NoteCookRecipe, ingredients) == 4);

// Maps the letter 'A' to bit 0x1, which is both HelpIconList::kFlagATBonus and
// NoteMonsRecordData::kFlagUnlisted; a letter added here reaches both layouts.
constexpr Letter kLetterA[] = {{'A', 0x1}};
constexpr FieldLayout kHelpIconList[] = {StringField(8), StringField(24), StringField(40), FlagField(48, kLetterA, 1)};
constexpr FieldLayout kMonsRecord[] = {StringField(0), FlagField(24, kLetterA, 1), StringField(32)};
constexpr FieldLayout kCookItem[] = {StringField(16), StringField(32), vrx::datatable::ArrayField(40, 48, 1)};

constexpr vrx::datatable::SectionLayout kHelpSections[HelpTable::kSlotCount] = {
    Section("HelpTitle", sizeof(HelpTitle), kStringAt8),
    Section("HelpPage", sizeof(HelpPage), kStringsAt8To24),
    Section("HelpIconList", sizeof(HelpIconList), kHelpIconList),
    Section("HelpController", sizeof(HelpController), kStringAt8),
    Section("HelpOverlayIcon", sizeof(HelpOverlayIcon), kStringAt8),
    Section("RealTimeHelpTableData", sizeof(RealTimeHelpTableData), kStringAt8),
};
// The order must match NoteMenuTable::Slot: kCookItem is 8, so NoteCookItem is the ninth entry.
// Two swapped entries still compile, but rows would then be read as the wrong struct. The sections
// of size 0 state no row size; GetCookCharaCount and GetCookBonusCharaCount check the actual one
// instead.
constexpr vrx::datatable::SectionLayout kNoteSections[NoteMenuTable::kSlotCount] = {
    Section("NoteMainCategory", sizeof(NoteMainCategory), kStringsAt8And16),
    RowsOf<NoteMainBadge>("NoteMainBadge"),
    Section("NoteMainAffiliation", sizeof(NoteMainAffiliation), kStringAt0),
    Section("NoteMainHistory", sizeof(NoteMainHistory), kStringAt0),
    Section("NoteBattleCategory", sizeof(NoteBattleCategory), kStringsAt8And16),
    Section("NoteMonsRecordData", sizeof(NoteMonsRecordData), kMonsRecord),
    Section("NoteCookCategory", sizeof(NoteCookCategory), kStringsAt8To24),
    Section("NoteCookChara", 0),
    Section("NoteCookItem", sizeof(NoteCookItem), kCookItem),
    RowsOf<NoteCookRecipe>("NoteCookRecipe"),
    Section("NoteCookBonusChara", 0),
    Section("NoteHelpCategory", sizeof(NoteHelpCategory), kStringsAt8To24),
};
constexpr vrx::datatable::SectionLayout kBooksSections[BooksTable::kSlotCount] = {
    Section("BooksTitle", sizeof(BooksTitle), kStringAt8),
    Section("BooksText", sizeof(BooksText), kStringsAt8And16),
    Section("BooksCategory", sizeof(BooksCategory), kStringsAt8And16),
};

}  // namespace

HelpTable::HelpTable(void* image, uint64_t size) : SectionedTable(image, size, kHelpSections, kSlotCount) {}
NoteMenuTable::NoteMenuTable(void* image, uint64_t size) : SectionedTable(image, size, kNoteSections, kSlotCount) {}
BooksTable::BooksTable(void* image, uint64_t size) : SectionedTable(image, size, kBooksSections, kSlotCount) {}

const RealTimeHelpTableData* HelpTable::FindRealTimeHelp(int32_t key) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kRealTimeHelp); ++i) {
    const auto& row = SlotRow<RealTimeHelpTableData>(kRealTimeHelp, i);
    // Compares all 32 bits, while the other help searches cut their id to 16, so that 0x10005
    // finds id 5.
    if (row.key == key) return &row;
  }
  return nullptr;
}

const HelpTitle* HelpTable::FindTitle(uint32_t id) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kHelpTitle); ++i) {
    const auto& row = SlotRow<HelpTitle>(kHelpTitle, i);
    if (row.id == static_cast<uint16_t>(id)) return &row;
  }
  return nullptr;
}

const HelpPage* HelpTable::FindPage(uint32_t id, uint32_t page) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kHelpPage); ++i) {
    const auto& row = SlotRow<HelpPage>(kHelpPage, i);
    // The page is not cut: rows store it in 8 bits, so a page of 256 or more finds nothing instead
    // of wrapping to a low one.
    if (row.id == static_cast<uint16_t>(id) && row.page == page) return &row;
  }
  return nullptr;
}

uint32_t HelpTable::GetPageCount(uint32_t id) const {
  uint32_t pages = 0;
  for (uint32_t i = 0; i < GetSlotRowCount(kHelpPage); ++i) {
    const auto& row = SlotRow<HelpPage>(kHelpPage, i);
    // Takes the highest page number, not the number of rows: pages 1, 2 and 4 give 4, and FindPage
    // then returns null for page 3.
    if (row.id == static_cast<uint16_t>(id) && row.page > pages) pages = row.page;
  }
  return pages;
}

uint32_t BooksTable::GetPageCount(int32_t book) const {
  uint32_t pages = 0;
  for (uint32_t i = 0; i < GetSlotRowCount(kText); ++i) {
    const auto& row = SlotRow<BooksText>(kText, i);
    // Both sides are cast because row.book is signed: a stored 0x8001 reads as -32767 and would
    // not equal 32769 otherwise.
    if (static_cast<uint16_t>(row.book) == static_cast<uint16_t>(book) && row.page > pages) pages = row.page;
  }
  return pages;
}

const BooksText* BooksTable::FindText(int32_t book, int32_t page) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kText); ++i) {
    const auto& row = SlotRow<BooksText>(kText, i);
    if (static_cast<uint16_t>(row.book) == static_cast<uint16_t>(book) && row.page == static_cast<uint16_t>(page)) {
      return &row;
    }
  }
  return nullptr;
}

const BooksTitle* BooksTable::FindTitle(int32_t book) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kTitle); ++i) {
    const auto& row = SlotRow<BooksTitle>(kTitle, i);
    if (row.book == static_cast<uint16_t>(book)) return &row;
  }
  return nullptr;
}

}  // namespace tenvo::datatable
