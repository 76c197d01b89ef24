/*
 * Runs the title screen as a stack of states driven by `Update`: two save searches, a load job,
 * the intro, then the command list, whose decided row leads to the other states. The states are
 * static functions that receive the menu and share its layout, lists, row and effect slots. Many
 * of them send a request or open something on their first frame and look at the outcome from the
 * next frame on. The layout and the picture load in a job that talks to the menu through a shared
 * `LoadRecord`. A way out of the title stores `result` first and then passes through `StateLeave`,
 * except for exit, which posts a close message to the window.
 */
#include "title/title_menu.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "campmenu/option/campmenu_option_menu.h"
#include "campmenu/option/campmenu_option_link.h"
#include "chara/model/chara_effect_controller.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/app/framework.h"
#include "core/input/input.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_value.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/video/video_manager.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_utf8.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "platform/window/plat_window_record.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "title/title_lists.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::title {

// Shared by the menu and its loading job, so it outlives whichever lets go first. The job fills it
// under the mutex and raises `loaded` last; `abandoned` tells a job that starts late to load
// nothing.
struct Menu::LoadRecord {
  std::mutex mutex;
  std::atomic<bool> loaded{false};
  bool abandoned = false;
  bool layoutRegistered = false;
  vrx::Texture* picture = nullptr;
};

namespace {

constexpr uint32_t kRowSlot = 0;
constexpr uint32_t kLoadGroupMask = 4;
constexpr float kLoadPriority = 10000.0f;
constexpr uint32_t kLayoutGroupMask = 1;
constexpr char kClipMenuIn[] = "menu_in";
constexpr char kClipDifficultIn[] = "difficult_in";
constexpr char kClipDifficultOut[] = "difficult_out";
constexpr char kScriptOnLoad[] = "OnTitleLoad";
constexpr char kScriptEvent[] = "TitleEvent";
constexpr char kTextRights[] = "TXT_TITLE_ALL_RIGHTS_RESERVED_2";
constexpr char kTextContinue[] = "TXT_TITLE_CONTINUE_CONFIRM";
constexpr char kTextDifficulty[] = "TXT_TITLE_DIFFICULT_CONFIRM";
// Position in the intro clip at which the menu clip starts, compared with the clip's own time and
// not with the time spent in the state.
constexpr float kMenuInTime = 4.0f;
// Start time given to the logo effect when the intro is skipped, so that it begins at a late point
// instead of replaying its opening.
constexpr float kSkippedLogoTime = 4.5f;
constexpr int32_t kSoundDecide = 10000;
constexpr float kIntroFadeTime = 0.5f;
constexpr float kLogoFadeTime = 0.1f;
constexpr float kSystemLogoFadeTime = 0.2f;
constexpr uint32_t kMovieFlags = 0;
constexpr float kDimAlpha = 0.75f;
constexpr float kDimTime = 0.2f;
constexpr float kLeaveFadeTime = 0.5f;
constexpr float kMessageY = 300.0f;
constexpr float kDifficultyMenuY = 560.0f;
constexpr float kContinueMenuGap = 50.0f;
constexpr uint32_t kMessageFlags = 0x801D;
constexpr uint32_t kAnswerSlot = 0;
constexpr int32_t kAnswerYes = 0;
constexpr int32_t kAnswerNo = 1;
// Outside the row ids compared in `TakeAnswer`, so a question still open cannot be taken for a yes
// or a no.
constexpr int32_t kAnswerOpen = -1;
constexpr int32_t kHardest = 2;  // the last difficulty that starts without a question
constexpr int32_t kFadeLayerScreen = 0;
constexpr int32_t kFadeLayerSecond = 1;
constexpr int32_t kMusicTrack = 0;
// Scenario flag 302 marks the stores as set up; global work 10 keeps the difficulty.
constexpr uint32_t kFlagInitialized = 302;
constexpr uint32_t kWorkDifficulty = 10;
constexpr float kLogoScale = 0.5f;
constexpr float kWideAspect = 1.7777778f;
// The intro's skip inputs: Escape, Enter, the mouse side buttons, the mouse buttons, pad buttons.
constexpr int32_t kSkipKeys[] = {27, 13, 5, 6, 256, 257, 258};
constexpr int32_t kSkipPadButtons[] = {263, 264, 265, 266};
// The idle inputs: menu_up..menu_right, then the cancel and the confirm of the menus.
constexpr int32_t kIdleActionFirst = 26;
constexpr int32_t kIdleActionLast = 29;
constexpr int32_t kActionConfirm = 20;

// Supplies the key by which `Initialize` picks the title row. Without a save manager the key is 0.
uint8_t TitleProgress() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().body[savedata::SystemSaveData::kTitleProgressOffset] : 0;
}

int32_t CurrentTextLanguage() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().Config().text_language : 0;
}

// Lets callers test the first character for an empty text without a null check of their own.
const char* NonNull(const char* text) { return text != nullptr ? text : ""; }

fieldmap::Manager* Field() { return fieldmap::Manager::GetInstance(); }

EffectController* FieldEffects() {
  fieldmap::Manager* field = Field();
  return field != nullptr ? field->effects : nullptr;
}

savedata::SaveLoadState* SaveFlow() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? &save->saveLoad : nullptr;
}

// A missing save manager counts as idle, so the states that wait on this go on instead of waiting
// forever.
bool SaveFlowIdle() {
  const savedata::SaveLoadState* flow = SaveFlow();
  return flow == nullptr || flow->IsIdle();
}

// The screen fade sprite (or the second one) from its alpha to `alpha` over `time`.
void FadeSprite(int32_t layer, float alpha, float time) {
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(layer, kFadeBlack, time, alpha);
}

// Looks at the capture fade and the screen layer but not at the second layer. Without a fade
// manager the fade counts as finished, so the states waiting on it still move on.
bool FadeFinished() {
  const FadeManager* fades = FadeManager::GetInstance();
  return fades == nullptr || (!fades->IsCaptureFading() && !fades->IsLayerFading(kFadeLayerScreen));
}

// Uses the same time as the fade to black that its callers start, so sound and picture go out
// together.
void StopMusic() {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->music.StopBGMLine(kLeaveFadeTime, kMusicTrack);
}

