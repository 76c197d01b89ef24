/*
 * Binds the curves of animation clips to node transforms and material parameters, then plays and
 * blends several clips at once. A binding pairs a curve with a channel, the shared slot for one
 * driven value, so clips that drive the same value meet there by weight. AddClip or BindMaterials
 * makes the bindings, Play puts a clip in the playing list, and Update writes the values: it
 * totals the weights per channel, mixes the curves in through MixBinding, and normalises rotations
 * last. Clips and channels are referred to by index, so freed slots are emptied and reused, not
 * erased. Channels hold raw pointers into nodes and materials, so bindings must be released before
 * those objects go away.
 */
#include "core/graphics/model/model_animation.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/animation/animation_curve.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_instance.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_math.h"
#include "core/templates/vrx_sorted.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
namespace {

constexpr uint32_t kDefaultHash = NameHash("default");
constexpr int32_t kAttrMaterialFirst = 12;
constexpr int32_t kAttrMaterialLast = 15;

bool IsMaterialAttr(int32_t attr) { return attr >= kAttrMaterialFirst && attr <= kAttrMaterialLast; }
bool IsTranslationAttr(int32_t attr) { return (attr >= 0 && attr <= 2) || attr == AnimationCurve::kAttrTranslation; }

// The additive family bit of a channel type; 0 for material channels and unknown types.
int32_t FamilyOf(int32_t attr) {
  if (IsTranslationAttr(attr)) return ModelAnimation::kModeAddTranslation;
  // Types 3 to 5 drive single quaternion components and are mixed as plain numbers; only
  // kAttrRotation takes the quaternion paths in MixBinding and Update.
  if ((attr >= 3 && attr <= 5) || attr == AnimationCurve::kAttrRotation) return ModelAnimation::kModeAddRotation;
  if ((attr >= 6 && attr <= 8) || attr == AnimationCurve::kAttrScale) return ModelAnimation::kModeAddScale;
  return 0;
}

bool IsAdditiveFor(const ModelAnimation::Clip& clip, int32_t attr) {
  return clip.mode != ModelAnimation::kModeNormal && (clip.mode & FamilyOf(attr)) != 0;
}

// Rounds down to an integer; values beyond the 32-bit range (broken key times) saturate, NaN is 0.
int64_t FloorToInt(float value) {
  const float floored = std::floor(value);
  // NaN is the one value unequal to itself. It and the out-of-range values are caught before the
  // cast, because converting them to an integer is undefined.
  if (!(floored == floored)) return 0;
  if (floored >= 2147483648.0f) return INT32_MAX;
  if (floored <= -2147483648.0f) return INT32_MIN;
  return static_cast<int64_t>(floored);
}

// Rounds toward zero, so 2.7 loops count as 2 and 0.4 as none, with the same guards before the
// cast as FloorToInt.
int32_t TruncToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Holds a time at the start of its frame: a time of 2.7 frames becomes exactly 2 frames.
float FrameFloor(float time) { return std::floor(time * ModelAnimation::kFramesPerSecond) / ModelAnimation::kFramesPerSecond; }

// The address of the value a node curve of type `attr` drives.
float* NodeTarget(DAGNode* node, int32_t attr) {
  Transform& transform = node->transform;
  switch (attr) {
    // Indexing from x relies on the components lying next to each other as floats; MixBinding
    // writes whole vectors through the same pointers.
    case 0: case 1: case 2: return &transform.position.x + attr;
    case 3: case 4: case 5: return &transform.rotation.x + (attr - 3);
    case 6: case 7: case 8: return &transform.scale.x + (attr - 6);
    case AnimationCurve::kAttrTranslation: return &transform.position.x;
    case AnimationCurve::kAttrRotation: return &transform.rotation.x;
    case AnimationCurve::kAttrScale: return &transform.scale.x;
    default: return nullptr;
  }
}

// The first material instance of `instance` made for a material named `name`, or null.
MaterialInstance* FindMaterialInstanceNamed(const ModelInstance* instance, const char* name) {
  for (MaterialInstance* material : instance->GetMaterialInstances()) {
    if (material != nullptr && material->GetMaterial() != nullptr &&
        std::strcmp(material->GetMaterial()->GetName(), name) == 0) {
      return material;
    }
  }
  return nullptr;
}

// The value of the material instance's parameter whose descriptor is named `name`, or null.
float* FindParameterValue(MaterialInstance* material, const char* name) {
  MaterialInstance::ParamEntry* entry = material->FindParam(name);
  return entry != nullptr ? reinterpret_cast<float*>(entry->value) : nullptr;
}

// True when the curve's keys reach into the frames of [start, end].
bool OverlapsRange(const AnimationCurve& curve, float start, float end) {
  // The comparison is in whole frames, so keys that begin at frame 20.4 still overlap a range
  // ending at frame 20. Keys must be in ascending time order, since only the first and last are
  // read. A curve without keys counts as one key at time 0.
  const int64_t first = FloorToInt(start * ModelAnimation::kFramesPerSecond);
  const int64_t last = FloorToInt(end * ModelAnimation::kFramesPerSecond);
  const uint64_t keys = curve.Keys.GetCount();
  const float keyStart = keys > 0 ? curve.Keys[0].time : 0.0f;
  const float keyEnd = keys > 0 ? curve.Keys[keys - 1].time : 0.0f;
  return !(FloorToInt(keyEnd * ModelAnimation::kFramesPerSecond) < first ||
           FloorToInt(keyStart * ModelAnimation::kFramesPerSecond) > last);
}

void Store(const vmath::Quat& q, float out[4]) {
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
}

int32_t WrittenComponents(int32_t attr) { return AnimationCurve::GetComponentCount(attr); }

}  // namespace

