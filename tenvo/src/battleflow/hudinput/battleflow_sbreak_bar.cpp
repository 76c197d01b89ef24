/*
 * Runs the bar on which the player, holding the open key, picks a party member for an S-break. The
 * bar's machine goes from waiting through opening and selecting to closing and back to waiting,
 * with a chosen state in between when a button was pressed. Opening hands the party to the
 * buttons, and selecting polls them and leaves the picked chara in `chosen`, which
 * Hud::ApplySBreakPick takes and clears. The buttons are stepped apart from the bar by
 * UpdateButtons, and their pop animation has to run there for the chosen state to end. The buttons
 * hold pointers into the bar's layout, so they must be gone before it is released.
 */
#include "battleflow/hudinput/battleflow_sbreak_bar.h"

#include <cmath>
#include <cstdio>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_circle.h"
#include "core/templates/vrx_array.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::battle {
namespace {

// Effect placement of the press: screen-space coordinates.
constexpr uint32_t kSBreakTransformFlags = 64;
// The entity parameter holding the CP maximum, which becomes the gauge's full threshold.
constexpr uint32_t kSBreakMaxCp = 8;
// A CP change eases over this time while the bar shows.
constexpr float kSBreakCpEase = 0.2f;

// Without a UI manager the UI counts as shown.
bool SBreakUiHidden() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr && gameUi->uiHidden != 0;
}

// The buttons react to the press, while the open key is read as held through SBreakHeld; both take
// keys and pad.
bool SBreakPressed(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0; }
bool SBreakHeld(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyHeld) != 0; }

template <typename Kind>
Kind* SBreakFind(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  return ui::FindNamedItemOfKind<Kind>(parent, name, typeHash);
}

void SBreakShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

// The RGB of the item's colour at once, its alpha untouched.
void SBreakTint(vrx::ui::Item* item, float value) {
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}

// The chara's first portrait, with a reference the button keeps; null when the actor is not loaded
// or hidden, or the cache cannot keep it.
vrx::Texture* SBreakPortrait(const Chara* chara) {
  const chara::Actor* actor = chara != nullptr ? chara->actor : nullptr;
  // The loaded mark is tested before the portrait slot is read, so an actor still loading gives no
  // picture.
  if (actor == nullptr || !actor->loaded.load() || (actor->charaFlags & chara::CharaFlags::kDisabled) != 0) return nullptr;
  auto* texture = dynamic_cast<vrx::Texture*>(actor->portraitImages[0]);
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // A texture is returned only when the cache has added the reference, so each one that reaches a
  // button is matched by one release in DropFace.
  return texture != nullptr && cache != nullptr && cache->AddRef(texture) ? texture : nullptr;
}

// With both scales at 1 this is 1920 / 1080, about 1.78. The test on the vertical scale keeps the
// division away from zero, and 16:9 stands in when there is no usable scale.
float SBreakAspect() {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  return ui != nullptr && ui->screenScaleY > 0.0 ? static_cast<float>((1920.0 * ui->screenScaleX) / (1080.0 * ui->screenScaleY))
                                                  : 16.0f / 9.0f;
}

}  // namespace

// ---- Button ----

SBreakButton::SBreakButton(vrx::ui::Item* plate, vrx::ui::Item* buttonItem, uint32_t newIndex, SBreakBar* owner)
    : index(newIndex), bar(owner), plateRoot(plate), button(buttonItem) {
  // The items are looked up once and belong to the layout. One that the layout lacks stays null,
  // which is why the methods test them before use.
  face = SBreakFind<vrx::ui::Sprite>(plate, "face", vrx::ui::kSpriteTypeHash);
  faceRoot = ui::FindNamedItem(plate, "face_root");
  nameRoot = ui::FindNamedItem(plate, "name_root");
  name = ui::FindNamedItem(nameRoot, "name");
  icon = SBreakFind<vrx::ui::Sprite>(nameRoot, "icon", vrx::ui::kSpriteTypeHash);
  text = SBreakFind<vrx::ui::Text>(nameRoot, "text", vrx::ui::kTextTypeHash);
  effect = ui::FindNamedItem(plate, "effect");
  vrx::ui::Item* cp = ui::FindNamedItem(plate, "cp_gauge");
  cpGauge.lowerArc = SBreakFind<vrx::ui::Circle>(cp, "100", vrx::ui::kCircleTypeHash);
  cpGauge.upperArc = SBreakFind<vrx::ui::Circle>(cp, "200", vrx::ui::kCircleTypeHash);
  cpGauge.number = SBreakFind<vrx::ui::Number>(cp, "num", vrx::ui::kNumberTypeHash);
  // The button owns its condition list and deletes it in its destructor. Buttons 0 and 1 take the
  // plain widget mode, later ones the shifted mode.
  conditions = new ConditionIconList();
  conditions->Create(nullptr, index >= 2 ? ConditionIconList::kModeWidgetShifted : ConditionIconList::kModeWidget,
                     ui::FindNamedItem(plate, "cond_point"));
  stateMachine.user = this;
  stateMachine.states[kStatePop] = StatePop;
  stateMachine.states[kStatePopBack] = StatePopBack;
  // Idle has no state function here, so a button rests until TryPress starts a pop.
  stateMachine.Reset(kStateIdle);
}

