/*
 * Builds short help texts through a bounded formatter and looks up skill rows for them.
 */
#include "item/item_help_format.h"

#include "datatable/chara/datatable_skill.h"
#include "item/item_tables.h"

namespace tenvo::item::help {

void Format(HelpText& out, const char* format, std::initializer_list<vrx::FormatArg> args) {
  // The text is built in a local buffer because format may point into out, which must stay intact
  // until formatting ends.
  char buffer[HelpText::kCapacity];
  vrx::SafeFormat(buffer, sizeof buffer, format, args);
  out = buffer;
}

HelpText Formatted(const char* format, std::initializer_list<vrx::FormatArg> args) {
  HelpText text;
  Format(text, format, args);
  return text;
}

const char* Separator() { return Tables::TextLanguage() == 0 ? " " : " - "; }

HelpText IconTag(uint32_t icon) { return icon != 0 ? Formatted("<I%d>", {icon}) : HelpText(); }

const datatable::SkillParam* FindSkillRow(uint32_t id, uint32_t owner, int32_t kind) {
  const datatable::SkillTable* skills = Tables::Skills();
  // Checked before the cast to 16 bits, which would turn 0x10005 into skill 5.
  if (skills == nullptr || id > 0xFFFF) return nullptr;
  return skills->FindSkill(static_cast<uint16_t>(id), owner, kind);
}

const datatable::SkillParam* FindCompanion(const datatable::SkillParam& skill) {
  constexpr int32_t kCompanionKind = 9;
  return FindSkillRow(skill.id, skill.chrId, kCompanionKind);
}

}  // namespace tenvo::item::help
