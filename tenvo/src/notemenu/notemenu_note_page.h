// What the notebook's pages share: the page life cycle (set-up, in, main, out, finished, and a
// Wait pushed while a notebook script runs) behind the menu slots, the close rule that asks the
// notebook's close hook, the looks of focused and unfocused tabs and list rows, the placement of a
// list's cursor item, the page-turn clips of a page layout and the ruled lines cloned from a
// template.
#pragma once

#include <cstdint>

#include <cstring>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "menu/menu_menubase.h"
#include "notemenu/notemenu_note_menu.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
class Layout;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo {
struct ASyncLoadRequest;
}
namespace tenvo::datatable {
class NoteMenuTable;
struct ItemTableData;
}  // namespace tenvo::datatable

namespace tenvo::notemenu {

// The states of a page's main machine.
enum NoteState : int32_t {
  kNoteNone = 0,
  kNoteSetup = 1,
  kNoteIn = 2,
  kNoteMain = 3,
  kNoteOut = 4,
  kNoteFinished = 5,
  kNoteWait = 6,
};
inline constexpr int kNoteStateCount = 7;

// The pages' input: basic actions 20 and 21 of the key configuration.
inline constexpr int32_t kNoteActionConfirm = 20;
inline constexpr int32_t kNoteActionCancel = 21;
// The pages' sounds: a closing page, a cursor moved, a tab changed (with its page turn), a decision,
// a cancel and a refusal.
inline constexpr int32_t kSePageClosed = 40386;
inline constexpr int32_t kSeNoteCursor = 10002;
inline constexpr int32_t kSeNoteTab = 10004;
inline constexpr int32_t kSeNoteTabTurn = 10029;
inline constexpr int32_t kSeNoteDecide = 10000;
inline constexpr int32_t kSeNoteCancel = 10001;
inline constexpr int32_t kSeNoteRefused = 10019;

// The notebook's table; null without a table manager or the table.
const datatable::NoteMenuTable* GetNoteTable();
// The item's row; null without one, for ids of 0 and below and beyond 32 bits.
const datatable::ItemTableData* FindNoteItem(int64_t id);

// A press of cancel this frame, and of confirm.
bool IsNoteCancelPressed();
bool IsNoteConfirmPressed();

// What a cancel in a page's main state asks of the notebook's close hook. The hook's own answer
// decides: a non-zero result leaves the page, 0 keeps it. A hook that no script defines lets the
// page go, so that a page can always be left.
class NoteCloseRule {
 public:
  enum class Step { kStay, kWait, kLeave };

  // On a cancel press: starts the close hook with the page number. kWait: the hook runs on, the
  // page pushes Wait and calls Resume once it is back; a hook that ended at once answers now.
  Step Start(NoteMenu* notebook, int32_t page);
  // While a started hook has not answered: kWait while the notebook's thread runs, then its answer.
  Step Resume(const NoteMenu* notebook);
  bool IsPending() const { return pending_; }

 private:
  bool pending_ = false;
};

// The base of the pages whose main machine runs the NoteState states. A page fills the Setup,
// In, Main and Out slots of the table; Wait is the base's.
class NotePage : public menu::MenuBase {
 public:
  using Machine = vrx::StateMachine<NotePage, kNoteStateCount>;

  NotePage(int32_t menuId, NoteMenu* notebook);

  // Requests Setup.
  bool Open() override;
  // Requests Out; a page whose Setup has not built what Out needs finishes at once.
  bool Close() override;
  // In Finished.
  bool IsFinished() override;

  NoteMenu* GetNotebook() const { return notebook_; }
  int32_t GetState() const { return machine.GetCurrentState(); }
  const Machine& GetMachine() const { return machine; }

 protected:
  // Setup has built the layout and the lists.
  virtual bool IsBuilt() const = 0;
  // Pushes Wait over the current level; false, with nothing pushed, at the top level.
  bool PushWait();
  // The page's LoadResources: registers the page's layout file under its id and takes the id.
  void RegisterPageLayout(const char* path, int32_t id);
  // The close part of Main: resumes a pending close hook, or on a cancel press starts the hook
  // of `page` (pushing Wait while it runs). Requests Out when the page may leave. True when Main
  // should take no further input this frame.
  bool RunCloseRule(int32_t page) { return RunCloseRule(page, IsNoteCancelPressed()); }
  // The same with the close asked by the page itself (`closeAsked`) rather than by cancel.
  bool RunCloseRule(int32_t page, bool closeAsked);

  Machine machine;
  NoteCloseRule closeRule;

 private:
  static void StateWait(NotePage* page, float dt);

  NoteMenu* notebook_;
};

// ---- Looks ----

// The focus looks of the pages' tabs: the sprite's rectangle, the text colour and the heights.
class NoteTabItem : public ui::TabControllItem {
 public:
  explicit NoteTabItem(vrx::ui::Item* rowItem) : item(rowItem) {}
  // The tab deletes its item.
  ~NoteTabItem() override;
  vrx::ui::Item* GetItem() override { return item; }
  void OnFocus() override;
  void OnUnfocus() override;

