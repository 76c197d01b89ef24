// How a chara comes into being and goes away: set-up by character id, loading of its model,
// colliders, clip tables and scripts, the reverse unload, the neutral reset, the kind change with
// the kinds' defaults after events, and the destructor.
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_arm_ik_controller.h"
#include "chara/motion/chara_constrain_move.h"
#include "chara/body/chara_dynamic_bone_modifier.h"
#include "chara/body/chara_face_controller.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_option_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/model/model_look_ik.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_file.h"
#include "core/math/vrx_random.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "chara/model/chara_effect_controller.h"
#include "savedata/savedata_manager.h"
#include "chara/model/chara_model_part_set.h"
#include "scenario/scenario_flags.h"

namespace tenvo::chara {
namespace {

// Builds a chara in stages and takes it down in an order that respects what points at what. Setup
// resolves the name and status rows, makes the battle object and threads, then hides the chara for
// a delayed load or calls LoadChara, which builds the model, colliders, controllers, scripts and
// face and raises loaded last. UnloadChara and the destructor share ReleaseModelSide, which nulls
// what it frees and can therefore run twice. In a reload the scripts, clip records and loaded stay
// while the model side is replaced. Scripts, the field and the creation of local charas are
// reached through link tables whose entries are checked for null.
constexpr uint32_t kModelFlags = 0x400;
// Effects 5000 to 5079 of a chara.
constexpr uint32_t kEffectSlotCount = 80;
// Holds the bit of kModelFlags plus 0x1000.
constexpr uint32_t kModelFlagsReleasedAtOnce = 0x1400;  // delay-loaded and menu charas
constexpr uint32_t kLODFlags = 0x400;
constexpr float kSwayingLag = 0.2f;
constexpr float kDefaultHeadHeight = 1.6f;
constexpr uint32_t kColliderGroupChara = 0x40000000u;
// Differs from the mask of other kinds by the bit 0x80. Both contain kColliderGroupChara, so
// charas meet each other.
constexpr uint32_t kColliderMaskMonster = 0xC0000090u;
constexpr uint32_t kColliderMaskOther = 0xC0000010u;
constexpr uint32_t kMapColliderGroup = 0x20000000u;
// Lacks the bit of kColliderGroupChara: the separate map capsule does not meet charas, which is
// left to the main collider.
constexpr uint32_t kMapColliderMaskMonster = 0x80000090u;
constexpr uint32_t kMapColliderMaskOther = 0x80000010u;
constexpr uint32_t kModelColliderMask = 0x40000000u;
constexpr uint32_t kModelColliderGroupKeeps = 0x8u;
constexpr uint32_t kModelColliderOff = 0x20u;
constexpr uint32_t kScenarioFlagArmsDown = 55;
constexpr uint32_t kPartyEntryUnarmed = 0x400;
constexpr uint32_t kLongestIgnoredAiName = 4;  // AI names this short load nothing
constexpr char kEmptyAniScript[] = "chr_empty";
// The usage the model information gives a two-bone solver of a leg and of an arm.
constexpr int32_t kIKUsageLeg = 1;
constexpr int32_t kIKUsageArm = 3;
constexpr float kLookResetTime = 0.2f;
constexpr char kDefaultAiScript[] = "default";

const datatable::Manager* Tables() { return datatable::Manager::GetInstance(); }

const datatable::NameTable* Names() {
  const datatable::Manager* tables = Tables();
  return tables != nullptr ? tables->GetNameTable() : nullptr;
}

const datatable::StatusParam* FindStatus(const char* name) {
  const datatable::Manager* tables = Tables();
  const datatable::StatusTable* status = tables != nullptr ? tables->GetStatusTable() : nullptr;
  return status != nullptr && name != nullptr ? status->FindParam(name) : nullptr;
}

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

bool IsLocalId(uint32_t id) { return id >= Actor::kLocalChrIdFirst && id <= Actor::kLocalChrIdLast; }

// These are the kinds that get a battle object, in Setup or when ChangeKind turns a chara into one
// of them.
bool IsPlayableKind(uint32_t kind) {
  return kind == kCharaKindPlayer || kind == kCharaKindPartyMember || kind == kCharaKindReserve;
}

// A name from the tables joined to a prefix; a name that does not fit is refused, never cut.
template <uint32_t N>
bool JoinName(vrx::StaticString<N>& out, const char* prefix, const char* name) {
  out = prefix;
  // A null name counts as empty and leaves just the prefix. The prefix ani/ with the name
  // chr_empty gives ani/chr_empty. On refusal out is emptied, which LoadChara relies on to notice
  // an unusable asset name.
  if (out.Append(name != nullptr ? name : "")) return true;
  VRX_LOG(3, kMessageNameRefused, prefix, name != nullptr ? name : "");
  out = "";
  return false;
}

vrx::script::Script* LoadScript(const char* path, uint32_t owner, uint32_t kind, bool reuse) {
  const ScriptLink& link = GetScriptLink();
  if (link.loadScript == nullptr) {
    ReportMissingLink("script load");
    return nullptr;
  }
  return link.loadScript(path, owner, kind, reuse);
}

// Accepts null, so callers can release a script slot without testing it first.
void UnloadScript(vrx::script::Script* script) {
  if (script == nullptr) return;
  const ScriptLink& link = GetScriptLink();
  if (link.unloadScript == nullptr) {
    ReportMissingLink("script load");
    return;
  }
  link.unloadScript(script);
}

// Surface area 2(xy + yz + zx) of a box of extents e.
float SurfaceArea(const vmath::Vector3& e) { return 2.0f * (e.x * e.y + e.y * e.z + e.z * e.x); }

vmath::Vector3 BoundsExtent(const vrx::Collider& collider) {
  return collider.bounds.max - collider.bounds.min;
}

// The kind decides which cast is valid; shapes other than capsule and cylinder, and null, are left
// alone.
void SetColliderRadius(vrx::Collider* collider, float radius) {
  if (collider == nullptr) return;
  if (collider->kind == vrx::Collider::kKindCapsule) static_cast<vrx::CapsuleCollider*>(collider)->radius = radius;
  if (collider->kind == vrx::Collider::kKindCylinder) static_cast<vrx::CylinderCollider*>(collider)->radius = radius;
}

void SetColliderOffset(vrx::Collider* collider, const vmath::Vector3& offset) {
  if (collider != nullptr) collider->localMatrix.col[3] = vmath::Vector4(offset, 1.0f);
}

// The party-entry marks a chara's combat entity asks of its owner.
battle::Object::PartyMarks EntityPartyMarks(const Actor* owner) {
  // Given to the battle object as a function, so that it can ask for the present marks instead of
  // keeping those from its creation.
  return battle::Object::PartyMarks{owner->IsGuestMember(), owner->IsEscortMember()};
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------------

bool Actor::Setup(uint32_t id, uint32_t newKind, bool delayLoad, const char* asset, const char* name,
                  uint32_t extraFlags, uint32_t nameId, Actor* source) {
  // 1. The name-table id stands for the chara while it is set up (and loaded).
  chrId = nameId != kChrIdNone ? nameId : id;
  kind = newKind;
  delayLoadMode = delayLoad;

  // 2. The name row by id, else by name, else by asset name.
  const datatable::NameTable* names = Names();
  nameRow = names != nullptr ? names->FindData(chrId) : nullptr;
  // Each lookup runs only if the one before found nothing, so a row found by id wins over one
  // found by name or asset.
  if (nameRow == nullptr && names != nullptr && !IsEmpty(name)) nameRow = names->FindDataByName(name);
  assetName = "";
  if (!IsEmpty(asset) && !assetName.Append(asset)) VRX_LOG(3, kMessageNameRefused, "", asset);
  if (nameRow == nullptr && names != nullptr && !assetName.IsEmpty()) nameRow = names->FindDataByAsset(assetName.CStr());

  // 3. Local charas name their threads and effects after the name-table id.
  effectIdBase = IsLocalId(id) && nameId != kChrIdNone ? nameId : id;
  delete effectController;
  // Gives the chara a block of 80 effect ids by its base. A base of 3 covers kOwnIdFirst + 240 to
  // kOwnIdFirst + 319, and base 4 starts right after, so blocks do not overlap.
  effectController = new (std::nothrow)
      EffectController(static_cast<int32_t>(EffectController::kOwnIdFirst + kEffectSlotCount * effectIdBase),
                       kEffectSlotCount);

  // 4. Status row and battle side.
  const char* statusName = nameRow != nullptr ? datatable::NameTable::GetStatusName(nameRow) : name;
  if (!IsEmpty(statusName)) {
    const datatable::StatusParam* row = FindStatus(statusName);
    if (row == nullptr) VRX_LOG(3, kMessageNoStatusRow, statusName);
    // Must come before CreateBattleObject, which reads the row's letters, side and kind. With no
    // status name at all the current row is left as it is.
    SetStatusParam(row);
  }
  if (IsPlayableKind(kind)) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    // The saved roster record is used only for names the table marks as playable. For others the
    // pointer is null, and CreateBattleObject makes a status that the chara owns.
    battle::Status* roster = datatable::NameTable::IsPlayable(nameRow) && save != nullptr
                                 ? save->FindCharaRecord(static_cast<uint16_t>(chrId))
                                 : nullptr;
    CreateBattleObject(roster);
  }

  // 5. Threads (none for a sub chara).
  if (kind != kCharaKindSubChara) CreateScriptThreads(effectIdBase);

  // 6. Hidden until a delayed load, else loaded now.
  if (delayLoad) {
    const uint32_t before = ChangeFlags(0, vrx::kActorDraw | vrx::kActorCollide);
    OnVisibilityChanged(before, GetFlags());
  } else {
    // The result is not passed on: Setup returns true even if the load fails, and the loaded flag
    // tells the two cases apart.
    LoadChara(false, source);
    nearFade = 1.0f;
    distanceFade = 1.0f;
  }

  // 7. Sub and menu charas neither collide nor touch the ground.
  if (kind == kCharaKindSubChara || kind == kCharaKindMenu) {
    SetCharaFlags(charaFlags | CharaFlags::kKindSubOrMenu);
  } else {
    // Sub and menu charas get neither controller, which is why other code tests both pointers
    // before use.
    if (turnController == nullptr) turnController = new TurnController(this);
    if (moveController == nullptr) moveController = new MoveController(this);
  }

  // 8. The delay-load machine starts idle.
  delayLoadStates.Reset(0);

  // 9. The extra flags, applied whole; the chara takes its own id.
  charaFlags |= extraFlags;
  ApplyCharaFlags(0, charaFlags);
  // Until here chrId held the name-table id, because the name, costume, roster and script lookups
  // go by it. A local chara set up with name id 120 loads as 120 and ends with its own id.
  if (nameId != kChrIdNone) chrId = id;
  return true;
}

// Also keeps an existing battle object in step with the row. A null row clears its letters and
// side but leaves the chara's scale as it was.
void Actor::SetStatusParam(const datatable::StatusParam* row) {
  statusParam = row;
  if (battleObject != nullptr) {
    battleObject->statusLetters = row != nullptr ? row->letters : 0;
    battleObject->statusPlayerSide = row != nullptr && row->side == 0;
  }
  if (row == nullptr) return;
  // Picks a size between the row's limits: with 0.9 and 1.1, a random value of 0.5 gives 1.0. Each
  // call with a row draws anew, so calling it again can change the chara's size.
  const float scale = row->scaleMin + (row->scaleMax - row->scaleMin) * vrx::HashRandom();
  transform_.scale = vmath::Vector3(scale);
  if (const vrx::Collider* main = GetMainCollider()) colliderArea = SurfaceArea(BoundsExtent(*main)) * scale;
}

void Actor::CreateBattleObject(battle::Status* status) {
  // One battle object per chara: a second call does nothing, even with a different status.
  if (battleObject != nullptr) return;
  if (status == nullptr) {
    // Used when there is no roster record. The chara owns this status and deletes it in its
    // destructor; a status passed in stays with its owner.
    ownBattleStatus = new battle::Status;
    ownBattleStatus->chrId = static_cast<int32_t>(chrId);
    status = ownBattleStatus;
  }
  // A monster's level is set by its field behaviour (SetupMonsterLevel) right after; the status's
  // level change refuses monster rows with an error, which a new monster must not log.
  const bool monsterRow = statusParam != nullptr && statusParam->kind == kStatusRowKindMonster;
  // Level 0 marks a status that has not been set up, so it is raised to 1 and refilled. A roster
  // record that already has a level keeps its values.
  if (status->level == 0 && !monsterRow) {
    status->ChangeLevel(1, 7, 1);
    status->Apply(battle::kStatusRefillAll);
  }
  battleObject = new battle::Object(status, this);
  battleObject->statusLetters = statusParam != nullptr ? statusParam->letters : 0;
  battleObject->statusPlayerSide = statusParam != nullptr && statusParam->side == 0;
  // The side goes with the entity from the start: a party chara that has not fought a turn battle
  // yet still comes back at 1 HP on the field and takes the party's field damage rates. The party
  // marks are asked again whenever they count, as the party list changes.
  battleObject->charaKind = kind;
  battleObject->guest = IsGuestMember();
  battleObject->partyFlag8 = IsEscortMember();
  battleObject->partyMarksOf = &EntityPartyMarks;
}

// Does not return null; an empty string means no asset. The pointer belongs to a table row or to
// assetName, so copy the text before changing either.
const char* Actor::GetAssetName() const {
  const bool statusAsset = statusParam != nullptr && !IsEmpty(statusParam->assetName);
  // Without a name row the status row decides, and assetName is used only if there is no status
  // row either.
  if (nameRow == nullptr) {
    if (statusParam != nullptr) return statusParam->assetName != nullptr ? statusParam->assetName : "";
    return assetName.CStr();
  }
  // With a name row the order is assetName, the current costume's model, the status row's asset,
  // then the name row's own model. An asset given to Setup thus overrides the costume choice.
  if (!assetName.IsEmpty()) return assetName.CStr();
  const datatable::Manager* tables = Tables();
  const datatable::CostumeTable* costumes = tables != nullptr ? tables->GetCostumeTable() : nullptr;
  // The costume chosen in the costume menu, kept in the chara's roster record.
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t rosterChoice = save != nullptr ? save->GetSelectedCostume(static_cast<uint16_t>(chrId)) : 0;
  const datatable::CostumeParam* costume =
      costumes != nullptr ? costumes->GetCurrentCostume(static_cast<uint16_t>(chrId), rosterChoice) : nullptr;
  if (costume != nullptr && !IsEmpty(costume->model)) return costume->model;
  if (statusAsset) return statusParam->assetName;
  return nameRow->model != nullptr ? nameRow->model : "";
}

// ---- Loading -----------------------------------------------------------------------------------

bool Actor::LoadChara(bool reload, Actor* source) {
  // 1.
  if (!reload && loaded.load()) {
    // Only a first load is refused here. During a reload loaded is still true, so that case has to
    // pass.
    VRX_LOG(3, kMessageLoadedTwice, static_cast<int>(chrId));
    return false;
  }
  // 2. The asset, and the footstep set of the row the asset names.
  vrx::StaticString<64> asset;
  // Copied into a local string, since GetAssetName may point into an assetName and the member is
  // rewritten below. A name that does not fit leaves asset empty, and the load ends at the check
  // further down.
  JoinName(asset, "", source != nullptr ? source->GetAssetName() : GetAssetName());
  footstepSetId = nameRow != nullptr ? static_cast<int32_t>(nameRow->footstepSet) : 0;
  const datatable::NameTable* names = Names();
  // The footstep set follows the model worn: a row found by asset name replaces the value from the
  // chara's own name row.
  if (const datatable::NameTableData* byAsset = names != nullptr ? names->FindDataByAsset(asset.CStr()) : nullptr) {
    footstepSetId = static_cast<int32_t>(byAsset->footstepSet);
  }
  // Remembers the source's asset, so that with a name row a later reload gives the same model
  // without the source.
  if (source != nullptr) {
    assetName = "";
    if (!assetName.Append(asset.CStr())) VRX_LOG(3, kMessageNameRefused, "", asset.CStr());
  }
  // 3.
  if (reload) statusParam = nameRow != nullptr ? FindStatus(datatable::NameTable::GetStatusName(nameRow)) : nullptr;
  // 4.
  if (asset.IsEmpty()) {
    VRX_LOG(3, kMessageNoAssetName);
    return false;
  }

  // 5. The model, through the cache (which checks the name as a path). A reload that was not
  // preceded by its unload lets go of the old model side first.
  if (modelResource != nullptr || modelInstance != nullptr) ReleaseModelSide();
  // From here the chara holds one cache reference on the model, which ReleaseModelSide gives back.
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  const uint32_t modelFlags = delayLoadMode || kind == kCharaKindMenu ? kModelFlagsReleasedAtOnce : kModelFlags;
  modelResource = cache != nullptr ? cache->LoadModel(asset.CStr(), modelFlags) : nullptr;
  if (modelResource == nullptr) {
    VRX_LOG(3, kMessageAssetLoadFailed, static_cast<int>(chrId));
    return false;
  }
  // Remembered because ReleaseModelSide may release the LOD only if it was really acquired.
  lodAcquired = modelResource->AcquireLOD(kLODFlags);

  // 6. The instance; its swaying bones follow 80 % of each move of the root before they sway.
  modelInstance = new vrx::ModelInstance(modelResource, 0);
  modelInstance->swayingInertia = kSwayingLag;
  modelPartSet = new ModelPartSet(modelInstance);

  // 7. The wind on the swaying bones.
  const bool hasChains = !modelInstance->GetDynamicBones().IsEmpty();
  if (kind != kCharaKindSubChara && kind != kCharaKindMenu && hasChains) {
    dynamicBoneModifier = new DynamicBoneModifier(this);
    // The instance only borrows the modifier. ReleaseModelSide clears this pointer before it
    // deletes the modifier.
    modelInstance->dynamicBoneModifier = dynamicBoneModifier;
  }

  // 8. Nodes, head height and leg length.
  vrx::DAGNode* root = modelInstance->GetRoot();
  // A model need not have these nodes; a name that is not found leaves a null pointer that users
  // must test.
  headNode = root != nullptr ? root->Find("Head") : nullptr;
  headPointNode = root != nullptr ? root->Find("Head_Point") : nullptr;
  emotionPointNode = root != nullptr ? root->Find("Emotion_Point") : nullptr;
  centerPointNode = root != nullptr ? root->Find("Center_Point") : nullptr;
  if (headNode != nullptr) {
    // The rest height of the head node comes first, then a positive height from the status row,
    // then 1.6.
    headHeight = NodeRestHeight(headNode);
  } else if (statusParam != nullptr && statusParam->height > 0.0f) {
    headHeight = statusParam->height;
  } else {
    headHeight = kDefaultHeadHeight;
  }
  const vrx::DAGNode* leg = root != nullptr ? root->Find("LeftLeg") : nullptr;
  legLength = leg != nullptr ? NodeRestHeight(leg) : 0.0f;

  // 9.
  animationController = new CharaAnimationController(this, modelInstance);

  // 10. A popup-face double keeps still and takes its popup-face row.
  if (kind == kCharaKindSubChara) {
    for (vrx::DynamicBone* chain : modelInstance->GetDynamicBones()) chain->resetMode = vrx::DynamicBone::kResetSnap;
    // A weight of 0 switches the solvers off, so the double is not bent by IK; it gets no IK
    // controllers either.
    for (vrx::IKSolver* solver : modelInstance->GetIKSolvers()) solver->SetWeight(0.0f, 0.0f, vrx::kKeepEasing);
    const datatable::Manager* tables = Tables();
    const datatable::PopupFaceTable* faces = tables != nullptr ? tables->GetPopupFaceTable() : nullptr;
    popupFaceParam = faces != nullptr ? faces->FindParam(static_cast<uint16_t>(chrId)) : nullptr;
    popupFaceNode = popupFaceParam != nullptr && popupFaceParam->nodeName != nullptr && root != nullptr
                        ? root->Find(popupFaceParam->nodeName)
                        : nullptr;
  } else {
    CreateIKControllers();
  }
  // Runs before the fallback below, which builds colliders from the status row only if the model
  // brought neither a main nor an extra collider.
  CreateModelColliders();
  // 11.
  if (GetMainCollider() == nullptr && GetExtraColliders().IsEmpty() && statusParam != nullptr) CreateStatusColliders();
  if (vrx::Collider* main = GetMainCollider()) {
    // Updated first, since the surface area is taken from the collider's bounds.
    main->Update();
    colliderArea = SurfaceArea(BoundsExtent(*main));
  }
  // 12.
  UpdateColliderPriority();

  // 14. Scripts and clip tables.
  if (reload) {
    // A reload keeps the script and its clip records, so only the second table is run again, and
    // only if the script has one.
    if (aniScript != nullptr && aniScript->FindFunctionIndex("AnimeClipTable2") != vrx::script::kNoFunction) {
      RunAniScriptFunction("AnimeClipTable2", false);
    }
    // The records outlive the old model instance, so an index found in that instance must not be
    // used with the new one.
    for (ClipRecord& record : clips) record.modelIndex = -1;
  } else if (kind != kCharaKindSubChara) {
    // A popup-face double has no scripts; it plays what its owner hands it.
    LoadAniScript(source != nullptr && source->aniScript != nullptr ? source->aniScript->GetName() : "");
    RunAniScriptFunction("AnimeClipTable", true);
    if (aniScript != nullptr && aniScript->FindFunctionIndex("AnimeClipTable2") != vrx::script::kNoFunction) {
      RunAniScriptFunction("AnimeClipTable2", false);
    }
    if (kind >= kCharaKindPlayer && kind <= kCharaKindMonster) {
      LoadClipGroup(kClipGroupDefault);
      LoadClipGroup(kClipGroupDefault + 1);
      LoadResidentEffect();
    }
  }
  const bool aiKind = (kind >= kCharaKindPlayer && kind <= kCharaKindMonster) || kind == kCharaKindReserve;
  // The name row's kNameFlagA keeps a chara without an AI script. A guest member asks for the
  // alternative, which goes by the status name.
  if (aiKind && (nameRow == nullptr || (nameRow->flags & datatable::kNameFlagA) == 0)) LoadAiScript(IsGuestMember());

  // 15. The popup-face double.
  if (nameRow != nullptr && (nameRow->flags & datatable::kNameFlagF) != 0 && kind != kCharaKindSubChara &&
      kind != kCharaKindMenu && subChara == nullptr) {
    // The double is set up with this same asset and loads inside this call. The kind test above
    // stops it from making a double of its own.
    CreateSubChara(asset.CStr());
  }

  // 16. The face, from the face model the name row names, else the status row.
  CreateFaceController(source);

  // 18.
  if (lookIK != nullptr) RestoreLookWeight();

  // 19. The ani script's own start.
  if (kind != kCharaKindSubChara) RunAniScriptFunction("Init", true);

  // 20.
  if (reload && effectController != nullptr) effectController->ReattachModel(modelInstance, this);

  // 21. Last, so that a chara loading on another thread is skipped until it is whole.
  loaded.exchange(true);
  // The failures above return before loaded is raised, so a first load that fails leaves the chara
  // marked as not loaded.
  return true;
}

void Actor::CreateIKControllers() {
  for (vrx::IKSolver* solver : modelInstance->GetIKSolvers()) {
    // The type is tested before the cast, since the settings type read below belongs to two-bone
    // solvers. Solvers of another usage get no controller and stay with the model instance.
    if (solver->GetType() != vrx::IKSolver::kTypeTwoBone) continue;
    auto* chain = static_cast<vrx::TwoBoneIKSolver*>(solver);
    if (chain->GetSettingsType() == kIKUsageLeg) {
      if (FootIKController* foot = FootIKController::Create(this, chain)) footIKControllers.PushBack(foot);
    } else if (chain->GetSettingsType() == kIKUsageArm) {
      if (ArmIKController* arm = ArmIKController::Create(this, chain)) armIKControllers.PushBack(arm);
    }
  }
  lookIK = LookIKController::Create(this);
  if (lookIK != nullptr) lookIK->ApplyCharaFlags(charaFlags);
  // The arms take their node-space offsets before the solvers run.
  if (!armIKControllers.IsEmpty()) {
    // The hook captures this chara and walks the arm list at the time of the call. Once
    // ReleaseIKControllers has emptied the list it does nothing, so the arms may go before the
    // model instance.
    modelInstance->SetUpdateHook([this](float dt, vrx::ModelInstance*) {
      for (ArmIKController* arm : armIKControllers) arm->CaptureNodeOffsets(dt);
    });
  }
}

// Must run while the model instance is alive, because the controllers work on its solvers.
void Actor::ReleaseIKControllers() {
  for (FootIKController* foot : footIKControllers) delete foot;
  footIKControllers.Clear();
  for (ArmIKController* arm : armIKControllers) delete arm;
  armIKControllers.Clear();
  delete lookIK;
  lookIK = nullptr;
}

// Expects lookIK to be set; the callers test it. The weight is written both to the controller and
// to its solver so that the two agree from the start.
void Actor::RestoreLookWeight() {
  lookIK->weight = 0.5f;
  lookIK->fadeOutTime = 0.0f;
  lookIK->solver->SetWeight(0.5f, 0.0f, 0);
  lookIK->solver->SetParam(1.0f);
}

void Actor::CreateModelColliders() {
  for (vrx::Collider* collider : modelInstance->GetColliders()) {
    // Model colliders of this category come under the chara's ownership and mask, unless the group
    // bit 0x8 asks for their own settings to be kept.
    if (collider->category == vrx::Collider::kCategoryNoPush && (collider->group & kModelColliderGroupKeeps) == 0) {
      collider->mask = kModelColliderMask;
      collider->owner = this;
      collider->ownerKind = vrx::Collider::kOwnerActor;
    }
    // Such a collider no longer collides, but bit 0x20 stays set, and the closest-point and
    // avoid-collider code finds its shape by that bit.
    if ((collider->flags & kModelColliderOff) != 0) {
      collider->group = 0;
      collider->mask = 0;
      collider->flags |= vrx::Collider::kFlagDisabled;
    }
  }
  const uint32_t mask = kind == kCharaKindMonster ? kColliderMaskMonster : kColliderMaskOther;
  vrx::Collider* main = AttachModelColliders(modelInstance, kColliderGroupChara, mask);
  // A model without a suitable collider leaves the main collider unset, which lets LoadChara fall
  // back on CreateStatusColliders. Otherwise one collider serves both charas and map.
  if (main != nullptr) {
    SetMainCollider(main);
    mapCollider = main;
  }
}

// Needs statusParam. With radius 0.4 and map radius 0.6 it makes two shapes: a main one of 0.4 for
// charas and an extra capsule of 0.6 for the map. With radius 0.4 and map radius 0 a single
// capsule does both. With neither radius no collider is made.
void Actor::CreateStatusColliders() {
  const datatable::StatusParam& row = *statusParam;
  const bool cylinder = (row.letters & datatable::kStatusCylinder) != 0;
  const float mapRadius = row.mapRadius;
  if (cylinder && !(mapRadius > 0.0f)) VRX_LOG(3, kMessageCylinderWithoutRadius, row.name != nullptr ? row.name : "");
  const float radius = row.radius > 0.0f ? row.radius : mapRadius;
  const vmath::Vector3 offset(0.0f, row.centerHeight, 0.0f);
  const uint32_t kindMask = kind == kCharaKindMonster ? kColliderMaskMonster : kColliderMaskOther;
  const auto place = [&](vrx::Collider* collider, uint32_t group, uint32_t mask) {
    collider->group = group;
    collider->mask = mask;
    collider->flags |= vrx::Collider::kFlagHorizontalPush;
    // The collider follows the chara's own transform, so the offset set below is relative to the
    // chara's position.
    collider->transform = &transform_;
    collider->owner = this;
    collider->ownerKind = vrx::Collider::kOwnerActor;
    SetColliderOffset(collider, offset);
  };
  if (radius > 0.0f) {
    vrx::Collider* main = nullptr;
    // The row's letter alone is not enough: without a map radius the shape stays a capsule, after
    // the message above.
    if (cylinder && mapRadius > 0.0f) {
      auto* shape = new vrx::CylinderCollider;
      shape->radius = radius;
      shape->height = row.height;
      main = shape;
    } else {
      auto* shape = new vrx::CapsuleCollider;
      shape->radius = radius;
      shape->height = row.height;
      main = shape;
    }
    // If a map capsule follows, the main shape meets the chara group only; if not, it must cover
    // the map as well and takes the mask of the kind.
    place(main, kColliderGroupChara, mapRadius > 0.0f ? kColliderGroupChara : kindMask);
    SetMainCollider(main);
    mapCollider = main;
  }
  if (mapRadius > 0.0f) {
    auto* shape = new vrx::CapsuleCollider;
    shape->radius = mapRadius;
    shape->height = row.height;
    place(shape, kMapColliderGroup, kind == kCharaKindMonster ? kMapColliderMaskMonster : kMapColliderMaskOther);
    // Replaces the main shape as map collider only once it has been accepted, so mapCollider does
    // not point at a collider the chara does not hold.
    if (AddExtraCollider(shape)) mapCollider = shape;
  }
  // A duration of 0 sets the current value at once, and that value is read two lines further down.
  colliderRadius.Start(mapRadius > 0.0f ? mapRadius : radius, 0.0f, vrx::kKeepEasing);
  colliderOffset.Start(offset, 0.0f, vrx::kKeepEasing);
  SetColliderRadius(mapCollider, colliderRadius.current);
  SetColliderOffset(mapCollider, colliderOffset.current);
}

// An explicit path wins, then the status row's script, then the name row's, then the empty script.
// The script in use is unloaded before the new one is loaded.
void Actor::LoadAniScript(const char* path) {
  const char* name = kEmptyAniScript;
  if (statusParam != nullptr && !IsEmpty(statusParam->aniScriptName)) {
    name = statusParam->aniScriptName;
  } else if (nameRow != nullptr && !IsEmpty(nameRow->aniScriptName)) {
    name = nameRow->aniScriptName;
  }
  const bool explicitPath = !IsEmpty(path);
  // Charas of one kind share their script unless a path was asked for.
  const bool shared = !explicitPath && (kind == kCharaKindNpc || kind == kCharaKindSubChara || kind > kCharaKindReserve);
  vrx::StaticString<64> file;
  const bool named = explicitPath ? JoinName(file, "", path) : JoinName(file, "ani/", name);
  UnloadScript(aniScript);
  aniScript = named ? LoadScript(file.CStr(), chrId, kScriptKindChara, shared) : nullptr;
  // Reached when the name did not fit or the load failed. The empty script is tried so that the
  // chara still has a script to look functions up in.
  if (aniScript == nullptr && JoinName(file, "ani/", kEmptyAniScript)) {
    aniScript = LoadScript(file.CStr(), chrId, kScriptKindChara, shared);
  }
}

void Actor::LoadAiScript(bool alternative) {
  if (statusParam == nullptr) return;
  // The alternative skips the row's AI script and goes by the row's own name. That name is also
  // used when the row gives no AI script.
  const char* name = !alternative && !IsEmpty(statusParam->aiScriptName) ? statusParam->aiScriptName : statusParam->name;
  if (name == nullptr || std::strlen(name) <= kLongestIgnoredAiName) return;
  // The name comes from the table: one that would leave the AI folder takes the default file.
  if (!vrx::CheckDataPath(name)) name = kDefaultAiScript;
  vrx::StaticString<64> file;
  if (!JoinName(file, "ai/ai_", name)) return;
  // The same script is kept as it is, so a reload does not load it a second time. This test must
  // come before the unload.
  if (aiScript != nullptr && std::strcmp(aiScript->GetName(), file.CStr()) == 0) return;
  UnloadScript(aiScript);
  aiScript = LoadScript(file.CStr(), chrId, kScriptKindCharaExtra, true);
  if (aiScript == nullptr && JoinName(file, "ai/ai_", kDefaultAiScript)) {
    aiScript = LoadScript(file.CStr(), chrId, kScriptKindCharaExtra, true);
  }
}

// Looks in aniScript only and calls the function at once, without arguments. The result is false
// if the function or the script link is absent; logMissing is for functions a script is expected
// to have.
bool Actor::RunAniScriptFunction(const char* name, bool logMissing) {
  const uint32_t index = aniScript != nullptr ? aniScript->FindFunctionIndex(name) : vrx::script::kNoFunction;
  if (index == vrx::script::kNoFunction) {
    if (logMissing) VRX_LOG(3, kMessageAniNotFound, static_cast<int>(chrId), name);
    return false;
  }
  const ScriptLink& link = GetScriptLink();
  if (link.callSync == nullptr) {
    ReportMissingLink("script call");
    return false;
  }
  return link.callSync(this, aniScript, index, nullptr, 0);
}

void Actor::CallAniFunctionSync(const char* name) {
  // A function that does not exist is passed over without a message, which suits optional hooks;
  // RunAniFunctionSync logs it and returns false.
  if (aniScript == nullptr || !HasAniFunction(name)) return;
  uint32_t index = 0;
  vrx::script::Script* script = FindAniFunction(name, &index);
  const ScriptLink& link = GetScriptLink();
  if (script == nullptr || link.callSync == nullptr) return;
  link.callSync(this, script, index, nullptr, 0);
}

bool Actor::RunAniFunctionSync(const char* name, const uint32_t* arguments, uint32_t count) {
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = FindAniFunction(name, &index);
  if (script == nullptr) {
    VRX_LOG(3, kMessageAniNotFound, static_cast<int>(chrId), name != nullptr ? name : "");
    return false;
  }
  const ScriptLink& link = GetScriptLink();
  if (link.callSync == nullptr) {
    ReportMissingLink("script call");
    return false;
  }
  // FindAniFunction returns the script along with the index. An index is valid only in its own
  // script, so the two must be passed on together.
  return link.callSync(this, script, index, arguments, count);
}

bool Actor::IsAniRunning(uint32_t threadIndex, const char* name) const {
  const script::Thread* thread = threadIndex < kScriptThreadCount ? scriptThreads[threadIndex] : nullptr;
  const ScriptLink& link = GetScriptLink();
  // An index past the last thread gives a null thread and so false, as do absent link entries.
  if (thread == nullptr || link.isRunning == nullptr || link.currentFunctionName == nullptr) return false;
  const char* running = link.currentFunctionName(thread);
  return link.isRunning(thread) && running != nullptr && std::strcmp(running, name) == 0;
}

void Actor::StopAni(uint32_t threadIndex, const char* name) {
  const ScriptLink& link = GetScriptLink();
  // Stops the thread only while it runs the named function, so a caller that comes late does not
  // cut off whatever was started since.
  if (link.stop == nullptr || !IsAniRunning(threadIndex, name)) return;
  link.stop(scriptThreads[threadIndex]);
}

void Actor::CreateFaceController(const Actor* source) {
  const char* name = nameRow != nullptr && !IsEmpty(nameRow->faceAsset) ? nameRow->faceAsset : nullptr;
  if (name == nullptr && statusParam != nullptr && !IsEmpty(statusParam->faceAsset)) name = statusParam->faceAsset;
  // A copied chara takes the face model of its source, which overrides both rows. Otherwise the
  // name row's face comes first, then the status row's.
  if (source != nullptr && source->faceController != nullptr && source->faceController->faceModel != nullptr) {
    name = source->faceController->faceModel->GetName();
  }
  if (IsEmpty(name)) return;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* faceModel = cache != nullptr ? cache->LoadModel(name, 0) : nullptr;
  // A chara without a face model is a normal case: faceController stays null, and its users test
  // for it.
  if (faceModel == nullptr) return;
  faceController = new FaceController(this, faceModel);
  // A popup-face double shows whatever its owner's face does.
  if (kind != kCharaKindSubChara) faceController->SetDefaultFace();
}

void Actor::CreateSubChara(const char* asset) {
  const datatable::NameTable* names = Names();
  uint32_t id = chrId;
  // On a first load chrId is the name-table id, but on a reload it can be a local id with no row.
  // The id of the row itself is used then, and LoadChara has checked that nameRow is set.
  if (names == nullptr || names->FindData(chrId) == nullptr) id = nameRow->id != kChrIdNone ? nameRow->id : chrId;
  subChara = new Actor;
  // Set before Setup, because Setup loads the double at once and the owner should be known by
  // then.
  subChara->owner = this;
  subChara->Setup(id, kCharaKindSubChara, false, asset, "", 0, kChrIdNone, nullptr);
  popupFaceParam = subChara->popupFaceParam;
}

// ---- Unloading and destruction -----------------------------------------------------------------

void Actor::StopScriptThreads() {
  const ScriptLink& link = GetScriptLink();
  for (script::Thread* thread : scriptThreads) {
    if (thread == nullptr) continue;
    if (link.stop == nullptr) {
      ReportMissingLink("script thread");
      return;
    }
    // Stops the threads but keeps them; ReleaseScriptThreads in the destructor lets go of them.
    link.stop(thread);
  }
}

// Takes down what hangs on the model instance first, then the instance, then the model it was made
// from. Deleted pointers are set to null, so a second call, as from the destructor after an
// unload, finds nothing left to free.
void Actor::ReleaseModelSide() {
  // Before the model instance they hang on and the colliders they lend.
  ReleaseAllAttachObjects();
  // Its parts and overrides are bound to the model instance.
  delete modelPartSet;
  modelPartSet = nullptr;
  ReleaseIKControllers();
  // The face controller weighs clips of the model instance and holds the face model.
  delete faceController;
  faceController = nullptr;
  delete animationController;
  animationController = nullptr;
  // The instance must lose its borrowed pointer before the modifier is deleted.
  if (modelInstance != nullptr) modelInstance->dynamicBoneModifier = nullptr;
  delete dynamicBoneModifier;
  dynamicBoneModifier = nullptr;
  delete subChara;
  subChara = nullptr;
  // Both follow the model: the constrain move its nodes, the option its colliders.
  delete constrainMove;
  constrainMove = nullptr;
  delete optionController;
  optionController = nullptr;
  ReleaseColliders();
  // The move controller outlives the model side, so it has to drop the push box it took from the
  // colliders just released.
  if (moveController != nullptr) moveController->ForgetPushBox();
  mapCollider = nullptr;
  // Both pointers refer to colliders released just above. An avoid collider is therefore gone
  // after a reload until CreateAvoidCollider is called again.
  monsterCollider = nullptr;
  modelInstance_ = nullptr;
  delete modelInstance;
  modelInstance = nullptr;
  if (modelResource != nullptr) {
    // The LOD goes back first, while the cache reference still keeps the model alive.
    if (lodAcquired) modelResource->ReleaseLOD();
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(modelResource);
  }
  lodAcquired = false;
  modelResource = nullptr;
  // These point into the node tree of the deleted model instance.
  headNode = headPointNode = emotionPointNode = centerPointNode = popupFaceNode = nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (vrx::ResourceBase*& portrait : portraitImages) {
    if (portrait != nullptr && cache != nullptr) cache->Release(portrait);
    portrait = nullptr;
  }
}

// Returns the cache reference of each clip and then drops the records, so it belongs to a full
// unload; a reload keeps them.
void Actor::ReleaseClipFiles() {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (ClipRecord& record : clips) {
    if (record.resource != nullptr && cache != nullptr) cache->Release(record.resource);
    record.resource = nullptr;
  }
  clips.Clear();
}

void Actor::ReleaseScripts(bool aiScriptToo) {
  UnloadScript(aniScript);
  aniScript = nullptr;
  for (vrx::script::Script* extra : extraScripts) UnloadScript(extra);
  extraScripts.Clear();
  // UnloadChara keeps the AI script for the next load, where LoadAiScript can recognise it by
  // name; the destructor releases it too.
  if (!aiScriptToo) return;
  UnloadScript(aiScript);
  aiScript = nullptr;
}

void Actor::DestroyLocalCharas() {
  CharaListLock lock;
  if (localCharas.IsEmpty()) return;
  const FieldLink& field = GetFieldLink();
  // Destroying a chara tells every chara, this one too, to forget it: the walk goes over a copy.
  vrx::Array<Actor*> copy;
  copy.Reserve(localCharas.GetCount());
  for (Actor* local : localCharas) copy.PushBack(local);
  for (Actor* local : copy) {
    // The registry destroys the charas, not this class. Without the link they are merely forgotten
    // by the clear below.
    if (field.destroyChara != nullptr) {
      field.destroyChara(local);
    } else {
      ReportMissingLink("chara registry");
    }
  }
  localCharas.Clear();
}

Actor* Actor::CreateLocalChara(uint32_t localId, uint32_t extraFlags, Actor* source,
                               std::function<void(Actor*)> onCreated) {
  return CreateCopy(localId, extraFlags, this, source, std::move(onCreated));
}

// Here chrId and owner are the parameters, which hide the members of the same name. The copy's
// data still comes from this chara's nameRow, statusParam and assetName.
Actor* Actor::CreateCopy(uint32_t chrId, uint32_t extraFlags, Actor* owner, Actor* source,
                         std::function<void(Actor*)> onCreated) {
  const FieldLink& field = GetFieldLink();
  if (field.createLocalChara == nullptr) {
    ReportMissingLink("chara registry");
    return nullptr;
  }
  const uint32_t nameId = nameRow != nullptr ? nameRow->id : kChrIdNone;
  const char* statusName = nameRow == nullptr && statusParam != nullptr ? statusParam->name : nullptr;
  // One identity is passed on: the name-table id if there is a row, else the status name, else the
  // asset name. A chara with a name row 120 passes 120 and two nulls.
  const char* asset = nameRow == nullptr && statusName == nullptr ? assetName.CStr() : nullptr;
  return field.createLocalChara(chrId, owner, extraFlags, source, std::move(onCreated), nameId, statusName, asset);
}

// Clears the pointers to a chara that is about to go. It must be called while that chara is still
// whole, since its battle object and model root are read here.
void Actor::OnActorRemoved(const Actor* removed) {
  if (removed == nullptr || removed == this) return;
  if (windInfluence.owner == removed) windInfluence.owner = this;
  // The effect controller only compares the actor with its bindings.
  if (effectController != nullptr) effectController->DetachActor(const_cast<Actor*>(removed));
  if (battleObject != nullptr) battleObject->ForgetActor(removed, removed->battleObject);
  if (lookIK != nullptr) lookIK->OnActorRemoved(removed);
  if (moveController != nullptr) moveController->OnActorRemoved(removed);
  const vrx::DAGNode* removedRoot = removed->modelInstance != nullptr ? removed->modelInstance->GetRoot() : nullptr;
  // The arms may hold nodes of the other chara's model as targets; those below its root are
  // dropped before the model goes.
  for (ArmIKController* arm : armIKControllers) arm->ForgetNodesUnder(removedRoot);
  if (owner == removed) owner = nullptr;
  ForgetAttachedChara(removed);
  if (optionController != nullptr && optionController->parent == removed) {
    delete optionController;
    optionController = nullptr;
  }
  if (follow.leader == removed) follow = FollowRecord{};
  // Walks backwards, because an erase moves the later entries down and a forward walk would skip
  // one.
  for (uint64_t i = localCharas.GetCount(); i-- > 0;) {
    if (localCharas[i] == removed) localCharas.Erase(&localCharas[i]);
  }
}

void Actor::UnloadChara(bool reload) {
  // 2.
  if (!reload) {
    StopScriptThreads();
    if (effectController != nullptr) effectController->StopAll();
    residentEffectLoaded = false;
  } else if (effectController != nullptr) {
    // Comes before ReleaseModelSide, while the instance the effects hang on still exists.
    // LoadChara attaches them to the new instance with ReattachModel.
    effectController->DetachModel(modelInstance, this);
  }
  // 3.
  for (AccessorySlot& slot : accessorySlots) slot = AccessorySlot{};
  // 4. and 6. The model side, its animation controller, colliders and sub chara.
  ReleaseModelSide();
  // 5.
  if (!reload) ReleaseClipFiles();
  // 7.
  if (!reload) {
    ReleaseScripts(false);
    // Lowered for a full unload only. In a reload the flag stays up, and LoadChara(true) skips its
    // test for a second load.
    loaded.exchange(false);
  }
  // 8.
  DestroyLocalCharas();
}

Actor::~Actor() {
  // A queued load or release job holds the chara until it has been called.
  CancelDelayLoadJob();
  ReleaseModelSide();
  ReleaseClipFiles();
  delete effectController;
  effectController = nullptr;
  // Deleted before ownBattleStatus, because the battle object was built on that status.
  delete battleObject;
  battleObject = nullptr;
  delete ownBattleStatus;
  ownBattleStatus = nullptr;
  delete turnController;
  turnController = nullptr;
  delete moveController;
  moveController = nullptr;
  // The threads go before the scripts whose functions they run.
  ReleaseScriptThreads();
  ReleaseScripts(true);
}

// Adds the model and the clips of the two default groups to the list, each with an extra cache
// reference that whoever uses the list must release. Hidden or unloaded charas add nothing.
void Actor::CollectResources(vrx::Array<vrx::ResourceBase*>& out) {
  const bool shown = !hidden && (GetFlags() & (vrx::kActorDraw | vrx::kActorNoDraw)) == vrx::kActorDraw;
  if (!loaded.load() || !shown || modelResource == nullptr) return;
  for (const vrx::ResourceBase* listed : out) {
    // If the model is already listed the whole chara is skipped, its clips included, so charas
    // that share a model are collected once.
    if (listed == modelResource) return;
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache == nullptr) return;
  const auto keep = [&](vrx::ResourceBase* resource) {
    if (!cache->AddRef(resource)) return;
    const uint64_t before = out.GetCount();
    // PushBack returns the new count; an unchanged count means the entry was not stored, and the
    // reference just taken is given back.
    if (out.PushBack(resource) == before) cache->Release(resource);
  };
  keep(modelResource);
  for (ClipRecord& record : clips) {
    if (record.resource != nullptr && (record.group == kClipGroupDefault || record.group == kClipGroupDefault + 1)) {
      keep(record.resource);
    }
  }
}

// ---- Reset, kinds and placements ---------------------------------------------------------------

void Actor::Reset(uint32_t flags) {
  // A chara that is not loaded is left untouched, so a caller cannot count on the neutral state
  // afterwards.
  if (!loaded.load()) return;
  // The flags combine: 0x1 leaves effects running, 0x2 skips the idle clip and the weapon step,
  // and 0x4 stops the animation slots from 1 upwards only. Reset(0) does everything.
  constexpr uint32_t kKeepEffects = 0x1;
  constexpr uint32_t kNoIdle = 0x2;
  constexpr uint32_t kKeepSlot0 = 0x4;
  // 1.
  StopScriptThreads();
  if (faceController != nullptr) faceController->SetDefaultFace();
  if (turnController != nullptr) {
    turnController->StopTurnAni();
    turnController->flags &= ~TurnController::TurnFlag::kTurning;
  }
  if (constrainMove != nullptr) constrainMove->Stop();
  nearFadeRadius = -1.0f;
  nearFadeMode = 0;
  // 2.
  if (animationController != nullptr) {
    if ((flags & kKeepSlot0) != 0) {
      for (uint32_t slot = 1; slot < kAnimationSlotCount; ++slot) animationController->Stop(0.0f, slot);
    } else {
      animationController->StopAll();
    }
  }
  // 3.
  for (FootIKController* foot : footIKControllers) foot->legSolver->SetWeight(1.0f, 0.0f, 0);
  // The arms go to weight 0 and lose their targets, while the feet above return to full weight:
  // foot placement is part of the neutral pose, reaching is not.
  for (ArmIKController* arm : armIKControllers) {
    arm->armSolver->SetWeight(0.0f, 0.0f, 0);
    arm->armSolver->ResetTarget();
    if (arm->tipSolver != nullptr) {
      arm->tipSolver->SetWeight(0.0f, 0.0f, 0);
      arm->tipSolver->ResetTarget();
    }
  }
  if (lookIK != nullptr) {
    lookIK->flags = 0;
    lookIK->Reset(0.0f);
    RestoreLookWeight();
  }
  colorLayers.Reset();
  materialTweenA = vrx::Tween<float>{};
  materialTweenB = vrx::Tween<float>{};
  // 4.
  partSetDirty |= shadowOffsetOverridden ? 0x46u : 0x44u;
  // The dirty bits above depend on whether an override was active, so they are set before it is
  // cleared. With one active, 0x46 includes the shadow offset bit 0x2, and ApplyPartSet then
  // writes the material's own offset back.
  shadowOffsetOverride = -1.0f;
  shadowOffsetOverridden = false;
  windInfluence.scale.Start(1.0f, 0.0f, vrx::kKeepEasing);
  materialDirectionAngles = vrx::Tween<vrx::Vector2>{};
  modelTimeScale.Start(1.0f, 0.0f, vrx::kKeepEasing);
  modelShake = vrx::ShakeGenerator{};
  pointLightEnabled = false;
  parentTransform = nullptr;
  attachedToChara = false;
  occlusionQuery = 0xFFFFFFFFu;
  displayName = "";
  // 5.
  if (modelInstance != nullptr) {
    modelInstance->swayingInertia = kSwayingLag;
    // The chains snap to the new pose, so they do not swing from the old one.
    for (vrx::DynamicBone* chain : modelInstance->GetDynamicBones()) chain->resetMode = vrx::DynamicBone::kResetSnap;
  }
  modelYaw = vmath::Quat::Identity();
  groundWeight = 1.0f;
  // 6. The idle clip and the weapon of the place.
  if ((flags & kNoIdle) == 0) {
    PlayAni(ANI_THREAD_0, "AniWait", 0.0f, 1.0f, 0);
    const FieldLink& field = GetFieldLink();
    if (field.isArmedArea == nullptr) ReportMissingLink("armed area");
    // Without the link the place counts as armed, so the weapon stays attached.
    const bool armedArea = field.isArmedArea == nullptr || field.isArmedArea();
    uint32_t entry = 0;
    // Only the player and party members have a party entry; for other kinds the entry flags are
    // not asked for.
    const bool unarmedEntry = (kind == kCharaKindPlayer || kind == kCharaKindPartyMember) &&
                              field.partyEntryFlags != nullptr && field.partyEntryFlags(chrId, &entry) &&
                              (entry & kPartyEntryUnarmed) != 0;
    // One reason is enough to put the weapon away: in an armed area, a set scenario flag 55 still
    // gives AniDetachWeapon.
    const bool detach = !armedArea || unarmedEntry || scenario::GetFlag(kScenarioFlagArmsDown);
    const char* weapon = detach ? "AniDetachWeapon" : "AniAttachWeaponDisarm";
    // Not every script has the weapon function, and without it the step is left out.
    if (HasAniFunction(weapon)) {
      uint32_t index = vrx::script::kNoFunction;
      vrx::script::Script* script = FindAniFunction(weapon, &index);
      const ScriptLink& link = GetScriptLink();
      if (script != nullptr && link.callSync != nullptr) link.callSync(this, script, index, nullptr, 0);
    }
  }
  // 7.
  actionStates.Reset(0);
  // 8.
  if ((flags & kKeepEffects) == 0 && effectController != nullptr) effectController->StopAll();
  // 9.
  transform_.UpdateLocalMatrix();
  // The parent was cleared above, so the local matrix is the world matrix.
  transform_.worldMatrix = transform_.localMatrix;
  // Raises the count to at least 1 but leaves a longer reset that is already pending.
  if (dynamicBoneReset.frames < 1) dynamicBoneReset.frames = 1;
  dynamicBoneReset.mode = 1;
  // Runs last with no time passed, so the model takes the reset yaw and matrices at once.
  UpdateModelTransform(0.0f);
}

void Actor::ChangeKind(uint32_t newKind, int32_t) {
  if (lookIK != nullptr) lookIK->Reset(0.0f);
  // The player bit is removed for every new kind and given back below for the player alone, so a
  // former leader does not keep it.
  if (mapCollider != nullptr) mapCollider->mask &= ~kMapColliderPlayerBit;
  vrx::Collider* main = GetMainCollider();
  switch (newKind) {
    case kCharaKindPlayer: {
      kind = newKind;
      SetCharaFlags(charaFlags & ~CharaFlags::kPartyMember);
      if (main != nullptr) main->priority = 0;
      nearFadeRadius = -1.0f;
      nearFadeMode = 0;
      const battle::Manager* battles = battle::Manager::GetInstance();
      // While a battle runs the bit stays off, even for the player.
      if ((battles == nullptr || battles->running == 0) && mapCollider != nullptr) {
        mapCollider->mask |= kMapColliderPlayerBit;
      }
      LoadResidentEffect();
      break;
    }
    case kCharaKindPartyMember:
      kind = newKind;
      SetCharaFlags(charaFlags | CharaFlags::kPartyMember);
      if (main != nullptr) main->priority = -10;
      LoadResidentEffect();
      break;
    case kCharaKindMonster:
      kind = newKind;
      LoadResidentEffect();
      break;
    case kCharaKindReserve:
      // Set before Reset, which looks at the kind: a reserve chara thus skips the party-entry test
      // when its weapon is chosen.
      kind = newKind;
      Reset(0);
      SetCharaFlags(charaFlags | CharaFlags::kDisabled);
      break;
    default:
      // Other kinds are not handled: kind stays as it was, and the battle object is not touched.
      return;
  }
  // A leader change swaps kinds 1 and 2: the entity's side-by-kind rules follow.
  if (battleObject != nullptr) battleObject->charaKind = kind;
  // What follows concerns a chara that was not playable before, such as an NPC that joins. It
  // needs a battle object now, but gets one only if its name row is marked playable.
  if (!IsPlayableKind(kind) || statusParam == nullptr || battleObject != nullptr) return;
  VRX_LOG(2, kMessageConvertedToPlayable, GetDisplayName(), static_cast<int>(chrId));
  if (datatable::NameTable::IsPlayable(nameRow)) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    CreateBattleObject(save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr);
  }
}

void Actor::ApplyKindDefaults(int32_t eventMode, bool apply) {
  constexpr uint32_t kEventEndedUnplaced = CharaFlags::kEventEndedUnplaced;
  switch (kind) {
    case kCharaKindPlayer:
      // Replaces the whole flag set, so flags left over from an event are dropped. Party members
      // and reserves below likewise keep just their own flag.
      SetCharaFlags(0);
      if (faceController != nullptr) faceController->SetDefaultFace();
      if (lookIK != nullptr) {
        lookIK->Reset(kLookResetTime);
        // Set after Reset, so that the automatic looking is added to the controller's fresh state.
        // An armed player has it disabled when apply is set.
        lookIK->flags |= LookIKController::kAuto2 | LookIKController::kAuto4;
        if (apply && IsArmed()) lookIK->flags |= LookIKController::kAutoDisabled;
      }
      break;
    case kCharaKindPartyMember:
      SetCharaFlags(CharaFlags::kPartyMember);
      if (faceController != nullptr) faceController->SetDefaultFace();
      if (lookIK != nullptr) lookIK->Reset(kLookResetTime);
      break;
    case kCharaKindReserve:
      SetCharaFlags(CharaFlags::kDisabled);
      break;
    case kCharaKindNpc:
      // Other event modes leave an NPC as the event left it. A placement's flags and radius come
      // with the NPC placement rows.
      if (eventMode == 1 && !apply) SetCharaFlags(charaFlags | kEventEndedUnplaced);
      break;
    default:
      break;
  }
}

void Actor::ApplySavedPlacement(const SavedPlacement& record) {
  // Handled before the transform test, because a record can carry this mark without a position.
  if ((record.flags & SavedPlacement::kApproachDone) != 0) approachDone = true;
  if ((record.flags & SavedPlacement::kHasTransform) == 0) return;
  // An NPC with a placement also takes the saved spot as its home; other charas are just moved.
  if (kind == kCharaKindNpc && npcPlacement != nullptr) {
    homePosition = record.position;
    homeYaw = record.yaw;
  }
  transform_.position = record.position;
  // Set to the same point, so the jump does not look like a movement made since the last frame.
  transform_.previousPosition = record.position;
  // A turn about the Y axis by the yaw in radians: half a turn gives (0, 1, 0, 0), and a quarter
  // turn gives about (0, 0.707, 0, 0.707).
  transform_.rotation = vmath::Quat(0.0f, std::sin(record.yaw * 0.5f), 0.0f, std::cos(record.yaw * 0.5f));
}

}  // namespace tenvo::chara
