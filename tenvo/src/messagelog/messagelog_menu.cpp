/*
 * Runs the message log menu as a state machine that loads in a background job, opens, serves one
 * of the pages, closes and ends. The constructor hides the covered interface and may pause the
 * game's sound; the destructor takes back an unfinished job, resumes the sound and frees what the
 * menu holds. Between them, Update steps the state first and then the pages. The loading job and
 * the frame step share the menu's fields and meet only at loaded_: the frame step builds tabs and
 * pages after that flag is set. A tab change closes one page and opens the next without leaving
 * the menu.
 */
#include "messagelog/messagelog_menu.h"

#include <algorithm>
#include <new>

#include "core/audio/engine/audio.h"
#include "core/debug/debug_print.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_math.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "messagelog/messagelog_battle_result.h"
#include "messagelog/messagelog_log_reader.h"
#include "messagelog/messagelog_text_window.h"
#include "messagelog/messagelog_text_window_entry.h"
#include "platform/plat_thread.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::messagelog {
namespace {

constexpr int32_t kTemplateLayoutId = TextWindow::kTemplateLayoutId;
constexpr char kMainLayoutPath[] = "layout/messagelog_main.lay";
constexpr char kTemplateLayoutPath[] = "layout/messagelog_mes.lay";
constexpr char kBattleResultLayoutPath[] = "layout/btl_result_log.lay";
constexpr uint32_t kLoadGroupMask = 4;
constexpr float kLoadPriority = 10000.0f;
constexpr float kGroupFadeSeconds = 0.2f;
constexpr float kBackgroundEffectSeconds = 0.25f;
constexpr float kSoundPauseSeconds = 0.2f;
constexpr float kVoiceStopFade = 0.1f;
constexpr uint32_t kMusicPauseFlag = 17;
// The event kind of an event of the event table.
constexpr uint32_t kTableEventKind = 1;
constexpr int32_t kAllScreenBars = 2;
constexpr float kScreenBarSize = 300.0f;
// Actions of the application's action input.
constexpr int32_t kActionConfirm = 20;
constexpr int32_t kActionCancel = 21;
constexpr float kTabMoveSeconds = 0.1f;
constexpr float kTabRise = 10.0f;
constexpr float kArrowGap = 50.0f;
constexpr float kBaseExtraWidth = 350.0f;
constexpr int32_t kArrowMotionLeft = 5;
constexpr int32_t kArrowMotionRight = 6;
constexpr int32_t kArrowBlink = 1;
constexpr uint32_t kMenuLogChrNone = 0xFFFF;

bool IsPressed(uint8_t bits) { return (bits & ui::kKeyPressed) != 0; }

// The key-configuration actions of the tab steps.
constexpr int32_t kActionTabNext = 30;  // "menu_tab_next"
constexpr int32_t kActionTabPrev = 31;  // "menu_tab_prev"

void CallScript(const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t result = 0;
  if (scripts != nullptr) scripts->CallObjectFunctionSync(&result, name, nullptr);
}

void SetMenuBackground(bool on) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->SetMenuBackgroundEffect(on, kBackgroundEffectSeconds, 0);
  }
}

void SetCoveredGroupsAlpha(float alpha) {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    ui->SetGroupAlpha(MessageLogMenu::kCoveredGroups, alpha, kGroupFadeSeconds);
  }
}

// Whether an event of the event table runs without having paused the sound for the log itself;
// the menu pauses that sound while it is open.
bool SoundToPause() {
  return eventlink::CurrentKind() == kTableEventKind && !eventlink::IsLogSoundPaused();
}

// The first stream line of the music bank the game's music plays on now (three lines a bank);
// line 0 without a sound manager.
int32_t CurrentMusicLine() {
  constexpr int32_t kLinesPerBank = 3;
  const sound::Manager* sounds = sound::Manager::GetInstance();
  return sounds != nullptr ? static_cast<int32_t>(sounds->music.bank) * kLinesPerBank : 0;
}

vrx::ui::Item* DirectChild(vrx::ui::Item* item, const char* name) {
  return item != nullptr ? item->Find(name, 1, false) : nullptr;
}

