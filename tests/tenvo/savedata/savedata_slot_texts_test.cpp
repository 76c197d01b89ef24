// What a save shows on its slot (the detail's objective, party lines and play time) and the save
// screens' icons by the text language, over tables and files the tests write.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/resource/resource_loader.h"
#include "datatable/text/datatable_quest.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/field/scenario_flag_store.h"

namespace savedata_slot_texts_test {
namespace {

using item_test::Row;

// Display columns as the slot screens count them: ASCII one, any other character two.
uint32_t Columns(const std::string& text) {
  uint32_t columns = 0;
  for (const unsigned char c : text) columns += c < 0x80 ? 1 : ((c & 0xC0) != 0x80 ? 2 : 0);
  return columns;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

tenvo::savedata::CurrentPartyView& Party() {
  static tenvo::savedata::CurrentPartyView party;
  return party;
}

class SlotTextsTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    scenario_test::InstallFlagStore();
    previousParty_ = tenvo::savedata::Manager::battleRecordLink.readCurrentParty;
    tenvo::savedata::Manager::battleRecordLink.readCurrentParty = [](tenvo::savedata::CurrentPartyView* out) {
      *out = Party();
      return true;
    };
  }
  void TearDown() override {
    tenvo::savedata::Manager::battleRecordLink.readCurrentParty = previousParty_;
    scenario_test::RemoveFlagStore();
    ItemFixture::TearDown();
  }
  std::string Detail() {
    vrx::StaticString<1024> detail;
    save_->BuildSaveDetail(detail);
    return detail.CStr();
  }
  bool (*previousParty_)(tenvo::savedata::CurrentPartyView*) = nullptr;
};

// The first objective whose flags hold; one line per listed member with a roster record, the name
// and level spread over 22 columns; the play time over 24 columns, held at 999:59:59.
TEST_F(SlotTextsTest, TheDetailListsTheObjectiveThePartyAndThePlayTime) {
  LoadTexts({{"TXT_SAVE_DETAIL_SPACE", "\xE3\x80\x80"}});  // a two-column space
  Load(tenvo::datatable::kHolderQuest,
       {{"NaviText", sizeof(tenvo::datatable::NaviText),
         {Row().Str(8, "Reach the harbour").Str(16, "")}, {}}});
  Party() = {};
  Party().count = 3;
  Party().activeCount = 2;
  const int32_t ids[] = {1, 2, 3};
  const uint32_t flags[] = {0, 0x40, 0};  // the second is benched, the third beyond the active places
  for (int i = 0; i < 3; ++i) {
    Party().chrIds[i] = ids[i];
    Party().flags[i] = flags[i];
    save_->roster[i].chrId = static_cast<uint16_t>(ids[i]);
    save_->roster[i].level = 7 + i;
  }
  const double hour = 3600.0;
  const std::pair<double, const char*> times[] = {{12 * hour + 34 * 60 + 56.7, "012:34:56"},
                                                  {1000 * hour, "999:59:59"}};
  for (const auto& [seconds, shown] : times) {
    save_->GetLiveImage().playTime = seconds;
    const std::string detail = Detail();
    const std::vector<std::string> lines = Lines(detail);
    ASSERT_EQ(lines.size(), 6u) << detail;
    EXPECT_EQ(lines[0], "Reach the harbour");
    EXPECT_EQ(Columns(lines[1]), 22u) << lines[1];
    EXPECT_EQ(lines[1].back(), '7');
    EXPECT_EQ(lines[2], "");  // the other two are not listed: the four lines are filled up
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(Columns(lines[5]), 24u) << lines[5];
    EXPECT_EQ(lines[5].substr(lines[5].size() - 9), shown);
  }
}

// Whatever the texts, the detail stays within its 1,024 bytes.
TEST_F(SlotTextsTest, TheDetailNeverOutgrowsItsCapacity) {
  LoadTexts({{"TXT_SAVE_DETAIL_SPACE", " "}});
  Load(tenvo::datatable::kHolderQuest,
       {{"NaviText", sizeof(tenvo::datatable::NaviText), {Row().Str(8, std::string(1500, 'x'))}, {}}});
  Party() = {};
  const std::string detail = Detail();
  EXPECT_LT(detail.size(), 1024u);
  EXPECT_EQ(Lines(detail).size(), 6u);
}

// The icons are the text language's: "system/<name>_en.png" for every language but the first.
TEST_F(SlotTextsTest, TheIconsFollowTheTextLanguage) {
  std::filesystem::create_directories("system");
  std::ofstream("system/saveicon_en.png", std::ios::binary) << "english";
  std::ofstream("system/saveicon.png", std::ios::binary) << "japanese";
  for (const auto& [language, content] : {std::pair<uint8_t, std::string>{1, "english"}, {0, "japanese"}}) {
    SetTextLanguage(language);
    save_->LoadSaveMenuIcons(false);
    const vrx::BinaryResource* icon = save_->GetIcon(tenvo::savedata::Manager::kIconSave);
    ASSERT_NE(icon, nullptr) << int{language};
    EXPECT_EQ(std::string(static_cast<const char*>(icon->GetData()), icon->GetSize()), content);
    save_->LoadSaveMenuIcons(true);
    EXPECT_EQ(save_->GetIcon(tenvo::savedata::Manager::kIconSave), nullptr);
  }
}

}  // namespace
}  // namespace savedata_slot_texts_test
