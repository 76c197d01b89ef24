// The leader's interactions with what stands in reach: talking to an NPC, climbing onto a ladder,
// examining a look point (its handler, a healing device, a field item, its event), a shop and a
// treasure box. Each hands the work to a script function of the script runtime.
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "datatable/items/datatable_shop.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr int32_t kShopOption = 1;
constexpr int32_t kSeShopRefused = 10019;
// An NPC whose placement has this flag talks on the shop button.
constexpr uint32_t kPlacementTalksForShop = datatable::kNpcA_T;
// An NPC with this chara flag serves nobody.
constexpr uint32_t kCharaFlagNoService = chara::CharaFlags::kNoTalk;
constexpr float kTalkGuideHideNow = 0.0f;

constexpr char kHealProcess[] = "system.HealObjProcess";
constexpr char kTreasureBoxProcess[] = "system.TBoxProcess";
constexpr char kShopMenuOpen[] = "system.ShopMenuOpen";
constexpr char kMessageBadFunctionName[] = "スクリプト関数名が不正 (%s)";
constexpr char kMessageNoLookPointEvent[] = "マップスクリプトにＬＰイベントが設定されていません。";

// Without a field manager the view counts as not first-person, so the interactions are not blocked
// by it.
bool InFirstPerson() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr && (field->fieldCamera.controlFlags & CameraController::kFirstPerson) != 0;
}

// Starts a function on a script thread; a missing link counts as a name that does not resolve.
bool RunScript(uint32_t thread, const char* name, chara::Actor* owner, ObjectActor* object, const int32_t* arguments,
               uint32_t count) {
  const Manager::ScriptLink* link = Manager::scriptLink;
  if (link == nullptr || link->runWithObject == nullptr) {
    VRX_LOG(3, kMessageBadFunctionName, name);
    return false;
  }
  constexpr uint32_t kMaxArguments = 2;
  // Starts as zeros and holds two words. Further arguments are cut off by the limit below, so a
  // script function that needs more requires a larger array.
  uint32_t words[kMaxArguments] = {};
  count = count < kMaxArguments ? count : kMaxArguments;
  // Each integer is wrapped into a script value first, because the runtime takes words and not
  // plain integers. With a count of 0 the loop reads nothing, so the argument pointer may be null.
  for (uint32_t i = 0; i < count; ++i) words[i] = vrx::script::Value::FromInt(arguments[i]).GetWord();
  return link->runWithObject(thread, name, owner, object, words, count);
}

// The map object a look point acts for, when it is one of that kind.
ObjectActor* BoundObject(const LookPoint* point, uint32_t kind) {
  // The type id is checked before the cast below, since a look point can be bound to an actor of
  // another type.
  if (point == nullptr || point->boundActor == nullptr || point->boundActor->GetTypeId() != ObjectActor::kTypeId) {
    return nullptr;
  }
  auto* object = static_cast<ObjectActor*>(point->boundActor);
  // Callers cast the behavior according to the kind they asked for, so both the kind and a
  // behavior that is not null are guaranteed here.
  return object->kind == kind && object->behavior != nullptr ? object : nullptr;
}

// Null when the point is not bound to a treasure box, which callers use as the test for one.
const datatable::TBoxParam* TreasureBoxRow(const LookPoint* point) {
  const ObjectActor* object = BoundObject(point, ObjectActor::kKindTBox);
  return object != nullptr ? static_cast<const TBoxBehavior*>(object->behavior)->param : nullptr;
}

void HideTalkGuide() {
  const chara::UiLink& ui = chara::GetUiLink();
  if (ui.hideTalkGuide != nullptr) ui.hideTalkGuide(kTalkGuideHideNow);
}

}  // namespace

bool Player::StartTalkWith(chara::Actor* npc) {
  // The first talk function wins and the second is only a fallback. The NPC must not be null:
  // HandleFieldInput checks this before the call.
  const char* name = nullptr;
  if (!npc->talkFunction.IsEmpty()) {
    name = npc->talkFunction.CStr();
  } else if (!npc->talkFunction2.IsEmpty()) {
    name = npc->talkFunction2.CStr();
  }
  // Left before anything is hidden, so an NPC with nothing to say keeps its marker and the talk
  // guide.
  if (name == nullptr) return false;
  // A talk still running (waiting on its choice menu, say) keeps its thread: the press that
  // answers the menu must not start the talk over in its place.
  const Manager::ScriptLink* link = Manager::scriptLink;
  if (link != nullptr && link->threadBusy != nullptr && link->threadBusy(kEventThread)) return false;
  npc->HideEventMarker();
  // Marker and guide go before the script starts, so they do not stay on screen over the talk.
  HideTalkGuide();
  return RunScript(kEventThread, name, npc, nullptr, nullptr, 0);
}

