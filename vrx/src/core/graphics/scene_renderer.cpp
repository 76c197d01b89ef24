/*
 * Holds one accumulator pointer and a flag saying whether it was made here, so repeated setup,
 * finalizing and destruction delete only an own one.
 */
#include "core/graphics/scene_renderer.h"

#include <new>

#include "core/graphics/scene_elements_accumulator.h"

namespace vrx {

SceneRenderer::~SceneRenderer() { DropElements(); }

void SceneRenderer::Setup(const SetupParam& param) {
  DropElements();
  scene_ = param.scene;
  elements_ = param.accumulator;
  if (elements_ == nullptr) {
    elements_ = new (std::nothrow) SceneElementsAccumulator();
    ownsElements_ = elements_ != nullptr;
  }
  Initialize(param.flow);
  if (elements_ != nullptr) elements_->meshBatch = meshBatch_;
}

void SceneRenderer::Finalize() {
  // A borrowed accumulator may outlive the flow, so its batch pointer is cleared first.
  if (elements_ != nullptr) elements_->meshBatch = nullptr;
  DropElements();
  RenderFlow::Finalize();
}

void SceneRenderer::DropElements() {
  if (ownsElements_) delete elements_;
  elements_ = nullptr;
  ownsElements_ = false;
}

}  // namespace vrx
