// The sample content's turn battle against sample01's beetle, as the build writes it: every
// battle layout holds the items and clips its widgets look up by name (with the kinds they take
// them as), the tables load without a message and hold the party's and the beetle's battle rows,
// their skills, the AT-bonus set and the constants the battle reads, and the scripts define every
// function the battle runs by name on the party and the beetle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/script/script_file.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/script_assembler/script_assembler.h"
#include "tools/tool_text.h"

namespace battleflow_sample_content_test {
namespace {

// ---- Layouts ----

// An item a widget finds: its path from the layout's root, each step searched through the whole
// tree under the one before ('/') or among its children alone ('>'), and the kind the widget
// takes it as (0: any).
struct Lookup {
  const char* path;
  uint32_t type = 0;
};

constexpr uint32_t kNumber = vrx::ui::kNumberTypeHash;
constexpr uint32_t kCircle = vrx::ui::kCircleTypeHash;
constexpr uint32_t kText = vrx::ui::kTextTypeHash;
constexpr uint32_t kSprite = vrx::ui::kSpriteTypeHash;
constexpr uint32_t kVertexSprite = vrx::ui::kVertexSpriteTypeHash;

struct LayoutCase {
  const char* file;
  int32_t id;
  std::vector<Lookup> items;
  std::vector<const char*> clips;
};

// A gauge of a status plate (PlateBindGauge): its bar, trailing bar and number.
std::vector<Lookup> PlateGauge(const std::string& at) {
  static std::set<std::string> paths;
  const char* gauge = paths.insert(at + "/gauge").first->c_str();
  const char* damage = paths.insert(at + "/damage").first->c_str();
  const char* number = paths.insert(at + "/num").first->c_str();
  return {{gauge, kSprite}, {damage, kSprite}, {number, kNumber}};
}

std::vector<Lookup> Joined(std::vector<std::vector<Lookup>> parts) {
  std::vector<Lookup> all;
  for (const std::vector<Lookup>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The enemy page's numbered cells: `count` cells "<prefix><i>" under `parent`, each with `items`.
std::vector<Lookup> Cells(const char* parent, const char* prefix, int count,
                          const std::vector<std::pair<const char*, uint32_t>>& items) {
  static std::set<std::string> paths;
  std::vector<Lookup> out;
  for (int i = 0; i < count; ++i) {
    const std::string cell = std::string(parent) + "/" + prefix + std::to_string(i);
    out.push_back({paths.insert(cell).first->c_str()});
    for (const auto& [name, type] : items) out.push_back({paths.insert(cell + "/" + name).first->c_str(), type});
  }
  return out;
}

std::vector<LayoutCase> LayoutCases() {
  const std::string plate = "party_list/status_plates>0";
  const std::string guest = "accompany_0";
  const std::vector<Lookup> hud = Joined({
      // The field's panels, the realtime help and the key help strips.
      {{"field/quest_list/main"}, {"field/quest_list/main/text", kText}, {"field/quest_list/main/icon"},
       {"field/place_name/frame"}, {"field/place_name/name", kText}, {"field/place_name/line"},
       {"field/place_name/gears/1"}, {"field/place_name/gears/2"}, {"field/place_name/gears/3"},
       {"field/tips/title", kText}, {"field/tips/text", kText}, {"realtime_help/pivot"}, {"realtime_help/text", kText},
       {"realtime_help/base"}, {"key_help_btl/help"}, {"key_help_btl/sbreak"}, {"key_help_btl/sub_info"},
       {"key_help_skip"}, {"note_shortcut"}, {"key_help_sub"}, {"button_combi"}},
      // The AT bar, its icon template and the AT bonus it copies.
      {{"atbar/bar_root"}, {"atbar/gear/pivot"}, {"atbar/gear_sub"}, {"atbar/active/gear"}, {"atbar/active/gear_sub"},
       {"atbar/icon_template/bonus_attach"}, {"atbar/icon_template/face", kSprite}, {"atbar/icon_template/base"},
       {"atbar/icon_template/aria"}, {"atbar/icon_template/delay_arrow/pivot"}, {"atbar/icon_template/delay_arrow/in"},
       {"atbar/icon_template/delay_arrow/out"}, {"atbar/icon_template/delay/num", kNumber}, {"at_bonus/icon"},
       {"at_bonus/icon_bright"}},
      // The first party plate and the first guest plate.
      {{"party_list/status_plates>0/face", kSprite}, {"party_list/status_plates>0/base", kSprite},
       {"party_list/status_plates>0/select"}, {"party_list/status_plates>0/cp_gauge/eff_point"},
       {"party_list/status_plates>0/cp_gauge/100", kCircle}, {"party_list/status_plates>0/cp_gauge/200", kCircle},
       {"party_list/status_plates>0/detail/cp/num", kNumber}, {"party_list/status_plates>0/condition_icon_point"}},
      PlateGauge(plate + "/simple/hp"), PlateGauge(plate + "/simple/ep"), PlateGauge(plate + "/detail/hp"),
      PlateGauge(plate + "/detail/ep"), PlateGauge(plate + "/detail/shield"),
      {{"accompany_0/face", kSprite}, {"accompany_0/status/base", kSprite}, {"accompany_0/condition_icon_point"}},
      PlateGauge(guest + "/status/hp"), PlateGauge(guest + "/status/shield"),
      // The command ring with the escape button, and the commands the notice sign copies.
      {{"command/pivot_gear"}, {"command/pivot_main/base"}, {"command/pivot_sub/base"}, {"command/brave_gauge_attach"},
       {"command/pivot_main/overdrive_icon"}, {"command/pivot_main/button_b"}, {"command/pivot_main/attack_icon"},
       {"command/pivot_main/craft_icon"}, {"command/pivot_main/arts_icon"}, {"command/pivot_sub/item_icon"},
       {"command/encount_sign"}, {"command/x_func_icon"}, {"command/y_func_icon"}, {"command/a_func_icon"},
       {"command/b_func_icon"}, {"command/button_x"}, {"command/button_y"}, {"command/button_a"}, {"command/button_b"},
       {"pivot_main/main/fbtl"}, {"pivot_main/main/cbtl>attack_icon"}, {"pivot_main/main/cbtl>craft_icon"},
       {"pivot_main/main/cbtl>arts_icon"}, {"pivot_main/main/cbtl>overdrive_icon"}, {"pivot_main/main/cbtl>button_a"},
       {"pivot_main/main/cbtl>button_x"}, {"pivot_main/main/cbtl>button_y"}, {"pivot_main/main/cbtl>button_b"},
       {"command/pivot_sub/escape_icon"}, {"command/pivot_sub/button_b/hold"},
       {"command/pivot_sub/button_b/gauge_root/gauge", kCircle}},
      // What the HUD itself holds: the field column, the pinch warning, the weakness mark and the
      // damage bonus under the craft list in the ring.
      {{"field"}, {"pinch"}, {"command>pivot_main>weak"}, {"command>pivot_menu>damage_bonus>base"},
       {"command>pivot_menu>damage_bonus>num", kNumber}},
      // The brave gauge, the charge gauge and the skill list with its row template.
      {{"brave_gauge/gauge", kCircle}, {"brave_gauge/gauge_block", kCircle}, {"brave_gauge/num", kNumber},
       {"brave_gauge/gear"}, {"brave_gauge_origin"}, {"charge_gauge/slide"}, {"charge_gauge/half"},
       {"charge_gauge/full"}, {"charge_gauge_attach"}, {"pivot_menu/menu>items"}, {"pivot_menu/main>base"},
       {"pivot_menu/info_window/txt", kText}, {"pivot_menu/key_help/base"}, {"pivot_menu/craft"}, {"pivot_menu/arts"},
       {"pivot_menu/item"}, {"pivot_menu/sbreak"}, {"pivot_menu/item_template/base_sel", kSprite},
       {"pivot_menu/item_template/base"}, {"pivot_menu/item_template/name", kText},
       {"pivot_menu/item_template/weak"}, {"pivot_menu/item_template/icon", kSprite},
       {"pivot_menu/item_template/attr_icon", kSprite}, {"pivot_menu/item_template/consume_txt", kSprite},
       {"pivot_menu/item_template/consume", kText}, {"pivot_menu/item_template/power_icon", kSprite},
       {"pivot_menu/item_template/range_icon", kSprite}, {"pivot_menu/item_template/ctrl"}},
  });
  // The command input's widgets: the action-name plate, the sub-information panel and the enemy
  // information panel at the target.
  const std::vector<Lookup> hudInput = Joined({
      {{">skill_name>party_window"}, {">skill_name>enemy_window"}, {">skill_name>text", kText}, {">sub_info>name", kText},
       {">sub_info/level/num", kNumber}, {">sub_info/level/exp", kCircle}, {">sub_info/overdrive>name", kText}},
      {{">sub_info/hp/cur", kNumber}, {">sub_info/hp/max", kNumber}, {">sub_info/ep/cur", kNumber},
       {">sub_info/ep/max", kNumber}, {">sub_info/cp/cur", kNumber}, {">sub_info/cp/max", kNumber},
       {">sub_info/str/num", kNumber}, {">sub_info/str/up"}, {">sub_info/str/down"}, {">sub_info/spd/num", kNumber},
       {">sub_info/overdrive/ability0", kText}, {">sub_info/overdrive/ability5", kText}},
      {{">target_info>name", kText}, {">target_info/info_key_help"}, {">target_info/hp/num", kNumber},
       {">target_info/hp/max", kNumber}, {">target_info/down/gauge", kSprite}, {">target_info/down/num", kNumber},
       {">target_info/weak_title"}, {">target_info/weak_gauge/gauge", kSprite}, {">target_info/weak_gauge/num", kNumber},
       {">target_info/weak_gauge/up", kSprite}, {">target_info/weak/icon0", kSprite}, {">target_info/weak/icon6", kSprite}},
  });
  const std::vector<Lookup> sbreak = Joined({
      Cells("", "", 4, {{"face", kSprite}, {"face_root", 0}, {"name_root/name", 0}, {"name_root/icon", kSprite},
                        {"name_root/text", kText}, {"effect", 0}, {"cp_gauge/100", kCircle},
                        {"cp_gauge/200", kCircle}, {"cp_gauge/num", kNumber}, {"cond_point", 0}}),
      {{"button_0", kSprite}, {"button_1", kSprite}, {"button_2", kSprite}, {"button_3", kSprite}},
  });
  const std::vector<Lookup> enemyInfo = Joined({
      {{"rt_sprite", kSprite}, {">add", kSprite}, {">grid", kSprite}, {"status>name", kText},
       {"status/level_num", kNumber}, {"status/exp_num", kNumber}, {"status/hp/cur", kNumber},
       {"status/hp/max", kNumber}, {"status/stun/cur", kNumber}, {"status/stun/max", kNumber},
       {"status/explain/text", kText}, {"status/explain/unknown"}, {"drop/known"}, {"drop/unknown"},
       {"cond/item_template/name", kText}, {"cond/item_template/icon", kSprite},
       {"cond/item_template/valid_icon", kSprite}, {"cond/items"}},
      {{"status/str/num", kNumber}, {"status/str/up"}, {"status/str/down"}, {"status/def/num", kNumber},
       {"status/def/up"}, {"status/def/down"}, {"status/ats/num", kNumber}, {"status/ats/up"}, {"status/ats/down"},
       {"status/adf/num", kNumber}, {"status/adf/up"}, {"status/adf/down"}, {"status/spd/num", kNumber},
       {"status/spd/up"}, {"status/spd/down"}},
      Cells("drop", "sepith", 8, {{"icon", kSprite}, {"name", kText}, {"num", kNumber}}),
      Cells("drop", "item", 2, {{"icon", kSprite}, {"name", kText}}),
      Cells("attr", "attr", 4, {{"icon", kSprite}, {"gauge", 0}, {"num", kNumber}, {"arrow", kSprite}}),
  });
  return {
      {"btl_hud", 14, hud,
       {"atbar_in", "cmd_in", "cmd_out", "cmd_gear_in", "place_in", "place_out", "fbtl_to_cbtl", "cbtl_to_fbtl"}},
      {"btl_hud", 14, hudInput, {"sub_info_in"}},
      {"btl_sbreak", 22, sbreak, {}},
      {"btl_damage", 17, {{"str_root"}, {"item_template"}, {"item_template/Number", kNumber}, {"item_template/Weak"}}, {}},
      {"btl_hp_gauge", 18,
       {{"hp_gauge/gauge", kSprite}, {"hp_gauge/damage", kSprite}, {"stun_gauge/gauge", kSprite},
        {"stun_gauge/damage", kSprite}, {"shield/gauge", kSprite}, {"shield/damage", kSprite}, {"direction/side"},
        {"direction/back"}, {"name", kText}},
       {}},
      {"btl_target_cursor", 15,
       {{"point", kSprite}, {"target_info"}, {"target_info/lv", kNumber}, {"target_info/arrow", kSprite},
        {"target_info/hp_gauge/gauge", kSprite}, {"target_info/hp_gauge/damage", kSprite},
        {"target_info/stun_gauge/gauge", kSprite}},
       {"point_disable", "point_grayout"}},
      {"btl_target_cursor_turn", 16, {{"cursor", kSprite}},
       {"cursor_big", "cursor_small", "cursor_enable", "cursor_disable", "cursor_grayout", "cursor_loop"}},
      {"btl_condition_icon", 25,
       {{"condition_icon"}, {"condition_icon/icon", kSprite}, {"condition_icon/level_mark", kSprite},
        {"condition_icon/count", kNumber}},
       {}},
      {"btl_escape_gauge", 24,
       {{"Gauge", kCircle}, {"debug_text"}, {"disable/turn_count", kNumber}, {"disable/base"}},
       {"in", "out"}},
      {"btl_brave_cutin", 27,
       {{"gear/up/back", kVertexSprite}, {"gear/up/face", kVertexSprite}, {"gear/up/pivot"},
        {"gear/down/back", kVertexSprite}, {"gear/down/face", kVertexSprite}, {"gear/down/pivot"},
        {"brave_gauge/gauge", kCircle}, {"brave_gauge/gauge_block", kCircle}, {"brave_gauge/num", kNumber},
        {"brave_gauge/gear"}, {"plates/chase/plate"}, {"plates/chase/select"}, {"plates/rush/plate"},
        {"plates/rush/select"}, {"plates/burst/plate"}, {"plates/burst/select"}, {"plates/full_burst/plate"},
        {"plates/full_burst/select"}},
       {"in", "out", "chase", "rush", "burst", "full_burst"}},
      {"btl_enemy_info", 23, enemyInfo, {"in", "out"}},
  };
}

// The item at `path` under `root` (see Lookup); null when a step finds nothing.
vrx::ui::Item* FindPath(vrx::ui::Item* root, const std::string& path) {
  vrx::ui::Item* item = root;
  size_t at = 0;
  char how = '/';
  while (item != nullptr && at <= path.size()) {
    size_t end = path.find_first_of("/>", at);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(at, end - at);
    if (!name.empty()) item = item->Find(name.c_str(), how == '>' ? 1 : vrx::ui::kFindWholeTree, false);
    if (end == path.size()) break;
    how = path[end];
    at = end + 1;
  }
  return item;
}

bool HasClip(const vrx::ui::Layout& layout, const char* name) {
  for (const vrx::ui::AnimationClip* clip : layout.clips) {
    if (clip != nullptr && std::strcmp(clip->name.CStr(), name) == 0) return true;
  }
  return false;
}

// ---- Scripts ----

// A sample script assembled from its source, to ask which functions it defines.
class SampleScript {
 public:
  explicit SampleScript(const std::string& name) {
    const std::string path = std::string(tenvo_test::SampleScriptsFolder()) + "/" + name + ".txt";
    std::string text;
    std::string error;
    tools::script::ScriptAssembler assembler;
    if (!tools::ReadTextFile(path, &text) || !tools::script::AssembleText(text, &assembler, &error) ||
        !assembler.Build(&image_, &error)) {
      ADD_FAILURE() << path << ": " << error;
      return;
    }
    ready_ = script_.Setup(image_.bytes.data(), static_cast<uint32_t>(image_.bytes.size()), name.c_str());
    EXPECT_TRUE(ready_) << path;
  }
  bool Defines(const char* function) const {
    return ready_ && script_.FindFunctionIndex(function) != vrx::script::kNoFunction;
  }

 private:
  tools::script::ScriptImage image_;
  vrx::script::Script script_;
  bool ready_ = false;
};

// ---- Tables ----

// The party's and the beetle's status rows and the chara ids the battle knows them by.
constexpr const char* kParty[] = {"Aster", "Brenna", "Corin"};
constexpr uint32_t kBeetleId = 300;
constexpr uint16_t kAttackSkill = 62;
constexpr uint16_t kWaitSkill = 60;
constexpr uint16_t kMoveSkill = 61;
constexpr uint16_t kPartyExperienceCraft = 4;
constexpr uint16_t kEffectPartyExperience = 141;
constexpr uint16_t kCraftSkill = 1;
constexpr uint16_t kArtSkill = 2;
constexpr uint16_t kSCraftSkill = 10;
constexpr uint16_t kGuardSkill = 63;
constexpr uint8_t kKindSCraft = 3;
constexpr uint8_t kKindOther = 5;
// The row letter of a chara that may overdrive, and the constants of the points it gathers.
constexpr uint32_t kOverdriveLetter = 0x10000;
constexpr uint32_t kOverdriveConstants[] = {36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 108, 109};
constexpr uint8_t kKindAttack = 1;
constexpr uint8_t kKindArt = 4;
constexpr uint16_t kEffectPhysicalDamage = 12;
constexpr uint16_t kEffectHpRecovery = 122;
// Skill letters: the battle lists the skill; it aims at the other side, at its own side.
constexpr uint32_t kListed = 0x4000;
constexpr uint32_t kOtherSide = 0x200;
constexpr uint32_t kOwnSide = 0x100;
constexpr uint32_t kDelayScaleConstant = 23;
constexpr uint32_t kFirstDelayConstants[] = {24, 25, 26, 27, 28, 29};
constexpr int32_t kAtBonusSet = 1;

// A value of the row at level 1: base + level x rate, truncated.
int32_t AtLevelOne(const tenvo::datatable::StatusParam::Growth& growth) {
  return growth.base + static_cast<int32_t>(std::trunc(growth.perLevel));
}
int32_t HpAtLevelOne(const tenvo::datatable::StatusParam& row) {
  return row.hpBase + static_cast<int32_t>(std::trunc(row.hpPerLevel));
}
// The mean damage of a hit at the power in percent: trunc((5 x STR x power / 100 - 2.5 x DEF) / 2).
int32_t MeanDamage(const tenvo::datatable::StatusParam& attacker, const tenvo::datatable::StatusParam& target,
                   int32_t power) {
  const int64_t base = int64_t{AtLevelOne(attacker.growth[0])} * power / 100;
  const float raw = (static_cast<float>(base) * 5.0f - static_cast<float>(AtLevelOne(target.growth[1])) * 2.5f) * 0.5f;
  return static_cast<int32_t>(std::trunc(raw));
}

bool HasEffect(const tenvo::datatable::SkillParam& skill, uint16_t id) {
  for (const tenvo::datatable::SkillEffect& effect : skill.effects) {
    if (effect.id == id) return true;
  }
  return false;
}

class SampleBattleContentTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleContent(&error)) << error;
    capture_.Clear();
  }
};

TEST_F(SampleBattleContentTest, EveryBattleLayoutHoldsWhatItsWidgetsFindByName) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string("layout/") + c.file + ".lay";
    ASSERT_TRUE(ui_->RegisterLayout(path.c_str(), c.id));
    vrx::ui::Layout* layout = ui_->CreateLayout(c.id, 1, true);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->root, nullptr);
    for (const Lookup& lookup : c.items) {
      const vrx::ui::Item* item = FindPath(layout->root, lookup.path);
      EXPECT_NE(item, nullptr) << lookup.path;
      if (item != nullptr && lookup.type != 0) {
        EXPECT_EQ(item->GetTypeHash(), lookup.type) << lookup.path;
      }
    }
    for (const char* clip : c.clips) EXPECT_TRUE(HasClip(*layout, clip)) << clip;
    ui_->ReleaseLayout(layout);
    ui_->UnregisterLayout(c.id);
  }
  EXPECT_EQ(Logged(), "");
}

