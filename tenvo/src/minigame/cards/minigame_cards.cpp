/*
 * Turns card ids into texture rectangles, reorders a deck in place and keeps a stake's balance,
 * counters and dealer portrait for a card table. The currency id decides whether a balance lives
 * in the save's medal counter or among its items, and reading, paying and winning branch on it
 * alike. The animated counters never touch the save, so a caller changes the balance and moves the
 * display separately. The portrait ties an actor, an off-screen screen and a holder's fade
 * together from Open until Close, with Update stepping them in between.
 */
#include "minigame/cards/minigame_cards.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_sectioned.h"
#include "datatable/world/datatable_minigame.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::minigame {
namespace {

constexpr uint32_t kHelpSlot = 2;
// The counters are the root's children or their children.
constexpr int32_t kCounterDepth = 2;
// The sprite's place in its holder and the screen camera's framing of the dealer.
constexpr float kPortraitX = 20.0f;
constexpr float kPortraitY = -28.0f;
constexpr float kPortraitDistance = 2.0f;
// Half the yaw in radians, as a quaternion takes it: 2 x 1.527163 = 3.054326, a turn of about 175
// degrees about the y axis.
constexpr float kPortraitYawHalfAngle = 1.527163f;
// The dealer is listed on its screen in draw mode 2.
constexpr int32_t kPortraitDrawMode = 2;

constexpr int32_t kActionConfirm = 20;
constexpr int32_t kPadUp = 259;
constexpr int32_t kPadRight = 260;
constexpr int32_t kPadDown = 261;
constexpr int32_t kPadLeft = 262;
constexpr int32_t kActionMenuUp = 26;
constexpr int32_t kActionMenuDown = 27;
constexpr int32_t kActionMenuLeft = 28;
constexpr int32_t kActionMenuRight = 29;

uint8_t Direction(int32_t pad, int32_t action) {
  return static_cast<uint8_t>(ui::ReadKeyCode(pad) | ui::ReadExtAction(action, ui::kExtKeysAndPad));
}

uint32_t MedalCount(savedata::Manager& save) { return save.counters[savedata::kCounterMedals]; }

}  // namespace

void SetCardTableFlags(bool set) {
  static constexpr uint32_t kTableFlags[] = {1, 2, 3, 10, 11, 13};
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  for (const uint32_t flag : kTableFlags) set ? scripts->SetScenarioFlag(flag) : scripts->ClearScenarioFlag(flag);
}

CardTableInput ReadCardTableInput() {
  CardTableInput input;
  input.confirm = (ui::ReadAction(kActionConfirm) & ui::kKeyPressed) != 0;
  input.cancel = (ui::ReadMenuCancel() & ui::kKeyPressed) != 0;
  const bool back = ((Direction(kPadUp, kActionMenuUp) | Direction(kPadLeft, kActionMenuLeft)) & ui::kKeyRepeat) != 0;
  const bool on = ((Direction(kPadDown, kActionMenuDown) | Direction(kPadRight, kActionMenuRight)) & ui::kKeyRepeat) != 0;
  // Up or left wins when both ways pulse in one frame, so opposite inputs don't cancel out to 0.
  input.move = back ? -1 : on ? 1 : 0;
  return input;
}

// Card 27 has rank 27 % 13 = 1 and row 27 / 13 = 2, so its cell starts at u = 268, v = 836.
vmath::Vector4 CardFaceRect(uint32_t card) {
  return vmath::Vector4(static_cast<float>(CardRankIndex(card)) * kCardCellWidth,
                        static_cast<float>(CardRow(card)) * kCardCellHeight, kCardCellWidth, kCardCellHeight);
}

void ShowCardFace(vrx::ui::Sprite* sprite, uint32_t card) {
  if (sprite != nullptr) sprite->textureRect = CardFaceRect(card);
}

void ShowCardBack(vrx::ui::Sprite* sprite) {
  if (sprite == nullptr) return;
  const float v = sprite->textureRect.y;
  sprite->textureRect = vmath::Vector4(kCardBackU, v, kCardCellWidth, kCardCellHeight);
}

