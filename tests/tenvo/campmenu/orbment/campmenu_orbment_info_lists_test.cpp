// The orbment screen's information lists on a copy of the sample layout's list template: the arts
// list's tabs, a tab change from the top, equal ids in table order, unowned quartz with count 0,
// and the element header made from its template as data.
#include "campmenu/orbment/campmenu_orbment_info_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item_orbment.h"
#include "tenvo/campmenu/orbment/orbment_lists_fixture.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_orbment_info_lists_test {
namespace {

using orbment_lists_test::Row;
using tenvo::campmenu::OrbmentMenu;

// The list is built on root_, a clone of the layout's list template, so the fixture holds both and
// has to release them in a fixed order. list_ has the shared base type, which lets one fixture
// serve the arts list and the quartz list.
class OrbmentInfoListsTest : public orbment_lists_test::OrbmentListsFixture {
 protected:
  void SetUp() override {
    OrbmentListsFixture::SetUp();
    // Element 1: arts 40 and 47 (twice, the second row needing 5); element 2: 41 and 49.
    LoadArts({{47, "", 1, 10, {1}}, {40, "", 1, 12, {2}}, {41, "", 2, 10, {0, 3}}, {47, "", 1, 10, {5}},
              {49, "", 2, 10, {0, 1}}, {45, "T", 1, 10, {}}});
    LoadItems({Quartz(502, 1, 5), Quartz(503, 1, -5)});
    std::vector<Row> names;
    // Each row is 16 bytes with the element number at offset 0 and its name at offset 8. Numbering
    // the names, attr1 to attr7, lets a header reveal which element it was made for.
    for (uint16_t e = 1; e <= 7; ++e) names.push_back(Row().U16(0, e).Str(8, "attr" + std::to_string(e)));
    Load(tenvo::datatable::kHolderItemHelp, {{"AttrTypeHelpData", 16, names, {}}});
    root_ = tenvo::ui::CloneShownItem(Find("list_template"));
    ASSERT_NE(root_, nullptr);
  }
  // The list goes first because it works on items inside root_; deleting the clone first would
  // leave it holding dead items.
  void DestroyLists() override {
    list_.reset();
    tenvo::ui::DeleteItem(root_);
  }
  std::string Header() const { return static_cast<vrx::ui::Text*>(list_->elementHeader)->GetText(); }

  vrx::ui::Item* root_ = nullptr;
  std::unique_ptr<OrbmentMenu::InfoListMenuBase> list_;
};

TEST_F(OrbmentInfoListsTest, ArtsTabsSkipElementSixAndATabChangeStartsFromTheTop) {
  LoadTexts({{"TXT_CAMP_ORBMENT_ATTR", "[%s]"}});
  // list_ owns the object; the raw pointer is kept only to reach members of the derived type.
  auto* arts = new OrbmentMenu::ArtsInfoListMenu(root_);
  list_.reset(arts);
  ASSERT_NE(arts->tabControll, nullptr);
  std::vector<int32_t> tabs;
  for (tenvo::ui::TabControllItem* tab : arts->tabControll->tabs) tabs.push_back(static_cast<tenvo::campmenu::orbment::TabItem*>(tab)->value);
  EXPECT_EQ(tabs, (std::vector<int32_t>{1, 2, 3, 4, 5, 7}));
  std::vector<std::string> rows;
  for (tenvo::ui::ListMenuItem* item : arts->rows) {
    const auto* row = static_cast<const OrbmentMenu::ArtsInfoListMenu::ListMenuItem*>(item);
    // The id alone can't tell the two rows of art 47 apart, so the first required value is added.
    // The table order 47 (1), 40, 47 (5) becomes 40:2, 47:1, 47:5: sorted by id, with equal ids
    // left in table order. Art 45 is of element 1 too but carries "T" and isn't listed.
    rows.push_back(std::to_string(row->skill->id) + ":" + std::to_string(row->arts->required[0]));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"40:2", "47:1", "47:5"}));
  EXPECT_EQ(Header(), "[attr1]");
  arts->topIndex = 1;
  // Index 1 is the tab with value 2. The list reacts in OnNotify, which the test calls itself, and
  // topIndex was moved to 1 beforehand so that the reset to 0 can be seen.
  arts->tabControll->Select(1, false);
  arts->OnNotify(tenvo::ui::ListMenuBase::kNotifyTabChanged);
  EXPECT_EQ(arts->GetElement(), 2);
  EXPECT_EQ(arts->GetRowCount(), 2);
  EXPECT_EQ(arts->topIndex, 0);
  EXPECT_EQ(Header(), "[attr2]");
}

TEST_F(OrbmentInfoListsTest, QuartzAreListedOwnedOrNotBySortKey) {
  save_->GetItemRecord(502)->count = 2;
  auto* quartz = new OrbmentMenu::QuartzInfoListMenu(root_);
  list_.reset(quartz);
  std::vector<std::string> rows;
  for (tenvo::ui::ListMenuItem* item : quartz->rows) {
    const auto* row = static_cast<const OrbmentMenu::QuartzInfoListMenu::ListMenuItem*>(item);
    rows.push_back(std::to_string(row->item->id) + ":" + NumberText(Under(row->root, "no_equip_num")));
  }
  // Sort keys -5 for 503 and 5 for 502 put 500 between them, so the order doesn't follow the ids.
  // 501 is of element 2 and stays off this tab.
  EXPECT_EQ(rows, (std::vector<std::string>{"503:0", "500:0", "502:2"}));
}

TEST_F(OrbmentInfoListsTest, TheHeaderTemplateIsDataNotAFormat) {
  const struct {
    const char* text;
    // Only a %s that comes first takes the name. In "%d%s" the %d stays as text, the %s vanishes
    // and no name appears.
    const char* shown;
  } cases[] = {{"%s %d", "attr1 %d"}, {"%s%n", "attr1%n"}, {"%d%s", "%d"}, {"100%", "100%"}};
  for (const auto& c : cases) {
    LoadTexts({{"TXT_CAMP_ORBMENT_ATTR", c.text}});
    // The header is read straight after construction, so each template needs its text loaded first
    // and then a new list on a new clone.
    DestroyLists();
    root_ = tenvo::ui::CloneShownItem(Find("list_template"));
    list_ = std::make_unique<OrbmentMenu::ArtsInfoListMenu>(root_);
    EXPECT_EQ(Header(), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace campmenu_orbment_info_lists_test
