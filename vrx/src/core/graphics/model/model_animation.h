// The clip set of a model instance: named time ranges of a model's key curves, bound once to the
// node values and material parameters they drive (channels shared by every clip on one value),
// then played and mixed into those values once per frame by weight, additively or as a lone fade-in.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"

namespace vrx {

struct AnimationCurveSet;
class DAGNode;
class MaterialInstance;
class ModelInstance;

class ModelAnimation {
 public:
  // Clip modes: 1 normal, otherwise a mask of the families added on top of the other clips.
  static constexpr int32_t kModeNormal = 1;
  static constexpr int32_t kModeAddRotation = 0x2;
  static constexpr int32_t kModeAddTranslation = 0x4;
  static constexpr int32_t kModeAddScale = 0x8;
  static constexpr uint32_t kBasePoseCount = 4;
  // Set in a material instance's flag word when a clip drives one of its parameters.
  static constexpr uint32_t kMaterialAnimatedFlag = 0x40;
  // Clip times snap and clip ranges are compared in frames of this rate.
  static constexpr float kFramesPerSecond = 30.0f;

  // The values of the channels an additive clip drives, at the start of its range.
  struct BasePose {
    struct Entry {
      uint32_t channel = 0;
      float value[4] = {};
    };
    Array<Entry> values;  // sorted by channel index
    int32_t users = 0;
    bool valid = false;

    // The entry of `channel`, or null.
    Entry* Find(uint32_t channel);
    // The entry of `channel`, added (zero) in order when missing; null when it could not be stored.
    Entry* Insert(uint32_t channel);
  };

  struct Clip {
    StaticString<32> name;
    uint32_t nameHash = 0;
    AnimationCurveSet* curves = nullptr;  // not owned; its model must outlive the clip
    Array<uint32_t> channelIndices;       // per bound curve, its channel
    Array<uint32_t> curveIndices;         // per bound curve, its index in the set
    BasePose* basePose = nullptr;
    float time = 0.0f;
    float curveTime = 0.0f;
    Tween<float> weight;
    int32_t loopCount = 0;
    float speed = 1.0f;
    float start = 0.0f;
    float end = 0.0f;
    float playStart = 0.0f;
    float playEnd = 0.0f;
    float translationScale = 1.0f;
    int32_t tag = 0;
    int32_t mode = kModeNormal;
    bool isPlaying = false;
    bool loop = true;
    bool stopping = false;
    bool releaseWhenFaded = false;
    bool snapToFrames = false;

    // |end - start|.
    float GetLength() const;
  };

  struct Channel {
    float rest[4] = {};
    float additiveRotation[4] = {};
    float* target = nullptr;  // null: the channel is free
    ModelInstance* instance = nullptr;
    MaterialInstance* material = nullptr;
    int32_t refCount = 0;
    int32_t attr = 0;
    float totalWeight = 0.0f;
    int32_t clipCount = 0;
    bool hasAdditive = false;
    bool written = false;
    bool restCaptured = false;
    bool zeroWeightUsed = false;
  };

  using MaterialFilter = Array<StaticString<64>>;

  ModelAnimation() = default;
  // Deletes every clip.
  ~ModelAnimation();
  ModelAnimation(const ModelAnimation&) = delete;
  ModelAnimation& operator=(const ModelAnimation&) = delete;

  // Adds a clip over [start, end] of `curves` (a negative bound takes the set's own) and binds it
  // to `instance`; its slot index, or -1 without a name or curves or when it cannot be stored.
  int AddClip(const char* name, AnimationCurveSet* curves, ModelInstance* instance, float start, float end,
              const MaterialFilter* materialFilter = nullptr, const char* includeNode = nullptr,
              const char* excludeNode = nullptr);
  // Binds the clip's curves that overlap its range (in whole frames) to the values of `instance`.
  void Bind(Clip* clip, ModelInstance* instance, const MaterialFilter* materialFilter, const char* includeNode,
            const char* excludeNode);
  // Drops the clip's bindings to values of `instance`.
  void Unbind(Clip* clip, ModelInstance* instance);
  // False for an index out of range or an empty slot.
  bool RemoveClip(int index);
  // Binds every clip's material curves to the material instances of `instance`, silently.
  void BindMaterials(ModelInstance* instance);
  void UnbindMaterials(ModelInstance* instance);
  // The slot of the clip of that name, -1 when absent; "default" finds the last such clip.
  int FindClip(const char* name) const;
  // The same by the name's ComputeNameHash, for a caller that keeps the hash.
  int FindClipByHash(uint32_t hash) const;
  AnimationCurveSet* GetClipCurves(const char* name) const;

  // Starts or restarts a clip, fading its weight to 1 over `blendTime`; a negative start or end
  // records the clip's own.
  void Play(int index, float blendTime, bool loop, float start, float end, int32_t tag);
  // Makes a clip additive for the families in `mode` against base pose `slot`; mode 1 is normal.
  void SetAdditiveMode(int index, int32_t mode, uint32_t slot);
  // The clip's weight; for a bad index a zeroed tween that belongs to no clip.
  Tween<float>& GetWeightTween(int index);
  // The curve time the clip would have after a further step of dt; 0 for a bad index.
  float GetTimeAfter(int index, float dt) const;
  // One frame of playback and mixing.
  void Update(float dt);
  // Clears every clip's playing flag and empties the playing list.
  void StopAll();
  // Takes one clip out of the playing list (its owner cut it).
  void RemoveFromPlaying(const Clip* clip);

  // The clip in a slot, or null.
  Clip* GetClip(int index) const;
  const Array<Clip*>& GetClips() const { return clips_; }
  const Array<Clip*>& GetPlaying() const { return playing_; }
  const Array<Channel>& GetChannels() const { return channels_; }
  BasePose* GetBasePose(uint32_t slot) { return slot < kBasePoseCount ? &basePoses_[slot] : nullptr; }

 private:
  // The channel for (target, attr): the one bound to it, else the first free one, else a new one.
  int64_t AcquireChannel(float* target, int32_t attr);
  void AddBinding(Clip* clip, uint32_t curveIndex, float* target, int32_t attr, MaterialInstance* material,
                  ModelInstance* instance);
  void ReleaseChannel(uint32_t index);
  void RemoveBinding(Clip* clip, uint64_t binding);
  void AdvanceClip(Clip* clip, float dt) const;
  void MixBinding(Clip* clip, Channel& channel, uint32_t channelIndex, uint32_t curveIndex);

  Array<Clip*> clips_;
  Array<Clip*> playing_;
  Array<Channel> channels_;
  BasePose basePoses_[kBasePoseCount];
  Tween<float> noClipWeight_;
};

}  // namespace vrx