  vrx::ui::Item* item;
};

// The focus looks of the pages' list rows: the sprite's rectangle keeps x and height.
class NoteListRow : public ui::ListMenuItem {
 public:
  explicit NoteListRow(vrx::ui::Item* rowItem) : item(rowItem) {}
  // The row deletes its item.
  ~NoteListRow() override;
  vrx::ui::Item* GetItem() override { return item; }
  void OnFocus() override;
  void OnUnfocus() override;

  vrx::ui::Item* item;
};

// Sets the "uv" rectangle's y and width of the row's child "sprite", keeping x and height.
void SetRowSpriteLook(vrx::ui::Item* row, float y, float width);

// ---- Items ----
// Layout items are found by exact name among the direct children unless a page says anywhere.
vrx::ui::Item* NoteChild(vrx::ui::Item* item, const char* name);
vrx::ui::Item* NoteFind(vrx::ui::Item* item, const char* name);
vrx::ui::Item* NoteFind(vrx::ui::Layout* layout, const char* name);
// The item as a text, sprite or number; null for another kind.
vrx::ui::Text* NoteText(vrx::ui::Item* item);
vrx::ui::Sprite* NoteSprite(vrx::ui::Item* item);
vrx::ui::Number* NoteNumber(vrx::ui::Item* item);
// The text of a key of the UI text table, the key kept for a reload (the text stays as it is
// while no table is loaded); a plain text with key 0.
void SetNoteKeyText(vrx::ui::Item* item, uint32_t key);
void SetNoteText(vrx::ui::Item* item, const char* text);
void SetNoteNumber(vrx::ui::Item* item, int32_t value);
// One cell of the UI icon sheet, the sprite's size kept.
void SetNoteIcon(vrx::ui::Item* item, uint32_t cell);
void SetNoteShown(vrx::ui::Item* item, bool shown);
// The item's alpha from `from` (its current value for a negative one) to `to` over `time`.
void FadeNoteAlpha(vrx::ui::Item* item, float from, float to, float time, int32_t easing);

// ---- Pictures ----

// A picture of a page loaded without waiting: one request at a time, the name asked last kept.
class NoteImageLoader {
 public:
  static constexpr uint32_t kGroupMask = 4;
  // Names of this many characters or more are refused.
  static constexpr size_t kMaxPictureName = 64;

  NoteImageLoader() = default;
  NoteImageLoader(const NoteImageLoader&) = delete;
  NoteImageLoader& operator=(const NoteImageLoader&) = delete;
  // A request still held is released.
  ~NoteImageLoader();

  // Asks for `name` on the sprite: the request held is released first, the sprite cleared and its
  // alpha set to 0. A name of 64 characters or more, or one that is not a confined data path, is
  // refused (logged) and nothing is asked; false then.
  bool Request(vrx::ui::Sprite* sprite, const char* name);
  // Each frame after a request: false while it runs; then the texture on the sprite, its alpha
  // faded from where it is to 1 over `fadeTime`, or the sprite cleared; true once it ended (and
  // at once without a request). With `fit` one texel maps to one unit of the sprite's size.
  bool Poll(vrx::ui::Sprite* sprite, float fadeTime, bool fit = false);
  void Release();
  // The name asked last ("" before any).
  const char* GetName() const { return name_.CStr(); }