// Tests the running bit of the script thread numbered 0. `StateLoad` holds the title back while it
// is set.
bool MapScriptRunning() {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->GetNamedThread(0) : nullptr;
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

// Tests the pressed bit alone, whereas `IdleInputActive` accepts any non-zero input state.
bool AnyPressed(const int32_t* codes, size_t count, bool key) {
  for (size_t i = 0; i < count; ++i) {
    if (((key ? ui::ReadKeyCode(codes[i]) : ui::ReadPadCode(codes[i])) & ui::kKeyPressed) != 0) return true;
  }
  return false;
}

// Any non-zero state counts, so a direction that is held down keeps resetting the idle time in
// `StateMain`.
bool IdleInputActive() {
  for (int32_t action = kIdleActionFirst; action <= kIdleActionLast; ++action) {
    if (ui::ReadExtAction(action, ui::kExtKeysAndPad) != 0) return true;
  }
  return ui::ReadMenuCancel() != 0 || ui::ReadAction(kActionConfirm) != 0;
}

bool SkipPressed() {
  return AnyPressed(kSkipKeys, std::size(kSkipKeys), true) || AnyPressed(kSkipPadButtons, std::size(kSkipPadButtons), false);
}

// Appends a save text of at most `limit` bytes: invalid UTF-8 becomes U+FFFD and "<I…>" picture
// commands are dropped, so that nothing a save file holds reaches the text layout as a command.
void AppendSaveText(std::string& out, const char* text, size_t limit) {
  size_t i = 0;
  while (text[i] != '\0' && i < limit) {
    if (text[i] == '<' && text[i + 1] == 'I') {
      size_t end = i + 2;
      while (end < limit && text[end] != '\0' && text[end] != '>') ++end;
      i = end < limit && text[end] == '>' ? end + 1 : end;
      continue;
    }
    const int length = vrx::GetUTF8CharLength(static_cast<uint8_t>(text[i]));
    char character[8] = {};
    // The whole character must fit into `limit`. With a limit of 10, a three-byte character at
    // index 8 would need 11 bytes, so it is not copied and its bytes turn into replacement
    // characters.
    bool valid = length > 0 && length <= 4 && i + static_cast<size_t>(length) <= limit;
    for (int k = 0; valid && k < length; ++k) {
      character[k] = text[i + static_cast<size_t>(k)];
      // A terminator inside a multi-byte character marks a cut-off text. The copy stops there, so
      // the bytes behind the terminator are not read.
      if (character[k] == '\0') valid = false;
    }
    if (valid && vrx::IsValidUTF8(character)) {
      out.append(character, static_cast<size_t>(length));
      i += static_cast<size_t>(length);
    } else {
      // Writes U+FFFD and moves on by a single byte, so reading picks up again at the next byte
      // that starts a valid character. One broken sequence can therefore give several replacement
      // characters.
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
}

}  // namespace

// ---- Life ----

Menu::Menu() {
  // The state functions are static and get the menu through this raw pointer, so the object must
  // stay at its address while the machine runs.
  stateMachine.user = this;
  for (auto& level : stateMachine.stack) level = {0, 0, 0};
  // States are looked up by their index in this table, so a new state constant needs its entry
  // here before anything changes to it.
  stateMachine.states[kStateWaitIdle] = &StateWaitIdle;
  stateMachine.states[kStateSearchLatest] = &StateSearchLatest;
  stateMachine.states[kStateSearchClearData] = &StateSearchClearData;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateIntro] = &StateIntro;
  stateMachine.states[kStateMain] = &StateMain;
  stateMachine.states[kStateLoadGame] = &StateLoadGame;
  stateMachine.states[kStateDifficultyIn] = &StateDifficultyIn;
  stateMachine.states[kStateDifficultySelect] = &StateDifficultySelect;
  stateMachine.states[kStateDifficultyConfirm] = &StateDifficultyConfirm;
  stateMachine.states[kStateDifficultyOut] = &StateDifficultyOut;
  stateMachine.states[kStateContinueConfirm] = &StateContinueConfirm;
  stateMachine.states[kStateContinueAnswer] = &StateContinueAnswer;
  stateMachine.states[kStateContinueLoad] = &StateContinueLoad;
  stateMachine.states[kStateSystem] = &StateSystem;
  stateMachine.states[kStateExit] = &StateExit;
  stateMachine.states[kStateExitWait] = &StateExitWait;
  stateMachine.states[kStateDemoFadeOut] = &StateDemoFadeOut;
  stateMachine.states[kStateDemoMovie] = &StateDemoMovie;
  stateMachine.states[kStateLanguageReload] = &StateLanguageReload;
  stateMachine.states[kStateLanguageFadeOut] = &StateLanguageFadeOut;
  stateMachine.states[kStateLeave] = &StateLeave;
  stateMachine.states[kStateEnd] = &StateEnd;
}

// `Cleanup` may have been called by the owner already; the flag keeps the destructor from running
// it again.
Menu::~Menu() {
  if (!cleanedUp) Cleanup();
}

void Menu::Initialize(std::mt19937& random) {
  // Remembered here so that `StateSystem` can tell, once the options close, whether the player
  // picked another language.
  textLanguage = CurrentTextLanguage();
  ChooseRow(TitleProgress(), &random);
  stateMachine.ChangeState(kStateWaitIdle);
}

// Picks the title row for `key`, at random among several rows with that key when a generator is
// given, otherwise the first of them. `row` points into the table's own data, so it must be chosen
// again after the tables are reloaded. With an empty table `row` stays null, which the states
// check for.
void Menu::ChooseRow(uint32_t key, std::mt19937* random) {
  row = nullptr;
  rowKey = key;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TitleTable* table = tables != nullptr ? tables->GetTitleTable() : nullptr;
  const uint32_t count = table != nullptr ? table->GetSlotRowCount(kRowSlot) : 0;
  if (count == 0) {
    VRX_LOG(2, kMessageTitleTableEmpty);
    return;
  }
  uint32_t matches = 0;
  // Adds the comparison result, 0 or 1, for each row. The pick needs the number of matches before
  // it can choose one of them.
  for (uint32_t i = 0; i < count; ++i) matches += table->SlotRow<datatable::TitleTableData>(kRowSlot, i).key == key;
  if (matches == 0) {
    // After a language reload the remembered key must be there again; a first start takes row 0.
    if (random == nullptr) {
      VRX_LOG(2, kMessageTitleRowMissing, key);
      return;
    }
    row = &table->SlotRow<datatable::TitleTableData>(kRowSlot, 0);
    return;
  }
  // The modulo is safe because zero matches returned above. With three matching rows and a random
  // value of 7 the pick is 1, so the loop below passes the first match and takes the second.
  uint32_t pick = random != nullptr ? static_cast<uint32_t>((*random)()) % matches : 0;
  for (uint32_t i = 0; i < count && row == nullptr; ++i) {
    const datatable::TitleTableData& candidate = table->SlotRow<datatable::TitleTableData>(kRowSlot, i);
    if (candidate.key != key) continue;
    // Setting `row` also ends the loop through its condition, so the decrement that follows has no
    // further effect.
    if (pick == 0) row = &candidate;
    --pick;
  }
}

void Menu::Update(float dt) {
  stateMachine.Update(dt);
  // Added after the state has run, so a state reads the time gathered in earlier frames, without
  // the current `dt`.
  stateMachine.stateCounter += dt;
}

void Menu::Cleanup() {
  cleanedUp = true;
  // The options are deleted here and not in `ReleaseUi`, because the language reload also calls
  // that one and `StateSystem` has already deleted them by then.
  delete optionMenu;
  optionMenu = nullptr;
  ReleaseUi();
}

// Gives back what a load and the intro created. Both the final clean-up and the language reload
// use it, so it leaves pointers null and slots at -1, ready for `StateLoad` to start over; a
// second call finds nothing left to release.
void Menu::ReleaseUi() {
  // The lists work on items that come from the layout, so they go before the layout is released.
  delete commandList;
  commandList = nullptr;
  delete difficultyList;
  difficultyList = nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout != nullptr && ui != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
  if (load != nullptr) {
    // Waits for a job that is loading now; one that has not started finds the record abandoned.
    std::lock_guard<std::mutex> lock(load->mutex);
    load->abandoned = true;
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    // Gives back the reference the job took when it loaded the texture. The image sprite was given
    // one of its own in `SetupLayout`.
    if (load->picture != nullptr && cache != nullptr) cache->Release(load->picture);
    load->picture = nullptr;
    // Unregisters only what this load registered, and only after the layout made from it was
    // released above.
    if (load->layoutRegistered && ui != nullptr) ui->UnregisterLayout(kLayoutId);
    load->layoutRegistered = false;
  }
  // The lock's block has ended by now, which matters because dropping the last reference destroys
  // the mutex, and a mutex must not be destroyed while locked. A job still in the queue keeps the
  // record alive through its own copy.
  load.reset();
  picture = nullptr;
  if (EffectController* effects = FieldEffects()) {
    const auto unload = [effects](uint32_t id) {
      const EffectController::LoadSlot* slot = effects->GetSlot(id);
      // Slots without loaded data have a negative `dataId` and are left alone, since the script
      // effects in the range below need not have been loaded.
      if (slot != nullptr && slot->dataId >= 0) effects->ReleaseEffect(id, 0, true);
    };
    unload(kLogoEffectId);
    unload(kSubEffectId);
    for (uint32_t id = kScriptEffectFirst; id <= kScriptEffectLast; ++id) unload(id);
  }
  logoEffectSlot = -1;
  subEffectSlot = -1;
}

// ---- Helpers ----

void Menu::QueueLoad() {
  // A new record for each load: a job left over from before a language reload still writes to its
  // old, abandoned record and cannot mark this load as done.
  load = std::make_shared<LoadRecord>();
  std::shared_ptr<LoadRecord> record = load;
  // The job captures the name by value and does not touch the menu or `row`, both of which may
  // change or go away while it waits in the queue.
  vrx::StaticString<64> pictureName;
  if (row != nullptr && NonNull(row->picture)[0] != '\0') {
    // The path comes from table data and is accepted only inside the data folders. A refused
    // picture is logged and the title goes on without one.
    if (vrx::IsConfinedDataPath(row->picture)) {
      pictureName = row->picture;
    } else {
      VRX_LOG(3, kMessageTitlePictureRefused, row->picture);
    }
  }
  // Runs on the loading thread and holds the record's mutex through the whole load. `ReleaseUi`
  // therefore either waits for the finished load and frees it, or sets `abandoned` first and the
  // job loads nothing.
  auto job = [record, pictureName](bool cancelled) {
    {
      std::lock_guard<std::mutex> lock(record->mutex);
      if (!cancelled && !record->abandoned) {
        if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
          record->layoutRegistered = ui->RegisterLayout(kLayoutPath, kLayoutId);
        }
        vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
        if (cache != nullptr && pictureName.CStr()[0] != '\0') record->picture = cache->LoadTexture(pictureName.CStr(), 0);
      }
    }
    // Raised after the results are written, so whoever sees it may read them without the lock. It
    // is raised for a cancelled or abandoned job too, otherwise `StateLoad` would wait for good.
    record->loaded.exchange(true);
  };
  LoadingThread* thread = LoadingThread::GetInstance();
  if (thread != nullptr) {
    thread->AddJob(job, kLoadGroupMask, kLoadPriority);
  } else {
    // Without a loading thread the job runs right here, and `loaded` is already set when this
    // method returns.
    job(false);
  }
}

