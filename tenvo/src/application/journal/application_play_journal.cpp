/*
 * Turns a run of the game into lines of debug text: Step compares the current frame's state with
 * values the journal kept from earlier frames, writes a line where they differ, then stores the
 * new values. The order inside Step is part of the result, as enteredMap_ and campState_ are
 * brought up to date before later steps read them. Lines go out through Write, which adds a
 * processor-time line when those are asked for. StartStartUpRecord has to run before the first
 * Step, because frame 1 stops that record and writes it out.
 */
#include "application/journal/application_play_journal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "campmenu/costume/campmenu_costume_menu.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_quest.h"
#include "datatable/world/datatable_breakobject.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "savedata/savedata_field_monster_record.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_renderer.h"
#include "minimap/hud/minimap_spot.h"
#include "minimap/minimap_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_vertex_sprite.h"
#include "menu/menu_menubase.h"
#include "notemenu/main/notemenu_main_note.h"
#include "notemenu/notemenu_help_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "notemenu/notemenu_quest_manager.h"
#include "core/savedata/savedata_accessor.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/file/stream/file_open_record.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_status_list.h"
#include "platform/input/plat_input_replay.h"
#include "platform/plat_clock.h"
#include "platform/plat_output.h"
#include "platform/plat_thread.h"
#include "core/text/vrx_hash.h"
#include "shop/shop_chara_list.h"
#include "shop/shop_chara_windows.h"
#include "shop/shop_data.h"
#include "shop/shop_menu.h"
#include "shop/shop_tab_type.h"
#include "title/title_menu.h"

namespace tenvo {
namespace {

// The save dialog's mode of a clear-data save (the script's save command with mode 2).
constexpr int32_t kClearDataSaveMode = 2;

}  // namespace

namespace {

// The value has to be exactly "1": an unset variable, an empty one, "0" or "true" all leave the
// processor-time lines off.
bool CpuWanted() {
  const char* wanted = std::getenv(PlayJournal::kCpuVariable);
  return wanted != nullptr && std::strcmp(wanted, "1") == 0;
}

// Whether StartStartUpRecord started the record, so that only that record is stopped here.
bool g_startUpRecord = false;

}  // namespace

// The variable alone is enough, so the answer is already true at a point where the replay itself
// has not begun. A variable that is set but empty counts as unset.
bool PlayJournal::IsWanted() {
  const char* play = std::getenv(plat::input::kReplayFileVariable);
  return plat::input::IsReplaying() || (play != nullptr && play[0] != '\0');
}

// Builds the line in one fixed buffer and cuts a text that is too long, yet keeps its line end.
// For frame 60 the prefix takes 17 characters, so vsnprintf gets 512 - 17 - 1 = 494 bytes, which
// is 493 characters and the terminator. With the newline that makes 511 characters, and the final
// terminator fills the buffer. Callers that join long lists, such as the party line of WriteImage,
// can reach this limit.
void PlayJournal::Write(const char* format, ...) {
  char text[512];
  const int prefix = std::snprintf(text, sizeof text, "play: [frame %llu] ", static_cast<unsigned long long>(frame));
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + prefix, sizeof text - static_cast<size_t>(prefix) - 1, format, args);
  va_end(args);
  std::strncat(text, "\n", sizeof text - std::strlen(text) - 1);
  plat::WriteDebugOutput(text);
  // WriteCpu sends its text straight to the debug output and not through Write, so this call
  // cannot recurse. It returns at once when the processor times are not wanted.
  WriteCpu("line");
}

// Writes the wall clock, the process time and each thread's time in nanoseconds, with the mark
// telling what caused the line. A negative cpuWanted_ means the environment has not been asked
// yet; the answer is then kept, so later changes of the variable have no effect.
void PlayJournal::WriteCpu(const char* mark) {
  if (cpuWanted_ < 0) cpuWanted_ = CpuWanted() ? 1 : 0;
  if (cpuWanted_ == 0) return;
  plat::ProcessCpuTimes times;
  if (!plat::ReadProcessCpuTimes(&times)) return;
  const uint64_t ticks = plat::GetPerformanceCounter();
  const uint64_t frequency = plat::GetPerformanceFrequency();
  // Whole seconds and the remainder are scaled apart because ticks * 1000000000 would overflow 64
  // bits: at 10,000,000 ticks a second that happens after about half an hour. With that frequency,
  // 25,000,001 ticks give 2 * 1000000000 plus 5,000,001 * 1000000000 / 10,000,000, which is
  // 2,500,000,100 nanoseconds.
  const uint64_t wall = ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
  char text[2048];
  int used = std::snprintf(text, sizeof text, "play-cpu: [frame %llu] %s; wall %llu; process %llu",
                           static_cast<unsigned long long>(frame), mark, static_cast<unsigned long long>(wall),
                           static_cast<unsigned long long>(times.processNanoseconds));
  // snprintf returns the length it would have needed, so used can pass the end of the buffer when
  // a thread's entry is cut. The loop then has to stop, since text + used would point outside and
  // the remaining size would wrap to a huge number.
  for (uint32_t i = 0; i < times.threadCount && used > 0 && static_cast<size_t>(used) < sizeof text; ++i) {
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "; %s %llu", times.threads[i].name,
                          static_cast<unsigned long long>(times.threads[i].nanoseconds));
  }
  // The newline and the terminator need two bytes after the text. A line that was cut or leaves no
  // room for them is dropped whole, so a reader of the output does not meet half a number.
  if (used <= 0 || static_cast<size_t>(used) >= sizeof text - 1) return;
  text[used] = '\n';
  text[used + 1] = '\0';
  plat::WriteDebugOutput(text);
}

void PlayJournal::StartStartUpRecord() {
  // The opened files are recorded only when both the journal and the processor times are wanted.
  // In the other cases the flag stays false, and WriteStartUp writes no file lines.
  if (!IsWanted() || !CpuWanted()) return;
  vrx::StartFileOpenRecord();
  g_startUpRecord = true;
}

// Ends the start-up phase, on the frame Step counts as 1. The flag is cleared before the record is
// stopped, so a further call would write a processor-time line and nothing else.
void PlayJournal::WriteStartUp() {
  WriteCpu("first frame");
  if (!g_startUpRecord) return;
  g_startUpRecord = false;
  const std::vector<vrx::FileOpenRecord> opened = vrx::StopFileOpenRecord();
  for (const vrx::FileOpenRecord& record : opened) {
    char text[1200];
    const int used = std::snprintf(text, sizeof text, "play-file: %llu %llu %s\n",
                                   static_cast<unsigned long long>(record.offset),
                                   static_cast<unsigned long long>(record.size), record.path.c_str());
    // A path too long for the line is left out rather than written cut.
    if (used > 0 && static_cast<size_t>(used) < sizeof text) plat::WriteDebugOutput(text);
  }
}

