/*
 * Runs the notebook's main note page with two state machines: one builds the layout, plays the
 * opening, updates the lists and closes, the other loads the quest picture. StateSetup has to come
 * first, as the later states use the layout and the quest list without testing them. The list
 * reports cursor and tab changes through a callback to RefreshPage, which reads the category and
 * quest back from the list and fades between the top page and the quest page. For a quest,
 * ShowQuest fills the texts, refills the progress log and restarts the picture machine. What is
 * shown combines the data tables' rows with the player's quest records and the scenario flags.
 */
#include "notemenu/main/notemenu_main_note.h"

#include <algorithm>
#include <cstring>

#include "core/math/vrx_math.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_utf8.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/main/notemenu_main_note_list.h"
#include "notemenu/notemenu_quest_manager.h"
#include "quest/quest_record.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::notemenu {
namespace {

constexpr int32_t kMainRuledLines = 20;
constexpr float kMainRuledLineStep = 40.0f;
constexpr float kMainPageFade = 0.15f;
// The quest page restarts from this alpha when one quest follows another, and the ruled lines on
// every refresh, so a change shows as a short dip and not as an empty page.
constexpr float kMainPageFadeFrom = 0.5f;
constexpr float kMainPictureFade = 0.1f;
constexpr uint32_t kMainRecordOpenFlags = ui::ListMenuBase::kOpenNoHoverMove | ui::ListMenuBase::kOpenClamp;
// The script's global work of the wins and of the defeated enemies.
constexpr uint32_t kMainWorkWins = 182;
constexpr uint32_t kMainWorkDefeated = 87;
// Caps only the number shown; the global work keeps its full value.
constexpr int32_t kMainDefeatedShownMax = 99999;
// The base points stand here alone and 13 units further left, at 515, while a bonus is shown.
constexpr float kMainPointsX = 528.0f;
constexpr float kMainPointsWithBonusX = 515.0f;

// Indexed by the title's importance, so the order is fixed and ShowQuest clamps the value to 0 to
// 3 first.
constexpr uint32_t kMainImportance[] = {vrx::NameHash("TXT_QUEST_IMPORTANT_NONE"), vrx::NameHash("TXT_QUEST_IMPORTANT_1"),
                                    vrx::NameHash("TXT_QUEST_IMPORTANT_2"), vrx::NameHash("TXT_QUEST_IMPORTANT_3")};
// How one deadline kind looks: the key of its text and its colour as red, green and blue from 0 to
// 1.
struct MainDeadlineLook {
  uint32_t key;
  float rgb[3];
};
// Indexed by GetDeadlineKind minus 1, so the order must stay short, middle, long. Kind 0 has no
// entry and shows the "deadline_none" item instead.
constexpr MainDeadlineLook kMainDeadlines[] = {
    {vrx::NameHash("TXT_QUEST_DEADLINE_SHORT"), {255.0f / 255.0f, 58.0f / 255.0f, 58.0f / 255.0f}},
    {vrx::NameHash("TXT_QUEST_DEADLINE_MIDDLE"), {204.0f / 255.0f, 110.0f / 255.0f, 0.0f}},
    {vrx::NameHash("TXT_QUEST_DEADLINE_LONG"), {30.0f / 255.0f, 81.0f / 255.0f, 122.0f / 255.0f}},
};
constexpr uint32_t kMainSituationFailed = vrx::NameHash("TXT_QUEST_STATE_FAILER");
constexpr uint32_t kMainSituationReported = vrx::NameHash("TXT_QUEST_STATE_REPORT");
constexpr uint32_t kMainSituationCleared = vrx::NameHash("TXT_QUEST_STATE_CLEAR");
constexpr uint32_t kMainSituationStarted = vrx::NameHash("TXT_QUEST_STATE_START");
constexpr uint32_t kMainSituationChecked = vrx::NameHash("TXT_QUEST_STATE_CHECK");

const datatable::QuestTable* MainNoteQuests() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetQuestTable() : nullptr;
}

