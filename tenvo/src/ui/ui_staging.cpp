/*
 * Runs four screen effects, a name picture, the cinema bars, a countdown and a map name, together
 * with the helpers around them. Each effect holds its own values and moves on through its own
 * Update; the cinema frame follows its clips through a state machine, the others count time down.
 * The name picture borrows its layout through AcquireLayout and hands it back through
 * ReleaseAcquiredLayout, which share a table counting live instances per layout id. The cinema
 * frame creates and releases its layout directly with the UI manager, outside that count.
 */
#include "ui/ui_staging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "ui/ui_manager.h"

namespace tenvo::ui {
namespace {

constexpr float kDesignWidth = 1920.0f;
constexpr float kDesignHeight = 1080.0f;
constexpr float kDesignAspect = kDesignWidth / kDesignHeight;

const char* const kNameVisualLayouts[] = {"layout/chara_name_visual.lay", "layout/map_name_visual.lay",
                                          "layout/boss_name_visual.lay", "layout/chapter_name_visual.lay"};
constexpr int32_t kNameVisualLayoutIds[] = {71, 72, 73, 74};

// Templates registered by AcquireLayout with the count of their live instances.
struct AcquiredTemplate {
  int32_t id = 0;
  uint32_t instances = 0;
};
constexpr uint32_t kMaxAcquiredTemplates = 32;
AcquiredTemplate gTemplates[kMaxAcquiredTemplates];

// An entry with no instances is a free slot even if an old id is still in it, so the count is
// tested along with the id.
AcquiredTemplate* FindTemplate(int32_t id) {
  for (AcquiredTemplate& entry : gTemplates) {
    if (entry.instances != 0 && entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

// Text that does not fit is cut and still terminated: a capacity of 4 keeps three characters. Null
// is copied as an empty text, and a capacity of 0 writes nothing.
void CopyText(char* out, uint32_t capacity, const char* text) {
  if (capacity == 0) return;
  std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

float GetWindowAspect() {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without a usable vertical scale the division below has no meaning, so the design aspect of
  // 16:9 stands in.
  if (ui == nullptr || ui->screenScaleY <= 0.0) return kDesignAspect;
  return static_cast<float>((kDesignWidth * ui->screenScaleX) / (kDesignHeight * ui->screenScaleY));
}

// Widens or heightens the design area to the window's aspect, never shrinking it. At 4:3 the area
// is 1920 x 1440, so y = 540 becomes 720 and x stays; at 21:9 it is 2520 x 1080, so x = 960
// becomes 1260 and y stays.
void DesignToWindow(float x, float y, float* outX, float* outY) {
  const float r = GetWindowAspect();
  *outX = x / kDesignWidth * (r < kDesignAspect ? kDesignWidth : r * kDesignHeight);
  *outY = y / kDesignHeight * (r < kDesignAspect ? kDesignWidth / r : kDesignHeight);
}

vrx::ui::Layout* AcquireLayout(const char* path, int32_t id) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return nullptr;
  // A resident layout stays registered for the life of the process once start-up loaded it.
  const Manager* gameUi = Manager::GetInstance();
  // These instances are not counted in the table, so releasing one does not unregister the
  // resident template.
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
    // Fails when all 32 slots hold other ids or the file cannot be registered. The slot is still
    // free at this point, because its count rises only once an instance exists.
    if (entry == nullptr || !ui->RegisterLayout(path, id)) return nullptr;
    entry->id = id;
  }
  vrx::ui::Layout* layout = ui->CreateLayout(id, 1, true);
  if (layout == nullptr) {
    // A count of 0 means that this call made the registration, so it is undone here. Otherwise
    // other instances still need the template.
    if (entry->instances == 0) ui->UnregisterLayout(id);
    return nullptr;
  }
  ++entry->instances;
  return layout;
}

void ReleaseAcquiredLayout(vrx::ui::Layout* layout) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr || layout == nullptr) return;
  // Read before the release, after which the layout must not be touched.
  const int32_t id = layout->id;
  ui->ReleaseLayout(layout);
  AcquiredTemplate* entry = FindTemplate(id);
  // FindTemplate returns entries with a count above 0, so the decrement cannot wrap. The last
  // instance takes the registration with it, after the released layouts are destroyed.
  if (entry != nullptr && --entry->instances == 0) {
    ui->DestroyReleasedLayouts();
    ui->UnregisterLayout(id);
  }
}

// Name visuals.

NameVisual::~NameVisual() {
  if (texture != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(texture);
  }
  ReleaseAcquiredLayout(layout);
}

bool NameVisual::Open(int32_t newId, const char* image, float newX, float newY, int32_t newStyle, float time,
                      int32_t newKind) {
  id = newId;
  kind = newKind;
  CopyText(imageName, kImageCapacity, image);
  x = newX;
  y = newY;
  style = newStyle;
  remaining = time;
  closed = 0;
  bool loaded = false;
  // The kind indexes both layout tables, so it is checked first. An unknown kind loads nothing and
  // ends up closed, like a failed load.
  if (kind >= kChara && kind <= kChapter) {
    layout = AcquireLayout(kNameVisualLayouts[kind], kNameVisualLayoutIds[kind]);
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    if (layout != nullptr && cache != nullptr) {
      texture = cache->LoadTexture(imageName, 0);
      loaded = texture != nullptr;
    }
  }
  if (!loaded) {
    VRX_LOG(3, "ネームビジュアルのロードに失敗しました。");
    // A visual that failed to load is closed from the start, so Update leaves it alone. A layout
    // acquired before the texture failed stays held until the destructor releases it.
    closed = 1;
  }
  return loaded;
}

void NameVisual::Update(float dt) {
  if (closed != 0) return;
  remaining -= dt;
  if (remaining <= 0.0f) closed = 1;
}

// The kind decides how the style is read: a switch between two words for characters and maps, or
// the number itself for bosses, so style 2 gives "2". Other kinds get an empty text.
void NameVisual::GetVariant(char* out, uint32_t capacity) const {
  switch (kind) {
    case kChara: CopyText(out, capacity, style != 0 ? "large" : "small"); break;
    case kMap: CopyText(out, capacity, style != 0 ? "down" : "up"); break;
    case kBoss: std::snprintf(out, capacity, "%d", style); break;
    default: CopyText(out, capacity, ""); break;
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
    // Only the horizontal scale is replaced, by the layout's width; the other axes keep the values
    // their tween was heading for.
    sprite->scale.Set(vmath::Vector3(static_cast<float>(layout_->width), end.y, end.z));
  }
}

// A frame that is already shown stays as it is. From the other states, closing included, the
// opening begins afresh.
void CinemaFrame::Open() {
  if (GetState() == kShown) return;
  stateMachine_.Reset(kOpening);
}

// From the start also when it is closing already.
void CinemaFrame::Close() { stateMachine_.Reset(kClosing); }

void CinemaFrame::Update() { stateMachine_.Update(0.0f); }

// Starts the clip on the first frame of the state and answers true once it no longer plays.
// Without a layout it answers true at once, so the state machine still reaches shown or closed.
bool CinemaFrame::PlayClip(const char* clipName) {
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

// The time limit.

void TimeLimitController::Start(float time, float alert, float newX, float newY) {
  remaining = time;
  alertTime = alert;
  x = newX;
  y = newY;
  stopped = 0;
  // The tween is replaced first, so a restarted limit fades in from the tween's initial value and
  // not from where the last fade stood.
  alpha = vrx::Tween<float>{};
  alpha.Start(1.0f, kFadeInSeconds, vrx::kKeepEasing);
}

// The frame that leaves loading and the one that closes return early and take no time off the
// limit. A stopped limit keeps its remaining time while the fade goes on.
void TimeLimitController::Update(float dt) {
  if (state == kLoading) {
    state = kShown;
    return;
  }
  if (state == kClosing) {
    closed = 1;
    return;
  }
  alpha.Update(dt);
  if (stopped == 0) remaining = std::max(0.0f, remaining - dt);
}

// Splits whole hundredths of a second, 6000 to the minute: 83.25 s is 8325, shown as 01, 23 and
// 25. Minutes stop at 99, and each buffer must hold at least 4 bytes.
void TimeLimitController::GetText(char* minutes, char* seconds, char* hundredths) const {
  // Capped well past what the display shows, so that the conversion stays in range.
  const uint32_t total = static_cast<uint32_t>(std::clamp(remaining, 0.0f, 1.0e7f) * 100.0f);
  std::snprintf(minutes, 4, "%02u", std::min(total / 6000u, 99u));
  std::snprintf(seconds, 4, "%02u", total / 100u % 60u);
  std::snprintf(hundredths, 4, "%02u", total % 100u);
}

// The map-name effect.

void MapNameEffect::Show(const char* newText, float newX, float newY, float time) {
  CopyText(text, kTextCapacity, newText);
  x = newX;
  y = newY;
  remaining = time;
}

// The time runs on below zero; nothing here stops it or clears the text.
void MapNameEffect::Update(float dt) { remaining -= dt; }

}  // namespace tenvo::ui