// Describes a save image in three lines: place and items, party, and field. Step calls it with the
// save buffer after a save and with the live image after a load, so the two sets of lines have the
// same form and can be compared.
void PlayJournal::WriteImage(const char* what, const savedata::GameSaveData& image) {
  // The array is one byte longer than the image's name and starts zeroed, so the copy is a
  // terminated string even when the name fills its field to the last byte. The box rows below are
  // compared with this copy.
  char scene[sizeof image.sceneName + 1] = {};
  std::memcpy(scene, image.sceneName, sizeof image.sceneName);
  uint32_t achievements = 0;
  for (const uint8_t unlocked : image.achievements) achievements += unlocked != 0 ? 1u : 0u;
  Write("%s image: %s at (%.1f, %.1f, %.1f), item 1 x%u, achievements %u", what, scene,
        static_cast<double>(image.playerPosition[0]), static_cast<double>(image.playerPosition[1]),
        static_cast<double>(image.playerPosition[2]), static_cast<unsigned>(image.items[1].count),
        static_cast<unsigned>(achievements));

  // The party of the current list, each member with what its roster record holds: HP, EP, the
  // equipment and quartz by slot ("-" for none) and the open orbment slots.
  vrx::StaticString<480> party;
  // A list index past the last list wraps round instead of reading outside the array.
  const savedata::PartySaveRecord& list = image.partyLists[image.currentPartyList % savedata::kPartyListCount];
  // Lists the slots whose value is not 0, numbered from 0. For the values 0, 501, 0, 77 it gives
  // "1:501,3:77" with ids and "1,3" without; the second form serves the orbment slots, where being
  // open is all that is told.
  const auto slotList = [](const uint32_t* items, uint32_t count, bool ids) {
    vrx::StaticString<96> text;
    for (uint32_t slot = 0; slot < count; ++slot) {
      if (items[slot] == 0) continue;
      char entry[24];
      if (ids) {
        std::snprintf(entry, sizeof entry, "%s%u:%u", text.IsEmpty() ? "" : ",", static_cast<unsigned>(slot),
                      static_cast<unsigned>(items[slot]));
      } else {
        std::snprintf(entry, sizeof entry, "%s%u", text.IsEmpty() ? "" : ",", static_cast<unsigned>(slot));
      }
      text.Append(entry);
    }
    if (text.IsEmpty()) text = "-";
    return text;
  };
  for (const uint16_t chrId : list.chrIds) {
    if (chrId == battle::Status::kUnusedChrId) continue;
    // The party list holds ids only, so each member's values come from the first roster record
    // with the same id. A listed member without a record adds nothing to the line, and a party
    // where no member has one is written as "none".
    for (const battle::Status& record : image.roster) {
      if (record.chrId != chrId) continue;
      char member[400];
      // The three lists are temporaries. They live until the end of this statement, so their
      // CStr() pointers hold for the call but must not be kept beyond it.
      std::snprintf(member, sizeof member, "%s%u HP %d/%d EP %d/%d equip %s quartz %s open %s",
                    party.IsEmpty() ? "" : ", ", static_cast<unsigned>(chrId), record.hp, record.maxHp, record.ep,
                    record.maxEp, slotList(record.equip, battle::Status::kEquipSlotCount, true).CStr(),
                    slotList(record.quartz, battle::Status::kQuartzSlotCount, true).CStr(),
                    slotList(record.slotLevel, battle::Status::kQuartzSlotCount, false).CStr());
      party.Append(member);
      break;
    }
  }
  Write("%s party: %s", what, party.IsEmpty() ? "none" : party.CStr());

  // The map's treasure boxes by their opened flags, and its monster areas by the counts they keep.
  vrx::StaticString<200> field;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TBoxTable* boxes = tables != nullptr ? tables->GetTBoxTable() : nullptr;
  for (uint32_t i = 0; boxes != nullptr && i < boxes->GetCount(); ++i) {
    const datatable::TBoxParam& row = boxes->GetParam(i);
    uint32_t opened = 0, found = 0, taken = 0;
    // GetFlags fills in the flag numbers of the row; of the three, the opened flag is the one used
    // here. Rows of other maps, and rows GetFlags gives no flags for, are passed over.
    if (row.map == nullptr || std::strcmp(row.map, scene) != 0 || !boxes->GetFlags(&row, opened, found, taken)) continue;
    // The flags are packed eight to a byte with the lowest bit first: flag 19 is bit 3 of byte 2.
    // The size test comes first so that a flag number beyond the image reads nothing and the box
    // counts as closed.
    const bool set = opened / 8 < sizeof image.scenarioFlags && ((image.scenarioFlags[opened / 8] >> (opened % 8)) & 1u) != 0;
    char box[64];
    std::snprintf(box, sizeof box, "%sbox %s %s", field.IsEmpty() ? "" : ", ", row.name, set ? "opened" : "closed");
    field.Append(box);
  }
  using Area = savedata::AreaEntryRecordLayout;
  for (const auto& entry : image.monsterSpawns) {
    uint32_t hash = 0;
    // The entries are plain bytes, so the numbers are copied out by their offsets rather than read
    // through a cast pointer, which could be misaligned. A hash of 0 marks an entry without an
    // area.
    std::memcpy(&hash, entry + Area::kAreaHash, sizeof hash);
    if (hash == 0) continue;
    uint16_t alive = 0, defeated = 0;
    std::memcpy(&alive, entry + Area::kAlive, sizeof alive);
    std::memcpy(&defeated, entry + Area::kDefeated, sizeof defeated);
    char area[64];
    std::snprintf(area, sizeof area, "%sarea entry alive %u defeated %u", field.IsEmpty() ? "" : ", ",
                  static_cast<unsigned>(alive), static_cast<unsigned>(defeated));
    field.Append(area);
  }
  AppendFieldRecords(image, scene, &field);
  uint32_t monsters = 0;
  // A monster record counts as used when the first byte of its status name is not 0, that is, when
  // the name is not empty.
  for (const auto& record : image.fieldMonsters) monsters += record[savedata::FieldMonsterRecordLayout::kStatusName] != 0 ? 1u : 0u;
  Write("%s field: %s%smonsters %u", what, field.CStr(), field.IsEmpty() ? "" : ", ", monsters);
}

// Tells the boxes from the objects standing in the field, while WriteImage tells them from the
// flags of a save image. The lines of the two can therefore be held against each other after a
// load.
void PlayJournal::WriteField(const fieldmap::Manager& field) {
  // Each box of the map's rows in the box table, by its lid: a box not waiting is opened.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TBoxTable* boxes = tables != nullptr ? tables->GetTBoxTable() : nullptr;
  for (uint32_t i = 0; boxes != nullptr && i < boxes->GetCount(); ++i) {
    const datatable::TBoxParam& row = boxes->GetParam(i);
    if (row.map == nullptr || row.name == nullptr || std::strcmp(row.map, field.currentMapName.CStr()) != 0) continue;
    const fieldmap::ObjectActor* object = field.FindObject(row.name);
    // The object found by name may have another behaviour or none at all. The cast gives null in
    // both cases, and the row is passed over.
    const auto* box = object != nullptr ? dynamic_cast<const fieldmap::TBoxBehavior*>(object->behavior) : nullptr;
    if (box == nullptr) continue;
    Write("box %s shows %s", row.name, box->GetState() == fieldmap::TBoxBehavior::kStateWait ? "closed" : "opened");
  }
}

// Returns the name of the table's row or, without a usable one, the id as digits in the caller's
// buffer. The result may point into that buffer, so it has to outlive the use, and two names in
// the same Write need two buffers; with a shared one both could show the second id.
const char* PlayJournal::NameOf(uint32_t chrId, char (&buffer)[16]) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* row = names != nullptr ? names->FindData(chrId) : nullptr;
  if (row != nullptr && row->name != nullptr && row->name[0] != '\0') return row->name;
  std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(chrId));
  return buffer;
}

