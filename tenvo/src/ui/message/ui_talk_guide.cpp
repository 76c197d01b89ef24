/*
 * Shows a prompt at a chara or look point in the guide layout, and the matching action captions in
 * the HUD layout. ShowForActor() and ShowLookPoint() each fill the texts, choose animation clips,
 * start the fade and bind one target while clearing the other. Update() then keeps the guide at
 * that target every frame until Hide() or Forget() unbinds it. Initialize() has to come first to
 * create the layouts and look up their items; an item that isn't found stays null and the setters
 * pass over it. `fade_` runs beside the guide root's alpha and stands in for it when there is no
 * root.
 */
#include "ui/message/ui_talk_guide.h"

#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/datatable/datatable_text_table.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/debug/debug_print.h"
#include "core/text/vrx_string.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "scenario/scenario_flags.h"

namespace tenvo::ui {
namespace {

// Bits of the placement's `lettersA`: the first puts the guide at the NPC's look point instead of
// its head, the second adds the report caption, the third picks the "check_1" clip.
constexpr uint32_t kGuidePlaceShopLookPoint = 0x40;
constexpr uint32_t kGuidePlaceReport = 0x400;
constexpr uint32_t kGuidePlaceExamine = 0x8;
constexpr char kShopLabelOpen[] = "<c990>";
constexpr char kShopLabelClose[] = "</c>";
// The caption string the shop label is composed in.
constexpr uint32_t kShopLabelCapacity = 512;
// The look-point type whose prompt is the bare check button.
constexpr uint32_t kLookPointTypeSimpleCheck = 8;

// The type hash is checked before the cast, so an item of another type comes back as null instead
// of as a wrong pointer.
vrx::ui::Text* GuideText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)
                                                                          : nullptr;
}

vrx::ui::Item* GuideFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

vrx::ui::Item* GuideRoot(const vrx::ui::Layout* layout) { return layout != nullptr ? layout->root : nullptr; }

// The caption of a key: the item keeps the key's hash and shows the text table's text for it.
void SetGuideKey(vrx::ui::Text* text, uint32_t hash) {
  if (text == nullptr) return;
  text->strKeyHash = hash;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::datatable::TextTable* table = ui != nullptr ? ui->textDefaults.textTable : nullptr;
  text->SetText(table != nullptr ? table->GetText(hash) : "");
}

void SetGuideText(vrx::ui::Text* text, const char* value) {
  if (text != nullptr) text->SetText(value != nullptr ? value : "");
}

uint32_t GuidePlacementFlags(const chara::Actor* chara) {
  // A chara without a placement row reads as having no flags set, so callers needn't test the row.
  return chara->npcPlacement != nullptr ? chara->npcPlacement->lettersA : 0u;
}

bool IsShopChara(const chara::Actor* chara) {
  const datatable::NPCTableData* row = chara->npcPlacement;
  const bool placementShop = row != nullptr && row->shopIds != nullptr && row->shopIdCount > 0;
  // Without shop ids in the placement row, both of the first two event functions must be filled;
  // one alone doesn't make a shop.
  return placementShop || (!chara->eventFunctions[0].IsEmpty() && !chara->eventFunctions[1].IsEmpty());
}

// "<c990>" + label + "</c>" composed as text (a label is never a format); a label too long for the
// caption string is cut on a whole UTF-8 character, with the string's overflow message.
void ComposeShopLabel(const char* label, vrx::StaticString<kShopLabelCapacity>* out) {
  *out = kShopLabelOpen;
  // Room for the label in bytes, with the terminator and both tags taken off: 512 - 1 - 6 - 4 =
  // 501. The closing tag therefore fits after even the longest label.
  const size_t room = kShopLabelCapacity - 1 - (sizeof(kShopLabelOpen) - 1) - (sizeof(kShopLabelClose) - 1);
  size_t length = std::strlen(label);
  if (length > room) {
    VRX_LOG(3, "StaticString length over!!\n");
    // The loop below looks at the first byte that is cut off and steps back while it is a UTF-8
    // continuation byte. If a three-byte character covers bytes 500 to 502, the length goes from
    // 501 to 500 and the whole character is dropped.
    length = room;
    while (length > 0 && (static_cast<unsigned char>(label[length]) & 0xC0) == 0x80) --length;
  }
  for (size_t i = 0; i < length; ++i) out->Append(label[i]);
  out->Append(kShopLabelClose);
}

}  // namespace