// The title row of exactly this id; null for none.
const datatable::QuestTitle* MainTitleOf(int32_t quest) {
  if (quest < 0) return nullptr;
  const datatable::QuestTitle* title = quest::Manager::FindTitle(static_cast<uint32_t>(quest));
  // FindTitle matches on the low 16 bits, so id 65537 could give the row of id 1. Comparing the
  // whole id turns that into null.
  return title != nullptr && title->id == static_cast<uint32_t>(quest) ? title : nullptr;
}

// Step 0 holds the quest's description and its first picture; the steps in a quest's record hold
// the progress entries. Callers must expect null.
const datatable::QuestText* MainTextOf(int32_t quest, uint32_t step) {
  const datatable::QuestTable* table = MainNoteQuests();
  return table != nullptr && quest >= 0 ? table->FindQuestText(static_cast<uint32_t>(quest), step) : nullptr;
}

const quest::QuestRecord* MainRecordOf(int32_t quest) {
  const quest::Manager* quests = quest::Manager::GetInstance();
  // The range is tested before Find, because title ids can be larger than the records cover.
  if (quests == nullptr || quest < 0 || static_cast<uint32_t>(quest) >= quest::kQuestCount) return nullptr;
  return quests->quests.Find(static_cast<uint32_t>(quest));
}

// A global work as a number: an integer, a float truncated, anything else 0.
int32_t MainWorkNumber(uint32_t index) {
  const vrx::script::Value value(scenario::GetGlobalWork(index));
  if (value.IsInt()) return value.GetInt();
  // Converting a float outside the int32_t range is undefined, so it is clamped first. 2147483520
  // is the largest float below 2^31: 3e9 becomes 2147483520, and -1.9 becomes -1.
  if (value.IsFloat()) return static_cast<int32_t>(std::clamp(value.GetFloat(), -2147483520.0f, 2147483520.0f));
  return 0;
}

void SetMainTextColour(vrx::ui::Item* item, const float rgb[3]) {
  if (vrx::ui::Text* text = NoteText(item)) text->SetTextColor(rgb[0], rgb[1], rgb[2]);
}

void ClearMainLineSpacing(vrx::ui::Item* item) {
  if (vrx::ui::Text* text = NoteText(item)) text->lineSpacing = 0;
}

// Changes x alone and keeps the y and z the item has, so it can be called again for each quest.
void SetMainItemX(vrx::ui::Item* item, float x) {
  if (item == nullptr) return;
  vmath::Vector3 at = item->translation.current;
  at.x = x;
  item->translation.Set(at);
}

// Copies `name` cut to 63 bytes at a whole character.
void CopyMainPictureName(char (&out)[64], const char* name) {
  const char* source = name != nullptr ? name : "";
  // At most 63 bytes are kept, which leaves room for the terminator. A three-byte character
  // starting at byte 62 would not fit and is dropped whole, giving a length of 62.
  const size_t length = vrx::GetUTF8PrefixLength(source, sizeof out - 1);
  std::memcpy(out, source, length);
  out[length] = '\0';
}

}  // namespace

// Only fills the state tables. The layout and both lists are made in StateSetup, once the
// resources are loaded, so until then the item pointers are null.
MainNote::MainNote(NoteMenu* notebook, int32_t initialQuest)
    : NotePage(kMenuId, notebook), initialQuest_(initialQuest) {
  machine.states[kNoteSetup] = &StateSetup;
  machine.states[kNoteIn] = &StateIn;
  machine.states[kNoteMain] = &StateMain;
  machine.states[kNoteOut] = &StateOut;
  imageMachine_.user = this;
  imageMachine_.states[kImageLoad] = &StateLoadPicture;
  // The picture machine starts idle, and nothing is loaded until ShowQuest resets it to
  // kImageLoad.
  imageMachine_.stack[0] = decltype(imageMachine_)::Entry{kImageIdle, kImageIdle, 0};
}

