// The sample content's layouts, as the build writes them: every layout file the game's code names
// is there, loads through the framework's own loader without a message, and holds each item the
// code finds in it by name (with the kind the code takes it as, and a mouse control where the code
// binds a click), the texts the code finds by their key's text, and every clip the code plays.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/datatable/datatable_text_table.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace ui_sample_layouts_test {
namespace {

// An item the code finds: its path from the layout's root, each step searched through the whole
// tree under the one before ('/') or among its children alone ('>'), ".." the step's parent; the
// kind the code takes it as (0: any) and whether the code binds a click on it.
struct Lookup {
  // FindPath begins with a whole-tree search, so "items" may lie at any depth, while ">items" must
  // be a direct child of the root: its first name is empty and only sets how the next one is
  // searched. A leading '/' changes nothing and merely mirrors how the code writes the path.
  std::string path;
  // Compared for equality with the item's own type hash. An item of a more derived kind with a
  // hash of its own does not pass for its base kind.
  uint32_t type = 0;
  // When set, the item must have a mouse control. When left false nothing is checked, so an item
  // that does take clicks still passes.
  bool clicks = false;
};

// A text the code finds among an item's text children by the current language's text of a key.
struct KeyedText {
  // A path in the same form as Lookup::path, resolved from the layout's root. Only the direct
  // children of the item it leads to are compared with the text.
  const char* parent;
  // The key's name, not the text shown. It is hashed with NameHash and looked up in the text
  // table, so the expectation follows the table when its wording changes.
  const char* key;
};

// One row of the table, filled by position as an aggregate. Moving or inserting a field therefore
// shifts the meaning of every row in LayoutCases.
struct LayoutCase {
  // The bare file name: the test adds "layout/" in front and ".lay" behind, and compares this same
  // name with those found in the sources. It must therefore keep to lower-case letters, digits and
  // underscores, the characters LayoutLiterals accepts.
  const char* name;
  // Each row is registered under its id, instantiated through it and unregistered again before the
  // next row starts.
  int32_t id;
  // An empty list is allowed: the layout must still exist, load and have a root.
  std::vector<Lookup> items;
  // Names compared whole and with their case, so "Fade" and "fade" are different clips.
  std::vector<std::string> clips;
  // The default lets a row stop after its clips, as nearly all of them do; messagelog_help is the
  // row that fills it.
  std::vector<KeyedText> keyedTexts = {};
};

// Short names for the framework's type hashes, to keep the table readable. A Lookup without one of
// them has type 0, which accepts any kind.
constexpr uint32_t kNumber = vrx::ui::kNumberTypeHash;
constexpr uint32_t kCircle = vrx::ui::kCircleTypeHash;
constexpr uint32_t kText = vrx::ui::kTextTypeHash;
constexpr uint32_t kSprite = vrx::ui::kSpriteTypeHash;
constexpr uint32_t kWindow = vrx::ui::kWindowTypeHash;
constexpr uint32_t kVertexSprite = vrx::ui::kVertexSpriteTypeHash;

// `names` under `at`, each of the kind.
std::vector<Lookup> Under(const std::string& at, const std::vector<std::string>& names, uint32_t type = 0) {
  // The prefix and the name are joined as they stand, so the prefix has to bring its own
  // separator: "popup/" and "left_top" give "popup/left_top". An empty prefix leaves the names as
  // whole paths, which the save menu rows use.
  std::vector<Lookup> out;
  // Only path and type are given, so these lookups never ask for a mouse control. An item that
  // binds a click has to be written out as a Lookup of its own.
  for (const std::string& name : names) out.push_back({at + name, type});
  return out;
}

// Lets a row mix lookups written out by hand with generated groups. The parts keep their order and
// duplicates are kept too; a path listed twice is just checked twice.
std::vector<Lookup> Joined(const std::vector<std::vector<Lookup>>& parts) {
  std::vector<Lookup> all;
  for (const std::vector<Lookup>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The status page's four skill lists, each with its rows' template.
std::vector<Lookup> StatusListItems() {
  // What differs between the four lists: the icons in a row's template and whether the list has a
  // scroll arrow. Everything the lists share is added in the loop below, so a new common item
  // needs one line there and not four here.
  const struct {
    std::string list;
    std::vector<std::string> row;
    bool arrow;
  } lists[] = {{"scraft_list", {"type_icon", "equip_icon", "power_icon", "range_icon"}, false},
               {"craft_list", {"type_icon", "power_icon", "range_icon"}, true},
               {"overdrive_list", {"icon"}, false},
               {"ability_list", {}, true}};
  std::vector<Lookup> items;
  // With the data above the loop gives 9 lookups for scraft_list, 9 for craft_list, 5 for
  // overdrive_list and 6 for ability_list. The five numbers added after it bring the page's lists
  // to 34.
  for (const auto& l : lists) {
    // The list itself is searched through the whole tree, but the '>' makes the next name a direct
    // child of it. The four lists share names such as "items" and "cursor", and this keeps each
    // lookup inside its own list.
    const std::string at = l.list + ">";
    items.push_back({at + "items"});
    items.push_back({at + "cursor>pivot"});
    items.push_back({at + "header>name", kText});
    items.push_back({at + "skill_template>name", kText});
    // The icons of the row template must be sprites. ability_list has no names here, so the loop
    // adds nothing for it and its template is held to its name and, further down, its number.
    for (const std::string& name : l.row) items.push_back({at + "skill_template>" + name, kSprite});
    // overdrive_list is the one list not expected to have a scroll bar; the other three must have
    // one with a bar as its direct child.
    if (l.list != "overdrive_list") items.push_back({at + "scroll_bar>bar"});
    // Set for craft_list and ability_list only. A missing arrow in the other two is not an error,
    // and neither is one that happens to be there.
    if (l.arrow) items.push_back({at + "scroll_arrow>arrow"});
  }
  // Numbers that fit no common pattern: both craft_list and ability_list have one in the row
  // template, while the header's number and the experience pair belong to ability_list alone.
  items.push_back({"craft_list>skill_template>num", kNumber});
  items.push_back({"ability_list>skill_template>num", kNumber});
  items.push_back({"ability_list>header>num", kNumber});
  items.push_back({"ability_list>exp>num", kNumber});
  items.push_back({"ability_list>exp>max", kNumber});
  return items;
}

// A slot list of the equipment page: its cursor, rows and row template.
std::vector<Lookup> EquipSlotList(const std::string& root, const std::string& row = "equip_template") {
  // The root comes without a separator, since the '>' is added here: "equip_root" gives
  // "equip_root>equip_template>item_icon". The row's name is a parameter because the costume page
  // calls its template "costume_template" while its other items have the same names. Both pages
  // pass a "temp_" root as well, so the second copy of the list is held to the same items.
  return {{root + ">cursor"}, {root + ">items"}, {root + ">" + row + ">frame"},
          {root + ">" + row + ">item_icon", kSprite}, {root + ">" + row + ">item_name", kText}};
}

// The candidate list and the wearer list of the equipment and costume pages.
std::vector<Lookup> CandidateAndWearerLists() {
  // The equipment and the costume page share this list, so an item added here is demanded of both
  // layouts. In a path such as "item_list>scroll_bar/bar" the scroll bar must be a direct child of
  // the list, while the bar may lie at any depth under it. The clicks asked for are on the
  // candidate list's window and scroll arrow; the wearer list has none.
  return {{"item_list>window", 0, true}, {"item_list>header>name", kText}, {"item_list>items"},
          {"item_list>item_template>item_icon", kSprite}, {"item_list>item_template>name", kText},
          {"item_list>item_template>new_icon"}, {"item_list>item_template>equiped_icon"},
          {"item_list>item_template>no_equip_num", kNumber}, {"item_list>item_template>total_num", kNumber},
          {"item_list>cursor>pivot"}, {"item_list>scroll_bar/bar"}, {"item_list>scroll_bar/cursor"},
          {"item_list>scroll_arrow/arrow"}, {"item_list>scroll_arrow", 0, true},
          {"equip_chara_list>header>name", kText}, {"equip_chara_list>items"},
          {"equip_chara_list>item_template>item_icon", kSprite}, {"equip_chara_list>item_template>name", kText},
          {"equip_chara_list>item_template>equiped_icon"}, {"equip_chara_list>item_template>face_icon", kSprite},
          {"equip_chara_list>cursor>pivot"}, {"equip_chara_list>scroll_bar/bar"}, {"equip_chara_list>scroll_arrow/arrow"}};
}

// "<prefix>0" to "<prefix><count - 1>".
std::vector<std::string> Numbered(const std::string& prefix, int count) {
  // Counting starts at 0, so Numbered("list_point", 8) ends with "list_point7". A count of zero
  // gives an empty list. The prefix may hold part of a path: "status/" with 4 gives "status/0" to
  // "status/3", which can be used as paths directly.
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

// The paths start with '>' because the parts of the help window are direct children of the
// layout's root. Each kind of page has its own contents item, and these repeat names such as
// "title" and "main_text", so the path has to go through the right contents item to tell them
// apart.
std::vector<Lookup> HelpWindowItems() {
  // The page counter is built the same way under three of the contents items; tips_contents is not
  // asked for one. The argument must carry its leading '>', as it is put at the front of the path
  // unchanged. The two numbers may lie at any depth under page_info.
  const auto pageInfo = [](const std::string& contents) {
    return std::vector<Lookup>{{contents + ">page_info"},
                               {contents + ">page_info/current_num", kNumber},
                               {contents + ">page_info/max_num", kNumber}};
  };
  // The braces hold both hand-written groups and calls that return lists; each becomes one part,
  // and Joined lays them end to end.
  return Joined({
      {{">frame"}, {">image", kSprite}, {">image>button_icon_overlay"}, {">hold_item_template", kSprite},
       {">key_help_cross"}, {">key_help_cross/icon", kText}, {">key_help_cross/icon_key_left", kText},
       {">key_help_close_icon"}, {">key_help_close_icon>text", kText}, {">l_arrow"}, {">r_arrow"}},
      {{">help_contents>title", kText}, {">help_contents>text", kText}, {">help_contents>ruled_lines"}},
      Under(">help_contents>ruled_lines>", Numbered("ruled_line_", 4)), pageInfo(">help_contents"),
      {{">tips_contents>title", kText}, {">tips_contents>text", kText}},
      Under(">icon_list_contents>", {"title", "main_text", "sub_text"}, kText), pageInfo(">icon_list_contents"),
      {{">icon_list_contents>top_ruled_line"}, {">icon_list_contents>item_holder"},
       {">icon_list_contents>item_template>at_icon", kSprite}, {">icon_list_contents>item_template>icon", kSprite}},
      Under(">icon_list_contents>item_template>", {"text_1", "text_2", "text_3"}, kText),
      Under(">controller_contents>", {"title", "main_text", "sub_text"}, kText), pageInfo(">controller_contents"),
      {{">controller_contents>text_ruled_line"}, {">controller_contents>item_holder"},
       {">controller_contents>item_template>text", kText}},
  });
}

// Built in loops because the log repeats its panels and rows. The 8 single items, 4 status panels
// of 12, 8 sepith rows of 2 and 5 drop rows of 3 make 87 lookups.
std::vector<Lookup> BattleResultItems() {
  std::vector<Lookup> items = {{"title>bonus_num", kNumber}, {"sepith/overkill_bonus"}, {"bonus_list>items"},
                               {"bonus_list>item_template/text", kText}, {"bonus_list>item_template/num", kNumber},
                               {"bonus_list>scroll_bar/base"}, {"bonus_list>scroll_bar/key_help"},
                               {"bonus_list>scroll_bar/cursor"}};
  // The number is the name of the panel's item, found at any depth under "status". The later rows
  // are numbered from 0 as well, so the group's name in front is what separates "status/0" from
  // "sepith/0" and "drop/0".
  for (const std::string& panel : Numbered("status/", 4)) {
    items.push_back({panel + "/face", kSprite});
    // The kinds are mixed, so name and kind are paired here; Under gives one kind to all its
    // names.
    const std::vector<std::pair<const char*, uint32_t>> level = {
        {"level_num", kNumber}, {"exp_num", kNumber}, {"prev_gauge", kCircle}, {"exp_gauge", kCircle},
        {"next_num", kNumber}};
    for (const auto& [name, type] : level) items.push_back({panel + "/level/" + name, type});
    // "level_num" appears under "support" as a text, but under "level" as a number. The two must
    // stay on separate paths, or one of them would be checked against the wrong kind. "+" is an
    // item's plain name, not part of the path syntax, and its kind is left open.
    const std::vector<std::pair<const char*, uint32_t>> support = {
        {"support", kText}, {"lv", kText}, {"level_num", kText}, {"+", 0}, {"next_num", kNumber}, {"gauge", kSprite}};
    for (const auto& [name, type] : support) items.push_back({panel + "/support/" + name, type});
  }
  // Eight rows, each with its symbol as a text and its amount as a number. The bonus item of this
  // group is not numbered and stands in the list at the top.
  for (const std::string& row : Numbered("sepith/", 8)) {
    items.push_back({row + "/symbol", kText});
    items.push_back({row + "/num", kNumber});
  }
  // Five rows at most are shown by this layout, so "drop/0" to "drop/4" must each have an icon, a
  // text and a number.
  for (const std::string& row : Numbered("drop/", 5)) {
    items.push_back({row + "/icon", kSprite});
    items.push_back({row + "/text", kText});
    items.push_back({row + "/num", kNumber});
  }
  return items;
}

// 28 sprites in all: the 2 day names, 4 for each of the two month panels and 2 for each of the
// nine day cells. The calendar's digits are pictures, so none of its items is expected to be a
// number or a text.
std::vector<Lookup> CalenderItems() {
  std::vector<Lookup> items = {{"underground/day_name1", kSprite}, {"underground/day_name2", kSprite}};
  // Wrapped in std::string because the path is built with operator+, which cannot join two
  // character pointers.
  for (const std::string& panel : {std::string("month1"), std::string("month2")}) {
    for (const char* part : {"year1", "month_text", "month_num_10place", "month_num"}) {
      items.push_back({panel + "/" + part, kSprite});
    }
  }
  // The cells run from day0 to day8. Their digits have the same item names as those of the month
  // panels, "month_num_10place" and "month_num", so the cell's path in front is what tells them
  // apart.
  for (const std::string& cell : Numbered("days/day", 9)) {
    items.push_back({cell + "/month_num_10place", kSprite});
    items.push_back({cell + "/month_num", kSprite});
  }
  return items;
}

// The message log's two pages: the list, the view's lines and, beside the page, its scroll bar.
std::vector<Lookup> LogPage(const std::string& page) {
  // The last path steps from the page up to its parent and searches the whole tree under that
  // parent, so the scroll bar is found beside the page and not as part of it. The lines at top and
  // bottom may lie at any depth under "root", but "root" itself must be a direct child of the
  // page.
  return {{page + ">items"}, {page + ">root/top_line"}, {page + ">root/bottom_line"}, {page + "/../scroll_bar"}};
}

std::vector<std::string> EmotionClips() {
  // Four of the 24 come in pairs, a clip and a second one ending in "_loop": emo_ten, emo_ase,
  // emo_hate_up and emo_zzz. Each half is looked up by its own name, so a layout holding only the
  // first of a pair fails.
  return {"emo_pa",     "emo_hiyaase", "emo_bikhate",     "emo_hatena",       "emo_ten",   "emo_ten_loop",
          "emo_bikkuri", "emo_aozame", "emo_ase",         "emo_ase_loop",     "emo_wbikkuri", "emo_kira",
          "emo_love",   "emo_moya",    "emo_muka",        "emo_run",          "emo_shock", "emo_wai",
          "emo_tere",   "emo_hate_up", "emo_hate_up_loop", "emo_piko",        "emo_zzz",   "emo_zzz_loop"};
}

// Every layout file the game's code names, under the id the code registers it with. The battle's
// own layouts are held to their items by battleflow_sample_content_test.cpp; those no code
// instantiates yet (the result, the S-break and the two target cursors), the close
// icon, the note shortcut and the minimap, whose layouts the code shows without finding anything in
// them, the number presets and the saving indicator name nothing here.
std::vector<LayoutCase> LayoutCases() {
  // The 15 sprites the popup's frame is put together from: four corners, seven stretched parts and
  // four "toge" pieces. They are kept out of the row below so that it stays readable, and are
  // looked up under "popup/" at any depth.
  const std::vector<std::string> popupPieces = {
      "left_top",         "left_bottom",          "right_top",           "right_bottom",       "stretch_left_top",
      "stretch_left_bottom", "stretch_right_top", "stretch_right_bottom", "stretch_center",    "stretch_center_left",
      "stretch_center_right", "toge_left_top",    "toge_left_bottom",    "toge_right_top",     "toge_right_bottom"};
  // The names must match the layout literals in the sources exactly. New code that names a layout
  // needs a row here, and a row has to go when the last literal naming it goes. A row with empty
  // lists still does its part, as the file must exist, load and have a root. How a path is written
  // matters: '>' holds the layout to a direct child, while '/' leaves the depth open, so changing
  // one for the other changes what is demanded of the content.
  return {
      // ---- Resident layouts ----
      {"popup", 6,
       Joined({{{"popup"}, {"text", kText}, {"face_sprite", kSprite}, {"face_sprite_mono", kSprite}, {"okuri_icon"},
                {"name_window/Text", kText}, {"name_window/Window", kWindow}},
               Under("popup/", popupPieces, kSprite)}),
       {"okuri_icon_loop"}},
      {"subtitle", 7,
       {{"text", kText}, {"belt"}, {"okuri_icon"}, {"name_text", kText}, {"prev_name_text", kText}},
       {"send_icon_loop"}},
      {"message", 8, {{"window", kWindow}, {"text", kText}, {"send_icon"}, {"send_icon/auto_icon"}}, {"send_icon_loop"}},
      {"talk_guide", 9,
       {{"name", kText}, {"name_shop", kText}, {"ev_marker"}, {"new"}, {"simple/button", kText}},
       {"large", "small", "simple_check", "check_1", "talk_0", "talk_1", "shop_0", "shop_1", "report_0", "report_1",
        "ladder", "tbox", "lever", "ev_main", "ev_quest", "ev_sub"}},
      {"talk_hud", 10, {{"main/text", kText}, {"main/button", kText}, {"sub/text", kText}}, {"1", "2", "in", "loop"}},
      {"talk_icon", 11, {{"ev_marker"}, {"new"}},
       {"talk_0", "talk_1", "shop_0", "shop_1", "report_0", "report_1", "check_0", "check_1", "fish_0", "fish_1",
        "ev_main", "ev_quest", "ev_sub"}},
      {"gaya_icon", 12, {}, {"loop"}},
      {"entry_name", 13, {{"name", kText}}, {"in"}},
      {"btl_hud", 14, {}, {}},
      {"btl_target_cursor", 15, {}, {}},
      {"btl_target_cursor_turn", 16, {}, {}},
      {"btl_damage", 17, {}, {}},
      {"btl_hp_gauge", 18, {}, {}},
      {"btl_result", 20, {}, {}},
      {"btl_sbreak", 22, {}, {}},
      {"btl_escape_gauge", 24, {}, {}},
      {"btl_condition_icon", 25, {}, {}},
      {"system_log", 28,
       Joined({{{"log"}, {"log/items"}, {"item_template"}, {"item_template/item"},
                {"item_template/tactical_bonus/name", kText}, {"announce"}, {"announce/text", kText},
                {"announce/button", kText}, {"announce/play_record_icon", kSprite}, {"announce/hide"}},
               {{"item_template/item/icon_str", kText}, {"item_template/item/name", kText},
                {"item_template/item/num", kNumber}, {"item_template/item/base", kSprite},
                {"item_template/item/get", kSprite}, {"item_template/item/x", kNumber}}}),
       {"help_log_in", "help_log_out", "announce_normal", "announce_play_record"}},
      {"note_shortcut", 29, {}, {}},
      {"menu0", 30,
       {{"window", kWindow}, {"window>cursor"}, {"window>cursor/arrow/sprite"}, {">items"}, {"vscroll/bar"},
        {"vscroll/cursor"}},
       {"brink"}},
      {"button_menu", 31,
       {{">items"}, {"item_template/button", kSprite}, {"item_template/text", kText}}, {}},
      {"active_voice", 32,
       {{"items/item/face", kSprite}, {"items/item/text", kText}, {"okuri_icon/sprite"}}, {}},
      {"minimap", 63, {}, {}},
      {"minimap_menu", 64,
       Joined({{{"minimap_sprite", kVertexSprite}, {"place_name", kText}, {"center_cursor"}, {"spot_window"},
                {"spot_window/thumbnail", kSprite}, {"spot_window/event_info"}, {"event_window"},
                {"spot_list_keyhelp"}, {"map_change_keyhelp"}, {"map_back_keyhelp"}, {"world_map"},
                {"world_map/world_map_sprite"}, {"world_map/world_map_sprite/player_icon"}, {"floor_select"},
                {"floor_select/icons"}, {"floor_select/keyhelp"}, {"floor_select/player_icon"}, {"fade"},
                {"north"}, {"pivot"}},
               Under("spot_list>", {"items", "cursor", "cursor>arrow", "window", "item_template",
                                    "item_template>triangle"}),
               Under("spot_list>item_template>", {"spot_name", "area_text"}, kText),
               Under("destination_spot_list>", {"items", "cursor", "cursor>arrow", "window", "item_template",
                                                "item_template>triangle"}),
               Under("destination_spot_list>item_template>", {"spot_name", "area_text"}, kText)}),
       {"spot_list_in", "spot_list_out", "destination_list_in", "destination_list_out"}},
      {"messagelog_help", 68,
       {{"default/text", kText}, {"default/base"}, {"menu/text", kText}, {"menu/base"}, {"highspeed/text", kText},
        {"highspeed/base"}, {"highspeed>button", kText}},
       {"in"},
       {{"menu", "TXT_KEY_HELP_BACKLOG_PLUS"}, {"menu", "TXT_STEAM_BUTTON_HIDE_MESSAGE"}}},
      {"emotion", 75, {}, EmotionClips()},
      {"cinema_frame", 77, {{">topflame/Sprite"}, {">downflame/Sprite"}}, {"open", "close"}},
      {"auto_save", 78, {}, {}},
      {"item_get", 79,
       {{"info/text", kText}, {"window"}, {"dialog"}, {"items"}, {"item_template/name", kText},
        {"item_template/icon", kSprite}, {"item_template/num", kNumber}, {"item_template/kakeru"}},
       {"in", "out"}},
      {"close_icon", 80, {}, {}},
      {"option_menu", 42,
       {{">item_list>cursor/arrow"}, {">item_list>items"}, {">item_list>window", kWindow},
        {">item_list>item_template/text", kText}, {">item_list>item_template>select_2>text_1", kText},
        {">item_list>item_template>select_3>text_2", kText}, {">item_list>item_template>select_multiple>text_1", kText},
        {">item_list>item_template>gauge>gauge", kSprite}, {">item_list>item_template>gauge>cursor"},
        {">item_list>item_template>gauge>base_index"}, {">item_list>item_template>gauge>frame", 0, true},
        {">item_list>item_template>gauge>gauge_side_text", kText}, {">item_list>item_template>extra>text_0", kText},
        {">item_list>item_template>key_config>icon_mkb_sub", kText}, {">item_list>separate_template_normal/text", kText},
        {">item_list>separate_template_keyconfig/text_mkb", kText}, {">item_list>separate_template_keyconfig/sub_mkb"},
        {">item_list>arrow_for_select_multiple>arrow_right", kText}, {">item_list/scroll_bar/bar"},
        {">item_list/tab>l_button"}, {">item_list/tab>r_button"}, {">item_list/tab>items"},
        {">item_list/tab>item_template/item", kSprite}, {">help/text", kText}, {">help/base", kWindow}, {">top_fade"},
        {">brightness>cursor/arrow"}, {">brightness>item_0>gauge>gauge", kSprite}, {">brightness>item_0>gauge>cursor"},
        {">brightness>item_0>gauge>base_index"}, {">key_help>reset"}},
       {"in", "out", "cover_in", "cover_out"}},
      {"title", 2,
       {{">image", kSprite}, {">copy_right", kText}, {">logo_effect_point"}, {">main>items"},
        {">main>continue>base", kSprite}, {">main>new_game>base", kSprite}, {">main>load_game>base", kSprite},
        {">main>system>base", kSprite}, {">main>exit>base", kSprite}, {">difficulty>items"},
        {">difficulty>very_easy>base", kSprite}, {">difficulty>easy>base", kSprite}, {">difficulty>normal>base", kSprite},
        {">difficulty>hard>base", kSprite}, {">difficulty>nightmare>base", kSprite}, {">difficulty>cursor>base"},
        {">difficulty>cursor>text", kText}},
       {"title_intro", "menu_in", "difficult_in", "difficult_out"}},
      {"camp_top", 34,
       Joined({{{">items"}, {">item_template"}, {"item_template/image", kVertexSprite},
                {"item_template/specular", kVertexSprite}, {"item_template/status"}, {"item_template/status/name", kText},
                {"item_template/status/level/num", kNumber}, {"item_template/status/level/gauge", kCircle},
                {"item_template/status/cp_root/gauge2", kSprite},
                {"item_template/status/cover", kSprite}, {"item_template>cursor_node"}},
               Under("item_template/status/", {"hp_root/gauge", "ep_root/gauge", "cp_root/gauge"}, kSprite),
               Under("item_template/status/", {"hp_root/num", "ep_root/num", "cp_root/num"}, kNumber),
               Under("item_template/select/", {"image1", "image2", "image3", "image4"}, kSprite),
               {{"reserve_list/items"}, {"reserve_list/item_template/image", kSprite}, {"follower_list/items"},
                {"follower_list/item_template/image", kSprite}, {"tab>item_template/image", kSprite},
                {"tab>item_template/plate"}, {"tab>item_template/separate"}, {"tab>item_template/notify"},
                {"tab>l_button"}, {"tab>r_button"}, {"tab>tabs/items"}, {"key_help_top/formation"},
                {"key_help_top/system"}, {"key_help_formation/swap"}, {"key_help_formation>select>icon", kText},
                {"common_cursor/image"}, {"mira/num", kNumber}}}),
       {"in", "out", "prev", "next", "gear0_loop", "gear1_loop", "gear2_loop", "tab_in", "tab_out", "key_help_info_in",
        "key_help_info_out", "follower_list_in", "follower_list_out"}},
      {"camp_status", 38,
       Joined({StatusListItems(),
               {{">common_cursor>image"}, {">fade"}, {">key_help>sbreak"}, {">key_help>ability"}, {">key_help>craft"},
                {"portrait>chara_sprite", kSprite}, {"portrait>name_sprite", kSprite}, {"chara_select_root"},
                {"status_root"}, {"temp_status_root"}, {"temp_scraft_list"}, {"temp_craft_list"},
                {"temp_overdrive_list"}, {"temp_ability_list"}}}),
       {"in", "out", "gear0_loop", "gear1_loop", "gear2_loop", "chara_change", "craft_change", "ability_change"}},
      {"camp_common", 33, {{"help/text", kText}, {"help/mira"}},
       {"in", "out", "help_in", "help_out", "gear_loop", "gear_in", "gear_out"}},
      // ---- The notebook's pages ----
      {"note_battle", 55,
       Joined({Under(">note_base>base_parts>", {"parameters>ruled_line_00", "weak_elements>ruled_line_00",
                                                 "bad_status>ruled_line_00", "memo>ruled_line_00"}),
               {{">note_base>page_contents>infos>display_name", kText},
                {">note_base>page_contents>infos>monster_sprite>vertex_sprite", kVertexSprite},
                {">note_base>page_contents>fixed_texts>change_visible"},
                {">note_base>page_contents>infos>weak_elements>template>icon", kSprite},
                {">note_base>page_contents>infos>weak_elements>template>weak_gauge>gauge", kSprite},
                {">note_base>page_contents>infos>weak_elements>template>num", kNumber},
                {">note_base>page_contents>infos>bad_status>template>icon", kSprite},
                {">note_base>page_contents>infos>bad_status>template>text", kText},
                {">note_base>page_contents>infos>bad_status>template>valid", kSprite},
                {">note_base>page_contents>infos>drops>sepith>template>icon", kSprite},
                {">note_base>page_contents>infos>drops>sepith>template>num", kNumber},
                {">note_base>page_contents>infos>drops>items>template>icon", kSprite},
                {">note_base>page_contents>infos>drops>items>template>text", kText},
                {">note_base>page_contents>infos>memo>text", kText},
                {"/list_root>items"}, {"/list_root>cursor>sprite", kSprite}, {"/list_root>scroll_arrow>arrow"},
                {"/list_root>scroll_bar>cursor"}, {"/list_root>scroll_area"},
                {"/list_root>item_template>sprite", kSprite}, {"/list_root>item_template>text", kText},
                {"/list_root>item_template>at_icon", kSprite}, {"/list_root>tab_root>items"},
                {"/list_root>tab_root>item_template>sprite", kSprite},
                {"/list_root>tab_root>item_template>text", kText}, {"/list_root>tab_root>item_template>ruby", kText},
                {"/list_root>tab_root>button_l"}, {"/list_root>tab_root>button_r"}},
               Under(">note_base>page_contents>infos>numbers>",
                     {"base_level", "hp", "stun", "exp", "str", "def", "spd", "ats", "adf", "hit", "avoid"}, kNumber)}),
       {"note_in", "note_out", "page_anime0", "page_anime1", "page_anime2", "page_anime3", "page_anime4", "page_anime5"}},
      {"note_books", 57,
       {{">note_base>base_lines>ruled_line_00"}, {">note_base>contents_root>title_text", kText},
        {">note_base>contents_root>current_num", kNumber}, {">note_base>contents_root>max_num", kNumber},
        {">note_base>contents_root>contents_text", kText}, {">note_base>contents_root>image", kSprite},
        {"/l_arrow"}, {"/r_arrow"}, {"/key_help_close_icon>text", kText}, {"/title_root>items"},
        {"/title_root>cursor>sprite", kSprite}, {"/title_root>item_template>sprite", kSprite},
        {"/title_root>item_template>text", kText}, {"/title_root>tab_root>items"},
        {"/title_root>tab_root>item_template>text", kText}, {"/title_root>tab_root>item_template>ruby", kText},
        {"/title_root>tab_root>button_l"}, {"/title_root>tab_root>button_r"}},
       {"note_in", "note_out", "note_in_single", "note_out_single", "lr_arrow", "page_anime0", "page_anime1",
        "page_anime2", "page_anime3", "page_anime4", "page_anime5"}},
      {"note_help", 58,
       {{"/list_root>items"}, {"/list_root>cursor>sprite", kSprite}, {"/list_root>scroll_arrow>arrow", kSprite},
        {"/list_root>scroll_bar"}, {"/list_root>item_template>sprite", kSprite}, {"/list_root>item_template>text", kText},
        {"/list_root>separate_template>text", kText}, {"/list_root>tab_root>items"},
        {"/list_root>tab_root>item_template>text", kText}, {"/list_root>tab_root>item_template>ruby", kText},
        {"/list_root>tab_root>button_l"}, {"/list_root>tab_root>button_r"}, {"/scroll_area"}, {"/contents_root"}},
       {"in", "out"}},
      {"note_main", 54,
       Joined({{{"/note_base>base_lines>ruled_line_00"}, {"/note_base>bracer_badge_0"}, {"/note_base>bracer_badge_1"}},
               Under("/top_page_contents>info_texts>", {"affiliation", "rank"}, kText),
               Under("/top_page_contents>info_texts>", {"completed_request", "BP", "wins_count", "enemy_defeat_count"},
                     kNumber),
               {{"/top_page_contents>history", kText}},
               Under("/quest_contents>info_texts>",
                     {"title", "important", "client", "deadline_none", "deadline", "mira", "mira_none", "BP_none",
                      "situation"},
                     kText),
               Under("/quest_contents>info_texts>", {"mira_value", "BP"}, kNumber),
               {{"/quest_contents>info_texts>add_bp>add", kNumber},
                {"/quest_contents>summary", kText},
                {"/quest_contents>stamp"},
                {"/quest_contents>report_comment", kText},
                {"/quest_contents/record_list>items"},
                {"/quest_contents/record_list>scroll_bar/scroll_keyhelp"},
                {"/quest_contents/record_list>scroll_area"},
                {"/quest_contents/record_list>item_template>text", kText},
                {"/picture", kSprite},
                {"/list_root>items"},
                {"/list_root>cursor>sprite", kSprite},
                {"/list_root>scroll_arrow>arrow", kSprite},
                {"/list_root>scroll_bar"},
                {"/list_root>scroll_area"},
                {"/list_root>item_template>sprite", kSprite},
                {"/list_root>item_template>text", kText},
                {"/list_root>item_template>mark", kSprite},
                {"/list_root>separate_template>text", kText},
                {"/list_root>tab_root>items"},
                {"/list_root>tab_root>item_template>text", kText},
                {"/list_root>tab_root>item_template>ruby", kText},
                {"/list_root>tab_root>button_l"},
                {"/list_root>tab_root>button_r"}}}),
       {"note_in", "note_out", "page_anime0", "page_anime1", "page_anime2", "page_anime3", "page_anime4",
        "page_anime5"}},
      {"note_cook", 56,
       Joined({Under(">note_base>top_contents>get_recipe_root>item_template>", {"name"}, kText),
               Under(">note_base>top_contents>get_recipe_root>item_template>", {"get_num", "max_num"}, kNumber),
               {{">note_base>top_contents>get_recipe_root>item_holder"},
                {">note_base>top_contents>lines_root>total_info>ruled_line_00"},
                {">note_base>top_contents>lines_root>num_info>ruled_line_00"},
                {">note_base>top_contents/name_merisel", kText}, {">note_base>top_contents/name_ilvane", kText}},
               Under(">note_base>top_contents>num_info_root>",
                     {"success_first", "success_total", "failed_total", "merisel_num", "ilvane_num"}, kNumber),
               {{">note_base>normal_contents>top_info>item_name", kText},
                {">note_base>normal_contents>top_info>item_icon", kSprite},
                {">note_base>normal_contents>top_info>have_num", kNumber},
                {">note_base>normal_contents>top_info>sprite", kSprite},
                {">note_base>normal_contents>need_item_info>item_template>need_num", kNumber},
                {">note_base>normal_contents>need_item_info>item_template>have_num", kNumber},
                {">note_base>normal_contents>need_item_info>item_template>icon", kSprite},
                {">note_base>normal_contents>need_item_info>item_template>item_name", kText},
                {">note_base>normal_contents>need_item_info>item_holder"},
                {">note_base>normal_contents>need_item_info>lines_root>ruled_line_00"},
                {">note_base>normal_contents>first_effect_info>circle"},
                {">note_base>normal_contents>first_effect_info>text", kText},
                {">note_base>normal_contents>first_effect_info>lines_root>ruled_line_00"},
                {">note_base>normal_contents>success_info>text", kText},
                {">note_base>normal_contents>success_info>lines_root>ruled_line_00"},
                {">note_base>normal_contents>failure_info>item_name", kText},
                {">note_base>normal_contents>failure_info>text", kText},
                {">note_base>normal_contents>failure_info>lines_root>ruled_line_00"},
                {">note_base>normal_contents>specialty_info>item_template>chara_face", kSprite},
                {">note_base>normal_contents>specialty_info>item_template>icon", kSprite},
                {">note_base>normal_contents>specialty_info>item_holder"},
                {">note_base>normal_contents>specialty_info>select_chara_text", kText},
                {">note_base>normal_contents>specialty_info>cook_chara_info>cook_chara_name", kText},
                {">note_base>normal_contents>specialty_info>cook_chara_info>count_window>num0", kNumber},
                {">note_base>normal_contents>specialty_info>cook_chara_info>count_window>num1", kNumber},
                {">note_base>normal_contents>specialty_info>cook_chara_info>count_window/cursor"}},
               Under(">note_base>normal_contents>specialty_info>cook_button>",
                     {"base_sprite", "button_icon", "text", "cant_text", "full_text"}),
               {{">note_base>list_root>items"}, {">note_base>list_root>scroll_arrow>arrow"},
                {">note_base>list_root>scroll_bar>cursor"}, {">note_base>list_root>separate"},
                {">note_base>list_root>item_template>sprite", kSprite}, {">note_base>list_root>item_template>text", kText},
                {">note_base>list_root>item_template>mark"}, {">note_base>list_root>tab_pos"},
                {">note_base>list_root>tab_root>items"}, {">note_base>list_root>tab_root>item_template>text", kText},
                {">note_base>list_root>tab_root>item_template>ruby", kText},
                {">note_base>list_root>tab_root>button_l>icon"}, {">note_base>list_root>tab_root>button_r>icon"},
                {">note_base>common_cursor>sprite", kSprite}, {">top_fade"}, {">result_window>window", kWindow},
                {">result_window>item_template>type_text", kText}, {">result_window>item_template>item_text", kText},
                {">result_window>item_template>num", kNumber}, {">result_window>item_holder"},
                {">result_window>send_icon"}, {">result_window>effect_point"}}}),
       {"note_in", "note_out", "send_icon", "page_anime0", "page_anime1", "page_anime2", "page_anime3", "page_anime4",
        "page_anime5"}},
      {"camp_system", 41,
       {{"list"}, {"list>items"}, {"list/item_template"}, {"list/item_template/window", kWindow},
        {"list/item_template/text", kText}, {"list>time"}, {"list>time/num_0", kNumber}, {"list>time/num_1", kNumber},
        {"list>time/num_2", kNumber}, {"fade"}},
       {"in", "out", "brink", "gear0_loop", "gear1_loop", "gear2_loop"}},
      {"status_window", 52,
       {{"window", kWindow}, {"name_root/name", kText}, {"level_root/level_num", kNumber},
        {"level_root/gauge", kCircle}, {"hp_root/gauge", kSprite}, {"hp_root/current_num", kNumber},
        {"hp_root/max_num", kNumber}, {"ep_root/gauge", kSprite}, {"cp_root/gauge", kSprite},
        {"cp_root/max_gauge", kSprite}, {"exp_root/exp/num", kNumber}, {"exp_root/next/num", kNumber},
        {"param_separator"}, {"param/item_template/name", kSprite}, {"param/item_template/num", kNumber},
        {"param/item_template/split"}, {"param/item_template/%"}},
       {}},
      {"camp_equip", 35,
       Joined({{{">common_cursor>image"}, {">fade"}, {">key_help>remove"}, {">key_help>auto_equip"},
                {">chara_sprite", kSprite}, {"chara_select_root"}, {"status_root"}, {"temp_status_root"}},
               EquipSlotList("equip_root"), EquipSlotList("temp_equip_root"), CandidateAndWearerLists()}),
       {"in", "out", "gear0_loop", "gear1_loop", "gear2_loop", "chara_change", "item_list_in", "item_list_out",
        "equip_chara_list_in", "equip_chara_list_out"}},
      {"camp_costume", 40,
       Joined({{{">common_cursor>image"}, {">fade"}, {">key_help_normal>remove/key_icon"}, {">key_help_normal>info"},
                {">key_help_model_info>move"}, {">key_help_model_info>rot"}, {">key_help_model_info>change"},
                {">key_help_model_info>scale"}, {">key_help_model_info>reset"}, {">key_help_model_info>hide"},
                {">chara_sprite", kSprite}, {"chara_select_root"}},
               EquipSlotList("costume_root", "costume_template"), EquipSlotList("temp_costume_root", "costume_template"),
               CandidateAndWearerLists()}),
       {"in", "out", "gear0_loop", "gear1_loop", "gear2_loop", "chara_change", "item_list_in", "item_list_out",
        "equip_chara_list_in", "equip_chara_list_out", "model_confirm_in", "model_confirm_out"}},
      {"shop", 59,
       {{">shop_title>shop_name", kText}, {">help>text", kText}, {">help>mira>value", kNumber},
        {">help>mira>add_value", kText}, {">help>mira>sub_value", kText}, {">common_cursor>image"}, {">top_fade"},
        {">window_root>normal_window"}, {">window_root>exchange_window"}, {">window_root>icon_window>icon", kSprite},
        {">select_window"}, {">customize_chara_window"}, {">chara_list_animation_root"},
        {">shop_tab>content>items"}, {">shop_tab>content>item_template/image", kSprite},
        {">shop_tab>content>button_l"}, {">shop_tab>content>button_r"}, {">shop_tab>content>gear_r"},
        {">content_header>icon", kSprite}, {">content_header/text_image", kSprite},
        {">status_window_root>before_status_root"}, {">status_window_root>after_status_root"},
        {">selected_item_window"}, {">orbment_slot_window"}, {">orbment_status_window"}, {">chara_sprite", kSprite},
        {">chara_select_tab_root"}, {">quartz_cost_window>items"},
        {">quartz_cost_window>item_template>sepith", kSprite}, {">quartz_cost_window>item_template>cost_num", kNumber},
        {">trade_cost_window>base>item_holder"}, {">trade_cost_window>base>item_template>item_name", kText},
        {">trade_cost_window>base>item_template>type_equip>equip_num", kNumber},
        {">select_window>check_mark", kSprite}, {">select_window>check_text", kText},
        {">select_window>select_text_1", kText}, {">select_window/check_box_01"},
        {">window_root>normal_window>count_window>num4", kNumber}},
       {"in", "out", "gear_loop_large", "gear_loop_middle", "gear_loop_small", "status_window_arrow_loop",
        "shop_title_in", "top_tab_in", "chara_list_in", "chara_list_out", "quartz_cost_window_in",
        "trade_cost_window_in"}},
      {"event_pause", 84, {{">fade", kSprite}, {">fade2", kSprite}}, {"in", "loop", "out", "out2"}},
      {"highspeed", 91, {}, {"loop", "in", "out"}},
      {"message_auto", 95, {}, {"in"}},
      {"preset_number", 200, {}, {}},
      // The poker table (its items are held by minigame_poker_layout_test.cpp) and its tutorial,
      // which the portrait manager shows as its portrait layout 0.
      {"poker", 86, {{"help", kText}, {"dealer/frame"}},
       {"card_deal", "card_open", "card_battle", "card_result", "card_reset", "card_fold"}},
      {"poker_tutorial", 96, {{"page"}}, {"open", "close"}},
      // The blackjack table: the items its set-up binds and the clips its states play.
      {"blackjack", 87,
       {{"dealer_face/dealer_frame"}, {"dealer_plate/dealer_label/dealer_name", kText}, {"medal_panel/medal_num", kText},
        {"medal_panel/no_new_prize", kSprite}, {"help", kText}, {"select_item/select_0", kSprite},
        {"select_item/select_1", kSprite}, {"cards/player0", kSprite}, {"cards/player6", kSprite},
        {"cards/dealer6", kSprite}, {"cards/player_result", kSprite}, {"cards/dealer_sum", kText},
        {"cards/player_card_num", kNumber}, {"stars/star4", kSprite}, {"stars/round_num", kNumber}},
       {"card_reset", "card_deal", "card_draw_p6", "card_draw_d2", "card_result"}},
      // ---- Layouts their widgets load ----
      {"loading", 1,
       {{"tips"}, {"tips/title", kText}, {"text", kText}, {"icon"}, {"icon/chr0", kSprite}, {"gear"}},
       {"in", "out", "gear_loop"}},
      {"btl_result_log", 21, BattleResultItems(), {"in", "out"}},
      {"btl_enemy_info", 23, {}, {}},
      {"btl_brave_cutin", 27, {}, {}},
      {"messagelog_main", 65,
       Joined({{{">category"}, {"category/items"}, {"category/item_template/image"}, {"category>l_button"},
                {"category>r_button"}, {"category>base"}, {">scroll_area", 0, true}},
               LogPage("message_text_root"), LogPage("active_voice_root")}),
       {"in", "out", "gear0_loop", "gear1_loop", "gear2_loop"}},
      {"messagelog_mes", 66,
       {{"item_template/window", kWindow, true}, {"item_template/name", kText}, {"item_template/text", kText},
        {"item_template/separate_line"}, {"item_template/active_voice/face", kSprite},
        {"item_template/play_voice", 0, true}, {"item_template/play_voice/play"},
        {"item_template/play_voice/icon", kSprite}, {">cursor/image"}, {"scroll_bar/bar", kWindow},
        {"scroll_bar/cursor", kWindow, true}},
       {}},
      {"message_effect", 70, {{"Text", kText}, {"wait1"}}, {"blinking"}},
      {"chara_name_visual", 71,
       {{"small/name", kSprite}, {"small/voiceactor", kSprite}, {"large/name", kSprite}, {"large/voiceactor", kSprite}},
       {"open"}},
      {"map_name_visual", 72, {{"up/name", kSprite}, {"down/name", kSprite}}, {"open"}},
      {"boss_name_visual", 73, {{"boss/name", kSprite}}, {"open", "0", "1"}},
      {"chapter_name_visual", 74,
       Under("chapter/", {"upper_frame", "lower_frame", "chapter_title", "proverb"}, kSprite), {"open"}},
      {"calender", 76, CalenderItems(), {"open", "open_past", "check"}},
      {"quest_report", 81,
       {{"/report_info/quest_title", kText}, {"/report_info/requester/name", kText}, {"/report_info/get_bp/num", kNumber},
        {"/report_info/get_bp/add"}, {"/report_info/get_bp/add_end"}, {"/report_info/get_bp/add_num", kText},
        {"/report_info/reward/num", kNumber}, {"/report_info/reward/unit"}, {"/list_info/rank/name", kText},
        {"/list_info/rank_meter/child", kNumber}, {"/list_info/rank_meter/parent", kNumber},
        {"/list_info/rank_meter/meter", kSprite}, {"/list_info/rank_meter/next"}, {"/list_info/rank_meter/max"},
        {"/list_info>get_total_bp/num", kNumber}, {"/help/text", kText}},
       {"open", "on_reward", "no_reward", "quest_set", "report_show", "report_hide", "list_on", "key_guide_on",
        "key_guide_off"}},
      {"quest_check", 82,
       Joined({{{"/quest_list>items"}, {"/cursor>cursor_move"}, {"/cursor>cursor_mark>back>text", kText}},
               Under("/quest_list>item_template>", {"frame", "check", "quest_mark", "deadline", "new_mark", "report_mark"},
                     kSprite),
               {{"/quest_list>item_template>quest_name", kText}, {"/quest_list>item_template>cursor_point"}},
               Under("/list_points>", Numbered("list_point", 8)),
               Under("/quest_info>", {"quest_name", "important_num", "requester_text", "reward_hatena", "deadline_text",
                                      "explain_text", "state_text"}, kText),
               Under("/quest_info>", {"reward_num", "getBP_num"}, kNumber), {{"/quest_info>report_stump", kSprite}}}),
       {"open", "gear_0_loop", "gear_1_loop", "gear_2_loop", "quest_info_in", "quest_info_out"}},
      {"cutin", 83,
       Joined({{{">frame"}, {">frame>inner_frame"}},
               Under(">frame>inner_frame>", Numbered("inner_frame", 3), kSprite),
               Under(">frame>inner_frame>", {"inner_frame0>name", "inner_frame1>name", "inner_frame2>name"}, kText)}),
       {"default", "open_1", "open_2", "open_3", "scroll_0", "scroll_1", "scroll_2", "close"}},
      {"help", 85, HelpWindowItems(), {"arrow"}},
      {"time_limit", 92, {{"minute", kText}, {"second", kText}, {"millisecond", kText}}, {"large", "alert"}},
      {"quest_rankup", 93, {{"/rank", kSprite}, {"/eff_point"}}, {"reset", "open", "move", "close"}},
      {"ui_mapname_effect", 94, {{"parent_pos"}, {"text", kText}, {"window", kWindow}},
       {"open", "gear1", "gear2", "gear3", "close"}},
      {"savemenu_base", 3,
       Joined({{{"LeftTop"}, {"RightBottom"}, {"ScrollBar", 0, true}, {"DebugSlotNoText", kText}},
               Under("", {"DetailText", "DetailText2", "DetailText3", "SlotNoText"}, kText)}),
       {"Fade", "SetSaveMode", "SetLoadMode", "SetDeleteMode", "ShowDataNothingText", "ScrollBarSizeRatio",
        "ScrollBarPosRatio"}},
      {"savemenu_item", 4,
       Joined({{{"RightBottom"}, {"Icon", kSprite}}, Under("", {"TitleText", "SubTitleText", "DateText"}, kText)}),
       {"InitialFade", "ShowNewSaveDataText", "SelectOn", "SelectOff", "SelectLoop"}},
      {"savemenu_yesno", 5,
       Joined({{{"Icon", kSprite}, {"YesButton", 0, true}, {"NoButton", 0, true}},
               Under("", {"TitleText", "SubTitleText", "DateText"}, kText)}),
       {"Fade", "SelectLoop", "SelectYesToNo", "SelectNoToYes", "SetSaveNewText", "SetSaveOverwriteText", "SetLoadText",
        "SetDeleteText", "ShowNewSaveDataText"}},
      {"camp_orbment", 36,
       Joined({{{">common_cursor>image"}, {">fade"}, {">list_template"}, {"chara_select_root"}, {"status_window_root"},
                {"status_list_root"}, {"arts_list_root/quartz_arts_list"}, {"orbment_cover_list"}, {"orbment/origin"},
                {"quartz_info_list"}, {"arts_info_list"}, {"quartz_line"}, {"content_header/main", 0, true},
                {"content_header/sub", 0, true}, {"content_header/button", kSprite}},
               Under(">key_help>", {"have_arts", "need_element", "arts_list", "quartz_list", "back", "auto_equip",
                                    "cover_change", "rotation", "cover_open", "reset"}),
               {{">key_help>arts_list>text", kText, true}, {">key_help>quartz_list>text", kText, true},
                {">key_help>back>icon", kSprite, true}}}),
       {"in", "out", "gear0_loop", "gear1_loop", "gear2_loop", "status_list_in", "status_list_out", "status_window_in",
        "status_window_out", "quartz_line_in", "quartz_line_out", "quartz_name_in", "quartz_list_in",
        "equip_chara_list_in", "quartz_info_list_in", "quartz_info_list_out", "arts_info_list_in",
        "arts_info_list_out", "list_key_help_loop", "list_key_help_stop"}},
      {"camp_item", 37,
       Joined({{{">fade"}, {">common_cursor>image"}, {"status_list_root"}, {"item_list>items"},
                {"item_list>item_template>name", kText}, {"item_list>item_template>num", kNumber},
                {"item_list>item_template>no_equip_num", kNumber}, {"item_list>separator_template>name", kText},
                {"item_list>cursor>pivot"}, {"item_list>scroll_bar>bar"}, {"item_list>scroll_arrow>arrow"},
                {"item_list>tab>item_template>image", kSprite}, {"item_list>tab>base", kWindow}, {"item_list>window"},
                {"sepith_window>item_template>icon", kSprite}, {"sepith_window>item_template>num", kNumber},
                {">key_help>recipe>icon", kSprite}},
               Under(">key_help>", {"use", "discard"})}),
       {"in", "out", "status_list_in", "status_list_out", "gear0_loop", "gear1_loop", "gear2_loop"}},
      {"camp_achievement", 39,
       Joined({{{">common_cursor>image"}, {">fade"}, {">list>list_template"}, {"list_template>scroll_area"},
                {"list_template>item_template>text", kText}, {"list_template>item_template>text2", kText},
                {"list_template>item_template>trophy", kSprite}, {"list_template>item_template>select"},
                {"list_template>item_template>key_help"}, {"list_template>item_template>base>white"},
                {"list_template>item_template>base>black"}, {"list_template>item_template>check>image"},
                {"list_template>item_template>complete/condition", kText},
                {"list_template>item_template>complete/gauge", kSprite},
                {"list_template>item_template>complete/num", kNumber}, {"list_template>item_template>bar/bar"},
                {"list_template>separator_template>contents", kText}, {"list_template>separator_template>reward"},
                {"list_template>separator_template>bar"}, {"list_template>cursor>pivot"},
                {"list_template>scroll_bar/bar"}, {"list_template>scroll_up_arrow", 0, true},
                {"list_template>scroll_down_arrow", 0, true}, {"list_template>scroll_up_arrow>arrow"},
                {"list_template>scroll_down_arrow>arrow"}, {"list_template>tab/item_template/image", kSprite},
                {"list_template>tab/items"}, {"list_template>tab>l_button", 0, true},
                {"list_template>tab>r_button", 0, true}, {"list_template>tab>base"},
                {"list_template>tab/page/current", kText}, {"list_template>tab/page/max", kText}},
               Under("list_template>item_template>reward0/", {"icon", "text", "mult", "num"}),
               Under("list_template>item_template>reward1/", {"icon", "text", "mult", "num"}),
               Under(">key_help>", {"play_record", "reward"})}),
       {"in", "out", "gear0_loop", "gear1_loop", "gear2_loop"}},
      {"status_list", 48,
       {{"list>items"}, {"list>cursor>pivot"}, {"list>item_template/face>image", kSprite},
        {"list>item_template/cover"}, {"list>item_template/hp_root>gauge", kSprite},
        {"list>item_template/hp_root>num", kNumber}, {"list>item_template/ep_root>max", kNumber},
        {"list>item_template/cp_root>gauge2", kSprite}, {"list>scroll_bar>bar", kSprite},
        {"list>item_template>status>hp_root"}, {"list>item_template>passive>status_0>name_text", kText},
        {"list>item_template>passive>status_0>current_num", kNumber},
        {"list>item_template>passive>status_0>expect_num", kNumber}},
       {}},
      {"chara_select", 201,
       {{"item_template/face", kSprite}, {"items"}, {"key_icon>key_l", 0, true}, {"key_icon>key_r", 0, true},
        {"scroll_bar/bar", kWindow}, {"scroll_bar/cursor", kWindow, true}, {"scroll_bar/mouse_wheel", 0, true}},
       {}},
      {"fishing", 88,
       {{"wait"}, {"play"}, {"play/ling/ling"}, {"play/ling/range_nohit", kCircle}, {"play/ling/range_hit", kCircle},
        {"play/gauge/gauge", kCircle}, {"play/dir/dir"}, {"play/ripple"}, {"result/fish_name/name", kText},
        {"result/valiable/length", kText}, {"result/valiable/fisher", kText}, {"result/valiable/fish_point", kText},
        {"result/stamp/main", kSprite}, {"result/thumbnail", kSprite}, {"result/item/item_name", kText},
        {"result/item/item_num", kText}, {"result/item/item_icon", kSprite}, {"result/sepith/sepith_earth", kText},
        {"result/sepith/sepith_mass", kText}, {"base/item_name", kText}, {"base/item_num", kText}},
       {"hitting", "fish_escape", "hook_failed"}},
      {"mg_fishing_cast", 90,
       {{"key_help/cast"}, {"dialog/item_template"}, {"dialog/item_list"}, {"dialog/window"},
        {"dialog/item_template/icon", kSprite}, {"dialog/item_template/prob", kSprite},
        {"dialog/item_template/chance"}, {"change_bait/text", kText}, {"change_bait/bait_name", kText},
        {"change_bait/bait_num", kText}, {"change_bait/key_help"}},
       {"in", "cursor_loop"}},
  };
}

// The item at `path` under `root` (see Lookup); null when a step finds nothing.
vrx::ui::Item* FindPath(vrx::ui::Item* root, const std::string& path) {
  // For "item_list>scroll_bar/bar" the loop runs three times: item_list is searched through the
  // whole tree, scroll_bar among its children only, and bar through the whole tree under
  // scroll_bar. Each step starts from the item the one before it found, and the search never goes
  // back to try another item of the same name.
  vrx::ui::Item* item = root;
  size_t at = 0;
  // The separator in front of the step being searched. It starts as '/', so a path without a
  // leading separator looks for its first name at any depth.
  char how = '/';
  // A step that finds nothing ends the loop, and the null is returned as the result. The bound
  // lets at equal the path's size, so a path that is empty or ends in a separator yields one last
  // empty name, which leaves the item as it is.
  while (item != nullptr && at <= path.size()) {
    size_t end = path.find_first_of("/>", at);
    // No separator left means that the last name runs to the end of the path. Setting end to the
    // size makes that case the one the loop stops on below.
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(at, end - at);
    // Has to be tested before the search, which would otherwise look for an item called "..". The
    // separator in front of it has no effect. Above the root the parent is null and the whole
    // lookup fails.
    if (name == "..") {
      item = item->parent;
    } else if (!name.empty()) {
      // A depth of 1 keeps the search to the item's own children. An empty name, as produced by a
      // leading separator, skips this line and stays at the same item, so only the separator it
      // brought counts.
      item = item->Find(name.c_str(), how == '>' ? 1 : vrx::ui::kFindWholeTree, false);
    }
    // Leaves before path[end] is read as a separator, since there is none behind the last name.
    if (end == path.size()) break;
    // The separator just passed belongs to the next name, not to the one just found: in "a>b" the
    // '>' limits the search for b.
    how = path[end];
    at = end + 1;
  }
  return item;
}

// The circles under `item` whose fan has no segment: a layout circle takes its segments from
// "subdiv" only, so one written without the key draws a fan the loader has to mend.
void CollectSegmentlessCircles(const vrx::ui::Item* item, const std::string& path, std::vector<std::string>* out) {
  // The path exists only for the failure message: each level adds '/' and its own name, so a
  // reported circle can be found in the layout. The item it is called with is checked too, not
  // just the items below it.
  const std::string here = path + "/" + item->name.CStr();
  // The type hash is compared first because the cast to Circle is unchecked and would read a field
  // that other items lack. One segment is enough to pass; zero or a negative count is reported.
  if (item->GetTypeHash() == vrx::ui::kCircleTypeHash && static_cast<const vrx::ui::Circle*>(item)->segments < 1) {
    out->push_back(here);
  }
  // Goes on below a circle as well, whether or not it was reported, so one call gathers every such
  // circle in the tree.
  for (const vrx::ui::Item* child : item->children) CollectSegmentlessCircles(child, here, out);
}

// A plain search through the layout's clips that stops at the first match. Entries may be null and
// are passed over. It shows that a clip of that name exists, not what the clip moves.
bool HasClip(const vrx::ui::Layout& layout, const std::string& name) {
  for (const vrx::ui::AnimationClip* clip : layout.clips) {
    if (clip != nullptr && name == clip->name.CStr()) return true;
  }
  return false;
}

// Reads a whole file into text. On false the content of text is not to be used: it may be
// untouched, or already resized and only partly filled. An empty file that can be opened counts as
// read.
bool ReadFile(const std::filesystem::path& path, std::string* text) {
  std::error_code error;
  // The overload with an error code reports a missing or unreadable file through the return value
  // instead of throwing, which leaves it to the caller's assertion to name the file.
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  // Binary mode keeps line ends as they are on disk. With translation, fewer characters than
  // file_size reported could arrive, and the read below would count as failed.
  std::ifstream file(path, std::ios::binary);
  text->resize(static_cast<size_t>(size));
  file.read(text->data(), static_cast<std::streamsize>(size));
  // One check covers two failures: a file that did not open, and a read that ended before size
  // bytes, as both set the stream's fail bit.
  return static_cast<bool>(file);
}

// The names of the string literals "layout/<name>.lay" in a source text (names of lower-case
// letters, digits and underscores).
std::vector<std::string> LayoutLiterals(const std::string& text) {
  // The opening quote is part of the pattern, so the path must stand at the very start of a string
  // literal. A longer path that merely contains "layout/" is not taken.
  static constexpr char kOpening[] = "\"layout/";
  std::vector<std::string> names;
  // This is a search through plain text, not a parse of the code, so a quoted layout path inside a
  // source comment counts as well. The next search starts one character further on, and a match
  // that gives no name does not stop the scan.
  for (size_t at = text.find(kOpening); at != std::string::npos; at = text.find(kOpening, at + 1)) {
    // For a literal naming title.lay that starts at position 0, the opening takes 8 characters, so
    // begin is 8, the name ends at 13 and the five characters from there are the extension and the
    // closing quote.
    const size_t begin = at + std::strlen(kOpening);
    size_t end = begin;
    // The casts matter: the character functions are undefined for negative values, which a plain
    // char can hold when the source has bytes outside ASCII. The size test comes first so that
    // text[end] is never read past the end.
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) != 0 ||
                                 std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
      ++end;
    }
    // The closing quote is compared too, so the literal must end right after the extension. A bare
    // "layout/" that code joins with a name at run time has no name here and is dropped, and so is
    // a name with an upper-case letter, whose scan stops too early for the extension to follow.
    if (end > begin && text.compare(end, 5, ".lay\"") == 0) names.push_back(text.substr(begin, end - begin));
  }
  return names;
}

// Writes the sample content afresh for each test and gives the UI manager the real text table, so
// layouts load with their texts resolved as they would be in the game.
class SampleLayoutsTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    // The content has to be on disk before the tables are initialised in the next step. A fatal
    // failure here ends SetUp, and the test body is then not run.
    ASSERT_TRUE(tenvo_test::WriteSampleContent(&error)) << error;
    ASSERT_TRUE(tables_.Initialize());
    // Set before any layout is created. The keyed-text check reads its expected wording from this
    // same table, so both sides of that comparison come from one source.
    ui_->textDefaults.textTable = tables_.GetTextTable();
    ASSERT_NE(ui_->textDefaults.textTable, nullptr);
    // Drops whatever the set-up logged, so that the check of the log at the end of the layout test
    // speaks only of the layouts.
    capture_.Clear();
  }
};

