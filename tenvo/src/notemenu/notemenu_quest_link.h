// What the quest screens ask of the script runtime, the game UI and the player's input (the script
// module includes the quest manager, and the game UI reaches the field map, which owns the
// notebook, so neither can be included here): the script hooks on named thread SCP_THREAD_1, a
// synchronous script call, the global work, the item-get dialog and the confirm, cancel and
// extended action states. The quest command group installs the link; without one no hook runs, every input
// reads as not pressed and the global work reads 0.
#pragma once

#include <cstdint>

namespace tenvo::quest {

struct Link {
  // Starts the function (a qualified name) with integer arguments on SCP_THREAD_1 without an
  // owner; skipped while that thread runs asynchronously.
  void (*runOnThread1)(const char* qualifiedName, const int32_t* arguments, uint32_t count) = nullptr;
  // Whether SCP_THREAD_1 runs a function of that (plain) name.
  bool (*thread1Runs)(const char* functionName) = nullptr;
  // Runs the function to its end with integer arguments and answers its integer result (a float
  // truncated; 0 when the function is missing).
  int32_t (*callSync)(const char* qualifiedName, const int32_t* arguments, uint32_t count) = nullptr;
  // What starting a quest (up to id 150) does besides its state bit: its scenario flag, the
  // start message and the start voice.
  void (*questStarted)(uint32_t quest) = nullptr;
  int32_t (*getGlobalWorkInt)(uint32_t index) = nullptr;
  void (*setGlobalWorkInt)(uint32_t index, int32_t value) = nullptr;
  // Opens the item-get dialog with one of the item (it gives the item to the player); whether an
  // item-get dialog is still open.
  void (*openItemGetDialog)(int32_t item) = nullptr;
  bool (*isItemGetDialogOpen)() = nullptr;
  // State bits (1 pressed this frame) of a basic action and of an extended action.
  uint8_t (*actionInput)(int32_t action) = nullptr;
  uint8_t (*extActionInput)(int32_t action) = nullptr;
};

// Makes `link` the one used (static storage; null removes it).
void InstallLink(const Link* link);

void RunOnThread1(const char* qualifiedName, const int32_t* arguments, uint32_t count);
bool Thread1Runs(const char* functionName);
int32_t CallSync(const char* qualifiedName, const int32_t* arguments = nullptr, uint32_t count = 0);
void QuestStarted(uint32_t quest);
int32_t GetGlobalWorkInt(uint32_t index);
void SetGlobalWorkInt(uint32_t index, int32_t value);
void OpenItemGetDialog(int32_t item);
bool IsItemGetDialogOpen();
// The actions the quest screens read, pressed this frame.
bool ConfirmPressed();
bool CancelPressed();
bool ExtActionPressed(int32_t action);

}  // namespace tenvo::quest