void Menu::SetupLayout() {
  // Read without the mutex: `StateLoad` calls this only after it has seen `loaded`, and the job
  // writes nothing to the record after that.
  if (load != nullptr) picture = load->picture;
  introClip = row != nullptr ? NonNull(row->introClip) : "";
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, false) : nullptr;
  // Leaves both lists null when there is no layout, which is why the states test the lists before
  // using them.
  if (layout == nullptr || layout->root == nullptr) return;
  // Puts the layout at the start of the menu clip, so the menu is not seen in its finished
  // position before `StateIntro` plays that clip.
  layout->ShowAnimationClipStart(kClipMenuIn);
  vrx::ui::Item* rights = layout->root->Find("copy_right", vrx::ui::kFindWholeTree, false);
  // The type hash is compared before the cast, because an item found by name could be of another
  // type and the static cast does not check.
  if (rights != nullptr && rights->GetTypeHash() == vrx::ui::kTextTypeHash) {
    auto* text = static_cast<vrx::ui::Text*>(rights);
    text->strKeyHash = vrx::NameHash(kTextRights);
    text->SetText(NonNull(datatable::Manager::FindText(text->strKeyHash)));
  }
  vrx::ui::Item* image = layout->root->Find("image", vrx::ui::kFindWholeTree, false);
  if (image != nullptr && image->GetTypeHash() == vrx::ui::kSpriteTypeHash && picture != nullptr) {
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    // The sprite holds a reference of its own; the title keeps the load's until its clean-up.
    if (cache != nullptr && cache->AddRef(picture)) static_cast<vrx::ui::Sprite*>(image)->SetTexture(picture, true);
  }
  if (vrx::ui::Item* main = layout->root->Find("main", vrx::ui::kFindWholeTree, false)) {
    commandList = new (std::nothrow) TopMenu(main);
  }
  if (vrx::ui::Item* difficulty = layout->root->Find("difficulty", vrx::ui::kFindWholeTree, false)) {
    difficultyList = new (std::nothrow) DifficultMenu(difficulty);
  }
}

