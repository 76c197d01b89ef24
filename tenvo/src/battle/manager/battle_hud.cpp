/*
 * Keeps the records that the battle HUD's widgets present: party plates, panel requests, input
 * gates, gauge values and queued requests. Plate data flows from the installed party reader
 * through ComputePlates, which both the set-up and the check for a needed set-up use, into the
 * plate ids and redraw marks. Panel methods store values and raise a request mark instead of
 * drawing, so the effect comes when the panel takes the request. The voice, sepith and face queues
 * hold raw actor pointers, so ForgetActor has to run before an actor goes away.
 */
#include "battle/manager/battle_hud.h"

#include <algorithm>
#include <iterator>

#include "battle/manager/battle_manager.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

// Keyboard keys (0-255), mouse buttons (256-258) and pad buttons (259-288).
constexpr int32_t kLastButtonCode = 288;

// Without a battle manager the answer is false, so plates are then filled from the party list as
// usual.
bool HudStartedWithoutCommands() {
  const Manager* battles = Manager::GetInstance();
  return battles != nullptr && (battles->startFlags & Manager::kStartNoPlayerCommands) != 0;
}

}  // namespace

uint32_t Hud::CountPlateMembers(const PlateMember* members, uint32_t count) {
  // The limit applies before skipped members are removed: with five plain members of which the
  // second has kSkipPlate, the run is four long and only three plates fill.
  const uint32_t n = std::min(count, kStatusPlateCount);
  for (uint32_t i = 0; i < n; ++i) {
    if ((members[i].flags & kNoPlateMask) != 0) return i;
  }
  return n;
}

// plateFlag30 stays as it was. Outside a turn battle, PlatesNeedSetup then answers true as soon as
// the list yields a plate again.
void Hud::ClearPlates() {
  std::fill(std::begin(statusPlates), std::end(statusPlates), kEmptyPlate);
  std::fill(std::begin(accompanyPlates), std::end(accompanyPlates), kEmptyPlate);
  // Every plate takes its chara again, which also starts its face and gauges over.
  std::fill(std::begin(plateRedraw), std::end(plateRedraw), true);
}

bool Hud::ComputePlates(int32_t (&status)[kStatusPlateCount], int32_t (&accompany)[kAccompanyPlateCount]) const {
  std::fill(std::begin(status), std::end(status), kEmptyPlate);
  std::fill(std::begin(accompany), std::end(accompany), kEmptyPlate);
  PlateMember members[kMaxPartyMembers];
  const uint32_t read = readParty != nullptr ? readParty(members, kMaxPartyMembers) : 0;
  // This test must precede the clamp below, which would turn the marker 0xFFFFFFFF into 64 and let
  // unfilled members pass as a real party.
  if (read == kPartyInJob) return false;
  const uint32_t count = std::min(read, kMaxPartyMembers);
  const uint32_t plateCount = CountPlateMembers(members, count);
  const PlateMember* collected[kStatusPlateCount];
  uint32_t collectedCount = 0;
  for (uint32_t i = 0; i < plateCount; ++i) {
    if ((members[i].flags & kSkipPlate) == 0) collected[collectedCount++] = &members[i];
  }
  for (uint32_t i = 0; i < collectedCount; ++i) {
    // The order is reversed, and a member without a chara still uses up its position. For A, B, C
    // with B lacking a chara, plate 2 gets A, plate 1 stays empty and plate 0 gets C.
    if (collected[i]->hasChara != 0) status[collectedCount - 1 - i] = collected[i]->chrId;
  }
  uint32_t taken = 0;
  // This scan covers the whole list rather than plateCount, because the members it looks for are
  // among those that end the status run.
  for (uint32_t i = 0; i < count && taken < kAccompanyPlateCount; ++i) {
    if ((members[i].flags & kAccompanyMask) != 0 && members[i].hasChara != 0) accompany[taken++] = members[i].chrId;
  }
  return true;
}