void PlaceAtX(vrx::ui::Item* item, float x) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  // A duration of 0 makes this a placement rather than a movement; only x changes, y and z are
  // carried over.
  item->StartTranslation(vmath::Vector3(x, at.y, at.z), 0.0f, vrx::kKeepEasing);
}

}  // namespace

// ---- Tabs ----

MessageLogMenu::TabItem::TabItem(vrx::ui::Item* newRoot, int32_t newIndex) : root(newRoot), index(newIndex) {
  image = root != nullptr ? root->Find("image", vrx::ui::kFindWholeTree, false) : nullptr;
  if (image != nullptr) {
    baseX = image->translation.current.x;
    baseY = image->translation.current.y;
    baseZ = image->translation.current.z;
  }
  // Every tab starts out unfocused; SetupTabs then focuses the one to show.
  Look(1, 0.0f);
}

// The tab owns the cloned item it was built on.
MessageLogMenu::TabItem::~TabItem() { delete root; }

// Picks the image's cell by column (0 focused, 1 not) and row (the tab's index), so tab 2 in focus
// scrolls to (0, 2). The rise is added to the height stored at construction, not to the current
// one, so quick focus changes during a movement do not add up.
void MessageLogMenu::TabItem::Look(int32_t column, float rise) {
  auto* sprite = dynamic_cast<vrx::ui::Sprite*>(image);
  if (sprite != nullptr) {
    sprite->textureScroll.Set(vrx::Vector2{static_cast<float>(column), static_cast<float>(index)});
  }
  if (image != nullptr) {
    image->StartTranslation(vmath::Vector3(baseX, baseY + rise, 0.0f), kTabMoveSeconds, vrx::kEasingQuadraticOut);
  }
}

void MessageLogMenu::TabItem::OnFocus() { Look(0, kTabRise); }

void MessageLogMenu::TabItem::OnUnfocus() { Look(1, 0.0f); }

MessageLogMenu::TabControll::TabControll(vrx::ui::Item* category) {
  Setup(category, kTabPitch);
  vrx::ui::Item* tabTemplate = category != nullptr ? category->Find("item_template", vrx::ui::kFindWholeTree, false)
                                                   : nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (tabTemplate != nullptr && ui != nullptr && tabHolder != nullptr) {
    for (int32_t i = 0; i < kPageCount; ++i) {
      vrx::ui::Item* clone = ui->CloneItem(tabTemplate, true);
      if (clone == nullptr) continue;
      clone->SetHidden(false);
      auto* tab = new (std::nothrow) TabItem(clone, i);
      if (tab == nullptr) {
        // No tab has taken the clone over, so it has to be freed here.
        delete clone;
        continue;
      }
      AddItem(tab);
    }
  }
  // The width covers the tabs just added, so this must follow the loop. The holder moves left by
  // half of it to centre the row, and the arrows stand 50 beyond either end. A width of 600 puts
  // the holder at -300 and the arrows at -350 and 350, and makes the base 950 wide.
  const float w = GetTotalWidth();
  if (tabHolder != nullptr) {
    tabHolder->StartTranslation(vmath::Vector3(-w / 2.0f, 0.0f, 0.0f), 0.0f, vrx::kKeepEasing);
  }
  leftButton = DirectChild(category, "l_button");
  rightButton = DirectChild(category, "r_button");
  PlaceAtX(leftButton, -w / 2.0f - kArrowGap);
  PlaceAtX(rightButton, w / 2.0f + kArrowGap);
  if (leftButton != nullptr) {
    leftButton->AddPlugin(new ui::plugin::CursorMotion(kArrowMotionLeft));
    leftButton->AddPlugin(new ui::plugin::BlinkColor(kArrowBlink, false));
  }
  if (rightButton != nullptr) {
    rightButton->AddPlugin(new ui::plugin::CursorMotion(kArrowMotionRight));
    rightButton->AddPlugin(new ui::plugin::BlinkColor(kArrowBlink, false));
  }
  ui::ResizeItem(DirectChild(category, "base"), w + kBaseExtraWidth, -1.0f);
}

