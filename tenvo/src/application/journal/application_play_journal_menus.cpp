// The play journal's lines of the full-screen menus beyond the camp's pages: the formation and a
// camp a script opened, the option screen's changes and what the application does with them, and
// the map menu's travel.
#include <cstdio>
#include <cstring>

#include "application/application.h"
#include "application/journal/application_play_journal.h"
#include "battle/manager/battle_manager.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_top_menu.h"
#include "campmenu/option/campmenu_keyconfig_list.h"
#include "campmenu/option/campmenu_option_item.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_menu.h"
#include "core/file/path/file_path_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "graphics/manager/graphics_render_quality.h"
#include "datatable/world/datatable_mapjump.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/menu/minimap_spot_list.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "title/title_menu.h"

namespace tenvo {
namespace {

const char* PageName(int32_t menuId) {
  using Camp = campmenu::CampMenu;
  switch (menuId) {
    case Camp::kPageTop: return "top";
    case Camp::kPageEquip: return "equipment";
    case Camp::kPageOrbment: return "orbment";
    case Camp::kPageItem: return "items";
    case Camp::kPageStatus: return "status";
    case Camp::kPageAchievement: return "achievements";
    case Camp::kPageCostume: return "costumes";
    case Camp::kPageSystem: return "system";
    default: return "?";
  }
}

// Searches direct children only and returns the first whose menu id matches. A null parent gives
// null, so one lookup can be fed straight into another, as FindOptionMenu does. Callers cast the
// result on the strength of the id alone, so the id must belong to the type they cast to.
const menu::MenuBase* FindChild(const menu::MenuBase* parent, int32_t menuId) {
  for (uint64_t i = 0; parent != nullptr && i < parent->GetChildren().GetCount(); ++i) {
    const menu::MenuBase* child = parent->GetChildren()[i];
    if (child != nullptr && child->GetMenuId() == menuId) return child;
  }
  return nullptr;
}

// The render-quality fields that differ, by name.
void DescribeQualityChange(const graphics::RenderQuality& a, const graphics::RenderQuality& b,
                           vrx::StaticString<160>& out) {
  // The separator goes in only when a name is already there, so `out` has to arrive empty. With
  // all ten names the text is 114 characters, within the string's 160.
  const auto add = [&out](bool differs, const char* name) {
    if (!differs) return;
    if (!out.IsEmpty()) out.Append(", ");
    out.Append(name);
  };
  add(a.distanceScale != b.distanceScale, "distance");
  add(a.lodScale != b.lodScale, "detail");
  add(a.renderingScale != b.renderingScale, "rendering scale");
  add(a.shadowQuality != b.shadowQuality, "shadows");
  add(a.volumetricQuality != b.volumetricQuality, "volumetric light");
  add(a.anisotropy != b.anisotropy, "anisotropy");
  add(a.ssaoQuality != b.ssaoQuality, "SSAO");
  add(a.ssrQuality != b.ssrQuality, "SSR");
  add(a.fxaa != b.fxaa || a.smaa != b.smaa || a.taa != b.taa, "anti-aliasing");
  add(a.depthOfField != b.depthOfField, "depth of field");
  if (out.IsEmpty()) out = "none";
}

// Read from a global script work and not from ConfigData, so WriteOptions compares it apart from
// the config bytes.
int32_t Difficulty() {
  bool decoded = false;
  return battle::Manager::DecodeScriptNumber(scenario::GetGlobalWork(battle::Manager::kDifficultyGlobal), &decoded);
}

const char* LanguageCode(int32_t language) {
  return language >= 0 && language < vrx::kLanguageCount ? vrx::kLanguageCodes[language] : "?";
}

}  // namespace

// Compares the camp with what the last call left in topState_ and partyOrder_. With no camp up it
// returns at once and leaves both untouched; the reset at the next opening makes them valid again.
void PlayJournal::WriteCampPages(const fieldmap::Manager& field, bool campOpened) {
  const campmenu::CampMenu* camp = field.campMenu;
  if (camp == nullptr) return;
  if (campOpened) {
    // A script's open waits on its thread for the camp to close: the talk's thread waits now.
    const script::Manager* scripts = script::Manager::GetInstance();
    const script::Thread* talk = scripts != nullptr ? scripts->FindNamedThread(fieldmap::Player::kEventThread) : nullptr;
    if (talk != nullptr && script::IsWaiting(talk)) {
      Write("camp menu opened: by script, page %s", PageName(campmenu::CampMenu::RemapTab(camp->openTab)));
    }
    // With -1, the value for no top page, a camp already in its formation state still gets its
    // line. The first party order is likewise taken in without being compared with that of the
    // previous camp.
    topState_ = -1;
    partyOrderSeen_ = false;
  }

  // The formation works on the top page, which stays open below it.
  const auto* top = static_cast<const campmenu::TopMenu*>(FindChild(camp, campmenu::CampMenu::kPageTop));
  const int32_t topState = top != nullptr ? top->stateMachine.GetCurrentState() : -1;
  if (topState != topState_) {
    using Top = campmenu::TopMenu;
    if (topState == Top::kStateFormation) Write("camp page opened: formation");
    if (topState_ == Top::kStateFormation) Write("camp page left: formation");
    topState_ = topState;
  }

  // Two members that changed places in the party list.
  const fieldmap::Party& party = field.parties[field.partyIndex % fieldmap::Manager::kPartyListCount];
  uint16_t order[kMembersSeen] = {};
  for (uint32_t i = 0; i < kMembersSeen; ++i) {
    // Entries past the party's count get the unused id, so arrays of fixed length can be compared.
    // A member joining at the end changes one entry, and [1, 2] becoming [2, unused] changes two
    // that do not cross, so neither is taken for a swap.
    order[i] = i < party.count ? party.entries[i].chrId : static_cast<uint16_t>(battle::Status::kUnusedChrId);
  }
  if (partyOrderSeen_) {
    // `first` keeps the lowest changed index and `second` the latest one after it: from [1, 2, 3]
    // to [3, 2, 1] they end as 0 and 2, with two differences.
    int32_t first = -1, second = -1, differing = 0;
    for (uint32_t i = 0; i < kMembersSeen; ++i) {
      if (order[i] == partyOrder_[i]) continue;
      ++differing;
      (first < 0 ? first : second) = static_cast<int32_t>(i);
    }
    // The count is tested first, because with fewer than two differences `second` is still -1 and
    // must not be used as an index. The crossed comparison then tells a swap from two unrelated
    // replacements.
    if (differing == 2 && order[first] == partyOrder_[second] && order[second] == partyOrder_[first]) {
      char a[16], b[16];
      Write("formation: %s <-> %s", NameOf(partyOrder_[first], a), NameOf(partyOrder_[second], b));
    }
  }
  std::memcpy(partyOrder_, order, sizeof order);
  partyOrderSeen_ = true;
}

// The title's option menu wins over the camp's. `fromTitle` must not be null, since it is written
// on every call; the result is null when neither place has an option menu.
const campmenu::OptionMenu* PlayJournal::FindOptionMenu(const fieldmap::Manager& field, bool* fromTitle) {
  *fromTitle = false;
  if (field.titleMenu != nullptr && field.titleMenu->GetOptionMenu() != nullptr) {
    *fromTitle = true;
    return field.titleMenu->GetOptionMenu();
  }
  const menu::MenuBase* system = FindChild(field.campMenu, campmenu::CampMenu::kPageSystem);
  return static_cast<const campmenu::OptionMenu*>(FindChild(system, campmenu::OptionMenu::kMenuId));
}

// Compares the settings with copies kept from the last call. The config, difficulty and key parts
// run only while an option menu is up; the save count, language and graphics parts run even
// without one.
void PlayJournal::WriteOptions(const fieldmap::Manager& field, const Application& application) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  const savedata::ConfigData& config = save->GetSystemData().Config();

