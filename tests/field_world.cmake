# The field world: a field map to load and run frames on, with the sample content's writers, without
# the test framework (tests/tenvo/support/field/field_world.h). The field tests' bench wraps it; the
# benchmarks and fuzz targets link it. Only sample_content.cpp is told where the sample content's
# readable sources (and the game's own sources, which the tables of what the code names are checked
# against) lie, so that no other file's compilation depends on the checkout's path.
set(VRX_FIELD_WORLD_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VRX_SAMPLE_CONTENT_SOURCE ${VRX_FIELD_WORLD_DIR}/tenvo/support/sample_content.cpp)
add_library(tenvo_field_world STATIC
  ${VRX_FIELD_WORLD_DIR}/tenvo/support/field/field_world.cpp
  ${VRX_FIELD_WORLD_DIR}/tenvo/support/field/field_world_player.cpp
  ${VRX_SAMPLE_CONTENT_SOURCE}
)
target_include_directories(tenvo_field_world PUBLIC ${VRX_FIELD_WORLD_DIR})
target_link_libraries(tenvo_field_world PUBLIC tenvo_game vrx_core platform vrx_tools)
set(VRX_CONTENT ${PROJECT_SOURCE_DIR}/app/content)
set_source_files_properties(${VRX_SAMPLE_CONTENT_SOURCE} PROPERTIES
  COMPILE_DEFINITIONS "TENVO_SAMPLE_TABLES=\"${VRX_CONTENT}/table\";TENVO_SAMPLE_SCRIPTS=\"${VRX_CONTENT}/script\";TENVO_SAMPLE_LAYOUTS=\"${VRX_CONTENT}/layout\";TENVO_SAMPLE_SCENES=\"${VRX_CONTENT}/scene\";TENVO_SAMPLE_NAVIGATION=\"${VRX_CONTENT}/navigation\";TENVO_SAMPLE_PLACEMENTS=\"${VRX_CONTENT}/placement\";TENVO_SAMPLE_MODELS=\"${VRX_CONTENT}/model\";TENVO_SAMPLE_MODEL_INFO=\"${VRX_CONTENT}/model_info\";TENVO_SAMPLE_SHADERS=\"${VRX_CONTENT}/shader\";TENVO_SAMPLE_VOICES=\"${VRX_CONTENT}/sound/voice\";TENVO_SAMPLE_EFFECTS=\"${VRX_CONTENT}/vfx\";TENVO_GAME_SOURCES=\"${PROJECT_SOURCE_DIR}/tenvo/src\""
  SKIP_UNITY_BUILD_INCLUSION ON)
