/*
 * Runs the loading screen as a five-state machine: hidden, waiting out a delay, opening, shown and
 * closing. Initialize builds the layout, a row of runner sprites and a list of character textures
 * sorted by id; Finalize gives them back. Start picks the picture, the tip and the characters, and
 * Update then moves the states along and animates the runners. The states share the finished flag,
 * which leads an open screen to close and which Start clears through ChooseRunners.
 */
#include "application/application_now_loading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/templates/vrx_sorted.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_tips.h"
#include "ui/staging/ui_fade_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo {
namespace {

constexpr const char* kLayoutPath = "layout/loading.lay";
constexpr const char* kLoadingTypeFunction = "system.GetNowLoadingType";
constexpr uint32_t kLayoutGroupMask = 2;
// The wait before the layout appears, shorter when there is a tip to read. The plain value also
// serves as the icon's delay once a screen with a tip is open.
constexpr float kDelayPlain = 0.5f;
constexpr float kDelayWithTip = 0.2f;
constexpr float kIconFadeTime = 0.1f;
constexpr float kRunnerBaseInterval = 0.1f;
constexpr float kRunnerSpacing = 128.0f;
// Eight frames on four columns make a sheet of two rows.
constexpr int32_t kRunnerFrames = 8;
constexpr int32_t kRunnerColumns = 4;
// A member with any of these flags ends the party walk.
constexpr uint32_t kNotRunningMember = 0x43;
constexpr uint16_t kNoChara = 0xFFFF;

// The picture the script chooses: 0 the running characters, anything else the gear.
int32_t QueryLoadingType() {
  // Asks a script function for the picture. A missing function is logged and gives 0, the running
  // characters.
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t index = script::kNoFunction;
  vrx::script::Script* owner =
      scripts != nullptr ? scripts->FindFunction(kLoadingTypeFunction, nullptr, &index, script::kOwnerKeyAny) : nullptr;
  if (owner == nullptr || index == script::kNoFunction) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", kLoadingTypeFunction);
    return 0;
  }
  // Preset to integer zero, so the value is defined even if the call writes no result.
  uint32_t result = script::kScriptIntegerZero;
  scripts->CallFunctionSync(nullptr, &result, owner, index, nullptr, 0);
  return vrx::script::Value(result).AsInt();
}

// A missing item is logged and returned as null, and a null parent gives null too. The rest of the
// class tests its item pointers, so a layout lacking a part still works with what it has.
vrx::ui::Item* FindItem(vrx::ui::Item* within, const char* name) {
  vrx::ui::Item* item = within != nullptr ? within->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, "NowLoading: %s has no item %s", kLayoutPath, name);
  return item;
}

template <typename Kind>
Kind* FindItemOfKind(vrx::ui::Item* within, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = FindItem(within, name);
  if (item == nullptr) return nullptr;
  // The cast below is unchecked, so the exact type is compared first; an item of another type is
  // treated as missing.
  if (item->GetTypeHash() != typeHash) {
    VRX_LOG(3, "NowLoading: item %s of %s is a %s", name, kLayoutPath, item->GetTypeName());
    return nullptr;
  }
  return static_cast<Kind*>(item);
}

void SetHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

}  // namespace

NowLoading::NowLoading() {
  // The state handlers are static, so this pointer is what reaches them as self.
  stateMachine.user = this;
  stateMachine.states[kStateHidden] = StateHidden;
  stateMachine.states[kStateWaiting] = StateWaiting;
  stateMachine.states[kStateOpening] = StateOpening;
  stateMachine.states[kStateShown] = StateShown;
  stateMachine.states[kStateClosing] = StateClosing;
  tips.Reserve(32);
}

NowLoading::~NowLoading() { Finalize(); }