// Starts the logo effect `time` into its run and puts it on the layout's marker item. Nothing
// happens when the marker or the effect controller is missing, and the slot then keeps its value.
void Menu::StartLogoEffect(float time) {
  vrx::ui::Item* point = layout != nullptr && layout->root != nullptr
                             ? layout->root->Find("logo_effect_point", vrx::ui::kFindWholeTree, false)
                             : nullptr;
  EffectController* effects = FieldEffects();
  if (point == nullptr || effects == nullptr) return;
  // An effect still held in the slot is stopped before its number is overwritten; otherwise it
  // would play on with nothing left to address it.
  if (logoEffectSlot != -1) effects->StopKeys(logoEffectSlot, logoEffectSlot);
  logoEffectSlot = effects->PlayAuto(kLogoEffectId, nullptr, 0, time);
  PlaceLogoEffect(false);
}

// Converts the marker's place in the layout into the effect's transform. A fresh effect gets the
// identity rotation; after a resize `keepRotation` carries over the current one, because the whole
// transform is set again and the turn would be lost.
void Menu::PlaceLogoEffect(bool keepRotation) {
  vrx::ui::Item* point = layout != nullptr && layout->root != nullptr
                             ? layout->root->Find("logo_effect_point", vrx::ui::kFindWholeTree, false)
                             : nullptr;
  EffectController* effects = FieldEffects();
  if (point == nullptr || effects == nullptr || logoEffectSlot == -1) return;
  vmath::Quat rotation = vmath::Quat::Identity();
  if (keepRotation) {
    const EffectController::Instance* instance = effects->FindInstance(logoEffectSlot);
    if (instance == nullptr) {
      VRX_LOG(3, kMessageNoEffectSlot, "GetTransform", logoEffectSlot);
      return;
    }
    rotation = instance->transform.rotation;
  }
  const vrx::Application* app = vrx::Application::GetInstance();
  const float w = app != nullptr ? static_cast<float>(app->width) : static_cast<float>(vrx::Application::kDesignWidth);
  const float h = app != nullptr && app->height != 0 ? static_cast<float>(app->height)
                                                     : static_cast<float>(vrx::Application::kDesignHeight);
  const auto layoutW = static_cast<float>(layout->width);
  const auto layoutH = static_cast<float>(layout->height);
  // The world matrix is as recent as the layout's last update, so after a resize
  // `PlaceLogoAfterResize` updates the layout before coming here.
  const vmath::Vector3 at = point->worldMatrix.GetTranslation();
  float position[3] = {};
  float scale = 0.0f;
  ComputeLogoTransform(at.x, at.y, layoutW, layoutH, w, h, position, &scale);
  effects->SetTransform(logoEffectSlot, vmath::Vector3(position[0], position[1], position[2]), rotation,
                        vmath::Vector3(scale, scale, scale), nullptr, nullptr, 3, true);
}

// Maps a layout point to a space with its origin at the screen centre, y up from -1 to 1 and x
// from -aspect to aspect. On a 1920x1080 layout and screen, the point (1920, 0) gives (1.78, 1)
// and the centre gives (0, 0). The scale is 0.5 from 16:9 upwards and shrinks on narrower screens:
// 4:3 gives 1.333 / 1.778 = 0.75, so 0.375.
void Menu::ComputeLogoTransform(float x, float y, float w, float h, float screenW, float screenH, float position[3],
                                float* scale) {
  const float aspect = screenH > 0.0f ? screenW / screenH : kWideAspect;
  position[0] = w > 0.0f ? aspect * (x / w - 0.5f) * 2.0f : 0.0f;
  position[1] = h > 0.0f ? -(y / h - 0.5f) * 2.0f : 0.0f;
  position[2] = 0.0f;
  *scale = kLogoScale * std::min(1.0f, aspect / kWideAspect);
}

void Menu::FadeEffect(int32_t slot, float alpha, float time) const {
  if (EffectController* effects = FieldEffects()) effects->FadeAlpha(slot, alpha, time);
}

// Returns -1 when there is no list or no cursor row, a value outside the difficulties 0 to 4.
int32_t Menu::CursorDifficulty() const {
  const auto* cursor = difficultyList != nullptr ? static_cast<const DifficultMenu::Item*>(difficultyList->GetCursorItem())
                                                 : nullptr;
  return cursor != nullptr ? cursor->difficulty : -1;
}

// Opens the message box with the yes/no menu. A negative `menuY` asks for the menu to sit below
// the message, whose height depends on its text. The answer is collected by `TakeAnswer`.
void Menu::ShowQuestion(const char* text, float menuY) const {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  if (ui::Message* message = gameUi->GetMessage()) {
    message->ResetFlags();
    message->SetPosition(-1.0f, kMessageY);
    message->SetText(text);
    message->SetFlags(kMessageFlags);
    message->Open(nullptr);
    if (menuY < 0.0f) {
      // Read after the message has its text and is open. A frame 200 high puts the menu at 300 +
      // 200 + 50 = 550; without a frame the height counts as 0.
      const float height = message->GetFrame() != nullptr ? message->GetFrame()->height : 0.0f;
      menuY = kMessageY + height + kContinueMenuGap;
    }
  }
  // `menuY` is still negative here only when there was no message to measure; the menu then goes
  // to 300 + 50 = 350.
  gameUi->OpenYesNoMenu(kAnswerSlot, menuY < 0.0f ? kMessageY + kContinueMenuGap : menuY);
}

