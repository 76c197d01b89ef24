// The notebook's help note: the help topics and tips unlocked so far under category tabs, with
// the help window embedded beside the list showing the pages of the topic under the cursor.
// Variant 0 is the field's (page 5), variant 1 the battle's (page 6, only its two categories);
// each opens where it was last closed.
#pragma once

#include <cstdint>
#include <functional>

#include "notemenu/notemenu_note_page.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::ui {
class HelpWindow;
}

namespace tenvo::notemenu {

class HelpNote : public NotePage {
 public:
  static constexpr int32_t kMenuIdField = 5;
  static constexpr int32_t kMenuIdBattle = 6;
  static constexpr int32_t kLayoutId = 58;
  static constexpr char kLayoutPath[] = "layout/note_help.lay";
  // The open hook's page number; the close hook is given 2.
  static constexpr int32_t kOpenHookPage = 4;
  static constexpr int32_t kCloseHookPage = 2;
  // Categories from this one list tips.
  static constexpr int32_t kFirstTipsCategory = 6;

  class ListItemBase : public NoteListRow {
   public:
    ListItemBase(vrx::ui::Item* rowItem, int32_t topicId, bool tip);
    void OnFocus() override {}
    void OnUnfocus() override {}
    int32_t topic;
    bool isTip;
  };
  // The category's heading row the cursor skips.
  class ListSeparateItem : public ListItemBase {
   public:
    ListSeparateItem(vrx::ui::Item* rowItem, const char* heading);
  };
  class ListItem : public ListItemBase {
   public:
    ListItem(vrx::ui::Item* rowItem, int32_t topicId, bool tip, int32_t key, const char* title);
    void OnFocus() override;
    void OnUnfocus() override;
    int32_t sortKey;
  };
  class TabItem : public NoteTabItem {
   public:
    TabItem(vrx::ui::Item* tabItem, uint8_t id, const char* text, const char* ruby);
    uint8_t categoryId;
  };

  class ListMenu : public ui::ListMenuBase {
   public:
    using Callback = std::function<void(uint32_t page)>;
    ListMenu(vrx::ui::Item* listRoot, vrx::ui::Layout* layout, int32_t variant, int32_t startTopic, Callback onTopic);
    void Update(float dt) override;
    void OnNotify(int32_t kind) override;
    // The tabs of the categories with a topic (variant 1: only 2 and 5); `category`'s current, else
    // the first.
    void BuildTabs(int32_t category);
    // The heading, then the category's topics by sort key (equal keys in table order); the cursor
    // on `topic`, else row 1.
    void BuildList(int32_t category, int32_t topic);
    // The cursor item to the cursor row and the scroll arrow while rows lie below the window.
    void PlaceCursor();
    TabItem* GetCurrentTab() const { return CurrentNoteTab<TabItem>(*this); }
    const ListItemBase* GetCursorRow() const { return static_cast<const ListItemBase*>(GetCursorItem()); }
    vrx::ui::Item* GetScrollArrow() const { return scrollArrow_; }
    Callback callback;

   private:
    vrx::ui::Item* cursor_ = nullptr;
    vrx::ui::Item* scrollArrow_ = nullptr;
    vrx::ui::Item* buttonLeft_ = nullptr;
    vrx::ui::Item* buttonRight_ = nullptr;
    vrx::ui::Item* tabRoot_ = nullptr;
    vrx::ui::Item* scrollBar_ = nullptr;
    vrx::ui::Item* rowTemplate_ = nullptr;
    vrx::ui::Item* headingTemplate_ = nullptr;
    int32_t variant_;
  };

  // `startTopic`: a help topic to open on, or -1 for the variant's last one.
  HelpNote(NoteMenu* notebook, int32_t variant, int32_t startTopic);
  ~HelpNote() override;

  void Update(float dt) override;
  void LoadResources() override;

  // The cursor row's topic at `page` in the help window.
  void ShowCurrentTopic(uint32_t page);
  // The help window's paging past the topic's first (direction < 0) or last page.
  void StepTopic(int32_t direction, bool wrap);

  // Whether a category has a topic now; the logged and unset flags of 0x8000 or more count as
  // not set.
  static bool IsCategoryAvailable(int32_t category);

  ListMenu* GetList() const { return list_; }
  ui::HelpWindow* GetHelpWindow() const { return window_; }
  int32_t GetVariant() const { return variant_; }

 protected:
  bool IsBuilt() const override { return list_ != nullptr; }

 private:
  static void StateSetup(NotePage* page, float dt);
  static void StateIn(NotePage* page, float dt);
  static void StateMain(NotePage* page, float dt);
  static void StateOut(NotePage* page, float dt);
  bool CampMenuOpen() const;

  ui::HelpWindow* window_ = nullptr;  // owned
  ListMenu* list_ = nullptr;          // owned
  int32_t variant_;
  int32_t startTopic_;
};

}  // namespace tenvo::notemenu