// Compares heights only. With the top at 10 and the bottom at 0, a leader at 6 is nearer the top
// (4 against 6), while exactly 5 counts as the bottom.
bool Player::NearerLadderTop() const {
  if (ladder == nullptr || chara == nullptr) return false;
  vmath::Vector3 top;
  vmath::Vector3 bottom;
  vmath::Quat rotation;
  ladder->GetLadderTop(top, rotation);
  ladder->GetLadderBottom(bottom, rotation);
  const float height = chara->GetTransform()->position.y;
  return std::fabs(top.y - height) < std::fabs(height - bottom.y);
}

bool Player::UseLadderOrObject() {
  if (InFirstPerson() || IsUiInputCaptured()) return false;
  if (ladder != nullptr && !IsOnLadder()) {
    // Set here and not by the climbing state, so that a second press cannot start the climb again.
    onLadder = true;
    // The nearer end decides the direction: down from the top, up from the bottom.
    RestartState(NearerLadderTop() ? kStateLadderDownStart : kStateLadderUpStart);
    // An event ladder runs its event before the climb.
    if ((ladder->flag & EventBox::kFlagLadderLeadsAway) != 0 && ladder->entryEnterCallback.GetLength() > 0) {
      // Pushed after the climb has been requested, so the event state lies on top and the climb
      // follows when it is done.
      states.PushState(kStateLadderEvent);
    }
    if (Manager* field = Manager::GetInstance()) {
      // Followers still in field battle go back to following, so they do not fight on while the
      // leader climbs. The loop is bounded by the array size as well as by the count.
      for (uint32_t i = 0; i < field->followerCount && i < Manager::kMaxFollowers; ++i) {
        Follower* follower = field->followers[i];
        if (follower != nullptr && follower->actionMode == Follower::kActionFieldBattle) {
          follower->ChangeActionMode(Follower::kActionField);
        }
      }
    }
    return true;
  }
  if (lookPoint == nullptr) return false;
  // The action button handles only these kinds. Signs and field items belong to the confirm button
  // in HandleFieldInput.
  switch (lookPoint->lp_type) {
    case LookPoint::kTypeHealMachine:
    case LookPoint::kTypeMapPoint:
      return InteractObject();
    case LookPoint::kTypeTBox: {
      // A point that stands for no treasure box hands nothing over.
      const datatable::TBoxParam* row = TreasureBoxRow(lookPoint);
      return row != nullptr && OpenTreasureBox(row);
    }
    default:
      return false;
  }
}

bool Player::InteractObject() {
  if (InFirstPerson() || IsUiInputCaptured() || lookPoint == nullptr) return false;
  LookPoint* point = lookPoint;
  // Recorded before the outcome is known, so an examination that finds nothing to run is counted
  // as well.
  lastExamined = point;
  ++examineCount;
  // A handler of its own replaces all the behavior below, whatever the kind of the point.
  if (point->examineCallback) {
    point->examineCallback();
    return true;
  }
  if (point->lp_type == LookPoint::kTypeHealMachine) {
    if (ObjectActor* device = BoundObject(point, ObjectActor::kKindHealMachine)) {
      const auto* heal = static_cast<const HealMachineBehavior*>(device->behavior);
      const int32_t arguments[] = {heal->processArg1, heal->processArg2};
      // The press counts as used whether or not the script starts.
      RunScript(kEventThread, kHealProcess, chara, device, arguments, 2);
      return true;
    }
  }
  if (point->lp_type == LookPoint::kTypeFieldItem) {
    point->PickUpFieldItem(chara);
    return true;
  }
  Manager* field = Manager::GetInstance();
  // A healing device without its bound object ends up here too, but it has no map event, so only
  // the message remains.
  if (point->lp_type != LookPoint::kTypeHealMachine && field != nullptr) {
    // A triggered event comes first. If there is none, or it cannot be called, the function named
    // like the point itself is tried.
    const char* event = FindTriggeredEventFunction(point->GetName());
    if (event != nullptr && field->CallMapScriptFunction(event, nullptr, 0)) return true;
    if (field->CallMapScriptFunction(point->GetName(), nullptr, 0)) return true;
  }
  VRX_LOG(2, kMessageNoLookPointEvent);
  return false;
}

