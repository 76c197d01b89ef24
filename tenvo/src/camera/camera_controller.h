// The camera controller: what drives one camera slot of the camera manager. The manager runs the
// current slot's controller once per frame; the field camera and the event camera derive from it.
// The eased camera record, orbiting and the saved states come with the field cameras.
#pragma once

namespace tenvo::camera {

class Controller {
 public:
  virtual ~Controller() = default;
  // One frame of the controller's own tweens.
  virtual void Update(float dt) = 0;
};

}  // namespace tenvo::camera