// BasePose ----------------------------------------------------------------------------------------

ModelAnimation::BasePose::Entry* ModelAnimation::BasePose::Find(uint32_t channel) {
  // Binary search, which depends on Insert keeping the entries in ascending channel order.
  const uint64_t at = LowerBound(values.GetCount(), [&](uint64_t i) { return values[i].channel < channel; });
  return at < values.GetCount() && values[at].channel == channel ? &values[at] : nullptr;
}

ModelAnimation::BasePose::Entry* ModelAnimation::BasePose::Insert(uint32_t channel) {
  const uint64_t at = LowerBound(values.GetCount(), [&](uint64_t i) { return values[i].channel < channel; });
  if (at < values.GetCount() && values[at].channel == channel) return &values[at];
  Entry entry;
  entry.channel = channel;
  const uint64_t before = values.GetCount();
  // Add returns the new count, so an unchanged count means the entry could not be stored. The new
  // entry goes in at the end and is then moved to its sorted place.
  if (values.Add(entry) == before) return nullptr;
  MoveLastTo(values.GetData(), values.GetCount(), at);
  return &values[at];
}

// A clip may run backwards with end before start, so the length is the absolute difference.
float ModelAnimation::Clip::GetLength() const { return std::fabs(end - start); }

// Clips and binding -------------------------------------------------------------------------------

ModelAnimation::~ModelAnimation() {
  for (Clip* clip : clips_) delete clip;
}

ModelAnimation::Clip* ModelAnimation::GetClip(int index) const {
  // Null for a bad index and also for a slot emptied by RemoveClip, so callers need only one
  // check.
  if (index < 0 || static_cast<uint64_t>(index) >= clips_.GetCount()) return nullptr;
  return clips_[static_cast<uint64_t>(index)];
}

