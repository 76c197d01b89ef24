// The notebook's cooking page: the dishes whose recipe is known behind category tabs (category 0
// the cookbook's summary), the details of the dish under the cursor (notemenu_cook_details.cpp),
// the choice of a cook and of how many dishes (notemenu_cook_selection.cpp) and the cooking with
// its scene, draws, result and first-cooking bonuses (notemenu_cook_cooking.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "menu/menu_menubase.h"
#include "notemenu/notemenu_note_page.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::datatable {
struct NoteCookItem;
}
namespace tenvo::script {
class Thread;
}
namespace tenvo::ui {
class CharaResourceHolder;
namespace plugin {
class BlinkColor;
}
}  // namespace tenvo::ui

namespace tenvo::notemenu {

class NoteMenu;

// The cooking page's remembered selection: page record 2 of the play data.
struct CookNoteMemory {
  static constexpr uint32_t kRecord = 2;
  uint8_t valid;  // written 1, not read
  uint8_t category;
  uint8_t reserved[2];
  int32_t dish;
};
static_assert(sizeof(CookNoteMemory) == 8);

class CookNote : public menu::MenuBase {
 public:
  static constexpr int32_t kMenuId = 3;
  static constexpr int32_t kLayoutId = 56;
  static constexpr char kLayoutPath[] = "layout/note_cook.lay";
  static constexpr char kThreadName[] = "cooknote";
  static constexpr char kEffectName[] = "minigame/cooked_item";
  static constexpr uint32_t kEffectSlot = 448;
  static constexpr int32_t kVisibleRows = 14;
  static constexpr float kRowPitch = 55.0f;
  // A row that cannot be cooked now.
  static constexpr uint32_t kFlagCannotCook = 0x10;
  static constexpr uint8_t kAptitudeSpecialty = 2;

  enum State : int32_t {
    kStateNone = 0,
    kStateSetup = 1,
    kStateIn = 2,
    kStateMain = 3,
    kStateSelectCook = 4,
    kStateSelectCount = 5,
    kStateCook = 6,
    kStateResult = 7,
    kStateFirstCookBonus = 8,
    kStateSupportLevelUp = 9,
    kStateNextSupportLevelUp = 10,
    kStateOut = 11,
    kStateFinished = 12,
    kStateWait = 13,
  };
  static constexpr int kStateCount = 14;
  enum ImageState : int32_t { kImageIdle = 0, kImageLoad = 1 };
  // Panel modes of the recipe details: the cook button, the choose-a-cook text, the cook's info.
  enum PanelMode : int32_t { kPanelButton = 0, kPanelSelectChara = 1, kPanelCookChara = 2 };

  struct CookResult {
    uint32_t specialty = 0;
    uint32_t success = 0;
    uint32_t failure = 0;
  };
  // Voice kinds "system.PlayCookVoice" is given.
  enum VoiceKind : uint32_t { kVoiceSuccess = 1, kVoiceSpecialty = 2, kVoiceSpecialtyOnly = 3, kVoiceFailure = 4 };

  // The result of a batch on "result_window": one row per outcome that occurred, revealed one by
  // one on confirm.
  class ResultWindow {
   public:
    static constexpr uint32_t kRowCount = 3;
    struct Entry {
      bool valid = false;
      uint32_t count = 0;
      uint32_t dishId = 0;
      uint32_t voice = 0;
    };
    ResultWindow(CookNote* page, vrx::ui::Item* resultWindow);
    // The three rows, cloned from "item_template" with their outcome's title.
    void Build();
    // Fills the rows of the outcomes that occurred, shows the first with its voice, sizes the
    // frame to the rows and fades the window in.
    void Show(const CookResult& result, const datatable::NoteCookItem& row);
    // A confirm: the next hidden valid row is shown with its voice.
    void RevealNext();
    bool IsAllRevealed() const { return revealed >= shown; }
    vrx::ui::Item* GetRow(uint32_t index) const { return index < kRowCount ? rows_[index] : nullptr; }

    CookNote* page;
    vrx::ui::Item* root;
    vrx::ui::Item* holder = nullptr;
    vrx::ui::Item* sendIcon = nullptr;
    vmath::Vector3 templateAt{0.0f, 0.0f, 0.0f};
    uint32_t shown = 0;
    uint32_t revealed = 0;
    Entry entries[kRowCount];

   private:
    vrx::ui::Item* rows_[kRowCount] = {};
  };

  // The cooking scene's skip: a confirm whitens the screen, then the game runs fast behind the
  // white until the scene's script ends.
  class SkipControl {
   public:
    enum State : int32_t { kWaitSkip = 0, kFlash = 1, kFastForward = 2 };
    SkipControl();
    void Update() { machine.Update(0.0f); }
    // Back to WaitSkip: the speed override cleared and the white faded out, when a skip ran.
    void End();
    // A skip has started and not ended.
    bool IsSkipping() const;
    int32_t GetState() const { return machine.GetCurrentState(); }
    void Request(int32_t state) { machine.ChangeState(state); }