MainNote::~MainNote() {
  // LoadResources writes the layout id.
  DetachLoadJobs();
  // The list's callback captures this page, so the list is deleted while the page's members still
  // exist.
  delete list_;
  list_ = nullptr;
  delete records_;
  records_ = nullptr;
  // The sprite gives up its texture before the loader releases the picture; the other way round it
  // would still refer to a released one.
  if (picture_ != nullptr) picture_->ClearTexture();
  pictureLoader_.Release();
}

void MainNote::LoadResources() { RegisterPageLayout(kLayoutPath, kLayoutId); }

void MainNote::Update(float dt) {
  // The page machine runs first, so a quest chosen by this frame's list update has already reset
  // the picture machine when that one runs.
  machine.Update(dt);
  imageMachine_.Update(dt);
}

int32_t MainNote::GetCategory() const { return list_ != nullptr ? list_->GetCategory() : 0; }

int32_t MainNote::GetQuest() const { return list_ != nullptr ? list_->GetQuest() : 0; }

const char* MainNote::GetRankText() const {
  const vrx::ui::Text* rank = NoteText(NoteChild(NoteChild(topPage_, "info_texts"), "rank"));
  return rank != nullptr ? rank->GetText() : "";
}

// ---- States ----

void MainNote::StateSetup(NotePage* page, float) {
  auto* self = static_cast<MainNote*>(page);
  // Returning without a change of state repeats the test on the next update until the resources
  // are there.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  // Without a layout the page finishes at once. list_ stays null, so IsBuilt keeps answering
  // false, and StateOut is not run, so the page record is not written.
  if (self->layout == nullptr) {
    self->machine.ChangeState(kNoteFinished);
    return;
  }
  self->topPage_ = NoteFind(self->layout, "top_page_contents");
  self->questPage_ = NoteFind(self->layout, "quest_contents");
  self->lines_ = NoteFind(self->layout, "base_lines");
  self->picture_ = NoteSprite(NoteFind(self->layout, "picture"));
  AddRuledLines(self->lines_, kMainRuledLines, kMainRuledLineStep);
  // Read before the list is made: the saved category and quest choose the first tab and row unless
  // initialQuest_ names a known quest.
  const MainNoteMemory memory = LoadNoteMemory<MainNoteMemory>(MainNoteMemory::kRecord);
  self->list_ = new ListMenu(NoteFind(self->layout, "list_root"), self->initialQuest_, memory,
                             [self] { self->RefreshPage(); });
  // ui cannot be null here, since a missing manager leaves the layout null and has returned above.
  const vrx::ui::MouseDispatcher* mouse = ui->GetMouseDispatcher();
  self->list_->Open(mouse != nullptr && mouse->IsEnabled() ? 0 : ui::ListMenuBase::kOpenNoWheel);
  // Made before the first refresh, because ShowQuest skips the log while records_ is null and the
  // opening quest would show none.
  self->records_ = new RecordListMenu(NoteFind(self->questPage_, "record_list"));
  // Called by hand for the first page: a callback from inside the ListMenu constructor finds list_
  // still null and does nothing.
  self->RefreshPage();
  self->ShowBracerBadge();
  self->SetupTopPage();
  self->machine.ChangeState(kNoteIn);
}

void MainNote::StateIn(NotePage* page, float) {
  auto* self = static_cast<MainNote*>(page);
  // The clip is started on the state's first frame and tested only from the next one on, here and
  // in StateOut.
  if (self->machine.GetFramesInState() == 0) {
    self->layout->PlayAnimationClip("note_in");
    return;
  }
  if (self->layout->IsAnimationClipPlaying("note_in")) return;
  // The state changes before the hook runs, so that PushWait acts on the main state and not on the
  // opening.
  self->machine.ChangeState(kNoteMain);
  if (self->GetNotebook() != nullptr && self->GetNotebook()->RunOpenHook(kHookPage)) self->PushWait();
}