SBreakButton::~SBreakButton() {
  DropFace();
  delete conditions;
}

// Gives back the reference taken by SBreakPortrait. The sprite lets go of the texture first, so it
// does not point at one whose last reference may just have been released. The null at the end
// makes a second call do nothing.
void SBreakButton::DropFace() {
  if (faceTexture == nullptr) return;
  if (face != nullptr) face->ClearTexture();
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(faceTexture);
  faceTexture = nullptr;
}

void SBreakButton::RefreshFace(bool clear) {
  DropFace();
  // DropFace returns early when the button holds no texture, so the sprite is cleared here as
  // well.
  if (face != nullptr) face->ClearTexture();
  if (clear) return;
  // Null while the actor is not loaded; the face then stays empty until a later refresh request or
  // the next SetChara.
  faceTexture = SBreakPortrait(chara);
  if (face != nullptr && faceTexture != nullptr) face->SetTexture(faceTexture, true);
}

// The chara's noSBreak mark outranks its own availability. An empty button reads as ready, so
// TryPress tests for a missing chara separately.
void SBreakButton::ReadState() {
  if (chara == nullptr) {
    sbreakState = kReady;
  } else {
    sbreakState = chara->noSBreak != 0 ? kUnavailable : chara->GetSBreakAvailability();
  }
}

// The plate and the button item are looked up apart from each other, so both are tinted to dim
// together.
void SBreakButton::SetBrightness(float value) {
  SBreakTint(plateRoot, value);
  SBreakTint(button, value);
}

// Called with a chara or with null when the bar opens. Both branches write the items they use,
// because the button may still show the member of the last opening.
void SBreakButton::SetChara(Chara* newChara) {
  chara = newChara;
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  if (chara != nullptr) {
    RefreshFace(false);
    const datatable::SkillParam* craft = chara->sbreakSkill;
    SBreakShow(nameRoot, craft != nullptr);
    if (craft != nullptr) {
      if (icon != nullptr) icon->SetIcon(craft->GetKindIconId(), icon->width, icon->height);
      if (text != nullptr) {
        text->SetText(craft->name != nullptr ? craft->name : "");
        // The bounds read below belong to the laid-out text, so the layout has to be redone after
        // the new name is set.
        text->Relayout();
      }
      if (name != nullptr && text != nullptr) {
        // Reversed bounds, with the left edge beyond the right one, are taken as width 0 instead
        // of a false width.
        const float width = text->textBounds[0] <= text->textBounds[2]
                                ? std::fabs(static_cast<float>(text->textBounds[2] - text->textBounds[0]))
                                : 0.0f;
        vmath::Vector3 at = name->translation.current;
        // Centres icon and text as one block: with the text 40 to the right of the item's origin
        // and 100 wide, the block is 140 wide and starts 70 left of kNameCentre. Only x is
        // changed.
        at.x = kNameCentre - (width + text->translation.current.x) * 0.5f;
        name->translation.Set(at);
      }
    }
    SBreakShow(plateRoot, true);
    SetBrightness(1.0f);
    ReadState();
    cpGauge.fullThreshold = object != nullptr ? static_cast<float>(object->GetParam(kSBreakMaxCp)) : 0.0f;
    // No easing and an update of 0 put the gauge straight onto the new chara's CP; otherwise it
    // would run there from the value of the chara shown before.
    cpGauge.SetValue(object != nullptr ? object->GetParam(Object::kParamCp) : 0, 0.0f);
    cpGauge.value.Update(0.0f);
    cpGauge.Refresh();
  } else {
    sbreakState = kReady;
    DropFace();
    if (face != nullptr) face->ClearTexture();
    if (icon != nullptr) icon->SetIcon(0, icon->width, icon->height);
    if (text != nullptr) text->SetText("");
    SBreakShow(plateRoot, false);
    SBreakShow(button, false);
    // An empty slot is left dimmed as well as hidden; the branch above sets full brightness again
    // when a chara comes in.
    SetBrightness(SBreakButton::kDimmed);
  }
  if (conditions != nullptr) {
    // The old icons go before the owner changes, and the refresh mark asks for the new owner's
    // icons even if nothing else changes.
    conditions->Clear();
    conditions->SetOwner(chara != nullptr ? chara->actor : nullptr);
    if (chara == nullptr && conditions->layout != nullptr) conditions->layout->visible = 0;
    conditions->refresh = 1;
  }
  // Ends a pop still running from the last opening, so the new chara starts at idle.
  stateMachine.Reset(kStateIdle);
}

