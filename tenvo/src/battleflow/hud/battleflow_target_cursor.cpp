// The target cursor's layout side (declared with the cursor's record in battle/): its layout and
// information panel, the field, turn and hidden states, the fades, the marker actor a turn battle
// aims its points with, the small cursors over the battle charas with their looks and places, and
// the candidates' gauges and highlights.
#include "battleflow/hud/battleflow_target_cursor.h"

#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_target_info.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/render_device.h"
#include "core/scene/scene.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_gauge.h"

namespace tenvo::battle {

// EnterTurnBattle looks up the marker's type entry by this hash, so changing the name or the hash
// alone stops the build.
static_assert(MarkerActor::kTypeHash == vrx::NameHash("TargetCursor"), "the marker's type hash names its type");

namespace {

// Beyond this surface distance from the leader the field target is looked for again.
constexpr float kCursorFieldReach = 25.0f;
constexpr float kCursorFade = 0.2f;
// Seconds for one direction of the blink, so a full cycle out and back takes 1 second.
constexpr float kCursorBlinkHalf = 0.5f;
// A chara cursor stays below this share of the layout's height (0.2 x 1.2) ...
constexpr float kCursorTopShare = 0.24f;
// ... and above the screen-area bottom, ((1 - r) x 0.5 + r) of it.
constexpr float kCursorDefaultScreenArea = 0.9f;
// Layout x given to the cursor of a chara behind the camera, which moves it out of sight without
// touching its visible flag.
constexpr float kCursorOffScreenX = -1000.0f;
constexpr uint32_t kCursorOcclusionMask = 8;
// An acting chara under this condition places nothing.
constexpr uint32_t kCursorConditionNoAim = 9;
// The looks of PlayCharaCursorClips.
constexpr uint32_t kLookBig = 0x1;
// A look is one size bit with at most one state bit, and no state bit means enabled: 0x5 is big
// and disabled, 0x2 small and enabled.
constexpr uint32_t kLookSmall = 0x2;
constexpr uint32_t kLookDisabled = 0x4;
constexpr uint32_t kLookGrey = 0x8;
// A chara-and-point skill whose target counts as a candidate even off the acting chara's list.
constexpr uint32_t kCursorAreaTargetAlways = 0x115;
// The point lies within the skill's reach, or at the end of its line.
constexpr uint32_t kCursorAreaReachPoint = 0x10;
constexpr uint32_t kCursorAreaLinePoint = 0x20;
// The skill kind whose candidates are not highlighted.
constexpr uint8_t kCursorSkillKindPlain = 1;
// The HP gauge's modes over a candidate: shown, and the side or back preview.
constexpr uint32_t kGaugePlain = 0x1;
// Both previews keep the plain bit, as 0x11 is 0x10 with 0x1 and 0x21 is 0x20 with 0x1.
constexpr uint32_t kGaugeSide = 0x11;
constexpr uint32_t kGaugeBack = 0x21;
// Bits of a candidate's side value, tested one by one in CursorGaugeMode.
constexpr uint32_t kCandidateSide = 0x2;
constexpr uint32_t kCandidateBack = 0x4;

vrx::ui::Item* CursorFind(vrx::ui::Item* root, const char* name) {
  return root != nullptr ? root->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void CursorFadeTo(vrx::ui::Item* item, float alpha, float duration) {
  if (item == nullptr) return;
  // Without a duration the value is set right here, so it does not wait for the tween's next
  // update.
  if (duration <= 0.0f) item->alpha.current = alpha;
  item->alpha.Start(alpha, duration, vrx::kEasingLinear);
}

chara::Actor* CursorLeader() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

// The point on the layout `layout` over `world`: x and y in layout units, z the clip depth; w is
// the clip w (negative behind the camera). False without a camera.
bool CursorProject(const vmath::Vector3& world, vmath::Vector4* out) {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return false;
  *out = cameras->camera.WorldToScreen(world);
  return true;
}

// The layout's root jumps to the screen place of `world`.
void CursorPlaceRoot(vrx::ui::Layout* layout, const vmath::Vector3& world) {
  vmath::Vector4 at;
  if (layout == nullptr || layout->root == nullptr || !CursorProject(world, &at)) return;
  // The projected x and y are shares of the screen until they are scaled by the layout's size: 0.5
  // on a layout 1920 wide becomes 960.
  const float width = static_cast<float>(layout->width);
  const float height = static_cast<float>(layout->height);
  layout->root->translation.Set(vmath::Vector3(at.x * width, at.y * height, at.z));
}

// A chara the frame did not show: faded out or outside the view.
bool CursorHiddenThisFrame(const chara::Actor& actor) {
  return actor.culled || actor.colorLayers.alphaTween.current <= 0.0f;
}

// Above the chara's head: its head point, else its height over its position.
vmath::Vector3 CursorOverhead(chara::Actor& actor) {
  if (actor.headPointNode != nullptr) return vrx::PositionOf(actor.headPointNode);
  // Without a status row the height counts as 0, and the point falls back to the actor's own
  // position.
  const float height = actor.statusParam != nullptr ? actor.statusParam->height : 0.0f;
  return actor.GetTransform()->position + vmath::Vector3(0.0f, height, 0.0f);
}

// Plays `clip` from where it stands, forwards or backwards.
void CursorPlayKeepingTime(vrx::ui::Layout* layout, const char* clip, float speed) {
  // The clip is started in reverse in both cases and a positive speed then turns it forwards. A
  // speed of 0 or less just selects reverse; its size is not used.
  layout->PlayAnimationClipReverse(clip);
  if (speed > 0.0f) layout->SetAnimationClipSpeed(clip, speed);
}

// The gauge of a chara off the candidates hides, unless a value still eases on it.
void CursorHideGauge(Chara& chara) {
  HPGauge* gauge = chara.hpGauge;
  if (gauge == nullptr || gauge->root == nullptr) return;
  // UpdateCandidateDisplay calls this again each turn frame, so a gauge left up for its easing
  // value is hidden on a later frame.
  if (gauge->hp != nullptr && gauge->hp->IsAnimating()) return;
  gauge->root->SetHidden(true);
}

bool CursorSkillHasEffect(const datatable::SkillParam& skill, uint32_t a, uint32_t b) {
  for (const datatable::SkillEffect& effect : skill.effects) {
    if (effect.id == a || effect.id == b) return true;
  }
  return false;
}

// Effects 13 and 16 ask for the side preview, 14 and 17 for the back one. The back bit is tested
// first and decides alone: with side 0x6 and only effect 13 the result is the plain gauge. With
// side 0x4 and effect 14 it is 0x21.
uint32_t CursorGaugeMode(const datatable::SkillParam& skill, const TargetEntry& candidate) {
  if (!CursorSkillHasEffect(skill, 13, 14) && !CursorSkillHasEffect(skill, 16, 17)) return kGaugePlain;
  if ((candidate.side & kCandidateBack) != 0) return CursorSkillHasEffect(skill, 14, 17) ? kGaugeBack : kGaugePlain;
  if ((candidate.side & kCandidateSide) != 0) return CursorSkillHasEffect(skill, 13, 16) ? kGaugeSide : kGaugePlain;
  return kGaugePlain;
}

// The result points into the list passed in, so it is good only as long as that list lives
// unchanged.
const TargetEntry* CursorFindCandidate(const vrx::FixedArray<TargetEntry, Chara::kMaxTargets>& list,
                                       const Chara* chara) {
  for (const TargetEntry& entry : list) {
    if (entry.chara == chara) return &entry;
  }
  return nullptr;
}

// Matches by the chara's actor, not by the chara. The pointer leads into the array, so let go of
// it before cursors are added or removed.
TargetCursor::CharaCursor* CursorOf(vrx::Array<TargetCursor::CharaCursor>& cursors, const chara::Actor* actor) {
  for (TargetCursor::CharaCursor& entry : cursors) {
    if (entry.chara != nullptr && entry.chara->actor == actor) return &entry;
  }
  return nullptr;
}

// Takes the pointer by reference and clears it even when the UI manager is already gone, so a
// second release does nothing.
void CursorReleaseLayout(vrx::ui::Layout*& layout) {
  if (layout == nullptr) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
  layout = nullptr;
}

// Whether the field's scene still holds the marker as it was put in it.
bool CursorMarkerInScene(const vrx::Scene* scene, const MarkerActor* marker) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The stored scene is compared with the field's current one before its actors are read, since
  // the pointer may outlive the scene.
  if (scene == nullptr || field == nullptr || field->IsSceneChanging() || field->GetScene() != scene) return false;
  for (const vrx::Actor* listed : scene->GetActors()) {
    if (static_cast<const void*>(listed) == static_cast<const void*>(marker)) return true;
  }
  return false;
}

// The marker leaves the field's scene and goes; a scene that went first took it along.
void CursorReleaseMarker(TargetCursor& cursor) {
  if (cursor.marker == nullptr) return;
  // The marker is deleted only when it is still found in the scene, after it has been taken out.
  // Both pointers are cleared either way, so the next EnterTurnBattle makes a new marker.
  if (CursorMarkerInScene(cursor.markerScene, cursor.marker)) {
    cursor.markerScene->RemoveActor(cursor.marker, true);
    delete cursor.marker;
  }
  cursor.marker = nullptr;
  cursor.markerScene = nullptr;
}

}  // namespace

// Sets up the state table and the layout. The table is filled on each call, but an existing layout
// and its panel are kept, so a repeated call only puts the states back to the field state. It
// returns false when the layout or its root cannot be had, and then keeps no layout.
bool TargetCursor::Create() {
  stateMachine.user = this;
  for (auto& function : stateMachine.states) function = nullptr;
  stateMachine.states[kStateField] = &TargetCursor::UpdateFieldState;
  stateMachine.states[kStateTurn] = &TargetCursor::UpdateTurnState;
  stateMachine.states[kStateHidden] = &TargetCursor::UpdateHiddenState;
  stateMachine.Reset(kStateField);
  stateMachine.lastRun = vrx::StateMachine<TargetCursor, 3>::kNoState;
  if (layout != nullptr) return true;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroups, true) : nullptr;
  if (layout == nullptr || layout->root == nullptr) {
    CursorReleaseLayout(layout);
    return false;
  }
  // Either item may be missing from the layout; the uses of point and infoRoot test for null, and
  // without "target_info" there is no panel.
  point = CursorFind(layout->root, "point");
  infoRoot = CursorFind(layout->root, "target_info");
  if (infoRoot != nullptr) infoPanel = new TargetInfoPanel(infoRoot, this);
  layout->visible = 0;
  return true;
}