int ModelAnimation::AddClip(const char* name, AnimationCurveSet* curves, ModelInstance* instance, float start,
                            float end, const MaterialFilter* materialFilter, const char* includeNode,
                            const char* excludeNode) {
  if (name == nullptr || curves == nullptr) return -1;
  Clip* clip = new (std::nothrow) Clip;
  if (clip == nullptr) return -1;
  clip->name = name;
  clip->nameHash = ComputeNameHash(clip->name.CStr());
  clip->curves = curves;
  // A negative start or end selects the curve set's own time: start -1 with a set beginning at 0.5
  // gives 0.5.
  clip->start = start >= 0.0f ? start : curves->startTime;
  clip->end = end >= 0.0f ? end : curves->endTime;

  // The first emptied slot is reused, which leaves the indices of the other clips as they are. If
  // there is none, slot equals the count, and the clip is appended.
  uint64_t slot = 0;
  while (slot < clips_.GetCount() && clips_[slot] != nullptr) ++slot;
  if (slot == clips_.GetCount()) {
    if (clips_.Add(clip) == slot) {
      delete clip;
      return -1;
    }
  } else {
    clips_[slot] = clip;
  }
  const uint64_t curveCount = curves->curves.GetCount();
  channels_.Reserve(curveCount);
  clip->channelIndices.Reserve(curveCount);
  clip->curveIndices.Reserve(curveCount);
  Bind(clip, instance, materialFilter, includeNode, excludeNode);
  return static_cast<int>(slot);
}

// Finds the channel for a target and type, or else a free or new one. A free or new channel is not
// claimed yet: its target stays null until AddBinding fills it in, so a second call before that
// could return the same slot. Returns -1 when the array cannot grow.
int64_t ModelAnimation::AcquireChannel(float* target, int32_t attr) {
  for (uint64_t i = 0; i < channels_.GetCount(); ++i) {
    if (channels_[i].target == target && channels_[i].attr == attr) return static_cast<int64_t>(i);
  }
  for (uint64_t i = 0; i < channels_.GetCount(); ++i) {
    if (channels_[i].target == nullptr) {
      channels_[i] = Channel();
      return static_cast<int64_t>(i);
    }
  }
  const uint64_t before = channels_.GetCount();
  if (channels_.Add(Channel()) == before) return -1;
  return static_cast<int64_t>(before);
}

// Adds one entry to each of the clip's two lists, which must stay parallel: entry b of
// channelIndices belongs to entry b of curveIndices. If either list cannot grow, the binding is
// dropped as a whole, and a channel that nobody else references is reset to free.
void ModelAnimation::AddBinding(Clip* clip, uint32_t curveIndex, float* target, int32_t attr,
                                MaterialInstance* material, ModelInstance* instance) {
  const int64_t index = AcquireChannel(target, attr);
  if (index < 0) return;
  const uint64_t before = clip->channelIndices.GetCount();
  if (clip->channelIndices.Add(static_cast<uint32_t>(index)) == before) {
    if (channels_[static_cast<uint64_t>(index)].refCount <= 0) channels_[static_cast<uint64_t>(index)] = Channel();
    return;
  }
  if (clip->curveIndices.Add(curveIndex) == before) {
    clip->channelIndices.Erase(clip->channelIndices.end() - 1);
    if (channels_[static_cast<uint64_t>(index)].refCount <= 0) channels_[static_cast<uint64_t>(index)] = Channel();
    return;
  }
  // The channel is claimed only after both list entries are stored, so the reference count equals
  // the number of stored bindings.
  Channel& channel = channels_[static_cast<uint64_t>(index)];
  channel.attr = attr;
  channel.target = target;
  channel.material = material;
  channel.instance = instance;
  ++channel.refCount;
}