  bool fromTitle = false;
  const campmenu::OptionMenu* options = FindOptionMenu(field, &fromTitle);
  using OptionList = campmenu::OptionMenu::OptionListMenu;
  const OptionList* list = options != nullptr ? options->GetList() : nullptr;
  if (options != optionMenu_) {
    if (options != nullptr) {
      Write("option screen opened: %s", fromTitle ? "title" : "camp");
      // The baseline is taken in the frame the screen appears, so whatever changed while it was
      // closed is not put down to the row under the cursor.
      config_ = config;
      difficulty_ = Difficulty();
    }
    optionMenu_ = options;
    // Forgetting the key list makes the next one take a new baseline even if it is created at the
    // same address.
    keyList_ = nullptr;
  }
  if (options != nullptr) {
    // A change is named by the row under the cursor, which the player changed.
    const campmenu::OptionMenu::OptionItem* row = list != nullptr ? list->GetCursorRow() : nullptr;
    const char* label = row != nullptr ? datatable::Manager::FindText(row->param.textKey) : nullptr;
    if (label == nullptr) label = "?";
    const auto* before = reinterpret_cast<const uint8_t*>(&config_);
    const auto* now = reinterpret_cast<const uint8_t*>(&config);
    uint32_t changed = 0;
    // Each byte of the config counts as one setting. The changes are counted beforehand because
    // the form of the line depends on the total: a single change prints only the label, two or
    // more add the byte offset to tell them apart.
    for (uint32_t i = 0; i < sizeof config; ++i) changed += before[i] != now[i] ? 1u : 0u;
    for (uint32_t i = 0; i < sizeof config && changed != 0; ++i) {
      if (before[i] == now[i]) continue;
      // A preset or a reset changes several settings at once: each is named by its place too.
      if (changed > 1) {
        Write("option: %s (setting %u) %u -> %u", label, static_cast<unsigned>(i), static_cast<unsigned>(before[i]),
              static_cast<unsigned>(now[i]));
      } else {
        Write("option: %s %u -> %u", label, static_cast<unsigned>(before[i]), static_cast<unsigned>(now[i]));
      }
    }
    config_ = config;
    const int32_t difficulty = Difficulty();
    if (difficulty != difficulty_) {
      Write("option: %s %d -> %d", label, difficulty_, difficulty);
      difficulty_ = difficulty;
    }

    // The key list edits its working copy of the bindings.
    const campmenu::OptionMenu::KeyConfigListMenu* keyList = list != nullptr ? list->keyBindingList : nullptr;
    if (keyList != keyList_) {
      keyList_ = keyList;
      if (keyList != nullptr) keys_ = keyList->workingConfig;
    }
    if (keyList != nullptr) {
      for (int32_t action = 0; action < KeyConfig::kActionCount; ++action) {
        const KeyBinding* was = keys_.GetRecord(action);
        const KeyBinding* is = keyList->workingConfig.GetRecord(action);
        if (was == nullptr || is == nullptr || (was->key == is->key && was->keySub == is->keySub)) continue;
        const char* name = KeyConfig::GetActionName(action);
        if (was->key != is->key) Write("key bound: %s key %d", name != nullptr ? name : "?", is->key);
        if (was->keySub != is->keySub) Write("key bound: %s sub key %d", name != nullptr ? name : "?", is->keySub);
      }
      keys_ = keyList->workingConfig;
    }
  }