bool Player::OpenShopNearby() {
  if (InFirstPerson() || IsUiInputCaptured()) return false;
  Manager* field = Manager::GetInstance();
  if (talkTarget != nullptr) {
    chara::Actor* npc = talkTarget;
    const datatable::NPCTableData* placement = npc->npcPlacement;
    // The placement flag comes before the shop and service tests, so such an NPC talks even when
    // it has no shop.
    if (placement != nullptr && (placement->lettersA & kPlacementTalksForShop) != 0) return npc->StartTalk(0);
    const bool hasShop = placement != nullptr && placement->shopIds != nullptr && placement->shopIdCount > 0;
    const bool hasTalk = !npc->talkFunction.IsEmpty();
    if (!hasShop && !hasTalk) return false;
    // Tested only after it is known that the NPC has something to offer, so the refusal sound does
    // not play for ordinary passers-by.
    if ((npc->charaFlags & kCharaFlagNoService) != 0) {
      sound::PlaySE(kSeShopRefused);
      return false;
    }
    // A talk function is preferred to the direct menu, so the script decides what the NPC offers.
    if (hasTalk) {
      npc->HideEventMarker();
      HideTalkGuide();
      return RunScript(kEventThread, npc->talkFunction.CStr(), npc, nullptr, nullptr, 0);
    }
    // Without a talk function, the test above has ensured that the NPC has a shop, so the
    // placement and its first shop id exist.
    return field != nullptr && field->OpenShopMenu(npc, placement->shopIds[0], static_cast<int32_t>(kEventThread),
                                                   kShopOption);
  }
  if (lookPoint == nullptr || lookPoint->lp_type != LookPoint::kTypeShop || lookPoint->shopRow == nullptr ||
      field == nullptr) {
    return false;
  }
  const int32_t shopId = lookPoint->shopRow->id;
  // The menu is prepared before its script runs, and a refusal leaves the script unstarted.
  if (!field->PrepareShopMenu(nullptr, lookPoint, static_cast<uint32_t>(shopId), kShopOption)) return false;
  return RunScript(kEventThread, kShopMenuOpen, nullptr, nullptr, &shopId, 1);
}

bool Player::OpenTreasureBox(const datatable::TBoxParam* row) {
  Manager* field = Manager::GetInstance();
  // Cleared first, so a failed attempt does not leave the box of an earlier one behind.
  openedTreasureBox = nullptr;
  if (row == nullptr || field == nullptr) return false;
  ObjectActor* box = nullptr;
  for (LookPoint* point : field->runtimeLookPoints) {
    if (point == nullptr || point->lp_type != LookPoint::kTypeTBox) continue;
    // Rows are compared by address, so the caller must pass the row that the box itself points to
    // and not a copy.
    if (TreasureBoxRow(point) == row) {
      // The cast holds because a matching row that is not null means BoundObject has already
      // checked the actor's type.
      box = static_cast<ObjectActor*>(point->boundActor);
      break;
    }
  }
  if (box == nullptr) return false;
  // Set before either script starts, so the script can already find the box.
  openedTreasureBox = box;
  // A monster box runs its own function and skips the treasure process. Without a function name
  // the press is not used up.
  if ((row->letters & TBoxBehavior::kRowMonster) != 0) {
    // The monster box's battle function.
    return row->string32 != nullptr && RunScript(kEventThread, row->string32, chara, nullptr, nullptr, 0);
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TBoxTable* boxes = tables != nullptr ? tables->GetTBoxTable() : nullptr;
  // The script receives the row's index in the table, or -1 when there is no table to look it up
  // in.
  const int32_t id = boxes != nullptr ? boxes->IndexOf(row) : -1;
  RunScript(kEventThread, kTreasureBoxProcess, chara, nullptr, &id, 1);
  return true;
}

}  // namespace tenvo::fieldmap