void ModelAnimation::Bind(Clip* clip, ModelInstance* instance, const MaterialFilter* materialFilter,
                          const char* includeNode, const char* excludeNode) {
  if (clip == nullptr || instance == nullptr || clip->curves == nullptr) return;
  // A non-empty material filter limits the clip to the listed materials and also leaves out all
  // node curves.
  const bool filtered = materialFilter != nullptr && !materialFilter->IsEmpty();
  const Array<AnimationCurve>& curves = clip->curves->curves;
  for (uint64_t k = 0; k < curves.GetCount(); ++k) {
    const AnimationCurve& curve = curves[k];
    if (!OverlapsRange(curve, clip->start, clip->end)) continue;
    if (IsMaterialAttr(curve.attr)) {
      MaterialInstance* material = FindMaterialInstanceNamed(instance, curve.target.CStr());
      if (material == nullptr) continue;
      if (filtered) {
        bool listed = false;
        for (const StaticString<64>& name : *materialFilter) {
          listed = listed || std::strcmp(name.CStr(), material->GetMaterial()->GetName()) == 0;
        }
        if (!listed) continue;
      }
      material->SetInstanceFlags(material->GetInstanceFlags() | kMaterialAnimatedFlag);
      float* value = FindParameterValue(material, curve.name.CStr());
      if (value == nullptr) {
        VRX_LOG(3, "マテリアルアニメの対象パラメータが見つかりません(material = %s, param = %s)", curve.target.CStr(),
                curve.name.CStr());
        continue;
      }
      AddBinding(clip, static_cast<uint32_t>(k), value, curve.attr, material, instance);
    } else if (curve.attr >= 0 && curve.attr < kAttrMaterialFirst) {
      if (filtered || instance->GetRoot() == nullptr) continue;
      DAGNode* node = instance->GetRoot()->FindByHash(curve.targetHash);
      if (node == nullptr) continue;
      // A null or empty name means no restriction. When both names are given, a node must pass
      // both tests to be bound.
      if (includeNode != nullptr && includeNode[0] != '\0' && !node->HasAncestorNamed(includeNode)) continue;
      if (excludeNode != nullptr && excludeNode[0] != '\0' && node->HasAncestorNamed(excludeNode)) continue;
      AddBinding(clip, static_cast<uint32_t>(k), NodeTarget(node, curve.attr), curve.attr, nullptr, instance);
    }
  }
}

void ModelAnimation::ReleaseChannel(uint32_t index) {
  if (index >= channels_.GetCount()) return;
  Channel& channel = channels_[index];
  // With the last reference the slot becomes free, marked by the null target that AcquireChannel
  // looks for. It is not erased, because clips hold channel indices and later channels would
  // shift. The caller must drop its own binding entry.
  if (--channel.refCount <= 0) {
    channel.target = nullptr;
    channel.instance = nullptr;
    channel.material = nullptr;
  }
}

void ModelAnimation::RemoveBinding(Clip* clip, uint64_t binding) {
  // Both lists are erased at the same position to keep channels paired with their curves.
  clip->channelIndices.Erase(clip->channelIndices.begin() + binding);
  clip->curveIndices.Erase(clip->curveIndices.begin() + binding);
}

void ModelAnimation::Unbind(Clip* clip, ModelInstance* instance) {
  if (clip == nullptr) return;
  // The index advances only when nothing was removed, because an erase moves the next binding into
  // the current position.
  for (uint64_t i = 0; i < clip->channelIndices.GetCount();) {
    const uint32_t index = clip->channelIndices[i];
    if (index < channels_.GetCount() && channels_[index].instance == instance) {
      ReleaseChannel(index);
      RemoveBinding(clip, i);
    } else {
      ++i;
    }
  }
}

void ModelAnimation::RemoveFromPlaying(const Clip* clip) {
  for (uint64_t i = 0; i < playing_.GetCount();) {
    if (playing_[i] == clip) {
      playing_.Erase(playing_.begin() + i);
    } else {
      ++i;
    }
  }
}

bool ModelAnimation::RemoveClip(int index) {
  Clip* clip = GetClip(index);
  if (clip == nullptr) return false;
  // The playing list holds raw clip pointers, so the clip must leave it before being deleted. A
  // base pose needs no release, since Update counts its users afresh each time.
  RemoveFromPlaying(clip);
  for (uint32_t channel : clip->channelIndices) ReleaseChannel(channel);
  delete clip;
  clips_[static_cast<uint64_t>(index)] = nullptr;
  return true;
}

