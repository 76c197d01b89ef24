/*
 * Keeps at most one voice per actor playing, while the listener is near enough and the actor is
 * neither muted nor suppressed. The wait state polls the listener's distance and calls StartSound,
 * which hands a copy of the loaded parameters to the game's play callback; the play state polls
 * the voice and drops back to waiting when it ends or the listener leaves. Two timers shared by
 * both states pace this: checkTimer spaces the polls and retryTimer holds back a new start. Line
 * sounds depend on EnvSoundLine having its bounds refreshed after its points change, since the
 * distance test reads those bounds.
 */
#include "core/scene/scene_env_sound_actor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/audio/engine/audio_3d_module.h"
#include "core/audio/engine/audio_impl.h"
#include "core/file/path/file_path_check.h"
#include "core/file/json/json_impl.h"
#include "core/scene/scene.h"
#include "core/scene/scene_json.h"
#include "core/scene/scene_tree.h"

namespace vrx {

using vmath::Matrix3;
using vmath::Vector3;

namespace {

constexpr int32_t kLineRelative = 100;  // line points stored relative to the actor
constexpr int32_t kLineParentSpace = 101;
constexpr float kDefaultRadius = 2.0f;

uint32_t CRandom() { return static_cast<uint32_t>(std::rand()); }

// One source serves all actors; replacing it changes the poll timing of every one.
EnvSoundActor::RandomSource g_random = &CRandom;

audio::SeSelector SelectPlay(audio::PlayId playId) {
  audio::SeSelector selector;
  selector.playId = playId;
  return selector;
}

// The world matrix of the child-scene node holding the actor's scene, or null in a root scene.
const vmath::Matrix4* ChildSceneMatrix(const Scene* scene) {
  const SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr;
  return node != nullptr ? &node->GetTransform().worldMatrix : nullptr;
}

}  // namespace

// EnvSoundLine ----------------------------------------------------------------------------------

void EnvSoundLine::InsertPoint(uint32_t index, const Vector3& point) {
  // A PushBack result equal to the old count is taken as no growth and ends the insert. Otherwise
  // the tail shifts up by one: inserting P at 1 into A B C goes through A B C P and A B B C to A P
  // B C. World points and bounds are left as they were, so UpdateWorldPoints has to follow.
  const uint64_t count = points.GetCount();
  if (points.PushBack(point) == count || index >= count) return;
  for (uint64_t i = count; i > index; --i) points[i] = points[i - 1];
  points[index] = point;
}

void EnvSoundLine::UpdateWorldPoints(const vmath::Matrix4* parent) {
  worldPoints.Clear();
  if (parent != nullptr && worldPoints.Reserve(points.GetCount())) {
    for (const Vector3& point : points) worldPoints.PushBack((*parent * vmath::Point3(point)).GetXYZ());
  }
  // An empty worldPoints stands for "use points as they are"; StartSound makes the same choice, so
  // the bounds and the played line agree.
  const Array<Vector3>& source = worldPoints.IsEmpty() ? points : worldPoints;
  float reach = 0.0f;
  audio::Audio3dModule::GetLineBounds(source.GetData(), static_cast<uint32_t>(source.GetCount()), &centre, &radius,
                                      &reach);
}

// The comparison is exact, with no tolerance. For a position of (10, 0, 0) the default line is (5,
// 0, 0), (15, 0, 0); Save uses this to leave such a line out for sounds that are not lines.
bool EnvSoundLine::IsDefaultLine(const Vector3& position) const {
  if (points.GetCount() != 2) return false;
  const Vector3 first = position - Vector3(5.0f, 0.0f, 0.0f);
  const Vector3 second = position + Vector3(5.0f, 0.0f, 0.0f);
  const auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  return same(points[0], first) && same(points[1], second);
}

// EnvSoundActor ---------------------------------------------------------------------------------

void EnvSoundActor::SetRandomSource(RandomSource source) { g_random = source != nullptr ? source : &CRandom; }

// A draw of 0 gives 0.125 s and 0xFFF gives about 0.25 s; higher bits are masked off. The spread
// keeps actors that start together from polling in step.
float EnvSoundActor::NextCheckInterval() {
  return static_cast<float>(g_random() & 0xFFFu) * 0.00024420026f * 0.125f + 0.125f;
}

Actor* EnvSoundActor::Create() { return new EnvSoundActor(); }

EnvSoundActor::EnvSoundActor() {
  ResetPlayParam(playParam);
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.states[kStatePlay] = &StatePlay;
  states.ChangeState(kStateWait);
}

EnvSoundActor::~EnvSoundActor() { StopVoice(kMuteFade); }

void EnvSoundActor::ResetPlayParam(audio::PlayParam& param) {
  param = audio::PlayParam();
  param.loopMode = audio::PlayParam::kLoopWhole;
  param.spatial.enabled = 1;
  param.spatial.nearDistance = kDefaultRadius;
}

// The id is dropped even when the audio engine is already gone, so a stale voice is not stopped
// twice. The state is not touched; callers in the play state change it themselves.
void EnvSoundActor::StopVoice(float fade) {
  if (voice == audio::kNoPlayId) return;
  if (audio::Audio* audio = audio::Audio::GetInstance()) audio->StopSe(SelectPlay(voice), 1, fade);
  voice = audio::kNoPlayId;
}

bool EnvSoundActor::Load(const JSON& object, SceneDataStream* stream) {
  const bool loaded = Actor::Load(object, stream);
  // Relative line points are multiplied by the local matrix further down, so the transform is
  // refreshed first.
  RefreshTransform();
  // Several reads below use the current field as their fallback. The reset makes those fallbacks
  // the defaults, not values from an earlier load.
  ResetPlayParam(playParam);
  soundMode = std::clamp(JSON::GetInt(object, "sound_mode", 0), kModePoint, kModeCylinder);
  const char* name = FindSceneString(object, "file_name");
  // The name becomes part of a file path.
  fileName = name != nullptr && CheckDataPath(name) ? name : "";
  playParam.baseDirId = JSON::GetInt(object, "base_dir_id", -1);
  outputVoiceId = JSON::GetInt(object, "output_voice_id", -1);
  playParam.volume = JSON::GetFloat(object, "volume", playParam.volume);
  playParam.pitch = JSON::GetFloat(object, "pitch_ratio", playParam.pitch);
  playParam.startPosition = JSON::GetInt(object, "start_sample", playParam.startPosition);
  fadeTime = JSON::GetFloat(object, "fade_time", 1.0f);
  playParam.spatial.nearDistance = JSON::GetFloat(object, "radius", kDefaultRadius);
  playParam.spatial.farDistance = JSON::GetFloat(object, "range", 50.0f);
  autoStop = JSON::GetBool(object, "auto_stop", true);
  is2D = JSON::GetBool(object, "2d", false);
  playParam.spatial.noPan = JSON::GetBool(object, "no_direction", playParam.spatial.noPan != 0) ? 1 : 0;
  playParam.spatial.useNear = JSON::GetBool(object, "no_attenuation", playParam.spatial.useNear != 0) ? 1 : 0;
  mute = JSON::GetBool(object, "mute", false);

  JSON vertices;
  if (soundMode != kModeLine || !FindSceneMember(object, "line_vertices", kJSONTypeArray, &vertices)) return loaded;
  // A missing revision counts as relative.
  const int32_t revision = JSON::GetInt(object, "line_revision", kLineRelative);
  line.points.Clear();
  const uint32_t count = vertices.impl->GetCount(vertices);
  if (count == 0) return loaded;
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = vertices.impl->GetElement(vertices, i);
    Vector3 point(JSON::GetFloat(element, "x", 0.0f), JSON::GetFloat(element, "y", 0.0f),
                  JSON::GetFloat(element, "z", 0.0f));
    // With a local translation of (10, 0, 0) and no rotation, a stored (-5, 0, 0) becomes (5, 0,
    // 0). Save writes the parent-space revision, so the points are not transformed again on the
    // next load.
    if (revision == kLineRelative) point = (transform_.localMatrix * vmath::Point3(point)).GetXYZ();
    line.points.PushBack(point);
  }
  line.UpdateWorldPoints(ChildSceneMatrix(GetScene()));
  return loaded;
}

