// Casting an art of the orbment page's member on the party from the arts sub-menu.
#include "campmenu/orbment/campmenu_orbment_menu.h"

namespace tenvo::campmenu {

// Waits on casting from the camp: until then a decided art hands the arts sub-menu back.
void OrbmentMenu::StateTargetEnter(Self* base, float) { static_cast<OrbmentMenu*>(base)->stateMachine.ChangeState(kStateArts); }
void OrbmentMenu::StateTarget(Self* base, float) { static_cast<OrbmentMenu*>(base)->stateMachine.ChangeState(kStateArts); }
void OrbmentMenu::StateTargetLeave(Self* base, float) { static_cast<OrbmentMenu*>(base)->stateMachine.ChangeState(kStateArts); }
void OrbmentMenu::StateAfterCast(Self* base, float) { static_cast<OrbmentMenu*>(base)->stateMachine.PopState(); }

battle::Object::UseSkillResult OrbmentMenu::UseSkill(uint32_t, uint32_t) { return battle::Object::kUseSkillNoChara; }
void OrbmentMenu::DecideCastTarget() {}
void OrbmentMenu::RefreshStatusRows(uint32_t) {}
void OrbmentMenu::PlaceCursorClones() {}
bool OrbmentMenu::IsLowHp(uint32_t) { return false; }

}  // namespace tenvo::campmenu
