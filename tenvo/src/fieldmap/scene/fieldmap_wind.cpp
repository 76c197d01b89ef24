#include "fieldmap/scene/fieldmap_wind.h"

#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

constexpr float kWindTwoPi = 6.28318530718f;
constexpr float kSwirlTurn = 0.785398163f;
// Where the gusts calm the phases still creep on at this share of their speed.
constexpr float kCalmFloor = 0.1f;
constexpr float kRenderWeightScale = 0.2f;
constexpr float kRenderPhaseScale = 80.0f;
// Samples are per frame at 60 frames a second.
constexpr float kFrameRate = 60.0f;

float Wrap(float x) { return std::fmod(x, kWindTwoPi); }

float Calm(float phase) { return std::max(std::fabs(std::sin(Wrap(phase * 0.1f))), kCalmFloor); }

// The gust pattern both kinds of wind share: the first wave over `q` moved along `u` by `a`,
// softened towards a second wave moved by `h`, at the gust strength.
struct Gust {
  float first;   // the first wave's length L
  float factor;  // F
};

Gust GustAt(const vmath::Vector3& q, const vmath::Vector3& u, float a, float h, float strength) {
  const float length = vmath::Length(q * 3.0f - u * a);
  const float wave = 0.5f * std::sin(Wrap(length)) + 0.5f;
  float factor = 1.0f - wave * wave;
  const float j = vmath::Length(q - u * h) * (0.5f * strength + 1.25f);
  const float m = 0.5f * (std::sin(Wrap(4.0f * j)) + 1.0f);
  const float n = std::sin(Wrap(5.0f * j)) + 1.0f;
  factor += ((0.25f * n + m * m) * (2.0f / 3.0f) - factor) * (0.25f * strength + 0.25f);
  return {length, factor};
}

vmath::Vector3 SourceDirection(const WindSource& source, const vmath::Vector3& d, float r) {
  const vmath::Vector3 none(0.0f, 0.0f, 0.0f);
  if (!(r > 0.0f)) return none;
  switch (source.mode) {
    case WindSource::kModePush:
      return d / r;
    case WindSource::kModeSwirlLeft:
    case WindSource::kModeSwirlRight: {
      if (!(std::sqrt(d.x * d.x + d.z * d.z) > 0.0f)) return none;
      const float turn = source.mode == WindSource::kModeSwirlLeft ? -kSwirlTurn : kSwirlTurn;
      const float theta = std::atan2(d.x, d.z) + turn;
      return vmath::Vector3(std::sin(theta), 0.0f, std::cos(theta));
    }
    default:
      return d;
  }
}

// A stage's clock over `duration` seconds towards 1; a stage of no time starts at its end.
vrx::Tween<float> StageClock(float duration) {
  vrx::Tween<float> clock;
  clock.start = clock.current = duration <= 0.0f ? 1.0f : 0.0f;
  clock.target = 1.0f;
  clock.duration = duration;
  return clock;
}

// The fade-out from `from` to 0 over the duration its clock holds, starting now.
void BeginFadeOut(WindSource& source, float from) {
  source.stage = WindSource::kStageFadeOut;
  source.fadeOut.start = source.fadeOut.current = from;
  source.fadeOut.target = 0.0f;
  source.fadeOut.elapsed = 0.0f;
  source.fadeOut.easing = vrx::kEasingLinear;
}

// Steps the source's stage by dt; a stage whose time is used up hands over to the next in the
// same step, which is stepped by the same dt. False once its fade-out has ended.
bool StepFade(WindSource& source, float dt) {
  if (source.stage == WindSource::kStageFadeIn) {
    source.fadeIn.Update(dt);
    // Any fade-in time of 0 or less gives the full weight, as the clock starting at its end says.
    const float duration = source.fadeIn.duration;
    source.weight = duration > 0.0f ? source.fadeIn.elapsed / duration : 1.0f;
    if (!source.fadeIn.IsFinished()) return true;
    source.stage = WindSource::kStageFull;
  }
  if (source.stage == WindSource::kStageFull) {
    source.hold.Update(dt);
    if (!source.hold.IsFinished()) return true;
    BeginFadeOut(source, source.fadeOut.duration > 0.0f ? source.weight : 0.0f);
  }
  source.fadeOut.Update(dt);
  source.weight = source.fadeOut.current;
  return !source.fadeOut.IsFinished();
}

}  // namespace

const Environment* WindManager::GetEnvironment() const {
  return scene_ != nullptr ? scene_->GetEnvironmentInForce() : nullptr;
}

