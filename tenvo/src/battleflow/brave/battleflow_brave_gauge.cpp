// The brave gauge: its ring, blocks, number and the block effects over the common effects.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "battleflow/brave/battleflow_brave_attack.h"
#include "chara/model/chara_effect_controller.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::battle {
namespace {

// One full turn in radians, the base of the ring, block and effect angles below.
constexpr float kGaugeTurn = 2.0f * std::numbers::pi_v<float>;
constexpr uint32_t kGaugePlaceFlags = 64;
constexpr int32_t kGaugeEasing = 2;

// The cast is unchecked, so the name must belong to an item of type T. A null root or a missing
// name gives null, which the gauge's methods test before use.
template <typename T>
T* GaugeFind(vrx::ui::Item* root, const char* name) {
  return root != nullptr ? static_cast<T*>(root->Find(name, vrx::ui::kFindWholeTree, false)) : nullptr;
}

// Writes the angle at once to both the tween and the animation value, so the two agree and no
// easing is left running towards an older angle.
void GaugeSetAngle(vrx::ui::Circle* circle, float angle) {
  if (circle == nullptr) return;
  const float value[4] = {angle, 0.0f, 0.0f, 0.0f};
  circle->endAngle.Set(angle);
  circle->SetAnimationValue(vrx::ui::kTargetCircleEndAngle, value);
}

}  // namespace

// With null `points` the gauge counts in its own storage; otherwise it shares the caller's
// integer, which must outlive it. Taking the present value as seen means nothing is drawn until
// Refresh or a later change.
BraveGauge::BraveGauge(vrx::ui::Layout* gaugeLayout, vrx::ui::Item* gaugeRoot, int32_t base, int32_t* points,
                       BraveGaugeEffects* effects)
    : layout(gaugeLayout), effectBase(base), root(gaugeRoot), points_(points != nullptr ? points : &ownPoints_),
      effects_(effects) {
  ring = GaugeFind<vrx::ui::Circle>(root, "gauge");
  blocks = GaugeFind<vrx::ui::Circle>(root, "gauge_block");
  number = GaugeFind<vrx::ui::Number>(root, "num");
  gear = GaugeFind<vrx::ui::Item>(root, "gear");
  seenPoints_ = *points_;
}

// 500 points make a full turn, so 250 points give half a turn (pi).
float BraveGauge::RingAngle(int32_t points) { return static_cast<float>(points) * kGaugeTurn / 500.0f; }

float BraveGauge::BlockAngle(int32_t points) {
  // The integer division drops a partly filled block, so this angle moves in whole-block steps
  // while the ring moves with each point.
  return static_cast<float>(points / kPointsPerBlock) * kGaugeTurn / static_cast<float>(kBlockCount);
}

void BraveGauge::SetPoints(int32_t value) {
  *points_ = std::clamp(value, 0, BraveAttack::kMaxPoints);
  animating = true;
}

// Shows the present value at once, without easing or block effects. Recording the blocks and
// points keeps the next Update from treating this value as a change.
void BraveGauge::Refresh() {
  const int32_t points = GetPoints();
  GaugeSetAngle(ring, RingAngle(points));
  GaugeSetAngle(blocks, BlockAngle(points));
  if (number != nullptr) number->SetValue(points / kPointsPerBlock);
  shownBlocks = points / kPointsPerBlock;
  seenPoints_ = points;
}

// Blocks count from 1 and both ends are included. After a loss `fromBlock` is above `toBlock`, so
// the loop plays nothing.
void BraveGauge::PlayBlockEffects(int32_t fromBlock, int32_t toBlock) {
  if (effects_ == nullptr || effects_->IsFadeOpaque()) return;
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  if (gear != nullptr && layout != nullptr && layout->width > 0 && layout->height > 0) {
    const vmath::Vector3 at = gear->translation.current;
    // Turns layout pixels into a centred range of -1 to 1, with x widened by the aspect and y
    // flipped to point up. In a 1920x1080 layout, y = 270 becomes 0.5 and x = 960 becomes 0.
    position.x = effects_->GetAspect() * ((at.x / static_cast<float>(layout->width)) - 0.5f) * 2.0f;
    position.y = -((at.y / static_cast<float>(layout->height)) - 0.5f) * 2.0f;
  }
  for (int32_t block = fromBlock; block <= toBlock; ++block) {
    // Each block has its own slot: with a base of 105, block 3 plays in slot 107.
    const int32_t slot = effectBase + block - 1;
    if (effects_->IsPlaying(slot)) continue;
    // Half the turn about z, as a quaternion needs. Block 1 is unturned, and each later block
    // turns one block's angle further the negative way.
    const float half = -(static_cast<float>(block - 1) * kGaugeTurn / static_cast<float>(kBlockCount)) / 2.0f;
    const vmath::Quat rotation(0.0f, 0.0f, std::sin(half), std::cos(half));
    effects_->Play(slot, position, rotation, kBlockEffectScale);
  }
}