 private:
  ASyncLoadRequest* request_ = nullptr;
  vrx::StaticString<64> name_;
};

// ---- Remembered selections ----

// Reads or writes a page's 8-byte record of the play data (savedata::NotePageRecord, by index);
// reading without save data or a record gives a zero record.
template <typename Memory>
Memory LoadNoteMemory(uint32_t index);
template <typename Memory>
void StoreNoteMemory(uint32_t index, const Memory& memory);

// ---- Layout operations ----

// The controls of a page's list, direct children of its root: the cursor (its "sprite" sways by
// cursor motion 0), the scroll arrow (its "arrow" by motion 2) and the category strip "tab_root"
// with its buttons (motions 5 and 6, blinking by mode 1). Null where the layout lacks one.
struct NoteListControls {
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  vrx::ui::Item* tabRoot = nullptr;
  vrx::ui::Item* buttonLeft = nullptr;
  vrx::ui::Item* buttonRight = nullptr;
};
NoteListControls BindNoteListControls(vrx::ui::Item* listRoot);

// The list's cursor item glides to (0, the cursor row's offset + `offset`, 0) over 0.1 s.
void MoveCursorItem(const ui::ListMenuBase& list, vrx::ui::Item* cursor, float offset = 30.0f);

// ---- Category strips ----
// The list's strip on `tabRoot` (pitch 159), emptied, its previous/next-tab buttons off until the
// next-tab button is up and a click selecting a tab; null without an "items" holder.
ui::TabControll* SetupNoteTabs(ui::ListMenuBase& list, vrx::ui::Item* tabRoot);
// Once the tabs are in: tab `current` focused, the strip moved left and its right button right by
// the strip's width, both buttons hidden for fewer than two tabs, and handed to the strip.
void PlaceNoteTabs(ui::TabControll& strip, int32_t current, vrx::ui::Item* tabRoot, vrx::ui::Item* left,
                   vrx::ui::Item* right, bool inputEnabled);
// Builds the list's strip on `tabRoot`: for each of `count` categories (table order) that
// `shown(i)` keeps, a copy of the strip's "item_template" made into a tab by `make(i, copy)`.
// Answers the index of the tab whose categoryId is `selectedId` (else 0); -1 without a strip.
template <typename Tab, typename Shown, typename Make>
int32_t BuildNoteTabs(ui::ListMenuBase& list, vrx::ui::Item* tabRoot, uint32_t count, int32_t selectedId, Shown shown,
                      Make make);
// The strip's current tab as the page's tab kind; null without tabs.
template <typename Tab>
Tab* CurrentNoteTab(const ui::ListMenuBase& list);
// Each frame after the list's update: the previous/next-tab buttons back once the next-tab
// button is up, so that a button held while the page opens switches nothing.
void RestoreNoteTabShoulder(ui::ListMenuBase& list);
// Plays one of the layout's six page-turn clips "page_anime0" .. "page_anime5": the first one
// idle (or one the layout lacks, which only logs), else the last; forward from 0.25 s, back at
// speed -1 from its length - 0.25 s.
void PlayPageTurn(vrx::ui::Layout* layout, bool back);
// Snaps the six page-turn clips to their end, stopped: a turn in the other direction starts clean.
void SnapPageTurns(vrx::ui::Layout* layout);
// Adds `count` copies of the container's child "ruled_line_00" at its y + i x step (i from 1).
void AddRuledLines(vrx::ui::Item* container, int32_t count, float step);
// A copy of the item through the UI manager's factory with its materials rebuilt, placed at once
// at `position`, appended to `parent`; null without a UI manager or a source.
vrx::ui::Item* CloneNoteItem(const vrx::ui::Item* source, vrx::ui::Item* parent, const vmath::Vector3& position);
// The item's place now ((0, 0, 0) for none).
vmath::Vector3 NoteTranslation(const vrx::ui::Item* item);

inline constexpr char kMessagePictureNameTooLong[] = "notemenu: picture name too long (%s)";

inline constexpr int32_t kPageTurnClips = 6;
inline constexpr float kPageTurnSkip = 0.25f;

// The Wait state of any page machine: nothing while the notebook's thread runs, then back to the
// level below.
template <typename Tab, typename Shown, typename Make>
int32_t BuildNoteTabs(ui::ListMenuBase& list, vrx::ui::Item* tabRoot, uint32_t count, int32_t selectedId, Shown shown,
                      Make make) {
  ui::TabControll* strip = SetupNoteTabs(list, tabRoot);
  if (strip == nullptr) return -1;
  vrx::ui::Item* tabTemplate = NoteChild(tabRoot, "item_template");
  int32_t current = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!shown(i)) continue;
    vrx::ui::Item* copy = CloneNoteItem(tabTemplate, nullptr, NoteTranslation(tabTemplate));
    if (copy == nullptr) continue;
    Tab* tab = make(i, copy);
    if (static_cast<int32_t>(tab->categoryId) == selectedId) current = static_cast<int32_t>(strip->tabs.GetCount());
    strip->AddItem(tab);
  }
  return current;
}

template <typename Tab>
Tab* CurrentNoteTab(const ui::ListMenuBase& list) {
  const ui::TabControll* strip = list.tabControll;
  if (strip == nullptr || strip->tabs.IsEmpty()) return nullptr;
  const auto last = static_cast<int32_t>(strip->tabs.GetCount()) - 1;
  const int32_t current = strip->currentTab < 0 ? 0 : (strip->currentTab > last ? last : strip->currentTab);
  return static_cast<Tab*>(strip->tabs[static_cast<uint64_t>(current)]);
}

template <typename Memory>
Memory LoadNoteMemory(uint32_t index) {
  static_assert(sizeof(Memory) == sizeof(savedata::NotePageRecord));
  Memory memory{};
  savedata::Manager* save = savedata::Manager::GetInstance();
  const savedata::NotePageRecord* record = save != nullptr ? save->GetNotePageRecord(index) : nullptr;
  if (record != nullptr) std::memcpy(&memory, record, sizeof memory);
  return memory;
}

template <typename Memory>
void StoreNoteMemory(uint32_t index, const Memory& memory) {
  static_assert(sizeof(Memory) == sizeof(savedata::NotePageRecord));
  savedata::Manager* save = savedata::Manager::GetInstance();
  savedata::NotePageRecord* record = save != nullptr ? save->GetNotePageRecord(index) : nullptr;
  if (record != nullptr) std::memcpy(static_cast<void*>(record), &memory, sizeof memory);
}

template <typename Machine>
void StepNoteWait(Machine& machine, const NoteMenu* notebook) {
  if (notebook != nullptr && notebook->IsScriptRunning()) return;
  machine.PopState();
}

}  // namespace tenvo::notemenu
