// The field-side controller of one chara, as the field map manager reaches the leader and the
// followers: the chara it drives, its ladder, whether it holds its weapon, and putting it away.
// Controllers never own their chara.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class EventBox;

class CharaInterface {
 public:
  virtual ~CharaInterface() = default;
  // Null while the controller has no chara (a follower whose chara is not loaded yet).
  virtual chara::Actor* GetChara() = 0;
  virtual const chara::Actor* GetChara() const = 0;
  virtual bool IsOnLadder() const = 0;
  // The ladder's event box in use, or null.
  virtual EventBox* GetLadder() const = 0;
  // The controller's own ladder phase; only the controller gives the number a meaning.
  virtual int32_t GetLadderState() const { return 0; }
  // Puts the weapon away when the chara holds it; `shortAnimation` asks for the short form.
  virtual void Disarm(bool shortAnimation) = 0;
  virtual bool IsArmed() const = 0;
  // Keeps the slot order of the controllers; does nothing anywhere.
  virtual void Reserved8() {}
};

}  // namespace tenvo::fieldmap
