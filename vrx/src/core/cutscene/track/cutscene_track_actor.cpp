/*
 * Moves one character along its curves and fires functions on it at their keys. Bind obtains the
 * actor through the player's callback and Unbind hands it back; in between, Update sends one
 * transform per call. The state step comes first, as its flags decide whether the actor turns to
 * face its travel, then position, rotation and scale, and last the function step. Facing, blend
 * and the last fired indices carry over between updates until Reset sets them back.
 */
#include "core/cutscene/track/cutscene_track_actor.h"

#include <cmath>
#include <new>

#include "core/cutscene/cutscene_player.h"
#include "core/cutscene/cutscene_player_callback.h"
#include "core/debug/debug_print.h"

namespace vrx::cutscene::track {
namespace {

// The order must match the curve indices passed to GetCurve, such as kPosition and kFunction.
constexpr Track::CurveInfo kActorCurves[] = {
    {"position", AnimationCurve::kAttrTranslation}, {"rotation", AnimationCurve::kAttrRotation},
    {"scale", AnimationCurve::kAttrScale},          {"function", 12},
    {"state", 12},
};

// How far ahead the direction of travel is sampled: one frame of 1/30 s.
constexpr float kLookAhead = 0.033333335f;
// The facing blend moves this much per update while the player plays.
constexpr float kBlendStep = 0.16666667f;

bool HasKeys(const AnimationCurve* curve) { return curve != nullptr && !curve->Keys.IsEmpty(); }

}  // namespace

sequence::Track* Actor::Create() { return new (std::nothrow) Actor; }

Actor::Actor() { AddCurves(kActorCurves, sizeof(kActorCurves) / sizeof(kActorCurves[0])); }

// After the player's Stop this does nothing, because Unbind has already cleared actor_.
Actor::~Actor() { Actor::Unbind(); }

bool Actor::Load(const JSON& node) {
  cutscene::Track::Load(node);
  chrid = JSON::GetInt(node, "chrid", 0);
  if (node.impl == nullptr) return true;
  const JSON list = node.impl->Find(node, "FuncInfo");
  if (list.IsValid() && list.impl->GetType(list) == kJSONTypeArray) {
    const uint32_t count = list.impl->GetCount(list);
    if (functions.Resize(count)) {
      for (uint32_t i = 0; i < count; ++i) {
        const JSON element = list.impl->GetElement(list, i);
        const char* text = sequence::FindJSONString(element, "name");
        functions[i].name = text != nullptr ? text : "";
        functions[i].call_mode = JSON::GetInt(element, "call_mode", 0);
      }
    } else {
      VRX_LOG(3, "actor track: no memory for %u functions", count);
      functions.Clear();
    }
  }
  LoadStates(node, &states);
  return true;
}

bool Actor::Save(JSONImpl& writer) const {
  cutscene::Track::Save(writer);
  writer.WriteInt("chrid", chrid);
  writer.BeginArray("FuncInfo");
  for (const FuncInfo& function : functions) {
    writer.BeginObject(nullptr);
    writer.WriteString("name", function.name.CStr());
    writer.WriteInt("call_mode", function.call_mode);
    writer.EndObject();
  }
  writer.EndArray();
  SaveStates(writer, states);
  return true;
}

bool Actor::CollectFunctions(Array<const FuncInfo*>* out) const {
  // Reserving the full count first keeps the list from ending up partly filled.
  if (!out->Reserve(functions.GetCount())) return false;
  for (const FuncInfo& function : functions) out->Add(&function);
  return true;
}

void Actor::Bind() {
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (callback == nullptr) return;
  bool created = false;
  void* found = callback->FindActor(chrid, "", &created);
  if (found == nullptr) return;
  for (cutscene::Track* other : player->GetTracks()) {
    const auto* actorTrack = dynamic_cast<const Actor*>(other);
    if (actorTrack != nullptr && actorTrack != this && actorTrack->actor_ == found) {
      // The first track owns the actor; this one stays unbound so that nothing is undone twice.
      VRX_LOG(2, "一つのアクターに複数のアクタートラックが紐付けられています");
      return;
    }
  }
  actor_ = found;
  created_ = created;
  // The list holds addresses inside `functions`, so that array must not be resized while the
  // receiver may still use them.
  Array<const FuncInfo*> list;
  CollectFunctions(&list);
  callback->OnActorBound(actor_, list);
}

void Actor::Unbind() {
  if (actor_ == nullptr) return;
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (callback != nullptr) {
    Array<const FuncInfo*> list;
    CollectFunctions(&list);
    // The notice goes out before the release, while the actor still exists. An actor that was
    // found rather than made for this track is not released.
    callback->OnActorUnbound(actor_, list);
    if (created_) callback->ReleaseActor(actor_);
  }
  actor_ = nullptr;
  created_ = false;
}

void Actor::Reset() {
  facing = vmath::Quat::Identity();
  blend = 0.0f;
  flags = kFlagFaceTravel;
  // With -1, entry 0 can fire; a start value of 0 would look to KeyedStep as if it had already
  // fired.
  lastFunction = -1;
  lastState = -1;
  moving = false;
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (actor_ != nullptr && callback != nullptr) callback->ResetActor(actor_);
}

void Actor::Update(float time) {
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  if (actor_ == nullptr || callback == nullptr) return;
  const int32_t state = KeyedStep(GetCurve(kState), time, states.GetCount(), lastState);
  if (state >= 0) {
    lastState = state;
    flags = states[static_cast<uint64_t>(state)];
  }

  vmath::Vector3 position(0.0f);
  vmath::Vector3 scale(1.0f);
  const AnimationCurve* positionCurve = GetCurve(kPosition);
  if (HasKeys(positionCurve)) {
    position = EvaluateVector(positionCurve, time);
    if ((flags & kFlagFaceTravel) != 0) {
      const vmath::Vector3 ahead = EvaluateVector(positionCurve, time + kLookAhead);
      const float dx = ahead.x - position.x;
      const float dz = ahead.z - position.z;
      const float length = std::sqrt(dx * dx + dz * dz);
      // An actor standing still has no direction of travel, so `facing` keeps the last one.
      moving = length > 0.0f;
      if (moving) {
        const float ux = dx / length;
        const float c = dz / length;
        if (c > -1.0f) {
          // This is a turn about y that brings +z onto (ux, 0, c), built from half-angle formulas:
          // r / 2 is the cosine and ux / r the sine of half the angle. Travel along +x gives ux =
          // 1, c = 0, r = 1.414 and the quaternion (0, 0.707, 0, 0.707), a quarter turn.
          const float r = std::sqrt(2.0f * (1.0f + c));
          facing = vmath::Quat(0.0f, ux / r, 0.0f, r / 2.0f);
        } else {
          // For travel along -z, r would be 0 and could not divide, so the half turn is written
          // out.
          facing = vmath::Quat(0.0f, 1.0f, 0.0f, 0.0f);
        }
      }
    }
  }

  vmath::Quat base = facing;
  const AnimationCurve* rotationCurve = GetCurve(kRotation);
  if (HasKeys(rotationCurve)) {
    float value[4];
    EvaluateCurve(rotationCurve, time, value);
    base = vmath::Quat(value[0], value[1], value[2], value[3]);
  }
  // While playing, the blend needs six updates to go from 0 to 1, however long they are; otherwise
  // it gets there in one.
  const float step = player->IsPlaying() ? kBlendStep : 1.0f;
  blend = moving ? std::fmin(blend + step, 1.0f) : std::fmax(blend - step, 0.0f);
  // A blend of 0 gives the keyed rotation and 1 the travel direction; without rotation keys the
  // two are the same.
  vmath::Quat rotation = vmath::Slerp(blend, base, facing);
  const float length = vmath::Length(rotation);
  if (length > 0.0f) rotation = rotation * (1.0f / length);

  const AnimationCurve* scaleCurve = GetCurve(kScale);
  if (HasKeys(scaleCurve)) scale = EvaluateVector(scaleCurve, time);
  callback->SetActorTransform(actor_, &position, &rotation, &scale);

  const AnimationCurve* functionCurve = GetCurve(kFunction);
  if (!HasKeys(functionCurve)) return;
  const int32_t index = KeyedStep(functionCurve, time, functions.GetCount(), lastFunction);
  if (index < 0) return;
  // This is recorded before the mode is looked at, so an entry whose mode is neither 0 nor 1 is
  // passed over once and not tried again on the next update.
  lastFunction = index;
  const FuncInfo* function = &functions[static_cast<uint64_t>(index)];
  if (function->call_mode == 0) {
    callback->CallActorFunction(actor_, function, index);
  } else if (function->call_mode == 1) {
    callback->CallActorFunctionAlt(actor_, function, index);
  }
}

}  // namespace vrx::cutscene::track