  const uint32_t saves = application.GetSettingsSaveCount();
  if (saves != settingsSaves_) {
    // optionMenu_ already holds this frame's menu. With no option screen up, a count moving away
    // from zero is taken in silently. Several saves between two calls give one line.
    if (settingsSaves_ != 0 || optionMenu_ != nullptr) Write("settings saved");
    settingsSaves_ = saves;
  }

  const int32_t language = config.text_language;
  if (language != language_) {
    // A negative language_ means none has been seen yet, so the first value is stored without a
    // line.
    if (language_ >= 0) Write("language: %s -> %s", LanguageCode(language_), LanguageCode(language));
    language_ = language;
  }

  // The field takes the graphics options the option screen changed at its next frame.
  if (graphicsPending_ && !field.graphicsOptionsPending) {
    vrx::StaticString<160> what;
    DescribeQualityChange(field.pendingQuality[0], field.pendingQuality[1], what);
    Write("graphics options applied: %s", what.CStr());
  }
  graphicsPending_ = field.graphicsOptionsPending;
}

// Follows the map menu from opening to closing. The menu is gone by the time its closing is
// noticed, so the travel line at the end relies on mapMenuJump_, copied while the menu was still
// running.
void PlayJournal::WriteMapMenu(const fieldmap::Manager& field) {
  const minimap::Manager* minimap = minimap::Manager::GetInstance();
  const minimap::Menu* menu = minimap != nullptr ? minimap->mapMenu.get() : nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  if (menu != nullptr && !mapMenuOpen_) Write("map menu opened");
  // What the menu shows is written once it runs (its layout bound and its entries collected).
  if (menu != nullptr && menu->running) {
    if (!mapMenuSpotsWritten_) {
      mapMenuSpotsWritten_ = true;
      uint32_t areas = 0;
      uint32_t spots = 0;
      for (const minimap::SpotEntry& entry : menu->GetEntries()) ++(entry.kind == minimap::SpotEntry::kKindArea ? areas : spots);
      Write("map menu spots: %u %u", areas, spots);
    }
    const minimap::MapData* shown = menu->shownMap;
    if (shown != nullptr && shown != mapMenuMap_) Write("map menu map: %s", shown->sceneName.CStr());
    // Stored even when null, so the same map shown again after none gets a new line. The selected
    // spot below is handled alike.
    mapMenuMap_ = shown;
    const int32_t state = menu->GetState();
    const bool world = state >= minimap::Menu::kStateWorldMapIn && state <= minimap::Menu::kStateWorldMap;
    const int32_t view = world ? 3 : menu->IsRegionMap() ? 2 : 1;
    // The view's kind is written once the menu is back in its main state or on the world map.
    if (view != mapMenuView_ && (world || state == minimap::Menu::kStateMain)) {
      // Index 0 is not printed, as `view` runs from 1 to 3. mapMenuView_ goes back to 0 at
      // closing, which makes the first view of the next menu count as a change.
      static constexpr const char* kViews[] = {"", "local", "region", "world"};
      Write("map menu view: %s", kViews[view]);
      mapMenuView_ = view;
    }
    const minimap::SpotEntry* spot = menu->selectedSpot;
    if (spot != nullptr && spot != mapMenuSpot_) Write("map menu spot: %s", spot->name);
    mapMenuSpot_ = spot;
    // Refreshed in every running frame, so a jump flag that drops again also cancels the travel
    // line.
    mapMenuJump_ = menu->jumped != 0 ? menu->jumpSpotId : 0;
  }
  if (menu == nullptr && mapMenuOpen_) {
    Write("map menu closed");
    // A closing without a jump leaves the id at 0 and looks nothing up. The travel line also needs
    // a row that names a destination map.
    const datatable::MapJumpSpotData* row =
        table != nullptr && mapMenuJump_ != 0 ? table->FindSpot(mapMenuJump_, field.placeJumpVariant) : nullptr;
    if (row != nullptr && row->destinationMap != nullptr) {
      Write("fast travel: %s to %s", row->string16 != nullptr ? row->string16 : "", row->destinationMap);
    }
    mapMenuJump_ = 0;
    mapMenuSpot_ = nullptr;
    mapMenuMap_ = nullptr;
    mapMenuView_ = 0;
    mapMenuSpotsWritten_ = false;
  }
  mapMenuOpen_ = menu != nullptr;
}

}  // namespace tenvo