void TargetCursor::Destroy() {
  for (CharaCursor& entry : charaCursors) CursorReleaseLayout(entry.layout);
  charaCursors.Clear();
  CursorReleaseMarker(*this);
  // The panel goes before the layout because it was built on an item of that layout. point and
  // infoRoot lead into the same layout and are cleared with it.
  delete infoPanel;
  infoPanel = nullptr;
  point = infoRoot = nullptr;
  CursorReleaseLayout(layout);
  turnMode = false;
}

// Runs the current state first and the panel after it, so the panel comes after any change the
// state made to target and validity in this frame.
void TargetCursor::Update(float dt) {
  // The fade is a request used once: it is cleared as it is read, and cursors added later do not
  // get it.
  if (charaCursorFade != kNoFade) {
    const float alpha = static_cast<float>(charaCursorFade);
    charaCursorFade = kNoFade;
    for (CharaCursor& entry : charaCursors) {
      if (entry.chara != nullptr && entry.cursor != nullptr) {
        entry.cursor->alpha.Start(alpha, kCharaCursorFade, vrx::kEasingLinear);
      }
    }
  }
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  if (infoPanel != nullptr) infoPanel->Update(dt);
}

// Fades the root in and goes to the state for the current mode, so turnMode must be set before the
// call. EnterTurnBattle and ExitTurnBattle keep to that.
void TargetCursor::Show(float duration) {
  if (layout != nullptr) CursorFadeTo(layout->root, 1.0f, duration);
  stateMachine.ChangeState(turnMode ? kStateTurn : kStateField);
}