TEST_F(SampleBattleContentTest, TheWidgetsFindTheRightOneOfTheNamesTheHudUsesTwice) {
  // Searches through the whole tree take the first item of a name: the HUD orders its tree so that
  // each widget's search meets its own item first.
  ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
  vrx::ui::Layout* layout = ui_->CreateLayout(14, 1, true);
  ASSERT_NE(layout, nullptr);
  vrx::ui::Item* root = layout->root;
  const struct {
    const char* search;  // what a widget searches
    const char* meant;   // the item it means
  } cases[] = {
      {"command/button_b", "command/buttons>button_b"},      // the ring's face buttons
      {"command/pivot_main/base", "command/pivot_main>base"},  // the ring's main base
      {"command/pivot_sub/base", "command/pivot_sub>base"},
      {"atbar/gear", "atbar>gear"},  // the bar's main gear, not the active one's
      {"party_list/status_plates>0/base", "party_list/status_plates>0>base"},
      {"party_list/status_plates>0/face", "party_list/status_plates>0>face"},
      {"brave_gauge", ">brave_gauge"},
      {"pivot_main", "command>pivot_main"},  // the notice sign's copy source
  };
  for (const auto& c : cases) {
    const vrx::ui::Item* meant = FindPath(root, c.meant);
    ASSERT_NE(meant, nullptr) << c.meant;
    EXPECT_EQ(FindPath(root, c.search), meant) << c.search;
  }
  ui_->ReleaseLayout(layout);
}