bool EnvSoundActor::Save(JSONImpl& writer) {
  const bool saved = Actor::Save(writer);
  // The codes are OR-ed together, so later fields are still written after a failure and any
  // non-zero code makes the result false.
  int32_t failed = writer.WriteInt("sound_mode", soundMode);
  failed |= writer.WriteString("file_name", fileName.CStr());
  failed |= writer.WriteInt("base_dir_id", playParam.baseDirId);
  failed |= writer.WriteInt("output_voice_id", outputVoiceId);
  failed |= writer.WriteFloat("volume", playParam.volume);
  failed |= writer.WriteFloat("pitch_ratio", playParam.pitch);
  failed |= writer.WriteInt("start_sample", playParam.startPosition);
  failed |= writer.WriteFloat("fade_time", fadeTime);
  failed |= writer.WriteFloat("radius", playParam.spatial.nearDistance);
  failed |= writer.WriteFloat("range", playParam.spatial.farDistance);
  failed |= writer.WriteBool("auto_stop", autoStop);
  failed |= writer.WriteBool("2d", is2D);
  failed |= writer.WriteBool("no_direction", playParam.spatial.noPan != 0);
  failed |= writer.WriteBool("no_attenuation", playParam.spatial.useNear != 0);
  failed |= writer.WriteBool("mute", mute);
  if (soundMode == kModeLine || !line.IsDefaultLine(transform_.worldMatrix.GetTranslation())) {
    failed |= writer.WriteInt("line_revision", kLineParentSpace);
    failed |= writer.BeginArray("line_vertices");
    for (const Vector3& point : line.points) {
      failed |= writer.BeginObject(nullptr);
      failed |= writer.WriteFloat("x", point.x);
      failed |= writer.WriteFloat("y", point.y);
      failed |= writer.WriteFloat("z", point.z);
      failed |= writer.EndObject();
    }
    failed |= writer.EndArray();
  }
  return saved && failed == 0;
}