void TalkGuide::Initialize() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // Existing layouts are kept, so a second call creates nothing new; it sets both roots to alpha 0
  // and looks the items up again.
  if (guideLayout == nullptr) guideLayout = ui->CreateLayout(kGuideLayoutId, kGroups, true);
  if (hudLayout == nullptr) hudLayout = ui->CreateLayout(kHudLayoutId, kGroups, true);
  vrx::ui::Item* guide = GuideRoot(guideLayout);
  vrx::ui::Item* hud = GuideRoot(hudLayout);
  if (guide != nullptr) guide->alpha.Set(0.0f);
  if (hud != nullptr) hud->alpha.Set(0.0f);
  vrx::ui::Item* main = GuideFind(hud, "main");
  vrx::ui::Item* sub = GuideFind(hud, "sub");
  // "main" and "sub" each have an item called "text", and "button" is looked for under both "main"
  // and "simple", so these searches start at the parent and not at the root.
  mainText = GuideText(GuideFind(main, "text"));
  button = GuideText(GuideFind(main, "button"));
  subText = GuideText(GuideFind(sub, "text"));
  nameShop = GuideText(GuideFind(guide, "name_shop"));
  name = GuideText(GuideFind(guide, "name"));
  evMarker = GuideFind(guide, "ev_marker");
  newMark = GuideFind(guide, "new");
  simpleButton = GuideText(GuideFind(GuideFind(guide, "simple"), "button"));
}

void TalkGuide::Finalize() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  for (vrx::ui::Layout** layout : {&guideLayout, &hudLayout}) {
    if (*layout != nullptr && ui != nullptr) ui->ReleaseLayout(*layout);
    *layout = nullptr;
  }
  // These point into the layouts released above, so they must be cleared along with them. The
  // targets go too, which leaves Update() nothing to follow.
  mainText = button = subText = nameShop = name = simpleButton = nullptr;
  evMarker = newMark = nullptr;
  targetActor_ = nullptr;
  targetLookPoint_ = nullptr;
  active_ = false;
}

void TalkGuide::PlayGuide(const char* clip) {
  if (guideLayout != nullptr) guideLayout->PlayAnimationClip(clip);
}

void TalkGuide::PlayHud(const char* clip) {
  if (hudLayout != nullptr) hudLayout->PlayAnimationClip(clip);
}