// Keeps the table complete. Without this test a layout added to the code but not to LayoutCases
// would simply go unchecked by the test below.
TEST_F(SampleLayoutsTest, TheTableNamesEveryLayoutFileTheCodeNames) {
  std::set<std::string> named;
  // The game's code, and the engine's save-data accessor, which names the save menu's layouts.
  std::vector<std::filesystem::directory_entry> sources;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tenvo_test::GameSourcesFolder())) {
    sources.push_back(entry);
  }
  // The engine's folder is reached from the game's sources by going two levels up and down again
  // into vrx, so this depends on how the two source trees lie beside each other. Only the savedata
  // folder is scanned; layout names elsewhere in the engine are not counted.
  const std::filesystem::path engineSaveData =
      std::filesystem::path(tenvo_test::GameSourcesFolder()) / ".." / ".." / "vrx" / "src" / "core" / "savedata";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(engineSaveData)) sources.push_back(entry);
  for (const auto& entry : sources) {
    // Compared with its case, and only these two extensions count. Folders also appear among the
    // entries of a recursive walk, and this test passes over them unless their own name ends that
    // way.
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    std::string text;
    // A source that cannot be read stops the test. Going on would drop its names and show up as a
    // confusing difference between the two sets.
    ASSERT_TRUE(ReadFile(entry.path(), &text)) << entry.path();
    // A set, since the same layout may be named in several sources and only its presence matters.
    for (const std::string& name : LayoutLiterals(text)) named.insert(name);
  }
  std::set<std::string> listed;
  // insert reports false in second when the name is already there. Without this check a layout
  // listed twice would vanish in the set, and the comparison below would still pass.
  for (const LayoutCase& c : LayoutCases()) EXPECT_TRUE(listed.insert(c.name).second) << c.name << " twice";
  // Fails in both directions: for a layout that code names but the table lacks, and for a row that
  // no scanned source names any more. Both sets are sorted, so the printed lists are easy to
  // compare.
  EXPECT_EQ(listed, named);
}

