/*
 * Holds the helpers shared by the staging widgets and the state machine of the cinema frame.
 * AcquireLayout and ReleaseAcquiredLayout work as a pair over one static table, which counts the
 * live instances of a template so that it is registered once and unregistered with the last one.
 * The cinema frame does not use that table: it creates its instance straight from the UI manager.
 * Its opening and closing states move on when their clip stops, not after a measured time.
 */
#include "ui/staging/ui_staging.h"

#include <cstdio>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::ui {
namespace {

constexpr float kDesignWidth = 1920.0f;
constexpr float kDesignHeight = 1080.0f;
constexpr float kDesignAspect = kDesignWidth / kDesignHeight;

// Templates registered by AcquireLayout with the count of their live instances.
struct AcquiredTemplate {
  int32_t id = 0;
  uint32_t instances = 0;
};
constexpr uint32_t kMaxAcquiredTemplates = 32;
AcquiredTemplate gTemplates[kMaxAcquiredTemplates];

AcquiredTemplate* FindTemplate(int32_t id) {
  for (AcquiredTemplate& entry : gTemplates) {
    // A count of 0 marks a free slot whose id is left over from earlier use, so the id alone
    // proves nothing.
    if (entry.instances != 0 && entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

void CopyText(char* out, uint32_t capacity, const char* text) {
  if (capacity == 0) return;
  // The text is passed as an argument and not as the format, so a percent sign in it is copied as
  // it is. With capacity 4, "abcdef" becomes "abc".
  std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

float GetWindowAspect() {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The test also keeps a zero vertical scale out of the division below.
  if (ui == nullptr || ui->screenScaleY <= 0.0) return kDesignAspect;
  return static_cast<float>((kDesignWidth * ui->screenScaleX) / (kDesignHeight * ui->screenScaleY));
}

void DesignToWindow(float x, float y, float* outX, float* outY) {
  // The design area grows on one axis only. At aspect 2.0 the window counts as 2160 x 1080, so x
  // 960 becomes 1080 and y is unchanged; at 1.5 it counts as 1920 x 1280, so y 540 becomes 640.
  const float r = GetWindowAspect();
  *outX = x / kDesignWidth * (r < kDesignAspect ? kDesignWidth : r * kDesignHeight);
  *outY = y / kDesignHeight * (r < kDesignAspect ? kDesignWidth / r : kDesignHeight);
}

vrx::ui::AnimationClipPlayer* FindClipPlayer(vrx::ui::Layout& layout, const char* clipName, bool logMissing) {
  if (clipName != nullptr) {
    for (vrx::ui::AnimationClipPlayer& player : layout.players) {
      if (player.clip != nullptr && std::strcmp(player.clip->name.CStr(), clipName) == 0) return &player;
    }
  }
  if (logMissing) VRX_LOG(3, "UIアニメーションクリップが見つかりません(%s)", clipName != nullptr ? clipName : "");
  return nullptr;
}

void StartClipPlayer(vrx::ui::AnimationClipPlayer& player, float time) {
  player.time = time;
  player.speed = 1.0f;
  // The assignment replaces the whole flag word, so other flags the player had are dropped.
  player.flags = vrx::ui::kClipPlaying;
}

vrx::ui::Layout* AcquireLayout(const char* path, int32_t id) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return nullptr;
  // A resident layout stays registered for the life of the process once start-up loaded it.
  const Manager* gameUi = Manager::GetInstance();
  if (gameUi != nullptr && gameUi->AreResidentLayoutsLoaded() && Manager::IsResidentLayoutId(id)) {
    return ui->CreateLayout(id, 1, true);
  }
  AcquiredTemplate* entry = FindTemplate(id);
  if (entry == nullptr) {
    for (AcquiredTemplate& free : gTemplates) {
      if (free.instances == 0) {
        entry = &free;
        break;
      }
    }
    // The path matters only for the first instance of an id; later calls reuse the registered
    // template. With all 32 slots taken by other ids the call fails before anything is registered.
    if (entry == nullptr || !ui->RegisterLayout(path, id)) return nullptr;
    entry->id = id;
  }
  vrx::ui::Layout* layout = ui->CreateLayout(id, 1, true);
  if (layout == nullptr) {
    // Only a registration made by this very call is undone. With other instances alive the
    // template must stay, and the slot is still free because its count never left 0.
    if (entry->instances == 0) ui->UnregisterLayout(id);
    return nullptr;
  }
  ++entry->instances;
  return layout;
}

void ReleaseAcquiredLayout(vrx::ui::Layout* layout) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr || layout == nullptr) return;
  // The id is read first because the layout must not be touched once it is released.
  const int32_t id = layout->id;
  ui->ReleaseLayout(layout);
  AcquiredTemplate* entry = FindTemplate(id);
  if (entry != nullptr && --entry->instances == 0) {
    // Released instances are destroyed before their template goes. With two instances of an id,
    // the first release only lowers the count to 1 and the second gets here.
    ui->DestroyReleasedLayouts();
    ui->UnregisterLayout(id);
  }
}

// The cinema frame.

CinemaFrame::CinemaFrame() {
  stateMachine_.user = this;
  stateMachine_.states[kIdle] = StateIdle;
  stateMachine_.states[kOpening] = StateOpening;
  stateMachine_.states[kShown] = StateShown;
  stateMachine_.states[kClosing] = StateClosing;
  stateMachine_.states[kClosed] = StateClosed;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) layout_ = ui->CreateLayout(kLayoutId, kGroupMask, true);
  if (layout_ != nullptr && layout_->root != nullptr) layout_->root->SetHidden(false);
  stateMachine_.Reset(kIdle);
  stateMachine_.Update(0.0f);
  StretchBars();
}

CinemaFrame::~CinemaFrame() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout_ != nullptr) ui->ReleaseLayout(layout_);
}

