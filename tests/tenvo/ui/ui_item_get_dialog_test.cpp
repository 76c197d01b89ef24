// The item-get dialog in its layout: one row per item with a table row, the help panel for a
// single row, the clips that open and close it, and the player's confirm that ends the script's
// wait, with the confirm key injected through the input stand-in.
#include "ui/ui_item_get_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tenvo/support/script_command_fixture.h"

namespace ui_item_get_dialog_test {
namespace {

using table_test::Row;
using tenvo::ui::ItemGetDialog;
using vrx::script::Value;

constexpr uint32_t kItem = 16;
constexpr int32_t kEnter = 13;
constexpr uint8_t kPressed = 1 | 4;

// The layout: "info" with its "text", and "dialog" with the row template and the row list.
std::string DialogLayout() {
  const std::string null = game_test::kNullType;
  const std::string text = game_test::kTextType;
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [
    {"type": )" + null + R"(, "name": "info", "flag": 0, "alpha": 1, "children": [
      {"type": )" + text + R"(, "name": "text", "flag": 0, "alpha": 1}]},
    {"type": )" + null + R"(, "name": "dialog", "flag": 0, "alpha": 1, "children": [
      {"type": )" + null + R"(, "name": "window", "flag": 0, "alpha": 1},
      {"type": )" + null + R"(, "name": "item_template", "flag": 1, "alpha": 1, "children": [
        {"type": )" + text + R"(, "name": "name", "flag": 0, "alpha": 1}]},
      {"type": )" + null + R"(, "name": "items", "flag": 0, "alpha": 1}]}]},
    "AnimationClips": [{"name": "in", "end_time": 0.25}, {"name": "out", "end_time": 0.25}]})";
}

// The application's confirm as far as the dialog needs it: the Enter key, read from the input.
uint8_t ConfirmFromInput(int32_t action) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return action == ItemGetDialog::kActionConfirm && input != nullptr ? input->GetKeyState(kEnter, true) : 0;
}

class ItemGetDialogTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
           {Row().U32(0, 100).U32(184, 5).Str(200, "Tear"), Row().U32(0, 101).U32(184, 99).Str(200, "Herb")},
           {}}});
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    vrx::Input::SetInstance(&input_);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/item_get.lay", DialogLayout(), {}, &error)) << error;
    ASSERT_TRUE(ui_->RegisterLayout("layout/item_get.lay", ItemGetDialog::kLayoutId));
    CommandFixture::ui_.actionInput = ConfirmFromInput;
  }
  void TearDown() override {
    // A dialog still alive then leaves its layout to the UI manager's clean-up.
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    vrx::Input::SetInstance(nullptr);
    CommandFixture::TearDown();
  }
  ItemGetDialog* Dialog() const { return CommandFixture::ui_.GetItemGetDialog(); }
  // One frame: the game UI (the dialog reads the confirm), the layouts' clips, then the script.
  void Frame(tenvo::script::Thread* thread, bool confirm = false, float dt = 0.125f) {
    if (confirm) input_.states[{kEnter, true}] = kPressed;
    CommandFixture::ui_.Update(dt);
    ui_->Update(dt);
    thread->Update(dt);
    input_.states.clear();
  }
  static const char* TextOf(vrx::ui::Item* item) {
    return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)->GetText()
                                                                            : nullptr;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  test::FakeInput input_;
};

TEST_F(ItemGetDialogTest, TheListOpensInItsLayoutAndTheConfirmEndsTheScriptsWait) {
  tenvo::script::Thread* thread = Start(kItem, 14, {"0", "101", "2", "777", "1", "100", "1"});
  ASSERT_TRUE(IsWaiting(thread));
  EXPECT_EQ(Value(thread->GetRegister(0)).GetInt(), 1);
  EXPECT_EQ(Count(Log(), "アイテムが見つかりません(id = 777)"), 1u);
  ItemGetDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->layout, nullptr);
  EXPECT_EQ(dialog->layout->groupMask, 1u | ItemGetDialog::kLayoutGroup);
  EXPECT_EQ(dialog->layout->visible, 0);
  // Two rows 40 apart with their names; the item without a row is skipped; no help panel.
  vrx::ui::Item* items = dialog->layout->root->Find("items", 8, false);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->children.GetCount(), 2u);
  EXPECT_STREQ(TextOf(items->children[0]->Find("name", 2, false)), "Herb");
  EXPECT_STREQ(TextOf(items->children[1]->Find("name", 2, false)), "Tear");
  EXPECT_FALSE(items->children[1]->IsHidden());
  EXPECT_EQ(items->children[1]->flags & ItemGetDialog::kRowFlag, ItemGetDialog::kRowFlag);
  EXPECT_FLOAT_EQ(items->children[1]->translation.current.y, 40.0f);
  EXPECT_TRUE(dialog->layout->root->Find("info", 8, false)->IsHidden());
  EXPECT_EQ(save_->GetItemRecord(101)->count, 2);

  // Opening: the layout shows and plays "in"; a confirm meanwhile is not taken.
  Frame(thread, true);
  EXPECT_EQ(dialog->layout->visible, 1);
  EXPECT_EQ(dialog->GetState(), ItemGetDialog::kStateOpening);
  while (dialog->GetState() == ItemGetDialog::kStateOpening) Frame(thread);
  EXPECT_EQ(dialog->GetState(), ItemGetDialog::kStateShown);
  for (int i = 0; i < 5; ++i) Frame(thread);
  EXPECT_EQ(dialog->GetState(), ItemGetDialog::kStateShown);  // it waits for the player
  EXPECT_TRUE(IsWaiting(thread));

  // The confirm closes it through "out"; the UI deletes it and the script goes on.
  Frame(thread, true);
  int frames = 0;
  while (Dialog() != nullptr && ++frames < 20) Frame(thread);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_GT(frames, 1);  // the clip "out" took its time
  Frame(thread);
  EXPECT_FALSE(IsWaiting(thread));
}

TEST_F(ItemGetDialogTest, OneRowShowsTheHelpPanelAndMiraAloneEndsAtOnce) {
  tenvo::script::Thread* thread = Start(kItem, 14, {"0", "100", "1"});
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_FALSE(Dialog()->layout->root->Find("info", 8, false)->IsHidden());
  EXPECT_EQ(Dialog()->GetRowCount(), 1u);
  while (Dialog() != nullptr && Dialog()->GetState() != ItemGetDialog::kStateShown) Frame(thread);
  Frame(thread, true);
  while (Dialog() != nullptr) Frame(thread);
  Frame(thread);
  EXPECT_FALSE(IsWaiting(thread));

  // Mira alone is given, answers true and shows no list: the wait ends with the next frames.
  thread = Start(kItem, 14, {"500"});
  EXPECT_EQ(Value(thread->GetRegister(0)).GetInt(), 1);
  EXPECT_EQ(save_->GetMira(), 500u);
  Frame(thread);
  EXPECT_EQ(Dialog(), nullptr);
  Frame(thread);
  EXPECT_FALSE(IsWaiting(thread));
}

}  // namespace
}  // namespace ui_item_get_dialog_test