   private:
    static void StateWaitSkip(SkipControl* self, float);
    static void StateFlash(SkipControl* self, float);
    static void StateFastForward(SkipControl* self, float);
    vrx::StateMachine<SkipControl, 3> machine;
  };

  class TabItem : public NoteTabItem {
   public:
    TabItem(vrx::ui::Item* tabItem, int32_t id, const char* text, const char* ruby);
    int32_t categoryId;
  };

  class ListItem : public NoteListRow {
   public:
    ListItem(vrx::ui::Item* rowItem, uint32_t dish, int32_t index, int32_t category);
    uint32_t dishId;
    int32_t index;
    int32_t category;
  };

  // The recipe list on "list_root" with its category strip.
  class ListMenu : public ui::ListMenuBase {
   public:
    using Callback = std::function<void()>;
    ListMenu(vrx::ui::Item* listRoot, int32_t focusDish, Callback onChanged);
    void Update(float dt) override;
    void OnNotify(int32_t kind) override;
    // Category 0's tab always, another category's when one of its recipes is known.
    void BuildTabs();
    // The known dishes of the category in table order; category 0 has none (the summary).
    void BuildList(int32_t categoryId);
    void SetTabButtonsVisible(bool visible);
    void SetScrollBarVisible(bool visible);
    void ShowScrollArrow();
    TabItem* GetCurrentTab() const { return CurrentNoteTab<TabItem>(*this); }
    ListItem* GetCursorRow() const { return static_cast<ListItem*>(GetCursorItem()); }
    int32_t GetTabCount() const;

    vrx::ui::Item* scrollArrow = nullptr;
    vrx::ui::Item* iconLeft = nullptr;
    vrx::ui::Item* iconRight = nullptr;
    Callback callback;

   private:
    vrx::ui::Item* tabRoot_ = nullptr;
    vrx::ui::Item* tabPos_ = nullptr;
    vrx::ui::Item* buttonRight_ = nullptr;
    vrx::ui::Item* rowTemplate_ = nullptr;
    vrx::ui::Item* separate_ = nullptr;
    vrx::ui::Item* scrollBar_ = nullptr;
  };

  // A cook of the NoteCookChara rows: its entry in "specialty_info" and the entry's blink.
  struct CookEntry {
    uint16_t chrId = 0;
    vrx::ui::Item* item = nullptr;  // owned by its holder
    ui::plugin::BlinkColor* blink = nullptr;  // owned by the item
  };

  // The count of dishes: one or two digits, at most what the ingredients allow.
  class CountInput {
   public:
    explicit CountInput(vrx::ui::Item* countWindow);
    // The player's input while active; nothing otherwise.
    void Update();
    void Increase();
    void Decrease();
    // The digit cursor at the cell of `digit` (1 the ones, 2 the tens).
    void MoveCursor(uint32_t digit);
    void ShowValue();
    // Set up for a maximum: the value at min(1, maximum), the ones digit, one or two digits.
    void Start(uint32_t maximum);

    vrx::ui::Item* window = nullptr;
    vrx::ui::Item* cursor = nullptr;
    uint32_t value = 0;
    uint32_t digit = 1;
    uint32_t minimum = 1;
    uint32_t maximum = 1;
    uint32_t digits = 2;
    uint32_t step = 1;
    bool active = false;

   private:
    vrx::ui::Item* Cell(uint32_t index) const;
  };

  // `focusDish`: the dish the opener focuses, -1 for none.
  CookNote(NoteMenu* notebook, int32_t focusDish);
  ~CookNote() override;

  bool Open() override;
  bool Close() override;
  bool IsFinished() override;
  void Update(float dt) override;
  void LoadResources() override;

  // ---- The list (notemenu_cook_note.cpp) ----
  // The page cursor, the panels and the page turn after a change of tab or row.
  void OnListChanged();
  // The lists as they are after a cooking: the tab of the category last shown, the old dish's row.
  void RestoreList();

  // ---- The details (notemenu_cook_details.cpp) ----
  void LayRuledLines();
  void BuildRecipeCountLines();
  void BuildNeedItemLines();
  void ShowSummary();
  void ShowRecipe(uint32_t dish, bool hideFailure);
  void SetPanelMode(int32_t mode);

  // ---- The cooks and the count (notemenu_cook_selection.cpp) ----
  void BuildCookEntries();
  // The cook entries placed for the dish and their aptitude frames, then the cook button.
  void ShowCookers(uint32_t dish);
  void DimCookFace(uint16_t chrId, bool dim);
  void ResetCookFaces();
  void UpdateCookSelection();
  void SetEntriesMouseEnabled(bool enabled);