// The state runs before the countdown, so a timer it sets loses this frame's dt at once: 3.0 s at
// a dt of 0.016 leaves 2.984. A timer may end slightly below zero, which is why the states test
// for greater than zero.
void EnvSoundActor::Update(float dt) {
  Actor::Update(dt);
  states.Update(dt);
  if (retryTimer > 0.0f) retryTimer -= dt;
  if (checkTimer > 0.0f) checkTimer -= dt;
}

void EnvSoundActor::StateWait(EnvSoundActor* actor, float) {
  if (actor->mute || actor->suppressed || actor->retryTimer > 0.0f || actor->checkTimer > 0.0f) return;
  // Without autoStop the distance does not matter and the sound starts wherever the listener is.
  if (actor->autoStop && !actor->IsListenerInRange(kStartMargin)) {
    actor->checkTimer = NextCheckInterval();
    return;
  }
  // Cleared before each start, so that the retry delay chosen in StatePlay reflects this voice and
  // not the one before.
  actor->seenPlaying = false;
  actor->voice = actor->StartSound();
  if (actor->voice == audio::kNoPlayId) {
    actor->retryTimer = kRetryAfterFailure;
  } else {
    actor->states.ChangeState(kStatePlay);
  }
  actor->checkTimer = NextCheckInterval();
}

void EnvSoundActor::StatePlay(EnvSoundActor* actor, float) {
  // Tested before the timer, so muting takes effect on the next update instead of at the next
  // poll.
  if (actor->mute || actor->suppressed) {
    actor->StopVoice(kMuteFade);
    actor->states.ChangeState(kStateWait);
    return;
  }
  if (actor->checkTimer > 0.0f) return;
  audio::Audio* audio = audio::Audio::GetInstance();
  const audio::AudioImpl* impl = audio != nullptr ? audio->GetImpl() : nullptr;
  audio::SeStatus status;
  // A failed query is taken as the voice having ended or never having started.
  if (actor->voice != audio::kNoPlayId && impl != nullptr && impl->QuerySe(actor->voice, &status)) {
    if (status.loading == 0) actor->seenPlaying = true;
    // The wider margin stops the sound from flickering at the border: with a range of 50 it starts
    // below 54 and is kept until 58, and between the two the current state holds.
    if (!actor->autoStop || actor->IsListenerInRange(kStopMargin)) {
      actor->checkTimer = NextCheckInterval();
      return;
    }
    // No retry delay is set on this path, so the sound can return as soon as a poll finds the
    // listener near again.
    actor->StopVoice(0.0f);
  } else {
    actor->voice = audio::kNoPlayId;
    // A voice that was seen loaded is repeated after 1 s; one that never got that far waits 3 s,
    // as after a failed start.
    actor->retryTimer = actor->seenPlaying ? kRetryAfterEnd : kRetryAfterFailure;
  }
  actor->states.ChangeState(kStateWait);
  actor->checkTimer = NextCheckInterval();
}

