// The notebook's main note (page 1): the top page with the bracer's record (affiliation, rank,
// completed requests, bracer points, wins, defeated enemies, history and badge) and, per notebook
// category, the quests the player knows of with the selected quest's details, picture and progress
// log. Its category tabs turn the pages; it remembers the category and quest it was closed on.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "notemenu/notemenu_note_page.h"

namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::datatable {
struct QuestTitle;
}

namespace tenvo::notemenu {

// The main note's page record (record 0 of the play data): set once the note was closed, the
// last category and the last quest.
struct MainNoteMemory {
  static constexpr uint32_t kRecord = 0;
  uint8_t closed;
  uint8_t category;
  uint8_t reserved[2];
  int32_t quest;
};
static_assert(sizeof(MainNoteMemory) == 8);

namespace main_note {

// The texts built from rows, and one line of the progress log, in bytes with the terminator.
inline constexpr uint32_t kTextCapacity = 2048;
inline constexpr uint32_t kLineCapacity = 512;
// Quest title kind flags: never listed, a main (story) quest.
inline constexpr uint16_t kKindUnlisted = 0x1;
inline constexpr uint16_t kKindMainQuest = 0x2;
// Quest title reward flags: the reward is hidden until the quest is reported.
inline constexpr uint32_t kRewardHidden = 0x1;

// A scenario flag of a row: 0 never holds, numbers of 0x8000 or more are logged and do not hold.
bool IsFlagSet(uint16_t flag);
// The quest's state bits; 0 for ids of 256 or more and without a quest manager.
uint8_t QuestState(int32_t quest);
// Whether the notebook lists the title row: not unlisted, an id below 256, known to the player.
bool IsListedQuest(const datatable::QuestTitle& title);
// Appends "<line>\n" to `text` (capacity kTextCapacity); what does not fit is cut at a whole
// character.
void AppendLine(char* text, const char* line);

}  // namespace main_note

class MainNote : public NotePage {
 public:
  static constexpr int32_t kMenuId = NoteMenu::kPageMain;
  static constexpr int32_t kLayoutId = 54;
  static constexpr char kLayoutPath[] = "layout/note_main.lay";
  static constexpr int32_t kHookPage = 0;
  enum ImageState : int32_t { kImageIdle = 0, kImageLoad = 1 };

  class ListItemBase;
  class ListItem;
  class ListSeparateItem;
  class TabItem;
  class ListMenu;
  class RecordListItem;
  class RecordListMenu;

  // `initialQuest`: the quest to open on, or -1 for the page record's.
  MainNote(NoteMenu* notebook, int32_t initialQuest);
  ~MainNote() override;

  void Update(float dt) override;
  void LoadResources() override;

  // The page of the quest list's current tab: the top page for category 0, else the cursor
  // row's quest, with the fades and a page turn on a change of category.
  void RefreshPage();
  void ShowQuest(int32_t quest);
  void SetupTopPage();
  void ShowBracerBadge();
  // 0 none (a main quest or one that is over), 1 short, 2 middle, 3 long.
  static int32_t GetDeadlineKind(int32_t quest);
  // The base and bonus points of every reported quest with an id below 256.
  static uint32_t GetTotalBracerPoints();

  ListMenu* GetList() const { return list_; }
  // The quest list's current category (0 without a list) and cursor quest (0 without a row).
  int32_t GetCategory() const;
  int32_t GetQuest() const;
  // The top page's rank as shown ("" without a layout).
  const char* GetRankText() const;
  RecordListMenu* GetRecordList() const { return records_; }
  vrx::ui::Sprite* GetPicture() const { return picture_; }
  const NoteImageLoader& GetPictureLoader() const { return pictureLoader_; }
  uint32_t GetShownCategory() const { return shownCategory_; }

 protected:
  bool IsBuilt() const override { return list_ != nullptr; }

 private:
  static void StateSetup(NotePage* page, float dt);
  static void StateIn(NotePage* page, float dt);
  static void StateMain(NotePage* page, float dt);
  static void StateOut(NotePage* page, float dt);
  static void StateLoadPicture(MainNote* self, float dt);
  // The picture of the cursor row's quest: its report picture once reported, else the picture of
  // step 0 or of the last reached step that has one and whose flag is set.
  void PictureName(char (&name)[64]) const;

  vrx::StateMachine<MainNote, 2> imageMachine_;
  vrx::ui::Item* topPage_ = nullptr;
  vrx::ui::Item* questPage_ = nullptr;
  vrx::ui::Item* lines_ = nullptr;
  ListMenu* list_ = nullptr;            // owned
  RecordListMenu* records_ = nullptr;  // owned
  vrx::ui::Sprite* picture_ = nullptr;
  NoteImageLoader pictureLoader_;
  uint32_t shownCategory_ = 0;
  bool pageBack_ = false;
  int32_t initialQuest_;
};

}  // namespace tenvo::notemenu