// The rectangle's own width and height serve as the cell size, so they must be set before the
// call: with 100 x 50 cells, column 2 and row 3 give x = 200, y = 150.
void SetSpriteCell(vrx::ui::Sprite* sprite, uint32_t column, uint32_t row) {
  if (sprite == nullptr) return;
  sprite->textureRect.x = static_cast<float>(column) * sprite->textureRect.z;
  sprite->textureRect.y = static_cast<float>(row) * sprite->textureRect.w;
}

void Deck::Fill() {
  for (uint32_t i = 0; i < kCardCount; ++i) cards[i] = i;
  position = 0;
}

void ShuffleDeck(Deck& deck, std::mt19937& engine) {
  // Swapping keeps the deck a permutation, with no card lost or doubled. The loop takes exactly 52
  // engine outputs, which also moves on whatever else draws from that engine. The deal position is
  // left alone; a caller dealing from the top sets it to 0.
  for (uint32_t i = 0; i < kCardCount; ++i) {
    const uint32_t j = static_cast<uint32_t>(engine()) % kCardCount;
    std::swap(deck.cards[i], deck.cards[j]);
  }
}

std::mt19937& CardEngine() {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) return field->random;
  // Default-constructed, so it starts from the standard's fixed seed and gives the same sequence
  // in each run of the program; being static, it carries on between calls.
  static std::mt19937 standIn;
  static bool logged = false;
  if (!logged) {
    logged = true;
    VRX_LOG(2, "minigame: no field map runs; the cards draw from the game's own generator");
  }
  return standIn;
}

const datatable::MinigameTextRow* FindHelpRow(const datatable::SectionedTable* table, uint16_t id) {
  if (table == nullptr) return nullptr;
  const uint32_t section = table->GetSlot(kHelpSlot);
  // The row size is checked before the cast, since with shorter rows a MinigameTextRow would reach
  // past the end of its row.
  if (table->GetRowSize(section) < sizeof(datatable::MinigameTextRow)) return nullptr;
  return reinterpret_cast<const datatable::MinigameTextRow*>(
      table->FindRowByLeadingKey(section, sizeof(uint32_t), id));
}

void SetCounterText(vrx::ui::Text* item, uint32_t value) {
  if (item == nullptr) return;
  char text[16];
  // Pads with zeros to seven digits, 1234 to 0001234. Even the lowest int takes 11 characters and
  // the terminator, so 16 bytes hold any value.
  std::snprintf(text, sizeof(text), "%07d", static_cast<int>(value));
  item->SetText(text);
  item->dirty = true;
}

uint32_t ReadBalance(uint32_t currency) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return 0;
  if (currency == 0) return MedalCount(*save);
  // An id of 5000 or more is logged by the save data and reads 0.
  return save->GetItemCount(currency);
}

void PayBalance(uint32_t currency, uint32_t amount) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || amount == 0) return;
  if (currency == 0) {
    const uint32_t medals = MedalCount(*save);
    // Pays what there is: 300 medals against a cost of 500 leave 0 instead of wrapping round. The
    // shortfall isn't reported, so a caller that needs the full price compares ReadBalance first.
    save->counters[savedata::kCounterMedals] = medals > amount ? medals - amount : 0;
    return;
  }
  if (currency >= savedata::kItemRecordCount) {
    save->GetItemCount(currency);  // logs the id
    return;
  }
  save->RemoveItem(currency, static_cast<int32_t>(amount));
}

void WinBalance(uint32_t currency, uint32_t amount) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || amount == 0) return;
  if (currency == 0) {
    // Summed in 64 bits so that a large win can't wrap round and slip under the limit test;
    // 9,999,900 + 200 = 10,000,100 is stored as 9,999,999.
    const uint64_t sum = uint64_t{MedalCount(*save)} + amount;
    save->counters[savedata::kCounterMedals] =
        sum >= savedata::kMedalLimit ? savedata::kMedalLimit : static_cast<uint32_t>(sum);
    return;
  }
  if (currency >= savedata::kItemRecordCount) {
    save->GetItemCount(currency);
    return;
  }
  save->AddItem(currency, static_cast<int32_t>(amount));
}

