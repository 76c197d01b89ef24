// The resource cache's graphics types: the loaders and policies of textures, the five shader
// stages and models, and the cache's view of the render device (frames presented, frames in
// flight, video memory). Whoever creates the cache and the device registers them.
#pragma once

namespace vrx {

class ResourceCache;

// Registers the graphics types with the cache and installs the device view; the first
// registration of a type stays, as for every loader.
void RegisterGraphicsResourceTypes(ResourceCache& cache);

}  // namespace vrx