  // ---- The cooking (notemenu_cook_cooking.cpp) ----
  // The dish has no recipe, no ingredient, or too few of one.
  static bool LacksIngredients(uint32_t dish);
  // The stock a cooking would add to is full: the dish (category 3), else the dish and its failure.
  static bool IsDishFull(uint32_t dish);
  // How many dishes the ingredients allow, at most 99 and the room left for what the selected cook
  // can make.
  uint32_t GetMaxCookCount(uint32_t dish) const;
  // "system.PlayCookVoice"(cook, kind) on the page's thread; false when missing or refused.
  bool PlayCookVoice(uint32_t kind);
  // The batch's draws for the selected cook and the count chosen.
  void RollCooking(uint32_t dish);
  // The dishes made for the first time whose bonus is announced.
  void CollectFirstCookBonuses(uint32_t dish);
  // The save data's change for the drawn batch, once: ingredients used, dishes added, the first
  // makings' bonuses and marks, the global cooking counters.
  void ApplyCooking(uint32_t dish);
  // The bonus characters in the party whose support level `points` more would raise.
  void CheckSupportLevelUp(uint32_t points);
  // Where the draws' generator is seeded from: the field's generator (the monotonic seconds without
  // a field) unless a test fixes it.
  std::function<uint32_t()> seedSource;

  // The cook index's NoteCookChara row's chr id; 0xFFFF without one.
  uint16_t GetCookCharaId(int32_t index) const;

  int32_t GetState() const { return machine.GetCurrentState(); }
  const auto& GetMachine() const { return machine; }
  ListMenu* GetList() const { return list_; }
  CountInput* GetCountInput() const { return countInput_; }
  int32_t GetSelectedCook() const { return selectedCook_; }
  const vrx::Array<CookEntry*>& GetCookEntries() const { return entries_; }
  NoteMenu* GetNotebook() const { return notebook_; }
  script::Thread* GetThread() const { return thread_; }
  vrx::ui::Item* GetNormalContents() const { return normalContents_; }
  vrx::ui::Item* GetTopContents() const { return topContents_; }
  vrx::ui::Item* GetCommonCursor() const { return commonCursor_; }
  const CookResult& GetResult() const { return result_; }
  ResultWindow* GetResultWindow() const { return resultWindow_; }
  const SkipControl& GetSkip() const { return skip_; }
  bool IsResultPending() const { return resultPending_; }
  int32_t GetEffectKey() const { return effectKey_; }

 private:
  static void StateSetup(CookNote* self, float dt);
  static void StateIn(CookNote* self, float dt);
  static void StateMain(CookNote* self, float dt);
  static void StateSelectCook(CookNote* self, float dt);
  static void StateSelectCount(CookNote* self, float dt);
  static void StateCook(CookNote* self, float dt);
  static void StateResult(CookNote* self, float dt);
  static void StateFirstCookBonus(CookNote* self, float dt);
  static void StateSupportLevelUp(CookNote* self, float dt);
  static void StateNextSupportLevelUp(CookNote* self, float dt);
  // The bonus sequence's end: the cooking applied and the pushed level popped.
  void EndBonusSequence();
  // What leaving the cooking by any path owes: a running skip ended, a drawn batch applied.
  void SettleCooking();
  static void StateOut(CookNote* self, float dt);
  static void StateWait(CookNote* self, float dt);
  static void StateLoadDishImage(CookNote* self, float dt);
  const datatable::NoteCookItem* CursorCookItem() const;
  // The main state's decide on the row under the cursor.
  void DecideRow();

  vrx::StateMachine<CookNote, kStateCount> machine;
  vrx::ui::Item* topContents_ = nullptr;
  vrx::ui::Item* normalContents_ = nullptr;
  vrx::ui::Item* listRoot_ = nullptr;
  vrx::ui::Item* commonCursor_ = nullptr;
  vrx::ui::Item* topFade_ = nullptr;
  vrx::ui::Item* entryHolder_ = nullptr;
  ListMenu* list_ = nullptr;              // owned
  CountInput* countInput_ = nullptr;      // owned
  CookResult result_;
  ResultWindow* resultWindow_ = nullptr;  // owned
  SkipControl skip_;
  // The batch drawn: its dish, count and cook, applied once.
  uint32_t cookedDish_ = 0;
  uint32_t cookedCount_ = 0;
  uint16_t cookChara_ = 0xFFFF;
  bool resultPending_ = false;
  int32_t effectKey_ = -1;
  static constexpr uint32_t kBonusCapacity = 2;
  static constexpr uint32_t kLevelUpCapacity = 16;
  bool bonusPending_ = false;
  uint32_t bonusDishes_[kBonusCapacity] = {};
  uint32_t bonusCount_ = 0;
  bool levelUpPending_ = false;
  uint16_t levelUpCharas_[kLevelUpCapacity] = {};
  uint32_t levelUpCount_ = 0;
  uint32_t levelUpIndex_ = 0;
  uint32_t pointsAdded_ = 0;
  uint16_t levelUpChara_ = 0xFFFF;
  vrx::StateMachine<CookNote, 2> imageMachine_;
  vrx::ui::Sprite* dishPicture_ = nullptr;
  NoteImageLoader dishImage_;
  int32_t lastRow_ = 0;
  int32_t lastCategory_ = 0;
  bool lastTurnBack_ = false;
  int32_t selectedCook_ = 0;
  ui::CharaResourceHolder* faces_ = nullptr;  // owned
  vrx::Array<CookEntry*> entries_;            // owned
  int32_t focusDish_;
  script::Thread* thread_ = nullptr;  // owned
  NoteCloseRule closeRule_;
  NoteMenu* notebook_;
};


}  // namespace tenvo::notemenu
