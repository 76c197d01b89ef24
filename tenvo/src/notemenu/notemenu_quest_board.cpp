#include "notemenu/notemenu_quest_board.h"

#include <cstring>

#include "shell/shell_async_loader.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_link.h"
#include "notemenu/notemenu_quest_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::quest {
namespace {

constexpr char kLayoutPath[] = "layout/quest_check.lay";
constexpr uint32_t kLayoutGroupMask = 2;

constexpr int32_t kSeTaken = 10000;
constexpr int32_t kSeClosed = 10001;
constexpr int32_t kSeCursor = 10002;

constexpr char kVoiceHook[] = "system.PlayQuestBoardVoice";
constexpr char kVoiceFunction[] = "PlayQuestBoardVoice";
constexpr char kTutorialHook[] = "system.QuestBoardTutorial";
constexpr char kTutorialFunction[] = "QuestBoardTutorial";
constexpr char kTutorialEndHook[] = "system.QuestBoardTutorialEnd";

// Whether the title row's quest is offered on the board of `mapName`.
bool IsOffered(const datatable::QuestTitle& title, const QuestRecord* record, const char* mapName) {
  if (title.id > Check::kLastBoardQuest || title.acceptFlag == 0) return false;
  if (title.appearFlag == 0 || !scenario::GetFlag(title.appearFlag)) return false;
  const uint8_t state = record != nullptr ? record->state : 0;
  if (title.expireFlag != 0 && scenario::GetFlag(title.expireFlag)) {
    if ((state & kQuestStarted) == 0 || (state & kQuestOver) != 0) return false;
  }
  if (title.withdrawFlag != 0 && scenario::GetFlag(title.withdrawFlag)) return false;
  const char* boardMap = title.string32 != nullptr ? title.string32 : "";
  return std::strcmp(boardMap, mapName != nullptr ? mapName : "") == 0;
}

}  // namespace

Check::Check(Manager* quests) : quests_(quests) {
  machine_.user = this;
  machine_.states[kStateLoad] = &Check::StateLoad;
  machine_.states[kStateOpen] = &Check::StateOpen;
  machine_.states[kStateVoice] = &Check::StateVoice;
  machine_.states[kStateBrowse] = &Check::StateBrowse;
  machine_.states[kStateClose] = &Check::StateClose;
  machine_.states[kStateTutorial] = &Check::StateTutorial;
  machine_.stack[0].requested = kStateIdle;
}

Check::~Check() {
  // Quests whose start flag is the one they start with start once the board has gone.
  for (uint32_t quest : startOnClose_) quests_->SetQuestState(quest, kQuestStarted);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout_ != nullptr && ui != nullptr) ui->ReleaseLayout(layout_);
  if (request_ != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request_);
  }
  if (registered_ && ui != nullptr) {
    ui->DestroyReleasedLayouts();
    ui->UnregisterLayout(kLayoutId);
  }
}

void Check::Open(const char* mapName) {
  BuildList(mapName);
  machine_.ChangeState(kStateLoad);
}

void Check::BuildList(const char* mapName) {
  questIds_.Clear();
  for (uint32_t i = 0; i < Manager::GetTitleCount(); ++i) {
    const datatable::QuestTitle& title = *Manager::GetTitle(i);
    if (IsOffered(title, quests_->quests.Find(title.id), mapName)) questIds_.PushBack(title.id);
  }
}

void Check::Update(float dt) {
  machine_.Update(dt);
  machine_.stateCounter += dt;
  // The list exists once the layout step built it, and only with quests on it.
  const bool listExists = GetState() != kStateIdle && GetState() != kStateLoad && !questIds_.IsEmpty();
  if (listExists && inputEnabled_) {
    if (skipNextInput_) {
      skipNextInput_ = false;
    } else if (!CancelPressed() && ConfirmPressed()) {
      inputEnabled_ = false;
      Decide();
    }
  }
  // Browsing takes input again in the frame after a decision.
  if (GetState() == kStateBrowse) inputEnabled_ = true;
}

void Check::StateLoad(Check* self, float) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  ASyncLoader* loader = ASyncLoader::GetInstance();
  if (self->IsEntry()) {
    if (loader != nullptr) {
      self->request_ = loader->LoadLayout(kLayoutPath, kLayoutId);
    } else if (ui != nullptr) {
      self->registered_ = ui->RegisterLayout(kLayoutPath, kLayoutId);
    }
  }
  if (self->request_ != nullptr && self->request_->state.load() != ASyncLoadRequest::kLoaded) return;
  self->Instantiate();
  self->machine_.ChangeState(self->questIds_.IsEmpty() ? kStateDone : kStateOpen);
  self->machine_.PushState(kStateVoice);
}