void MainNote::StateMain(NotePage* page, float dt) {
  auto* self = static_cast<MainNote*>(page);
  // While a close is pending the lists are not updated, so the category and quest stay as they are
  // until StateOut stores them.
  if (self->closeRule.IsPending()) {
    self->RunCloseRule(kHookPage, false);
    return;
  }
  self->list_->Update(dt);
  self->records_->Update(dt);
  self->RunCloseRule(kHookPage);
}

void MainNote::StateOut(NotePage* page, float) {
  auto* self = static_cast<MainNote*>(page);
  if (self->machine.GetFramesInState() == 0) {
    sound::PlaySE(kSePageClosed);
    // Zeroed first, so the reserved bytes are stored as 0. Closing on category 2 and quest 37
    // stores closed 1, category 2, quest 37; on the top page, which has no rows, the quest is 0.
    MainNoteMemory memory{};
    memory.closed = 1;
    memory.category = static_cast<uint8_t>(self->list_->GetCategory());
    memory.quest = self->list_->GetQuest();
    StoreNoteMemory(MainNoteMemory::kRecord, memory);
    self->layout->PlayAnimationClip("note_out");
    return;
  }
  if (self->layout->IsAnimationClipPlaying("note_out")) return;
  self->machine.ChangeState(kNoteFinished);
}

// ---- The top page ----

uint32_t MainNote::GetTotalBracerPoints() {
  uint32_t total = 0;
  for (uint32_t i = 0; i < quest::Manager::GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = quest::Manager::GetTitle(i);
    if (title->id >= quest::kQuestCount) continue;
    const quest::QuestRecord* record = MainRecordOf(title->id);
    // Only reported quests count: 3 base points with a bonus of 1 add 4, while a quest that is
    // cleared but not reported adds nothing.
    if (record != nullptr && (record->state & quest::kQuestReported) != 0) total += record->bonus + title->basePoints;
  }
  return total;
}

// Called from StateSetup and not from RefreshPage, so these texts keep the values they had when
// the note was opened.
void MainNote::SetupTopPage() {
  vrx::ui::Item* info = NoteChild(topPage_, "info_texts");
  vrx::ui::Item* rank = NoteChild(info, "rank");
  const datatable::NoteMenuTable* table = GetNoteTable();
  bool rankGiven = false;
  const uint32_t affiliations = table != nullptr ? table->GetMainAffiliationCount() : 0;
  if (affiliations > 0) {
    uint32_t chosen = 0;
    // Walks from the last row down, so the last row whose flag holds wins. With flags 0, 10 and 20
    // and only 10 set, row 1 is chosen; with none set, row 0 stays.
    for (uint32_t i = affiliations; i-- > 0;) {
      if (main_note::IsFlagSet(table->GetMainAffiliation(i).flag)) {
        chosen = i;
        break;
      }
    }
    const datatable::NoteMainAffiliation& row = table->GetMainAffiliation(chosen);
    SetNoteText(NoteChild(info, "affiliation"), row.text);
    // An affiliation without a flag is its own rank.
    if (row.flag == 0) {
      SetNoteText(rank, row.text);
      rankGiven = true;
    }
  }
  const uint32_t total = GetTotalBracerPoints();
  if (!rankGiven) {
    // Takes the first row from the end whose threshold is reached, which is the highest rank only
    // if thresholds rise with the index. With 0, 10 and 30, a total of 12 gives row 1.
    for (uint32_t i = quest::Manager::GetRankCount(); i-- > 0;) {
      const datatable::QuestRank* row = quest::Manager::GetRank(i);
      if (row->threshold <= total) {
        SetNoteText(rank, row->name);
        break;
      }
    }
  }
  int32_t reported = 0;
  for (uint32_t quest = 0; quest < quest::kQuestCount; ++quest) {
    // Counts by quest id and not by title row, so a reported record counts here even if no title
    // row has its id.
    reported += (main_note::QuestState(static_cast<int32_t>(quest)) & quest::kQuestReported) != 0 ? 1 : 0;
  }
  SetNoteNumber(NoteChild(info, "completed_request"), reported);
  SetNoteNumber(NoteChild(info, "BP"), static_cast<int32_t>(std::min<uint32_t>(total, INT32_MAX)));
  SetNoteNumber(NoteChild(info, "wins_count"), MainWorkNumber(kMainWorkWins));
  SetNoteNumber(NoteChild(info, "enemy_defeat_count"), std::min(MainWorkNumber(kMainWorkDefeated), kMainDefeatedShownMax));
  vrx::ui::Item* history = NoteChild(topPage_, "history");
  ClearMainLineSpacing(history);
  // Must start empty, as AppendLine finds the end of the text by its terminator.
  char text[main_note::kTextCapacity] = {};
  for (uint32_t i = 0; table != nullptr && i < table->GetMainHistoryCount(); ++i) {
    const datatable::NoteMainHistory& row = table->GetMainHistory(i);
    if (main_note::IsFlagSet(row.flag)) main_note::AppendLine(text, row.text);
  }
  SetNoteText(history, text);
}