// Polled once per frame. It returns `kAnswerOpen` until the menu is decided or cancelled, then
// closes the message and the menu and returns the answer, so a caller must act on the first answer
// it gets.
int32_t Menu::TakeAnswer() const {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kAnswerSlot) : nullptr;
  if (menu != nullptr && !menu->decided && !menu->cancelled) return kAnswerOpen;
  // No is the default: a cancelled menu, a missing menu or a decided menu without a cursor row all
  // count as no. Yes takes a decided row whose id is `kAnswerYes`.
  int32_t answer = kAnswerNo;
  if (menu != nullptr && menu->decided && menu->GetRowCount() > 0) {
    const ui::ListMenuItem* chosen = menu->GetCursorItem();
    if (chosen != nullptr && chosen->id == kAnswerYes) answer = kAnswerYes;
  }
  if (ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr) message->Close();
  if (menu != nullptr) menu->Close();
  return answer;
}

void Menu::CommandInputOn() const {
  if (commandList != nullptr) commandList->SetInputEnable(true);
}

// Puts the question, the title and the subtitle on lines of their own, followed by the lines of
// the detail that are not empty. Question "Q", title "T", subtitle "S" and detail "A\n\nB" give
// "Q\nT\nS\nA\nB". An empty title or subtitle still takes up its line.
std::string Menu::BuildContinueText(const char* question, const char* saveTitle, const char* saveSubtitle,
                                    const char* saveDetail) {
  std::string text = NonNull(question);
  text += '\n';
  AppendSaveText(text, NonNull(saveTitle), kSaveTextLimit);
  text += '\n';
  AppendSaveText(text, NonNull(saveSubtitle), kSaveTextLimit);
  std::string detail;
  AppendSaveText(detail, NonNull(saveDetail), kSaveTextLimit);
  size_t start = 0;
  // `start` may equal the size after a closing line break; the search then finds nothing, the
  // empty rest is skipped and the loop ends.
  while (start <= detail.size()) {
    const size_t end = detail.find('\n', start);
    const size_t stop = end == std::string::npos ? detail.size() : end;
    if (stop > start) {
      text += '\n';
      text.append(detail, start, stop - start);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text;
}

// Clears what an earlier session left in the save images, the script stores and the quests.
// Callers run it after the difficulty is settled and before the fade out begins.
void Menu::SetupNewGame(int32_t difficulty) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    save->GetLiveImage().Reset();
    save->GetRetryImage().Reset();
  }
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    scripts->ResetStores();
    // The flag and the difficulty are written after the stores are reset, since a reset that came
    // later would wipe them.
    scripts->SetScenarioFlag(kFlagInitialized);
    scripts->globalWork[kWorkDifficulty] = vrx::script::Value::FromInt(difficulty).GetWord();
  }
  if (quest::Manager* quests = quest::Manager::GetInstance()) quests->Reset();
}

// ---- States ----

void Menu::StateWaitIdle(Menu* self, float) {
  // Waits for a save operation that may still be running when the title starts, because the next
  // state sends a request of its own.
  if (!self->FirstFrame() && SaveFlowIdle()) self->stateMachine.ChangeState(kStateSearchLatest);
}

void Menu::StateSearchLatest(Menu* self, float) {
  if (self->FirstFrame()) {
    // Sent on the first frame; the idle test is made from the next frame on, so the flow is not
    // taken for finished before the request has gone out.
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->RequestSearchLatest();
  } else if (SaveFlowIdle()) {
    self->stateMachine.ChangeState(kStateSearchClearData);
  }
}

void Menu::StateSearchClearData(Menu* self, float) {
  if (self->FirstFrame()) {
    // Follows the search for the newest save instead of running beside it, as both go through the
    // same save flow.
    if (savedata::SaveLoadState* flow = SaveFlow()) flow->Request(savedata::SaveLoadState::kSearchClearData);
  } else if (SaveFlowIdle()) {
    self->stateMachine.ChangeState(kStateLoad);
  }
}

// Queues the job and calls the map script on the first frame, then stays until both are done. The
// language reload enters here again to build the title anew.
void Menu::StateLoad(Menu* self, float) {
  if (self->FirstFrame()) {
    self->QueueLoad();
    if (fieldmap::Manager* field = Field()) field->CallMapScriptFunction(kScriptOnLoad, nullptr, 0);
    return;
  }
  if (self->load == nullptr || !self->load->loaded.load() || MapScriptRunning()) return;
  // The field's effect controller is stepped by this thread, so the logo effects load here rather
  // than in the loading job.
  if (EffectController* effects = FieldEffects()) {
    effects->LoadEffect(kLogoEffectId, kLogoEffectName, false);
    effects->LoadEffect(kSubEffectId, kSubEffectName, false);
  }
  if (fieldmap::Manager* field = Field(); field != nullptr && field->shellLink.closeLoadingScreen != nullptr) {
    // Closed only once the job and the script are done, so the loading screen covers the whole
    // wait.
    field->shellLink.closeLoadingScreen();
  }
  self->SetupLayout();
  self->stateMachine.ChangeState(kStateIntro);
}

