// The target cursor's information panel: binding its items, the level and its arrow against the
// leader's, and the HP and stun bars easing to the target's values.
#include "battleflow/hud/battleflow_target_info.h"

#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_target_cursor.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::battle {

namespace {

// A null parent gives null, so a lookup can start from a missing root or group without a check of
// its own.
vrx::ui::Item* InfoFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

template <typename T>
T* InfoFindAs(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = InfoFind(parent, name);
  // The cast itself checks nothing, so the type hash decides first; an item with the right name
  // but another type counts as missing.
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

const Status* InfoStatus(const chara::Actor* chara) {
  const Object* object = chara != nullptr ? chara->battleObject : nullptr;
  return object != nullptr ? object->GetStatus() : nullptr;
}

// Level 0 stands for no chara, no battle object or no status, so callers can compare levels
// without null checks.
uint32_t InfoLevel(const chara::Actor* chara) {
  const Status* status = InfoStatus(chara);
  return status != nullptr ? static_cast<uint32_t>(status->level) : 0u;
}

}  // namespace

TargetInfoPanel::TargetInfoPanel(vrx::ui::Item* panelRoot, TargetCursor* cursor) : owner(cursor), root(panelRoot) {
  level = InfoFindAs<vrx::ui::Number>(root, "lv", vrx::ui::kNumberTypeHash);
  arrow = InfoFindAs<vrx::ui::Sprite>(root, "arrow", vrx::ui::kSpriteTypeHash);
  // Both gauge groups hold an item named "gauge", so each bar is searched from its own group and
  // not from the panel root.
  if (vrx::ui::Item* hp = InfoFind(root, "hp_gauge")) {
    hpGauge.root = hp;
    hpGauge.bar = InfoFindAs<vrx::ui::Sprite>(hp, "gauge", vrx::ui::kSpriteTypeHash);
    hpGauge.damageBar = InfoFindAs<vrx::ui::Sprite>(hp, "damage", vrx::ui::kSpriteTypeHash);
    if (hpGauge.damageBar != nullptr) hpGauge.damageBar->SetHidden(true);
  }
  if (vrx::ui::Item* stun = InfoFind(root, "stun_gauge")) {
    stunGauge.root = stun;
    stunGauge.bar = InfoFindAs<vrx::ui::Sprite>(stun, "gauge", vrx::ui::kSpriteTypeHash);
  }
}

void TargetInfoPanel::Update(float dt) {
  const chara::Actor* target = owner != nullptr ? owner->target : nullptr;
  if (root == nullptr || root->IsHidden() || target == nullptr) return;
  // The flag is cleared only past the return above, so a change of target made while the panel is
  // hidden stays pending until the root shows, and the number is written then.
  if (owner->infoTargetChanged) {
    owner->infoTargetChanged = false;
    if (level != nullptr) level->SetValue(static_cast<int32_t>(InfoLevel(target)));
  }
  if (const Object* object = target->battleObject) {
    hpGauge.SetMax(static_cast<float>(object->GetParam(Object::kParamMaxHp)));
    hpGauge.SetValue(static_cast<float>(object->GetParam(Object::kParamHp)), kValueSeconds);
  }
  if (const Status* status = InfoStatus(target)) {
    // A new threshold shows with the next value change or step of the bar.
    stunGauge.max = status->stunThreshold;
    // A threshold of 0 gives the bar no new value to ease to.
    if (stunGauge.max != 0.0f) stunGauge.SetValue(status->stunGauge, kValueSeconds);
  }
  hpGauge.Advance(dt);
  stunGauge.Advance(dt);
  UpdateLevelArrow();
}

void TargetInfoPanel::UpdateLevelArrow() {
  if (arrow == nullptr) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Without a field manager or a leader this is level 0, so a target of level 1 or more counts as
  // stronger.
  const uint32_t leader = InfoLevel(field != nullptr ? field->player.chara : nullptr);
  const uint32_t aimed = InfoLevel(owner != nullptr ? owner->target : nullptr);
  if (leader == aimed) {
    arrow->SetHidden(true);
    return;
  }
  arrow->SetHidden(false);
  // A leader of level 12 against a target of level 9 gives x = 1; a leader of 9 against 12 gives x
  // = 0.
  arrow->textureScroll.Set(vrx::Vector2(leader > aimed ? 1.0f : 0.0f, 0.0f));
}

}  // namespace tenvo::battle