// The fade covers the main layout only; the small cursors, gauges and highlights are switched off
// by the first run of the hidden state.
void TargetCursor::Hide(float duration) {
  if (layout != nullptr) CursorFadeTo(layout->root, 0.0f, duration);
  stateMachine.ChangeState(kStateHidden);
}

// Leaves the cursor hidden but in turn mode, so the next Show enters the turn state. It also
// clears the skill area and makes the marker actor that point skills are aimed with.
void TargetCursor::EnterTurnBattle() {
  Hide(kCursorFade);
  turnMode = true;
  areaFlags = kNoSkillAreaFlags;
  if (infoRoot != nullptr) infoRoot->SetHidden(true);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  vrx::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  // An existing marker is used again. Without a field scene there is none, and UpdateTurnState
  // then places no root for a point skill.
  if (marker == nullptr && scene != nullptr) {
    marker = new MarkerActor;
    if (marker != nullptr) {
      marker->SetName(MarkerActor::kName);
      // No type entry names the marker: its actor id stays 0.
      if (const vrx::ActorTypeInfo* type = vrx::Actor::FindType(MarkerActor::kTypeHash)) {
        marker->SetTypeInfo(type);
        marker->SetId(static_cast<int32_t>(scene->IssueActorId(static_cast<int32_t>(type->typeId))));
      }
      scene->AddActor(marker, vrx::kSceneAddNodeLast);
      markerScene = scene;
    }
  }
  lastActorPosition = vmath::Vector3(-1.0f, -1.0f, -1.0f);
  if (marker != nullptr) {
    constexpr uint32_t kStill = vrx::kActorNoUpdate | vrx::kActorNoCollide;
    // ChangeFlags hands back the flags from before the change. As no bit is cleared, before |
    // kStill is the new set the notification needs.
    const uint32_t before = marker->ChangeFlags(kStill, 0);
    marker->OnVisibilityChanged(before, before | kStill);
  }
}