// Plays the row's intro clip, starts the logo effect with it and brings in the menu part way
// through. The state ends when the clip stops, when the player skips, or on the second frame if
// the row names no clip. The command list is updated throughout but takes no input until
// `StateMain`.
void Menu::StateIntro(Menu* self, float dt) {
  vrx::ui::Layout* layout = self->layout;
  const bool hasClip = self->introClip.CStr()[0] != '\0' && layout != nullptr;
  if (self->FirstFrame()) {
    if (layout != nullptr) layout->visible = 1;
    if (hasClip) layout->PlayAnimationClip(self->introClip.CStr());
    FadeSprite(kFadeLayerScreen, 0.0f, kIntroFadeTime);
    FadeSprite(kFadeLayerSecond, 0.0f, kIntroFadeTime);
    // Nothing in these states clears the flag, so when a language change leads through the intro a
    // second time the music plays on instead of starting over.
    if (!self->musicStarted && self->row != nullptr) {
      if (sound::Manager* sounds = sound::Manager::GetInstance()) {
        sounds->music.PlayBGM(self->row->musicId, self->row->musicFade, kMusicTrack);
      }
      self->musicStarted = true;
    }
    if (EffectController* effects = FieldEffects()) self->subEffectSlot = effects->PlayAuto(kSubEffectId, nullptr, 0, 0.0f);
    // Marks the logo as not started, which makes the next frame start it. The reset of
    // `menuInPlayed` below does the same for the menu clip.
    self->logoEffectSlot = -1;
    if (self->commandList != nullptr) {
      // Opened now so that its rows are ready while the menu clip moves in; the input goes off
      // straight after, or a skip button could also decide a row.
      self->commandList->Open(0);
      self->commandList->SetInputEnable(false);
    }
    self->menuInPlayed = false;
    if (fieldmap::Manager* field = Field()) field->CallMapScriptFunction(kScriptEvent, nullptr, 0);
  } else if (hasClip && layout->IsAnimationClipPlaying(self->introClip.CStr())) {
    if (self->logoEffectSlot == -1) self->StartLogoEffect(0.0f);
    // The clip time is compared with `>=`, since a frame may step over 4.0 exactly, and
    // `menuInPlayed` keeps later frames from starting the clip again.
    if (layout->GetAnimationClipTime(self->introClip.CStr()) >= kMenuInTime && !self->menuInPlayed) {
      layout->PlayAnimationClip(kClipMenuIn);
      self->menuInPlayed = true;
    }
    if (SkipPressed()) {
      // Both clips are set to their ends, the menu clip even if it had not begun, so the layout
      // looks the same as after a full intro. The logo effect is restarted near its settled part
      // to match.
      layout->ShowAnimationClipEnd(self->introClip.CStr());
      layout->ShowAnimationClipEnd(kClipMenuIn);
      self->StartLogoEffect(kSkippedLogoTime);
      sound::PlaySE(kSoundDecide);
      self->stateMachine.ChangeState(kStateMain);
    }
  } else {
    // Without an intro clip the logo and the menu show at once.
    if (!hasClip && layout != nullptr) {
      if (self->logoEffectSlot == -1) self->StartLogoEffect(0.0f);
      if (!self->menuInPlayed) layout->ShowAnimationClipEnd(kClipMenuIn);
      self->menuInPlayed = true;
    }
    self->stateMachine.ChangeState(kStateMain);
  }
  if (self->commandList != nullptr) self->commandList->Update(dt);
}

// Runs the command list and sends the decided row to its state. While nothing is decided it counts
// the idle time that leads to the attract movie.
void Menu::StateMain(Menu* self, float dt) {
  if (self->FirstFrame()) {
    self->CommandInputOn();
    self->idleTime = 0.0f;
  }
  TopMenu* list = self->commandList;
  if (list == nullptr) return;
  list->Update(dt);
  if (list->decided) {
    const auto* chosen = static_cast<const TopMenu::Item*>(list->GetCursorItem());
    // Without a cursor row the value is -1, which lands in the default case and turns the input
    // back on so that the list can be used again.
    switch (chosen != nullptr ? chosen->command : -1) {
      case TopMenu::kContinue: self->stateMachine.ChangeState(kStateContinueConfirm); break;
      case TopMenu::kNewGame:
        self->stateMachine.ChangeState(kStateDifficultyIn);
        // Switched off here because the difficulty states handle only their own list. Continue and
        // load game switch the command list off in their own first frame.
        list->SetInputEnable(false);
        break;
      case TopMenu::kLoadGame: self->stateMachine.ChangeState(kStateLoadGame); break;
      case TopMenu::kSystem:
        self->stateMachine.ChangeState(kStateSystem);
        list->SetInputEnable(false);
        break;
      // Pushed and not changed to, unlike the other commands, so the main state stays beneath it
      // on the stack.
      case TopMenu::kExit: self->stateMachine.PushState(kStateExit); break;
      default: list->SetInputEnable(true); break;
    }
    return;
  }
  // The attract movie starts after the row's idle time without any menu input.
  const char* movie = self->row != nullptr ? NonNull(self->row->movie) : "";
  // A row without a movie leaves the title waiting for as long as the player likes.
  if (movie[0] == '\0') return;
  if (IdleInputActive()) {
    self->idleTime = 0.0f;
    return;
  }
  self->idleTime += dt;
  // `row` cannot be null here, because without a row the movie name is empty and the method has
  // already returned.
  if (self->idleTime > self->row->idleTime) self->stateMachine.ChangeState(kStateDemoFadeOut);
}

void Menu::StateLoadGame(Menu* self, float) {
  savedata::SaveLoadState* flow = SaveFlow();
  if (self->FirstFrame()) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    if (self->commandList != nullptr) self->commandList->SetInputEnable(false);
    // A request that is refused, or a missing save manager, leads straight back to the command
    // list instead of waiting for a dialog that will not come.
    if (save == nullptr || !save->RequestLoad(0)) {
      self->stateMachine.ChangeState(kStateMain);
      self->CommandInputOn();
    }
    return;
  }
  // Both must hold: the player is through with the dialog and the flow has finished its work.
  // `lastResult` is read only after that.
  if (flow != nullptr && (!flow->dialogFinished || !flow->IsIdle())) return;
  if (flow != nullptr && flow->lastResult == savedata::SaveLoadState::kResultSuccess) {
    self->result = kResultLoaded;
    self->stateMachine.ChangeState(kStateLeave);
  } else {
    // Covers a cancelled dialog as well as a failed load, since anything but success returns to
    // the commands.
    self->stateMachine.ChangeState(kStateMain);
    self->CommandInputOn();
  }
}

void Menu::StateDifficultyIn(Menu* self, float dt) {
  DifficultMenu* list = self->difficultyList;
  if (self->FirstFrame()) {
    if (self->layout != nullptr) self->layout->PlayAnimationClip(kClipDifficultIn);
    if (list != nullptr) {
      list->Open(ui::ListMenuBase::kOpenCancellable);
      // The list opens with the clip but takes input only in `StateDifficultySelect`, so a row
      // cannot be decided while it is still moving in.
      list->SetInputEnable(false);
    }
    // The logo is an effect and not part of the layout, so the layout's clip does not hide it; it
    // is faded here and brought back in `StateDifficultyOut`.
    self->FadeEffect(self->logoEffectSlot, 0.0f, kLogoFadeTime);
  }
  if (list != nullptr) list->Update(dt);
  if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying(kClipDifficultIn)) {
    self->stateMachine.ChangeState(kStateDifficultySelect);
  }
}