// Steps from pendingIndex. With three tabs and `wrap` set, -1 from tab 0 goes to 2 and +1 from tab
// 2 goes to 0; without `wrap` the clamp holds the step at the end tab. Without tabs nothing moves,
// which also keeps the clamp's upper bound from being -1.
void MessageLogMenu::TabControll::SelectTab(int32_t delta, bool wrap) {
  const int32_t count = static_cast<int32_t>(tabs.GetCount());
  if (count == 0) return;
  int32_t i = pendingIndex + delta;
  if (wrap) {
    if (i < 0) i = count - 1;
    if (i >= count) i = 0;
  }
  MoveTo(std::clamp(i, 0, count - 1));
}

// `index` must name an existing tab, as it is used unchecked: SelectTab clamps it and UpdateInput
// tests it beforehand. The old index is tested here, and its tab loses focus only when the tab
// really changes. Both index fields are set together, which UpdateTabs relies on to notice the
// move.
void MessageLogMenu::TabControll::MoveTo(int32_t index) {
  const int32_t count = static_cast<int32_t>(tabs.GetCount());
  const int32_t old = pendingIndex;
  pendingIndex = index;
  currentTab = index;
  if (index != old && old >= 0 && old < count) tabs[static_cast<uint64_t>(old)]->OnUnfocus();
  tabs[static_cast<uint64_t>(index)]->OnFocus();
}

// Makes at most one move a call: the previous action goes before the next action, and both before
// the pointer. A mouse press on the tab already chosen is ignored.
void MessageLogMenu::TabControll::UpdateInput() {
  const int32_t count = static_cast<int32_t>(tabs.GetCount());
  if (count == 0) return;
  if (IsPressed(ui::ReadExtAction(kActionTabPrev, ui::kExtKeysAndPad))) {
    SelectTab(-1, true);
    return;
  }
  if (IsPressed(ui::ReadExtAction(kActionTabNext, ui::kExtKeysAndPad))) {
    SelectTab(1, true);
    return;
  }
  int32_t index = -1;
  const uint32_t action = ui::ReadPointerAt(root, &index);
  if ((action & vrx::ui::kMouseButtonDown) == 0 || index < 0 || index >= count || index == pendingIndex) return;
  MoveTo(index);
}

// ---- The menu ----

MessageLogMenu::MessageLogMenu(int32_t page) : page_(page) {
  // These allocations yield null on failure instead of throwing, so the menu's methods test each
  // page and the image holder before using them.
  charaImages_ = new (std::nothrow) ui::CharaResourceHolder();
  messageWindow_ = new (std::nothrow) TextWindow(this, TextWindow::kKindMessages);
  activeVoiceWindow_ = new (std::nothrow) TextWindow(this, TextWindow::kKindActiveVoices);
  battleResult_ = new (std::nothrow) BattleResult(this);
  SetCoveredGroupsAlpha(0.0f);
  SetMenuBackground(true);
  // Each pause is remembered in its own flag, because the music also needs the scenario flag while
  // the effects do not. The destructor can then resume exactly what was paused here.
  if (SoundToPause()) {
    vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
    const script::Manager* scripts = script::Manager::GetInstance();
    // The destructor resumes the line paused here.
    musicLine_ = CurrentMusicLine();
    if (audio != nullptr && scripts != nullptr && scripts->GetScenarioFlag(kMusicPauseFlag)) {
      audio->PauseBgm(musicLine_, kSoundPauseSeconds);
      pausedMusic_ = true;
    }
    if (audio != nullptr) {
      audio->PauseAllSe(kSoundPauseSeconds);
      pausedEffects_ = true;
    }
  }
  CallScript(kScriptLogMenuOpenSound);
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &MessageLogMenu::StateLoad;
  stateMachine.states[kStateOpen] = &MessageLogMenu::StateOpen;
  // The three page states share one step function, which looks at page_ to know which page it
  // serves.
  stateMachine.states[kStateMessageLog] = &MessageLogMenu::StatePage;
  stateMachine.states[kStateActiveVoiceLog] = &MessageLogMenu::StatePage;
  stateMachine.states[kStateBattleResult] = &MessageLogMenu::StatePage;
  stateMachine.states[kStateClose] = &MessageLogMenu::StateClose;
  stateMachine.states[kStateEnd] = &MessageLogMenu::StateEnd;
  stateMachine.Reset(kStateLoad);
  stateMachine.ChangeState(kStateLoad);
}

