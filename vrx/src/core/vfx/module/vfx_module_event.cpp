/*
 * Watches a particle's life for a birth, an end or an interval tick and answers with a
 * sub-emitter, a sound or a user callback. UpdateParticle decides when, and Fire does the work; a
 * collision hit also goes through Fire, which then receives the hit. A target emitter is read as
 * an index and becomes a pointer in ResolveReferences, so that must run before a sub-emitter event
 * can do anything. Sounds share one last-played record in the effect manager, which holds back
 * quick repeats across all events.
 */
#include "core/vfx/module/vfx_module_event.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_utf8.h"

namespace vrx::vfx::module {
namespace {

// Copies at most N - 1 bytes of `text`, never cutting a character in two.
template <uint32_t N>
void CopyWholeCharacters(StaticString<N>& out, const char* text) {
  char buffer[N];
  // The limit leaves room for the terminator. With N = 8, three characters of 3 bytes each need 9
  // bytes, so two of them, 6 bytes, are kept. Null text gives an empty string.
  const std::size_t length = text != nullptr ? GetUTF8PrefixLength(text, N - 1) : 0;
  // memcpy must not be given a null source, even for zero bytes.
  if (length > 0) std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  out = buffer;
}

// The rotation that turns the unit vector u onto the unit vector n; opposite vectors turn half
// way round an axis perpendicular to u.
vmath::Quat ShortestTurn(const vmath::Vector3& u, const vmath::Vector3& n) {
  const float d = vmath::Dot(u, n);
  // Near opposite vectors s below approaches 0 and the division would blow up, so this case is
  // handled apart.
  if (d <= -1.0f + 1e-6f) {
    // The cross product vanishes when u lies along x; the y axis then serves instead.
    vmath::Vector3 axis = vmath::Cross(u, vmath::Vector3(1.0f, 0.0f, 0.0f));
    if (vmath::LengthSqr(axis) < 1e-6f) axis = vmath::Cross(u, vmath::Vector3(0.0f, 1.0f, 0.0f));
    // A real part of 0 is the cosine of 90 degrees, half the angle of a half turn.
    return vmath::Quat(vmath::Normalize(axis), 0.0f);
  }
  // This is twice the cosine of half the angle, which makes v the axis times the sine of the half
  // angle and s / 2 the real part. At 90 degrees s is 1.414, and both parts come to 0.707.
  const float s = std::sqrt(2.0f * (1.0f + d));
  const vmath::Vector3 v = vmath::Cross(u, n) / s;
  return vmath::Normalize(vmath::Quat(v, s * 0.5f));
}

// Counts interval boundaries: the whole number of intervals in an age.
int64_t IntervalIndex(float age, float interval) { return static_cast<int64_t>(std::floor(age / interval)); }

}  // namespace

Module* Event::Create() { return new (std::nothrow) Event; }

uint32_t Event::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

void Event::UpdateParticle(Particle& particle) const {
  const bool born = (particle.stateFlags & Particle::kStateNew) != 0;
  switch (condition) {
    case kConditionBirth:
      if (born) Fire(particle, nullptr);
      break;
    case kConditionEnd:
    case kConditionHitOrEnd:
      // Fires in any update that sees the age at or past the life; a life of 0 qualifies from the
      // first one.
      if (particle.age >= particle.life) Fire(particle, nullptr);
      break;
    case kConditionInterval: {
      // Birth counts as the first tick, even when the interval is 0, and the break keeps the same
      // update from firing twice.
      if (born) {
        Fire(particle, nullptr);
        break;
      }
      // Keeps the division in IntervalIndex away from 0; written this way it turns NaN away as
      // well.
      if (!(interval > 0.0f)) break;
      // An age below the previous one means the life has wrapped. With life 2 and interval 0.5,
      // going from 1.9 to 0.1 counts as 1.9 to 2.1: the index moves from 3 to 4, and the event
      // fires for the start of the new cycle.
      const float before = particle.previousAge;
      // After a wrap the age runs on from the end of the previous cycle.
      const float now = before > particle.age ? particle.age + particle.life : particle.age;
      // With life 2 and interval 0.5, an age held at 2.0 gives index 4, which the step below
      // lowers to 3. That equals the index of 1.9, so nothing fires.
      int64_t last = IntervalIndex(now, interval);
      // The age held at the life is the end of a life that does not wrap: a crossing there is no
      // tick of it (the end conditions serve that moment), so every life fires as often as each
      // cycle of a looping one, whose wrap fire is the next cycle's first.
      if (particle.age >= particle.life && static_cast<float>(last) * interval >= now) --last;
      // One update fires at most once, however many boundaries it passes: from 0.4 to 1.6 at an
      // interval of 0.5 the index goes from 0 to 3 with a single event.
      if (IntervalIndex(before, interval) != last) Fire(particle, nullptr);
      break;
    }
    default:  // hits only, or a condition of no meaning
      break;
  }
}

vmath::Matrix4 Event::ComputeHitPose(const vmath::Matrix4& world, const vmath::Vector3& point,
                                     const vmath::Vector3& normal) const {
  vmath::Vector3 translation;
  if ((flags & kFlagAtHitPoint) != 0) {
    const vmath::Vector3 offset = point - world.GetTranslation();
    // Each component is divided by the length of the matching world axis: 3 along x, with an x
    // axis of length 2, gives 1.5.
    float scaled[3] = {offset.x, offset.y, offset.z};
    for (int i = 0; i < 3; ++i) {
      const float length = vmath::Length(world.col[i].GetXYZ());
      // A collapsed axis has no extent to measure the hit along.
      scaled[i] = length > 0.0f ? scaled[i] / length : 0.0f;
    }
    translation = vmath::Vector3(scaled[0], scaled[1], scaled[2]);
  }
  vmath::Quat rotation = vmath::Quat::Identity();
  const vmath::Vector3 up = world.col[1].GetXYZ();
  const float upLength = vmath::Length(up);
  const float normalLength = vmath::Length(normal);
  // Vectors of zero length have no direction to normalise, so the rotation stays identity for
  // them.
  if ((flags & kFlagTurnToNormal) != 0 && upLength > 0.0f && normalLength > 0.0f) {
    const vmath::Vector3 u = up / upLength;
    const vmath::Vector3 n = normal / normalLength;
    rotation = ShortestTurn(u, n);
    // A limit of 0 means no cap, not no turn; the sign is ignored.
    if (emitRotationLimit != 0.0f) {
      const float limit = std::fabs(emitRotationLimit);
      // The clamp matters because rounding can push the dot product just past 1, where acos gives
      // NaN. Past the limit, Slerp takes the fraction limit / angle of the turn: an angle of 1.2
      // with a limit of 0.3 gives a quarter of it.
      const float angle = std::acos(std::clamp(vmath::Dot(u, n), -1.0f, 1.0f));
      // Capped, it still turns towards the normal, by the limit only.
      if (angle > limit) rotation = vmath::Slerp(angle > 0.0f ? limit / angle : 0.0f, vmath::Quat::Identity(), rotation);
    }
  }
  return vmath::Matrix4(vmath::Matrix3(rotation), translation);
}

// A null hit means the event came from the particle's age and not from a collision.
void Event::Fire(Particle& particle, const collision::HitResult* hit) const {
  EmitterInstance* owner = particle.emitter;
  Instance* instance = owner != nullptr ? owner->instance : nullptr;
  // A particle without an effect instance can still play sounds and reach the user callback
  // through the global manager; a sub-emitter needs the instance.
  Manager* manager = instance != nullptr ? instance->manager : Manager::GetInstance();
  switch (eventType) {
    case kEventSubEmitter: {
      if (targetEmitter == nullptr || instance == nullptr) return;
      DAGNode* node = nullptr;
      // An empty name or a particle without a model leaves the node null.
      if (!targetNodeName.IsEmpty() && particle.modelInstance != nullptr && particle.modelInstance->GetRoot() != nullptr) {
        node = particle.modelInstance->GetRoot()->Find(targetNodeName.CStr());
      }
      EmitterInstance* child = instance->CreateEmitterInstance(targetEmitter, &particle, node);
      // Without a hit the child keeps the pose CreateEmitterInstance gave it.
      if (child == nullptr || hit == nullptr) return;
      child->localMatrix = ComputeHitPose(particle.worldMatrix, hit->position, hit->normal);
      // The local matrix changed after the child was created, so its transform has to be brought
      // up to date.
      child->UpdateTransform();
      return;
    }
    case kEventSound: {
      if (sound.outputVoiceId == kNoVoice || manager == nullptr || !manager->GetPlaySeCallback()) return;
      const double now = manager->clock != nullptr ? manager->clock() : 0.0;
      // One record serves the whole manager, so only direct repeats are held back: A, B, A in
      // quick succession all play. With an interval of 0.1, A played at 1.00 is skipped at 1.05
      // and plays at 1.20. A skipped sound leaves the record alone, so the wait runs from the last
      // one played, and an interval of 0 skips nothing.
      LastPlayedSound& last = manager->lastPlayedSound;
      if (std::strcmp(last.name.CStr(), sound.fileName.CStr()) == 0 &&
          std::fabs(now - last.time) < static_cast<double>(sound.intervalTime)) {
        return;
      }
      // Lives on the stack, and its name points into this module's string; a callback that needs
      // either later must copy it.
      PlaySeCallbackArgs args;
      args.play.name = sound.fileName.CStr();
      args.play.volume = sound.volumeDecibel;
      args.play.pitch = sound.pitchRatio;
      args.play.envelope.enabled = sound.envelopeEnable ? 1 : 0;
      args.play.envelope.attackTime = sound.attackTime;
      args.play.envelope.attackLevel = sound.attackLevel;
      args.play.envelope.decayTime = sound.decayTime;
      args.play.envelope.sustainLevel = sound.sustainLevel;
      args.play.envelope.releaseTime = sound.releaseTime;
      args.play.startPosition = sound.startSample;
      args.play.loopMode = 1;  // once, whatever loop the file carries
      args.play.spatial.enabled = sound.audio3d ? 1 : 0;
      args.play.spatial.position = particle.worldMatrix.GetTranslation();
      args.play.spatial.nearDistance = sound.radius;
      args.play.spatial.farDistance = sound.range;
      args.bus = static_cast<uint32_t>(sound.outputVoiceId);
      args.instance = instance;
      manager->GetPlaySeCallback()(args);
      // Written only once the callback has been called, so the early returns above never start a
      // new wait.
      last.name = sound.fileName.CStr();
      last.time = now;
      return;
    }
    case kEventUser: {
      if (manager == nullptr || !manager->GetUserEventCallback()) return;
      // Also a stack object: the text belongs to the module, and the hit is null unless a
      // collision caused the event.
      UserEventArgs args;
      args.text = userString.CStr();
      args.particle = &particle;
      args.condition = condition;
      args.hit = hit;
      manager->GetUserEventCallback()(args);
      return;
    }
    default:  // an event type of no meaning does nothing
      return;
  }
}

bool Event::Load(const JSON& object) {
  condition = ReadJSONInt(object, "condition", 0);
  interval = ReadJSONFloat(object, "interval", 0.0f);
  // Small positive intervals are raised to the minimum; 0 and negative ones stay, and
  // UpdateParticle then fires at birth only.
  if (interval > 0.0f) interval = std::max(interval, kMinInterval);
  invalidTime = ReadJSONFloat(object, "invalid_time", 0.0f);
  eventType = ReadJSONInt(object, "event_type", 0);
  flags = ReadJSONInt(object, "flag", 0);
  // Drops the target of an earlier load. An index of -1 tells ResolveReferences that there is
  // nothing to look up.
  targetIndex = -1;
  targetEmitter = nullptr;
  // Only the keys of the chosen event type are read; the fields of the other types keep their
  // values.
  if (eventType == kEventSubEmitter) {
    targetIndex = ReadJSONInt(object, "target_emitter", 0);
    CopyWholeCharacters(targetNodeName, ReadJSONString(object, "target_node_name"));
    emitRotationLimit = ReadJSONFloat(object, "emit_rotation_limit", 0.0f);
  }
  if (eventType == kEventSound) {
    const JSON se = FindJSONMember(object, "SE", kJSONTypeObject);
    CopyWholeCharacters(sound.fileName, ReadJSONString(se, "file_name"));
    sound.outputVoiceId = ReadJSONInt(se, "output_voice_id", 0);
    sound.volumeDecibel = ReadJSONFloat(se, "volume_decibel", 0.0f);
    sound.pitchRatio = ReadJSONFloat(se, "pitch_ratio", 0.0f);
    const JSON envelope = FindJSONMember(se, "Envelope", kJSONTypeObject);
    sound.envelopeEnable = ReadJSONBool(envelope, "enable", false);
    sound.attackTime = ReadJSONFloat(envelope, "attack_time", 0.0f);
    sound.attackLevel = ReadJSONFloat(envelope, "attack_level", 0.0f);
    sound.decayTime = ReadJSONFloat(envelope, "decay_time", 0.0f);
    sound.sustainLevel = ReadJSONFloat(envelope, "sustain_level", 0.0f);
    sound.releaseTime = ReadJSONFloat(envelope, "release_time", 0.0f);
    sound.startSample = ReadJSONInt(se, "start_sample", 0);
    const JSON spatial = FindJSONMember(se, "Audio3D", kJSONTypeObject);
    sound.audio3d = ReadJSONBool(spatial, "enable", false);
    sound.radius = ReadJSONFloat(spatial, "radius", 0.0f);
    sound.range = ReadJSONFloat(spatial, "range", 0.0f);
    sound.intervalTime = ReadJSONFloat(se, "interval_time", 0.0f);
  }
  if (eventType == kEventUser) {
    CopyWholeCharacters(userString, ReadJSONString(FindJSONMember(object, "UserParam", kJSONTypeObject), "string"));
  }
  return true;
}

// The index cannot be turned into a pointer during Load, because it may name an emitter further
// down the file. Without an emitter or its data the index is kept, so a later call can still
// resolve it.
void Event::ResolveReferences() {
  if (targetIndex < 0) return;
  const Data* data = emitter != nullptr ? emitter->data : nullptr;
  if (data == nullptr) return;
  const auto count = static_cast<uint32_t>(data->emitters.GetCount());
  // The negative case has returned already, so the cast cannot wrap.
  if (static_cast<uint32_t>(targetIndex) < count) {
    targetEmitter = data->emitters[static_cast<uint32_t>(targetIndex)];
  } else {
    VRX_LOG(2, "VFX: event of emitter %s targets emitter %d of %u", emitter->name.CStr(), targetIndex, count);
  }
  // Cleared even when the index was out of range: a second call then does nothing, and Fire
  // ignores the null target.
  targetIndex = -1;
}

// Writes the common keys and then only the block of the current event type, as Load reads them.
// Failures are collected without stopping, so each opened object is still closed.
bool Event::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  int32_t failed = writer.WriteInt("condition", condition);
  failed |= writer.WriteFloat("interval", interval);
  failed |= writer.WriteFloat("invalid_time", invalidTime);
  failed |= writer.WriteInt("event_type", eventType);
  failed |= writer.WriteInt("flag", flags);
  if (eventType == kEventSound) {
    failed |= writer.BeginObject("SE");
    failed |= writer.WriteString("file_name", sound.fileName.CStr());
    failed |= writer.WriteInt("output_voice_id", sound.outputVoiceId);
    failed |= writer.WriteFloat("volume_decibel", sound.volumeDecibel);
    failed |= writer.WriteFloat("pitch_ratio", sound.pitchRatio);
    failed |= writer.BeginObject("Envelope");
    failed |= writer.WriteBool("enable", sound.envelopeEnable);
    failed |= writer.WriteFloat("attack_time", sound.attackTime);
    failed |= writer.WriteFloat("attack_level", sound.attackLevel);
    failed |= writer.WriteFloat("decay_time", sound.decayTime);
    failed |= writer.WriteFloat("sustain_level", sound.sustainLevel);
    failed |= writer.WriteFloat("release_time", sound.releaseTime);
    failed |= writer.EndObject();
    failed |= writer.WriteInt("start_sample", sound.startSample);
    failed |= writer.BeginObject("Audio3D");
    failed |= writer.WriteBool("enable", sound.audio3d);
    failed |= writer.WriteFloat("radius", sound.radius);
    failed |= writer.WriteFloat("range", sound.range);
    failed |= writer.EndObject();
    failed |= writer.WriteFloat("interval_time", sound.intervalTime);
    failed |= writer.EndObject();
  } else if (eventType == kEventUser) {
    failed |= writer.BeginObject("UserParam");
    failed |= writer.WriteString("string", userString.CStr());
    failed |= writer.EndObject();
  } else if (eventType == kEventSubEmitter) {
    // Found again from the pointer, since ResolveReferences has cleared targetIndex. Without a
    // target -1 is written, which loads back as no target.
    int32_t index = -1;
    const Data* data = emitter != nullptr ? emitter->data : nullptr;
    for (uint64_t i = 0; data != nullptr && targetEmitter != nullptr && i < data->emitters.GetCount(); ++i) {
      if (data->emitters[i] == targetEmitter) index = static_cast<int32_t>(i);
    }
    failed |= writer.WriteInt("target_emitter", index);
    failed |= writer.WriteString("target_node_name", targetNodeName.CStr());
    failed |= writer.WriteFloat("emit_rotation_limit", emitRotationLimit);
  }
  return written && failed == 0;
}

}  // namespace vrx::vfx::module