void Menu::StateDifficultySelect(Menu* self, float dt) {
  DifficultMenu* list = self->difficultyList;
  if (list == nullptr) {
    self->stateMachine.ChangeState(kStateDifficultyOut);
    return;
  }
  // Also reached after a no in `StateDifficultyConfirm`, so the list takes input again with its
  // cursor where the player left it.
  if (self->FirstFrame()) list->SetInputEnable(true);
  list->Update(dt);
  if (list->cancelled) {
    self->stateMachine.ChangeState(kStateDifficultyOut);
  } else if (list->decided) {
    // Difficulties 0 to 2 start the game at once, while 3 and 4 go through the question.
    const int32_t difficulty = self->CursorDifficulty();
    // The hard ones ask first; the game is set up only once the player said yes.
    if (difficulty > kHardest) {
      self->stateMachine.ChangeState(kStateDifficultyConfirm);
    } else {
      self->SetupNewGame(difficulty);
      self->result = kResultNewGame;
      self->stateMachine.ChangeState(kStateLeave);
    }
  }
}

void Menu::StateDifficultyConfirm(Menu* self, float) {
  if (self->FirstFrame()) {
    self->ShowQuestion(NonNull(datatable::Manager::FindText(vrx::NameHash(kTextDifficulty))), kDifficultyMenuY);
    return;
  }
  const int32_t answer = self->TakeAnswer();
  if (answer == kAnswerOpen) return;
  if (answer == kAnswerYes) {
    // The list has not been updated since the row was decided, so the cursor still stands on the
    // difficulty the question was about.
    self->SetupNewGame(self->CursorDifficulty());
    self->result = kResultNewGame;
    self->stateMachine.ChangeState(kStateLeave);
  } else {
    self->stateMachine.ChangeState(kStateDifficultySelect);
  }
}

void Menu::StateDifficultyOut(Menu* self, float dt) {
  DifficultMenu* list = self->difficultyList;
  if (self->FirstFrame()) {
    if (self->layout != nullptr) self->layout->PlayAnimationClip(kClipDifficultOut);
    if (list != nullptr) {
      // Input goes off before the closing clip, so no row can be decided on the way out. The
      // command list gets its input back in the first frame of `StateMain`.
      list->SetInputEnable(false);
      list->Close();
    }
    self->FadeEffect(self->logoEffectSlot, 1.0f, kLogoFadeTime);
  }
  if (list != nullptr) list->Update(dt);
  if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying(kClipDifficultOut)) {
    self->stateMachine.ChangeState(kStateMain);
  }
}

void Menu::StateContinueConfirm(Menu* self, float) {
  if (self->FirstFrame()) {
    const savedata::SaveLoadState* flow = SaveFlow();
    const vrx::savedata::SaveDetail empty;
    // A reference to the empty detail stands in when there is no save flow, so the question still
    // opens, with blank save lines.
    const vrx::savedata::SaveDetail& detail = flow != nullptr ? flow->latestDetail : empty;
    const std::string text = BuildContinueText(datatable::Manager::FindText(vrx::NameHash(kTextContinue)),
                                               detail.title.CStr(), detail.subtitle.CStr(), detail.detail.CStr());
    FadeSprite(kFadeLayerScreen, kDimAlpha, kDimTime);
    // The negative position lets the menu follow the height of the message, which varies with the
    // number of detail lines.
    self->ShowQuestion(text.c_str(), -1.0f);
    if (self->commandList != nullptr) self->commandList->SetInputEnable(false);
    return;
  }
  // Gives the dimming its 0.2 seconds before the answer is read.
  if (self->stateMachine.stateCounter > kDimTime) self->stateMachine.ChangeState(kStateContinueAnswer);
}

void Menu::StateContinueAnswer(Menu* self, float) {
  const int32_t answer = self->TakeAnswer();
  if (answer == kAnswerOpen) return;
  if (answer == kAnswerYes) {
    self->stateMachine.ChangeState(kStateContinueLoad);
    return;
  }
  // Only a no lifts the dimming. After a yes the screen stays dim through the load, and
  // `StateLeave` fades on from there to black.
  FadeSprite(kFadeLayerScreen, 0.0f, kDimTime);
  self->stateMachine.ChangeState(kStateMain);
  self->CommandInputOn();
}

void Menu::StateContinueLoad(Menu* self, float) {
  if (self->FirstFrame()) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    // Loads the slot the save flow holds as found, without a slot dialog. The wait for the result
    // starts on the next frame.
    if (save != nullptr) save->RequestLoadSlot(save->saveLoad.foundSlot);
    return;
  }
  if (!SaveFlowIdle()) return;
  const savedata::SaveLoadState* flow = SaveFlow();
  if (flow != nullptr && flow->lastResult == savedata::SaveLoadState::kResultSuccess) {
    self->result = kResultContinued;
    self->stateMachine.ChangeState(kStateLeave);
    return;
  }
  // A failed load undoes the dimming from `StateContinueConfirm` before the commands return.
  FadeSprite(kFadeLayerScreen, 0.0f, kDimTime);
  self->stateMachine.ChangeState(kStateMain);
  self->CommandInputOn();
}

// Creates the options menu, steps it until it reports finished and then deletes it. If the
// language is unchanged the logo fades back in; otherwise the title is rebuilt in the new
// language.
void Menu::StateSystem(Menu* self, float dt) {
  if (self->FirstFrame()) {
    self->optionMenu = new (std::nothrow) campmenu::OptionMenu(1);
    self->FadeEffect(self->logoEffectSlot, 0.0f, kSystemLogoFadeTime);
    if (self->optionMenu != nullptr) {
      self->optionMenu->LoadRequest();
      self->optionMenu->Open();
    }
    return;
  }
  if (self->optionMenu != nullptr) self->optionMenu->UpdateMenus(dt);
  // The logo's position and scale depend on the window size, and the effect does not follow the
  // layout by itself.
  if (campmenu::OptionResizedThisFrame()) self->PlaceLogoAfterResize();
  if (self->optionMenu != nullptr && !self->optionMenu->IsFinished()) return;
  delete self->optionMenu;
  self->optionMenu = nullptr;
  const int32_t language = CurrentTextLanguage();
  // `textLanguage` still holds the language this title was built with, so picking another one and
  // then going back to it causes no reload.
  if (language == self->textLanguage) {
    self->FadeEffect(self->logoEffectSlot, 1.0f, kSystemLogoFadeTime);
    self->stateMachine.ChangeState(kStateMain);
    return;
  }
  self->textLanguage = language;
  self->stateMachine.ChangeState(kStateLanguageReload);
  // Pushed on top of the reload, so the screen fades to black first and the reload beneath it
  // starts once the fade pops itself.
  self->stateMachine.PushState(kStateLanguageFadeOut);
}