void CinemaFrame::StretchBars() {
  if (layout_ == nullptr || layout_->root == nullptr) return;
  // The bars are looked for among the root's direct children, but the sprite anywhere below its
  // bar. A bar or sprite that is not found is skipped and the other one is still stretched.
  for (const char* barName : {"topflame", "downflame"}) {
    vrx::ui::Item* bar = nullptr;
    for (vrx::ui::Item* child : layout_->root->children) {
      if (std::strcmp(child->name.CStr(), barName) == 0) {
        bar = child;
        break;
      }
    }
    vrx::ui::Item* sprite = bar != nullptr ? bar->Find("Sprite", vrx::ui::kFindWholeTree, false) : nullptr;
    if (sprite == nullptr) continue;
    const vmath::Vector3 end = sprite->scale.target;
    // The layout's width is used as the x scale itself, not as a ratio; y and z keep the values
    // their tween was heading for.
    sprite->scale.Set(vmath::Vector3(static_cast<float>(layout_->width), end.y, end.z));
  }
}

void CinemaFrame::Open() {
  if (GetState() == kShown) return;
  // Reset enters the state afresh even when it is the current one, and PlayClip relies on that
  // first frame to start the clip again.
  stateMachine_.Reset(kOpening);
}

// From the start also when it is closing already.
void CinemaFrame::Close() { stateMachine_.Reset(kClosing); }

void CinemaFrame::Update() { stateMachine_.Update(0.0f); }

bool CinemaFrame::PlayClip(const char* clipName) {
  // Without a layout a clip counts as finished, so the frame still reaches shown and closed and
  // whoever waits for IsClosed is not held up.
  if (layout_ == nullptr) return true;
  if (stateMachine_.GetFramesInState() == 0) layout_->PlayAnimationClip(clipName);
  return !layout_->IsAnimationClipPlaying(clipName);
}

void CinemaFrame::StateIdle(CinemaFrame*, float) {}

void CinemaFrame::StateOpening(CinemaFrame* self, float) {
  if (self->PlayClip("open")) self->stateMachine_.ChangeState(kShown);
}

void CinemaFrame::StateShown(CinemaFrame*, float) {}

void CinemaFrame::StateClosing(CinemaFrame* self, float) {
  if (self->PlayClip("close")) self->stateMachine_.ChangeState(kClosed);
}

void CinemaFrame::StateClosed(CinemaFrame*, float) {}

}  // namespace tenvo::ui