bool WindManager::AddSource(const WindSource& source) {
  // Samples divide by the radius.
  if (!(source.radius > 0.0f)) {
    VRX_LOG(3, "WindManager::AddSource: radius %f is not above 0", static_cast<double>(source.radius));
    return false;
  }
  WindSource added = source;
  added.phase = 0.0f;
  added.weight = 0.0f;
  added.stage = WindSource::kStageFadeIn;
  added.fadeIn = StageClock(added.fadeInTime);
  added.hold = StageClock(added.fullTime);
  added.fadeOut = vrx::Tween<float>{};
  added.fadeOut.duration = added.fadeOutTime;
  added.renderData[0] = added.position.x;
  added.renderData[1] = added.position.y;
  added.renderData[2] = added.position.z;
  added.renderData[3] = added.radius;
  added.renderData[4] = 0.0f;
  added.renderData[5] = 0.0f;
  const uint64_t count = sources_.GetCount();
  return sources_.PushBack(added) != count;
}

void WindManager::RemoveSource(int32_t key, float time) {
  for (uint64_t i = sources_.GetCount(); i-- > 0;) {
    WindSource& source = sources_[i];
    if (source.key != key) continue;
    if (time <= 0.0f) {
      sources_.Erase(&source);
    } else {
      source.fadeOut.duration = std::min(time, source.fadeOutTime);
      BeginFadeOut(source, source.weight);
    }
  }
}

float WindManager::AdvancePhase(float value, float dt) const {
  const Environment* environment = GetEnvironment();
  if (environment == nullptr) return 0.0f;
  return value + dt * environment->windWaveSpeed * Calm(value);
}

void WindManager::Update(float dt) {
  time += dt;
  phase = AdvancePhase(phase, dt);
  for (uint64_t i = 0; i < sources_.GetCount();) {
    WindSource& source = sources_[i];
    source.phase += dt * source.waveSpeed * source.weight * Calm(source.phase);
    if ((source.flags & WindSource::kFlagFollow) != 0 && source.chara != nullptr) {
      const vrx::Transform* transform = source.chara->GetTransform();
      source.position = transform->position + vrx::math::RotateByQuaternion(transform->rotation, source.offset);
    }
    source.renderData[0] = source.position.x;
    source.renderData[1] = source.position.y;
    source.renderData[2] = source.position.z;
    source.renderData[3] = source.radius;
    // The weight before this frame's fade step.
    source.renderData[4] = source.weight * kRenderWeightScale;
    source.renderData[5] = kRenderPhaseScale * source.phase * source.waveSpeed;
    if (StepFade(source, dt)) {
      ++i;
    } else {
      sources_.Erase(&source);
    }
  }
}

vmath::Vector3 WindManager::Sample(float dt, const vmath::Vector3& position, float phaseA, float phaseB,
                                   int32_t key) const {
  vmath::Vector3 sum(0.0f, 0.0f, 0.0f);
  for (const WindSource& source : sources_) {
    if ((source.flags & WindSource::kFlagOwnKeyOnly) != 0 && source.key != key) continue;
    const vmath::Vector3 d = position - source.position;
    const float r = vmath::Length(d);
    // Nothing reaches past the radius, whatever the falloff's exponent.
    if (!(r < source.radius)) continue;
    const float reach = std::pow(1.0f - r / source.radius, source.power) * source.weight;
    if (!(reach > 0.0f)) continue;
    const vmath::Vector3 u = SourceDirection(source, d, r);
    const vmath::Vector3 q = position * source.waveScale;
    const float h = source.waveSpeed * time * (source.strength + 0.5f) + phaseB;
    const Gust gust = GustAt(q, u, phaseA + source.phase + phaseB, h, source.strength);
    const float up = std::max(std::sin(Wrap(1.5f * gust.factor)), 0.0f);
    const float g = source.strength * gust.factor;
    sum += vmath::Vector3(g * u.x * reach, up * source.lift * g * reach, g * u.z * reach);
  }
  return (sum + EnvironmentWind(phaseA, phaseB, &position)) * (dt * kFrameRate);
}

vmath::Vector3 WindManager::EnvironmentWind(float phaseA, float phaseB, const vmath::Vector3* position) const {
  const Environment* environment = GetEnvironment();
  if (environment == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 at = position != nullptr ? *position : vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3& u = environment->windDirection;
  const float force = environment->windForce;
  const float h = environment->windWaveSpeed * time * (force + 0.5f) + phaseB;
  const Gust gust = GustAt(at * environment->windWaveFrequency, u, phaseA + phaseB, h, force);
  // The steady wind lifts with the first wave, the sources with the softened one.
  const float up = std::max(std::sin(Wrap(1.5f * gust.first)), 0.0f);
  const float g = gust.factor * force;
  return vmath::Vector3(u.x * g, up * g, u.z * g);
}

void WindManager::Clear() {
  sources_.RemoveAll();
  time = 0.0f;
}

void WindManager::ForgetChara(const chara::Actor* chara) {
  for (WindSource& source : sources_) {
    if (source.chara == chara) source.chara = nullptr;
  }
}

}  // namespace tenvo::fieldmap
