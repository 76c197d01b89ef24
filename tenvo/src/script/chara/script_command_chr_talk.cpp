// The character group's talk and naming commands and its small queries: talk functions and reach,
// display names and notice records, face tags, asset and status names, distances, Ani
// parameters, local copies of a chara, and an update of a chara's model at once.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "core/text/vrx_string.h"
#include "core/text/vrx_utf8.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Factor from degrees to radians, used for the notice angle: 90 becomes about 1.571.
constexpr float kTalkDegrees = vrx::kPi / 180.0f;

// A name from a script in a field of 64 bytes: cut before the character that would not fit.
void AssignName(vrx::StaticString<64>& field, const char* text) {
  // A null text counts as an empty one, so assigning it clears the field instead of leaving the
  // old name.
  const char* source = text != nullptr ? text : "";
  char cut[64];
  // One byte of the 64 is kept for the terminator, which leaves 63 for text. With 62 ASCII bytes
  // followed by a three-byte character the prefix is 62 bytes long, so no half character gets into
  // the field.
  const std::size_t length = vrx::GetUTF8PrefixLength(source, sizeof(cut) - 1);
  std::memcpy(cut, source, length);
  // The prefix is copied without a terminator, so it has to be set before the buffer is read as a
  // string on assignment.
  cut[length] = '\0';
  field = cut;
}

}  // namespace

// Ties the command ids to the handlers of this group. A handler that is not bound here cannot be
// reached by its id through this function.
void CommandChr::SetTalkHandlers() {
  Bind(kFaceTag, &CommandChr::ScpChrFaceTag);
  Bind(kSetTalkFunction, &CommandChr::ScpChrSetTalkFunction);
  Bind(kIsAsset, &CommandChr::ScpChrIsAsset);
  Bind(kIsStatusName, &CommandChr::ScpChrIsStatusName);
  Bind(kGetDistance, &CommandChr::ScpChrGetDistance);
  Bind(kCreateLocal, &CommandChr::ScpChrCreateLocal);
  Bind(kSetDisplayName, &CommandChr::ScpChrSetDisplayName);
  Bind(kGetAniParam, &CommandChr::ScpChrGetAniParam);
  Bind(kSetTalkRange, &CommandChr::ScpChrSetTalkRange);
  Bind(kUpdateNow, &CommandChr::ScpChrUpdateNow);
  Bind(kSetNotice, &CommandChr::ScpChrSetNotice);
}

// Runs the tags of the string through the head-tag parser with the face controller's own callback
// as the receiver. A chara without a face controller has nothing to receive them, so the text is
// not parsed at all.
void CommandChr::ScpChrFaceTag(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || chara->faceController == nullptr) return;
  vrx::ui::TextTagParser::ParseHeadTags(thread->GetArgString(2), chara->faceController->onFaceCode);
}

// Both names are overwritten on each call, so an empty string in argument 2 or 3 clears the field
// it stands for.
void CommandChr::ScpChrSetTalkFunction(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  AssignName(chara->talkFunction, thread->GetArgString(2));
  AssignName(chara->talkFunction2, thread->GetArgString(3));
}

// The comparison is exact and sensitive to case. A chara that cannot be resolved answers 0, the
// same as a different name.
void CommandChr::ScpChrIsAsset(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  thread->SetResultInt(chara != nullptr && std::strcmp(chara->GetAssetName(), thread->GetArgString(2)) == 0 ? 1 : 0);
}

// Both the status row and its name may be null; either case answers 0 before the strings are
// compared.
void CommandChr::ScpChrIsStatusName(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  const datatable::StatusParam* row = chara != nullptr ? chara->statusParam : nullptr;
  thread->SetResultInt(row != nullptr && row->name != nullptr && std::strcmp(row->name, thread->GetArgString(2)) == 0
                           ? 1
                           : 0);
}

void CommandChr::ScpChrGetDistance(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) {
    thread->SetResultFloat(0.0f);
    return;
  }
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  // A code that names an actor is measured by the surface distance between the two charas. Only a
  // code that names none goes on to be resolved as a battle target, which yields a bare point.
  if (const chara::Actor* other = thread->GetActor(code)) {
    thread->SetResultFloat(chara->GetSurfaceDistance(*other));
    return;
  }
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  if (!ResolveBattleTarget(thread, code, chara, &point, nullptr)) {
    thread->SetResultFloat(0.0f);
    return;
  }
  // A point has no radius of its own, so only the chara's is taken off: 5 units away with a radius
  // of 0.5 gives 4.5. The length includes the height difference, and the result is negative when
  // the point lies inside the radius.
  thread->SetResultFloat(vmath::Length(point - chara->GetTransform()->position) - chara->GetCollisionRadius());
}

void CommandChr::ScpChrCreateLocal(Thread* thread) {
  chara::Actor* source = ArgChara(thread, 1);
  if (source == nullptr) return;
  // Also on the loading thread: the field's chara-list lock guards the registry there.
  source->CreateCopy(static_cast<uint32_t>(thread->GetArgInt(2)), static_cast<uint32_t>(thread->GetArgInt(3)),
                     thread->owner, source, {});
}

void CommandChr::ScpChrSetDisplayName(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) AssignName(chara->displayName, thread->GetArgString(2));
}

// Looks up the row by the chara's asset name and argument 2, then reads the column given by
// argument 3. Any step that fails gives 0, which a script cannot tell from a stored 0.
void CommandChr::ScpChrGetAniParam(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::AniParamTable* table = tables != nullptr ? tables->GetAniParamTable() : nullptr;
  // The cast turns a negative column into a huge one, -1 into 4294967295, so the single
  // upper-bound test below covers both ends before the values are indexed.
  const auto column = static_cast<uint32_t>(thread->GetArgInt(3));
  const datatable::AniParamTableData* row =
      chara != nullptr && table != nullptr && column < datatable::AniParamTableData::kValueCount
          ? table->Find(chara->GetAssetName(), static_cast<uint32_t>(thread->GetArgInt(2)))
          : nullptr;
  thread->SetResultFloat(row != nullptr ? row->values[column] : 0.0f);
}

void CommandChr::ScpChrSetTalkRange(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    const float reach = thread->GetArgFloat(2);
    // Zero and negative values select the default reach, so a script can restore it by passing 0.
    chara->talkRange = reach > 0.0f ? reach : kDefaultTalkRange;
  }
}

void CommandChr::ScpChrUpdateNow(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    // Both updates get a time step of 0, and the chara's own update runs before the model's.
    chara->Update(0.0f);
    chara->UpdateModel(0.0f);
  }
}

void CommandChr::ScpChrSetNotice(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara::Actor::Notice& notice = chara->notice;
  // Marks the record as filled; the name, distance and angle after it replace whatever an earlier
  // call left. The distance is stored as given, with no default for zero or less.
  notice.set = true;
  AssignName(notice.name, thread->GetArgString(2));
  notice.distance = thread->GetArgFloat(3);
  notice.angle = thread->GetArgFloat(4) * kTalkDegrees;
}

}  // namespace tenvo::script
