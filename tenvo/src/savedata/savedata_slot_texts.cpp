// The texts a save shows on its slot: title (chapter and difficulty), subtitle (where it was made)
// and detail (objective, party and play time), laid out in display columns for the slot screens'
// fixed-width rows.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_string.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_quest.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::savedata {
namespace {

constexpr char kMessageNoChapterRow[] = "章間セーブパラメーターが見つかりません";
constexpr char kSpaceTextKey[] = "TXT_SAVE_DETAIL_SPACE";
// Widths count display columns, not bytes: twenty three-byte characters fill the 40 columns with
// 60 bytes.
constexpr uint32_t kTitleColumns = 40;
constexpr uint32_t kPartyLineColumns = 22;
constexpr uint32_t kPlayTimeColumns = 24;
constexpr uint32_t kPartyLineCount = 4;
constexpr uint32_t kDifficultyWork = 10;
constexpr uint32_t kDifficultyTexts[] = {0x71254F8A, 0xD63FB3BC, 0xFA748429, 0x5E4836F9, 0x7380AC0B};
constexpr uint32_t kNamePrefixText = 0x9914D920;
constexpr uint32_t kLevelPrefixText = 0x5ED8E8FE;
constexpr uint32_t kPlayTimeLabelText = 0x0D3D19F9;
constexpr uint32_t kHiddenFromDetail = 0x8;  // name-table flag: not listed on a save's detail
// Party-list flags: always listed; not listed unless active.
constexpr uint32_t kMemberListed = 0x1;
// Either bit alone is enough to bench a member.
constexpr uint32_t kMemberBenched = 0x2 | 0x40;
constexpr uint32_t kMaxMapNameBytes = 127;

const char* Text(uint32_t hash) { return datatable::Manager::FindText(hash); }

const char* NonNull(const char* text) { return text != nullptr ? text : ""; }

// Display columns: one per ASCII byte, two per other UTF-8 character.
uint32_t Columns(const char* text) {
  // `text` must not be null. Counting lead bytes and skipping continuation bytes gives "A章", four
  // bytes long, 3 columns.
  uint32_t columns = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x80) {
      ++columns;
    } else if ((*p & 0xC0) != 0x80) {
      columns += 2;
    }
  }
  return columns;
}

// Appends spaces until `text` plus `tail` measure `width` columns: the two-column space text while
// two or more are missing, then one ASCII space for an odd rest.
template <uint32_t N>
void PadTo(vrx::StaticString<N>& line, uint32_t width, const char* tail) {
  // `tail` is only measured here; the caller appends it afterwards, which right-aligns it at
  // `width`. With width 22, a line of 9 columns and a tail of 4, 9 columns are missing: four
  // two-column spaces and one ASCII space. Text that is already too wide gets no padding and is
  // not cut.
  const char* space = Text(vrx::ComputeNameHash(kSpaceTextKey));
  const uint32_t spaceColumns = Columns(space);
  uint32_t used = Columns(line.CStr()) + Columns(tail);
  // An empty space text measures 0 and would never advance `used`, so the loop is skipped and
  // ASCII spaces do all the padding.
  while (spaceColumns > 0 && used + spaceColumns <= width) {
    if (!line.Append(space)) return;
    used += spaceColumns;
  }
  while (used < width && line.Append(' ')) ++used;
}

const datatable::ChapterParam* CurrentChapter() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ChapterTable* chapters = tables != nullptr ? tables->GetChapterTable() : nullptr;
  return chapters != nullptr ? chapters->GetCurrentChapter() : nullptr;
}

// The first objective whose scenario condition holds: its text, else its second text.
const char* CurrentObjective() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::QuestTable* quests = tables != nullptr ? tables->GetQuestTable() : nullptr;
  if (quests == nullptr) return "";
  // Table order is priority. A matching row ends the search even when both its texts are empty.
  for (uint32_t i = 0; i < quests->GetSlotRowCount(datatable::QuestTable::kNaviText); ++i) {
    const auto& row = quests->SlotRow<datatable::NaviText>(datatable::QuestTable::kNaviText, i);
    if (!scenario::CheckFlags(row.setFlags, row.setFlagCount, row.clearFlags, row.clearFlagCount)) continue;
    const char* text = NonNull(row.text);
    return text[0] != '\0' ? text : NonNull(row.alternateText);
  }
  return "";
}

}  // namespace