void WagerCounters::Bind(vrx::ui::Item* root) {
  static constexpr const char* kNames[kCounterCount] = {"medal_num", "prize_num", "new_prize_num"};
  for (uint32_t i = 0; i < kCounterCount; ++i) {
    vrx::ui::Item* item = root != nullptr ? root->Find(kNames[i], kCounterDepth, false) : nullptr;
    items[i] = dynamic_cast<vrx::ui::Text*>(item);
    if (items[i] == nullptr) VRX_LOG(3, "minigame: the layout has no item \"%s\"", kNames[i]);
  }
  noNewPrize = root != nullptr ? root->Find("no_new_prize", kCounterDepth, false) : nullptr;
  if (noNewPrize == nullptr) VRX_LOG(3, "minigame: the layout has no item \"no_new_prize\"");
}

void WagerCounters::Set(Counter counter, int32_t value) {
  vrx::TweenInt& tween = tweens[counter];
  // A fresh tween drops any move under way, so a later Step can't carry the value off toward an
  // old target.
  tween = vrx::TweenInt{};
  tween.start = tween.target = tween.current = value;
  SetCounterText(items[counter], static_cast<uint32_t>(value));
}

void WagerCounters::MoveTo(Counter counter, int32_t target) {
  vrx::TweenInt& tween = tweens[counter];
  // Starts from the value reached so far, so a new target in mid-move causes no jump: at 150 on
  // the way from 100 to 200, a move to 0 runs from 150.
  tween.start = tween.current;
  tween.target = target;
  tween.duration = kMoveSeconds;
  tween.elapsed = 0.0f;
  tween.easing = vrx::kEasingCosineInOut;
}

bool WagerCounters::Step(float dt) {
  for (uint32_t i = 0; i < kCounterCount; ++i) {
    tweens[i].Step(dt);
    SetCounterText(items[i], static_cast<uint32_t>(tweens[i].current));
  }
  // The sound is requested on each call, even the one that ends the move, so the caller stops
  // stepping once this returns true.
  if (playSound != nullptr) {
    playSound(kSoundCount);
  } else {
    sound::PlaySE(kSoundCount);
  }
  return IsFinished();
}

bool WagerCounters::IsFinished() const {
  for (const vrx::TweenInt& tween : tweens) {
    if (!tween.IsFinished()) return false;
  }
  return true;
}

void WagerCounters::ShowNoNewPrize(bool shown) {
  if (items[kNextPrize] != nullptr) items[kNextPrize]->alpha.Set(shown ? 0.0f : 1.0f);
  if (noNewPrize != nullptr) noNewPrize->alpha.Set(shown ? 1.0f : 0.0f);
}

DealerPortrait::DealerPortrait(vrx::ui::Layout* layout, const char* faceName, const char* frameName)
    : layout_(layout) {
  stateMachine.user = this;
  stateMachine.states[kStateFadeIn] = &DealerPortrait::StateFadeIn;
  stateMachine.stack[0].current = stateMachine.stack[0].requested = kStateIdle;
  sprite = new vrx::ui::Sprite();
  sprite->flags |= vrx::ui::kItemFlagInheritTranslation | vrx::ui::kItemFlagAlphaFromParent;
  sprite->width = sprite->height = kSpriteSize;
  sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
  holder = new vrx::ui::NullItem();
  holder->flags |= vrx::ui::kItemFlagHidden | vrx::ui::kItemFlagInheritTranslation | vrx::ui::kItemFlagAlphaFromParent;
  // The holder takes the sprite before the lookups, so deleting the holder frees both whether or
  // not a frame is found.
  holder->AddChild(sprite, nullptr);
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* face = root != nullptr ? root->Find(faceName, 1, false) : nullptr;
  vrx::ui::Item* frame = face != nullptr ? face->Find(frameName, 1, false) : nullptr;
  if (frame != nullptr) frame->AddChild(holder, nullptr);
}