TEST_F(SampleBattleContentTest, TheTablesHoldThePartysAndTheBeetlesBattleRows) {
  ASSERT_TRUE(tables_.Initialize()) << Logged();
  EXPECT_EQ(Logged(), "");
  const tenvo::datatable::StatusTable* statuses = tables_.GetStatusTable();
  const tenvo::datatable::SkillTable* skills = tables_.GetSkillTable();
  const tenvo::datatable::ConstantValueTable* constants = tables_.GetConstantValueTable();
  const tenvo::datatable::BattleSysTable* battle = tables_.GetBattleSysTable();
  ASSERT_TRUE(statuses != nullptr && skills != nullptr && constants != nullptr && battle != nullptr);

  // The beetle's battle row: its AI file, a speed of its own, no stun, and its area's setting.
  const tenvo::datatable::StatusParam* beetle = statuses->FindParam("Beetle");
  ASSERT_NE(beetle, nullptr);
  EXPECT_STREQ(beetle->aiScriptName, "beetle");
  EXPECT_GT(beetle->growth[4].base, 0);
  EXPECT_GT(beetle->GetFixedValue(0), 0);  // MOV: it walks up to the party
  // The leader's field strikes stun it at a quarter of its max HP.
  EXPECT_EQ(beetle->stunPercent, 25);
  // It moves, on the field and to its place in a battle, and drops sepith its fall throws out.
  EXPECT_GT(beetle->moveSpeed, 0.0f);
  int32_t sepith = 0;
  for (const uint8_t amount : beetle->sepithBase) sepith += amount;
  EXPECT_GT(sepith, 0);
  tables_.GetHolder(tenvo::datatable::kHolderMonsterSetting)->Load("table/t_monster_sample01.tbl");
  const tenvo::datatable::MonsterSettingTable* monsters = tables_.GetMonsterSettingTable();
  ASSERT_NE(monsters, nullptr);
  ASSERT_EQ(monsters->GetParamCount(), 1u);
  const tenvo::datatable::MonsterSettingParam* area = monsters->GetParam(0);
  EXPECT_STREQ(area->statusName, "Beetle");
  EXPECT_EQ(area->chrId, kBeetleId);
  EXPECT_EQ(area->battleStartFlags, 0u);
  EXPECT_EQ(area->atBonusSetId, kAtBonusSet);
  EXPECT_STREQ(area->battleSettingName, "sample01");
  EXPECT_TRUE(std::filesystem::exists(std::string(tenvo_test::SampleScriptsFolder()) + "/battle/sample01.txt"));

  // The party: battle rows with the AI file of the party, speeds between 10 and 25 that differ,
  // EP for the art and CP for the craft; each hits the beetle harder than the beetle hits it, so
  // that the three bring it down in four to twelve rounds of attacks (long enough for the beetle
  // and the skills to have their turns) while it needs more than five of its own to fell any of
  // them.
  const tenvo::datatable::SkillParam* attack = skills->FindSkill(kAttackSkill, 0xFFFF, -1);
  ASSERT_NE(attack, nullptr);
  std::set<int32_t> speeds;
  int32_t round = 0;
  for (const char* name : kParty) {
    SCOPED_TRACE(name);
    const tenvo::datatable::StatusParam* row = statuses->FindParam(name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, 0);
    EXPECT_STREQ(row->aiScriptName, "party");
    const int32_t spd = AtLevelOne(row->growth[4]);
    EXPECT_GE(spd, 10);
    EXPECT_LE(spd, 25);
    EXPECT_GT(spd, AtLevelOne(beetle->growth[4]));
    speeds.insert(spd);
    EXPECT_GE(row->maxEp, 20);
    EXPECT_GE(row->maxCp, 20);
    EXPECT_GT(row->GetFixedValue(0), 0);
    round += MeanDamage(*row, *beetle, attack->effects[0].a);
    const int32_t taken = MeanDamage(*beetle, *row, attack->effects[0].a);
    EXPECT_GT(taken, 0);
    EXPECT_GT(HpAtLevelOne(*row), 5 * taken);
  }
  EXPECT_EQ(speeds.size(), 3u);
  // One of them may overdrive: Corin.
  EXPECT_EQ(statuses->FindParam("Corin")->letters & kOverdriveLetter, kOverdriveLetter);
  EXPECT_EQ(statuses->FindParam("Aster")->letters & kOverdriveLetter, 0u);
  EXPECT_GE(12 * round, HpAtLevelOne(*beetle));
  EXPECT_LT(3 * round, HpAtLevelOne(*beetle));

  // The skills: the attack every chara uses, the craft for 20 CP (of the attack's kind, so that its
  // user walks up to the enemy as the attack does), the art for 20 EP, the wait.
  const struct {
    uint16_t id;
    uint8_t kind;
    uint32_t side;
    uint16_t effect;
    int16_t cost;
  } rows[] = {{kAttackSkill, kKindAttack, kOtherSide, kEffectPhysicalDamage, 0},
              {kCraftSkill, kKindAttack, kOtherSide, kEffectPhysicalDamage, 20},
              {kArtSkill, kKindArt, kOwnSide, kEffectHpRecovery, 20}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const tenvo::datatable::SkillParam* skill = skills->FindSkill(r.id, 0xFFFF, -1);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->kind, r.kind);
    EXPECT_EQ(skill->letters & (kListed | r.side), kListed | r.side);
    EXPECT_TRUE(HasEffect(*skill, r.effect));
    EXPECT_EQ(skill->cost, r.cost);
    EXPECT_GT(skill->stiffnessTime, 0);
    EXPECT_STRNE(skill->string144, "");
  }
  ASSERT_NE(skills->FindSkill(kWaitSkill, 0xFFFF, -1), nullptr);
  // The move an AI takes towards a target out of reach, whose function walks the prepared route.
  const tenvo::datatable::SkillParam* move = skills->FindSkill(kMoveSkill, 0xFFFF, -1);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->kind, kKindOther);
  EXPECT_STREQ(move->string144, "AniBtlMove");
  // The guard the ring's guard key and sub-command take.
  const tenvo::datatable::SkillParam* guard = skills->FindSkill(kGuardSkill, 0xFFFF, -1);
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->kind, kKindOther);
  EXPECT_GT(guard->stiffnessTime, 0);
  // The craft is learned at level 1, so a new game's leader has it in its list; so is the
  // leader's S-craft, which a new game's full CP pays for.
  EXPECT_EQ(skills->FindSkill(kCraftSkill, 0xFFFF, -1)->learnLevel, 1);
  const tenvo::datatable::SkillParam* scraft = skills->FindSkill(kSCraftSkill, 0, -1);
  ASSERT_NE(scraft, nullptr);
  EXPECT_EQ(scraft->chrId, 0);
  EXPECT_EQ(scraft->kind, kKindSCraft);
  EXPECT_EQ(scraft->learnLevel, 1);
  EXPECT_EQ(scraft->letters & (kListed | kOtherSide), kListed | kOtherSide);
  EXPECT_TRUE(HasEffect(*scraft, kEffectPhysicalDamage));
  EXPECT_LE(scraft->cost, statuses->FindParam("Aster")->maxCp);
  EXPECT_STRNE(scraft->string144, "");
  // The points an overdrive-capable chara gathers after its actions.
  for (uint32_t id : kOverdriveConstants) EXPECT_NE(constants->Find(id), nullptr) << id;

  // The constants of the delays: the scale, and each first delay's range.
  ASSERT_NE(constants->Find(kDelayScaleConstant), nullptr);
  EXPECT_GT(constants->Find(kDelayScaleConstant)->value, 0);
  for (uint32_t id : kFirstDelayConstants) {
    int32_t low = -1;
    int32_t high = -1;
    EXPECT_TRUE(constants->GetValuePair(id, &low, &high)) << id;
    EXPECT_LE(low, high) << id;
  }

  // The AT-bonus set the beetle's battles draw from: a row for each side, and a bonus row for each
  // kind either side can draw.
  tenvo::datatable::ATBonusSet party{};
  tenvo::datatable::ATBonusSet enemies{};
  ASSERT_TRUE(battle->FindATBonusSet(&party, kAtBonusSet, true));
  ASSERT_TRUE(battle->FindATBonusSet(&enemies, kAtBonusSet, false));
  for (uint8_t kind = 1; kind < 15; ++kind) {
    if (party.values[kind] == 0 && enemies.values[kind] == 0) continue;
    EXPECT_NE(battle->FindATBonus(kind), nullptr) << static_cast<int>(kind);
  }
  tables_.UnloadMonsterSetting();
}