// Takes each layout through its whole life: register, create, check, release, unregister. ASSERT
// is used where the following lines could not go on, and it ends the test for the remaining
// layouts too; EXPECT is used for single items, so one run lists everything a layout lacks.
TEST_F(SampleLayoutsTest, EveryLayoutHoldsWhatItsWidgetsFindByName) {
  for (const LayoutCase& c : LayoutCases()) {
    // Adds the layout's name to each failure in this turn of the loop. The messages below give
    // only the path or the clip, which many layouts have in common.
    SCOPED_TRACE(c.name);
    // A relative path, the same form the game's literals have, so both the existence check and the
    // loader depend on the current working folder.
    const std::string path = std::string("layout/") + c.name + ".lay";
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(ui_->RegisterLayout(path.c_str(), c.id));
    // Created by the id just registered, not by the path, which is also how a mix-up of ids within
    // the table would come to light.
    vrx::ui::Layout* layout = ui_->CreateLayout(c.id, 1, true);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->root, nullptr);
    for (const Lookup& lookup : c.items) {
      const vrx::ui::Item* item = FindPath(layout->root, lookup.path);
      EXPECT_NE(item, nullptr) << lookup.path;
      // The missing item is already reported, and the checks below would read through the null
      // pointer. The next lookup still runs.
      if (item == nullptr) continue;
      if (lookup.type != 0) {
        // Widgets cast what they find to the kind they expect, so an item with the right name but
        // another kind is as wrong as a missing one.
        EXPECT_EQ(item->GetTypeHash(), lookup.type) << lookup.path;
      }
      if (lookup.clicks) {
        // The layout has to give the item its mouse control; an item that is merely visible and
        // has the right name would otherwise pass unnoticed.
        EXPECT_NE(item->mouseControl, nullptr) << lookup.path << " takes no clicks";
      }
    }
    for (const std::string& clip : c.clips) EXPECT_TRUE(HasClip(*layout, clip)) << clip;
    std::vector<std::string> segmentless;
    CollectSegmentlessCircles(layout->root, "", &segmentless);
    // Compared with an empty list instead of testing for emptiness, so that a failure prints the
    // path of every circle concerned.
    EXPECT_EQ(segmentless, std::vector<std::string>{});
    for (const KeyedText& keyed : c.keyedTexts) {
      // The key's name is hashed because the table is addressed by hash. The result depends on the
      // language the table was loaded for.
      const char* wanted = ui_->textDefaults.textTable->GetText(vrx::NameHash(keyed.key));
      // A key that has no text is reported here under its own name, so it can be told apart from a
      // layout that does not show the text.
      EXPECT_STRNE(wanted, "") << keyed.key << " has no text";
      const vrx::ui::Item* parent = FindPath(layout->root, keyed.parent);
      // Must hold before the loop below reads the parent's children.
      ASSERT_NE(parent, nullptr) << keyed.parent;
      bool found = false;
      // Direct children only, as KeyedText describes; a matching text further down does not count.
      // The order and the number of the children play no part.
      for (const vrx::ui::Item* child : parent->children) {
        // The type is tested before the cast to Text, as other kinds of items may lie among the
        // children. The whole text must match, and once found is true the remaining children are
        // no longer compared.
        found = found || (child->GetTypeHash() == kText &&
                          std::strcmp(static_cast<const vrx::ui::Text*>(child)->text.CStr(), wanted) == 0);
      }
      EXPECT_TRUE(found) << keyed.parent << " shows no text of " << keyed.key;
    }
    // The instance is released before its id is unregistered, the reverse of how the two were set
    // up. Each turn therefore leaves the manager without this layout, and one layout cannot affect
    // the check of the next.
    ui_->ReleaseLayout(layout);
    ui_->UnregisterLayout(c.id);
  }
  // Looked at once, after the last layout, so a message does not show by itself which layout
  // caused it. It covers creation and release as well as loading.
  EXPECT_EQ(Logged(), "");
}

}  // namespace
}  // namespace ui_sample_layouts_test
