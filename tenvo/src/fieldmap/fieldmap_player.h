// The field's player controller. This is the part the script runtime reads: the character the
// player controls. Input handling and control come with the field characters.
#pragma once

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class Player {
 public:
  // None when null.
  chara::Actor* controlledChara = nullptr;
};

}  // namespace tenvo::fieldmap