// Without a current chapter the title is just padding and the difficulty name.
void Manager::BuildSaveTitle(vrx::StaticString<128>& out) const {
  out = "";
  const datatable::ChapterParam* chapter = CurrentChapter();
  if (chapter != nullptr) out.Append(NonNull(chapter->string24));
  // The unsigned cast turns a negative work value into a huge one, so the single bound check below
  // rejects it too and the name stays empty.
  const uint32_t difficulty = static_cast<uint32_t>(vrx::script::Value(scenario::GetGlobalWork(kDifficultyWork)).AsInt());
  const char* name = difficulty < std::size(kDifficultyTexts) ? Text(kDifficultyTexts[difficulty]) : "";
  PadTo(out, kTitleColumns, name);
  out.Append(name);
}

// Modes 1 and 2 name the chapter; other modes, and those two when no chapter is found, use the map
// name.
void Manager::BuildSaveSubtitle(vrx::StaticString<128>& out, int32_t mode) const {
  out = "";
  if (mode == 1 || mode == 2) {
    if (const datatable::ChapterParam* chapter = CurrentChapter()) {
      out.Append(NonNull(chapter->string32));
      if (NonNull(chapter->string40)[0] != '\0') out.Append(chapter->string40);
      return;
    }
    VRX_LOG(3, kMessageNoChapterRow);
  }
  const char* map = mapDisplayName != nullptr ? NonNull(mapDisplayName()) : "";
  // strncpy writes no terminator when the name fills all 127 bytes; the zeroed last byte supplies
  // it.
  char cut[kMaxMapNameBytes + 1] = {};
  std::strncpy(cut, map, kMaxMapNameBytes);
  out.Append(cut);
}

void Manager::BuildSaveDetail(vrx::StaticString<1024>& out) const {
  out = "";
  out.Append(CurrentObjective());
  out.Append('\n');

  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  CurrentPartyView party;
  const bool haveParty = battleRecordLink.readCurrentParty != nullptr && battleRecordLink.readCurrentParty(&party);
  uint32_t lines = 0;
  // Skipped members use up no line, so later ones move up. Without a party the loop does not run
  // and all four rows stay blank.
  for (uint32_t i = 0; haveParty && i < party.count && i < CurrentPartyView::kCapacity && lines < kPartyLineCount;
       ++i) {
    const uint32_t flags = party.flags[i];
    // The listed bit wins over the benched ones: flags 0x3 are listed at any position, 0 only
    // among the first `activeCount` entries, 0x40 not even there.
    const bool listed = (flags & kMemberListed) != 0 || ((flags & kMemberBenched) == 0 && i < party.activeCount);
    // Negative ids must go before the narrowing below, which would turn -1 into the id 65535.
    if (!listed || party.chrIds[i] < 0) continue;
    const uint16_t chrId = static_cast<uint16_t>(party.chrIds[i]);
    const battle::Status* record = const_cast<Manager*>(this)->FindCharaRecord(chrId);
    const datatable::NameTableData* row = names != nullptr ? names->FindData(chrId) : nullptr;
    // A member needs a record, which supplies the level, but not a name row: without one the row
    // shows an empty name.
    if (record == nullptr || (row != nullptr && (row->flags & kHiddenFromDetail) != 0)) continue;
    vrx::StaticString<256> line;
    line.Append(Text(kNamePrefixText));
    line.Append(row != nullptr ? NonNull(row->name) : "");
    vrx::StaticString<64> level;
    level.Append(Text(kLevelPrefixText));
    vrx::StaticString<16> number;
    number.Format("%d", record->level);
    level.Append(number.CStr());
    PadTo(line, kPartyLineColumns, level.CStr());
    line.Append(level.CStr());
    line.Append('\n');
    out.Append(line.CStr());
    ++lines;
  }
  // Blank rows keep the play time at the same height whatever the party size; two listed members
  // leave two blanks.
  for (; lines < kPartyLineCount; ++lines) out.Append('\n');

  // The comparison also turns a NaN into zero.
  const double seconds = live_->playTime > 0.0 ? live_->playTime : 0.0;
  vrx::StaticString<32> time;
  // Testing the cap before the cast keeps the value within uint32_t and the hours within three
  // digits.
  if (seconds >= 1000.0 * 3600.0) {
    time = "999:59:59";
  } else {
    // The fraction is dropped: 3725.9 seconds become 3725 and print as 001:02:05.
    const uint32_t whole = static_cast<uint32_t>(seconds);
    time.Format("%03u:%02u:%02u", whole / 3600, whole / 60 % 60, whole % 60);
  }
  vrx::StaticString<128> playTime;
  playTime.Append(Text(kPlayTimeLabelText));
  // The time always takes 9 columns, which leaves 15 of the 24 for the label and its padding.
  PadTo(playTime, kPlayTimeColumns, time.CStr());
  playTime.Append(time.CStr());
  out.Append(playTime.CStr());
}

}  // namespace tenvo::savedata
