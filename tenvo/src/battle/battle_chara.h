// A chara's side of a turn battle as the field reads it: the side it fights on and whether it acts
// now or has its command skipped. The battle flow completes it.
#pragma once

namespace tenvo::battle {

class Chara {
 public:
  bool IsPlayerSide() const { return playerSide; }

  bool playerSide = false;
  bool acting = false;
  bool skipped = false;
};

}  // namespace tenvo::battle
