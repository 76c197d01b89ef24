// The damage pop-ups' groups and entries: what each result kind shows, where an entry starts and
// how it moves, stacks, jumps and fades.
#include "battleflow/hud/battleflow_damage_popup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battle/combat/battle_object.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/text/vrx_hash.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

// Turns combat results into numbers and short texts that float over charas. Show looks up the
// result's kind, takes the chara's group or claims a free one, clones the layout's template item
// and stores it as a hidden Entry. Update then runs the delays, projects the group's anchor to the
// screen, places, ages and fades the entries, and gives an emptied group back. The groups live in
// one pool array and `active` holds raw pointers into it, so the pool must not be resized or
// cleared while a group is active. Initialize has to run before Show, since an empty pool drops
// the results.
constexpr float kPopupPi = 3.14159265f;
constexpr const char* kPopupBuffFunction = "btlcom.AniBtlBuffEffect";
constexpr const char* kPopupBadFunction = "スクリプト関数名が不正 (%s)";
constexpr const char* kPopupPoolFull = "damage pop-ups: all %u groups are in use; the result (kind %d) is dropped";
constexpr const char* kPopupLayoutMissing = "damage pop-ups: layout %d lacks \"%s\"; the result is dropped";
// Result flags the pop-ups read beyond the entity's own.
constexpr uint32_t kPopupFlagPlusText = 0x08;
constexpr uint32_t kPopupFlagNoBuff = 0x80;
constexpr uint32_t kPopupFlagSmall = 0x01;
constexpr uint32_t kPopupFlagLarge = 0x02;
constexpr uint32_t kPopupFlagBoosted = 0x20;
// Kind 1's pop of the Number and its fall.
constexpr float kPopupPopScale = 2.0f;
constexpr float kPopupPopTarget = 0.7f;
constexpr float kPopupPopSeconds = 0.15f;
// Layout y grows downwards here (pushDown and the text stack add to y), so this negative offset
// and the recovery one both carry a number up the screen.
constexpr float kPopupDamageFall = -200.0f;
constexpr float kPopupRecoveryRise = -60.0f;
// Longer than a number lives: kNumberLife plus kFadeSeconds is 1.2 s, so an entry ends at about
// 0.6 of the motion. A damage number with its quadratic ease has then moved 0.36 * -200 = -72
// units, a recovery number with its linear one 0.6 * -60 = -36.
constexpr float kPopupMotionSeconds = 2.0f;
constexpr float kPopupCriticalHold = -30.0f;
constexpr float kPopupExtraScale = 0.75f;
// Shares of the layout's size that bound entries with kKeepOnScreen and the text block's x: on a
// layout 1920 wide, x stays between 96 and 1824.
constexpr float kPopupScreenMin = 0.05f;
constexpr float kPopupScreenMax = 0.95f;

// One row of the kind table: a text key or none, the Number's tint in bytes and its scale.
struct PopupKind {
  const char* key;  // null: a number
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  float scale;
};

