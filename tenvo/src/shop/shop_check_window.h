// The shop's yes/no question before a deal ("select_window"): it fades in with the question and
// the yes label of the deal's kind, takes the choice by keys, pad or pointer, and reports the
// answer until the screen closes it.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::shop {

class Menu;

class CheckWindow {
 public:
  enum State : int32_t { kStateIdle, kStateOpen, kStateInput, kStateClose, kStateCount };
  enum Kind : int32_t { kKindBuy = 1, kKindSell = 2, kKindQuartz = 3, kKindCustomize = 4, kKindTrade = 5 };
  enum Result : int32_t { kResultNone = 0, kResultYes = 1, kResultNo = 2 };

  CheckWindow(Menu* screen, vrx::ui::Item* windowRoot);

  // Shows `question` with the yes label of `kind` (0-5; other kinds leave the label empty) and
  // starts the window.
  void Open(int32_t kind, const char* question);
  // What the screen does once it read the answer.
  void Close() { stateMachine.ChangeState(kStateClose); }
  void Update(float dt);
  // The check mark and the cursor on the chosen row, the mark wiping in.
  void MarkChoice();

  static void StateOpen(CheckWindow* self, float dt);
  static void StateInput(CheckWindow* self, float dt);
  static void StateClose(CheckWindow* self, float dt);

  vrx::StateMachine<CheckWindow, kStateCount> stateMachine;
  Menu* screen = nullptr;
  vrx::ui::Item* root = nullptr;
  bool choice = true;
  bool finished = false;
  bool inputOn = false;
  int32_t result = kResultNone;
  vrx::ui::Item* checkMark = nullptr;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* checkText = nullptr;
  vrx::ui::Item* yesText = nullptr;
  vrx::ui::Item* noText = nullptr;
  vrx::ui::Item* yesBox = nullptr;
  vrx::ui::Item* noBox = nullptr;

 private:
  // The choice flips to `yes` when it differs: the marks move and the cursor sound plays.
  void Choose(bool yes);
  void Answer(int32_t answer, int32_t sound);
};

}  // namespace tenvo::shop