TEST_F(SampleBattleContentTest, TheScriptsDefineEveryFunctionTheBattleRunsByName) {
  // The battle system's hooks, and the common staging functions.
  const SampleScript system("battle/btlsys");
  for (const char* name : {"BattleInit", "BattleSetting", "BattleStart", "BattleTurnBegin", "BattleCommandBegin",
                           "BattleTurnEnd", "BattleDead", "BattlePreEnd", "BattleEnd", "NextBattle",
                           "BattleCommandCraft", "BattleCommandArts", "BattleBraveAttack", "BattleGameOverOpen",
                           "BattleGameOverClose", "BattleGameOverRelease", "FieldBattleRetry",
                           "PlayCommandPromptAVoice", "OnEnemyInfoOpened"}) {
    EXPECT_TRUE(system.Defines(name)) << name;
  }
  const SampleScript common("ani/btlcom");
  for (const char* name :
       {"AniBtlEncount", "AniBtlStart", "AniBtlStartChr", "AniBtlTurnStart", "AniBtlEndChr", "AniBtlEnd",
        "AniBtlPauseFilterOff", "AniBtlSkipInit", "AniBtlDamageTargetsSkip", "AniBtlAttackMoveStart",
        "AniBtlChargeCraft", "AniBtlArtsFailed", "AniBtlCancelAria", "AniBtlAvoidSuccess", "AniBtlConditionEffect",
        "AniBtlConditionEndEffect", "AniBtlConditionStun", "AniBtlConditionCantAction", "AniBtlConditionReset",
        "AniBtlRegene", "AniBtlBuffEffect", "AniBtlBuffCancel", "AniBtlOnceResurectItem", "AttackCritical",
        "FAttackCritical", "OnAttackHit", "AniBtlBraveAttackEffect", "AniBtlBraveAttackOpen",
        "AniBtlBraveAttackCutinSetup", "AniBtlBraveAttackChase", "AniBtlBraveAttackRush", "AniBtlBraveAttackBurst",
        "AniBtlBraveAttackFullBurst", "ShowUnlockRecipeMessage", "AniBtlPinchEffect", "AniBtlOverDriveButton"}) {
    EXPECT_TRUE(common.Defines(name)) << name;
  }

  // The Ani functions the battle plays on the party's and the beetle's charas.
  const std::vector<const char*> charaFunctions = {
      "AniBtlInit",       "AniBtlReinit",   "AniBtlRelease",  "AniBtlWait",      "AniBtlWeak",
      "AniBtlWalk",       "AniBtlRun",      "AniBtlDash",     "AniBtlTurnL",     "AniBtlTurnR",
      "AniBtlStartBackStep", "AniBtlStartExpand", "AniBtlCharge", "AniBtlAria", "AniBtlArts",
      "AniBtlItem",       "AniBtlDefend",   "AniBtlDamage",   "AniBtlDamageWeak", "AniBtlDamageAria",
      "AniBtlKnockDown",  "AniBtlKnockDownEnd", "AniBtlStun", "AniBtlStunEnd",   "AniBtlDead",
      "AniBtlMove"};
  for (const char* file : {"ani/chr000", "ani/mon000"}) {
    SCOPED_TRACE(file);
    const SampleScript chara(file);
    for (const char* name : charaFunctions) EXPECT_TRUE(chara.Defines(name)) << name;
  }

  // The skills' functions: the attack's in both charas' scripts, the craft's and the S-craft's in the
  // party's, the art's in the arts' script it names.
  ASSERT_TRUE(tables_.Initialize());
  const tenvo::datatable::SkillTable* skills = tables_.GetSkillTable();
  ASSERT_NE(skills, nullptr);
  const SampleScript party("ani/chr000");
  const SampleScript beetle("ani/mon000");
  const SampleScript arts("ani/btlmagic");
  const char* attack = skills->FindSkill(kAttackSkill, 0, -1)->string144;
  EXPECT_TRUE(party.Defines(attack)) << attack;
  EXPECT_TRUE(beetle.Defines(attack)) << attack;
  EXPECT_TRUE(party.Defines(skills->FindSkill(kCraftSkill, 0, -1)->string144));
  EXPECT_TRUE(party.Defines(skills->FindSkill(kSCraftSkill, 0, -1)->string144));
  // Corin's craft, which teaches the whole party a level's worth of experience besides its hit.
  const tenvo::datatable::SkillParam* notes = skills->FindSkill(kPartyExperienceCraft, 2, -1);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->chrId, 2);
  EXPECT_EQ(notes->learnLevel, 1);
  EXPECT_TRUE(HasEffect(*notes, kEffectPhysicalDamage));
  EXPECT_TRUE(HasEffect(*notes, kEffectPartyExperience));
  EXPECT_TRUE(party.Defines(notes->string144));
  const std::string art = skills->FindSkill(kArtSkill, 1, -1)->string144;
  ASSERT_EQ(art.rfind("btlmagic.", 0), 0u) << art;
  EXPECT_TRUE(arts.Defines(art.substr(9).c_str())) << art;

  // The AI files: each registers its skills and its first routine.
  for (const char* file : {"ai/ai_party", "ai/ai_beetle"}) {
    const SampleScript ai(file);
    EXPECT_TRUE(ai.Defines("SkillTable")) << file;
    EXPECT_TRUE(ai.Defines("Routine00")) << file;
  }
}

}  // namespace
}  // namespace battleflow_sample_content_test
