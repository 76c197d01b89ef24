// The pieces the item and effect help texts share: formatting a data text with typed arguments
// (never as a C format), the separator of the text language and the colour close.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/text/vrx_safe_format.h"
#include "item/item_manager.h"

namespace tenvo::datatable {
struct SkillParam;
}

namespace tenvo::item::help {

// `format` (which may be out's own text) formatted with the arguments replaces out; a text cut at
// 2047 bytes is kept and refuses later appends.
void Format(HelpText& out, const char* format, std::initializer_list<vrx::FormatArg> args = {});
HelpText Formatted(const char* format, std::initializer_list<vrx::FormatArg> args = {});
// " " for text language 0, " - " otherwise.
const char* Separator();
// "<I%d>" of an icon, or "" for icon 0.
HelpText IconTag(uint32_t icon);
// The first skill-table row of the id, the owner and the kind (kAnySkillKind for any); owner
// kNoSkillOwner takes the first row of the id whatever its owner.
const datatable::SkillParam* FindSkillRow(uint32_t id, uint32_t owner, int32_t kind);
// The kind-9 row that goes with a skill: by id and character (unless the character is -1), else
// by id alone.
const datatable::SkillParam* FindCompanion(const datatable::SkillParam& skill);

}  // namespace tenvo::item::help