void SBreakButton::Update(float dt) {
  if (chara == nullptr) return;
  // SetChara shows only the plate of a filled slot; the button item appears with the first step
  // after it.
  SBreakShow(button, true);
  const Object* object = chara->GetObject();
  // The maximum is read again in each step, because it can change while the bar is up, and the
  // threshold must be set before the gauge is refreshed.
  cpGauge.fullThreshold = object != nullptr ? static_cast<float>(object->GetParam(kSBreakMaxCp)) : 0.0f;
  cpGauge.SetValue(object != nullptr ? object->GetParam(Object::kParamCp) : 0, kSBreakCpEase);
  cpGauge.value.Update(dt);
  cpGauge.Refresh();
  if (conditions != nullptr) conditions->Update(dt);
  // Read anew in each step, so the unavailable mark that TryPress sets lasts only until here,
  // after which the chara's own state decides.
  ReadState();
  SetBrightness(sbreakState == kReady ? 1.0f : kDimmed);
  stateMachine.Update(dt);
}

// True only for an accepted press. The refusal sound is played only after a real press, so an
// unusable button stays silent until it is touched.
bool SBreakButton::TryPress() {
  if (SBreakUiHidden()) return false;
  if (!SBreakPressed(kActions[index])) return false;
  if (chara == nullptr || sbreakState != kReady) {
    sound::PlaySE(kSoundRefused);
    return false;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  // The effect is an extra: without a field manager or effect controller the key is -1 and the
  // press goes on without it. A key of 0 or more also means that `effects` is not null below.
  const int32_t key = effects != nullptr ? effects->PlayAuto(kEffectPress, nullptr, 0, 0.0f) : -1;
  if (key >= 0 && effect != nullptr && bar->layout != nullptr) {
    float x = 0.0f;
    float y = 0.0f;
    // The press effect is drawn in screen space and not by the layout, so the item's position is
    // converted before it is handed over.
    const vmath::Vector3 at = effect->worldMatrix.GetTranslation();
    ToEffectSpace(at.x, at.y, static_cast<float>(bar->layout->width), static_cast<float>(bar->layout->height),
                  SBreakAspect(), &x, &y);
    effects->SetTransform(key, vmath::Vector3(x, y, 0.0f), vmath::Quat::Identity(), vmath::Vector3(1.0f, 1.0f, 1.0f),
                          nullptr, nullptr, kSBreakTransformFlags, false);
  }
  sound::PlaySE(kSoundPress);
  // Set at once, so that a further press before the next Update is refused.
  sbreakState = kUnavailable;
  stateMachine.ChangeState(kStatePop);
  return true;
}

// Moves the origin to the centre, turns y upwards and stretches x by the aspect. In a 1920 x 1080
// layout at aspect 1.78, the point (1440, 270) gives x = 0.5 * 1.78 = 0.89 and y = 0.5, and the
// centre gives (0, 0). A layout without size gives 0 instead of dividing by zero.
void SBreakButton::ToEffectSpace(float x, float y, float layoutWidth, float layoutHeight, float aspect, float* outX,
                                 float* outY) {
  *outX = layoutWidth > 0.0f ? aspect * ((x / layoutWidth - 0.5f) * 2.0f) : 0.0f;
  *outY = layoutHeight > 0.0f ? -((y / layoutHeight - 0.5f) * 2.0f) : 0.0f;
}

// Enlarges the face and hands over to StatePopBack when the scale has arrived. Without a face root
// both states pass straight on, so SBreakBar::StateChosen is not held up by a missing item.
void SBreakButton::StatePop(SBreakButton* self, float) {
  vrx::ui::Item* root = self->faceRoot;
  if (self->stateMachine.GetFramesInState() == 0 && root != nullptr) {
    root->StartScale(vmath::Vector3(kPopScale, kPopScale, kPopScale), kPopTime, vrx::kEasingQuadraticOut);
  }
  if (root == nullptr || root->scale.IsFinished()) self->stateMachine.ChangeState(kStatePopBack);
}

void SBreakButton::StatePopBack(SBreakButton* self, float) {
  vrx::ui::Item* root = self->faceRoot;
  if (self->stateMachine.GetFramesInState() == 0 && root != nullptr) {
    // Runs back to a scale of 1, which the face needs to have again before the next pop.
    root->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), kPopBackTime, vrx::kEasingQuadraticIn);
  }
  if (root == nullptr || root->scale.IsFinished()) self->stateMachine.ChangeState(kStateIdle);
}