// The new id is returned, not stored; the caller has to put it in `voice`, or the sound cannot be
// stopped later.
audio::PlayId EnvSoundActor::StartSound() {
  StopVoice(0.0f);
  audio::Audio* audio = audio::Audio::GetInstance();
  if (audio == nullptr || fileName.IsEmpty() || playParam.baseDirId == -1 || outputVoiceId == -1 ||
      audio->GetImpl() == nullptr || !audio->GetConfiguration().playSeCallback) {
    return audio::kNoPlayId;
  }
  audio::PlaySeCallbackParam param;
  param.requester = 2;
  param.bus = static_cast<uint32_t>(outputVoiceId);
  param.play = playParam;
  // The name, like the line points below, is a pointer into this actor's own storage.
  param.play.name = fileName.CStr();
  audio::Audio3dParam& spatial = param.play.spatial;
  const vmath::Matrix4& world = transform_.worldMatrix;
  if (PlaysFlat()) {
    spatial.enabled = 0;
  } else {
    spatial.enabled = 1;
    spatial.mode = soundMode;
    if (soundMode == kModeLine && line.points.GetCount() >= 2) {
      const Array<Vector3>& points = line.worldPoints.IsEmpty() ? line.points : line.worldPoints;
      spatial.points = points.GetData();
      spatial.pointCount = static_cast<uint32_t>(points.GetCount());
    } else {
      spatial.position = world.GetTranslation();
      // The matrix columns carry rotation and scale together, so the axes give the volume's size
      // as well as its direction.
      if (soundMode == kModeBox || soundMode == kModeCylinder) {
        for (int i = 0; i < 3; ++i) spatial.axes[i] = world.col[i].GetXYZ();
      }
    }
  }
  // With a fade the voice begins at -120 dB and is raised to its volume over fadeTime once it has
  // an id. Without one it begins at full volume.
  param.play.volume = fadeTime > 0.0f ? kStartVolume : playParam.volume;
  const audio::PlayId played = audio->GetConfiguration().playSeCallback(param);
  if (played != audio::kNoPlayId && fadeTime > 0.0f) audio->SetSeVolume(SelectPlay(played), playParam.volume, fadeTime);
  return played;
}

bool EnvSoundActor::IsListenerInRange(float margin) const {
  if (PlaysFlat()) return true;
  const audio::Audio* audio = audio::Audio::GetInstance();
  const audio::AudioImpl* impl = audio != nullptr ? audio->GetImpl() : nullptr;
  Vector3 listener;
  if (impl == nullptr || !impl->GetListenerPosition(&listener)) return false;
  const float reach = margin + playParam.spatial.farDistance;
  // Lines are tested against their bounding sphere, not the nearest segment. With a radius of 5, a
  // range of 50 and a margin of 4, the listener is in range at less than 59 from the centre.
  if (soundMode == kModeLine) return reach > vmath::Length(listener - line.centre) - line.radius;
  const vmath::Matrix4& world = transform_.worldMatrix;
  const Vector3 position = world.GetTranslation();
  Vector3 closest = position;
  if (soundMode == kModeBox || soundMode == kModeCylinder) {
    const Matrix3 axes = world.GetUpper3x3();
    // A volume flattened by a zero scale has no inside: it is taken as its centre.
    if (std::fabs(vmath::Determinant(axes)) > 0.0f) {
      // In local space the volume spans -0.5 to 0.5, so clamping there finds the closest point.
      // For an unrotated box at the origin scaled by 10 in x, a listener at (20, 0, 0) becomes x =
      // 2, is clamped to 0.5 and maps back to 5, a distance of 15.
      Vector3 local = vmath::Inverse(axes) * (listener - position);
      local.y = std::clamp(local.y, -0.5f, 0.5f);
      if (soundMode == kModeBox) {
        local.x = std::clamp(local.x, -0.5f, 0.5f);
        local.z = std::clamp(local.z, -0.5f, 0.5f);
      } else {
        // The cylinder's axis is local y, and its cross-section is limited by radius: x = 3, z = 4
        // lies 5 across and is scaled to 0.3 and 0.4.
        const float across = std::sqrt(local.x * local.x + local.z * local.z);
        if (across > 0.5f) {
          local.x *= 0.5f / across;
          local.z *= 0.5f / across;
        }
      }
      closest = position + axes * local;
    }
  }
  return reach * reach > vmath::LengthSqr(listener - closest);
}

void EnvSoundActor::StopIfSuppressed() {
  if (!(mute || suppressed) || states.GetCurrentState() != kStatePlay) return;
  StopVoice(kMuteFade);
  states.ChangeState(kStateWait);
}

void EnvSoundActor::OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) {
  Actor::OnVisibilityChanged(oldFlags, newFlags);
  suppressed = (newFlags & kActorUpdate) == 0 || (newFlags & kActorNoUpdate) != 0;
  // An actor that is no longer updated does not reach StatePlay, so the voice has to be stopped
  // here.
  StopIfSuppressed();
}

}  // namespace vrx