void MainNote::ShowBracerBadge() {
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr || layout == nullptr) return;
  // Only the last row whose flag holds counts. The search ends there even if its badge is neither
  // 0 nor 1, and then no badge is turned on.
  for (uint32_t i = table->GetMainBadgeCount(); i-- > 0;) {
    const datatable::NoteMainBadge& row = table->GetMainBadge(i);
    if (!main_note::IsFlagSet(row.flag)) continue;
    const char* name = row.badge == 0 ? "bracer_badge_0" : row.badge == 1 ? "bracer_badge_1" : nullptr;
    if (name != nullptr) SetNoteShown(NoteChild(NoteChild(layout->root, "note_base"), name), true);
    return;
  }
}

// ---- The quest page ----

int32_t MainNote::GetDeadlineKind(int32_t quest) {
  const datatable::QuestTitle* title = MainTitleOf(quest);
  if (title == nullptr || (title->kindFlags & main_note::kKindMainQuest) != 0) return 0;
  const uint8_t state = main_note::QuestState(quest);
  if ((state & quest::kQuestOver) != 0) return 0;
  uint16_t shortFlag = title->shortFlag;
  uint16_t middleFlag = title->middleFlag;
  // A quest not yet started that has an expire flag is judged by its own pair of flags.
  if ((state & quest::kQuestStarted) == 0 && title->expireFlag != 0) {
    shortFlag = title->notStartedShortFlag;
    middleFlag = title->notStartedMiddleFlag;
  }
  // Tested from the nearest deadline outwards. IsFlagSet(0) is false, so a flag of 0 needs its own
  // test to count as reached: short 0 gives 1, short 50 unset with middle 0 gives 2, and two unset
  // flags other than 0 give 3.
  if (shortFlag == 0 || main_note::IsFlagSet(shortFlag)) return 1;
  if (middleFlag == 0 || main_note::IsFlagSet(middleFlag)) return 2;
  return 3;
}

