#include "ui/ui_chara_icon.h"

#include "fieldmap/actors/fieldmap_look_point.h"

namespace tenvo::ui {
namespace {

// The icon rows: an id and the resident layout it shows. The prompts over NPCs and look points
// (0 to 9) and the crowd chatter (10) use the talk and chatter layouts, the emotion balloons (22
// to 41) theirs; ids 11 to 21 have no row. The rows' clips, sounds, portrait-screen scale and
// offset and group masks come with the icon layouts.
struct IconRow {
  int32_t id;
  int32_t layout;
};
constexpr int32_t kLayoutChatter = 12;
constexpr int32_t kLayoutEmotion = 75;
constexpr IconRow kIconRows[] = {
    {0, CharaIcon::kLayoutTalk},  {1, CharaIcon::kLayoutTalk},  {2, CharaIcon::kLayoutTalk},
    {3, CharaIcon::kLayoutTalk},  {4, CharaIcon::kLayoutTalk},  {5, CharaIcon::kLayoutTalk},
    {6, CharaIcon::kLayoutTalk},  {7, CharaIcon::kLayoutTalk},  {8, CharaIcon::kLayoutTalk},
    {9, CharaIcon::kLayoutTalk},  {10, kLayoutChatter},         {22, kLayoutEmotion},
    {23, kLayoutEmotion},         {24, kLayoutEmotion},         {25, kLayoutEmotion},
    {26, kLayoutEmotion},         {27, kLayoutEmotion},         {28, kLayoutEmotion},
    {29, kLayoutEmotion},         {30, kLayoutEmotion},         {31, kLayoutEmotion},
    {32, kLayoutEmotion},         {33, kLayoutEmotion},         {34, kLayoutEmotion},
    {35, kLayoutEmotion},         {36, kLayoutEmotion},         {37, kLayoutEmotion},
    {38, kLayoutEmotion},         {39, kLayoutEmotion},         {40, kLayoutEmotion},
    {41, kLayoutEmotion},
};

const IconRow* FindIconRow(int32_t id) {
  for (const IconRow& row : kIconRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace

CharaIcon::~CharaIcon() {
  if (lookPoint != nullptr && lookPoint->marker == this) lookPoint->ReleaseMarker();
}

bool CharaIcon::Setup(int32_t id) {
  const IconRow* row = FindIconRow(id);
  if (row == nullptr) return false;
  iconId = id;
  layout = row->layout;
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
