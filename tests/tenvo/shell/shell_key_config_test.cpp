#include "shell/shell_key_config.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/input/input.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace shell_key_config_test {
namespace {

using tenvo::KeyBinding;
using tenvo::KeyConfig;

constexpr int32_t kNoKey = KeyConfig::kNoKey;

// An input system that only holds the confirm button.
class ConfirmOnlyInput : public vrx::Input {
 public:
  int32_t Initialize() override { return 0; }
  int32_t Finalize() override { return 0; }
};

class KeyConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { config_.ResetKeyConfig(); }

  // The clashes as (action, primary) pairs, in order.
  std::vector<std::pair<int32_t, int32_t>> Duplicates() const {
    vrx::Array<tenvo::DuplicateBinding> out;
    const bool any = config_.FindDuplicateBinding(out);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const tenvo::DuplicateBinding& record : out) pairs.emplace_back(record.action, record.primary);
    EXPECT_EQ(any, !pairs.empty());
    return pairs;
  }

  // The settings root written with the bindings, read back as a document.
  void WriteAndParse(vrx::JSONImplText& parsed) const {
    vrx::JSONImplText writer;
    ASSERT_EQ(writer.BeginObject(nullptr), 0);
    ASSERT_EQ(config_.WriteKeyConfig(writer), 0);
    ASSERT_EQ(writer.EndObject(), 0);
    const std::string path = folder_.Join("setting.json");
    ASSERT_EQ(writer.Save(path.c_str(), 0), 0);
    ASSERT_EQ(parsed.Load(path.c_str(), 0), 0);
  }

  void Read(const std::string& text) {
    const std::string path = folder_.Join("read.json");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    vrx::JSONImplText document;
    ASSERT_EQ(document.Load(path.c_str(), 0), 0);
    readPath_ = path;
    accepted_ = config_.ReadKeyConfig(document, path.c_str());
  }

  test::TempDir folder_;
  KeyConfig config_;
  std::string readPath_;
  bool accepted_ = false;
};

TEST(KeyIndexToKeyCode, MapsEveryRangeOfTheTableAndNothingOutsideIt) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, -1},    {14, -1},   {15, 1},    {16, 2},    {17, 4},    {18, 5},    {19, 6},
      {20, 65},   {36, 81},   {45, 90},   {46, 96},   {55, 105},  {56, 107},  {57, 109},
      {58, 106},  {59, 111},  {60, 152},  {61, 110},  {62, -1},   {63, 48},   {72, 57},
      {73, 112},  {84, 123},  {85, 37},   {88, 40},   {89, 45},   {95, 44},   {96, 160},
      {101, 165}, {102, 27},  {103, 32},  {104, 8},   {105, 13},  {106, 187}, {107, 9},
      {112, 186}, {113, 15},  {117, 220}, {118, 153}, {119, 144}, {120, 151}, {121, 14},
      {122, 289}, {125, 292}, {126, -1},  {127, -1},  {-1, -1},   {1000000, -1},
  };
  for (const auto& [index, code] : cases) EXPECT_EQ(KeyConfig::KeyIndexToKeyCode(index), code) << index;
}

