// What the field map asks of a field character controller (the followers of the party): the chara
// it drives. The field's registry finds and deletes the controllers of a chara through it; the
// controllers themselves come with the field characters.
#pragma once

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class CharaInterface {
 public:
  virtual ~CharaInterface() = default;
  virtual chara::Actor* GetChara() const = 0;
};

}  // namespace tenvo::fieldmap
