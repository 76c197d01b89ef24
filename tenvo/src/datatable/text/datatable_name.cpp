/*
 * Describes the name table's one section to the builder and picks the status name a row shows,
 * which can change as its scenario flag does.
 */
#include "datatable/text/datatable_name.h"

#include "scenario/scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::StringField;

constexpr vrx::datatable::Letter kNameLetters[] = {
    {'F', kNameFlagF}, {'I', kNameFlagI}, {'L', kNameFlagL}, {'A', kNameFlagA}};
constexpr FieldLayout kNameFields[] = {
    StringField(8),  StringField(16), StringField(24), StringField(32),  StringField(64),
    StringField(80), StringField(88), StringField(96), StringField(104), FlagField(48, kNameLetters, 4)};
constexpr vrx::datatable::SectionLayout kNameSection = {"NameTableData", sizeof(NameTableData), kNameFields,
                                                      sizeof kNameFields / sizeof kNameFields[0]};

}  // namespace

bool NameTable::Build(const char* file) { return BuildSections(file, &kNameSection, 1, &slot_); }

const char* NameTable::GetStatusName(const NameTableData* row) {
  // A row with no flag number or an empty alternative is settled here, so the flag is read only
  // when the alternative could be shown. The row itself must not be null.
  if (row->altStatusFlag == 0 || row->altStatusName == nullptr || row->altStatusName[0] == '\0') {
    return row->statusName;
  }
  return scenario::GetFlag(row->altStatusFlag) ? row->altStatusName : row->statusName;
}

}  // namespace tenvo::datatable