// Compares the party members with their values of the frame before and writes what changed in
// equipment, quartz, orbment slots and HP. The differences are gathered for all members first,
// because a quartz taken over or an art cast on several members can be told only from the whole
// set. The first frame just takes the values, as the members were reset outside the camp.
void PlayJournal::WriteCampChanges(const fieldmap::Manager& field, bool inCamp) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Outside the camp the loading thread may be rewriting the parties and the roster (a map load
  // from a save): the members are looked at again from the camp's first frame.
  if (save == nullptr || !inCamp) {
    for (MemberSeen& seen : members_) seen = MemberSeen{};
    castSeen_ = false;
    return;
  }
  const auto itemText = [](uint32_t id, char (&buffer)[16]) -> const char* {
    if (id == 0) return "none";
    std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(id));
    return buffer;
  };

  // The orbment page when it has just cast an art: its state after a cast is pushed and waits
  // for the next frame.
  const campmenu::OrbmentMenu* orbment = nullptr;
  for (uint64_t i = 0; field.campMenu != nullptr && i < field.campMenu->GetChildren().GetCount(); ++i) {
    menu::MenuBase* child = field.campMenu->GetChildren()[i];
    if (child->GetMenuId() == campmenu::CampMenu::kPageOrbment) {
      orbment = static_cast<const campmenu::OrbmentMenu*>(child);
    }
  }
  // Without a camp menu, as in a shop, no orbment page is found and no cast is reported. The
  // requested state may be seen on more than one frame, so castSeen_ keeps the art from being
  // written again.
  const bool cast = orbment != nullptr && orbment->stateMachine.depth > 0 &&
                    orbment->stateMachine.GetRequestedState() == campmenu::OrbmentMenu::kStateAfterCast;

  const fieldmap::Party& party = field.parties[field.partyIndex % fieldmap::Manager::kPartyListCount];
  // Each member's HP a cast changed, and the quartz moved this frame, for the lines after the loop.
  struct Healed {
    uint32_t chrId;
    int32_t from, to;
  };
  Healed healed[kMembersSeen] = {};
  uint32_t healedCount = 0;
  struct Moved {
    uint32_t chrId, slot, from, to;
  };
  // Room for one change in each quartz slot of each member looked at. The loop below adds at most
  // that many.
  static constexpr uint32_t kMovedCapacity = kMembersSeen * battle::Status::kQuartzSlotCount;
  Moved moved[kMovedCapacity] = {};
  uint32_t movedCount = 0;
  // Up to two characters and two items appear in one line, and each may fall back to digits, so
  // each has its own buffer.
  char name[16], other[16], from[16], to[16];
  // The caster's EP before and after the cast, written with the art once every member is seen.
  int32_t epBefore = 0, epAfter = 0;
  for (uint32_t i = 0; i < kMembersSeen; ++i) {
    MemberSeen& seen = members_[i];
    // Places beyond the party's count get the unused id, which leads to the reset below. A member
    // who leaves is thereby forgotten, and one who joins later starts with fresh values.
    const uint32_t chrId =
        i < party.count ? static_cast<uint32_t>(party.entries[i].chrId) : battle::Status::kUnusedChrId;
    const battle::Status* record =
        chrId != battle::Status::kUnusedChrId ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
    if (record == nullptr) {
      seen = MemberSeen{};
      continue;
    }
    // The values are compared only while the same character holds this place in the party. After a
    // change of order the place takes over the new character's values without a line, where a
    // comparison would report two characters' differences as changes of equipment.
    if (seen.chrId == chrId) {
      for (uint32_t slot = 0; slot < battle::Status::kEquipSlotCount; ++slot) {
        if (record->equip[slot] == seen.equip[slot]) continue;
        Write("equipped: %s slot %u %s -> %s, STR %d -> %d, max HP %d -> %d", NameOf(chrId, name),
              static_cast<unsigned>(slot), itemText(seen.equip[slot], from), itemText(record->equip[slot], to),
              seen.str, record->str, seen.maxHp, record->maxHp);
        // Taking a piece off gives two lines: the one above with "-> none", and this one.
        // Replacing a piece gives the first alone.
        if (record->equip[slot] == 0) Write("unequipped: %s slot %u", NameOf(chrId, name), static_cast<unsigned>(slot));
      }
      for (uint32_t slot = 0; slot < battle::Status::kQuartzSlotCount; ++slot) {
        if (record->slotLevel[slot] != 0 && seen.slotLevel[slot] == 0) {
          Write("orbment slot opened: %s slot %u", NameOf(chrId, name), static_cast<unsigned>(slot));
        }
      }
      for (uint32_t slot = 0; slot < battle::Status::kQuartzSlotCount; ++slot) {
        if (record->quartz[slot] == seen.quartz[slot]) continue;
        Write("quartz set: %s slot %u %s -> %s, max HP %d -> %d", NameOf(chrId, name), static_cast<unsigned>(slot),
              itemText(seen.quartz[slot], from), itemText(record->quartz[slot], to), seen.maxHp, record->maxHp);
        if (movedCount < kMovedCapacity) moved[movedCount++] = {chrId, slot, seen.quartz[slot], record->quartz[slot]};
      }
      // HP changes are collected only on a frame with a cast, for the art's line further down. The
      // line after this one is written for an HP change of any origin.
      if (cast && record->hp != seen.hp && healedCount < kMembersSeen) healed[healedCount++] = {chrId, seen.hp, record->hp};
      if (record->hp != seen.hp) Write("hp: %s %d -> %d", NameOf(chrId, name), seen.hp, record->hp);
    }
    // Has to come before the values are stored below, since seen.ep still holds the caster's EP
    // before the cast. If the caster was not seen the frame before, both numbers stay 0.
    if (cast && chrId == orbment->GetChara() && seen.chrId == chrId) {
      epBefore = seen.ep;
      epAfter = record->ep;
    }
    // From here the place holds this frame's values, so the comparisons above must be finished by
    // now.
    seen.chrId = chrId;
    std::memcpy(seen.equip, record->equip, sizeof seen.equip);
    std::memcpy(seen.quartz, record->quartz, sizeof seen.quartz);
    std::memcpy(seen.slotLevel, record->slotLevel, sizeof seen.slotLevel);
    seen.hp = record->hp;
    seen.maxHp = record->maxHp;
    seen.ep = record->ep;
    seen.str = record->str;
  }

  // A quartz one member lost as another gained it was taken over; one no slot gained was removed.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  for (uint32_t i = 0; i < movedCount; ++i) {
    const Moved& change = moved[i];
    // Looks for another member who lost this quartz in the same frame. Suppose A's slot 2 goes
    // from 0 to 300 while B's slot 1 goes from 300 to 0. A's change finds B here and is written as
    // taken over from B; B's change finds A as its taker, so no removal is written. With B's
    // change alone, the line is "quartz removed" for B's slot 1.
    const auto giver = [&](uint32_t id) -> const Moved* {
      for (uint32_t j = 0; j < movedCount; ++j) {
        if (moved[j].chrId != change.chrId && moved[j].from == id && moved[j].to != id) return &moved[j];
      }
      return nullptr;
    };
    // A quartz moved to another slot of the same member has a taker too.
    const auto taker = [&](uint32_t id) -> const Moved* {
      for (uint32_t j = 0; j < movedCount; ++j) {
        if (j != i && moved[j].to == id && moved[j].from != id) return &moved[j];
      }
      return nullptr;
    };
    // A slot that got another quartz in place of its old one is not reported as a removal; the
    // "quartz set" line already shows both ids. Only a slot left empty goes on to look for a
    // taker.
    if (change.to != 0) {
      if (const Moved* source = giver(change.to)) {
        const datatable::ItemTableData* row = items != nullptr ? items->FindItem(change.to) : nullptr;
        Write("quartz taken over: %s from %s", row != nullptr && row->name != nullptr ? row->name : itemText(change.to, to),
              NameOf(source->chrId, other));
      }
    } else if (taker(change.from) == nullptr) {
      Write("quartz removed: %s slot %u", NameOf(change.chrId, name), static_cast<unsigned>(change.slot));
    }
  }

  // The orbment page's refusal messages and its automatic equip, by the states it passes.
  const int32_t orbmentState = orbment != nullptr ? orbment->GetState() : -1;
  using Orbment = campmenu::OrbmentMenu;
  const bool refusing = orbmentState == Orbment::kStateMessageSameType ||
                        orbmentState == Orbment::kStateMessageBladeShield ||
                        orbmentState == Orbment::kStateMessageStockFull;
  // Leaving the refusal states arms the line again, so a second refusal is written even when its
  // text is the same.
  if (!refusing) refusalSeen_ = false;
  if (refusing && !refusalSeen_) {
    const ui::Manager* gameUi = ui::Manager::GetInstance();
    const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
    const char* text = message != nullptr && message->IsOpen() ? message->GetText() : "";
    // The state may be reached before the message window is open. An empty text leaves
    // refusalSeen_ false, and the next frame tries again.
    if (text[0] != '\0') {
      Write("quartz refused: %s", text);
      refusalSeen_ = true;
    }
  }
  if (orbmentState == Orbment::kStateAutoEquip) autoEquipChara_ = orbment->GetChara();
  // The frame on which the state is left still counts, because the new quartz may show up in the
  // records just then. orbmentState_ holds the state of the frame before until the end of this
  // block.
  const bool autoEquipping = orbmentState == Orbment::kStateAutoEquip || orbmentState_ == Orbment::kStateAutoEquip;
  for (uint32_t i = 0; autoEquipping && i < movedCount; ++i) autoEquipChanged_ |= moved[i].chrId == autoEquipChara_;
  // The line is written once, on leaving the state, and only if a quartz of that character moved
  // meanwhile. An automatic equip that changed nothing therefore stays silent.
  if (orbmentState_ == Orbment::kStateAutoEquip && orbmentState != Orbment::kStateAutoEquip) {
    if (autoEquipChanged_) Write("quartz auto equip: %s", NameOf(autoEquipChara_, name));
    autoEquipChara_ = battle::Status::kUnusedChrId;
    autoEquipChanged_ = false;
  }
  orbmentState_ = orbmentState;

  if (cast && !castSeen_) {
    const datatable::SkillParam* art =
        orbment->haveArtsList != nullptr ? orbment->haveArtsList->GetCursorSkill() : nullptr;
    const char* artName = art != nullptr && art->name != nullptr ? art->name : "?";
    // An art of one member names the row chosen; one on the whole party writes a line per member.
    const bool single = art == nullptr || art->targetShape == 0x101 || art->targetShape == 0x109;
    // An art that cannot be found under the cursor takes this branch too, with "?" as its name.
    // All HP changes of the frame go into the one line, whoever they belong to, while the target
    // named is the row under the list's cursor.
    if (single) {
      const ui::StatusList* list = orbment->statusList;
      const ui::StatusListItem* row =
          list != nullptr && list->menu != nullptr ? list->GetRow(list->menu->cursorIndex) : nullptr;
      vrx::StaticString<200> changes;
      for (uint32_t i = 0; i < healedCount; ++i) {
        char change[64];
        std::snprintf(change, sizeof change, "%s%s HP %d -> %d", changes.IsEmpty() ? "" : ", ",
                      NameOf(healed[i].chrId, other), healed[i].from, healed[i].to);
        changes.Append(change);
      }
      Write("art cast: %s by %s on %s, EP %d -> %d, %s", artName, NameOf(orbment->GetChara(), name),
            row != nullptr ? NameOf(static_cast<uint32_t>(row->charaId), other) : "?", epBefore, epAfter,
            changes.IsEmpty() ? "no HP changed" : changes.CStr());
    } else {
      // Members whose HP stayed the same get a line as well, with "no HP changed", so the number
      // of lines tells how many members were present and not how many were healed.
      for (uint32_t i = 0; i < kMembersSeen; ++i) {
        if (members_[i].chrId == battle::Status::kUnusedChrId) continue;
        const Healed* change = nullptr;
        for (uint32_t j = 0; j < healedCount; ++j) {
          if (healed[j].chrId == members_[i].chrId) change = &healed[j];
        }
        const char* member = NameOf(members_[i].chrId, other);
        char text[64] = "no HP changed";
        if (change != nullptr) std::snprintf(text, sizeof text, "%s HP %d -> %d", member, change->from, change->to);
        Write("art cast: %s by %s on %s (all), EP %d -> %d, %s", artName, NameOf(orbment->GetChara(), name), member,
              epBefore, epAfter, text);
      }
    }
  }
  castSeen_ = cast;
}