// ---- Bar ----

SBreakBar::SBreakBar(Hud* owner) : hud(owner) {
  stateMachine.user = this;
  stateMachine.states[kStateWait] = StateWait;
  stateMachine.states[kStateOpen] = StateOpen;
  stateMachine.states[kStateSelect] = StateSelect;
  stateMachine.states[kStateChosen] = StateChosen;
  stateMachine.states[kStateClose] = StateClose;
  // Inactive gets no state function, so the bar does not leave it by itself and ignores the open
  // key until it is moved to waiting.
  stateMachine.Reset(kStateInactive);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  // A layout without a root is treated like none, because the open and close states use the root
  // without testing it.
  if (layout != nullptr && layout->root == nullptr) {
    ui->ReleaseLayout(layout);
    layout = nullptr;
  }
  if (layout == nullptr) {
    VRX_LOG(2, "battle HUD: the S-break bar's layout %d cannot be made; the bar stays shut", kLayoutId);
    // The buttons are not made then, and StateWait's test of the layout keeps the later states
    // from being reached.
    return;
  }
  // Stays hidden until StateOpen has filled the buttons.
  layout->visible = 0;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    // Button 0 is made from the items "0" and "button_0", button 1 from "1" and "button_1", and so
    // on.
    char plateName[16];
    char buttonName[24];
    std::snprintf(plateName, sizeof(plateName), "%d", static_cast<int>(i));
    std::snprintf(buttonName, sizeof(buttonName), "button_%d", static_cast<int>(i));
    vrx::ui::Item* plate = ui::FindNamedItem(layout->root, plateName);
    vrx::ui::Item* buttonItem = ui::FindNamedItem(layout->root, buttonName);
    buttons[i] = new SBreakButton(plate, buttonItem, static_cast<uint32_t>(i), this);
  }
}

SBreakBar::~SBreakBar() {
  // The buttons go first, because their destructors still clear the face sprites that belong to
  // the layout.
  for (SBreakButton*& button : buttons) {
    delete button;
    button = nullptr;
  }
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
}

// Shuts the bar without a fade and drops a pick that was not applied yet. The buttons keep their
// charas until the next opening replaces them.
void SBreakBar::Reset() {
  chosen = nullptr;
  if (layout != nullptr) layout->visible = 0;
  stateMachine.Reset(kStateInactive);
}

void SBreakBar::Update(float dt) {
  stateMachine.Update(dt);
  // Counted after the step, giving the open and close states a clock of their own beside the
  // layout's animation.
  stateMachine.stateCounter += dt;
}

void SBreakBar::UpdateButtons(float dt) {
  for (SBreakButton* button : buttons) {
    if (button != nullptr) button->Update(dt);
  }
}

void SBreakBar::TakeFaceRefreshes() {
  if (hud == nullptr) return;
  for (const Hud::FaceRefresh& request : hud->faceRefreshes) {
    // Requests can be pending for several users, each with its own bit; the bar serves only those
    // that carry its bit.
    if ((request.pending & Hud::kFaceForSBreak) == 0) continue;
    for (SBreakButton* button : buttons) {
      // Matched by actor, since the request names no button. A request for an actor not on the bar
      // changes nothing here.
      if (button != nullptr && button->chara != nullptr && button->chara->actor == request.actor) {
        button->RefreshFace(request.clear);
      }
    }
  }
  // Comes after the loop, which still reads the pending bits.
  hud->TakeFaceRefreshes(Hud::kFaceForSBreak);
}

