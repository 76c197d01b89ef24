// The save-data accessor the game runs on: the desktop back end, handed to the save-data manager
// as the engine's interface.
#include <new>

#include "application/application.h"
#include "core/savedata/win32/savedata_accessor_win32.h"

namespace tenvo {

vrx::savedata::Accessor* Application::CreateSaveDataAccessor() {
  return new (std::nothrow) vrx::savedata::AccessorWin32();
}

}  // namespace tenvo