void Check::Instantiate() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  if (layout_ == nullptr) VRX_LOG(3, kMessageBoardLayoutMissing, kLayoutId);
  if (questIds_.IsEmpty()) return;
  cursor_ = 0;
  skipNextInput_ = true;
  inputEnabled_ = false;
}

void Check::StateVoice(Check* self, float) {
  if (self->IsEntry()) {
    const int32_t hasQuests = self->questIds_.IsEmpty() ? 0 : 1;
    RunOnThread1(kVoiceHook, &hasQuests, 1);
  }
  if (!Thread1Runs(kVoiceFunction)) self->machine_.PopState();
}

void Check::StateOpen(Check* self, float) {
  if (self->IsEntry()) {
    for (const char* clip : {"open", "gear_0_loop", "gear_1_loop", "gear_2_loop"}) self->PlayClip(clip);
  }
  if (self->IsClipPlaying("open")) return;
  self->machine_.ChangeState(kStateBrowse);
  RunOnThread1(kTutorialHook, nullptr, 0);
  self->machine_.PushState(kStateTutorial);
}

void Check::StateTutorial(Check* self, float) {
  if (!Thread1Runs(kTutorialFunction)) self->machine_.PopState();
}

void Check::StateBrowse(Check* self, float) {
  if (self->IsEntry()) self->inputEnabled_ = true;
  if (!CancelPressed()) return;
  sound::PlaySE(kSeClosed);
  self->inputEnabled_ = false;
  RunOnThread1(kTutorialEndHook, nullptr, 0);
  self->machine_.ChangeState(kStateClose);
}

void Check::StateClose(Check* self, float) {
  if (self->machine_.stateCounter >= kFadeTime) self->machine_.ChangeState(kStateDone);
}

void Check::MoveRow(int32_t direction, bool wrap) {
  const int32_t n = static_cast<int32_t>(questIds_.GetCount());
  if (n < static_cast<int32_t>(kColumns)) return;
  const int32_t columns = static_cast<int32_t>(kColumns);
  const int32_t last = n - 1;
  const int32_t i = cursor_;
  int32_t next = i;
  if (direction > 0) {
    if (i + columns < n) {
      next = i + columns;
    } else if (!wrap) {
      return;
    } else {
      next = i / columns == last / columns ? i % columns : last;
    }
  } else {
    if (i - columns >= 0) {
      next = i - columns;
    } else if (!wrap) {
      return;
    } else {
      next = last % columns >= i % columns ? (last / columns) * columns + i % columns : last;
    }
  }
  MoveCursorTo(next);
}

void Check::MoveColumn(int32_t direction, bool wrap) {
  const int32_t n = static_cast<int32_t>(questIds_.GetCount());
  if (n == 0) return;
  const int32_t columns = static_cast<int32_t>(kColumns);
  const int32_t last = n - 1;
  const int32_t i = cursor_;
  int32_t next = i;
  if (direction > 0) {
    if (i == last || i % columns == columns - 1) {
      if (!wrap) return;
      next = i - i % columns;
    } else {
      next = i + 1;
    }
  } else {
    if (i % columns == 0) {
      if (!wrap) return;
      next = i / columns == last / columns ? last : i + columns - 1;
    } else {
      next = i - 1;
    }
  }
  MoveCursorTo(next);
}

void Check::MoveCursorTo(int32_t index) {
  const int32_t last = static_cast<int32_t>(questIds_.GetCount()) - 1;
  const int32_t clamped = index < 0 ? 0 : (index > last ? last : index);
  if (clamped == cursor_) return;
  cursor_ = clamped;
  sound::PlaySE(kSeCursor);
}

void Check::Decide() {
  if (questIds_.IsEmpty()) return;
  const uint32_t quest = questIds_[static_cast<uint32_t>(cursor_)];
  QuestRecord* record = quests_->quests.Find(quest);
  if (record == nullptr || (record->state & kQuestAccepted) != 0) return;
  if (Thread1Runs(kTutorialFunction)) return;
  sound::PlaySE(kSeTaken);
  record->state = static_cast<uint8_t>(record->state | kQuestAccepted);
  if (const datatable::QuestTitle* title = Manager::FindTitle(quest)) {
    if (title->acceptFlag != 0) scenario::SetFlag(title->acceptFlag);
    if (title->acceptFlag == title->startFlag && (record->state & kQuestStarted) == 0) {
      startOnClose_.PushBack(quest);
    }
  }
  RunOnThread1(kTutorialEndHook, nullptr, 0);
}

void Check::PlayClip(const char* name) {
  if (layout_ != nullptr) layout_->PlayAnimationClip(name);
}

bool Check::IsClipPlaying(const char* name) { return layout_ != nullptr && layout_->IsAnimationClipPlaying(name); }

}  // namespace tenvo::quest