// Binds the material curves of existing clips to an instance, leaving node bindings alone.
// Existing bindings are not looked for, so call UnbindMaterials first when the materials are
// already bound; otherwise a clip would count twice in the same channel.
void ModelAnimation::BindMaterials(ModelInstance* instance) {
  if (instance == nullptr) return;
  for (Clip* clip : clips_) {
    if (clip == nullptr || clip->curves == nullptr) continue;
    const Array<AnimationCurve>& curves = clip->curves->curves;
    for (uint64_t k = 0; k < curves.GetCount(); ++k) {
      const AnimationCurve& curve = curves[k];
      if (!IsMaterialAttr(curve.attr) || !OverlapsRange(curve, clip->start, clip->end)) continue;
      MaterialInstance* material = FindMaterialInstanceNamed(instance, curve.target.CStr());
      if (material == nullptr) continue;
      material->SetInstanceFlags(material->GetInstanceFlags() | kMaterialAnimatedFlag);
      float* value = FindParameterValue(material, curve.name.CStr());
      if (value == nullptr) continue;
      AddBinding(clip, static_cast<uint32_t>(k), value, curve.attr, material, instance);
    }
  }
}

// Finds the materials by name through the instance, so it must run while the instance still holds
// the material instances that were bound.
void ModelAnimation::UnbindMaterials(ModelInstance* instance) {
  if (instance == nullptr) return;
  for (Clip* clip : clips_) {
    if (clip == nullptr || clip->curves == nullptr) continue;
    for (uint64_t i = 0; i < clip->channelIndices.GetCount();) {
      const uint32_t curveIndex = clip->curveIndices[i];
      const uint32_t channelIndex = clip->channelIndices[i];
      const AnimationCurve* curve =
          curveIndex < clip->curves->curves.GetCount() ? &clip->curves->curves[curveIndex] : nullptr;
      MaterialInstance* material = curve != nullptr && IsMaterialAttr(curve->attr)
                                       ? FindMaterialInstanceNamed(instance, curve->target.CStr())
                                       : nullptr;
      // The pointer comparison keeps bindings to a material of the same name that belongs to
      // another instance.
      if (material != nullptr && channelIndex < channels_.GetCount() && channels_[channelIndex].material == material) {
        ReleaseChannel(channelIndex);
        RemoveBinding(clip, i);
      } else {
        ++i;
      }
    }
  }
}

int ModelAnimation::FindClip(const char* name) const { return FindClipByHash(ComputeNameHash(name)); }

int ModelAnimation::FindClipByHash(uint32_t hash) const {
  const uint64_t count = clips_.GetCount();
  for (uint64_t n = 0; n < count; ++n) {
    // Names may repeat. The lowest slot wins, except for "default", which is searched from the end
    // so that the highest slot wins.
    const uint64_t i = hash == kDefaultHash ? count - 1 - n : n;
    if (clips_[i] != nullptr && clips_[i]->nameHash == hash) return static_cast<int>(i);
  }
  return -1;
}

AnimationCurveSet* ModelAnimation::GetClipCurves(const char* name) const {
  const Clip* clip = GetClip(FindClip(name));
  return clip != nullptr ? clip->curves : nullptr;
}

// Playback ----------------------------------------------------------------------------------------

void ModelAnimation::Play(int index, float blendTime, bool loop, float start, float end, int32_t tag) {
  Clip* clip = GetClip(index);
  if (clip == nullptr) return;
  clip->time = 0.0f;
  // Without a blend time the clip has full weight at once. Otherwise it fades from its present
  // weight, so a clip replayed at weight 0.4 rises from 0.4 to 1 without a jump.
  if (blendTime <= 0.0f) clip->weight.current = 1.0f;
  clip->weight.start = clip->weight.current;
  clip->weight.target = 1.0f;
  clip->weight.duration = blendTime;
  clip->weight.elapsed = 0.0f;
  clip->weight.easing = kEasingLinear;
  clip->playStart = start >= 0.0f ? start : clip->start;
  clip->playEnd = end >= 0.0f ? end : clip->end;
  clip->stopping = false;
  clip->releaseWhenFaded = false;
  clip->loopCount = 0;
  clip->isPlaying = true;
  clip->loop = loop;
  clip->tag = tag;
  // A clip must be in the list once: a second entry would advance it twice per Update and double
  // its weight in the channels.
  for (const Clip* playing : playing_) {
    if (playing == clip) return;
  }
  playing_.Add(clip);
}

