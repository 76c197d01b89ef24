/*
 * Shows the system log's queued notices one at a time in a banner, driven by a state machine that
 * runs Idle, In, Show, Out and back to Idle. Idle asks PickFront whether the front notice may go
 * up now, In writes it into the banner with Fill and waits for the entrance clip, Show counts its
 * time, and Out removes it and plays the exit clip. The queue belongs to the owner, and a notice
 * stays at index 0 for as long as it is displayed, so code that changes the queue meanwhile
 * changes what the banner counts and erases.
 */
#include "ui/panels/ui_system_log.h"

#include <algorithm>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/datatable/datatable_text_table.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/world/datatable_mapjump.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "sound/sound_manager.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/panels/ui_help_window.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::ui {
namespace {

// The states wait for the in and out clips to end, so these two pace the banner. Fill starts one
// of the other two to set the banner's look, and nothing here waits for them.
constexpr char kAnnounceInClip[] = "help_log_in";
constexpr char kAnnounceOutClip[] = "help_log_out";
constexpr char kAnnounceNormalClip[] = "announce_normal";
constexpr char kAnnouncePlayRecordClip[] = "announce_play_record";

// The UI text table's text of a key; empty without a table.
const char* AnnounceUiText(const char* key) {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::datatable::TextTable* table = ui != nullptr ? ui->textDefaults.textTable : nullptr;
  // A key for which the table returns null also ends as the empty string, so the result can go to
  // the formatter unchecked.
  const char* text = table != nullptr ? table->GetText(vrx::NameHash(key)) : nullptr;
  return text != nullptr ? text : "";
}

// Moves the item along x with a translation of zero seconds, keeping its current y and z. A null
// item is skipped, so a layout without it still works.
void AnnounceSetX(vrx::ui::Item* item, float x) {
  if (item == nullptr) return;
  vmath::Vector3 position = item->translation.current;
  position.x = x;
  item->StartTranslation(position, 0.0f, 0);
}

void AnnounceSetHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

// Linear search by spot id that returns the first match, or null. The pointer refers into the
// table and is valid no longer than the table is.
const datatable::MapJumpSpotData* AnnounceFindSpot(const datatable::MapJumpTable& table, int32_t id) {
  for (uint32_t i = 0; i < table.GetSpotCount(); ++i) {
    if (table.GetSpot(i).spotId == id) return &table.GetSpot(i);
  }
  return nullptr;
}

// A screen fade covers the view when any fade sprite is not fully clear.
bool AnnounceFadeVisible() {
  const FadeManager* fades = FadeManager::GetInstance();
  if (fades == nullptr) return false;
  for (const FadeManager::Layer& layer : fades->layers) {
    if (layer.sprite != nullptr && layer.sprite->alpha.current != 0.0f) return true;
  }
  return false;
}

}  // namespace

// Looks the banner's items up once, so the owner's layout must be set before this runs. Items that
// are not found stay null, and the code below checks for that before using them.
SystemLog::Announce::Announce(SystemLog* owner) : owner_(owner) {
  machine_.user = this;
  machine_.states[kStateIdle] = StateIdle;
  machine_.states[kStateIn] = StateIn;
  machine_.states[kStateShow] = StateShow;
  machine_.states[kStateOut] = StateOut;
  vrx::ui::Layout* layout = owner->layout_;
  announce = FindNamedItem(layout != nullptr ? layout->root : nullptr, "announce");
  AnnounceSetHidden(announce, true);
  text = FindNamedItemOfKind<vrx::ui::Text>(announce, "text", vrx::ui::kTextTypeHash);
  button = FindNamedItemOfKind<vrx::ui::Text>(announce, "button", vrx::ui::kTextTypeHash);
  hide = FindNamedItem(announce, "hide");
  playRecordIcon = FindNamedItemOfKind<vrx::ui::Sprite>(announce, "play_record_icon", vrx::ui::kSpriteTypeHash);
  // Keeps the icon's original texture rectangle as the base for grade offsets. Fill overwrites the
  // live rectangle, so offsets taken from that one would add up from notice to notice.
  if (playRecordIcon != nullptr) iconCell_ = playRecordIcon->textureRect;
  machine_.Reset(kStateIdle);
}

// Cuts the current notice short, except when an achievement is at the front, which is left to
// finish. In the In and Show states the front is the notice on display and is dropped with the
// banner; in the other states the front has not been shown yet, so it stays queued.
void SystemLog::Announce::Interrupt() {
  EntryArray& queue = owner_->notices_;
  if (queue.GetCount() == 0 || queue[0].kind == kKindAchievement) return;
  const int32_t state = GetState();
  if (state == kStateIn || state == kStateShow) queue.Erase(0);
  Reset();
}

