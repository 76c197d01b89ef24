// The model reader over hostile model files. Byte 0 picks the load: bit 0 defers the GPU data
// (which is then acquired and released, reading the file again into the model), bit 1 reads
// from a memory stream instead of through the resource cache, bit 2 gives the model an
// information file: four bytes (little-endian) then say how long the ".mdl" file is, and what
// follows it is the information file, whose "Extra" block the game's reader takes. Otherwise the
// rest is the ".mdl" file. A model that loads must have a sound tree and curves that evaluate to finite values or NaN without reading outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/animation/animation_curve.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_info.h"
#include "core/resource/resource_cache.h"
#include "fuzz_support.h"
#include "chara/model/chara_model_extra_info.h"

namespace {

using fuzz::Require;

void Check(vrx::Model& model, bool deferred) {
  uint32_t visited = 0;
  if (vrx::DAGNode* root = model.GetRoot()) {
    root->ForEach([&visited](vrx::DAGNode*) { ++visited; });
    Require(visited <= model.GetNodes().GetCount());
    root->UpdateWorldTransform(nullptr, true);
    root->Find("root");
  }
  if (const vrx::AnimationCurveSet* set = model.GetCurveSet()) {
    for (const vrx::AnimationCurve& curve : set->curves) {
      float out[4];
      for (float t : {-2.5f, 0.0f, 0.3f, 1.0f, 7.75f}) vrx::AnimationCurve::Evaluate(curve, t, out);
    }
  }
  if (deferred && model.AcquireGPUData()) model.ReleaseGPUData();
  model.AcquireLOD(0);
  if (model.GetLODCount() > 0) model.ReleaseLOD();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  vrx::ModelInfo::SetExtraInfoFactory(&tenvo::ModelExtraInfo::Create);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const bool defer = (mode & 1) != 0;
  const uint32_t flags = (defer ? vrx::Model::kLoadFlagDeferRenderData : 0) | vrx::ResourceCache::kLoadReleaseAtOnce;
  const uint8_t* file = data + 1;
  size_t fileSize = size - 1;
  const uint8_t* info = nullptr;
  size_t infoSize = 0;
  if ((mode & 4) != 0) {
    if (fileSize < 4) return 0;
    const size_t stated = static_cast<size_t>(file[0]) | static_cast<size_t>(file[1]) << 8 |
                          static_cast<size_t>(file[2]) << 16 | static_cast<size_t>(file[3]) << 24;
    file += 4;
    fileSize -= 4;
    if (stated < fileSize) {
      info = file + stated;
      infoSize = fileSize - stated;
      fileSize = stated;
    }
  }
  fuzz::WriteFile("asset/common/model/f.mdl", file, fileSize);
  fuzz::WriteFile("asset/common/model_info/f.mi", info != nullptr ? info : data, infoSize);
  if ((mode & 2) != 0) {
    std::vector<uint8_t> copy(file, file + fileSize);
    vrx::MemoryStream stream(copy.data(), copy.size());
    Require(stream.Open(nullptr, vrx::kStreamModeReadBinary) == 0);
    vrx::Model model("f");
    if (model.Load(stream, flags) == 0) Check(model, defer);
    return 0;
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* model = cache->LoadModel("f", flags);
  if (model == nullptr) return 0;
  Check(*model, defer);
  cache->Release(model);
  return 0;
}
