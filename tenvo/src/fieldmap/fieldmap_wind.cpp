/*
 * Keeps a list of timed wind sources and moves each one through fade-in, full strength and
 * fade-out by the time spent in its stage. AddSource and RemoveSource set the stage, Update
 * advances it and erases finished sources, and both share the two helpers below.
 */
#include "fieldmap/fieldmap_wind.h"

#include <algorithm>

namespace tenvo::fieldmap {
namespace {

void BeginFadeOut(WindSource& source, float duration) {
  source.stage = WindSource::kStageFadeOut;
  source.stageTime = 0.0f;
  // Starting from the current weight avoids a jump: a source removed at weight 0.4 fades from 0.4,
  // not from 1.
  source.fadeFrom = source.weight;
  source.fadeDuration = duration;
}

void EnterFull(WindSource& source) {
  source.weight = 1.0f;
  source.stage = WindSource::kStageFull;
  source.stageTime = 0.0f;
  if (source.fullTime <= 0.0f) BeginFadeOut(source, source.fadeOutTime);
}

}  // namespace

void WindManager::AddSource(const WindSource& source) {
  WindSource added = source;
  added.weight = 0.0f;
  added.stage = WindSource::kStageFadeIn;
  added.stageTime = 0.0f;
  if (added.fadeInTime <= 0.0f) EnterFull(added);
  sources_.PushBack(added);
}

void WindManager::RemoveSource(int32_t key, float time) {
  // Walking backwards keeps the indices still to visit valid when an element is erased.
  for (uint64_t i = sources_.GetCount(); i-- > 0;) {
    WindSource& source = sources_[i];
    if (source.key != key) continue;
    if (time <= 0.0f) {
      sources_.Erase(&source);
    } else {
      BeginFadeOut(source, std::min(time, source.fadeOutTime));
    }
  }
}

void WindManager::Update(float dt) {
  for (uint64_t i = sources_.GetCount(); i-- > 0;) {
    WindSource& source = sources_[i];
    source.stageTime += dt;
    if (source.stage == WindSource::kStageFadeIn) {
      source.weight = std::min(source.stageTime / source.fadeInTime, 1.0f);
      if (source.weight >= 1.0f) EnterFull(source);
    } else if (source.stage == WindSource::kStageFull) {
      if (source.stageTime >= source.fullTime) BeginFadeOut(source, source.fadeOutTime);
    } else {
      // With fadeFrom 0.8, fadeDuration 2 and stageTime 0.5, left is 0.75 and the weight 0.6. A
      // zero duration ends the fade without dividing.
      const float left = source.fadeDuration > 0.0f ? 1.0f - source.stageTime / source.fadeDuration : 0.0f;
      source.weight = source.fadeFrom * std::max(left, 0.0f);
      if (left <= 0.0f) sources_.Erase(&source);
    }
  }
}

void WindManager::ForgetChara(const chara::Actor* chara) {
  for (WindSource& source : sources_) {
    if (source.chara == chara) source.chara = nullptr;
  }
}

}  // namespace tenvo::fieldmap