void Menu::PlaceLogoAfterResize() {
  if (layout == nullptr || layout->root == nullptr) return;
  // Updated with a time of 0: the items take up their places for the new size without any
  // animation moving on, and the marker's matrix is current when the logo is placed.
  vrx::ui::AnimationClipPlayer::UpdatePlayers(layout->players, 0.0f);
  if (layout->mode == 2) layout->SetupCamera();
  layout->root->Update(0.0f, layout);
  PlaceLogoEffect(true);
}

// Prepares for quitting on the first frame, then lets the decide sound play out before the window
// is asked to close. If the sound is not playing by the second frame, the close message goes out
// at once.
void Menu::StateExit(Menu* self, float) {
  if (self->FirstFrame()) {
    campmenu::OptionSetQuitting(true);
    if (vrx::Input* input = vrx::Input::GetInstance()) input->keyboardMouseEnabled = 0;
    if (vrx::Framework* framework = vrx::Framework::GetInstance()) {
      framework->active.store(true);
      framework->runInBackground.store(true);
    }
    return;
  }
  if (self->DecideSoundKnown()) {
    self->stateMachine.ChangeState(kStateExitWait);
  } else {
    PostClose();
  }
}

void Menu::StateExitWait(Menu* self, float) {
  if (!self->DecideSoundKnown()) PostClose();
}

// True while the command list's decide sound is still playing. Without a list or a sound manager
// it is false, so quitting does not wait for a sound that cannot end.
bool Menu::DecideSoundKnown() const {
  const sound::Manager* sounds = sound::Manager::GetInstance();
  return commandList != nullptr && sounds != nullptr &&
         sounds->IsPlaying(static_cast<int32_t>(commandList->decideSound));
}

// Posts a message instead of quitting on the spot, so the closing goes through the window's own
// message handling after this update.
void Menu::PostClose() {
  const vrx::Application* app = vrx::Application::GetInstance();
  if (app != nullptr) plat::window::PostMessage(app->window, plat::window::kMessageClose, 0, 0);
}

void Menu::StateDemoFadeOut(Menu* self, float) {
  if (self->FirstFrame()) {
    StopMusic();
    self->FadeEffect(self->logoEffectSlot, 0.0f, kLogoFadeTime);
    self->FadeEffect(self->subEffectSlot, 0.0f, kLogoFadeTime);
    FadeSprite(kFadeLayerScreen, 1.0f, kLeaveFadeTime);
    return;
  }
  if (!FadeFinished()) return;
  // Hidden only once the screen is black, so the layout is not seen vanishing and does not lie
  // over the movie.
  if (self->layout != nullptr) self->layout->visible = 0;
  self->stateMachine.ChangeState(kStateDemoMovie);
}

void Menu::StateDemoMovie(Menu* self, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->FirstFrame()) {
    // A time of 0 clears the black at once, as it would otherwise cover the movie. The layout is
    // already hidden, so the title does not show through.
    FadeSprite(kFadeLayerScreen, 0.0f, 0.0f);
    const char* movie = self->row != nullptr ? NonNull(self->row->movie) : "";
    vrx::video::Manager* videos = vrx::video::Manager::GetInstance();
    // Stays at -1 when the movie is refused or cannot be played; the next frame then leaves the
    // title with the movie result as if it had ended.
    self->movieHandle = -1;
    if (movie[0] != '\0' && !vrx::IsConfinedDataPath(movie)) {
      VRX_LOG(3, kMessageTitleMovieRefused, movie);
    } else if (videos != nullptr && movie[0] != '\0') {
      self->movieHandle = videos->Play(movie, kMovieFlags);
    }
    vrx::video::Player* player = videos != nullptr ? videos->GetPlayer(self->movieHandle) : nullptr;
    if (player != nullptr) player->Play();
    if (gameUi != nullptr && self->movieHandle >= 0) gameUi->ShowMovie(self->movieHandle, ui::Manager::kMovieFullScreen);
    return;
  }
  // The movie counts as running while the UI manager still shows this handle; another handle
  // there, or none, ends the wait.
  if (self->movieHandle >= 0 && gameUi != nullptr && gameUi->GetMovieHandle() == self->movieHandle) return;
  self->result = kResultMovie;
  self->stateMachine.ChangeState(kStateLeave);
}

void Menu::StateLanguageReload(Menu* self, float) {
  if (self->FirstFrame()) {
    // The layout, lists and effects go one frame before the language is reloaded, so nothing on
    // the title still uses the old texts when they are replaced.
    self->ReleaseUi();
    return;
  }
  // A successful reload makes `row` stale, so it is looked up again by its key. The null generator
  // means that the first row with the key is taken, and a missing key leaves `row` null.
  const uint32_t key = self->rowKey;
  // Without the application the title loads again in the language it had.
  if (campmenu::OptionReloadLanguage(self->textLanguage)) self->ChooseRow(key, nullptr);
  self->stateMachine.ChangeState(kStateLoad);
}

void Menu::StateLanguageFadeOut(Menu* self, float) {
  if (self->FirstFrame()) {
    FadeSprite(kFadeLayerScreen, 1.0f, kLeaveFadeTime);
    return;
  }
  // Popping brings back the language reload that `StateSystem` put beneath this state.
  if (FadeFinished()) self->stateMachine.PopState();
}

// The shared way out: the state before it has stored `result`, and this one fades the music and
// the screen. The end state is reached only when the screen is black.
void Menu::StateLeave(Menu* self, float) {
  if (self->FirstFrame()) {
    StopMusic();
    FadeSprite(kFadeLayerScreen, 1.0f, kLeaveFadeTime);
    return;
  }
  if (FadeFinished()) self->stateMachine.ChangeState(kStateEnd);
}

}  // namespace tenvo::title