TEST_F(KeyConfigTest, DefaultsResolveAliasesAndTheConfirmButton) {
  EXPECT_EQ(config_.basic.GetCount(), 20u);
  EXPECT_EQ(config_.extended.GetCount(), 70u);
  EXPECT_TRUE(Duplicates().empty());

  // Action 85 uses the key of "menu_tab_prev" (Q), whatever it stores itself.
  KeyBinding binding = config_.GetBinding(85);
  EXPECT_EQ(binding.key, 36);
  EXPECT_EQ(binding.padButton, vrx::kPadUp);
  EXPECT_EQ(config_.GetRecord(85)->key, 86);
  config_.GetRecord(31)->key = 40;
  EXPECT_EQ(config_.GetBinding(85).key, 40);
  // Action 63 follows "enemy_info".
  EXPECT_EQ(config_.GetBinding(63).key, 39);

  EXPECT_EQ(config_.GetBinding(0).key, 15);
  EXPECT_EQ(config_.GetBinding(0).padButton, -1);
  EXPECT_EQ(config_.GetBinding(53).keySub, 68);
  EXPECT_EQ(config_.GetBinding(90).key, kNoKey);
  EXPECT_EQ(config_.GetBinding(-1).padButton, -1);
  EXPECT_EQ(config_.GetRecord(90), nullptr);

  // Decide takes the confirm button and cancel the other one.
  EXPECT_EQ(config_.GetBinding(24).padButton, vrx::kPadB);
  EXPECT_EQ(config_.GetBinding(25).padButton, vrx::kPadA);
  ConfirmOnlyInput input;
  vrx::Input::SetInstance(&input);
  input.confirmPadCode = vrx::kPadA;
  EXPECT_EQ(config_.GetBinding(24).padButton, vrx::kPadA);
  EXPECT_EQ(config_.GetBinding(25).padButton, vrx::kPadB);
  input.confirmPadCode = vrx::kPadB;
  EXPECT_EQ(config_.GetBinding(24).padButton, vrx::kPadB);
  EXPECT_EQ(config_.GetBinding(25).padButton, vrx::kPadA);
  vrx::Input::SetInstance(nullptr);

  // A reset undoes every change.
  config_.GetRecord(6)->key = 1;
  config_.ResetKeyConfig();
  EXPECT_EQ(config_.GetRecord(6)->key, 96);
  EXPECT_EQ(config_.GetRecord(31)->key, 36);
}

TEST_F(KeyConfigTest, ClashesComeInGroupOrderWithTheReservedMenuKeys) {
  config_.GetRecord(6)->key = 42;    // "dash" on W, like "move_forward"
  config_.GetRecord(76)->key = 102;  // "menu_action3" on Escape, the second key of "cancel"
  EXPECT_EQ(Duplicates(), (std::vector<std::pair<int32_t, int32_t>>{{25, 0}, {76, 1}, {76, 1}, {6, 1}, {34, 1}}));

  // Decide may not take Escape and cancel may not take Enter, on either input.
  config_.ResetKeyConfig();
  config_.GetRecord(24)->keySub = 102;
  config_.GetRecord(25)->key = 105;
  config_.GetRecord(25)->keySub = kNoKey;
  EXPECT_EQ(Duplicates(), (std::vector<std::pair<int32_t, int32_t>>{{24, 0}, {25, 1}}));

  // Actions of a later group only clash within it: "highspeed" meets "sub_info" in the battle
  // commands.
  config_.ResetKeyConfig();
  config_.GetRecord(70)->key = 26;  // G
  EXPECT_EQ(Duplicates(), (std::vector<std::pair<int32_t, int32_t>>{{51, 1}, {70, 1}}));
}

TEST_F(KeyConfigTest, UnboundInputsClashWithNothing) {
  for (const int32_t action : {0, 1, 2}) config_.GetRecord(action)->key = kNoKey;
  config_.GetRecord(3)->keySub = kNoKey;
  EXPECT_TRUE(Duplicates().empty());
  // A second input equal to another action's first one still clashes.
  config_.GetRecord(3)->keySub = 22;  // C, the key of "combination_attack"
  EXPECT_EQ(Duplicates(), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {4, 1}}));
}

