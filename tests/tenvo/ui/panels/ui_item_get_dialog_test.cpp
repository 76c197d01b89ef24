// The item-get dialog in its layout: one row per item with a table row, the help panel for a
// single row, the rows' icons, counts and signs, the clips that open and close it, the player's
// confirm that ends the script's wait, the mira message and the refusal in the message window,
// with the confirm key injected through the input stand-in.
#include "ui/panels/ui_item_get_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "tenvo/support/fake_input.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_window.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/item_get_layout.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/message/ui_message.h"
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
           {Row().U32(0, 100).U32(184, 5).Str(200, "Tear").U16(26, 7), Row().U32(0, 101).U32(184, 99).Str(200, "Herb"),
            Row().U32(0, 102).U32(184, 999).Str(200, "Sand")},
           {}}});
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    vrx::Input::SetInstance(&input_);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/item_get.lay", item_get_test::ItemGetLayout(), {}, &error)) << error;
    ASSERT_TRUE(ui_->RegisterLayout("layout/item_get.lay", ItemGetDialog::kLayoutId));
    message_test::RegisterMessageLayout(*ui_);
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

TEST_F(ItemGetDialogTest, TheListTakesClicksOnlyWhileTheCursorShows) {
  static bool cursorShown = true;
  CommandFixture::ui_.cursorShown = [] { return cursorShown; };
  const tenvo::ui::ItemGetEntry herb{101, 1, 0};
  for (bool shown : {false, true, false}) {
    SCOPED_TRACE(shown);
    cursorShown = shown;
    ASSERT_TRUE(CommandFixture::ui_.OpenItemGetDialog(&herb, 1, 0));
    const vrx::ui::Item* root = Dialog()->layout->root;
    ASSERT_NE(root->mouseControl, nullptr);
    EXPECT_EQ((root->mouseControl->flags & vrx::ui::kMouseControlDisabled) == 0, shown);
  }
  CommandFixture::ui_.cursorShown = nullptr;
}

TEST_F(ItemGetDialogTest, OneRowShowsItsHelpAndMiraAloneShowsOnlyTheMiraMessage) {
  LoadTexts({{"TXT_ITEM_GET_MIRA", "Got %d mira."}});
  tenvo::script::Thread* thread = Start(kItem, 14, {"0", "100", "1"});
  ASSERT_NE(Dialog(), nullptr);
  vrx::ui::Item* info = Dialog()->layout->root->Find("info", 8, false);
  EXPECT_FALSE(info->IsHidden());
  EXPECT_NE(TextOf(info->Find("text", 2, false)), nullptr);
  EXPECT_EQ(Dialog()->GetRowCount(), 1u);
  while (Dialog() != nullptr && Dialog()->GetState() != ItemGetDialog::kStateShown) Frame(thread);
  Frame(thread, true);
  while (Dialog() != nullptr) Frame(thread);
  Frame(thread);
  EXPECT_FALSE(IsWaiting(thread));

  // Mira alone is given, answers true and shows no list, only the mira message; the script waits
  // until the player has closed it.
  thread = Start(kItem, 14, {"500"});
  EXPECT_EQ(Value(thread->GetRegister(0)).GetInt(), 1);
  EXPECT_EQ(save_->GetMira(), 500u);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->GetRowCount(), 0u);
  Frame(thread);
  EXPECT_EQ(Dialog()->layout->visible, 0);
  tenvo::ui::Message* message = CommandFixture::ui_.FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "Got 500 mira.");
  EXPECT_EQ(message->options & ItemGetDialog::kMessageFlags, ItemGetDialog::kMessageFlags);
  for (int i = 0; i < 8; ++i) Frame(thread);
  EXPECT_NE(Dialog(), nullptr);
  EXPECT_TRUE(IsWaiting(thread));
  Frame(thread, true);
  for (int i = 0; i < 8 && Dialog() != nullptr; ++i) Frame(thread);
  EXPECT_EQ(Dialog(), nullptr);
  Frame(thread);
  EXPECT_FALSE(IsWaiting(thread));
}