MessageLogMenu::~MessageLogMenu() {
  // A job still queued or running writes into this menu: take it back first.
  if (jobQueued_ != 0 && loaded_.load() == 0) {
    if (LoadingThread* loading = LoadingThread::GetInstance()) {
      // Cancelling alone is not enough, since the job may already be running. The loop yields
      // until the job is reported done or has set loaded_, its last write to the menu; only then
      // may the members be freed.
      loading->CancelJob(jobId_);
      while (!loading->IsJobDone(jobId_) && loaded_.load() == 0) plat::YieldThread();
    }
  }
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) {
    if (pausedMusic_) audio->ResumeBgm(musicLine_, kSoundPauseSeconds);
    if (pausedEffects_) audio->ResumeAllSe(kSoundPauseSeconds);
  }
  CallScript(kScriptLogMenuCloseSound);
  // The order matters. Tabs and pages go first, since they work on items of the layouts released
  // further down, and the result page's panels point at face textures of charaImages_, which
  // therefore outlives them.
  delete tabs_;
  tabs_ = nullptr;
  delete messageWindow_;
  messageWindow_ = nullptr;
  delete activeVoiceWindow_;
  activeVoiceWindow_ = nullptr;
  delete battleResult_;
  battleResult_ = nullptr;
  delete charaImages_;
  charaImages_ = nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (FaceTexture& face : faceTextures) {
    if (cache != nullptr && face.texture != nullptr) cache->Release(face.texture);
  }
  faceTextures.Clear();
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // The flag is still 0 when the job was cancelled or never ran, and then there is no
    // registration to take back. The main layout's id is given up only after the layout made from
    // it has been released.
    if (layoutsRegistered_ != 0) {
      ui->UnregisterLayout(kTemplateLayoutId);
      ui->UnregisterLayout(kBattleResultLayoutId);
    }
    if (mainLayout_ != nullptr) ui->ReleaseLayout(mainLayout_);
    mainLayout_ = nullptr;
    if (layoutsRegistered_ != 0) ui->UnregisterLayout(kMainLayoutId);
  }
}

// Runs as the loading job. A cancelled job skips the loading but still reports its end through
// loaded_.
void MessageLogMenu::LoadResources(bool cancelled) {
  if (!cancelled) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
      ui->RegisterLayout(kMainLayoutPath, kMainLayoutId);
      ui->RegisterLayout(kTemplateLayoutPath, kTemplateLayoutId);
      ui->RegisterLayout(kBattleResultLayoutPath, kBattleResultLayoutId);
      layoutsRegistered_ = 1;
    }
    const savedata::Manager* save = savedata::Manager::GetInstance();
    if (save != nullptr && charaImages_ != nullptr) {
      for (const savedata::BattleResultChara& chara : save->battleResultCharas) {
        if (chara.chrId != savedata::kBattleResultNoChara) charaImages_->Load(chara.chrId);
      }
    }
    LoadFaces();
  }
  // Must stay the last access to the menu, and must be reached on cancellation too: StateLoad and
  // the destructor both take a set flag to mean that the job is finished with the menu's fields.
  loaded_.exchange(1);
}