// Can be called again to rebuild everything, as after a change of language; a live instance is
// finalized first. Missing managers leave the matching parts empty, and the states still run.
void NowLoading::Initialize() {
  if (initialized != 0) Finalize();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Remembered apart from the layout pointer, because registration can succeed while creation
  // fails, and the id must then still be unregistered.
  layoutRegistered_ = ui != nullptr && ui->RegisterLayout(kLayoutPath, kLayoutId);
  layout = layoutRegistered_ ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, false) : nullptr;
  if (layout != nullptr) {
    vrx::ui::Item* root = layout->root;
    tipsItem = FindItem(root, "tips");
    title = FindItemOfKind<vrx::ui::Text>(tipsItem, "title", vrx::ui::kTextTypeHash);
    text = FindItemOfKind<vrx::ui::Text>(root, "text", vrx::ui::kTextTypeHash);
    icon = FindItem(root, "icon");
    gear = FindItem(root, "gear");
    auto* first = FindItemOfKind<vrx::ui::Sprite>(icon, "chr0", vrx::ui::kSpriteTypeHash);
    if (first != nullptr) {
      // The layout supplies one runner, chr0, which becomes runner 0 and the template for the
      // copies. The count must be 0 at this point, which Finalize sees to on a rebuild.
      runners[runnerCount++] = Runner{first, 0, kRunnerBaseInterval, 0.0f};
      while (runnerCount < kMaxRunners) {
        vrx::ui::Item* copy = ui->CloneItem(first, true);
        if (copy != nullptr) icon->AddChild(copy, nullptr);
        // A copy that did not get a parent belongs to nobody else and is deleted here. The screen
        // then makes do with fewer runners, since later code goes by runnerCount.
        if (copy == nullptr || copy->parent == nullptr) {
          delete copy;
          break;
        }
        runners[runnerCount++] = Runner{static_cast<vrx::ui::Sprite*>(copy), 0, kRunnerBaseInterval, 0.0f};
      }
    }
  }

  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (names != nullptr && cache != nullptr) {
    for (uint32_t i = 0; i < names->GetCount(); ++i) {
      const datatable::NameTableData& row = names->GetRow(i);
      if (row.loadingImage == nullptr || row.loadingImage[0] == '\0') continue;
      // The loaded reference passes to AddTexture, which keeps it or releases it.
      AddTexture(row.id, cache->LoadTexture(row.loadingImage, 0));
    }
  }

  initialized = 1;
  stateMachine.Reset(kStateHidden);
  // Runs the hidden state's first frame at once, so the layout is invisible before the first
  // regular Update.
  stateMachine.Update(0.0f);
}

// Forgets the runner sprites, which hang under the layout, then releases the layout before its id.
// Pointers, counts and lists are all reset, so a second call finds nothing to release.
void NowLoading::Finalize() {
  for (Runner& runner : runners) runner = Runner{};
  runnerCount = 0;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr) {
    if (layout != nullptr) ui->ReleaseLayout(layout);
    if (layoutRegistered_) ui->UnregisterLayout(kLayoutId);
  }
  layoutRegistered_ = false;
  layout = nullptr;
  tipsItem = icon = gear = nullptr;
  title = text = nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (const CharaTexture& entry : textures) {
    if (cache != nullptr) cache->Release(entry.texture);
  }
  textures.Clear();
  tips.RemoveAll();
  initialized = 0;
}

// From hidden, everything is chosen and the delay begins. From closing, the screen opens again
// with the picture and tip it already had. In the other states only the runners are chosen anew.
void NowLoading::Start(bool noTips) {
  const int32_t state = GetState();
  if (state == kStateHidden) {
    ShowPicture(QueryLoadingType());
    ChooseTip(noTips);
    stateMachine.ChangeState(kStateWaiting);
  } else if (state == kStateClosing) {
    // Reopens through the "in" clip, without the waiting delay.
    stateMachine.stack[stateMachine.depth].current = decltype(stateMachine)::kNoState;
    stateMachine.ChangeState(kStateOpening);
  }
  // Done in every state, because it also clears finished and so withdraws an earlier request to
  // close.
  ChooseRunners();
}