TEST_F(KeyConfigTest, TheSectionHoldsTheVersionAndEveryNamedActionWithItsBoundInputs) {
  config_.GetRecord(0)->keySub = 64;
  vrx::JSONImplText parsed;
  ASSERT_NO_FATAL_FAILURE(WriteAndParse(parsed));
  const vrx::JSON section = parsed.Find("KeyConfig");
  ASSERT_EQ(parsed.GetType(section), vrx::kJSONTypeObject);
  // "Ver", 14 basic and 64 extended actions; the unnamed ones are left out.
  ASSERT_EQ(parsed.GetCount(section), 79u);
  EXPECT_EQ(vrx::JSON::GetInt(section, "Ver", 0), 100);
  const std::pair<uint32_t, const char*> order[] = {
      {1, "field_attack"}, {14, "arts"}, {15, "camera_up"}, {26, "menu_tab_prev"}, {27, "menu_zoom_in"},
      {28, "menu_zoom_out"}, {29, "open_main_menu"}, {66, "highspeed"}, {67, "next_message"},
      {68, "auto_message"}, {76, "menu_reset_view"}, {78, "toggle_first_person_mode"},
  };
  for (const auto& [index, name] : order) {
    const vrx::JSON member = parsed.GetElement(section, index);
    ASSERT_TRUE(member.IsValid()) << name;
    EXPECT_NE(parsed.Find(section, name).node, 0u) << name;
    EXPECT_EQ(parsed.Find(section, name).node, member.node) << name;
  }

  const vrx::JSON attack = parsed.Find(section, "field_attack");
  EXPECT_EQ(vrx::JSON::GetInt(attack, "key", 0), 15);
  EXPECT_EQ(vrx::JSON::GetInt(attack, "key_sub", 0), 64);
  const vrx::JSON decide = parsed.Find(section, "decide");
  EXPECT_EQ(parsed.GetCount(decide), 2u);
  EXPECT_EQ(vrx::JSON::GetInt(decide, "key_sub", 0), 105);
  const vrx::JSON dash = parsed.Find(section, "dash");
  EXPECT_EQ(parsed.GetCount(dash), 1u);  // no second input: no "key_sub"
  EXPECT_EQ(vrx::JSON::GetInt(dash, "key", 0), 96);
}

TEST_F(KeyConfigTest, WhatIsWrittenReadsBackTheSame) {
  config_.GetRecord(6)->key = 42;
  config_.GetRecord(6)->keySub = 97;
  config_.GetRecord(24)->keySub = kNoKey;
  vrx::JSONImplText parsed;
  ASSERT_NO_FATAL_FAILURE(WriteAndParse(parsed));
  KeyConfig read;
  read.ResetKeyConfig();
  EXPECT_TRUE(read.ReadKeyConfig(parsed, "setting.json"));
  for (int32_t action = 0; action < KeyConfig::kActionCount; ++action) {
    EXPECT_EQ(read.GetRecord(action)->key, config_.GetRecord(action)->key) << action;
    EXPECT_EQ(read.GetRecord(action)->keySub, config_.GetRecord(action)->keySub) << action;
  }
}

TEST_F(KeyConfigTest, ASectionOfAnotherVersionIsIgnoredWhole) {
  for (const char* text : {
           R"({"KeyConfig": {"Ver": 99, "dash": {"key": 1}}})",
           R"({"KeyConfig": {"dash": {"key": 1}}})",
           R"({"KeyConfig": {"Ver": "100", "dash": {"key": 1}}})",
           R"({"KeyConfig": {"Ver": 100.0, "dash": {"key": 1}}})",
           R"({"KeyConfig": [100], "dash": {"key": 1}})",
           R"({"Graphics": {}})",
       }) {
    config_.ResetKeyConfig();
    ASSERT_NO_FATAL_FAILURE(Read(text));
    KeyConfig defaults;
    defaults.ResetKeyConfig();
    for (int32_t action = 0; action < KeyConfig::kActionCount; ++action) {
      EXPECT_EQ(config_.GetRecord(action)->key, defaults.GetRecord(action)->key) << text << " " << action;
      EXPECT_EQ(config_.GetRecord(action)->keySub, defaults.GetRecord(action)->keySub) << text << " " << action;
    }
  }
}

