#include "ui/ui_chara_icon.h"

#include "fieldmap/actors/fieldmap_look_point.h"

namespace tenvo::ui {

CharaIcon::~CharaIcon() {
  if (lookPoint != nullptr && lookPoint->marker == this) lookPoint->ReleaseMarker();
}

bool CharaIcon::Setup(int32_t id) {
  if (id < 0) return false;
  iconId = id;
  rowKind = 0;
  return true;
}

void CharaIcon::Open() {
  if (iconId < 0) return;
  state = kStateOpening;
  elapsed = 0.0f;
}

void CharaIcon::Close(float time) {
  if (state == kStateClosing || state == kStateClosed) return;
  state = kStateClosing;
  closeTime = time > 0.0f ? time : 0.0f;
  elapsed = 0.0f;
}

void CharaIcon::Update(float dt) {
  switch (state) {
    case kStateOpening:
      state = kStateShown;
      elapsed = 0.0f;
      break;
    case kStateShown:
      elapsed += dt;
      if (showTime > 0.0f && elapsed >= showTime) Close(kDefaultCloseTime);
      break;
    case kStateClosing:
      elapsed += dt;
      if (elapsed >= closeTime) state = kStateClosed;
      break;
    default:
      break;
  }
}

}  // namespace tenvo::ui