// Gives the text of the save dialog's page counter, or an empty string when there is none. The
// layout and its text item are kept between calls to spare the search through the item trees. The
// pointer returned belongs to the text item, so Step copies the string in the same frame.
const char* PlayJournal::FindDialogCounter() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return "";
  for (uint64_t i = 0; counterLayout_ != nullptr && i < ui->layouts.GetCount(); ++i) {
    // The kept layout is looked for among the live ones before its text is touched. A layout that
    // has left the list may be gone together with its items, so counterText_ must not be used
    // without this match.
    if (ui->layouts[i] == counterLayout_) return static_cast<const vrx::ui::Text*>(counterText_)->GetText();
  }
  counterLayout_ = nullptr;
  // The slot dialog's frame is the only layout with a page counter.
  for (uint64_t i = 0; i < ui->layouts.GetCount(); ++i) {
    vrx::ui::Layout* layout = ui->layouts[i];
    vrx::ui::Item* item = layout != nullptr && layout->root != nullptr
                              ? layout->root->Find("SlotNoText", vrx::ui::kFindWholeTree, false)
                              : nullptr;
    // The item is found by name, so its type has to be checked before the cast to a text item.
    if (item == nullptr || item->GetTypeHash() != vrx::ui::kTextTypeHash) continue;
    counterLayout_ = layout;
    counterText_ = item;
    return static_cast<vrx::ui::Text*>(item)->GetText();
  }
  return "";
}

// Names an effect once per place: a new place string empties the list of ids, and an effect that
// goes on playing across the change is written again for the new place.
void PlayJournal::WriteEffects(const char* place) {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (effects == nullptr) return;
  if (std::strcmp(place, effectPlace_.CStr()) != 0) {
    effectPlace_ = place;
    effectsSeenCount_ = 0;
  }
  effects->ForEachInstance([this](vrx::vfx::Instance* instance) {
    if (!instance->IsPlaying()) return true;
    const uint32_t id = instance->GetDataId();
    uint32_t* seenEnd = effectsSeen_ + effectsSeenCount_;
    // A full list drops further ids without a line, since nothing could stop them from being
    // written again on each later frame.
    if (std::find(effectsSeen_, seenEnd, id) != seenEnd || effectsSeenCount_ == kEffectsSeen) return true;
    effectsSeen_[effectsSeenCount_++] = id;
    Write("effect %u playing %s", id, effectPlace_.CStr());
    return true;
  });
  // The counter tells that something was requested since the last look, but only the newest id can
  // be asked for. Several different ids missing between two looks give a line for the last one.
  // This list is not emptied with the place, so such an id is written once.
  const uint64_t requests = effects->GetMissingDataRequests();
  if (requests == missingRequests_) return;
  missingRequests_ = requests;
  const uint32_t id = effects->GetLastMissingDataId();
  uint32_t* missingEnd = missingEffects_ + missingEffectCount_;
  if (std::find(missingEffects_, missingEnd, id) != missingEnd || missingEffectCount_ == kMissingEffects) return;
  missingEffects_[missingEffectCount_++] = id;
  Write("effect without data: %u", id);
}

// Joins the shown values into one line; two of them changing from 100 to 112 and from 50 to 54
// read "A 100 -> 112, B 50 -> 54", with the labels taken from the text table. The remaining room
// is measured anew each time, so a long list is cut at 255 characters and stays terminated.
void PlayJournal::WriteShopPreview(const shop::Menu& screen) {
  const shop::CharaList::ListMenuItem* row = screen.charaList != nullptr ? screen.charaList->list.GetCursorRow() : nullptr;
  if (row == nullptr || row->expect == nullptr) return;
  const shop::ExpectStatus& expect = *row->expect;
  char lines[256] = {};
  for (int32_t j = 0; j < expect.shownCount; ++j) {
    const uint32_t param = expect.shownParams[j];
    const char* label = datatable::Manager::FindText(vrx::NameHash(shop::ExpectStatus::GetLabelKey(param)));
    const size_t used = std::strlen(lines);
    std::snprintf(lines + used, sizeof(lines) - used, "%s%s %d -> %d", j > 0 ? ", " : "", label != nullptr ? label : "",
                  expect.current[param], expect.expected[param]);
  }
  const datatable::ItemTableData* item = shop::FindItemRow(screen.lastPreview.item);
  char name[16];
  Write("shop preview: %s on %s, frame %d: %s", item != nullptr && item->name != nullptr ? item->name : "",
        NameOf(screen.lastPreview.chrId, name), static_cast<int>(ui::GetItemWidth(row->frameWindow)),
        expect.shownCount > 0 ? lines : "no change");
}