TEST_F(ItemGetDialogTest, RowsCarryIconCountAndASignPlacedForTheLargestCount) {
  const tenvo::ui::ItemGetEntry entries[] = {{100, 1, 0}, {101, 20, 0}, {102, 150, 0}};
  ASSERT_TRUE(CommandFixture::ui_.OpenItemGetDialog(entries, 3, 0));
  ItemGetDialog* dialog = Dialog();
  vrx::ui::Item* root = dialog->layout->root;
  vrx::ui::Item* items = root->Find("items", 8, false);
  ASSERT_EQ(items->children.GetCount(), 3u);
  const int32_t counts[] = {1, 20, 150};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    vrx::ui::Item* row = items->children[i];
    EXPECT_FLOAT_EQ(row->translation.current.y, 40.0f * static_cast<float>(i));
    auto* number = static_cast<vrx::ui::Number*>(row->Find("num", 2, false));
    EXPECT_STREQ(number->text.CStr(), std::to_string(counts[i]).c_str());
    // The largest count has three digits: one digit beyond two moves the sign 20 left.
    vrx::ui::Item* kakeru = row->Find("kakeru", 2, false);
    EXPECT_FLOAT_EQ(kakeru->translation.current.x, item_get_test::kKakeruX - 20.0f);
    EXPECT_FLOAT_EQ(kakeru->translation.current.y, 4.0f);
  }
  EXPECT_TRUE(root->Find("info", 8, false)->IsHidden());
  auto* window = static_cast<vrx::ui::Window*>(root->Find("window", 8, false));
  EXPECT_FLOAT_EQ(window->height, 210.0f);
  EXPECT_FLOAT_EQ(window->width, 640.0f);
  vrx::ui::Item* frame = root->Find("dialog", 8, false);
  EXPECT_FLOAT_EQ(frame->translation.current.x, 100.0f);
  EXPECT_FLOAT_EQ(frame->translation.current.y, 1080.0f * 0.5f - 105.0f);
  EXPECT_EQ(save_->GetItemCount(102), 150u);

  // A second request while the dialog lives replaces the rows instead of stacking them.
  const tenvo::ui::ItemGetEntry again[] = {{101, 2, 0}, {100, 1, 0}};
  ASSERT_TRUE(CommandFixture::ui_.OpenItemGetDialog(again, 2, 0));
  ASSERT_EQ(items->children.GetCount(), 2u);
  EXPECT_STREQ(TextOf(items->children[0]->Find("name", 2, false)), "Herb");
  EXPECT_FLOAT_EQ(items->children[1]->translation.current.y, 40.0f);
  EXPECT_FLOAT_EQ(items->children[0]->Find("kakeru", 2, false)->translation.current.x, item_get_test::kKakeruX);
  EXPECT_FLOAT_EQ(window->height, 170.0f);
}

TEST_F(ItemGetDialogTest, ItemsAndMiraConfirmTheListFirstThenShowTheMiraTotal) {
  LoadTexts({{"TXT_ITEM_GET_MIRA", "Got %d mira."}});
  save_->AddMira(9999900);
  const tenvo::ui::ItemGetEntry entries[] = {{0, 0, 40}, {101, 1, 0}, {0, 0, 50}};
  tenvo::script::Thread* thread = Start(kItem, 14, {"0"});  // a waiting script to step frames with
  ASSERT_TRUE(CommandFixture::ui_.OpenItemGetDialog(entries, 3, 0));
  EXPECT_EQ(save_->GetMira(), 9999990u);
  EXPECT_EQ(Dialog()->mira, 90);
  while (Dialog()->GetState() != ItemGetDialog::kStateShown) Frame(thread);
  tenvo::ui::Message* message = CommandFixture::ui_.FindMessage();
  EXPECT_TRUE(message == nullptr || !message->IsOpen());
  Frame(thread, true);
  while (Dialog()->GetState() != ItemGetDialog::kStateMira) Frame(thread);
  Frame(thread);
  message = CommandFixture::ui_.FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "Got 90 mira.");

  // The purse stops at its limit.
  const tenvo::ui::ItemGetEntry more[] = {{0, 0, 50}};
  Dialog()->Open(more, 1, 0);
  EXPECT_EQ(save_->GetMira(), 9999999u);
}

