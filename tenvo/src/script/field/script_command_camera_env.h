// The map commands that steer how the field looks: the field camera's distance, look offset and
// pitch, the field scene's environment (re-blending it and overriding single values of it for a
// while) and the light colour of the off-screen screens. No command waits.
#pragma once

#include <cstdint>

namespace tenvo::fieldmap {
class ObjectOperationRecorder;
class Scene;
}

namespace tenvo::script {

class CommandMap;

// Registers entries 4-7, 11-13, 46-55, 69, 70, 91 and 92 of the map group.
void RegisterCameraEnvCommands(CommandMap* group);

// The field map's scene, null without a field map or a scene. Shared by the map command files.
fieldmap::Scene* FieldScene();
// The field map's object operation recorder, null without a field map.
fieldmap::ObjectOperationRecorder* FieldRecorder();

}  // namespace tenvo::script