TEST_F(KeyConfigTest, MembersAreTakenAsTheyAreAndWrongTypesCountAsAbsent) {
  ASSERT_NO_FATAL_FAILURE(Read(R"({"KeyConfig": {"Ver": 100,
      "decide": {"key": 20},
      "cancel": {"key_sub": 30},
      "dash": {"key": "W", "key_sub": 1.5},
      "avoid": 7,
      "guard": {"key": 500, "key_sub": -3},
      "arts": {}}})"));
  // Only "key": the second input is cleared.
  EXPECT_EQ(config_.GetRecord(24)->key, 20);
  EXPECT_EQ(config_.GetRecord(24)->keySub, kNoKey);
  // Only "key_sub": the first input stays.
  EXPECT_EQ(config_.GetRecord(25)->key, 16);
  EXPECT_EQ(config_.GetRecord(25)->keySub, 30);
  // Wrong types: the key stays and the second input is cleared.
  EXPECT_EQ(config_.GetRecord(6)->key, 96);
  EXPECT_EQ(config_.GetRecord(6)->keySub, kNoKey);
  // An action that is not an object is not read at all.
  EXPECT_EQ(config_.GetRecord(1)->key, 103);
  // Indices that name no input (outside the table, or a place of it without a code) read as
  // unbound.
  EXPECT_EQ(config_.GetRecord(53)->key, kNoKey);
  EXPECT_EQ(config_.GetRecord(53)->keySub, kNoKey);
  EXPECT_EQ(config_.GetRecord(13)->key, 27);
  EXPECT_EQ(config_.GetRecord(13)->keySub, kNoKey);
  // Actions the file does not name keep their bindings.
  EXPECT_EQ(config_.GetRecord(0)->key, 15);
  EXPECT_TRUE(accepted_);
}

TEST_F(KeyConfigTest, ASetThatLeavesAMenuActionWithoutAKeyIsRefusedWhole) {
  const struct {
    const char* members;
    const char* action;  // the action the message names; null: the set is taken
  } cases[] = {
      // Every key none: decide is the first action found without one.
      {R"("decide": {"key": 126, "key_sub": 126}, "cancel": {"key": 126}, "menu_up": {"key": 126},
          "menu_down": {"key": 126}, "menu_left": {"key": 126}, "menu_right": {"key": 126},
          "open_main_menu": {"key": 126}, "dash": {"key": 126})",
       "decide"},
      {R"("menu_up": {"key": 99999}, "dash": {"key": 20})", "menu_up"},
      {R"("menu_right": {"key": -7})", "menu_right"},
      {R"("cancel": {"key": 0, "key_sub": 62})", "cancel"},
      {R"("open_main_menu": {"key": 126})", "open_main_menu"},
      // A key of its own kept in either place, or an unbound action outside the menus, is taken.
      {R"("decide": {"key": 126, "key_sub": 105}, "dash": {"key": 99999})", nullptr},
      {R"("menu_left": {"key": 85}, "camera_up": {"key": 126})", nullptr},
  };
  KeyConfig defaults;
  defaults.ResetKeyConfig();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    config_.ResetKeyConfig();
    // A binding the player had before the file was read.
    config_.GetRecord(0)->key = 30;
    test::OutputCapture capture;
    ASSERT_NO_FATAL_FAILURE(Read(std::string(R"({"KeyConfig": {"Ver": 100, )") + c.members + "}}"));
    const std::string log = capture.Debugger();
    const std::string refused = "The key bindings of " + readPath_ + " are refused: \"";
    if (c.action == nullptr) {
      EXPECT_TRUE(accepted_);
      EXPECT_EQ(log.find("are refused"), std::string::npos) << log;
      continue;
    }
    EXPECT_FALSE(accepted_);
    const size_t at = log.find(refused + c.action + "\" has no key; the defaults apply");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("are refused", at + refused.size()), std::string::npos) << log;
    for (int32_t action = 0; action < KeyConfig::kActionCount; ++action) {
      EXPECT_EQ(config_.GetRecord(action)->key, defaults.GetRecord(action)->key) << action;
      EXPECT_EQ(config_.GetRecord(action)->keySub, defaults.GetRecord(action)->keySub) << action;
    }
  }
}

}  // namespace
}  // namespace shell_key_config_test