// Collects one texture for each different face name in the active-voice history. The name from the
// table row wins; the copy in the save record serves when the row is missing or names no face.
void MessageLogMenu::LoadFaces() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (save == nullptr || cache == nullptr) return;
  const uint32_t used = save->CountActiveVoiceRecords();
  for (uint32_t i = 0; i < used; ++i) {
    const savedata::ActiveVoiceRecord& record = save->GetActiveVoiceRecord(i);
    ActiveVoiceLine line;
    vrx::String name;
    if (FindActiveVoiceLine(record.key, record.line, &line) && line.faceName[0] != '\0') {
      // There is no bound here, so the text's own NUL ends the copy. The record's name below is a
      // fixed array and is cut at its size, whether or not it holds a NUL.
      CopyBounded(line.faceName, SIZE_MAX, &name);
    } else {
      CopyBounded(record.faceName, sizeof record.faceName, &name);
    }
    if (name.CStr()[0] == '\0') continue;
    const uint32_t hash = vrx::ComputeNameHash(name.CStr());
    const bool known = std::any_of(faceTextures.begin(), faceTextures.end(),
                                   [hash](const FaceTexture& face) { return face.nameHash == hash; });
    // Skipping known names keeps one list entry for each texture, and the destructor releases once
    // for each entry.
    if (known) continue;
    vrx::Texture* texture = cache->LoadTexture(name.CStr(), 0);
    // A failed load is not listed, so a later record with the same name tries again.
    if (texture == nullptr) continue;
    faceTextures.PushBack(FaceTexture{texture, hash});
  }
}

void MessageLogMenu::Update(float dt) {
  // The state goes first, so a page it opens or closes takes its own step in the same frame.
  stateMachine.Update(dt);
  if (messageWindow_ != nullptr) messageWindow_->Update(dt);
  if (activeVoiceWindow_ != nullptr) activeVoiceWindow_->Update(dt);
  if (battleResult_ != nullptr) battleResult_->Update(dt);
  if (ready_ == 0) return;
  // The voice id is cleared one update after the handle: the check below sets the handle to -1
  // when the voice has ended, and the next call comes in here.
  if (replayVoiceHandle == -1) {
    replayVoiceId_ = 0;
    return;
  }
  const sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr || !sounds->IsPlaying(replayVoiceHandle)) replayVoiceHandle = -1;
}

// Replaces the voice being replayed: one still playing is stopped without a fade before the new
// one starts. Without a sound manager the handle becomes -1, and Update then clears the stored id.
int32_t MessageLogMenu::PlayVoice(int32_t voiceId) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (replayVoiceHandle != -1 && sounds != nullptr && sounds->IsPlaying(replayVoiceHandle)) StopReplayVoice(0.0f);
  replayVoiceHandle = sounds != nullptr ? sounds->PlayVoice(voiceId, static_cast<uint16_t>(kMenuLogChrNone), 0.0f, 0.0f, 1.0f, -1, 0, 0) : -1;
  replayVoiceId_ = voiceId;
  return replayVoiceHandle;
}

// Leaves the handle as it is, so that a voice fading out is still tracked; Update resets it once
// the voice no longer plays.
void MessageLogMenu::StopReplayVoice(float fade) {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) sounds->StopVoice(replayVoiceHandle, fade);
}

void MessageLogMenu::StateLoad(MessageLogMenu* menu, float) {
  if (menu->stateMachine.stack[0].framesInState == 0) {
    LoadingThread* loading = LoadingThread::GetRunning();
    const uint32_t id = loading != nullptr
                            ? loading->AddJob([menu](bool cancelled) { menu->LoadResources(cancelled); },
                                              kLoadGroupMask, kLoadPriority)
                            : 0;
    // Without a loading thread the menu cannot load: it closes rather than keep the game paused.
    if (loading == nullptr || (id == 0 && menu->loaded_.load() == 0)) {
      VRX_LOG(3, kMessageNoLoadingThread);
      menu->stateMachine.ChangeState(kStateEnd);
      return;
    }
    // An id of 0 gets here only if loaded_ is already set, that is, if the job finished before
    // AddJob's result was looked at.
    menu->jobQueued_ = 1;
    menu->jobId_ = id;
  }
  // Polled on every step of this state. What follows needs the layouts the job registered, and it
  // ends with the change to kStateOpen, so it is done once.
  if (menu->loaded_.load() == 0) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  menu->mainLayout_ = ui != nullptr ? ui->CreateLayout(kMainLayoutId, kLayoutGroupMask, true) : nullptr;
  menu->SetupTabs();
  menu->SetupPages();
  menu->ready_ = 1;
  if (vrx::ui::Layout* layout = menu->mainLayout_) {
    layout->PlayAnimationClip("gear0_loop");
    layout->PlayAnimationClip("gear1_loop");
    layout->PlayAnimationClip("gear2_loop");
    layout->ShowAnimationClipStart("in");
  }
  menu->stateMachine.ChangeState(kStateOpen);
  menu->scrollArea = menu->mainLayout_ != nullptr ? DirectChild(menu->mainLayout_->root, "scroll_area") : nullptr;
}