void BraveGauge::Update() {
  const int32_t points = GetPoints();
  // Catches changes written straight to the shared integer, which do not pass through SetPoints.
  if (points != seenPoints_) {
    seenPoints_ = points;
    animating = true;
  }
  if (!animating) return;
  // While the gauge is hidden `animating` stays set, so the change is played once it becomes
  // visible.
  if (root != nullptr && root->alpha.current > 0.0f) {
    const float target = RingAngle(points);
    // Compares with the tween's target, not its current angle; otherwise the easing would restart
    // on each frame.
    if (ring != nullptr && std::fabs(ring->endAngle.target - target) > kAngleTolerance) {
      ring->endAngle.Start(target, kRingTime, kGaugeEasing);
    }
    const float blockAngle = BlockAngle(points);
    const int32_t filled = points / kPointsPerBlock;
    if (blocks != nullptr && std::fabs(blocks->endAngle.current - blockAngle) > kAngleTolerance) {
      // Must run before `shownBlocks` is updated: going from 1 block to 3 plays the effects of
      // blocks 2 and 3.
      PlayBlockEffects(shownBlocks + 1, filled);
      GaugeSetAngle(blocks, blockAngle);
    }
    if (number != nullptr) number->SetValue(filled);
    shownBlocks = filled;
    if (ring == nullptr || ring->endAngle.IsFinished()) animating = false;
  }
  if (effects_ == nullptr) return;
  for (int32_t slot = effectBase; slot < effectBase + kBlockCount; ++slot) {
    if (!effects_->IsPlaying(slot)) continue;
    effects_->SetAlpha(slot, root != nullptr ? root->worldAlpha : 1.0f);
    // Keeps Update from returning early while an effect still plays, so its alpha goes on
    // following the gauge's after the ring has settled.
    animating = true;
  }
}

// The field map's common effects, faded with the application's screen fade.
class FieldBraveGaugeEffects final : public BraveGaugeEffects {
 public:
  FieldBraveGaugeEffects(const FadeManager* fade, float aspect) : fade_(fade), aspect_(aspect) {}

  bool IsPlaying(int32_t slot) override {
    EffectController* effects = Effects();
    return effects != nullptr && effects->FindInstance(slot) != nullptr;
  }
  void Play(int32_t slot, const vmath::Vector3& position, const vmath::Quat& rotation, float scale) override {
    EffectController* effects = Effects();
    if (effects == nullptr) return;
    effects->Play(BraveGauge::kBlockEffectId, slot, nullptr, 0, 0.0f, 0, nullptr);
    effects->SetTransform(slot, position, rotation, vmath::Vector3(scale, scale, scale), nullptr, nullptr,
                          kGaugePlaceFlags, false);
  }
  void SetAlpha(int32_t slot, float alpha) override {
    if (EffectController* effects = Effects()) effects->SetAlpha(slot, alpha);
  }
  // One fully opaque layer is enough; a null fade counts as no fade.
  bool IsFadeOpaque() override {
    if (fade_ == nullptr) return false;
    for (const FadeManager::Layer& layer : fade_->layers) {
      if (layer.sprite != nullptr && layer.sprite->alpha.current >= 1.0f) return true;
    }
    return false;
  }
  float GetAspect() override { return aspect_; }

 private:
  // Looked up on each call instead of stored, so the effects do nothing while there is no field
  // map.
  static EffectController* Effects() {
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    return field != nullptr ? field->effects : nullptr;
  }

  const FadeManager* fade_;
  float aspect_;
};

// The caller owns the result; `fade` is only borrowed and must outlive it.
BraveGaugeEffects* MakeFieldBraveGaugeEffects(const FadeManager* fade, float aspect) {
  return new FieldBraveGaugeEffects(fade, aspect);
}

}  // namespace tenvo::battle