// Follows the costume page and its model view. It reads campState_, so Step has to bring that up
// to date before this call; otherwise the page would be reported a frame late.
void PlayJournal::WriteCostumePage(const fieldmap::Manager& field) {
  const campmenu::CostumeMenu* page = nullptr;
  for (uint64_t i = 0; field.campMenu != nullptr && i < field.campMenu->GetChildren().GetCount(); ++i) {
    menu::MenuBase* child = field.campMenu->GetChildren()[i];
    if (child->GetMenuId() == campmenu::CampMenu::kPageCostume) page = static_cast<const campmenu::CostumeMenu*>(child);
  }
  const int32_t state = page != nullptr ? page->GetState() : -1;
  // The page may pick its character a frame before the camp menu has opened it: it shows one
  // only from the camp's costume state on.
  const bool opened = page != nullptr && campState_ == campmenu::CampMenu::kStateCostumeMenu;
  const uint32_t shown = opened ? page->chrId : campmenu::CostumeMenu::kNoChara;
  char name[16];
  if (shown != costumeChara_ && shown != campmenu::CostumeMenu::kNoChara) Write("costume page shows: %s", NameOf(shown, name));
  costumeChara_ = shown;
  // Taken before costumeState_ is overwritten, because the camera part below has to know whether
  // this is the view's first frame.
  const bool entered = state != costumeState_;
  if (entered) {
    if (state == campmenu::CostumeMenu::kStateModelConfirm) Write("costume model view opened: %s", NameOf(shown, name));
    if (state == campmenu::CostumeMenu::kStateModelConfirmOut) Write("costume model view left");
    costumeState_ = state;
  }
  if (state == campmenu::CostumeMenu::kStateModelConfirm) {
    const float camera[3] = {page->preview.modelX, page->preview.cameraHeight, page->preview.cameraDistance};
    // A moving camera writes nothing, and the first frame on which it rests writes where it
    // stopped. Distances of 3.0, 3.2, 3.4 and 3.4 on four frames give one line, on the fourth,
    // with 3.40. The entry frame only takes the values, as the ones kept may come from an earlier
    // visit.
    if (!entered && std::memcmp(camera, costumeCamera_, sizeof camera) != 0) {
      costumeCameraMoving_ = true;
    } else if (costumeCameraMoving_) {
      Write("costume model view camera: x %.2f, height %.2f, distance %.2f", camera[0], camera[1], camera[2]);
      costumeCameraMoving_ = false;
    }
    std::memcpy(costumeCamera_, camera, sizeof camera);
  } else {
    costumeCameraMoving_ = false;
  }
  // The framing the member's row gives, back once the model has faded out and in again.
  const int32_t previewState = page != nullptr ? page->preview.machine.GetCurrentState() : -1;
  // The values are written on the frame after the reset state, when the preview has moved on. They
  // need the page, so a page closed during the reset gives no line.
  if (costumePreviewState_ == campmenu::CostumeModelView::kStateReset && previewState != costumePreviewState_ &&
      page != nullptr) {
    Write("costume model view reset: x %.2f, height %.2f, distance %.2f", page->preview.modelX,
          page->preview.cameraHeight, page->preview.cameraDistance);
  }
  costumePreviewState_ = previewState;
  // Without a page the help counts as shown. A view that opens with it shown therefore writes
  // nothing, and the first line is written when it is hidden.
  const bool keyHelp = page == nullptr || page->modelKeyHelpShown;
  if (keyHelp != costumeKeyHelp_ && state == campmenu::CostumeMenu::kStateModelConfirm) {
    Write("costume model view key help %s", keyHelp ? "shown" : "hidden");
  }
  costumeKeyHelp_ = keyHelp;
}

void PlayJournal::WriteNotebook(const fieldmap::Manager& field) {
  int32_t page = 0;
  if (field.noteMenu != nullptr) {
    // The last child decides which page is reported. With no child the number stays 0, which
    // stands for no page and lets the same page be written again when it is next opened.
    for (const menu::MenuBase* child : field.noteMenu->GetChildren()) page = child->GetMenuId();
  }
  if (page != notePage_ && page != 0) {
    using Note = notemenu::NoteMenu;
    Write("notebook opened: %s", page == Note::kPageBattle                 ? "monsters"
                                 : page == Note::kPageCook                 ? "cooking"
                                 : page == Note::kPageBooks                ? "books"
                                 : page == notemenu::HelpNote::kMenuIdField  ? "help"
                                 : page == notemenu::HelpNote::kMenuIdBattle ? "battle help"
                                                                             : "main");
  }
  notePage_ = page;
  WriteMainNote(field);
  WriteHelpNote(field);
  // The note shortcut panel once shown and once hidden again.
  const int32_t shortcut = field.NoteShortcutState();
  if (shortcut != noteShortcut_ && shortcut == fieldmap::Manager::kNoteShortcutOpen) Write("note shortcut opened");
  if (shortcut != noteShortcut_ && shortcut == fieldmap::Manager::kNoteShortcutClosed) Write("note shortcut closed");
  noteShortcut_ = shortcut;
  // noteOpen_ still tells of the frame before, so the line falls on the first frame without the
  // menu. It is kept apart from the page number, since the menu can exist before it has a child.
  if (noteOpen_ && field.noteMenu == nullptr) Write("notebook closed");
  noteOpen_ = field.noteMenu != nullptr;
  // A refusal leaves no state behind to be seen, so the field's counter is compared instead. Two
  // refusals between two looks give one line, with the type of the later one. The range test keeps
  // a type outside 0 to 3 from indexing the table.
  if (field.noteMenuRefusals != noteRefusals_) {
    static constexpr const char* kTypes[] = {"main", "monsters", "cooking", "books"};
    const int32_t type = field.refusedNoteType;
    Write("notebook refused: %s", type >= 0 && type < 4 ? kTypes[type] : "other");
    noteRefusals_ = field.noteMenuRefusals;
  }
}

// Writes the page opened, the category and the quest chosen. The category kept is -1 until the
// page has been seen in its main state.
void PlayJournal::WriteMainNote(const fieldmap::Manager& field) {
  const notemenu::MainNote* main = nullptr;
  if (field.noteMenu != nullptr) {
    for (const menu::MenuBase* child : field.noteMenu->GetChildren()) {
      if (child->GetMenuId() == notemenu::MainNote::kMenuId) main = static_cast<const notemenu::MainNote*>(child);
    }
  }
  if (main == nullptr || main->GetState() != notemenu::kNoteMain) {
    // The memory is cleared only when the page is gone. If it merely passes through another state,
    // the category and quest stay known, and coming back does not count as opening it again.
    if (main == nullptr) mainNoteCategory_ = mainNoteQuest_ = -1;
    return;
  }
  if (mainNoteCategory_ < 0) Write("main note opened");
  const int32_t category = main->GetCategory();
  const int32_t quest = category != 0 ? main->GetQuest() : 0;
  if (category != mainNoteCategory_) {
    if (category == 0) {
      Write("main note top page: rank %s, %u bracer points", main->GetRankText(), notemenu::MainNote::GetTotalBracerPoints());
    } else {
      Write("main note tab: category %d", category);
    }
  }
  // The quest is written again when the category changes even if its number is the same. Category
  // 0 is the top page, where the quest is taken as 0 and no line is due.
  if (quest != 0 && (quest != mainNoteQuest_ || category != mainNoteCategory_)) {
    const datatable::QuestTitle* title = quest::Manager::FindTitle(static_cast<uint32_t>(quest));
    Write("main note quest: %s", title != nullptr && title->string8 != nullptr ? title->string8 : "?");
  }
  mainNoteCategory_ = category;
  mainNoteQuest_ = quest;
}