void NowLoading::Update(float dt) { stateMachine.Update(dt); }

// Shows either the icon with its runners or the gear; 0 means the runners. The gear's loop is
// stopped while it is out of sight.
void NowLoading::ShowPicture(int32_t loadingType) {
  const bool withGear = loadingType != 0;
  SetHidden(icon, withGear);
  SetHidden(gear, !withGear);
  if (layout == nullptr) return;
  if (withGear) {
    layout->PlayAnimationClip("gear_loop");
  } else {
    layout->StopAnimationClip("gear_loop");
  }
}

// Fills the tip texts and sets showDelay. With tips switched off, none available or no script
// manager, the tip is hidden and the longer delay applies.
void NowLoading::ChooseTip(bool noTips) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  script::Manager* flags = script::Manager::GetInstance();
  tips.RemoveAll();
  const datatable::TipsTable* table = tables != nullptr ? tables->GetTipsTable() : nullptr;
  if (!noTips && save != nullptr && save->GetSystemData().GetSettings()[kTipsSetting] != 0 && table != nullptr) {
    table->GetAvailableTips(tips);
  }
  if (tips.IsEmpty() || flags == nullptr) {
    SetHidden(tipsItem, true);
    showDelay = kDelayPlain;
    return;
  }

  // Without a field manager there is no random source, and the tips stay in table order.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) std::shuffle(tips.begin(), tips.end(), field->random);
  const datatable::TipsTableData* chosen = tips[0];
  for (const datatable::TipsTableData* tip : tips) {
    if (!script::Manager::CheckScenarioFlagRange(tip->gameFlag)) break;
    // A tip whose flag is still unset is preferred over one already shown. If the shuffled tips
    // have valid flags 12 (set), 30 (unset) and 31 (unset), the one with 30 is taken; if all are
    // set, the first tip stays.
    if (tip->gameFlag != 0 && !flags->GetScenarioFlag(tip->gameFlag)) {
      chosen = tip;
      break;
    }
  }
  SetHidden(tipsItem, false);
  if (title != nullptr) title->SetText(chosen->title);
  if (text != nullptr) text->SetText(chosen->text);
  // Marks the tip as shown, so the next search passes it over while unseen ones remain.
  if (chosen->gameFlag != 0) flags->SetScenarioFlag(chosen->gameFlag);
  showDelay = kDelayWithTip;
}