// Decides both whether the bar opens and whether it stays in selection, so letting go of the key
// closes it just as a change in the battle does.
bool SBreakBar::MayStayOpen() const {
  return hud != nullptr && hud->CanStartSBreak() && !SBreakUiHidden() && SBreakHeld(kOpenAction);
}

void SBreakBar::StateWait(SBreakBar* self, float) {
  // The only way into StateOpen, so the layout test here covers the states after it, which use the
  // layout without a test.
  if (self->layout != nullptr && self->MayStayOpen()) self->stateMachine.ChangeState(kStateOpen);
}

void SBreakBar::StateOpen(SBreakBar* self, float) {
  vrx::ui::Item* root = self->layout->root;
  if (self->stateMachine.GetFramesInState() == 0) {
    // A pick left from the opening before must not be applied to this one.
    self->chosen = nullptr;
    vrx::FixedArray<Chara*, Manager::kMaxCharas> party;
    // Without a manager the party stays empty and the buttons are all cleared.
    if (const Manager* manager = Manager::GetInstance()) manager->SelectCharas(nullptr, party, Manager::kSelectParty);
    for (int32_t i = 0; i < kButtonCount; ++i) {
      if (self->buttons[i] != nullptr) {
        Chara* member = static_cast<uint32_t>(i) < party.GetCount() ? party[i] : nullptr;
        // An excluded member leaves its slot empty and the others do not move up, so a member's
        // button matches the place in the party.
        self->buttons[i]->SetChara(member != nullptr && member->sbreakExcluded == 0 ? member : nullptr);
      }
    }
    self->layout->visible = 1;
    // Set to 0 first, so the fade starts from nothing even if the last closing was cut short.
    root->alpha.Set(0.0f);
    root->alpha.Start(1.0f, kOpenFade, vrx::kEasingLinear);
    const savedata::Manager* save = savedata::Manager::GetInstance();
    // With the mouse menu control option on, the cursor is moved to the middle of the screen once
    // per opening.
    if (save != nullptr && (save->GetSystemData().GetSettings()[kSettingOptions] & kOptionMouseMenuControl) != 0) {
      if (vrx::Application* app = vrx::Application::GetInstance()) app->WarpCursorToCenter();
    }
    return;
  }
  // A layout the UI does not step (its group hidden) opens on the bar's own time.
  if (root->alpha.IsFinished() || self->stateMachine.stateCounter >= kOpenFade) {
    self->stateMachine.ChangeState(kStateSelect);
  }
}

void SBreakBar::StateSelect(SBreakBar* self, float) {
  // Tested before the buttons, so a press in the frame the key is let go is not taken. A release
  // during the fade-in also takes effect only here, as StateOpen does not look at the key.
  if (!self->MayStayOpen()) {
    self->stateMachine.ChangeState(kStateClose);
    return;
  }
  for (SBreakButton* button : self->buttons) {
    // The first accepted button ends the search, so of two pressed in one frame the lower index
    // wins. A refused one plays its sound and the search goes on. An accepted press means the
    // button has a chara.
    if (button != nullptr && button->TryPress()) {
      self->chosen = button->chara;
      self->stateMachine.ChangeState(kStateChosen);
      return;
    }
  }
}

// Keeps the bar up until the pressed button's pop has run out. The pops advance in UpdateButtons,
// so without that call the bar would stay in this state.
void SBreakBar::StateChosen(SBreakBar* self, float) {
  for (const SBreakButton* button : self->buttons) {
    if (button != nullptr && button->IsPopping()) return;
  }
  self->stateMachine.ChangeState(kStateClose);
}

void SBreakBar::StateClose(SBreakBar* self, float) {
  vrx::ui::Item* root = self->layout->root;
  if (self->stateMachine.GetFramesInState() == 0) {
    // Fades from whatever alpha the root has at that moment, and the layout stays visible until
    // the fade is over.
    root->alpha.Start(0.0f, kCloseFade, vrx::kEasingLinear);
    return;
  }
  // The bar's own time ends the state too, in case the layout's animation is not being stepped.
  if (root->alpha.IsFinished() || self->stateMachine.stateCounter >= kCloseFade) {
    self->layout->visible = 0;
    // Back to waiting and not to inactive, so the bar can open again while the key is held.
    // `chosen` is left alone, so a pick outlives the closing until it is taken or the bar opens or
    // is reset.
    self->stateMachine.ChangeState(kStateWait);
  }
}

}  // namespace tenvo::battle