// Writes the row under the cursor of either help page, the field's or the battle's. While no row
// is shown the topic is kept as -1, so returning to the same topic writes it again.
void PlayJournal::WriteHelpNote(const fieldmap::Manager& field) {
  const notemenu::HelpNote* help = nullptr;
  if (field.noteMenu != nullptr) {
    for (const menu::MenuBase* child : field.noteMenu->GetChildren()) {
      const int32_t id = child->GetMenuId();
      if (id == notemenu::HelpNote::kMenuIdField || id == notemenu::HelpNote::kMenuIdBattle) {
        help = static_cast<const notemenu::HelpNote*>(child);
      }
    }
  }
  const notemenu::HelpNote::ListMenu* list = help != nullptr ? help->GetList() : nullptr;
  const notemenu::HelpNote::ListItemBase* row = list != nullptr ? list->GetCursorRow() : nullptr;
  const bool shown = row != nullptr && help->GetState() == notemenu::kNoteMain;
  const int32_t topic = shown ? row->topic : -1;
  const bool tip = shown && row->isTip;
  // The tip flag is compared along with the number: moving from topic 5 to a tip that also carries
  // 5 is a change. Titles are looked up for topics only, and a tip is written as "tip".
  if (shown && (topic != helpTopic_ || tip != helpTopicIsTip_)) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::HelpTable* topics = tables != nullptr ? tables->GetHelpTable() : nullptr;
    const datatable::HelpTitle* title = !tip && topics != nullptr ? topics->FindTitle(static_cast<uint32_t>(topic)) : nullptr;
    Write("help note topic: %s", title != nullptr && title->title != nullptr ? title->title : tip ? "tip" : "?");
  }
  helpTopic_ = topic;
  helpTopicIsTip_ = tip;
}