// Collects character ids from the party first and then from name rows whose scenario flag is set,
// and spreads them over the runner sprites.
void NowLoading::ChooseRunners() {
  uint16_t chosen[kMaxRunners];
  uint32_t count = 0;
  auto isChosen = [&chosen, &count](uint32_t chrId) {
    return std::find(chosen, chosen + count, chrId) != chosen + count;
  };

  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party != nullptr) {
    // Capped so that the party can't write past the end of chosen.
    const uint32_t walked = std::min<uint32_t>(party->count, kMaxRunners);
    for (uint32_t i = 0; i < walked; ++i) {
      const fieldmap::PartyMember& member = party->entries[i];
      // Ends the walk instead of skipping the member, so those behind it in the party don't run
      // either.
      if ((member.flags & kNotRunningMember) != 0) break;
      // The range is tested before the id is narrowed to 16 bits; otherwise a large or negative id
      // could turn into another character's.
      if (member.chrId < 0 || member.chrId >= kNoChara || FindTexture(static_cast<uint32_t>(member.chrId)) == nullptr) {
        continue;
      }
      chosen[count++] = static_cast<uint16_t>(member.chrId);
      // The leader runs in front.
      if (static_cast<int32_t>(i) == party->leaderIndex) vrx::MoveLastTo(chosen, count, 0);
    }
  }
  // Character 0 stands in when the party gives nobody, so at least one id is chosen.
  if (count == 0) chosen[count++] = 0;

  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const script::Manager* flags = script::Manager::GetInstance();
  if (names != nullptr && flags != nullptr) {
    for (uint32_t i = 0; i < names->GetCount() && count < kMaxRunners; ++i) {
      const datatable::NameTableData& row = names->GetRow(i);
      // The isChosen test keeps a party member from running twice.
      if (row.loadingScenarioFlag == 0 || !flags->GetScenarioFlag(row.loadingScenarioFlag) || isChosen(row.id)) {
        continue;
      }
      chosen[count++] = row.id;
    }
  }

  // There can be fewer sprites than chosen ids if copying failed; the surplus ids are dropped and
  // surplus sprites hidden.
  const uint32_t shown = std::min(count, runnerCount);
  for (uint32_t i = 0; i < runnerCount; ++i) {
    Runner& runner = runners[i];
    if (i >= shown) {
      runner.sprite->SetHidden(true);
      continue;
    }
    // A runner whose texture the content lacks shows nothing.
    if (vrx::Texture* texture = FindTexture(chosen[i])) {
      runner.sprite->SetTexture(texture, true);
    } else {
      runner.sprite->ClearTexture();
    }
    runner.frameTimer = 0.0f;
    const datatable::NameTableData* row = names != nullptr ? names->FindData(chosen[i]) : nullptr;
    float speed = row != nullptr ? row->loadingAnimationSpeed : 1.0f;
    // A speed of 0 or below (or none at all) would stop the runner or make it race.
    if (!(speed > 0.0f) || !std::isfinite(speed)) speed = 1.0f;
    // A speed of 2 halves the interval to 0.05. The check above keeps it positive, which the fmod
    // in AnimateRunners depends on.
    runner.frameInterval = kRunnerBaseInterval / speed;
    runner.sprite->SetHidden(false);
    // Lines the runners up to end at 0: with three shown, x is -256, -128 and 0.
    const float x = -kRunnerSpacing * static_cast<float>(shown - 1 - i);
    runner.sprite->StartTranslation(vmath::Vector3(x, 0.0f, runner.sprite->translation.current.z), 0.0f,
                                    vrx::kKeepEasing);
  }
  finished = 0;
}

void NowLoading::AnimateRunners(float dt) {
  for (uint32_t i = 0; i < runnerCount; ++i) {
    Runner& runner = runners[i];
    runner.frameTimer += dt;
    // At most one step per call. With an interval of 0.1 and a timer of 0.25, the frame advances
    // once and fmod below keeps 0.05, so a slow frame does not make the runner skip cells.
    if (!(runner.frameTimer >= runner.frameInterval)) continue;
    runner.frame = (runner.frame + 1) % kRunnerFrames;
    // The scroll is given in cells: frame 5 is column 1, row 1.
    const vrx::Vector2 cell(static_cast<float>(runner.frame % kRunnerColumns),
                            static_cast<float>(runner.frame / kRunnerColumns));
    runner.sprite->textureScroll.Start(cell, 0.0f, vrx::kKeepEasing);
    runner.frameTimer = std::fmod(runner.frameTimer, runner.frameInterval);
  }
}

void NowLoading::FadeInIcon() {
  if (icon != nullptr) icon->alpha.Start(1.0f, kIconFadeTime, vrx::kEasingLinear);
  // Set even without an icon, so StateShown does not try again on each update.
  iconFadeStarted = 1;
}

// A binary search, correct only while textures stays sorted by chrId. Null means the character has
// no picture; the list keeps its reference.
vrx::Texture* NowLoading::FindTexture(uint32_t chrId) const {
  const uint64_t at = vrx::LowerBound(textures.GetCount(), [&](uint64_t i) { return textures[i].chrId < chrId; });
  return at < textures.GetCount() && textures[at].chrId == chrId ? textures[at].texture : nullptr;
}