void Hud::SetupPartyPlates(bool keepFaces) {
  int32_t status[kStatusPlateCount];
  int32_t accompany[kAccompanyPlateCount];
  if (HudStartedWithoutCommands()) {
    std::fill(std::begin(status), std::end(status), kEmptyPlate);
    std::fill(std::begin(accompany), std::end(accompany), kEmptyPlate);
  } else if (!ComputePlates(status, accompany)) {
    // Leaving here keeps the old ids, redraw marks and plateFlag30 together, so a later check
    // still sees the difference.
    return;
  }
  // One index spans both arrays in the layout of plateRedraw: 0-3 are status plates, 4-5 accompany
  // plates.
  for (uint32_t i = 0; i < kStatusPlateCount + kAccompanyPlateCount; ++i) {
    int32_t& shown = i < kStatusPlateCount ? statusPlates[i] : accompanyPlates[i - kStatusPlateCount];
    const int32_t next = i < kStatusPlateCount ? status[i] : accompany[i - kStatusPlateCount];
    // A redraw starts the plate's face and gauges over; kept faces spare the plates that stay.
    if (!keepFaces || next != shown) plateRedraw[i] = true;
    shown = next;
  }
  // The command ring refreshes its plate-dependent parts when it reads the new value.
  plateFlag30 = scenario::GetFlag(kPlateScenarioFlag) ? 1 : 0;
}

bool Hud::PlatesNeedSetup() const {
  const Manager* battles = Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) {
    // A turn battle with player commands keeps its plates even when the party list changes
    // meanwhile.
    if (!HudStartedWithoutCommands()) return false;
    return std::any_of(std::begin(statusPlates), std::end(statusPlates), [](int32_t id) { return id != kEmptyPlate; }) ||
           std::any_of(std::begin(accompanyPlates), std::end(accompanyPlates), [](int32_t id) { return id != kEmptyPlate; });
  }
  int32_t status[kStatusPlateCount];
  int32_t accompany[kAccompanyPlateCount];
  if (!ComputePlates(status, accompany)) return false;
  return !std::equal(std::begin(status), std::end(status), std::begin(statusPlates)) ||
         !std::equal(std::begin(accompany), std::end(accompany), std::begin(accompanyPlates)) ||
         plateFlag30 != (scenario::GetFlag(kPlateScenarioFlag) ? 1 : 0);
}

void Hud::RefreshCharaFaces(const chara::Actor* actor, bool clear) {
  if (actor == nullptr) return;
  // A newer request for the chara replaces the one not yet taken.
  for (uint32_t i = faceRefreshes.GetCount(); i-- > 0;) {
    // Walking backwards keeps the indices still to be visited valid after an erase.
    if (faceRefreshes[i].actor == actor) faceRefreshes.Erase(faceRefreshes.GetData() + i);
  }
  // With eight requests waiting, the oldest gives way even if some takers have not seen it.
  if (faceRefreshes.IsFull()) faceRefreshes.Erase(faceRefreshes.GetData());
  FaceRefresh request;
  request.actor = actor;
  request.clear = clear;
  request.pending = kFaceForPlates | kFaceForAtBar | kFaceForSBreak;
  faceRefreshes.Add(request);
}

void Hud::TakeFaceRefreshes(uint8_t taker) {
  for (uint32_t i = faceRefreshes.GetCount(); i-- > 0;) {
    // A new request starts at 0x7; taker 0x1 leaves 0x6, and it is erased once 0x2 and 0x4 are
    // cleared too.
    faceRefreshes[i].pending &= static_cast<uint8_t>(~taker);
    if (faceRefreshes[i].pending == 0) faceRefreshes.Erase(faceRefreshes.GetData() + i);
  }
}

void Hud::ShowRealtimeHelp(const char* text, uint32_t shownFlag, int32_t duration) {
  if (shownFlag != 0) scenario::SetFlag(shownFlag);
  // Only the pointer is kept, so the caller's string must outlive its display.
  realtimeHelp.text = text != nullptr ? text : "";
  realtimeHelp.duration = duration;
  realtimeHelp.Request(RealtimeHelp::kIn);
}

void Hud::HideRealtimeHelp() {
  // The panel enters its hide state afresh, even when it already stands there or is hidden.
  realtimeHelp.Request(RealtimeHelp::kOut);
  realtimeHelp.restart = true;
}

bool Hud::IsCommandInputOpen() const { return commandInputOpen && command.kind == 0 && !noticePanelUp; }

void Hud::ShowTips(const char* title, const char* text, uint32_t seenFlag, bool first) {
  // A later call with `first` false leaves this mark set; ResetTips clears it.
  if (first) tips.shown = true;
  if (seenFlag != 0) scenario::SetFlag(seenFlag);
  tips.title = title != nullptr ? title : "";
  tips.text = text != nullptr ? text : "";
  tips.changed = true;
}