// Undoes the turn setup: the small cursors go, turnMode is cleared ahead of Show so that the field
// state is chosen, and the marker is released last.
void TargetCursor::ExitTurnBattle() {
  for (CharaCursor& entry : charaCursors) CursorReleaseLayout(entry.layout);
  charaCursors.RemoveAll();
  // A fresh tween drops whatever fade was still running on the point.
  if (point != nullptr) point->alpha = vrx::Tween<float>{};
  turnMode = false;
  Show(kCursorFade);
  areaFlags = kNoSkillAreaFlags;
  CursorReleaseMarker(*this);
}

void TargetCursor::FindTarget(bool skipOccluded, float maxDistance) {
  const Manager* battles = Manager::GetInstance();
  chara::Actor* found =
      battles != nullptr ? battles->FindLockOnTarget(CursorLeader(), targetFlags, areaFlags, maxDistance, skipOccluded)
                         : nullptr;
  // A search that finds nothing passes null, so the earlier target is given up instead of kept.
  SetTarget(found);
}

// Gives a chara one cursor at most; a second call for the same chara changes nothing. The entry is
// stored only once its layout exists, and it stays invisible until PlayCharaCursorClips shows it.
void TargetCursor::AddCharaCursor(Chara* chara) {
  if (chara == nullptr) return;
  for (const CharaCursor& entry : charaCursors) {
    if (entry.chara == chara) return;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* made = ui != nullptr ? ui->CreateLayout(kCharaLayoutId, kGroups, true) : nullptr;
  if (made == nullptr) return;
  made->visible = 0;
  CharaCursor entry;
  entry.layout = made;
  entry.cursor = CursorFind(made->root, "cursor");
  entry.chara = chara;
  charaCursors.PushBack(entry);
}

void TargetCursor::RemoveCharaCursor(Chara* chara) {
  for (uint64_t i = 0; i < charaCursors.GetCount(); ++i) {
    if (charaCursors[i].chara != chara) continue;
    CursorReleaseLayout(charaCursors[i].layout);
    charaCursors.Erase(charaCursors.GetData() + i);
    // The erase shifts the array under the index, and AddCharaCursor lets no chara in twice, so
    // the search ends here.
    break;
  }
  if (charaCursors.IsEmpty()) charaCursors.Clear();
}

// Shows the cursor and picks its size and state clips from the look bits. Look 0x5 plays
// "cursor_big" and "cursor_disable", while 0x6 plays "cursor_small" and "cursor_grayout". An actor
// without a cursor is passed over.
void TargetCursor::PlayCharaCursorClips(chara::Actor* actor, uint32_t look) {
  CharaCursor* entry = CursorOf(charaCursors, actor);
  if (entry == nullptr || entry->layout == nullptr) return;
  vrx::ui::Layout* own = entry->layout;
  const bool wasVisible = own->visible != 0;
  own->visible = 1;
  if ((look & kLookBig) != 0) {
    own->ShowAnimationClipStart("cursor_big");
    if ((look & kLookDisabled) != 0) {
      own->ShowAnimationClipStart("cursor_disable");
    } else {
      own->ShowAnimationClipStart((look & kLookGrey) != 0 ? "cursor_grayout" : "cursor_enable");
    }
  } else {
    if ((look & kLookSmall) != 0) own->ShowAnimationClipStart("cursor_small");
    // The small cursor has no disabled look of its own.
    own->ShowAnimationClipStart((look & (kLookDisabled | kLookGrey)) != 0 ? "cursor_grayout" : "cursor_enable");
  }
  // This method runs again each turn frame for a candidate, so the loop is started only when the
  // layout turns from invisible to visible.
  if (!wasVisible) own->PlayAnimationClip("cursor_loop");
}

// Brings the display in line with the acting chara's candidates. The first loop sets looks, gauges
// and highlights for the battle's charas, and the last one places the cursors left visible. It
// relies on the validity of this frame, so UpdateTurnState calls it after its aiming step.
void TargetCursor::UpdateCandidateDisplay() {
  Manager* battles = Manager::GetInstance();
  Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  if (acting == nullptr) return;
  // A copy, so the aimed target can be added below for display without entering the acting chara's
  // own list.
  vrx::FixedArray<TargetEntry, Chara::kMaxTargets> candidates = acting->targets;
  if (areaFlags == kCursorAreaTargetAlways && target != nullptr && target->battleChara != nullptr &&
      CursorFindCandidate(candidates, target->battleChara) == nullptr && !candidates.IsFull()) {
    // The zeros mean not blocked and no side bits, so this candidate gets the plain gauge.
    candidates.Add(TargetEntry{target->battleChara, 0, 0});
  }
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const bool suppressed = gameUi != nullptr && gameUi->suppressTargetHighlight != 0;
  for (Chara* chara : battles->charas) {
    const bool excluded =
        chara->actor == nullptr || (chara->actor->charaFlags & chara::CharaFlags::kDisabled) != 0;
    const TargetEntry* candidate = CursorFindCandidate(candidates, chara);
    // Without a skill no chara counts as a candidate here, which clears the whole display.
    if (candidate == nullptr || skill == nullptr || excluded) {
      CursorHideGauge(*chara);
      chara->SetTargetHighlight(Chara::kHighlightOff);
      if (CharaCursor* entry = CursorOf(charaCursors, chara->actor); entry != nullptr && entry->layout != nullptr) {
        entry->layout->visible = 0;
      }
      continue;
    }
    const uint32_t size = (areaFlags & kAreaChara) != 0 && chara->actor == target ? kLookBig : kLookSmall;
    // Grey is the starting look and stays for an unpaid skill, even over a blocked candidate.
    // Otherwise a blocked skill or candidate gives the disabled look, and only a usable skill on
    // an unblocked candidate gives the plain one.
    uint32_t look = size | kLookGrey;
    if (validity != kValidityUnpaid) {
      if (validity == kValidityBlocked || candidate->blocked == 1) {
        look = size | kLookDisabled;
      } else if (validity == kValidityUsable) {
        look = size;
      }
    }
    PlayCharaCursorClips(chara->actor, look);
    if (chara->hpGauge != nullptr) chara->hpGauge->Show(CursorGaugeMode(*skill, *candidate), 0.0f);
    if (skill->kind == kCursorSkillKindPlain || suppressed) {
      chara->SetTargetHighlight(Chara::kHighlightOff);
    } else {
      // Compares whether each of the two is a monster, so two monsters or two others count as the
      // same side. An acting chara without an actor counts as no monster.
      const bool sameSide = (chara->actor->kind == chara::kCharaKindMonster) ==
                            (acting->actor != nullptr && acting->actor->kind == chara::kCharaKindMonster);
      chara->SetTargetHighlight(sameSide ? Chara::kHighlightArea : Chara::kHighlightTarget);
    }
  }
  if (layout != nullptr && layout->visible != 0) {
    // The usable case runs "point_disable" backwards, which takes the point out of the look the
    // blocked case plays forwards.
    if (validity == kValidityUsable) {
      CursorPlayKeepingTime(layout, "point_disable", -1.0f);
    } else if (validity == kValidityBlocked) {
      CursorPlayKeepingTime(layout, "point_disable", 1.0f);
    } else {
      CursorPlayKeepingTime(layout, "point_grayout", 1.0f);
    }
  }
  if (battles->skillRange != nullptr && acting->actor != nullptr) {
    battles->skillRange->GetTransform()->position = acting->actor->GetTransform()->position;
  }
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  const float area = device != nullptr ? device->GetSafeAreaRatio() : kCursorDefaultScreenArea;
  // The area is centred, so half of the unused share lies above it: with 0.9 the bottom edge is at
  // 0.05 + 0.9 = 0.95 of the height.
  const float bottomShare = (1.0f - area) * 0.5f + area;
  for (CharaCursor& entry : charaCursors) {
    if (entry.chara == nullptr || entry.layout == nullptr || entry.layout->visible == 0 ||
        entry.layout->root == nullptr || entry.chara->actor == nullptr) {
      continue;
    }
    const float width = static_cast<float>(entry.layout->width);
    const float height = static_cast<float>(entry.layout->height);
    vmath::Vector4 overhead;
    vmath::Vector4 feet;
    if (!CursorProject(CursorOverhead(*entry.chara->actor), &overhead) ||
        !CursorProject(entry.chara->actor->GetTransform()->position, &feet)) {
      // Without a camera the cursor keeps its last place.
      continue;
    }
    vmath::Vector3 at(kCursorOffScreenX, 0.0f, 0.0f);
    if (!(overhead.w < 0.0f)) {
      // Holds the overhead y between the two bounds, then lets the feet win. At height 1080 the
      // bounds are 259.2 and 1026: an overhead y of 108 becomes 259.2, but feet at 216 pull it
      // back up to 216.
      const float y = std::min(feet.y * height,
                               std::max(kCursorTopShare * height, std::min(overhead.y * height, bottomShare * height)));
      // x follows the feet and depth the head, so the two projections are mixed on purpose of
      // placement: the cursor stands over the chara's position at the head's depth.
      at = vmath::Vector3(feet.x * width, y, overhead.z);
    }
    entry.layout->root->translation.Set(at);
  }
}

// Keeps or drops the field target and puts the root on it. The checks run in turn and any of them
// may clear the target, so each one tests it again.
void TargetCursor::UpdateFieldState(TargetCursor* cursor, float) {
  if (cursor->target == nullptr) return;
  chara::Actor* leader = CursorLeader();
  if (leader != nullptr && cursor->target->GetSurfaceDistance(*leader) > kCursorFieldReach) {
    // The new search reaches 1 unit past the leader's attack reach; without a status row the reach
    // passed is 0.
    const float reach = leader->statusParam != nullptr ? leader->statusParam->attackReach + 1.0f : 0.0f;
    cursor->FindTarget(true, reach);
  }
  const Manager* battles = Manager::GetInstance();
  const LockOnLink* link = GetLockOnLink();
  // Occlusion drops the target only outside a field battle, and only when the link supplies the
  // test.
  if (cursor->target != nullptr && battles != nullptr && !battles->IsFieldBattleActive() && link->occluded != nullptr &&
      link->occluded(cursor->target, kCursorOcclusionMask)) {
    cursor->SetTarget(nullptr);
  }
  if (cursor->target != nullptr && CursorHiddenThisFrame(*cursor->target)) cursor->SetTarget(nullptr);
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // With no key assigned to lock-on the target is dropped as well.
  if (cursor->target != nullptr && save != nullptr &&
      save->GetSystemData().GetLockOnKey() == savedata::SystemSaveData::kUnassignedKey) {
    cursor->SetTarget(nullptr);
  }
  if (cursor->target != nullptr) CursorPlaceRoot(cursor->layout, cursor->target->GetCenterPosition());
}

void TargetCursor::UpdateTurnState(TargetCursor* cursor, float dt) {
  Manager* battles = Manager::GetInstance();
  // While the HUD's sub info is open the whole state stands still: validity, cursors and blink
  // keep their last values.
  if (battles != nullptr && battles->hud != nullptr && battles->hud->subInfoOpen) return;
  // The line point sets the near-point flag again for each frame it stays close.
  if (battles != nullptr && battles->camera != nullptr) battles->camera->cursorFlag = 0;
  // Starts afresh each frame, so it stays at this value when nobody acts, the condition forbids
  // aiming or the skill area has neither flag.
  cursor->validity = kValidityNothing;
  Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  const Object* object = acting != nullptr ? acting->GetObject() : nullptr;
  // An acting chara without a battle object has no conditions to check and may aim.
  if (acting != nullptr && (object == nullptr || object->conditions.Find(kCursorConditionNoAim) == nullptr)) {
    // The point flag is tested first, so an area with both flags aims at the marker and not at a
    // chara.
    if ((cursor->areaFlags & kAreaPoint) != 0) {
      if ((cursor->areaFlags & kCursorAreaReachPoint) != 0) {
        cursor->validity = cursor->UpdateReachPoint();
      } else if ((cursor->areaFlags & kCursorAreaLinePoint) != 0) {
        cursor->validity = cursor->UpdateLinePoint();
      }
      if (cursor->marker != nullptr) CursorPlaceRoot(cursor->layout, cursor->marker->GetTransform()->position);
    } else if ((cursor->areaFlags & kAreaChara) != 0) {
      if (cursor->target != nullptr) cursor->pointPosition = cursor->target->GetTransform()->position;
      cursor->validity = cursor->UpdateCharaTarget();
    }
  }
  cursor->UpdateCandidateDisplay();
  vrx::Tween<float>& blink = cursor->blink;
  blink.Update(dt);
  if (blink.IsFinished()) {
    // Turns the blink round at each end: a target of 1 is followed by 0 and anything lower by 1.
    // Starting from the current value avoids a jump.
    const float next = blink.target >= 1.0f ? 0.0f : 1.0f;
    blink.start = blink.current;
    blink.target = next;
    blink.duration = kCursorBlinkHalf;
    blink.elapsed = 0.0f;
    blink.easing = vrx::kEasingQuadraticOut;
  }
}

void TargetCursor::UpdateHiddenState(TargetCursor* cursor, float) {
  // The clean-up is needed once, on the state's first frame; later frames have nothing to do.
  if (cursor->stateMachine.GetFramesInState() != 0) return;
  if (const Manager* battles = Manager::GetInstance()) {
    for (Chara* chara : battles->charas) {
      CursorHideGauge(*chara);
      chara->SetTargetHighlight(Chara::kHighlightOff);
      if (CharaCursor* entry = CursorOf(cursor->charaCursors, chara->actor); entry != nullptr && entry->layout) {
        entry->layout->visible = 0;
      }
    }
  }
  // With the skill gone, UpdateCandidateDisplay shows no candidates until a skill is set again.
  cursor->skill = nullptr;
}

}  // namespace tenvo::battle