// Tests the target of the fade, not its current value, so the answer changes as soon as a fade
// starts. A layout without the item counts as not faded.
bool SystemLog::Announce::HideFadedOut() const { return hide != nullptr && hide->alpha.target <= 0.0f; }

void SystemLog::Announce::PlayClip(const char* clip) {
  if (owner_->layout_ != nullptr) owner_->layout_->PlayAnimationClip(clip);
}

void SystemLog::Announce::RestClipAtStart(const char* clip) {
  if (owner_->layout_ != nullptr) owner_->layout_->ShowAnimationClipStart(clip);
}

// Without a layout this is false, so a state that waits for a clip to end moves on instead of
// hanging.
bool SystemLog::Announce::IsClipPlaying(const char* clip) const {
  return owner_->layout_ != nullptr && owner_->layout_->IsAnimationClipPlaying(clip);
}

// Decides whether the banner may start, and may reorder the queue on the way. StateIdle is the
// caller, so no notice is on display when entries move.
bool SystemLog::Announce::PickFront() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EntryArray& queue = owner_->notices_;
  if ((field != nullptr && field->busy != 0) || queue.GetCount() == 0 || HideFadedOut()) return false;
  const bool closing = owner_->closed != 0;
  // With no event running, no fade and no closing, the front goes up whatever its kind, in arrival
  // order.
  if (eventlink::CurrentKind() == 0 && !AnnounceFadeVisible() && !closing) return true;
  // Play records go first while closing; otherwise map-jump spots go last. Insertion keeps equal
  // keys in arrival order and needs no scratch storage.
  auto key = [closing](const Entry& entry) {
    return closing ? (entry.kind == kKindAchievement ? 0 : 1) : (entry.kind == kKindMapJumpSpot ? 1 : 0);
  };
  for (uint32_t i = 1; i < queue.GetCount(); ++i) {
    for (uint32_t j = i; j > 0 && key(queue[j - 1]) > key(queue[j]); --j) std::swap(queue[j - 1], queue[j]);
  }
  // In the restricted situations just achievements may go up. Outside closing, a queue of spot,
  // achievement becomes achievement, spot and starts, while help, achievement keeps its order and
  // waits, because both have key 0.
  return queue[0].kind == kKindAchievement;
}

// Writes one notice into the banner's items. False means that its table or row is missing, and
// StateIn then discards the entry.
bool SystemLog::Announce::Fill(const Entry& entry) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  char formatted[kFormatCapacity];
  const char* shown = "";
  const char* buttonKey = nullptr;
  const char* clip = kAnnounceNormalClip;
  bool iconShown = false;
  switch (entry.kind) {
    case kKindHelp: {
      const datatable::HelpTable* table = tables != nullptr ? tables->GetHelpTable() : nullptr;
      const datatable::HelpTitle* row =
          table != nullptr && entry.a >= 0 && entry.a <= 0xFFFF ? table->FindTitle(static_cast<uint32_t>(entry.a)) : nullptr;
      if (row == nullptr) return false;
      vrx::SafeFormat(formatted, sizeof(formatted), AnnounceUiText("TXT_HUD_ADD_HELP"),
                      {row->title != nullptr ? row->title : ""});
      shown = formatted;
      buttonKey = "TXT_STEAM_BUTTON_OPEN_HELP";
      // Records this help page as the last one, separately for battle and field, with the page set
      // back to 0.
      if (savedata::Manager* save = savedata::Manager::GetInstance()) {
        const battle::Manager* battles = battle::Manager::GetInstance();
        const bool inBattle = battles != nullptr && battles->running != 0;
        savedata::LastHelpRecord& record = save->lastHelp[inBattle ? savedata::kLastHelpBattle : savedata::kLastHelpField];
        record.page = 0;
        record.category = row->category;
        record.id = entry.a;
      }
      break;
    }
    case kKindText:
      shown = entry.text;
      break;
    case kKindAchievement: {
      const datatable::AchievementTable* table = tables != nullptr ? tables->GetAchievementTable() : nullptr;
      const uint32_t slot = datatable::AchievementTable::kPlayRecord;
      if (table == nullptr || entry.a < 0 || static_cast<uint32_t>(entry.a) >= table->GetSlotRowCount(slot)) return false;
      const auto& row = table->SlotRow<datatable::PlayRecordData>(slot, static_cast<uint32_t>(entry.a));
      shown = row.name != nullptr ? row.name : "";
      clip = kAnnouncePlayRecordClip;
      iconShown = true;
      if (playRecordIcon != nullptr) {
        // The grade picks a cell to the right of the saved one. With a cell width of 32, grade 2
        // reads 64 units further along x.
        playRecordIcon->textureRect.x = iconCell_.x + static_cast<float>(row.grade) * iconCell_.z;
        playRecordIcon->textureRect.y = iconCell_.y;
      }
      break;
    }
    case kKindMapJumpSpot: {
      const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
      const datatable::MapJumpSpotData* row = table != nullptr ? AnnounceFindSpot(*table, entry.a) : nullptr;
      if (row == nullptr) return false;
      vrx::SafeFormat(formatted, sizeof(formatted), AnnounceUiText("TXT_HUD_ADD_MAPJUMP_SPOT"),
                      {row->string16 != nullptr ? row->string16 : ""});
      shown = formatted;
      buttonKey = "TXT_MINIMAP_KEY_HELP_MENU";
      break;
    }
    default:
      return true;
  }
  if (text != nullptr) text->SetText(shown);
  // Free text has its own x position; the other kinds share one. Position, button and icon are set
  // for each notice, so nothing is left over from the previous one.
  AnnounceSetX(text, entry.kind == kKindText ? kFreeTextX : kTextX);
  AnnounceSetHidden(button, buttonKey == nullptr);
  if (buttonKey != nullptr) help_window::SetKeyText(button, buttonKey);
  AnnounceSetHidden(playRecordIcon, !iconShown);
  PlayClip(clip);
  return true;
}