// Takes over the caller's reference and keeps the list sorted and free of duplicate ids.
void NowLoading::AddTexture(uint16_t chrId, vrx::Texture* texture) {
  if (texture == nullptr) return;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  const uint64_t count = textures.GetCount();
  const uint64_t at = vrx::LowerBound(count, [&](uint64_t i) { return textures[i].chrId < chrId; });
  if (at < count && textures[at].chrId == chrId) {
    // A later row of the same character replaces the texture; the replaced one goes back.
    if (cache != nullptr) cache->Release(textures[at].texture);
    textures[at].texture = texture;
    return;
  }
  // An unchanged count means the entry could not be added, so the reference is given back instead
  // of being lost.
  if (textures.Add(CharaTexture{chrId, texture}) == count) {
    if (cache != nullptr) cache->Release(texture);
    return;
  }
  // The entry was appended and now moves to its place: adding 7 to 2, 5, 9 appends it at index 3
  // and moves it to index 2.
  vrx::MoveLastTo(textures.GetData(), textures.GetCount(), at);
}

void NowLoading::StateHidden(NowLoading* self, float) {
  // The work is done on entry only; later frames have nothing to do until Start changes the state.
  if (self->stateMachine.GetFramesInState() != 0) return;
  self->iconFadeStarted = 0;
  self->finished = 0;
  // Takes effect without a fade, so that the next FadeInIcon starts from fully transparent.
  if (self->icon != nullptr) self->icon->alpha.Start(0.0f, 0.0f, vrx::kKeepEasing);
  if (self->layout != nullptr) self->layout->visible = 0;
}

void NowLoading::StateWaiting(NowLoading* self, float dt) {
  if (self->finished != 0) self->stateMachine.ChangeState(kStateHidden);
  self->stateMachine.stateCounter += dt;
  // The layout stays invisible until the counter reaches showDelay, 0.5 without a tip and 0.2 with
  // one.
  if (self->stateMachine.stateCounter >= self->showDelay) {
    self->stateMachine.ChangeState(kStateOpening);
  } else if (self->finished != 0) {
    self->stateMachine.ChangeState(kStateHidden);
  }
}

void NowLoading::StateOpening(NowLoading* self, float dt) {
  self->stateMachine.stateCounter += dt;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) {
      self->layout->visible = 1;
      self->layout->PlayAnimationClip("in");
    }
    // Without a tip the icon fades in together with the layout. With one it is held back, and
    // showDelay is reused as the time StateShown waits before fading it in.
    if (self->tipsItem == nullptr || self->tipsItem->IsHidden()) {
      self->FadeInIcon();
    } else {
      self->showDelay = kDelayPlain;
    }
  } else if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying("in")) {
    // Tested from the second frame on, after the clip has been started. A missing layout counts as
    // finished, so the machine can't get stuck here.
    self->stateMachine.ChangeState(kStateShown);
  }
  self->AnimateRunners(dt);
}

void NowLoading::StateShown(NowLoading* self, float dt) {
  self->stateMachine.stateCounter += dt;
  const FadeManager* fades = FadeManager::GetInstance();
  // The screen stays up while a fade layer covers the game. No fade manager counts as clear, so
  // the screen does not wait for a fade that can't end.
  const bool screenClear = fades == nullptr || fades->AreLayersClear();
  if (self->finished != 0 || screenClear) {
    self->finished = 1;
    self->stateMachine.ChangeState(kStateClosing);
  } else if (self->iconFadeStarted == 0 && self->stateMachine.stateCounter >= self->showDelay) {
    self->FadeInIcon();
  }
  self->AnimateRunners(dt);
}

// Plays the "out" clip and goes to hidden when it ends, where the layout is switched off. The
// runners keep moving meanwhile, so they don't freeze during the clip.
void NowLoading::StateClosing(NowLoading* self, float dt) {
  self->stateMachine.stateCounter += dt;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) self->layout->PlayAnimationClip("out");
  } else if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying("out")) {
    self->stateMachine.ChangeState(kStateHidden);
  }
  self->AnimateRunners(dt);
}

}  // namespace tenvo