// Sets or hides each item for every quest, because the items still hold what the quest before left
// in them.
void MainNote::ShowQuest(int32_t quest) {
  // The picture machine takes the quest from the list's cursor and not from this argument, so the
  // two have to agree, as they do when RefreshPage calls.
  imageMachine_.Reset(kImageLoad);
  vrx::ui::Item* info = NoteChild(questPage_, "info_texts");
  const datatable::QuestTitle* title = MainTitleOf(quest);
  const quest::QuestRecord* record = MainRecordOf(quest);
  const uint8_t state = main_note::QuestState(quest);
  const bool reported = (state & quest::kQuestReported) != 0;
  // A listed quest always has its row; without one the page shows blank texts.
  SetNoteText(NoteChild(info, "title"), title != nullptr ? title->string8 : "");
  const int32_t importance = title != nullptr ? std::clamp(title->importance, 0, 3) : 0;
  SetNoteKeyText(NoteChild(info, "important"), kMainImportance[importance]);
  SetNoteText(NoteChild(info, "client"), title != nullptr ? title->string16 : "");
  const int32_t kind = GetDeadlineKind(quest);
  vrx::ui::Item* deadline = NoteChild(info, "deadline");
  SetNoteShown(NoteChild(info, "deadline_none"), kind == 0);
  SetNoteShown(deadline, kind != 0);
  if (kind != 0) {
    SetNoteKeyText(deadline, kMainDeadlines[kind - 1].key);
    SetMainTextColour(deadline, kMainDeadlines[kind - 1].rgb);
  }
  // Holds back the base points and the mira alike, so the page looks the same as for a reward of
  // 0.
  const bool hidden = title != nullptr && (title->rewardFlags & main_note::kRewardHidden) != 0 && !reported;
  vrx::ui::Item* points = NoteChild(info, "BP");
  const bool showPoints = title != nullptr && !hidden && title->basePoints != 0;
  SetNoteShown(points, showPoints);
  SetNoteShown(NoteChild(info, "BP_none"), !showPoints);
  if (showPoints) {
    SetNoteNumber(points, title->basePoints);
    // Set again each time, as a quest with a bonus may have left the item at 515.
    SetMainItemX(points, kMainPointsX);
  }
  // The bonus comes from the player's record and is not held back with the base points. With 3
  // base points and a bonus of 1, the 3 stands at x 515 and "add" shows 1.
  const uint16_t bonus = record != nullptr ? record->bonus : 0;
  vrx::ui::Item* bonusItem = NoteChild(info, "add_bp");
  SetNoteShown(bonusItem, bonus != 0);
  if (bonus != 0) {
    SetNoteNumber(NoteChild(bonusItem, "add"), bonus);
    SetMainItemX(points, kMainPointsWithBonusX);
  }
  const bool showMira = title != nullptr && !hidden && title->miraReward != 0;
  SetNoteShown(NoteChild(info, "mira_value"), showMira);
  SetNoteShown(NoteChild(info, "mira"), showMira);
  SetNoteShown(NoteChild(info, "mira_none"), !showMira);
  if (showMira) SetNoteNumber(NoteChild(info, "mira_value"), title->miraReward);
  vrx::ui::Item* summary = NoteChild(questPage_, "summary");
  ClearMainLineSpacing(summary);
  const datatable::QuestText* description = MainTextOf(quest, 0);
  SetNoteText(summary, description != nullptr ? description->text : "");
  if (records_ != nullptr) {
    // The rows are replaced before Open, so that it works on this quest's log.
    records_->SetQuest(quest);
    records_->Open(kMainRecordOpenFlags);
  }
  // Several state bits can be set together, so the order of the tests decides: a quest both
  // started and cleared shows the cleared text, and failed wins over all the others.
  const uint32_t situation = (state & quest::kQuestFailed) != 0     ? kMainSituationFailed
                             : (state & quest::kQuestReported) != 0 ? kMainSituationReported
                             : (state & quest::kQuestCleared) != 0  ? kMainSituationCleared
                             : (state & quest::kQuestStarted) != 0  ? kMainSituationStarted
                                                                    : kMainSituationChecked;
  SetNoteKeyText(NoteChild(info, "situation"), situation);
  SetNoteShown(NoteChild(questPage_, "stamp"), reported);
  vrx::ui::Item* comment = NoteChild(questPage_, "report_comment");
  SetNoteShown(comment, reported);
  if (reported) SetNoteText(comment, title != nullptr ? title->string88 : "");
}