// Writes everything one frame has to tell. Each block compares, writes and then stores, so a value
// stored too early would hide its own change from the code after it.
void PlayJournal::Step(const Application& application) {
  ++frame;
  // The counter is raised first, so the first frame is 1 and its lines carry that number. The
  // start-up lines come before the test for the field, as they do not depend on it.
  if (frame == 1) WriteStartUp();
  if (frame % 60 == 0) WriteCpu("tick");
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;

  const int32_t titleState = field->titleMenu != nullptr ? field->titleMenu->stateMachine.GetCurrentState() : -1;
  // Without a title menu the state is -1, so a title that is opened again is reported again. The
  // reload line belongs to leaving that state and therefore reads the old value.
  if (titleState != titleState_) {
    if (titleState_ == title::Menu::kStateLanguageReload) Write("title reloaded");
    if (titleState == title::Menu::kStateMain) {
      Write("title menu");
      // The title's search before its menu found the clear data of a finished scenario.
      const savedata::Manager* save = savedata::Manager::GetInstance();
      if (save != nullptr && save->saveLoad.clearDataFound) Write("title menu: clear data found");
    }
    titleState_ = titleState;
  }

  const int32_t fieldState = field->GetCurrentState();
  bool campOpened = false;
  // A map's load runs from the load state through the grid waits and the party's placement.
  const auto loading = [](int32_t state) {
    using Field = fieldmap::Manager;
    return state == Field::kStateLoadMap || state == Field::kStateLoadGrid || state == Field::kStateWaitGrids ||
           state == Field::kStateReinitMap || state == Field::kStateApplyPartyCharas;
  };
  if (fieldState != fieldState_) {
    if (fieldState == fieldmap::Manager::kStateLoadMap) WriteCpu("load");
    // The load states are taken together as one stretch, so moves between them write nothing.
    // "loaded" is written on the first frame outside all of them, and the difference to the "load"
    // line gives the time of the whole load.
    if (loading(fieldState_) && !loading(fieldState)) WriteCpu("loaded");
    // A map counts as entered once the field is in free play, without the title over it, and under
    // another name than the last. Returning from the camp menu to the same map is therefore no
    // entry. The title and a loaded save clear enteredMap_, which makes the same map count anew.
    if (fieldState == fieldmap::Manager::kStateField && field->titleMenu == nullptr &&
        std::strcmp(enteredMap_.CStr(), field->currentMapName.CStr()) != 0) {
      enteredMap_ = field->currentMapName.CStr();
      Write("map entered: %s", enteredMap_.CStr());
      WriteField(*field);
      StartField(*field);
      // No real count is -1, so the monsters of the new map are written even if there are as many
      // as on the last one, or none.
      monsters_ = -1;
    }
    if (fieldState == fieldmap::Manager::kStateTitle) enteredMap_ = "";
    if (fieldState == fieldmap::Manager::kStateCampMenu) Write("camp menu opened");
    if (fieldState_ == fieldmap::Manager::kStateCampMenu) Write("camp menu closed");
    campOpened = fieldState == fieldmap::Manager::kStateCampMenu;
    if (fieldState == fieldmap::Manager::kStateGameOver) Write("game over");
    fieldState_ = fieldState;
  }

  // The camp's pages and the shop's services change the members' equipment and orbment slots.
  WriteCampChanges(*field, fieldState == fieldmap::Manager::kStateCampMenu || field->shopMenu != nullptr);
  if (!enteredMap_.IsEmpty() && fieldState == fieldmap::Manager::kStateField) StepField(*field);
  if (fieldState == fieldmap::Manager::kStateCampMenu) WriteCampPages(*field, campOpened);
  WriteOptions(*field, application);
  itemPage_.Step(*this, *field);
  cardTable_.Step(*this);
  achievementPage_.Step(*this, *field);
  minigame_.Step(*this, *field);
  notebook_.Step(*this, *field);

  // Read in free play only: a map load's job changes the minimap on the loading thread.
  const minimap::Manager* minimap = minimap::Manager::GetInstance();
  if (minimap != nullptr && fieldState == fieldmap::Manager::kStateField && minimap->ready) {
    const minimap::MapData* shown = minimap->GetCurrentMap();
    const int32_t index = shown != nullptr ? minimap->currentMap : -1;
    // A map of another scene counts as a new map though a new field numbers its maps from 0 again.
    const char* name = shown != nullptr ? shown->sceneName.CStr() : "";
    const bool changed = index != minimapMap_ || std::strcmp(name, minimapName_.CStr()) != 0;
    if (changed && shown != nullptr) {
      Write("minimap shows map %d of %u: %s", index, static_cast<uint32_t>(minimap->maps.GetCount()), name);
    }
    // The visited count and the drawn mark belong to one map. Left as they were, a second map with
    // fewer visited regions than the first would stay unreported until it passed the old number.
    if (changed) {
      minimapVisited_ = 0;
      minimapDrawn_ = false;
    }
    minimapMap_ = index;
    minimapName_ = name;
    uint32_t visited = 0;
    if (shown != nullptr) {
      for (const minimap::NodeRegion& region : shown->nodes) visited += region.fade.target >= 1.0f ? 1 : 0;
    }
    // Only a growing count is written; a smaller one is stored silently, and growth from there is
    // written again.
    if (visited > minimapVisited_) Write("minimap regions visited on map %d: %u", index, visited);
    minimapVisited_ = visited;
    const bool drawn = minimap->cameraDir != nullptr && minimap->cameraDir->alpha.current > 0.0f &&
                       minimap->trail != nullptr && minimap->trail->indexLimit > 0;
    if (drawn && !minimapOverlaysSeen_) Write("minimap draws the camera fan and the trail");
    // Once set, this mark is not cleared here, also not on a change of map, so the line appears a
    // single time.
    minimapOverlaysSeen_ = minimapOverlaysSeen_ || drawn;
    // The render preparation ran before this frame's update began.
    const minimap::Renderer* view = minimap->renderer;
    if (view != nullptr && view->IsDrawn() && !minimapDrawn_ && view->GetMeshBatch() != nullptr) {
      Write("minimap drawn: map %d, %u meshes into %ux%u", index,
            static_cast<uint32_t>(view->GetMeshBatch()->GetHolders().GetCount()), view->GetWidth(), view->GetHeight());
      minimapDrawn_ = true;
    }
    // The icons shown on the minimap, as a set of ids in order.
    int32_t ids[minimap::kIconParamCount] = {};
    uint32_t idCount = 0;
    for (const minimap::Marker& marker : minimap->markers) {
      if (marker.icon == nullptr || marker.icon->IsHidden() || marker.iconId <= 0) continue;
      // Several markers can share an icon, so an id is entered once. Together with the sort below,
      // the text then depends on which icons are shown and not on the order of the markers, and a
      // mere change of order writes nothing.
      if (std::find(ids, ids + idCount, marker.iconId) == ids + idCount && idCount < minimap::kIconParamCount) {
        ids[idCount++] = marker.iconId;
      }
    }
    std::sort(ids, ids + idCount);
    vrx::StaticString<128> shownIcons;
    for (uint32_t i = 0; i < idCount; ++i) {
      char id[16];
      std::snprintf(id, sizeof(id), i == 0 ? "%d" : " %d", ids[i]);
      shownIcons.Append(id);
    }
    // An empty set writes no line but is still stored below, so the same icons are written again
    // when they return.
    if (std::strcmp(shownIcons.CStr(), minimapIcons_.CStr()) != 0 && idCount > 0) {
      Write("minimap markers: %s", shownIcons.CStr());
    }
    minimapIcons_ = shownIcons.CStr();
    // The spot markers as the map menu shows them: kind and id, with the event icons of those
    // drawn on the current map.
    vrx::StaticString<128> spotList;
    for (const minimap::SpotMarker& spot : minimap->spots) {
      char entry[40];
      // A spot that is drawn and has a quest event, after an area that is not drawn, reads "area
      // 3, spot 12 drawn 427". The event numbers need hasItems, so they do not appear without
      // "drawn".
      std::snprintf(entry, sizeof(entry), "%s%s %d%s%s%s", spotList.GetLength() == 0 ? "" : ", ",
                    spot.kind == minimap::SpotMarker::kKindArea ? "area" : "spot", spot.id,
                    spot.hasItems ? " drawn" : "", spot.hasItems && spot.mainEvent ? " 426" : "",
                    spot.hasItems && spot.questEvent ? " 427" : "");
      spotList.Append(entry);
    }
    if (std::strcmp(spotList.CStr(), minimapSpots_.CStr()) != 0 && spotList.GetLength() > 0) {
      Write("minimap spot markers: %s", spotList.CStr());
    }
    minimapSpots_ = spotList.CStr();
  }

  const int32_t campState = field->campMenu != nullptr ? field->campMenu->stateMachine.GetCurrentState() : -1;
  if (campState != campState_) {
    using Camp = campmenu::CampMenu;
    const auto pageOf = [](int32_t state) {
      return state == Camp::kStateEquipMenu         ? "equipment"
             : state == Camp::kStateOrbmentMenu     ? "orbment"
             : state == Camp::kStateItemMenu        ? "items"
             : state == Camp::kStateStatusMenu      ? "status"
             : state == Camp::kStateAchievementMenu ? "achievements"
             : state == Camp::kStateCostumeMenu     ? "costumes"
             : state == Camp::kStateSystemMenu      ? "system"
                                                    : nullptr;
    };
    // A page left for the top page, not with the whole menu.
    const char* left = pageOf(campState_);
    // campState_ is still the old state here. Closing the menu from within a page leads elsewhere
    // than to the top page, so it writes no "left" line.
    if (left != nullptr && campState == Camp::kStateTopMenu) Write("camp page left: %s", left);
    if (const char* page = pageOf(campState)) Write("camp page opened: %s", page);
    campState_ = campState;
  }

  WriteNotebook(*field);
  WriteMapMenu(*field);
  WriteCostumePage(*field);
  WriteQuests(field->titleMenu != nullptr || loading(fieldState));
  // The field's shop screens are the shop link's.
  auto* shopScreen = static_cast<shop::Menu*>(field->shopMenu);
  const int32_t shopState = shopScreen != nullptr ? shopScreen->GetState() : -1;
  if (shopState != shopState_) {
    // The shop counts as opened when its top menu follows the opening script. Returning to the top
    // menu from one of the services has another previous state and writes nothing.
    if (shopState == shop::Menu::kStateTopMenu && shopState_ == shop::Menu::kStateOpenScript) {
      const datatable::ShopInfo* row = shopScreen->shopRow;
      Write("shop opened: %s", row != nullptr && row->name != nullptr ? row->name : "");
    }
    if (shopState == shop::Menu::kStateEnd) Write("shop closed");
    if (shopState == shop::Menu::kStateCustomizeChara && shopScreen->customizeWindow != nullptr) {
      // The copies of the worn piece the player chooses from: a member's, or the bag's.
      char rows[128] = {};
      for (const ui::ListMenuItem* row : shopScreen->customizeWindow->list.rows) {
        const uint32_t chrId = static_cast<const shop::CustomizeCharaWindow::ListItem*>(row)->chrId;
        char name[16];
        // The end of the text is measured again for each row, so the list is cut at 127 characters
        // if there are too many names, and remains terminated.
        const size_t used = std::strlen(rows);
        std::snprintf(rows + used, sizeof(rows) - used, "%s%s", used > 0 ? ", " : "",
                      chrId == shop::CustomizeCharaWindow::kBagRow ? "bag" : NameOf(chrId, name));
      }
      Write("shop customise asks whose: %s", rows);
    }
    shopState_ = shopState;
  }
  WriteShopTab(shopScreen);
  // This has to stand before the three serial tests below. With the numbers of the old screen
  // still kept, a new screen's first deal could carry the same serial and be missed.
  if (shopScreen != shopScreen_) {
    // Another screen counts its deals from 0.
    shopScreen_ = shopScreen;
    shopDeal_ = 0;
    shopEquip_ = 0;
    shopPreview_ = 0;
  }
  // The serial tells a new deal from the last one even when item and count are equal. Only the
  // latest deal is kept by the screen, so two between two looks would give one line.
  if (shopScreen != nullptr && shopScreen->lastDeal.serial != shopDeal_) {
    shopDeal_ = shopScreen->lastDeal.serial;
    const shop::Menu::Deal& deal = shopScreen->lastDeal;
    const datatable::ItemTableData* item = shop::FindItemRow(deal.item);
    if (deal.tab == shop::kTabExchange) {
      Write("sepith exchanged: %u sepith, mira %+lld", deal.count, static_cast<long long>(deal.mira));
    } else {
      // Tabs other than buying, selling and the exchange handled above are written as "made". The
      // amount of mira carries its sign, for example +500 or -500.
      const char* verb = deal.tab == shop::kTabBuy ? "bought" : deal.tab == shop::kTabSell ? "sold" : "made";
      Write("shop %s: %u %s, mira %+lld", verb, deal.count, item != nullptr && item->name != nullptr ? item->name : "",
            static_cast<long long>(deal.mira));
      char wearer[16];
      if (deal.tab == shop::kTabCustomize && deal.chrId != shop::Menu::kNoChara) {
        Write("shop customised in place: %s", NameOf(deal.chrId, wearer));
      }
    }
  }

  if (shopScreen != nullptr && shopScreen->lastPreview.serial != shopPreview_) {
    shopPreview_ = shopScreen->lastPreview.serial;
    WriteShopPreview(*shopScreen);
  }
  if (shopScreen != nullptr && shopScreen->lastEquip.serial != shopEquip_) {
    shopEquip_ = shopScreen->lastEquip.serial;
    const shop::Menu::Equipped& equipped = shopScreen->lastEquip;
    const datatable::ItemTableData* item = shop::FindItemRow(equipped.item);
    char name[16];
    Write("shop equipped: %s on %s, slot %u", item != nullptr && item->name != nullptr ? item->name : "",
          NameOf(equipped.chrId, name), static_cast<unsigned>(equipped.slot));
  }

  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  const char* text = message != nullptr && message->IsOpen() ? message->GetText() : "";
  // The raw text is compared and kept, and the tags are removed just for the line. Closing the
  // message makes the text empty, which is stored without a line, so the same message opened again
  // is written again.
  if (std::strcmp(text, message_.CStr()) != 0) {
    char plain[256];
    StripTags(text, plain, sizeof plain);
    if (text[0] != '\0') Write("message: %s", plain);
    message_ = text;
  }
  StepStory(*field);

  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    const int32_t saveState = save->saveLoad.GetState();
    // A finished operation is recognised by its state being left: saveState_ still names it, while
    // lastResult tells how it ended. The lines for beginnings read the new state, those for
    // endings the old one.
    if (saveState != saveState_) {
      if (saveState == savedata::SaveLoadState::kAutoSave) Write("autosave begins");
      if (saveState == savedata::SaveLoadState::kSaveDialog) Write("save dialog opened");
      if (saveState == savedata::SaveLoadState::kLoadDialog) Write("load dialog opened");
      const bool saved = save->saveLoad.lastResult == savedata::SaveLoadState::kResultSuccess;
      // -1 stands for no slot. It stays so when the state left was not a saving one, and then no
      // "saved" line is written even though the last result was a success.
      int32_t savedSlot = -1;
      if (saveState_ == savedata::SaveLoadState::kAutoSave) savedSlot = savedata::SaveLoadState::kAutoSaveSlot;
      if (saveState_ == savedata::SaveLoadState::kSaveSlot) savedSlot = save->saveLoad.requestedSlot;
      if (saveState_ == savedata::SaveLoadState::kSaveDialog && save->GetAccessor() != nullptr) {
        savedSlot = save->GetAccessor()->GetSavedSlot();
      }
      if (saved && savedSlot >= 0) {
        if (saveState_ == savedata::SaveLoadState::kSaveDialog && save->saveLoad.saveMode == kClearDataSaveMode) {
          Write("clear data saved: slot %d", savedSlot);
        }
        // The slot number is padded to three digits, so slot 7 follows the prefix as 007.
        Write("saved slot %d: %s%03d/%s", savedSlot, savedata::kSaveSlotPrefix, savedSlot, savedata::kSaveDataFileName);
        WriteImage("saved", save->saveLoad.GetSaveBuffer());
        WriteState("saved", save->saveLoad.GetSaveBuffer());
      }
      if (saveState_ == savedata::SaveLoadState::kLoadSlot && saved) {
        Write("loaded slot %d", save->saveLoad.slotToLoad);
        WriteImage("loaded", save->GetLiveImage());
        WriteState("loaded", save->GetLiveImage());
        // A load enters the save's map anew, even the one the party stands on.
        enteredMap_ = "";
      }
      if (saveState_ == savedata::SaveLoadState::kSaveDialog || saveState_ == savedata::SaveLoadState::kLoadDialog) {
        Write("%s dialog closed: %s", saveState_ == savedata::SaveLoadState::kSaveDialog ? "save" : "load",
              save->saveLoad.lastResult == savedata::SaveLoadState::kResultSuccess ? "done" : "nothing done");
      }
      saveState_ = saveState;
    }
    // Failures are counted apart from the states, so one is written even if the state did not
    // change between two looks.
    if (save->saveLoad.saveFailures != saveFailures_) {
      Write("save failed: slot %d", save->saveLoad.failedSlot);
      saveFailures_ = save->saveLoad.saveFailures;
    }
    // The line of the save dialog's list the cursor is on, as its page counter shows it.
    if (saveState != savedata::SaveLoadState::kSaveDialog) counterLayout_ = nullptr;
    const char* counter = saveState == savedata::SaveLoadState::kSaveDialog ? FindDialogCounter() : "";
    if (std::strcmp(counter, dialogCounter_.CStr()) != 0) {
      if (counter[0] != '\0') Write("save dialog on line %s", counter);
      dialogCounter_ = counter;
    }
    const savedata::GameSaveData& live = save->GetLiveImage();
    // Compares the live image's item counts with those kept, one line for each count that differs.
    // Until itemsSeen_ is set the counts are only stored, as otherwise the whole bag would be
    // listed as gained at the start.
    for (uint32_t id = 0; id < savedata::kItemRecordCount; ++id) {
      const uint16_t count = live.items[id].count;
      if (count == itemCounts_[id]) continue;
      // The first look takes the counts the run starts with.
      if (itemsSeen_) Write("item %u: %u -> %u", id, itemCounts_[id], count);
      itemCounts_[id] = count;
    }
    itemsSeen_ = true;
    WriteCounters(live);
  }

  {
    const battle::Manager* battles = battle::Manager::GetInstance();
    vrx::StaticString<48> place;
    // The order decides between places that hold at once: a battle goes before the title, and the
    // title before the map. enteredMap_ has been updated above, so effects on a map's first frame
    // are named under the new map.
    if (battles != nullptr && battles->turnBattleActive != 0) {
      place = "in the battle";
    } else if (field->titleMenu != nullptr) {
      place = "on the title";
    } else if (enteredMap_.IsEmpty()) {
      place = "before a map";
    } else {
      place = "on ";
      place.Append(enteredMap_.CStr());
    }
    WriteEffects(place.CStr());
  }

  if (const battle::Manager* battles = battle::Manager::GetInstance()) {
    // The field monsters of the map entered, whenever their number changes on the field.
    int32_t monsters = 0;
    for (const battle::MonsterAreaRecord& area : battles->monsterAreas) monsters += static_cast<int32_t>(area.monsters.GetCount());
    // The kept number changes only when a line is written. Monsters that come and go in other
    // states are therefore compared with the last number told once the field is free again.
    if (!enteredMap_.IsEmpty() && fieldState == fieldmap::Manager::kStateField && monsters != monsters_) {
      Write("field monsters: %d", monsters);
      monsters_ = monsters;
    }
    // The battle's record names the enemies it defeated; none is an escape.
    const auto defeatedNames = [](vrx::StaticString<200>* out) {
      *out = "";
      const savedata::Manager* save = savedata::Manager::GetInstance();
      for (uint32_t i = 0; save != nullptr && i < savedata::kBattleRecordEnemyCount; ++i) {
        const savedata::DefeatedEnemyEntry& enemy = save->GetLiveImage().battleRecord.defeatedEnemies[i];
        if (enemy.chrId == 0) break;
        // The name may fill its field without a terminator, so its length is limited in the
        // format. The three extra bytes hold the comma, the space and the terminator.
        char name[sizeof enemy.name + 3] = {};
        std::snprintf(name, sizeof name, "%s%.*s", out->IsEmpty() ? "" : ", ", static_cast<int>(sizeof enemy.name),
                      enemy.name);
        out->Append(name);
      }
    };
    if (battles->turnBattleActive != 0) {
      vrx::StaticString<200> defeated;
      defeatedNames(&defeated);
      // The latest names that are not empty are kept while the battle runs. At its end they stand
      // in if the record no longer holds any, and a won battle is not taken for an escape.
      if (!defeated.IsEmpty()) battleDefeated_ = defeated.CStr();
    }
    // Start and end are both told by the change of this flag. An end is sorted out in the order
    // lost, escaped, won: a game over is tested before the names, since enemies may have been
    // defeated in a battle that was lost.
    if (battles->turnBattleActive != battleActive_) {
      if (battles->turnBattleActive != 0) {
        battleDefeated_ = "";
        BattleJournal::WriteStart(*this, *battles);
      } else if (battle_.Lost()) {
        // Written at the game over, whatever its menu chose.
      } else if (battles->stateMachine.GetCurrentState() == battle::Manager::kStateGameOver) {
        Write("battle ended: lost");
      } else {
        vrx::StaticString<200> defeated;
        defeatedNames(&defeated);
        if (defeated.IsEmpty()) defeated = battleDefeated_.CStr();
        if (defeated.IsEmpty()) {
          Write("battle ended: escaped");
        } else {
          Write("battle ended: won, defeated %s", defeated.CStr());
        }
      }
      battleActive_ = battles->turnBattleActive;
    }
    // Runs after the start and end lines, so the details of a battle's first frame follow its
    // start line.
    battle_.Step(*this, *battles);
  }
}

}  // namespace tenvo
