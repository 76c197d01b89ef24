/*
 * Runs a character's script functions by name, keeps its registry of animation clips and starts
 * its voices. A script call goes from PlayAni through FindAniFunction, which searches several
 * scripts in order, to StartAniFunction, which puts the function on one of the character's threads
 * through the function pointers of ScriptLink. A clip is registered by AddClip, gets its file with
 * the first reference in LoadClip, and joins the model's animation set in BindClip when it is
 * first played. Release runs the other way: the clip leaves the attach objects, the animation set
 * and the playing slots before its file returns to the cache. Changes made here to the animation
 * set happen under modelLock.
 */
#include "chara/actor/chara_actor.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/body/chara_face_controller.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_utf8.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "sound/sound_manager.h"

namespace tenvo::chara {
namespace {

using vrx::script::Value;

constexpr uint32_t kResourceFlagsMenuClips = 0x1000;

// A script value's number as the float arguments take it: floats as they are, integers
// converted, anything else 0.
float DefaultAsFloat(uint32_t word) {
  const Value value(word);
  if (value.IsFloat()) return value.GetFloat();
  if (value.IsInt()) return static_cast<float>(value.GetInt());
  return 0.0f;
}

// The flags argument's form: integers as they are, floats truncated toward zero (saturating),
// anything else 0.
int32_t DefaultAsInt(uint32_t word) {
  const Value value(word);
  if (value.IsInt()) return value.GetInt();
  if (!value.IsFloat()) return 0;
  const float f = value.GetFloat();
  // Only NaN differs from itself. It has to leave here, because it would pass both range tests
  // below and reach a cast that is undefined for it.
  if (!(f == f)) return 0;
  // The nearest float to INT32_MAX is 2147483648, so this catches every float too large for the
  // cast; the largest one below it, 2147483520, still converts exactly.
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// A clip name as the registry keeps and finds it: cut to 31 bytes before a character that would
// not fit, so that a long name from a script finds the record it registered.
vrx::StaticString<32> RegistryClipName(const char* name) {
  const char* text = OrEmpty(name);
  char cut[32];
  // The limit of 31 bytes keeps the last byte of the buffer for the terminator. AddClip and
  // FindClip both cut names here, so their hashes agree for names longer than that.
  const std::size_t length = vrx::GetUTF8PrefixLength(text, sizeof(cut) - 1);
  std::memcpy(cut, text, length);
  cut[length] = '\0';
  return vrx::StaticString<32>(cut);
}

}  // namespace

// Indexed by ScriptThreadIndex, so the order must follow that enum: the entry becomes the end of
// the thread's name.
const char* const Actor::kScriptThreadNames[kScriptThreadCount] = {"THREAD_0", "THREAD_1", "ANI_THREAD_0",
                                                                   "ANI_THREAD_1", "THREAD_EX"};

// Carries the node's origin up to the root, applying scale, then rotation, then translation at
// each level. A node at y 0.4 under an unrotated root at y 0.5 with scale 2 gives 0.4 x 2 + 0.5 =
// 1.3. A null node gives 0.
float Actor::NodeRestHeight(const vrx::DAGNode* node) {
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  for (const vrx::DAGNode* n = node; n != nullptr; n = n->GetParent()) {
    point = vmath::Rotate(n->transform.rotation, vmath::MulPerElem(point, n->transform.scale)) + n->transform.position;
  }
  return point.y;
}

Actor::Actor() {
  // The parts and state machines keep a pointer back to this object, so they are tied to its
  // address.
  windInfluence.owner = this;
  interactionSphere.owner = this;
  // The light's tweens start at the values the light already has, so copying a tween into it
  // before any fade leaves it unchanged.
  pointLight.colorTween.Set(vmath::Vector3(1.0f));
  pointLight.intensityTween.Set(pointLight.light.intensity);
  pointLight.scatterTween.Set(pointLight.light.scatterIntensity);
  pointLight.radiusTween.Set(pointLight.light.radius);
  delayLoadStates.user = this;
  delayLoadStates.states[kDelayLoadStateIdle] = &Actor::DelayLoadStateIdle;
  delayLoadStates.states[kDelayLoadStateLoading] = &Actor::DelayLoadStateLoading;
  delayLoadStates.states[kDelayLoadStateSetup] = &Actor::DelayLoadStateSetup;
  delayLoadStates.states[kDelayLoadStateActive] = &Actor::DelayLoadStateActive;
  delayLoadStates.states[kDelayLoadStateRelease] = &Actor::DelayLoadStateRelease;
  actionStates.user = this;
  actionStates.states[kActionTalking] = &Actor::ActionStateTalking;
  actionStates.states[kActionTalkEnd] = &Actor::ActionStateTalkEnd;
  // These tweens hold factors, so start, target and current are all 1: nothing is scaled until a
  // script or an effect starts a fade.
  speedTween.tween.start = speedTween.tween.target = speedTween.tween.current = 1.0f;
  modelTimeScale.start = modelTimeScale.target = modelTimeScale.current = 1.0f;
  windInfluence.scale.start = windInfluence.scale.target = windInfluence.scale.current = 1.0f;
  colorLayers.owner = this;
  colorLayers.Reset();
}

void Actor::ApplyEnvironmentVisibility(uint32_t) {}

// ---- Threads ------------------------------------------------------------------------------------

void Actor::CreateScriptThreads(uint32_t nameId) {
  if (kind == kCharaKindSubChara) return;
  // The caller may name the threads after another id; without one the character's own is used. Id
  // 7 gives "CHR007_THREAD_0".
  if (nameId == kChrIdNone) nameId = chrId;
  const ScriptLink& link = GetScriptLink();
  if (link.createThread == nullptr) {
    ReportMissingLink("script thread");
    return;
  }
  for (uint32_t i = 0; i < kScriptThreadCount; ++i) {
    // Filled slots are kept, so a repeated call makes only the threads that are absent.
    if (scriptThreads[i] != nullptr) continue;
    char name[32];
    std::snprintf(name, sizeof(name), "CHR%03d_%s", static_cast<int>(nameId), kScriptThreadNames[i]);
    scriptThreads[i] = link.createThread(name, this);
  }
}

void Actor::ReleaseScriptThreads() {
  const ScriptLink& link = GetScriptLink();
  for (script::Thread*& thread : scriptThreads) {
    if (thread == nullptr) continue;
    if (link.destroyThread != nullptr) {
      link.destroyThread(thread);
    } else {
      ReportMissingLink("script thread");
    }
    // The slot is emptied on either path, so CreateScriptThreads can fill it again and
    // StartAniFunction refuses it until then.
    thread = nullptr;
  }
}

// ---- Ani functions ------------------------------------------------------------------------------

vrx::script::Script* Actor::FindAniFunction(const char* name, uint32_t* functionIndex) {
  uint32_t unused = 0;
  // Lets the search write the index unconditionally even when the caller passed no place for it.
  uint32_t& index = functionIndex != nullptr ? *functionIndex : unused;
  index = vrx::script::kNoFunction;
  // Without an ani script nothing is searched, not even the common script.
  if (aniScript == nullptr || name == nullptr) return nullptr;
  // The first script that defines the name wins: the character's ani script, its extra scripts in
  // order, the common script, then the general lookup. A character can therefore override a common
  // function by defining one of the same name.
  if ((index = aniScript->FindFunctionIndex(name)) != vrx::script::kNoFunction) return aniScript;
  for (vrx::script::Script* extra : extraScripts) {
    if (extra != nullptr && (index = extra->FindFunctionIndex(name)) != vrx::script::kNoFunction) return extra;
  }
  const ScriptLink& link = GetScriptLink();
  if (link.aniCommon == nullptr || link.findFunction == nullptr) {
    ReportMissingLink("script function lookup");
    return nullptr;
  }
  if (vrx::script::Script* common = link.aniCommon()) {
    if ((index = common->FindFunctionIndex(name)) != vrx::script::kNoFunction) return common;
  }
  vrx::script::Script* found = link.findFunction(name, scriptThreads[THREAD_0], &index);
  if (found != nullptr && index != vrx::script::kNoFunction) return found;
  // The lookup may have written the index, so it is reset: a null result comes with kNoFunction.
  index = vrx::script::kNoFunction;
  return nullptr;
}

// Looks only at the character's own scripts, not at the common script or the general lookup, so it
// can answer false for a name that FindAniFunction would find.
bool Actor::HasAniFunction(const char* name) const {
  if (aniScript == nullptr || name == nullptr) return false;
  if (aniScript->FindFunctionIndex(name) != vrx::script::kNoFunction) return true;
  for (const vrx::script::Script* extra : extraScripts) {
    if (extra != nullptr && extra->FindFunctionIndex(name) != vrx::script::kNoFunction) return true;
  }
  return false;
}

void Actor::BuildAniArguments(float value1, float value2, int32_t flags, uint32_t out[3]) {
  out[0] = Value::FromFloat(value1).GetWord();
  out[1] = Value::FromFloat(value2).GetWord();
  // Bits 30 and 31 of the flags are dropped: 0x40000001 reaches the script as 1.
  out[2] = Value::FromInt(flags & 0x3FFFFFFF).GetWord();
}

bool Actor::StartAniFunction(uint32_t threadIndex, vrx::script::Script* script, uint32_t index, const uint32_t* args,
                             bool force) {
  // A bad index and an empty slot both give false without a message; a sub chara has no threads,
  // so its calls end here.
  script::Thread* thread = threadIndex < kScriptThreadCount ? scriptThreads[threadIndex] : nullptr;
  if (thread == nullptr) return false;
  const ScriptLink& link = GetScriptLink();
  if (link.call == nullptr || link.isRunning == nullptr || link.currentFunctionName == nullptr) {
    ReportMissingLink("script thread");
    return false;
  }
  vrx::script::FunctionInfo info{};
  if (!script->GetFunction(index, &info)) return false;
  // The same function running there is left to run on.
  if (!force && link.isRunning(thread) &&
      std::strcmp(OrEmpty(link.currentFunctionName(thread)), script->GetText(Value(info.name))) == 0) {
    return false;
  }
  // The argument count is fixed at 3, so `args` must point to three words.
  return link.call(thread, script, index, args, 3);
}

bool Actor::PlayAni(uint32_t threadIndex, const char* name, float value1, float value2, int32_t flags) {
  if (threadIndex >= kScriptThreadCount) {
    VRX_LOG(3, kMessageBadThreadIndex);
    return false;
  }
  if (aniScript == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = FindAniFunction(name, &index);
  vrx::script::FunctionInfo info{};
  if (script == nullptr || !script->GetFunction(index, &info)) {
    VRX_LOG(3, kMessageAniNotFound, static_cast<int>(chrId), OrEmpty(name));
    return false;
  }
  int32_t passed = flags;
  // A default replaces the caller's value only when its flag is set and the function declares
  // enough defaults. With flags 0x6 and one default, value1 takes default 0 while value2 stays the
  // caller's.
  if ((flags & AniFlag::kDefaultValue1) != 0 && info.defaultCount >= 1) value1 = DefaultAsFloat(script->GetDefault(info, 0));
  if ((flags & AniFlag::kDefaultValue2) != 0 && info.defaultCount >= 2) value2 = DefaultAsFloat(script->GetDefault(info, 1));
  if ((flags & AniFlag::kDefaultFlags) != 0 && info.defaultCount >= 3) passed = DefaultAsInt(script->GetDefault(info, 2));
  uint32_t args[3];
  BuildAniArguments(value1, value2, passed, args);
  // The restart bit is read from the caller's flags, not from `passed`: a script's default flags
  // reach the function as its argument but cannot force a restart.
  return StartAniFunction(threadIndex, script, index, args, (flags & AniFlag::kRestart) != 0);
}

bool Actor::PlayLadderUpEndAni(uint32_t value1, uint32_t value2, uint32_t value3) {
  if (aniScript == nullptr) return false;
  constexpr char kName[] = "AniLadderUpEnd";
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = FindAniFunction(kName, &index);
  if (script == nullptr) {
    VRX_LOG(3, kMessageAniNotFound, static_cast<int>(chrId), kName);
    return false;
  }
  // The three words are handed on as they come, without the conversion of BuildAniArguments, so
  // the caller must pass words already encoded as script values.
  const uint32_t args[3] = {value1, value2, value3};
  return StartAniFunction(ANI_THREAD_0, script, index, args, false);
}

bool Actor::PlayBtlWaitAni(float value1, uint8_t flags) {
  // A dead fighter keeps whatever it is doing: nothing is started, yet the call reports success.
  if (battleObject != nullptr && battleObject->IsDead()) return true;
  const battle::Status* status = battleObject != nullptr ? battleObject->GetStatus() : nullptr;
  // The weak idle needs a non-monster with at most 20% of its hit points and a script of its own
  // that defines "AniBtlWeak". The limit is rounded down: with maxHp 999 it is 199, so 199 is weak
  // and 200 is not. The 64-bit product cannot overflow.
  const bool weak = kind != kCharaKindMonster && status != nullptr &&
                    int64_t{status->hp} <= int64_t{status->maxHp} * 20 / 100 && HasAniFunction("AniBtlWeak");
  return PlayAni(ANI_THREAD_0, weak ? "AniBtlWeak" : "AniBtlWait", value1, 1.0f, flags);
}

void Actor::LoadResidentEffect() {
  if (residentEffectLoaded) return;
  constexpr char kName[] = "LoadResidentEffect";
  // Tested first because the function is optional: a character without it is passed over with no
  // "not found" message.
  if (HasAniFunction(kName)) {
    uint32_t index = vrx::script::kNoFunction;
    vrx::script::Script* script = FindAniFunction(kName, &index);
    const ScriptLink& link = GetScriptLink();
    if (script == nullptr) {
      VRX_LOG(3, kMessageAniNotFound, static_cast<int>(chrId), kName);
    } else if (link.callSync == nullptr) {
      ReportMissingLink("script call");
    } else {
      link.callSync(this, script, index, nullptr, 0);
    }
  }
  // Set on every path, also when the function is absent or could not run, so later calls return at
  // once while the flag stays set.
  residentEffectLoaded = true;
}

bool Actor::IsArmed() const {
  if (aniScript == nullptr) return false;
  const uint32_t* values = aniScript->GetGlobalValues();
  for (uint32_t i = 0; i < aniScript->GetGlobalCount(); ++i) {
    vrx::script::GlobalInfo global{};
    if (!aniScript->GetGlobal(i, &global) || std::strcmp(aniScript->GetText(Value(global.name)), "is_armed") != 0) {
      continue;
    }
    // Values and global descriptions share the same index. The first global of that name decides;
    // a float is truncated, so 0.5 counts as unarmed, as does a value that is no number.
    return DefaultAsInt(values[i]) != 0;
  }
  return false;
}

// ---- Clip registry ------------------------------------------------------------------------------

int32_t Actor::AddClip(int32_t group, const char* path, const char* name, const char* includeNode,
                       const char* excludeNode, bool skipDuplicate) {
  if (skipDuplicate) {
    // A reused record keeps its old path, filters and group; the arguments of this call are
    // dropped.
    const int32_t existing = FindClip(name);
    if (existing >= 0) {
      VRX_LOG(0, kMessageClipDuplicate, static_cast<int>(chrId), OrEmpty(name));
      return existing;
    }
  }
  ClipRecord record;
  record.name = RegistryClipName(name);
  record.path = OrEmpty(path);
  record.includeNode = OrEmpty(includeNode);
  record.excludeNode = OrEmpty(excludeNode);
  // The hash is taken from the stored, possibly cut name, which is also what FindClip hashes.
  record.nameHash = vrx::ComputeNameHash(record.name.CStr());
  record.group = group;
  const uint64_t before = clips.GetCount();
  // An unchanged count means that the record was not stored. Otherwise the old count is the new
  // record's index, which stays valid only until DeleteClipGroup erases records.
  if (clips.PushBack(record) == before) return -1;
  return static_cast<int32_t>(before);
}

int32_t Actor::FindClip(const char* name) const {
  const uint32_t hash = vrx::ComputeNameHash(RegistryClipName(name).CStr());
  for (uint64_t i = 0; i < clips.GetCount(); ++i) {
    // Names are matched by hash alone. If a name was registered more than once, the earliest
    // record is found.
    if (clips[i].nameHash == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

bool Actor::ReplaceClip(int32_t group, const char* path, const char* name, const char* includeNode,
                        const char* excludeNode) {
  const int32_t at = FindClip(name);
  if (at < 0) return false;
  ClipRecord& record = clips[static_cast<uint64_t>(at)];
  // A bound clip plays the old file's curves: it leaves the animation set before that file goes.
  if (record.modelIndex >= 0) {
    vrx::SpinLockGuard guard(modelLock);
    // The attach objects and the playing slots let go of the clip together with the animation set,
    // so nothing keeps using the index or the old curves.
    UnlinkClipFromAttachObjects(record.name.CStr());
    vrx::ModelAnimation* animation = modelInstance != nullptr ? modelInstance->GetAnimation() : nullptr;
    if (animation != nullptr && animation->RemoveClip(record.modelIndex) && animationController != nullptr) {
      animationController->DiscardClip(record.modelIndex);
    }
  }
  record.path = OrEmpty(path);
  record.includeNode = OrEmpty(includeNode);
  record.excludeNode = OrEmpty(excludeNode);
  record.group = group;
  // Marks the record as unbound, so that the next play adds the clip to the model again.
  record.modelIndex = -1;
  if (record.referenceCount < 1) return true;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // The reference count is carried over to the new file: those who loaded the old clip still owe
  // their releases. Only a failed load sets it to 0.
  if (record.resource != nullptr && cache != nullptr) cache->Release(record.resource);
  record.resource = cache != nullptr ? cache->LoadModel(record.path.CStr(), 0) : nullptr;
  if (record.resource == nullptr) {
    VRX_LOG(3, kMessageClipLoadFailed, static_cast<int>(chrId), record.name.CStr());
    record.referenceCount = 0;
    return false;
  }
  return true;
}

bool Actor::LoadClipGroup(int32_t group) {
  bool all = true;
  for (ClipRecord& record : clips) {
    // A failure does not stop the loop, so the other clips still load. Each call adds one
    // reference to every record it loads, and one ReleaseClipGroup takes back one: after two loads
    // and one release the files are still held.
    if (record.group == group && !LoadClip(record)) all = false;
  }
  return all;
}

bool Actor::LoadClip(ClipRecord& record) {
  if (record.referenceCount >= 1) {
    ++record.referenceCount;
    return true;
  }
  // A default-group record released to 0 still holds its file.
  if (record.resource == nullptr) {
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    const uint32_t flags = kind == kCharaKindMenu ? kResourceFlagsMenuClips : 0;
    record.resource = cache != nullptr ? cache->LoadModel(record.path.CStr(), flags) : nullptr;
    // On failure the count stays at 0 and the resource null, so a later call tries the file again.
    if (record.resource == nullptr) {
      VRX_LOG(3, kMessageClipLoadFailed, static_cast<int>(chrId), record.name.CStr());
      return false;
    }
  }
  record.referenceCount = 1;
  return true;
}

bool Actor::BindClip(ClipRecord& record) {
  if (record.resource == nullptr) return false;
  // Binding happens once; playing the clip again reuses its index in the animation set.
  if (record.modelIndex >= 0) return true;
  vrx::ModelAnimation* animation = modelInstance != nullptr ? modelInstance->GetAnimation() : nullptr;
  auto* curves = const_cast<vrx::AnimationCurveSet*>(record.resource->GetCurveSet());
  int32_t index = -1;
  if (animation != nullptr && curves != nullptr) {
    vrx::SpinLockGuard guard(modelLock);
    index = animation->AddClip(record.name.CStr(), curves, modelInstance, -1.0f, -1.0f, nullptr,
                               record.includeNode.IsEmpty() ? nullptr : record.includeNode.CStr(),
                               record.excludeNode.IsEmpty() ? nullptr : record.excludeNode.CStr());
  }
  if (index < 0) {
    VRX_LOG(3, kMessageClipAddFailed, static_cast<int>(chrId), record.name.CStr());
    return false;
  }
  record.modelIndex = index;
  vrx::DAGNode* root = record.resource->GetRoot();
  // The leg is looked up in the clip file's own skeleton, to compare the skeleton the clip was
  // made for with this character's.
  const vrx::DAGNode* leg = legLength > 0.0f && root != nullptr ? root->Find("LeftLeg") : nullptr;
  const float height = leg != nullptr ? NodeRestHeight(leg) : 0.0f;
  // Scales the clip's translation by the ratio of leg heights, so that strides fit the body:
  // legLength 0.9 against 0.6 in the file gives 1.5. Without both heights the scale is left alone.
  // `animation` cannot be null here, since an index of 0 or more came from it.
  if (height > 0.0f) animation->GetClip(index)->translationScale = legLength / height;
  return true;
}

bool Actor::ReleaseClip(ClipRecord& record) {
  // Releasing a clip that has no reference changes nothing, so the count never goes below 0.
  if (record.referenceCount <= 0) return true;
  if (--record.referenceCount > 0) return true;
  // The count has reached 0 here, but the file and the binding are kept; LoadClip then only sets
  // the count back to 1.
  if (record.group == kClipGroupDefault) {
    VRX_LOG(3, kMessageClipDefaultGroup, static_cast<int>(chrId), record.name.CStr());
    return false;
  }
  // The result tells whether the model held the clip. One that was loaded but never played gives
  // false although its file was released.
  return FreeClip(record);
}

void Actor::ReleaseClipGroup(int32_t group) {
  for (ClipRecord& record : clips) {
    if (record.group == group && record.referenceCount > 0) ReleaseClip(record);
  }
}

void Actor::DeleteClipGroup(int32_t group) {
  for (uint64_t i = 0; i < clips.GetCount();) {
    // The index advances only past records that stay. After an erase another record can stand at
    // `i`, so the same index is examined again, and `record` must not be used any more.
    ClipRecord& record = clips[i];
    if (record.group != group) {
      ++i;
      continue;
    }
    // A default-group record holds its file even at no reference: a record leaving the registry
    // gives back whatever it holds, since nothing could release it afterwards.
    if (record.resource != nullptr || record.modelIndex >= 0) FreeClip(record);
    record.referenceCount = 0;
    clips.Erase(&record);
  }
}

bool Actor::FreeClip(ClipRecord& record) {
  record.referenceCount = 0;
  bool removed = false;
  {
    // The lock covers only the animation set; the inner block ends before the file goes back to
    // the cache.
    vrx::SpinLockGuard guard(modelLock);
    UnlinkClipFromAttachObjects(record.name.CStr());
    vrx::ModelAnimation* animation = modelInstance != nullptr ? modelInstance->GetAnimation() : nullptr;
    const int32_t index = animation != nullptr ? animation->FindClip(record.name.CStr()) : -1;
    // Order matters: the animation set plays the curves inside the file, so the clip is taken out
    // of it before the cache reference below is given up.
    if (index >= 0 && animation->RemoveClip(index)) {
      if (animationController != nullptr) animationController->DiscardClip(index);
      removed = true;
    }
  }
  record.modelIndex = -1;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (record.resource != nullptr && cache != nullptr) cache->Release(record.resource);
  record.resource = nullptr;
  return removed;
}

// ---- The chara's animation controller -----------------------------------------------------------

Actor::CharaAnimationController::CharaAnimationController(Actor* owner, vrx::ModelInstance* instance)
    : AnimationController(instance, kAnimationSlotCount), chara(owner) {}

// Gives the clip's index in the model, -1 when it cannot be loaded or bound, or -2 when the
// registry does not know the name.
int32_t Actor::PrepareClipForPlay(const char* name, bool logMissing) {
  const int32_t at = FindClip(name);
  if (at < 0) return -2;  // not registered: the animation set's own clips
  ClipRecord& record = clips[static_cast<uint64_t>(at)];
  if (record.referenceCount < 1) {
    VRX_LOG(0, kMessageClipNotLoaded, static_cast<int>(chrId), record.name.CStr());
    // Loads the file during the play call. The reference taken stays with the record until its
    // clip or group is released.
    LoadClip(record);
  }
  // After a failed load the resource is null and BindClip refuses, so the single test below covers
  // both failures.
  if (record.modelIndex < 0) BindClip(record);
  if (record.modelIndex < 0) {
    if (logMissing) VRX_LOG(3, kMessageMissingClip, record.name.CStr());
    return -1;
  }
  return record.modelIndex;
}

bool Actor::CharaAnimationController::Play(const char* name, float blend, uint32_t flags, uint32_t slot,
                                           bool logMissing) {
  // The slot is tested before anything else, so a bad slot number does not cause a clip to be
  // loaded or bound.
  if (GetSlot(slot) == nullptr) return false;
  if (chara == nullptr) return AnimationController::Play(name, blend, flags, slot, logMissing);
  const int32_t index = chara->PrepareClipForPlay(name, logMissing);
  // An unregistered name may still belong to the model's own clips, so the base class looks it up
  // by name.
  if (index == -2) return AnimationController::Play(name, blend, flags, slot, logMissing);
  if (index < 0) return false;
  // Attach objects that follow the character are linked before the clip starts.
  chara->LinkClipToAttachObjects(index, vrx::ComputeNameHash(OrEmpty(name)));
  return PlayByIndex(index, blend, flags, slot, logMissing);
}

// ---- Speech -------------------------------------------------------------------------------------

int32_t Actor::PlayVoice(int32_t voiceId) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return -1;
  const int32_t handle = sounds->PlayVoice(voiceId, static_cast<uint16_t>(chrId));
  // On failure the stored handles and the face stay as they were.
  if (handle == -1) return -1;
  // The new voice takes the first place and the second is cleared. Earlier handles are only
  // forgotten here, not stopped.
  voiceHandles[0] = handle;
  voiceHandles[1] = -1;
  // The lips start only once a voice is really playing; a character without a face controller just
  // speaks.
  if (faceController != nullptr) faceController->BeginLipSync();
  return handle;
}

}  // namespace tenvo::chara