DealerPortrait::~DealerPortrait() {
  Close();
  if (holder->parent != nullptr) holder->parent->RemoveChild(holder);
  delete holder;  // and the sprite with it
}

void DealerPortrait::Open(chara::Actor* dealer) {
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  // A held screen is merely resumed: its size, texture and actor stay, and `dealer` is ignored
  // until Close gives the screen back. After a failed creation screen_ is still -1, so the next
  // Open tries again.
  if (screen_ < 0) {
    sprite->width = sprite->height = kSpriteSize;
    const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    const double scaleX = ui != nullptr ? ui->screenScaleX : 1.0;
    const double scaleY = ui != nullptr ? ui->screenScaleY : 1.0;
    if (screens != nullptr) {
      // The render size follows the UI scale while the sprite keeps its 400 units: a scale of 1.5
      // asks for 768 x 768, with fractions cut off.
      screen_ = screens->CreateScreen(static_cast<int32_t>(kScreenSize * scaleX),
                                      static_cast<int32_t>(kScreenSize * scaleY),
                                      graphics::OffScreenRenderer::kAnySlot);
    }
    if (screen_ >= 0) {
      const auto slot = static_cast<uint32_t>(screen_);
      if (dealer != nullptr) screens->GetImpl().AddCharaActor(slot, dealer, kPortraitDrawMode);
      const graphics::OffScreenRenderer::ScreenTexture texture = screens->GetScreenTexture(slot);
      sprite->SetTexture(texture.texture, false);
      sprite->textureRect = vmath::Vector4(texture.x, texture.y, texture.width, texture.height);
      sprite->translation.Set(vmath::Vector3(kPortraitX, kPortraitY, 0.0f));
      if (camera::Controller* controller = screens->GetImpl().GetCameraController(slot)) {
        controller->SetDistance(kPortraitDistance, 0.0f, 0);
        controller->RotateYawTo(
            vmath::Quat(0.0f, std::sin(kPortraitYawHalfAngle), 0.0f, std::cos(kPortraitYawHalfAngle)), 0.0f, 0);
      }
    } else {
      VRX_LOG(2, "minigame: no off-screen screen is free; the dealer's portrait stays empty");
    }
    // Kept even without a screen, so Update goes on stepping the actor and Close still hides its
    // markers.
    actor_ = dealer;
    holder->alpha.Set(0.0f);
  } else if (screens != nullptr) {
    screens->ResumeScreen(static_cast<uint32_t>(screen_));
  }
  // Restarting the state puts its frame count back to 0, which makes StateFadeIn show the holder
  // and start the fade.
  stateMachine.Reset(kStateFadeIn);
}

void DealerPortrait::Update(float dt, bool stepActor) {
  // Attached, the layout steps the holder's fade; detached (no face or frame item), the portrait
  // steps it so that the fade-in still ends.
  if (holder->parent == nullptr) holder->alpha.Update(dt);
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  if (actor_ == nullptr || !stepActor) return;
  actor_->UpdateStates(dt);
  actor_->Update(dt);
  actor_->UpdateModel(dt);
}

// Can run twice, as the destructor calls it again after an explicit Close: the null actor and the
// screen of -1 skip their blocks. The markers are hidden first because the actor pointer is
// dropped right after.
void DealerPortrait::Close() {
  holder->alpha.Set(0.0f);
  if (actor_ != nullptr) {
    actor_->HideMarkers();
    actor_ = nullptr;
  }
  if (screen_ >= 0) {
    if (graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance()) {
      screens->ReleaseScreen(static_cast<uint32_t>(screen_));
    }
    screen_ = -1;
  }
  sprite->ClearTexture();
  holder->SetHidden(true);
  stateMachine.Reset(kStateIdle);
}

void DealerPortrait::StateFadeIn(DealerPortrait* portrait, float) {
  vrx::ui::NullItem* holder = portrait->holder;
  if (portrait->stateMachine.GetFramesInState() == 0) {
    holder->SetHidden(false);
    holder->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    return;
  }
  if (holder->alpha.IsFinished()) portrait->stateMachine.ChangeState(kStateShown);
}

}  // namespace tenvo::minigame
