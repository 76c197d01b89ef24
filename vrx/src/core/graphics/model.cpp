#include "core/graphics/model.h"

#include "core/debug/debug_print.h"
#include "core/resource_cache.h"

namespace vrx {
namespace {


std::atomic<ModelReader> g_reader{nullptr};

}  // namespace

Model::Model(const char* name) : name_(name) {}

Model::~Model() {
  ResourceCache* cache = ResourceCache::GetInstance();
  for (Model* model : heldModels_) {
    if (cache != nullptr) {
      cache->Release(model);
    } else {
      delete model;
    }
  }
  heldModels_.Clear();
}

int32_t Model::Load(IOStream& stream, uint32_t flags) {
  ModelReader reader = g_reader.load();
  if (reader == nullptr) {
    VRX_LOG(3, "Model::Load: no model reader (%s)", name_.CStr());
    return 1;
  }
  return reader(*this, stream, flags);
}

void Model::SetReader(ModelReader reader) { g_reader.store(reader); }

bool Model::HoldModel(Model* model) {
  const uint64_t before = heldModels_.GetCount();
  return heldModels_.Add(model) != before;
}

}  // namespace vrx