void ModelAnimation::SetAdditiveMode(int index, int32_t mode, uint32_t slot) {
  Clip* clip = GetClip(index);
  if (clip == nullptr || (mode != kModeNormal && slot >= kBasePoseCount)) return;
  clip->mode = mode;
  // A normal clip may keep a valid slot too. Update then marks that base pose invalid, so it is
  // captured again when an additive clip next uses it.
  clip->basePose = slot < kBasePoseCount ? &basePoses_[slot] : nullptr;
  if (clip->basePose == nullptr) clip->mode = kModeNormal;
}

Tween<float>& ModelAnimation::GetWeightTween(int index) {
  Clip* clip = GetClip(index);
  // This is the clip's live tween, so what a caller writes takes effect at the next Update.
  // RemoveClip deletes the clip, and the reference with it.
  if (clip != nullptr) return clip->weight;
  // Handed out for bad indices; cleared on every call so that nothing written to it lasts.
  noClipWeight_ = Tween<float>();
  return noClipWeight_;
}

// Predicts the curve time dt from now without changing the clip. Clip time is an offset from the
// start, while the result is a time on the curves: a clip from 3 to 1 with offset 0.5 gives 2.5.
float ModelAnimation::GetTimeAfter(int index, float dt) const {
  const Clip* clip = GetClip(index);
  if (clip == nullptr) return 0.0f;
  const float t = clip->time + dt * clip->speed;
  const float length = clip->GetLength();
  float d = 0.0f;
  if (clip->loop) {
    if (length > 0.0f) d = t > 0.0f ? std::fmod(t, length) : length - std::fmod(-t, length);
  } else {
    d = t < 0.0f ? 0.0f : (t > length ? length : t);
  }
  if (clip->snapToFrames) d = FrameFloor(d);
  return clip->end >= clip->start ? clip->start + d : clip->start - d;
}

void ModelAnimation::AdvanceClip(Clip* clip, float dt) const {
  const float length = clip->GetLength();
  if (clip->loop) {
    // Guards the divisions and fmod below against a zero length.
    if (length <= 0.0f) {
      clip->time = 0.0f;
      return;
    }
    float time = clip->time + clip->speed * dt;
    // With length 2, going from 1.5 to 4.5 adds 2 loops and leaves time 0.5. Backwards, going from
    // 0.5 to -0.5 adds one loop, as 2.5 / 2 truncates to 1, and leaves 1.5.
    if (clip->speed > 0.0f) clip->loopCount += TruncToInt(time / length);
    if (clip->speed < 0.0f) clip->loopCount += TruncToInt((length - time) / length);
    if (time > length) {
      time = std::fmod(time, length);
    } else if (time < 0.0f) {
      time = length - std::fmod(-time, length);
    }
    clip->time = time;
    return;
  }
  float time = clip->time + clip->speed * dt;
  time = time < 0.0f ? 0.0f : (time > length ? length : time);
  clip->time = time;
  // The clip stops advancing but stays in the playing list, so it holds its last pose until it is
  // faded out or removed.
  if ((clip->speed > 0.0f && time >= length) || (clip->speed < 0.0f && time <= 0.0f)) clip->isPlaying = false;
}

void ModelAnimation::StopAll() {
  for (Clip* clip : clips_) {
    if (clip != nullptr) clip->isPlaying = false;
  }
  playing_.RemoveAll();
}

