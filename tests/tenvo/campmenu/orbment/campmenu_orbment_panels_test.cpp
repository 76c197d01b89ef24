// The orbment screen's line panel and content header on the sample layout: rows and window height
// per line count, the compare colours, a slot on every line counting in each, and the cover clip.
#include "campmenu/orbment/campmenu_orbment_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_layout.h"
#include "tenvo/campmenu/orbment/orbment_lists_fixture.h"
#include "ui/list/ui_item_size.h"

namespace campmenu_orbment_panels_test {
namespace {

using orbment_lists_test::kHero;
using orbment_lists_test::Row;
using tenvo::campmenu::OrbmentMenu;

// kWide has three lines and one slot that belongs to all of them; kPlain has four ordinary lines.
constexpr uint16_t kWide = 3;
constexpr uint16_t kPlain = 4;

class OrbmentPanelsTest : public orbment_lists_test::OrbmentListsFixture {
 protected:
  void SetUp() override {
    OrbmentListsFixture::SetUp();
    // Chara 3's slots lie on lines 0, 0, 1, 1, every line and 2; chara 4 has four lines; chara 5
    // none (one line).
    for (uint8_t line : {0, 0, 1, 1, 0xFF, 2}) extraSlots_.push_back(Row().I32(0, kWide).U8(4, line));
    for (uint8_t line : {0, 1, 2, 3}) extraSlots_.push_back(Row().I32(0, kPlain).U8(4, line));
    LoadArts({{42, "M", 3, 10, {}}});
    save_->roster[1].chrId = kWide;
    save_->roster[2].chrId = kPlain;
    save_->roster[3].chrId = 5;
    panel_.Setup(Find("quartz_line"));
  }
  // The element index counts from 0, so elem0 shows element 1.
  std::string Value(uint32_t row, int element) {
    return NumberText(Under(panel_.rows[row], ("elem" + std::to_string(element)).c_str()));
  }
  std::vector<float> Color(uint32_t row, int element) {
    const vmath::Vector3 c = Under(panel_.rows[row], ("elem" + std::to_string(element)).c_str())->color.current;
    return {c.x, c.y, c.z};
  }
  OrbmentMenu::QuartzLinePanel panel_;
};

TEST_F(OrbmentPanelsTest, OneRowPerLineAndAWindowThatGrowsWithThem) {
  // The window is 109 high with one row and gains 26 for each further one: 109 + 2 * 26 = 161 and
  // 109 + 3 * 26 = 187. Going from four lines to three also checks that the panel hides a row
  // again and shrinks.
  const struct {
    uint16_t chr;
    uint32_t shown;
    float height;
  } cases[] = {{5, 1, 109.0f}, {kPlain, 4, 187.0f}, {kWide, 3, 161.0f}};
  for (const auto& c : cases) {
    panel_.Refresh(c.chr, nullptr, nullptr);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(!panel_.rows[i]->IsHidden(), i < c.shown) << c.chr << " row " << i;
    EXPECT_FLOAT_EQ(tenvo::ui::GetItemHeight(panel_.window), c.height) << c.chr;
  }
}

TEST_F(OrbmentPanelsTest, AQuartzOnEveryLineCountsInEachLine) {
  tenvo::battle::Status& wide = save_->roster[1];
  wide.quartz[4] = 500;
  wide.quartz[2] = 501;
  panel_.Refresh(kWide, nullptr, nullptr);
  tenvo::battle::Status::LineValues lines{};
  wide.GetQuartzElementValues(&lines);
  ASSERT_EQ(lines.lineCount, 3u);
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(Value(row, 0), "2") << row;
    // The panel must agree with the record's own sums, so both are read after the same change.
    EXPECT_EQ(Value(row, 1), std::to_string(lines.values[row][1])) << row;
    EXPECT_EQ(Color(row, 0), Unit(31, 81, 112)) << row;
  }
  EXPECT_EQ(Value(1, 1), "3");
}

TEST_F(OrbmentPanelsTest, ComparedValuesShowAboveBelowAndEqual) {
  Hero().quartz[1] = 501;
  // The preview is a copy, so the hero keeps 501 while the copy gets 500 in the same slot.
  tenvo::battle::Status preview = Hero();
  preview.quartz[1] = 500;
  const auto* slot = static_cast<const tenvo::datatable::OrbmentSlotParam*>(nullptr);
  panel_.Refresh(kHero, slot, &preview);
  // Line 0: element 1 rises from 0 to 2, element 2 falls from 3 to 0, element 3 stays 0.
  EXPECT_EQ(Value(0, 0), "2");
  // The panel shows the preview's value and colours it by comparison with the hero: one colour for
  // a rise, another for a fall. An equal value keeps the colour used without a preview.
  EXPECT_EQ(Color(0, 0), Unit(25, 161, 232));
  EXPECT_EQ(Value(0, 1), "0");
  EXPECT_EQ(Color(0, 1), Unit(220, 65, 65));
  EXPECT_EQ(Color(0, 2), Unit(31, 81, 112));
}

TEST_F(OrbmentPanelsTest, CoverModeOnTwicePlaysTheCoverClipOnce) {
  OrbmentMenu::ContentHeader header(layout_, Find("content_header"), 0);
  EXPECT_FALSE(header.locked);
  header.SetCoverMode(1);
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("content_header_cover"));
  // Half a second lets the clip finish. Otherwise a restart by the second call could not be told
  // from the first run.
  ui_->Update(0.5f);
  ASSERT_FALSE(layout_->IsAnimationClipPlaying("content_header_cover"));
  header.SetCoverMode(1);
  EXPECT_FALSE(layout_->IsAnimationClipPlaying("content_header_cover"));
  header.SetCoverMode(0);
  // Leaving cover mode is a real change, so the same clip plays again.
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("content_header_cover"));
  // Request 10 fixes the header on page 1 and hides its sub part, unlike request 0 above, which
  // leaves it unlocked.
  OrbmentMenu::ContentHeader quartzOnly(layout_, Find("content_header"), 10);
  EXPECT_TRUE(quartzOnly.locked);
  EXPECT_EQ(quartzOnly.page, 1);
  EXPECT_TRUE(quartzOnly.sub->IsHidden());
}

}  // namespace
}  // namespace campmenu_orbment_panels_test
