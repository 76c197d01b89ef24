/*
 * Update turns the last frame's movement into a speed, which drives the jitter's target and period
 * and the eased weight of the record. Submit lists that record and steps its request through the
 * read-back ring, where an answer replaces the contact bits.
 */
#include "chara/motion/chara_interaction_sphere.h"

#include <algorithm>

#include "chara/actor/chara_actor.h"
#include "core/math/vrx_random.h"
#include "datatable/chara/datatable_battle.h"

namespace tenvo::chara {
namespace {

// At this speed and above the jitter is widest and quickest.
constexpr float kFullJitterSpeed = 6.0f;
constexpr float kJitterAmplitude = 0.3f;
constexpr float kJitterPeriod = 0.2f;
constexpr float kJitterPeriodSpan = 0.1f;
// The weight rests at 0.1 and reaches 0.3 from this speed on.
constexpr float kFullWeightSpeed = 3.0f;
constexpr float kWeightRest = 0.1f;
constexpr float kWeightSpan = 0.20000002f;
constexpr float kWeightEase = 0.1f;

// Maps a draw from 0..1 to -amplitude..amplitude: 0.75 with 0.3 gives 0.15.
float Centred(float r, float amplitude) { return (2.0f * r - 1.0f) * amplitude; }

}  // namespace

void InteractionSphere::Update(float dt) {
  const vrx::Transform& transform = *owner->GetTransform();
  // A frame time of 0 counts as standing still, which also avoids the division.
  const float speed = dt > 0.0f ? vmath::Length(transform.position - transform.previousPosition) / dt : 0.0f;
  if (jitter.IsFinished()) {
    // At speed 3, c is 0.5, the amplitude 0.15 and the period 0.15.
    const float c = std::min(speed / kFullJitterSpeed, 1.0f);
    const float amplitude = kJitterAmplitude * c;
    const float period = kJitterPeriod - kJitterPeriodSpan * c;
    // Drawn z first, then y, then x.
    const float rz = vrx::HashRandom();
    const float ry = vrx::HashRandom();
    const float rx = vrx::HashRandom();
    const vmath::Vector3 target(Centred(rx, amplitude), Centred(ry, amplitude), Centred(rz, amplitude));
    if (period <= 0.0f) jitter.current = target;
    jitter.Start(target, period, vrx::kEasingCosineInOut);
  }
  jitter.Update(dt);
  const datatable::StatusParam* status = owner->statusParam;
  const float lift = status != nullptr ? status->centerHeight : 0.0f;
  record.centre = transform.position + jitter.current + vmath::Vector3(0.0f, lift, 0.0f);
  float radius = 0.0f;
  if (status != nullptr) radius = (status->mapRadius > 0.0f ? status->mapRadius : status->radius) * transform.scale.x;
  record.radius = radius;
  // At speed 1.5 the wanted weight is 0.5 * 0.2 + 0.1 = 0.2; each call closes a tenth of the gap,
  // whatever dt is.
  const float wanted = std::min(speed / kFullWeightSpeed, 1.0f) * kWeightSpan + kWeightRest;
  record.weight += (wanted - record.weight) * kWeightEase;
}

void InteractionSphere::Submit(InteractionSphereFeedback& feedback) {
  if (SphereReadbackRing* ring = feedback.ring) {
    // The place this record is about to take in the list, so it has to be read before PushBack.
    const auto index = static_cast<uint32_t>(std::min<uint64_t>(feedback.spheres.GetCount(), 0xFFFFu));
    bool ask = true;
    if (requestId == kNoRequest) {
      requestId = ring->Request(index);
      ask = false;
    } else {
      uint32_t bits = 0;
      const SphereReadbackRing::Reply reply = ring->Answer(requestId, &bits);
      if (reply == SphereReadbackRing::Reply::kAnswered) contactBits = bits;
      // Any reply but a pending one leads to a new request; the old bits stay until an answer
      // arrives.
      if (reply == SphereReadbackRing::Reply::kPending) ask = false;
    }
    if (ask) requestId = ring->Request(index);
  }
  feedback.spheres.PushBack(&record);
}

}  // namespace tenvo::chara