TEST_F(ItemGetDialogTest, TheMiraTextIsAFormatOfOneNumberOnly) {
  LoadTexts({{"TXT_ITEM_GET_MIRA", "%n%s%x"}});
  const tenvo::ui::ItemGetEntry entries[] = {{0, 0, 7}};
  tenvo::script::Thread* thread = Start(kItem, 14, {"0"});
  ASSERT_TRUE(CommandFixture::ui_.OpenItemGetDialog(entries, 1, 0));
  Frame(thread);
  ASSERT_NE(CommandFixture::ui_.FindMessage(), nullptr);
  EXPECT_STREQ(CommandFixture::ui_.FindMessage()->GetText(), "%n%s%x");
}

TEST_F(ItemGetDialogTest, TheLimitCheckRefusesTheWholeRequestAndSaysWhichItem) {
  LoadTexts({{"TXT_ITEM_GET_NUM_OVER", "No room for %s %d"}});
  struct Case {
    const char* name;
    int32_t held;  // of item 100 (at most 5)
    std::vector<tenvo::ui::ItemGetEntry> entries;
    uint32_t options;
    bool refused;
  };
  const Case cases[] = {
      {"at its maximum", 5, {{101, 1, 0}, {100, 1, 0}, {0, 0, 30}}, ItemGetDialog::kOptionCheckLimit, true},
      {"two entries overflowing together", 2, {{100, 2, 0}, {101, 1, 0}, {100, 2, 0}}, ItemGetDialog::kOptionCheckLimit,
       true},
      {"two entries that fit together", 1, {{100, 2, 0}, {100, 2, 0}}, ItemGetDialog::kOptionCheckLimit, false},
      {"without the check", 5, {{100, 1, 0}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_->AddItem(100, 1);
    save_->GetItemRecord(100)->count = static_cast<uint16_t>(c.held);
    const uint32_t herbs = save_->GetItemCount(101);
    const uint32_t mira = save_->GetMira();
    const bool opened =
        CommandFixture::ui_.OpenItemGetDialog(c.entries.data(), static_cast<uint32_t>(c.entries.size()), c.options);
    EXPECT_EQ(opened, !c.refused);
    ASSERT_NE(Dialog(), nullptr);
    if (c.refused) {
      EXPECT_EQ(save_->GetItemCount(100), static_cast<uint32_t>(c.held));
      EXPECT_EQ(save_->GetItemCount(101), herbs);
      EXPECT_EQ(save_->GetMira(), mira);
      ASSERT_NE(CommandFixture::ui_.FindMessage(), nullptr);
      EXPECT_STREQ(CommandFixture::ui_.FindMessage()->GetText(), "No room for <C0><I7></C><C2>Tear</C> %d");
      EXPECT_EQ(Dialog()->stateMachine.GetRequestedState(), ItemGetDialog::kStateRefused);
      // It ends once the message window has closed.
      CommandFixture::ui_.Update(0.125f);
      EXPECT_NE(Dialog(), nullptr);
      CommandFixture::ui_.FindMessage()->Close();
      for (int i = 0; i < 20 && Dialog() != nullptr; ++i) {
        CommandFixture::ui_.Update(0.125f);
        ui_->Update(0.125f);
      }
      EXPECT_EQ(Dialog(), nullptr);
    } else {
      EXPECT_GT(Dialog()->GetRowCount(), 0u);
      // Drop the open dialog for the next case.
      Dialog()->stateMachine.ChangeState(ItemGetDialog::kStateFinished);
      CommandFixture::ui_.Update(0.125f);
      EXPECT_EQ(Dialog(), nullptr);
    }
  }
}

}  // namespace
}  // namespace ui_item_get_dialog_test