void MessageLogMenu::SetupTabs() {
  vrx::ui::Item* category = mainLayout_ != nullptr ? DirectChild(mainLayout_->root, "category") : nullptr;
  if (category == nullptr) return;
  tabs_ = new (std::nothrow) TabControll(category);
  if (tabs_ == nullptr) return;
  const int32_t count = static_cast<int32_t>(tabs_->tabs.GetCount());
  // The starting tab is focused directly rather than through MoveTo, since no earlier tab has to
  // lose focus. currentTab is clamped because it indexes the tabs: page 5 with three tabs would
  // focus tab 2.
  tabs_->pendingIndex = page_;
  if (count > 0) {
    tabs_->currentTab = std::clamp(page_, 0, count - 1);
    tabs_->tabs[static_cast<uint64_t>(tabs_->currentTab)]->OnFocus();
  }
  tabs_->prevButtonItem = tabs_->leftButton;
  tabs_->nextButtonItem = tabs_->rightButton;
  tabs_->SetInputEnable(tabs_->inputEnabled);
}

void MessageLogMenu::SetupPages() {
  vrx::ui::Item* root = mainLayout_ != nullptr ? mainLayout_->root : nullptr;
  messageRoot_ = root != nullptr ? root->Find("message_text_root", vrx::ui::kFindWholeTree, false) : nullptr;
  activeVoiceRoot_ = root != nullptr ? root->Find("active_voice_root", vrx::ui::kFindWholeTree, false) : nullptr;
  if (messageWindow_ != nullptr) messageWindow_->Setup(messageRoot_);
  if (activeVoiceWindow_ != nullptr) activeVoiceWindow_->Setup(activeVoiceRoot_);
  if (battleResult_ != nullptr) battleResult_->Setup();
  // Opening comes after the Setup calls, so that the page has its items before its opening starts.
  OpenPage(page_);
}

// Null for the result page, which is no text window. OpenPage and ClosePage handle that page on
// their own, and HandleConfirm takes the null as nothing to confirm.
TextWindow* MessageLogMenu::WindowOfPage(int32_t page) const {
  if (page == kPageMessages) return messageWindow_;
  if (page == kPageActiveVoices) return activeVoiceWindow_;
  return nullptr;
}

void MessageLogMenu::OpenPage(int32_t page) {
  if (TextWindow* window = WindowOfPage(page)) window->Open();
  if (page == kModeBattleResult && battleResult_ != nullptr) battleResult_->Open();
}

void MessageLogMenu::ClosePage(int32_t page) {
  if (TextWindow* window = WindowOfPage(page)) window->Close();
  if (page == kModeBattleResult && battleResult_ != nullptr) battleResult_->Close();
}

void MessageLogMenu::StateOpen(MessageLogMenu* menu, float) {
  vrx::ui::Layout* layout = menu->mainLayout_;
  // The first frame of a state serves as its entry step, so the clip, the sound and the screen
  // bars are started once and the later frames only wait.
  if (menu->stateMachine.stack[0].framesInState == 0) {
    if (layout != nullptr) {
      layout->visible = 1;
      layout->PlayAnimationClip("in");
    }
    sound::PlaySE(kSeOpen);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(true, 0.0f, kAllScreenBars, kScreenBarSize);
  }
  // A missing "in" counts as ended, so that the menu never stays here with the game paused.
  if (layout != nullptr && layout->IsAnimationClipPlaying("in") && !layout->IsAnimationClipAtEnd("in")) return;
  // The state is computed from the page, so the page states must follow one another in page order:
  // page 0 runs in kStateMessageLog, page 1 in the state after it.
  if (menu->page_ >= 0 && menu->page_ < kPageCount) menu->stateMachine.ChangeState(kStateMessageLog + menu->page_);
}