// What kinds 1 to 55 show; a kind without a key or number (8, 12, 46) shows nothing.
const PopupKind* PopupKindOf(int32_t kind) {
  // The row's position is the kind: kind k reads row k - 1. The empty rows hold their places so
  // that later kinds keep their numbers, so a row may be added at the end but not removed or
  // inserted in between.
  static const PopupKind kTable[] = {
      {nullptr, 255, 255, 255, 1.0f},                       // 1, coloured by the target
      {"TXT_BTL_DMG_EP_DAMAGE", 181, 123, 255, 0.5f},       // 2
      {"TXT_BTL_DMG_CP_DAMAGE", 211, 224, 108, 0.5f},       // 3
      {nullptr, 255, 255, 170, 1.0f},                       // 4
      {nullptr, 190, 255, 255, 1.0f},                       // 5
      {nullptr, 190, 255, 190, 1.0f},                       // 6
      {"TXT_BTL_DMG_MISS", 255, 255, 255, 1.0f},            // 7
      {nullptr, 0, 0, 0, 0.0f},                             // 8
      {"TXT_BTL_DMG_CRITICAL", 255, 202, 115, 1.0f},        // 9
      {"TXT_BTL_DMG_GUARD", 200, 200, 200, 1.0f},           // 10
      {"TXT_BTL_DMG_OVERKILL", 255, 255, 255, 1.0f},        // 11
      {nullptr, 0, 0, 0, 0.0f},                             // 12
      {"TXT_BTL_DMG_RESIST", 255, 255, 255, 1.0f},          // 13
      {"TXT_BTL_DMG_RESIST", 255, 128, 128, 1.0f},          // 14
      {"TXT_BTL_DMG_STEALTH", 255, 255, 255, 1.0f},         // 15
      {"TXT_BTL_DMG_STR_UP", 255, 214, 60, 1.0f},           // 16
      {"TXT_BTL_DMG_DEF_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_ATS_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_ADF_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_SPD_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_MOV_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_ATTACK_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_DEFEND_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_MAGIC_ATTACK_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_MAGIC_DEFEND_UP", 255, 214, 60, 1.0f},
      {"TXT_BTL_DMG_HATE_UP", 255, 214, 60, 1.0f},          // 26
      {"TXT_BTL_DMG_STR_DOWN", 170, 208, 255, 1.0f},        // 27
      {"TXT_BTL_DMG_DEF_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_ATS_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_ADF_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_SPD_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_MOV_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_ATTACK_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_DEFEND_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_MAGIC_ATTACK_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_MAGIC_DEFEND_DOWN", 170, 208, 255, 1.0f},
      {"TXT_BTL_DMG_HATE_DOWN", 170, 208, 255, 1.0f},       // 37
      {"TXT_BTL_DMG_DELAY", 170, 208, 255, 1.0f},           // 38
      {"TXT_BTL_DMG_ZERO_DELAY", 255, 220, 220, 1.0f},      // 39
      {"TXT_BTL_DMG_ALL_CANCEL", 180, 180, 180, 1.0f},      // 40
      {"TXT_BTL_DMG_SBREAK_FAILD", 180, 180, 180, 1.0f},
      {"TXT_BTL_DMG_ARTS_FAILD", 180, 180, 180, 1.0f},
      {"TXT_BTL_DMG_HP_REGENE", 255, 220, 220, 1.0f},       // 43
      {"TXT_BTL_DMG_EP_REGENE", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_CP_REGENE", 255, 220, 220, 1.0f},
      {nullptr, 0, 0, 0, 0.0f},                             // 46
      {"TXT_BTL_DMG_STEAL_BONUS", 255, 220, 220, 1.0f},     // 47
      {"TXT_BTL_DMG_REFLECT", 255, 220, 220, 1.0f},         // 48
      {"TXT_BTL_DMG_MINDS_EYE", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_OVERDRIVE", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_HP_SHIELD", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_PERFECT_GUARD", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_EXP_GET", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_AT_BONUS_GET", 255, 220, 220, 1.0f},
      {"TXT_BTL_DMG_DEBUFF_SHIELD", 255, 220, 220, 1.0f},   // 55
  };
  // Catches a row added or lost, but not two rows swapped; the order has to be kept by hand.
  static_assert(sizeof(kTable) / sizeof(kTable[0]) == 55);
  if (kind < 1 || kind > 55) return nullptr;
  const PopupKind& row = kTable[kind - 1];
  // Kinds 1 and 4 to 6 have no key yet are valid, as they print the value itself. A row without a
  // key above 6 is a filler and comes back as null, which makes Show return before it takes a
  // group.
  return row.key != nullptr || kind <= 6 ? &row : nullptr;
}

// Kinds 2 and 3 count as numbers although they have a text key: their text carries the value, and
// they are placed on the layout's root at the chara's screen point, not in the text stack.
bool PopupIsNumber(int32_t kind) { return kind >= 1 && kind <= 6; }

// Update acts on two of these classes, up and down, to choose the buff effect's argument. Kind 37
// falls in kClassEffect and so starts no buff effect.
uint32_t PopupClassOf(int32_t kind) {
  if (kind >= 1 && kind <= 6) return DamagePopup::kClassNumber;
  if (kind >= 16 && kind <= 26) return DamagePopup::kClassUp;
  if (kind >= 27 && kind <= 36) return DamagePopup::kClassDown;
  if (kind == 15 || (kind >= 37 && kind <= 50)) return DamagePopup::kClassEffect;
  return DamagePopup::kClassOther;
}

bool PopupCharaLoaded(const chara::Actor* chara) { return chara != nullptr && chara->loaded.load(); }

float PopupCharaHeight(chara::Actor* chara) {
  const datatable::StatusParam* row = chara != nullptr ? chara->statusParam : nullptr;
  // The table's height is scaled by the chara's y scale. Without a row the 0 makes TakeGroup fall
  // back to its minimum offset of 1.
  return row != nullptr ? row->height * chara->GetTransform()->scale.y : 0.0f;
}

// The centre of the chara model's box in x and z, its bottom in y; the chara's position without
// a model.
vmath::Vector3 PopupCharaBase(chara::Actor* chara) {
  if (const vrx::ModelInstance* model = chara->GetModelInstance()) {
    const vmath::Vector3 low = model->boundsMin;
    const vmath::Vector3 high = model->boundsMax;
    // A box whose low corner lies above its high one on some axis is empty or not yet filled; its
    // centre would be meaningless, so the chara's position is used instead.
    if (low.x <= high.x && low.y <= high.y && low.z <= high.z) {
      return vmath::Vector3((low.x + high.x) * 0.5f, low.y, (low.z + high.z) * 0.5f);
    }
  }
  return chara->GetTransform()->position;
}

const vrx::Camera* PopupCamera(const vrx::Camera* chosen) {
  if (chosen != nullptr) return chosen;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  return cameras != nullptr ? &cameras->camera : nullptr;
}

// The anchor on screen in layout units; z is the view depth (0 or less behind the camera).
vmath::Vector3 PopupProject(const vrx::Camera* camera, const vrx::ui::Layout* layout, const vmath::Vector3& anchor) {
  // The zero depth makes Update treat the anchor as behind the camera, so without a camera the
  // entries stay hidden unless they have kShowBehindCamera.
  if (camera == nullptr || layout == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector4 projected = camera->WorldToScreen(anchor);
  // The projection gives x and y as shares of the screen: 0.5 on a layout 1920 wide becomes 960.
  return vmath::Vector3(projected.x * static_cast<float>(layout->width),
                        projected.y * static_cast<float>(layout->height), projected.w);
}

// A draw is taken even for a reach of 0, so that the battle's draws do not depend on the stack.
float PopupDrawSpread(float reach) {
  Manager* battles = Manager::GetInstance();
  // Without a battle manager the middle value is used, which gives a spread of 0.
  const uint32_t draw = battles != nullptr ? battles->Draw() : 0x80000000u;
  const float unit = static_cast<float>(static_cast<double>(draw) / 4294967296.0);
  // Maps the draw to -reach up to reach. With a reach of 32, a draw of 0x40000000 is 0.25 and
  // gives -32 + 16 = -16.
  return -reach + 2.0f * reach * unit;
}

float PopupTextHeight(const vrx::ui::Number* number) {
  return number != nullptr ? number->height * number->scale.current.y : 0.0f;
}

// The HP gauge of the chara's battle chara, which a hit's number shows and hides in a turn battle;
// null outside one.
HPGauge* PopupTurnBattleGauge(const chara::Actor* chara) {
  const Manager* battles = Manager::GetInstance();
  if (battles == nullptr || battles->turnBattleActive == 0 || chara == nullptr || chara->battleChara == nullptr) {
    return nullptr;
  }
  return chara->battleChara->hpGauge;
}

vmath::Vector3 PopupColour(uint8_t red, uint8_t green, uint8_t blue) {
  return vmath::Vector3(red / 255.0f, green / 255.0f, blue / 255.0f);
}

void PopupSetText(vrx::ui::Number* number, const char* text) {
  number->text = text != nullptr ? text : "";
  number->layoutNeeded = true;
}

// A type hash of 0 skips the type check, so pass it just for plain Items; for a derived T the hash
// is what makes the static_cast valid.
template <typename T>
T* PopupChild(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  return item != nullptr && (typeHash == 0 || item->GetTypeHash() == typeHash) ? static_cast<T*>(item) : nullptr;
}

// The entry's rectangle on its parent as the overlap test reads it: x, y the top left corner.
struct PopupRect {
  float x, y, w, h;
  bool Overlaps(const PopupRect& other) const {
    // The comparisons are strict, so rectangles that merely touch do not overlap. An entry 40 high
    // moved down by exactly 40 is therefore clear of one of the same height that it covered.
    return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
  }
};

// An item's translation is the centre of its text, so half the size is taken off: a text of 80 by
// 40 at (100, 200) starts at (60, 180). `extraDown` tries a lower place without moving the item.
PopupRect PopupRectOf(const DamagePopup::Entry& entry, float extraDown) {
  const vrx::ui::Number* number = entry.number;
  const float w = number != nullptr ? number->width * number->scale.current.x : 0.0f;
  const float h = PopupTextHeight(number);
  const vmath::Vector3 at = entry.item->translation.current;
  return PopupRect{at.x - w * 0.5f, at.y + extraDown - h * 0.5f, w, h};
}

}  // namespace

DamagePopup::~DamagePopup() { Destroy(); }

bool DamagePopup::Initialize(uint32_t count) {
  // Room for the full pool is reserved before the count is set, so a later resize within
  // kGroupCount finds its storage already there.
  if (!groups.Reserve(kGroupCount)) return false;
  return groups.Resize(count);
}

float DamagePopup::GetDelay(int32_t kind) { return chara::Actor::GetPopupHeightFactor(kind); }

void DamagePopup::RunBuffEffect(chara::Actor* chara, int32_t up) {
  uint32_t index = 0;
  vrx::script::Script* script = chara != nullptr ? chara->FindAniFunction(kPopupBuffFunction, &index) : nullptr;
  const chara::ScriptLink& link = chara::GetScriptLink();
  // A missing script function costs the effect and a log line; the pop-up itself goes on.
  if (script == nullptr || link.callSync == nullptr) {
    VRX_LOG(3, kPopupBadFunction, kPopupBuffFunction);
    return;
  }
  const uint32_t argument = vrx::script::Value::FromInt(up).GetWord();
  link.callSync(chara, script, index, &argument, 1);
}

DamagePopup::Group* DamagePopup::TakeGroup(chara::Actor* chara, const ResultEntry& result) {
  // A chara has one group, so its results share a layout and stack against each other. The offset
  // chosen for the first result stays until the group is freed, whoever causes the later ones.
  for (Group* group : active) {
    if (group->chara == chara) return group;
  }
  Group* group = nullptr;
  for (Group& each : groups) {
    if (each.inUse == 0) {
      group = &each;
      break;
    }
  }
  // With no free group the caller gets null and drops the result; groups already showing are not
  // cut short to make room.
  if (group == nullptr) {
    VRX_LOG(2, kPopupPoolFull, static_cast<uint32_t>(groups.GetCount()), result.result.kind);
    return nullptr;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* textRoot = PopupChild<vrx::ui::Item>(root, "str_root", 0);
  vrx::ui::Item* itemTemplate = PopupChild<vrx::ui::Item>(root, "item_template", 0);
  // Both items are needed, the template to clone and the root to hang texts on. The group is
  // written to after this test, so a failure leaves it free and just the layout has to go back.
  if (textRoot == nullptr || itemTemplate == nullptr) {
    VRX_LOG(2, kPopupLayoutMissing, kLayoutId, textRoot == nullptr ? "str_root" : "item_template");
    if (layout != nullptr) ui->ReleaseLayout(layout);
    return nullptr;
  }
  // The template is there to be cloned and must not appear itself; Show clears the hidden flag on
  // its clone.
  itemTemplate->SetHidden(true);
  float height = PopupCharaHeight(chara);
  chara::Actor* source = result.source != nullptr ? result.source->GetChara() : nullptr;
  // The smaller of target and source decides the height, which keeps the numbers low on a tall
  // target hit by a small chara.
  if (source != nullptr) height = std::min(height, PopupCharaHeight(source));
  group->chara = chara;
  group->layout = layout;
  group->textRoot = textRoot;
  group->itemTemplate = itemTemplate;
  // Half the height, at least 1: a target 6 high hit by a source 4 high gives 2, by one 1.8 high
  // gives 1 and not 0.9.
  group->offset = vmath::Vector3(0.0f, std::max(1.0f, height / 2.0f), 0.0f);
  group->anchor = PopupCharaBase(chara) + group->offset;
  group->entries.RemoveAll();
  group->lastNumberHeight = 0.0f;
  group->inUse = 1;
  active.PushBack(group);
  return group;
}

void DamagePopup::Show(const ResultEntry& result, chara::Actor* chara, float delay, uint32_t flags) {
  const int32_t kind = result.result.kind;
  const PopupKind* row = PopupKindOf(kind);
  // Tested before TakeGroup, so a result that shows nothing does not claim a group and a layout.
  if (row == nullptr || !PopupCharaLoaded(chara)) return;
  Group* group = TakeGroup(chara, result);
  if (group == nullptr) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* item = ui->CloneItem(group->itemTemplate, true);
  vrx::ui::Number* number = PopupChild<vrx::ui::Number>(item, "Number", vrx::ui::kNumberTypeHash);
  if (number == nullptr) {
    VRX_LOG(2, kPopupLayoutMissing, kLayoutId, "Number");
    delete item;
    if (group->entries.IsEmpty()) FreeGroup(*group);
    return;
  }
  item->SetHidden(false);
  const bool isNumber = PopupIsNumber(kind);
  const DamageResult& damage = result.result;
  vmath::Vector3 colour = PopupColour(row->red, row->green, row->blue);
  float numberScale = row->scale;
  char buffer[64];
  if (row->key != nullptr) {
    const char* text = datatable::Manager::FindText(vrx::ComputeNameHash(row->key));
    if (kind == 2 || kind == 3) {
      // For kinds 2 and 3 the table's text serves as the printf pattern, so its conversion has to
      // fit one int. Longer output is cut to the buffer's 63 characters.
      std::snprintf(buffer, sizeof(buffer), text, damage.value);
      text = buffer;
    }
    PopupSetText(number, text);
  } else if (kind == 1 && (damage.flags & kPopupFlagPlusText) != 0) {
    std::snprintf(buffer, sizeof(buffer), "+%d", damage.value);
    PopupSetText(number, buffer);
    numberScale = kPopupExtraScale;
  } else {
    number->SetValue(damage.value);
  }
  // The target's side wins over the element: a player or party member gets red even for a magical
  // hit. Other targets get light blue for a magical hit and otherwise keep the row's white.
  if (kind == 1) {
    const uint32_t actorKind = chara->kind;
    if (actorKind == chara::kCharaKindPlayer || actorKind == chara::kCharaKindPartyMember) {
      colour = PopupColour(255, 50, 25);
    } else if ((damage.flags & DamageResult::kMagical) != 0) {
      colour = PopupColour(105, 250, 255);
    }
  }
  if (vrx::ui::Item* weak = PopupChild<vrx::ui::Item>(item, "Weak", 0)) {
    weak->SetHidden((damage.flags & DamageResult::kElementWeak) == 0);
  }
  (isNumber ? group->layout->root : group->textRoot)->AddChild(item, nullptr);

  Entry entry;
  entry.item = item;
  entry.number = number;
  if (HPGauge* gauge = PopupTurnBattleGauge(chara)) gauge->ShowOpaque();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  // The bound must not exceed the eight slots of Entry::extras, which the loop fills without a
  // further test.
  const uint32_t extras = std::min(damage.extraCount, DamageResult::kMaxExtras);
  for (uint32_t i = 0; i < extras; ++i) {
    vrx::ui::Item* copy = ui->CloneItem(number, true);
    if (copy == nullptr || copy->GetTypeHash() != vrx::ui::kNumberTypeHash) {
      delete copy;
      continue;
    }
    auto* extra = static_cast<vrx::ui::Number*>(copy);
    // The extra amounts hang below the number in steps of 40: the first at 40, the second at 80.
    const float y = kExtraStep * static_cast<float>(i + 1);
    extra->StartTranslation(vmath::Vector3(0.0f, y, 0.0f), 0.0f, vrx::kEasingLinear);
    extra->StartScale(vmath::Vector3(kPopupExtraScale, kPopupExtraScale, kPopupExtraScale), 0.0f, vrx::kEasingLinear);
    std::snprintf(buffer, sizeof(buffer), "+%d", damage.extras[i].amount);
    PopupSetText(extra, buffer);
    datatable::AttrColor tint{1.0f, 1.0f, 1.0f};
    if (orbments != nullptr) tint = orbments->GetAttrColor(static_cast<uint8_t>(damage.extras[i].id));
    extra->color.Set(vmath::Vector3(tint.red, tint.green, tint.blue));
    // Update reveals the extras together with the entry once its delay has run out.
    extra->SetHidden(true);
    number->AddChild(extra, nullptr);
    entry.extras[entry.extraCount++] = extra;
  }
  for (vrx::ui::Number::NumRenderer* glyph : number->GetGlyphs()) glyph->color = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  number->color.Set(colour);
  item->alpha.Set(1.0f);
  // The later tests win: boosted over large over small. Flags 0x01 and 0x02 together give 1.5, and
  // adding 0x20 gives 1.4.
  float entryScale = 1.0f;
  if ((damage.flags & kPopupFlagSmall) != 0) entryScale = 0.7f;
  if ((damage.flags & kPopupFlagLarge) != 0) entryScale = 1.5f;
  if ((damage.flags & kPopupFlagBoosted) != 0) entryScale = 1.4f;
  item->StartScale(vmath::Vector3(entryScale, entryScale, entryScale), 0.0f, vrx::kEasingLinear);
  // Damage starts at double size and shrinks to 0.7 in 0.15 s through the second StartScale
  // further down; other kinds take their scale at once.
  if (kind == 1) {
    number->StartScale(vmath::Vector3(kPopupPopScale, kPopupPopScale, 1.0f), 0.0f, vrx::kEasingLinear);
  } else {
    number->StartScale(vmath::Vector3(numberScale, numberScale, numberScale), 0.0f, vrx::kEasingLinear);
  }
  // The stacking and the overlap test below read the number's width and height, so the glyphs are
  // laid out with the new text first.
  number->LayoutGlyphs();

  const vmath::Vector3 screen = PopupProject(PopupCamera(camera), group->layout, group->anchor);
  vmath::Vector3 start = isNumber ? screen : vmath::Vector3(0.0f, 0.0f, 0.0f);
  if (kind == 1) {
    uint32_t numbers = 0;
    for (const Entry& each : group->entries) numbers += each.isText == 0 ? 1 : 0;
    const float n = static_cast<float>(numbers);
    // Counts the numbers already up, not the texts. The first has a reach of 0 and sits on the
    // anchor, the third has 2 * 32 = 64, and from the fourth on the reach is held at 80. Each one
    // also starts a number's height lower than the one before.
    entry.offset.x = PopupDrawSpread(std::min(kSpreadStep * n, kSpreadMax));
    entry.offset.y = n * number->height;
    start += entry.offset;
  }
  // Set before the overlap test, because PopupRectOf reads the place from the item itself.
  item->StartTranslation(start, 0.0f, vrx::kEasingLinear);
  entry.isText = isNumber ? 0 : 1;
  // Plain damage skips this search, as its spread and its step by count already separate it.
  if (kind != 1 || (damage.flags & kPopupFlagBoosted) != 0) {
    // Clear of every entry of the same form already up: each overlap moves it down its height.
    const float height = PopupTextHeight(number);
    for (Group* other : active) {
      for (const Entry& each : other->entries) {
        if (each.isText != entry.isText) continue;
        if (!PopupRectOf(each, 0.0f).Overlaps(PopupRectOf(entry, entry.pushDown))) continue;
        entry.pushDown += height;
      }
    }
    // Update places numbers from `offset` again each frame, so the push has to be stored there.
    // Texts get their places from the stack in Update, which replaces this first one.
    if (isNumber) entry.offset.y += entry.pushDown;
    item->StartTranslation(start + vmath::Vector3(0.0f, entry.pushDown, 0.0f), 0.0f, vrx::kEasingLinear);
  }
  if (kind >= 4 && kind <= 6) {
    entry.motion.Start(kPopupRecoveryRise, kPopupMotionSeconds, vrx::kEasingLinear);
  } else if (kind == 9) {
    entry.motion.Set(kPopupCriticalHold);
  } else if (kind == 1) {
    entry.motion.Start(kPopupDamageFall, kPopupMotionSeconds, vrx::kEasingQuadraticIn);
    number->StartScale(vmath::Vector3(kPopupPopTarget, kPopupPopTarget, 1.0f), kPopupPopSeconds,
                       vrx::kEasingQuadraticIn);
  }
  entry.delay = delay;
  // Either side can silence the buff effect: the caller through `flags` or the result through its
  // own bit.
  entry.flags = flags | ((damage.flags & kPopupFlagNoBuff) != 0 ? kNoBuffEffect : 0);
  entry.entryClass = PopupClassOf(kind);
  // Hidden until its delay ran out and it is placed.
  item->SetHidden(true);
  group->entries.PushBack(entry);
}

void DamagePopup::Update(float dt) {
  // Suspending freezes delays, ages and motions alike, so the entries go on from the same point
  // afterwards.
  if (suspended != 0) return;
  const vrx::Camera* view = PopupCamera(camera);
  for (uint64_t g = 0; g < active.GetCount();) {
    Group& group = *active[g];
    // A chara that is no longer loaded leaves the anchor where it was, so its last pop-ups play
    // out in place.
    if (PopupCharaLoaded(group.chara)) group.anchor = PopupCharaBase(group.chara) + group.offset;
    const vmath::Vector3 screen = PopupProject(view, group.layout, group.anchor);
    const bool behind = screen.z <= 0.0f;
    const float width = static_cast<float>(group.layout->width);
    const float height = static_cast<float>(group.layout->height);
    float stacked = 0.0f;
    for (uint64_t e = 0; e < group.entries.GetCount();) {
      Entry& entry = group.entries[e];
      // The frame in which the delay runs out still skips the entry, and the rest is not carried
      // over. A delay of 0.03 s at 0.016 s a frame shows the entry in the third frame.
      if (entry.delay > 0.0f) {
        entry.delay -= dt;
        ++e;
        continue;
      }
      entry.motion.Update(dt);
      if (!behind || (entry.flags & kShowBehindCamera) != 0) {
        const float textHeight = PopupTextHeight(entry.number);
        if (entry.isText != 0) {
          entry.item->StartTranslation(vmath::Vector3(0.0f, entry.motion.current + stacked, 0.0f), 0.0f,
                                       vrx::kEasingLinear);
          // Three texts 40 high sit at 0, 30 and 60 and leave `stacked` at 90, which later centres
          // the block.
          stacked += kTextStep * textHeight;
        } else {
          // Behind the camera both signs are turned, and kKeepOnScreen then brings the point back
          // to an edge: an x of 300 becomes -300 and is held at 96 on a layout 1920 wide.
          const float sign = behind ? -1.0f : 1.0f;
          float x = sign * (screen.x + entry.offset.x);
          float y = sign * (screen.y + entry.offset.y + entry.motion.current);
          if ((entry.flags & kKeepOnScreen) != 0) {
            x = std::clamp(x, kPopupScreenMin * width, kPopupScreenMax * width);
            // The push is applied again at the edge, or all entries held there would lie on top of
            // each other. On a layout 1080 high, one pushed by 40 rests at 54 + 40 = 94 at the
            // top, or at 1026 - 40 = 986 at the bottom.
            if (y < kPopupScreenMin * height) y = kPopupScreenMin * height + entry.pushDown;
            if (y > kPopupScreenMax * height) y = kPopupScreenMax * height - entry.pushDown;
          }
          entry.item->StartTranslation(vmath::Vector3(x, y, screen.z + entry.offset.z), 0.0f, vrx::kEasingLinear);
          group.lastNumberHeight = textHeight;
        }
        entry.item->SetHidden(false);
      } else {
        entry.item->SetHidden(true);
      }
      for (uint32_t i = 0; i < entry.extraCount; ++i) entry.extras[i]->SetHidden(false);
      if (entry.state != kStateFading) {
        if (entry.motion.IsFinished()) {
          const auto& glyphs = entry.number->GetGlyphs();
          for (uint64_t i = 0; i < glyphs.GetCount(); ++i) {
            // Each glyph jumps for 0.25 s and starts 0.05 s after the one before. The first peaks
            // at 0.125 s and lands at 0.25 s; the fourth leaves at 0.15 s and lands at 0.4 s. An
            // entry whose motion still runs does not jump.
            const float t = std::clamp(4.0f * entry.elapsed - 0.2f * static_cast<float>(i), 0.0f, 1.0f);
            glyphs[i]->offset.y = -kJumpHeight * std::sin(kPopupPi * t);
          }
        }
        // Runs once, in the first frame after the delay, so the effect comes with the text and not
        // with the result. An entry hidden behind the camera starts it too.
        if (entry.state == kStateNew) {
          if ((entry.flags & kNoBuffEffect) == 0 && buffEffect != nullptr) {
            if (entry.entryClass == kClassUp) buffEffect(group.chara, 1);
            if (entry.entryClass == kClassDown) buffEffect(group.chara, 0);
          }
          entry.state = kStateShowing;
        }
        entry.elapsed += dt;
        if (entry.elapsed > (entry.isText != 0 ? kTextLife : kNumberLife)) {
          entry.item->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
          entry.state = kStateFading;
        }
      } else if (entry.item->alpha.IsFinished() || entry.item->IsHidden()) {
        // A chara left at 0 HP loses its gauge with its last number.
        HPGauge* gauge = PopupTurnBattleGauge(group.chara);
        if (gauge != nullptr && gauge->GetHpTarget() <= 0.0f) gauge->Show(0, 0.0f);
        // Erase drops the record alone, so the item has to be destroyed first. The index stays,
        // because the next entry moves into this place.
        DestroyEntry(entry);
        group.entries.Erase(&entry);
        continue;
      }
      ++e;
    }
    if (stacked > 0.0f) {
      // The block of texts is centred on the anchor and kept inside the layout, then moved below
      // the last number placed. For an anchor at 500 and a stack of 90 it starts at 455 plus that
      // number's height. The inner max keeps the clamp's limits in order when the stack is taller
      // than the layout.
      float y = screen.y - stacked / 2.0f;
      y = std::clamp(y, 0.0f, std::max(0.0f, height - stacked));
      const float x = std::clamp(screen.x, kPopupScreenMin * width, kPopupScreenMax * width);
      group.textRoot->StartTranslation(vmath::Vector3(x, y + group.lastNumberHeight, screen.z), 0.0f,
                                       vrx::kEasingLinear);
    }
    if (group.entries.IsEmpty()) {
      FreeGroup(group);
      active.Erase(active.GetData() + g);
      continue;
    }
    ++g;
  }
}

void DamagePopup::DestroyEntry(Entry& entry) {
  // The parent must let go of the item before it is deleted, or its child list would point at
  // freed memory.
  if (entry.item != nullptr && entry.item->parent != nullptr) entry.item->parent->RemoveChild(entry.item);
  delete entry.item;
  entry.item = nullptr;
  entry.number = nullptr;
}

void DamagePopup::FreeGroup(Group& group) {
  // The items hang in the group's layout tree, so they are taken out before the layout is
  // released.
  for (Entry& entry : group.entries) DestroyEntry(entry);
  // The entries' storage stays with the group for its next chara.
  group.entries.RemoveAll();
  if (group.layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(group.layout);
  }
  group.layout = nullptr;
  group.textRoot = nullptr;
  group.itemTemplate = nullptr;
  group.chara = nullptr;
  group.lastNumberHeight = 0.0f;
  group.inUse = 0;
}

void DamagePopup::ReleaseAll() {
  // FreeGroup leaves `active` alone, which is what makes this walk valid; the list is emptied
  // afterwards in one step.
  for (Group* group : active) FreeGroup(*group);
  active.RemoveAll();
}

void DamagePopup::ForgetChara(const chara::Actor* chara) {
  if (chara == nullptr) return;
  // Walks backwards, so an erase moves just the pointers already looked at.
  for (uint64_t i = active.GetCount(); i-- > 0;) {
    if (active[i]->chara != chara) continue;
    FreeGroup(*active[i]);
    active.Erase(&active[i]);
  }
}

void DamagePopup::Destroy() {
  // Has to come before the pool is cleared, because `active` points into its storage.
  ReleaseAll();
  groups.Clear();
  active.Clear();
}

}  // namespace tenvo::battle