void SystemLog::Announce::StateIdle(Announce* self, float) {
  // Without its item (a layout that lacks the banner) notices only wait in the queue.
  if (self->announce == nullptr) return;
  // Entering Idle puts the banner back to the first frame of the entrance clip and hides it. The
  // pick below runs in this same frame, so the next notice can follow at once.
  if (self->machine_.GetFramesInState() == 0) {
    self->RestClipAtStart(kAnnounceInClip);
    AnnounceSetHidden(self->announce, true);
  }
  if (!self->PickFront()) return;
  AnnounceSetHidden(self->announce, false);
  self->machine_.ChangeState(kStateIn);
}

void SystemLog::Announce::StateIn(Announce* self, float) {
  // The first frame fills the banner and starts the clip; later frames wait for that clip to end.
  if (self->machine_.GetFramesInState() != 0) {
    if (!self->IsClipPlaying(kAnnounceInClip)) self->machine_.ChangeState(kStateShow);
    return;
  }
  EntryArray& queue = self->owner_->notices_;
  // The queue can have been emptied since Idle picked the front, so it is checked again before
  // index 0 is read.
  if (queue.GetCount() == 0) {
    self->machine_.ChangeState(kStateIdle);
    return;
  }
  if (!self->Fill(queue[0])) {
    // The entry is erased before going back, or Idle would pick the same unusable notice again and
    // again.
    queue.Erase(0);
    self->machine_.ChangeState(kStateIdle);
    return;
  }
  sound::PlaySE(kSound);
  self->PlayClip(kAnnounceInClip);
}

void SystemLog::Announce::StateShow(Announce* self, float dt) {
  EntryArray& queue = self->owner_->notices_;
  // A notice taken from under the banner ends it.
  if (queue.GetCount() == 0) {
    self->machine_.ChangeState(kStateOut);
    return;
  }
  // Chosen anew each frame, so a second notice that arrives during the display changes the hold of
  // the one already up.
  const float hold = queue.GetCount() < 2 ? kHoldSeconds : kBusyHoldSeconds;
  Entry& front = queue[0];
  if (self->HideFadedOut()) {
    // While the banner is faded out its time stands still and is capped to leave at least one
    // second. With a hold of 3 seconds, a timer at 2.6 drops to 2.0, so the notice can still be
    // read once the banner returns.
    front.timer = std::min(front.timer, hold - 1.0f);
    return;
  }
  front.timer += dt;
  if (front.timer >= hold) self->machine_.ChangeState(kStateOut);
}

void SystemLog::Announce::StateOut(Announce* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    EntryArray& queue = self->owner_->notices_;
    // The shown notice leaves the queue here, once, on the first frame. The count is checked
    // because Show also comes here when the queue has become empty.
    if (queue.GetCount() > 0) queue.Erase(0);
    self->PlayClip(kAnnounceOutClip);
    return;
  }
  if (!self->IsClipPlaying(kAnnounceOutClip)) self->machine_.ChangeState(kStateIdle);
}

}  // namespace tenvo::ui