void TalkGuide::SetMark(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

void TalkGuide::PlaceAt(const vmath::Vector3& point) {
  if (vrx::ui::Item* root = GuideRoot(guideLayout)) root->translation.Set(point);
}

vmath::Vector3 TalkGuide::PositionOf(const chara::Actor* chara) const {
  // The flag alone isn't enough: without a look point the position falls back to the head.
  if ((GuidePlacementFlags(chara) & kGuidePlaceShopLookPoint) != 0 && chara->npcLookPoint != nullptr) {
    return chara->npcLookPoint->GetTransform()->position;
  }
  return chara->GetHeadPosition();
}

void TalkGuide::FadeGuide(float target, float time) {
  if (vrx::ui::Item* root = GuideRoot(guideLayout)) root->alpha.Start(target, time, vrx::kEasingLinear);
  // The same tween is run on `fade_` so that GetFade() has a value without a guide layout. The HUD
  // root is not faded here; PlayHudIn() starts its clips instead.
  fade_.Start(target, time, vrx::kEasingLinear);
}

void TalkGuide::ShowForActor(chara::Actor* chara) {
  if (chara == nullptr) return;
  const uint32_t placement = GuidePlacementFlags(chara);
  const bool hasNew = chara->shopMarker;
  // Texts and marks left by the previous target are cleared first, because the branches below set
  // only what their own kind needs.
  active_ = false;
  text_ = "";
  SetGuideText(nameShop, "");
  SetMark(newMark, false);
  SetGuideKey(button, kTalkButtonHash);
  const char* kindName = nullptr;
  // The order decides: a shop chara is shown as a shop even if it also has a check text, and plain
  // talk is what remains.
  if (IsShopChara(chara)) {
    const char* label = chara->GetMapLabel();
    if (label != nullptr && label[0] != '\0') {
      vrx::StaticString<kShopLabelCapacity> composed;
      ComposeShopLabel(label, &composed);
      SetGuideText(nameShop, composed.CStr());
    }
    SetGuideText(name, chara->GetDisplayName());
    PlaceAt(PositionOf(chara));
    active_ = true;
    PlayGuide("large");
    SetMark(newMark, hasNew);
    // Clip "2" goes with shows that fill both the main and the sub caption, "1" with those that
    // fill only the main one.
    PlayHud("2");
    SetGuideKey(mainText, vrx::NameHash("TXT_TALK_GUIDE_TALK"));
    // The third event function, when filled, is itself the caption; otherwise the shop text from
    // the table is used.
    const char* caption = !chara->eventFunctions[2].IsEmpty() ? chara->eventFunctions[2].CStr()
                                                               : datatable::Manager::FindText(
                                                                     vrx::NameHash("TXT_TALK_GUIDE_SHOP"));
    if (subText != nullptr) {
      // This caption is not set by key, so the hash of an earlier key is removed from the item.
      subText->strKeyHash = 0;
      SetGuideText(subText, caption);
      // A chara that can't be talked to still gets the shop caption, but at half brightness.
      const float shade = (chara->charaFlags & chara::CharaFlags::kNoTalk) != 0 ? 0.5f : 1.0f;
      subText->color.Set(vmath::Vector3(shade, shade, shade));
    }
    kindName = "shop";
  } else if (!chara->checkText.IsEmpty()) {
    PlaceAt(PositionOf(chara));
    PlayGuide("simple_check");
    SetMark(simpleButton, true);
    SetGuideKey(simpleButton, kTalkButtonHash);
    active_ = true;
    PlayHud("1");
    if (mainText != nullptr) mainText->strKeyHash = 0;
    SetGuideText(mainText, chara->checkText.CStr());
  } else {
    PlaceAt(PositionOf(chara));
    SetGuideText(name, chara->GetDisplayName());
    active_ = true;
    PlayGuide("small");
    PlayHud("1");
    SetGuideKey(mainText, vrx::NameHash("TXT_TALK_GUIDE_TALK"));
    kindName = "talk";
  }
  // The check prompt leaves `kindName` null, so the report and examine flags have no effect on it.
  if (kindName != nullptr) {
    if ((placement & kGuidePlaceReport) != 0) {
      PlayHud("2");
      SetGuideKey(subText, vrx::NameHash("TXT_TALK_GUIDE_REPORT"));
      // Report replaces "shop" or "talk" as the kind, and its caption takes the place of the
      // shop's sub caption.
      kindName = "report";
      SetMark(newMark, hasNew);
    }
    if ((placement & kGuidePlaceExamine) != 0) {
      // The examine flag overrides the kind's own clip, whether that is shop, talk or report.
      PlayGuide("check_1");
      SetMark(simpleButton, false);
    } else {
      vrx::StaticString<32> clip;
      clip = kindName;
      // The clip name is the kind plus the talk flag: a shop whose flag is set plays "shop_0", and
      // a report whose flag is not set plays "report_1".
      clip.Append(chara->IsTalkFlagSet() ? "_0" : "_1");
      PlayGuide(clip.CStr());
    }
  }
  SetEventMarker(chara->GetMapIconId());
  FadeGuide(1.0f, kShowTime);
  PlayHudIn();
  // Exactly one target is bound at a time; Update() tests the actor first, so a leftover actor
  // would win over a look point.
  targetActor_ = chara;
  targetLookPoint_ = nullptr;
  if (simpleButton != nullptr) simpleButton->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
}

void TalkGuide::ShowLookPoint(const fieldmap::LookPoint* point) {
  if (point == nullptr) {
    // No point means nothing to show, so whatever is bound is let go.
    Hide();
    return;
  }
  active_ = false;
  SetGuideText(name, "");
  SetMark(newMark, false);
  SetMark(simpleButton, false);
  SetGuideKey(button, kTalkButtonHash);
  PlaceAt(point->GetMarkerWorldPosition());
  SetGuideText(nameShop, "");
  // The starting clip for every type. The cases play their own over it, and a type without a case
  // stays with this one.
  PlayGuide("small");
  active_ = true;
  text_ = point->GetText();
  switch (point->lp_type) {
    case fieldmap::LookPoint::kTypeNormal:
    case fieldmap::LookPoint::kTypeFieldItem:
      PlayGuide("simple_check");
      SetGuideKey(mainText, vrx::NameHash("TXT_TALK_GUIDE_CHECK"));
      PlayHud("1");
      PlayHudIn();
      break;
    case fieldmap::LookPoint::kTypeHealMachine:
      PlayGuide("check_1");
      SetGuideText(name, point->GetText());
      SetGuideKey(mainText, vrx::NameHash("TXT_USE_HEAL_MACHINE"));
      SetGuideKey(button, kUseButtonHash);
      PlayHud("1");
      PlayHudIn();
      break;
    case fieldmap::LookPoint::kTypeClimb:
    case fieldmap::LookPoint::kTypeTBox:
    case fieldmap::LookPoint::kTypeMapPoint:
      PlayGuide(point->lp_type == fieldmap::LookPoint::kTypeClimb  ? "ladder"
                : point->lp_type == fieldmap::LookPoint::kTypeTBox ? "tbox"
                                                                   : "lever");
      // These three types show their button inside the guide itself and don't start the HUD clips.
      SetMark(simpleButton, true);
      SetGuideKey(simpleButton, kUseButtonHash);
      break;
    case fieldmap::LookPoint::kTypeShop:
      // Without a shop row the point keeps the "small" clip from above, and the fade and the
      // binding below still take place.
      if (point->shopRow == nullptr) break;
      PlayGuide("shop_1");
      SetGuideText(name, point->shopRow->name);
      SetGuideKey(mainText, vrx::NameHash("TXT_TALK_GUIDE_SHOP"));
      SetMark(newMark, point->hasNewItems);
      PlayHud("1");
      PlayHudIn();
      break;
    case kLookPointTypeSimpleCheck:
      PlayGuide("simple_check");
      SetMark(simpleButton, true);
      SetGuideKey(simpleButton, kTalkButtonHash);
      break;
    default:
      break;
  }
  FadeGuide(1.0f, kShowTime);
  SetEventMarker(point->GetIconId());
  targetActor_ = nullptr;
  targetLookPoint_ = point;
  if (simpleButton != nullptr) simpleButton->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
}

void TalkGuide::SetEventMarker(int32_t mapIconId) {
  const char* clip = mapIconId == 426 ? "ev_main" : mapIconId == 427 ? "ev_quest" : mapIconId == 428 ? "ev_sub" : nullptr;
  // Three icon ids have a marker clip, for example 427 plays "ev_quest"; any other id hides the
  // marker.
  SetMark(evMarker, clip != nullptr);
  if (clip != nullptr) PlayGuide(clip);
}

void TalkGuide::PlayHudIn() {
  // Hide() stops these two clips by name, so a clip added here has to be stopped there as well.
  PlayHud("in");
  PlayHud("loop");
}

void TalkGuide::Hide(float time) {
  if (vrx::ui::Item* root = GuideRoot(guideLayout)) {
    // With no fade time the alpha drops to zero within this call, without waiting for the tween's
    // next update.
    if (time <= 0.0f) root->alpha.current = 0.0f;
    root->alpha.Start(0.0f, time, vrx::kEasingLinear);
  }
  // "in" and "loop" play only while the guide is bound (each show starts them); an unbound guide
  // has nothing to stop, and layouts without the clips would only report them missing.
  if (hudLayout != nullptr && active_) {
    hudLayout->StopAnimationClip("in");
    hudLayout->StopAnimationClip("loop");
  }
  if (vrx::ui::Item* root = GuideRoot(hudLayout)) {
    if (time <= 0.0f) root->alpha.current = 0.0f;
    root->alpha.Start(0.0f, time, vrx::kEasingLinear);
  }
  fade_.Start(0.0f, time, vrx::kEasingLinear);
  targetActor_ = nullptr;
  targetLookPoint_ = nullptr;
  // Cleared only after the HUD clips are stopped, since that step depends on it.
  active_ = false;
  text_ = "";
}

void TalkGuide::Update(float dt) {
  // `fade_` belongs to no layout item, so it has to be advanced here.
  fade_.Update(dt);
  if (active_) {
    if (targetActor_ != nullptr) {
      // Placed again every frame, so the guide follows a target that moves.
      PlaceAt(PositionOf(targetActor_));
    } else if (targetLookPoint_ != nullptr) {
      PlaceAt(targetLookPoint_->GetMarkerWorldPosition());
    }
  }
  // While the flag is set, a show may still start its fade-in, but the next update turns it back
  // toward zero. The target stays bound, so its position keeps being followed.
  if (!scenario::GetFlag(kScenarioFlagNoGuide)) return;
  for (vrx::ui::Layout* layout : {guideLayout, hudLayout}) {
    vrx::ui::Item* root = GuideRoot(layout);
    // Testing the tween's target and not its current value starts the fade-out once; starting it
    // again every frame would keep it from finishing.
    if (root != nullptr && root->alpha.target > 0.0f) root->alpha.Start(0.0f, kBlockedFadeTime, vrx::kEasingLinear);
  }
  if (fade_.target > 0.0f) fade_.Start(0.0f, kBlockedFadeTime, vrx::kEasingLinear);
}

void TalkGuide::Forget(const chara::Actor* chara) {
  // The null test matters because an unbound guide has a null target, which a null argument would
  // match. Any chara other than the bound one leaves the guide as it is.
  if (chara == nullptr || chara != targetActor_) return;
  targetActor_ = nullptr;
  // Hidden at once rather than faded, since there is no longer a target to stay with.
  Hide(0.0f);
}

void TalkGuide::Forget(const fieldmap::LookPoint* point) {
  if (point == nullptr || point != targetLookPoint_) return;
  targetLookPoint_ = nullptr;
  Hide(0.0f);
}

float TalkGuide::GetFade() const {
  const vrx::ui::Item* root = GuideRoot(guideLayout);
  // The root's alpha is the value on screen; `fade_` answers only when there is no root.
  return root != nullptr ? root->alpha.current : fade_.current;
}

}  // namespace tenvo::ui