bool MessageLogMenu::UpdateTabs() {
  if (tabs_ == nullptr) return false;
  const int32_t before = tabs_->currentTab;
  // Bringing pendingIndex level with the current tab first means that any difference after
  // UpdateInput comes from this frame's input.
  tabs_->pendingIndex = before;
  tabs_->UpdateInput();
  if (tabs_->pendingIndex == before) return false;
  // page_ still names the old page here and is updated only after the close; the new page is then
  // opened and its state entered. Returning true tells StatePage to read no further input in this
  // frame.
  ClosePage(page_);
  const int32_t next = tabs_->currentTab;
  OpenPage(next);
  stateMachine.ChangeState(kStateMessageLog + next);
  page_ = next;
  sound::PlaySE(kSeTab);
  return true;
}

// True means that StatePage must stop for this frame and not look at cancel. That also holds while
// a window with lines is not yet active, so it cannot be cancelled before then. A page without
// lines returns false at once and can still be closed.
bool MessageLogMenu::HandleConfirm(TextWindow* window) {
  if (window == nullptr || window->GetLineCount() == 0) return false;
  if (!window->IsActive()) return true;
  if (!IsPressed(ui::ReadAction(kActionConfirm))) return false;
  window->SelectLineUnderPointer();
  const int32_t cursor = window->GetCursor();
  window->playingLine = cursor;
  TextWindow::Entry* row = window->FindRowOfLine(cursor);
  // The line at the cursor may have no row bound to it. One is bound from the line's layout and
  // looked up again, because the voice id is read from the row.
  if (row == nullptr && cursor >= 0 && cursor < window->GetLineCount()) {
    window->BindRow(window->GetLayouts()[static_cast<uint64_t>(cursor)]);
    row = window->FindRowOfLine(cursor);
  }
  PlayVoice(row != nullptr ? row->voiceId : 0);
  return true;
}

void MessageLogMenu::StatePage(MessageLogMenu* menu, float) {
  // Tabs come before confirm and confirm before cancel, and each that acts ends the step, so a
  // frame carries out one of them at most.
  if (menu->UpdateTabs()) return;
  if (menu->HandleConfirm(menu->WindowOfPage(menu->page_))) return;
  // The result page takes its cancel only once it has come in.
  if (menu->page_ == kModeBattleResult && menu->battleResult_ != nullptr && !menu->battleResult_->IsShown()) return;
  if (!IsPressed(ui::ReadAction(kActionCancel))) return;
  sound::PlaySE(kSeClose);
  menu->stateMachine.ChangeState(kStateClose);
}

void MessageLogMenu::StateClose(MessageLogMenu* menu, float) {
  vrx::ui::Layout* layout = menu->mainLayout_;
  if (menu->stateMachine.stack[0].framesInState == 0) {
    if (layout != nullptr) layout->PlayAnimationClip("out");
    menu->ClosePage(menu->page_);
    // A replay still sounding fades out over 0.1 seconds, so it does not play on after the menu
    // has gone.
    const sound::Manager* sounds = sound::Manager::GetInstance();
    if (menu->replayVoiceHandle != -1 && sounds != nullptr && sounds->IsPlaying(menu->replayVoiceHandle)) {
      menu->StopReplayVoice(kVoiceStopFade);
    }
    // Reverses the constructor's fade and background effect as closing begins, so the covered
    // interface comes back while "out" is still playing.
    SetCoveredGroupsAlpha(1.0f);
    SetMenuBackground(false);
  }
  // Without a layout there is no clip to wait for, and the menu ends in the same step.
  if (layout != nullptr && layout->IsAnimationClipPlaying("out")) return;
  menu->stateMachine.ChangeState(kStateEnd);
}

void MessageLogMenu::StateEnd(MessageLogMenu*, float) {
  // Takes away the screen bars that StateOpen put up, with the same selection and size.
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(false, 0.0f, kAllScreenBars, kScreenBarSize);
}

}  // namespace tenvo::messagelog