void ModelAnimation::Update(float dt) {
  for (Channel& channel : channels_) {
    channel.totalWeight = 0.0f;
    channel.clipCount = 0;
    channel.hasAdditive = false;
    channel.written = false;
    channel.zeroWeightUsed = false;
  }
  for (BasePose& pose : basePoses_) {
    // The user count is still that of the previous Update. A base pose nobody used then is
    // discarded, so its next user captures a new one.
    if (pose.users == 0 && pose.valid) {
      pose.values.RemoveAll();
      pose.valid = false;
    }
    pose.users = 0;
  }

  for (uint64_t i = 0; i < playing_.GetCount();) {
    Clip* clip = playing_[i];
    if (clip->isPlaying) AdvanceClip(clip, dt);
    const float d = clip->snapToFrames ? FrameFloor(clip->time) : clip->time;
    clip->curveTime = clip->end >= clip->start ? clip->start + d : clip->start - d;
    clip->weight.Update(dt);
    // A weight of zero alone does not end a clip; it must also be stopping or marked for release.
    // It leaves before being counted below, and it loses its additive mode, so SetAdditiveMode is
    // needed again before the next additive play.
    if (clip->weight.IsFinished() && clip->weight.current <= 0.0f && (clip->stopping || clip->releaseWhenFaded)) {
      clip->isPlaying = false;
      if (clip->basePose != nullptr) {
        clip->basePose = nullptr;
        clip->mode = kModeNormal;
      }
      playing_.Erase(playing_.begin() + i);
      continue;
    }
    // All clips must be counted before any is mixed, because each normal clip's share is divided
    // by the channel's total. Additive clips stay out of that total, so they do not thin the
    // normal ones.
    for (uint32_t index : clip->channelIndices) {
      if (index >= channels_.GetCount()) continue;
      Channel& channel = channels_[index];
      ++channel.clipCount;
      if (IsAdditiveFor(*clip, channel.attr)) {
        channel.hasAdditive = true;
      } else {
        channel.totalWeight += clip->weight.current;
      }
    }
    if (clip->basePose != nullptr) {
      BasePose& pose = *clip->basePose;
      ++pose.users;
      if (clip->mode == kModeNormal) {
        pose.valid = false;
      } else if (!pose.valid) {
        pose.values.RemoveAll();
        pose.valid = true;
      }
    }
    ++i;
  }

  for (Clip* clip : playing_) {
    for (uint64_t b = 0; b < clip->channelIndices.GetCount(); ++b) {
      const uint32_t index = clip->channelIndices[b];
      if (index >= channels_.GetCount()) continue;
      MixBinding(clip, channels_[index], index, clip->curveIndices[b]);
    }
  }

  for (Channel& channel : channels_) {
    // A weighted sum of quaternions is generally not of unit length, so it can only be normalised
    // once all clips have added to it. The additive turns were gathered separately and are applied
    // on top here.
    if (channel.target == nullptr || channel.attr != AnimationCurve::kAttrRotation) continue;
    vmath::Quat q = ToQuat(channel.target);
    // Nothing but additive rotations wrote it: they turn the identity.
    if (channel.hasAdditive && vmath::LengthSqr(q) <= 1.1920929e-7f) q = vmath::Quat::Identity();
    if (channel.hasAdditive) q = q * ToQuat(channel.additiveRotation);
    const float lengthSqr = vmath::LengthSqr(q);
    Store(lengthSqr > 1.1920929e-7f ? q * (1.0f / std::sqrt(lengthSqr)) : vmath::Quat::Identity(), channel.target);
  }
}

