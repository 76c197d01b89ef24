/*
 * Forwards the quest screens' requests to whichever function table is installed in `gLink`. Each
 * call checks both the table and its own entry, so a partly filled table works, and whatever is
 * absent does nothing or answers 0 or false.
 */
#include "notemenu/notemenu_quest_link.h"

namespace tenvo::quest {
namespace {

constexpr int32_t kActionConfirm = 20;
constexpr int32_t kActionCancel = 21;
// Used as a mask, so a state with further bits set, such as 3, still counts as pressed.
constexpr uint8_t kPressedThisFrame = 1;

// Only the pointer is kept, so the table must outlive its use here.
const Link* gLink = nullptr;

}  // namespace

void InstallLink(const Link* link) { gLink = link; }

void RunOnThread1(const char* qualifiedName, const int32_t* arguments, uint32_t count) {
  if (gLink != nullptr && gLink->runOnThread1 != nullptr) gLink->runOnThread1(qualifiedName, arguments, count);
}

bool Thread1Runs(const char* functionName) {
  return gLink != nullptr && gLink->thread1Runs != nullptr && gLink->thread1Runs(functionName);
}

// A 0 can be the function's own result or mean that nothing ran; callers cannot tell the two
// apart.
int32_t CallSync(const char* qualifiedName, const int32_t* arguments, uint32_t count) {
  return gLink != nullptr && gLink->callSync != nullptr ? gLink->callSync(qualifiedName, arguments, count) : 0;
}

void QuestStarted(uint32_t quest) {
  if (gLink != nullptr && gLink->questStarted != nullptr) gLink->questStarted(quest);
}

int32_t GetGlobalWorkInt(uint32_t index) {
  return gLink != nullptr && gLink->getGlobalWorkInt != nullptr ? gLink->getGlobalWorkInt(index) : 0;
}

void SetGlobalWorkInt(uint32_t index, int32_t value) {
  if (gLink != nullptr && gLink->setGlobalWorkInt != nullptr) gLink->setGlobalWorkInt(index, value);
}

void OpenItemGetDialog(int32_t item) {
  if (gLink != nullptr && gLink->openItemGetDialog != nullptr) gLink->openItemGetDialog(item);
}

bool IsItemGetDialogOpen() {
  return gLink != nullptr && gLink->isItemGetDialogOpen != nullptr && gLink->isItemGetDialogOpen();
}

// The final `&&` turns the masked bits into a plain bool.
bool ConfirmPressed() {
  return gLink != nullptr && gLink->actionInput != nullptr && (gLink->actionInput(kActionConfirm) & kPressedThisFrame);
}

bool CancelPressed() {
  return gLink != nullptr && gLink->actionInput != nullptr && (gLink->actionInput(kActionCancel) & kPressedThisFrame);
}

bool ExtActionPressed(int32_t action) {
  return gLink != nullptr && gLink->extActionInput != nullptr && (gLink->extActionInput(action) & kPressedThisFrame);
}

}  // namespace tenvo::quest
