// The game UI's overhead markers: the icon list, its frame, the markers a chara takes with it, and
// the chara's link to them.
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/ui/ui_item.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "savedata/savedata_manager.h"
#include "ui/message/ui_talk_guide.h"
#include "ui/panels/ui_system_log.h"

namespace tenvo::ui {
namespace {

// Connects the chara and field code to the overhead markers through two tables of function
// pointers, and keeps the list that owns those markers. A call through a table lands in a plain
// function here, which works on the marker it is given or looks up the Manager instance and does
// nothing without one. New markers enter charaIcons_ before they are set up, so a failed one is
// only marked closed and UpdateCharaIcons deletes it later. UpdateCharaIcons and ShowCharaMarker
// also clear a chara's eventMarker when it names the marker they are about to delete.
void CloseIconMarker(CharaIcon* marker) { marker->Close(); }

void CloseIconMarkersOf(uint32_t chrId) {
  if (Manager* ui = Manager::GetInstance()) ui->CloseCharaIconsOf(chrId);
}

// A new marker of the published manager set up with the icon row; null (the marker closed, so
// that the list's next frame deletes it) when the row cannot be set up.
CharaIcon* CreateSetUpIcon(int32_t iconId) {
  Manager* ui = Manager::GetInstance();
  if (ui == nullptr) return nullptr;
  CharaIcon* icon = ui->CreateCharaIcon();
  if (!icon->Setup(iconId)) {
    icon->state = CharaIcon::kStateClosed;
    return nullptr;
  }
  return icon;
}

// A null position puts the marker at the chara's head and sets followHead; a given position is
// used as it stands. The chara itself must not be null, since its chrId is read without a test.
CharaIcon* OpenIconEventMarker(chara::Actor* chara, int32_t iconId, const vmath::Vector3* position, float fadeDistance) {
  CharaIcon* icon = CreateSetUpIcon(iconId);
  if (icon == nullptr) return nullptr;
  icon->chara = chara;
  // The id is copied because CloseCharaIconsOf and ShowCharaMarker match markers by chrId, not by
  // pointer.
  icon->chrId = chara->chrId;
  icon->followHead = position == nullptr;
  icon->PlaceAt(position != nullptr ? *position : chara->GetHeadPosition());
  icon->SetFadeStart(fadeDistance);
  icon->Open(true);
  return icon;
}

void SetIconEventMarkerKind(CharaIcon* marker, int32_t kind) { marker->SetEventMarker(kind); }

// The flag is stored even while the marker has no newMark; an existing one changes at once.
void SetIconBadgeHidden(CharaIcon* marker, bool hidden) {
  marker->badgeHidden = hidden;
  if (marker->newMark != nullptr) marker->newMark->SetHidden(hidden);
}

bool ShowIconMarker(chara::Actor* chara, int32_t iconId, const vmath::Vector3& offset, float scale, int32_t flags) {
  Manager* ui = Manager::GetInstance();
  return ui != nullptr && ui->ShowCharaMarker(chara, iconId, offset, scale, flags);
}

void ForgetIconChara(const chara::Actor* chara) {
  if (Manager* ui = Manager::GetInstance()) ui->ForgetChara(chara);
}

void HideIconTalkGuide(float time) {
  if (Manager* ui = Manager::GetInstance()) ui->talkGuide.Hide(time);
}

void OfferIconTalkGuide(chara::Actor* chara) {
  Manager* ui = Manager::GetInstance();
  if (ui == nullptr) return;
  TalkGuide& guide = ui->talkGuide;
  // A guide that is still visible is never switched straight to another chara. It is told to hide
  // below, and a later offer shows the new chara once the fade is back at 0.
  if (!(guide.GetFade() > 0.0f)) {
    guide.ShowForActor(chara);
  } else if (guide.GetActor() != chara && (guide.IsActive() || guide.GetLookPoint() != nullptr)) {
    guide.Hide(TalkGuide::kHideTime);
  }
}

CharaIcon* OpenLookPointMarker(fieldmap::LookPoint* point, int32_t iconId, const vmath::Vector3& position,
                               float fadeDistance, int32_t eventKind) {
  CharaIcon* icon = CreateSetUpIcon(iconId);
  if (icon == nullptr) return nullptr;
  icon->lookPoint = point;
  icon->PlaceAt(position);
  icon->SetFadeStart(fadeDistance);
  icon->Open(true);
  icon->SetEventMarker(eventKind);
  return icon;
}

// The look point is unhooked before closing because the marker stays in the list until
// UpdateCharaIcons finds it closed, and DeleteCharaIcons would write through the pointer in the
// meantime.
void ReleaseLookPointMarker(CharaIcon* marker) {
  marker->lookPoint = nullptr;
  marker->Close();
}

void ShowLookPointTalkGuide(const fieldmap::LookPoint* point) {
  if (Manager* ui = Manager::GetInstance()) ui->talkGuide.ShowLookPoint(point);
}

// Without a manager the result is 0 and shown is set to null, so the caller can read both in every
// case.
float LookPointTalkGuideFade(const fieldmap::LookPoint** shown) {
  Manager* ui = Manager::GetInstance();
  *shown = ui != nullptr ? ui->talkGuide.GetLookPoint() : nullptr;
  return ui != nullptr ? ui->talkGuide.GetFade() : 0.0f;
}

void ForgetLookPointTalkGuide(const fieldmap::LookPoint* point) {
  if (Manager* ui = Manager::GetInstance()) ui->talkGuide.Forget(point);
}

bool UiInputCaptured() {
  const Manager* ui = Manager::GetInstance();
  return ui != nullptr && ui->inputCaptured != 0;
}

chara::UiLink MakeIconCharaUiLink() {
  chara::UiLink link;
  link.closeMarker = &CloseIconMarker;
  link.closeMarkersOf = &CloseIconMarkersOf;
  link.openEventMarker = &OpenIconEventMarker;
  link.setEventMarkerKind = &SetIconEventMarkerKind;
  link.setMarkerBadgeHidden = &SetIconBadgeHidden;
  link.showMarker = &ShowIconMarker;
  link.forgetChara = &ForgetIconChara;
  link.hideTalkGuide = &HideIconTalkGuide;
  link.offerTalkGuide = &OfferIconTalkGuide;
  return link;
}

const chara::UiLink kCharaUiLink = MakeIconCharaUiLink();
// The functions are matched to the members by position, so their order must follow the declaration
// of LookPointMarkerLink.
const fieldmap::LookPointMarkerLink kLookPointMarkerLink = {&OpenLookPointMarker, &ReleaseLookPointMarker,
                                                              &ShowLookPointTalkGuide, &LookPointTalkGuideFade,
                                                              &UiInputCaptured, &ForgetLookPointTalkGuide};

// An obtained tactical bonus queues its line in the system log.
void QueueTacticalBonusLine(uint32_t id) {
  Manager* self = Manager::GetInstance();
  if (self != nullptr) self->GetSystemLog()->PushTacticalBonus(static_cast<int32_t>(id));
}

}  // namespace

Manager::Manager() {
  LinkCharaMarkers(true);
  savedata::Manager::battleRecordLink.tacticalBonusObtained = &QueueTacticalBonusLine;
}

void Manager::UnlinkTacticalBonusLines() {
  // The hook is cleared only while it still holds this function, so a handler installed by other
  // code stays.
  if (savedata::Manager::battleRecordLink.tacticalBonusObtained == &QueueTacticalBonusLine) {
    savedata::Manager::battleRecordLink.tacticalBonusObtained = nullptr;
  }
}

void Manager::LinkCharaMarkers(bool install) {
  chara::InstallUiLink(install ? &kCharaUiLink : nullptr);
  fieldmap::InstallLookPointMarkerLink(install ? &kLookPointMarkerLink : nullptr);
}

// The list owns the marker; the returned pointer is borrowed and ends when the marker is deleted
// from the list.
CharaIcon* Manager::CreateCharaIcon() {
  auto* icon = new CharaIcon();
  charaIcons_.PushBack(icon);
  return icon;
}

void Manager::UpdateCharaIcons(float dt) {
  // Counting down keeps Erase from disturbing entries not yet visited. With three markers i takes
  // 2, 1 and 0; with none the test fails before the body runs.
  for (uint64_t i = charaIcons_.GetCount(); i-- > 0;) {
    CharaIcon* icon = charaIcons_[i];
    icon->Update(dt);
    if (!icon->IsClosed()) continue;
    // The chara may hold a different marker by now, so its pointer is cleared only if it names
    // this one.
    if (icon->chara != nullptr && icon->chara->eventMarker == icon) icon->chara->eventMarker = nullptr;
    charaIcons_.Erase(&charaIcons_[i]);
    delete icon;
  }
}

void Manager::CloseCharaIconsOf(uint32_t chrId) {
  for (CharaIcon* icon : charaIcons_) {
    if (icon->chrId == chrId && icon->IsActive()) icon->Close();
  }
}

// The markers are deleted at once instead of closed, because a later UpdateCharaIcons would read
// the chara through them.
void Manager::ForgetChara(const chara::Actor* chara) {
  for (uint64_t i = charaIcons_.GetCount(); i-- > 0;) {
    CharaIcon* icon = charaIcons_[i];
    if (icon->chara != chara) continue;
    charaIcons_.Erase(&charaIcons_[i]);
    delete icon;
  }
  if (chara == nullptr) return;
  for (uint64_t i = 0; i < popups_.GetCount(); ++i) {
    // Popups are matched by speaker id, and the search ends at the first match.
    if (popups_[i]->GetSpeakerId() != chara->chrId) continue;
    delete popups_[i];
    popups_.Erase(popups_.GetData() + i);
    break;
  }
  if (message_ != nullptr && message_->GetSpeaker() == chara) message_->Reset();
  if (subtitle_ != nullptr) subtitle_->Forget(chara);
  talkGuide.Forget(chara);
  cutins.DeleteUsing(chara);
}

bool Manager::ShowCharaMarker(chara::Actor* chara, int32_t iconId, const vmath::Vector3& offset, float scale,
                              int32_t flags) {
  const bool secondary = (flags & CharaIcon::kFlagSecondary) != 0;
  for (uint64_t i = 0; i < charaIcons_.GetCount(); ++i) {
    CharaIcon* icon = charaIcons_[i];
    // Only an active marker of the same chara and the same secondary setting is replaced, so a
    // secondary marker can stand beside a main one.
    if (icon->chrId != chara->chrId || !icon->IsActive() || icon->secondary != secondary) continue;
    if (chara->eventMarker == icon) chara->eventMarker = nullptr;
    charaIcons_.Erase(&charaIcons_[i]);
    delete icon;
    break;
  }
  CharaIcon* icon = CreateCharaIcon();
  if (!icon->Show(iconId, chara, offset, scale, flags)) {
    icon->state = CharaIcon::kStateClosed;
    return false;
  }
  return true;
}

}  // namespace tenvo::ui
