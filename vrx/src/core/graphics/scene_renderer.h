// The framework's scene renderer: a render flow that draws one scene, with the element
// accumulator the scene fills each frame. Setup stores the scene, makes the flow and, when the
// owner brings no accumulator of its own, a plain one; Finalize lets go of what Setup made.
#pragma once

#include "core/graphics/render_flow.h"

namespace vrx {

class Scene;
class SceneElementsAccumulator;

class SceneRenderer : public RenderFlow {
 public:
  struct SetupParam {
    Scene* scene = nullptr;
    RenderFlow::InitParam flow;
    // The owner's accumulator (not owned); null makes a plain one.
    SceneElementsAccumulator* accumulator = nullptr;
  };

  SceneRenderer() = default;
  // Frees a plain accumulator Setup made and Finalize did not reach.
  ~SceneRenderer() override;

  // Stores the scene and the accumulator, initialises the flow and hands the accumulator the
  // flow's mesh batch.
  virtual void Setup(const SetupParam& param);
  // The plain accumulator (when Setup made one), then the flow.
  void Finalize() override;

  Scene* GetScene() const { return scene_; }
  SceneElementsAccumulator* GetElements() const { return elements_; }

 protected:
  Scene* scene_ = nullptr;
  SceneElementsAccumulator* elements_ = nullptr;

 private:
  void DropElements();

  bool ownsElements_ = false;
};

}  // namespace vrx
