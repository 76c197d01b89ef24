// The orbment screen's two reference lists, one element tab at a time and without a cursor: every
// art of the element with its needs, base EP and help, and every quartz of the element, owned or
// not, with the values it gives, its counts and help. Up and down scroll the rows.
#pragma once

#include <cstdint>

#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ArtsParam;
struct ItemTableData;
struct QuartzParam;
struct SkillParam;
}  // namespace tenvo::datatable

namespace tenvo::campmenu {

// The text "TXT_CAMP_ORBMENT_ATTR" names an element through this template (data, never a format of
// its own): its "%s" takes the element's name.
inline constexpr uint32_t kOrbmentElementHeaderSize = 256;

class OrbmentMenu::InfoListMenuBase : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 10;
  static constexpr float kRowPitch = 50.0f;

  // What differs between the two lists.
  struct Look {
    const char* titleKey;
    float separatorX[3];
    const char* separatorKeys[3];
    bool countsShown;
    const int32_t* tabs;
    uint32_t tabCount;
    orbment::TabStripLook tabLook;
  };

  // Binds the subtree, lays the header out and builds the tabs; the derived list fills the first
  // tab's rows.
  InfoListMenuBase(vrx::ui::Item* listRoot, const Look& look);
  ~InfoListMenuBase() override;

  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  // A tab change rebuilds the rows for the tab's element from the top and plays the tab sound.
  void OnNotify(int32_t kind) override;
  virtual void SetupItems(uint32_t element) = 0;
  // The element shown.
  int32_t GetElement() const;

  vrx::ui::Item* window = nullptr;
  vrx::ui::Item* title = nullptr;
  vrx::ui::Item* elementHeader = nullptr;
  vrx::ui::Item* leftButton = nullptr;
  vrx::ui::Item* rightButton = nullptr;

 protected:
  // Header text, scroll bar and window after the rows were built.
  void FinishItems(uint32_t element);

  const Look* look = nullptr;
};

class OrbmentMenu::ArtsInfoListMenu : public InfoListMenuBase {
 public:
  class ListMenuItem;
  // No tab for element 6.
  static constexpr int32_t kTabs[] = {1, 2, 3, 4, 5, 7};

  explicit ArtsInfoListMenu(vrx::ui::Item* listRoot);
  ~ArtsInfoListMenu() override;
  // The available arts of the element, not kept out of the camp lists, by skill id.
  void SetupItems(uint32_t element) override;
};

class OrbmentMenu::ArtsInfoListMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::SkillParam& newSkill, const datatable::ArtsParam& newArts);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;
  vrx::ui::Item* GetItem() override { return root; }

  vrx::ui::Item* root = nullptr;
  const datatable::SkillParam* skill = nullptr;
  const datatable::ArtsParam* arts = nullptr;
};

class OrbmentMenu::QuartzInfoListMenu : public InfoListMenuBase {
 public:
  class ListMenuItem;
  static constexpr int32_t kTabs[] = {1, 2, 3, 4, 5, 6, 7};

  explicit QuartzInfoListMenu(vrx::ui::Item* listRoot);
  ~QuartzInfoListMenu() override;
  // Every quartz of the element, owned or not, not kept out of the camp lists, by sort key.
  void SetupItems(uint32_t element) override;
};

class OrbmentMenu::QuartzInfoListMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData& newItem, const datatable::QuartzParam& newQuartz);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;
  vrx::ui::Item* GetItem() override { return root; }

  vrx::ui::Item* root = nullptr;
  const datatable::ItemTableData* item = nullptr;
  const datatable::QuartzParam* quartz = nullptr;
};

}  // namespace tenvo::campmenu