// Compares the list's category with shownCategory_, left by the call before, to choose the fades
// and the page turn. shownCategory_ is therefore written last.
void MainNote::RefreshPage() {
  if (list_ == nullptr) return;
  const auto category = static_cast<uint32_t>(list_->GetCategory());
  const int32_t quest = list_->GetQuest();
  if (category != 0) {
    ShowQuest(quest);
    if (GetNotebook() != nullptr) GetNotebook()->resultFlags |= 1u;
    // Coming from the top page, that page fades out. Between two quests the quest page is already
    // visible, so its alpha is lowered to 0.5 for the fade to be seen.
    if (shownCategory_ == 0) {
      FadeNoteAlpha(topPage_, -1.0f, 0.0f, kMainPageFade, vrx::kEasingLinear);
    } else if (questPage_ != nullptr) {
      questPage_->alpha.Set(kMainPageFadeFrom);
    }
    FadeNoteAlpha(questPage_, -1.0f, 1.0f, kMainPageFade, vrx::kEasingLinear);
    FadeNoteAlpha(picture_, -1.0f, 1.0f, kMainPageFade, vrx::kEasingLinear);
  } else {
    FadeNoteAlpha(topPage_, -1.0f, 1.0f, kMainPageFade, vrx::kEasingLinear);
    FadeNoteAlpha(questPage_, -1.0f, 0.0f, kMainPageFade, vrx::kEasingLinear);
    FadeNoteAlpha(picture_, -1.0f, 0.0f, kMainPageFade, vrx::kEasingLinear);
  }
  FadeNoteAlpha(lines_, kMainPageFadeFrom, 1.0f, kMainPageFade, vrx::kEasingLinear);
  if (category != shownCategory_) {
    // Going from category 3 to 1 turns back, from 1 to 3 forward, and a cursor move within a
    // category turns nothing. Opening on saved category 2 turns forward, as shownCategory_ starts
    // at 0.
    const bool back = shownCategory_ > category;
    if (back != pageBack_) SnapPageTurns(layout);
    pageBack_ = back;
    PlayPageTurn(layout, back);
  }
  shownCategory_ = category;
}

// ---- The picture ----

void MainNote::PictureName(char (&name)[64]) const {
  name[0] = '\0';
  const int32_t quest = list_ != nullptr ? list_->GetQuest() : 0;
  const datatable::QuestTitle* title = MainTitleOf(quest);
  // A reported quest uses its title's picture name even when that is empty; the step pictures are
  // not tried.
  if ((main_note::QuestState(quest) & quest::kQuestReported) != 0) {
    CopyMainPictureName(name, title != nullptr ? title->string80 : "");
    return;
  }
  const datatable::QuestText* first = MainTextOf(quest, 0);
  const char* chosen = first != nullptr ? first->picture : "";
  const quest::QuestRecord* record = MainRecordOf(quest);
  // Later slots replace earlier ones. If step 0 has picture "a", the first slot's step "b" and the
  // second's none, the result is "b", provided the first slot's flag is set.
  for (uint32_t slot = 0; record != nullptr && slot < quest::kStepSlotCount; ++slot) {
    const uint16_t step = record->GetStep(slot);
    if (step == quest::kEmptyStepSlot) break;
    const datatable::QuestText* text = MainTextOf(quest, step);
    if (text != nullptr && main_note::IsFlagSet(text->reachFlag) && text->picture != nullptr && text->picture[0] != '\0') {
      chosen = text->picture;
    }
  }
  CopyMainPictureName(name, chosen);
}

void MainNote::StateLoadPicture(MainNote* self, float) {
  if (self->imageMachine_.GetFramesInState() == 0) {
    char name[64];
    self->PictureName(name);
    // The loader already has this picture, so quests that share one do not load it again.
    if (std::strcmp(name, self->pictureLoader_.GetName()) == 0) {
      self->imageMachine_.ChangeState(kImageIdle);
      return;
    }
    // An empty or refused name clears the picture at once.
    self->pictureLoader_.Request(self->picture_, name);
  }
  // Asked on every frame, because the player can go back to the top page while the picture is
  // still loading.
  const bool onQuestTab = self->list_ != nullptr && self->list_->GetCategory() != 0;
  if (!self->pictureLoader_.Poll(self->picture_, onQuestTab ? kMainPictureFade : 0.0f, true)) return;
  // RefreshPage has already faded the picture out for the top page, so one that arrives late is
  // kept invisible.
  if (!onQuestTab && self->picture_ != nullptr) self->picture_->alpha.Set(0.0f);
  self->imageMachine_.ChangeState(kImageIdle);
}

}  // namespace tenvo::notemenu
