// The play journal's lines of the purse and of what a save keeps: mira and each sepith kind as
// they move, the shop's service tab under the strip's cursor, and one line per save and per load
// with the mira, the sepith, the opened orbment slots, the equipment, the achievement rewards
// received and the dishes cooked that the image holds, so that a play can compare the two.
#include <cstdint>
#include <cstdio>

#include "application/journal/application_play_journal.h"
#include "battlestatus/battlestatus_record.h"
#include "core/text/vrx_string.h"
#include "savedata/savedata_game_data.h"
#include "shop/shop_menu.h"
#include "shop/shop_tab_type.h"

namespace tenvo {
namespace {

// The sepith kinds by counter, the elements first and the plain sepith last.
constexpr const char* kSepithNames[PlayJournal::kSepithKinds] = {"earth", "water", "fire",   "wind",
                                                                 "time",  "space", "mirage", "plain"};

const char* TabName(int32_t type) {
  switch (type) {
    case shop::kTabBuy: return "buy";
    case shop::kTabSell: return "sell";
    case shop::kTabExchange: return "exchange";
    case shop::kTabEquip: return "equip";
    case shop::kTabCustomize: return "customise";
    case shop::kTabTrade: return "trade";
    case shop::kTabQuartz: return "quartz";
    case shop::kTabSlot: return "slot";
    case shop::kTabOrbment: return "orbment";
    case shop::kTabExit: return "exit";
    default: return nullptr;
  }
}

}  // namespace

void PlayJournal::WriteCounters(const savedata::GameSaveData& live) {
  static_assert(kSepithKinds == savedata::kCounterMira - savedata::kCounterSepith);
  for (uint32_t kind = 0; kind < kSepithKinds; ++kind) {
    const uint32_t count = live.counters[savedata::kCounterSepith + kind];
    if (countersSeen_ && count != sepith_[kind]) {
      Write("sepith %s: %u -> %u", kSepithNames[kind], static_cast<unsigned>(sepith_[kind]), static_cast<unsigned>(count));
    }
    sepith_[kind] = count;
  }
  const uint32_t mira = live.counters[savedata::kCounterMira];
  if (countersSeen_ && mira != mira_) Write("mira: %u -> %u", static_cast<unsigned>(mira_), static_cast<unsigned>(mira));
  mira_ = mira;
  // The first look takes the counts the run starts with.
  countersSeen_ = true;
}

void PlayJournal::WriteShopTab(const shop::Menu* screen) {
  const int32_t state = screen != nullptr ? screen->GetState() : shop::Menu::kStateNone;
  if (screen == nullptr || state == shop::Menu::kStateClose || state == shop::Menu::kStateEnd) {
    shopTab_ = shop::kTabNone;
    return;
  }
  // A state pushed over another reads as none for its first frame, and the strip may show no tab
  // between the deals' windows: the tab before stays.
  const int32_t type = state >= shop::Menu::kStateTopMenu ? screen->GetCurrentTabType() : shop::kTabNone;
  if (type == shop::kTabNone || type == shopTab_) return;
  shopTab_ = type;
  if (const char* name = TabName(type)) Write("shop tab: %s", name);
}

void PlayJournal::WriteState(const char* what, const savedata::GameSaveData& image) {
  vrx::StaticString<96> sepith;
  for (uint32_t kind = 0; kind < kSepithKinds; ++kind) {
    char count[16];
    std::snprintf(count, sizeof count, "%s%u", kind == 0 ? "" : " ",
                  static_cast<unsigned>(image.counters[savedata::kCounterSepith + kind]));
    sepith.Append(count);
  }
  // Each member of the current party list by name: its open orbment slots, and its equipment as
  // slot:item, "/" between entries and "-" for none.
  vrx::StaticString<256> slots, equipment;
  const savedata::PartySaveRecord& list = image.partyLists[image.currentPartyList % savedata::kPartyListCount];
  for (const uint16_t chrId : list.chrIds) {
    if (chrId == battle::Status::kUnusedChrId) continue;
    for (const battle::Status& record : image.roster) {
      if (record.chrId != chrId) continue;
      char name[16];
      vrx::StaticString<64> open, worn;
      for (uint32_t slot = 0; slot < battle::Status::kQuartzSlotCount; ++slot) {
        if (record.slotLevel[slot] == 0) continue;
        char entry[16];
        std::snprintf(entry, sizeof entry, "%s%u", open.IsEmpty() ? "" : "/", static_cast<unsigned>(slot));
        open.Append(entry);
      }
      for (uint32_t slot = 0; slot < battle::Status::kEquipSlotCount; ++slot) {
        if (record.equip[slot] == 0) continue;
        char entry[24];
        std::snprintf(entry, sizeof entry, "%s%u:%u", worn.IsEmpty() ? "" : "/", static_cast<unsigned>(slot),
                      static_cast<unsigned>(record.equip[slot]));
        worn.Append(entry);
      }
      const char* shown = NameOf(chrId, name);
      char member[112];
      std::snprintf(member, sizeof member, "%s%s %s", slots.IsEmpty() ? "" : " ", shown, open.IsEmpty() ? "-" : open.CStr());
      slots.Append(member);
      std::snprintf(member, sizeof member, "%s%s %s", equipment.IsEmpty() ? "" : " ", shown,
                    worn.IsEmpty() ? "-" : worn.CStr());
      equipment.Append(member);
      break;
    }
  }
  // The achievements whose reward was received (bit 1 of their byte) and the dishes cooked once.
  vrx::StaticString<128> received, dishes;
  for (uint32_t index = 0; index < savedata::kAchievementCount; ++index) {
    if ((image.achievements[index] & 0x2u) == 0) continue;
    char entry[16];
    std::snprintf(entry, sizeof entry, "%s%u", received.IsEmpty() ? "" : "/", static_cast<unsigned>(index));
    received.Append(entry);
  }
  for (uint32_t id = 0; id < savedata::kItemRecordCount; ++id) {
    if ((image.items[id].flags & savedata::kItemFlagFirstCooked) == 0) continue;
    char entry[16];
    std::snprintf(entry, sizeof entry, "%s%u", dishes.IsEmpty() ? "" : "/", static_cast<unsigned>(id));
    dishes.Append(entry);
  }
  Write("%s state: mira %u, sepith %s, slots %s, equipment %s, achievements %s, dishes %s", what,
        static_cast<unsigned>(image.counters[savedata::kCounterMira]), sepith.CStr(),
        slots.IsEmpty() ? "none" : slots.CStr(), equipment.IsEmpty() ? "none" : equipment.CStr(),
        received.IsEmpty() ? "none" : received.CStr(), dishes.IsEmpty() ? "none" : dishes.CStr());
}

}  // namespace tenvo