void Hud::ShowTimedTips(const char* title, const char* text, uint32_t seenFlag, float seconds) {
  ShowTips(title, text, seenFlag, true);
  // ShowTips touches neither timer nor state, so both are set here.
  tips.timer = seconds;
  tips.Request(Tips::kTimed);
}

bool Hud::HasPlayerInput() {
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr) return false;
  for (const vrx::InputVector* stick : {&input->GetLeftStick(), &input->GetRightStick()}) {
    // Sticks are compared with exactly zero; no dead zone is applied at this point.
    if (stick->x != 0.0f || stick->y != 0.0f) return true;
  }
  for (int32_t code = 0; code <= kLastButtonCode; ++code) {
    if (input->GetKeyState(code, false) != 0) return true;
  }
  const vrx::InputVector motion = input->GetMouseMotion();
  return motion.x != 0.0f || motion.y != 0.0f;
}

bool Hud::CanPresent() const {
  return layout != nullptr && layout->visible != 0 && layout->root != nullptr && !layout->root->IsHidden();
}

bool Hud::IsIdle() const { return state == kStateIdle || !CanPresent(); }

void Hud::ResetPanels() {
  // The fresh record comes first, since assigning it after the request would wipe the request
  // mark. It also drops a pending restart.
  realtimeHelp = RealtimeHelp{};
  realtimeHelp.Request(RealtimeHelp::kHidden);
  ResetTips();
  placeName.Reset();
}

void Hud::ResetTips() {
  tips = Tips{};
  tips.Request(Tips::kIdle);
}

void Hud::PrepareForBattle() {
  // Clears the last battle's decision; a leftover kind would keep IsCommandInputOpen false.
  command = Command{};
  commandInputOpen = false;
  commandPartHidden = false;
  voiceRequests.Clear();
  battleOpen = 1;
  closedWithChoice = 0;
}

void Hud::CloseBattle(int32_t gameOverChoice) {
  commandInputOpen = false;
  battleOpen = 0;
  closedWithChoice = gameOverChoice;
}

void SetupBattlePartyPlates(bool keepFaces) {
  Manager* battles = Manager::GetInstance();
  if (battles != nullptr && battles->hud != nullptr) battles->hud->SetupPartyPlates(keepFaces);
}

void Hud::AddBravePoints(int32_t amount) {
  // The 64-bit sum cannot overflow. From 490, adding 30 gives 520, stored as 500 and marked
  // changed; adding more at 500 raises no mark.
  const int64_t sum = int64_t{bravePoints} + amount;
  const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kBravePointsMax));
  if (value != bravePoints) bravePointsChanged = true;
  bravePoints = value;
}

void Hud::AddChargeGauge(int32_t amount) {
  const int64_t sum = int64_t{chargeGauge} + amount;
  chargeGauge = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kChargeGaugeMax));
  // The stored value jumps at once while the displayed one eases after it, so game logic should
  // read chargeGauge.
  chargeGaugeShown.Start(static_cast<float>(chargeGauge), kGaugeDisplayTime, vrx::kEasingQuadraticOut);
}

void Hud::RequestVoice(int32_t type, const chara::Actor* actor, int32_t otherChrId, bool flag) {
  if (voiceRequests.IsFull()) voiceRequests.Erase(voiceRequests.GetData());
  voiceRequests.Add(VoiceRequest{type, actor, otherChrId, flag});
}

void Hud::ForgetActor(const chara::Actor* actor) {
  if (actor == nullptr) return;
  for (uint32_t i = voiceRequests.GetCount(); i-- > 0;) {
    // Only the speaking actor is matched; a request naming the chara through otherChrId stays, as
    // that is an id and not a pointer.
    if (voiceRequests[i].actor == actor) voiceRequests.Erase(voiceRequests.GetData() + i);
  }
  for (uint32_t i = sepithSpawns.GetCount(); i-- > 0;) {
    if (sepithSpawns[i].actor == actor) sepithSpawns.Erase(sepithSpawns.GetData() + i);
  }
  for (uint32_t i = faceRefreshes.GetCount(); i-- > 0;) {
    if (faceRefreshes[i].actor == actor) faceRefreshes.Erase(faceRefreshes.GetData() + i);
  }
}

}  // namespace tenvo::battle