void ModelAnimation::MixBinding(Clip* clip, Channel& channel, uint32_t channelIndex, uint32_t curveIndex) {
  // With no additive clip and no weight, the target keeps its present value.
  if (channel.target == nullptr || (!channel.hasAdditive && channel.totalWeight <= 0.0f)) return;
  if (clip->curves == nullptr || curveIndex >= clip->curves->curves.GetCount()) return;
  const AnimationCurve& curve = clip->curves->curves[curveIndex];
  const int32_t attr = channel.attr;
  const bool isRotation = attr == AnimationCurve::kAttrRotation;
  // An additive clip alone on a channel has nothing to add to, so it is played like a normal clip.
  const bool additive = IsAdditiveFor(*clip, attr) && channel.clipCount >= 2;
  const int32_t components = WrittenComponents(attr);

  float v[4];
  AnimationCurve::Evaluate(curve, clip->curveTime, v);
  bool lone = false;
  float h = 1.0f;
  if (additive) {
    if (clip->basePose != nullptr) {
      BasePose::Entry* base = clip->basePose->Find(channelIndex);
      // The base value is the curve at the clip's start, captured once per channel. Clips sharing
      // the base pose use the same entry, whichever came first. With base 10, current value 12 and
      // weight 0.5, the clip adds 1.
      if (base == nullptr) {
        base = clip->basePose->Insert(channelIndex);
        if (base != nullptr) AnimationCurve::Evaluate(curve, clip->start, base->value);
      }
      if (base != nullptr) {
        if (isRotation) {
          // The inverse of the base times the current rotation leaves just the turn made since the
          // base.
          Store(vmath::Normalize(vmath::Conj(ToQuat(base->value)) * ToQuat(v)), v);
        } else {
          for (int c = 0; c < 4; ++c) v[c] -= base->value[c];
        }
      }
    }
    h = clip->weight.current < 1.0f ? clip->weight.current : 1.0f;
  } else if (channel.clipCount == 1 && channel.totalWeight < 1.0f && clip->weight.target >= 1.0f) {
    lone = true;
    // A lone clip fading in blends from the value the target had before it. That value is kept, as
    // the target is overwritten each Update and would otherwise feed back into the blend. With
    // rest 2, curve 6 and weight 0.25 the result is 3.
    if (!channel.restCaptured) {
      for (int c = 0; c < components; ++c) channel.rest[c] = channel.target[c];
      channel.restCaptured = true;
    }
    // Scaled before the blend, so that the scale affects the curve value and not the rest value;
    // the later scaling step is skipped for a lone clip.
    if (IsTranslationAttr(attr)) {
      for (float& component : v) component *= clip->translationScale;
    }
    const float u = clip->weight.current < 1.0f ? clip->weight.current : 1.0f;
    if (isRotation) {
      Store(vmath::Slerp(u, ToQuat(channel.rest), ToQuat(v)), v);
    } else {
      for (int c = 0; c < 4; ++c) v[c] = channel.rest[c] + (v[c] - channel.rest[c]) * u;
    }
  } else {
    if (channel.totalWeight > 0.0f) {
      // Shares add up to 1 whatever the weights are: weights 1 and 0.5 give 2/3 and 1/3.
      h = clip->weight.current / channel.totalWeight;
    } else {
      // Reached when only additive clips carry weight here. The first clip to arrive gets the full
      // share and later ones none, so the additive part still has a whole pose beneath it.
      h = channel.zeroWeightUsed ? 0.0f : 1.0f;
      channel.zeroWeightUsed = true;
    }
    // The next lone fade then captures its rest value anew, starting from what the mix left
    // behind.
    channel.restCaptured = false;
  }

  if (!lone) {
    if (!isRotation) {
      for (float& component : v) component *= h;
    } else if (additive) {
      // A partial turn is taken from the identity, so weight 0 adds no rotation.
      Store(vmath::Slerp(h, vmath::Quat::Identity(), ToQuat(v)), v);
    } else {
      // q and -q are the same rotation, but opposite signs would cancel in the sum, so each is
      // flipped to the side of what the target already holds.
      const float sign = vmath::Dot(ToQuat(v), ToQuat(channel.target)) < 0.0f ? -h : h;
      for (float& component : v) component *= sign;
    }
    if (IsTranslationAttr(attr)) {
      for (float& component : v) component *= clip->translationScale;
    }
  }

  // Additive rotations combine by multiplication, so they gather apart from the weighted sum. If
  // one arrives first, the target is cleared so that normal clips can still add to it.
  if (components == 4 && isRotation && additive) {
    if (channel.written) {
      Store(ToQuat(channel.additiveRotation) * ToQuat(v), channel.additiveRotation);
    } else {
      Store(ToQuat(v), channel.additiveRotation);
      for (int c = 0; c < 4; ++c) channel.target[c] = 0.0f;
    }
  } else {
    // The first writer replaces the value of the previous Update and later ones add to it. If
    // additive rotations may follow, the first writer also resets their product to the identity.
    for (int c = 0; c < components; ++c) channel.target[c] = channel.written ? channel.target[c] + v[c] : v[c];
    if (components == 4 && !channel.written && channel.hasAdditive) Store(vmath::Quat::Identity(), channel.additiveRotation);
  }
  // The parameter was changed directly through its pointer, so the material instance has to be
  // told.
  if (channel.material != nullptr) channel.material->MarkDirty();
  channel.written = true;
}

}  // namespace vrx
