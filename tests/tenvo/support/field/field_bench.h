// The field test bench: the set-up every field test builds on. Over the chara fixture (files,
// device, resource cache, script manager, data tables, save data) it wraps a field world
// (field_world.h: the field map manager after Initialize, the camera and battle managers, the sound
// manager over the test audio engine, a started loading thread the test can hold, job groups run
// inline, and seeded random draws) and adds a
// flat 64 x 64 map loaded through the scene file reader (extra walls, water and a navigation block
// on request); charas created through CreateChara on a bench model with looping Ani functions;
// frames of 1/60 s; and recorders of the log, sound effects, running script functions and pad
// vibration. Later field tests extend it with what they need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/audio/engine/audio.h"
#include "core/vfx/vfx_manager.h"
#include "core/thread/vrx_job_manager.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "tenvo/support/fake_input.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "platform/pad/plat_pad.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/field/field_world.h"

namespace field_bench {

// One frame of the bench.
inline constexpr float kFrame = field_world::kFrame;
// The scenario flag that ends the bench's Ani functions (each checks it once a frame).
inline constexpr uint32_t kAniEndFlag = 4000;
// Collision groups of the flat map.
inline constexpr uint32_t kGroundGroup = 0x40;
inline constexpr uint32_t kWallGroup = 0x10;
inline constexpr uint32_t kWaterGroup = 0x4;

// A static box of the map: its centre, full size, collision group and turn (Euler angles in
// degrees, as the scene file gives them).
struct MapBox {
  vmath::Vector3 center;
  vmath::Vector3 size;
  uint32_t group = kGroundGroup;
  vmath::Vector3 rotation{0.0f, 0.0f, 0.0f};
};

// The flat map: environments 0 to 2, the ground (64 x 64, top at height 0, group 0x40) and what a
// test adds.
struct MapDecl {
  std::vector<MapBox> walls = {};   // group 0x10
  std::vector<MapBox> water = {};   // group 0x4
  std::vector<MapBox> blocks = {};  // each in its own group
  bool navigation = false;          // a flat navigation block over the ground, 1-unit cells
  // Further actors of the scene, each a JSON object of the "Actor" list, of the types the bench
  // registers in SetUp.
  std::vector<std::string> actors = {};
};

// A chara of the bench: made on the bench model ("Head", "Head_Point", "Emotion_Point",
// "Center_Point", "LeftLeg", "Spine2", a body collider and the status row's map collider), with
// an ani script of the four standard Ani functions and the ones named here, each of which loops
// until scenario flag kAniEndFlag is set.
struct CharaDecl {
  uint32_t chrId = 0;
  uint32_t kind = tenvo::chara::kCharaKindNpc;
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  bool swayingChain = false;  // a chain of three swaying bones
  bool solvers = false;       // a look solver and a two-bone solver
  std::vector<std::string> aniFunctions = {};
  // Further functions of the ani script, in the assembler's text form; a standard function
  // defined here replaces the bench's own.
  std::string aniScript = {};
};

class FieldBench : public chara_test::CharaFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- Tables: each loads its holder from a file written from the rows ----
  // Writes the assets, name and status rows of every chara the test will make: the tables are
  // loaded once, since charas keep pointers to their rows.
  void DeclareCharas(const std::vector<CharaDecl>& decls);
  // Sound-effect rows for the ids, each playing "se_<id>".
  void LoadSoundEffects(const std::vector<int32_t>& ids);
  // Starts `vfx` with one basic shader and room for `instances` instances, makes it the vfx
  // manager, and has the field's effect controller load each id from one bench effect file
  // ("vfx/spark.vfx"). False, with the failure reported, when a step fails.
  bool StartBenchEffects(vrx::vfx::Manager& vfx, uint32_t instances, const std::vector<uint32_t>& ids);
  // The bench effects of the ids on the bench's own effect manager and `events_`, an event manager
  // over its own queue, for tests that run events or charas with effects playing. TearDown lets
  // both go before the field.
  void StartEvents(const std::vector<uint32_t>& effectIds);
  // A holder loaded with one section of the rows.
  void LoadRows(uint32_t holder, const char* section, uint32_t rowSize, const std::vector<table_test::Row>& rows) {
    LoadTable(holder, section, rowSize, rows);
  }
  // The tables the field reads, from rows laid out as their records.
  void LoadPlaces(const std::vector<table_test::Row>& rows);
  void LoadNpcRows(const std::vector<table_test::Row>& rows);
  void LoadMonsterSettings(const std::vector<table_test::Row>& rows);
  // Constant-value rows of (id, value).
  void LoadConstantValues(const std::vector<std::pair<int32_t, int32_t>>& values);

  // ---- The sample content ----
  // Writes the program's sample content as the build writes it (models, maps, layouts, tables,
  // scripts), loads the start-up tables and the resident scripts the field reaches, so that map
  // changes load the sample maps as the program does.
  void LoadSampleContent();
  // LoadSampleContent, then the battle as the application runs it (field_world::World::
  // StartBattle) with the game's frame: the field, the battle and the UIs, then the loading
  // thread's jobs.
  void StartSampleGame();

  // ---- The map ----
  // Writes the scene description and its data stream and loads them into the field's scene
  // (which deletes what the scene held, charas too: load the map before making charas); the
  // static collision hierarchy is built.
  void LoadFlatMap(const MapDecl& decl = {});
  // "asset/common/model/<name>.mdl" with a mesh node (one mesh each, in order) for every name,
  // each under the mesh node whose index `parents` gives (-1 or none given: the model's root), and
  // the model information written from `info`.
  static void WriteNodeModel(const std::string& name, const std::vector<std::string>& meshNodes,
                             const std::vector<int32_t>& parents, const std::string& info);
  // Writes the flat map as "scene/<name>.json" with its data stream, for a map change to load.
  void WriteFlatMap(const std::string& name, const MapDecl& decl = {});
  // A bench map for a map change: the flat map and its map script "scena/<name>", whose "Init"
  // returns.
  void WriteBenchMap(const std::string& name, const MapDecl& decl = {});
  // A whole map change to a bench map: the map written, MapJump with the flags, then frames (the
  // loading thread drained after each) until the change has ended.
  void JumpTo(const std::string& map, uint32_t flags = 0, const MapDecl& decl = {});
  // Frames, the loading thread drained after each, until the field is no longer busy and nothing
  // is pushed over the bottom of its stack.
  void RunMapChange();
  // Places the camera as an outside driver would: the camera manager no longer copies its slots
  // into it.
  void SetCamera(const vmath::Vector3& eye, const vmath::Vector3& target);

  // ---- Charas ----
  // A declared chara created through CreateChara in the mode and placed at its position.
  tenvo::chara::Actor* MakeChara(uint32_t chrId, tenvo::fieldmap::CharaCreateMode mode =
                                                    tenvo::fieldmap::CharaCreateMode::Immediate);
  // Declares and makes each chara in mode 0.
  std::vector<tenvo::chara::Actor*> MakeCharas(const std::vector<CharaDecl>& decls);
  // Sets or clears kAniEndFlag.
  void EndAniFunctions(bool end);

  // ---- States ----
  // The field in play: state 2 at the bottom of the stack, entered by one frame.
  void EnterField();
  // The states pushed over the bottom level of the stack, from the bottom up.
  std::vector<int32_t> PushedStates() const;

  // ---- Drawing ----
  // Set by a test's constructor, before SetUp: the device gets an immediate renderer, as the
  // program's has, so that the field's scene renderer runs its GPU passes and read-backs.
  bool rendering_ = false;
  // The application's pre-render and render steps of one frame for the field: the scene gathered
  // and prepared (the charas hand over their spheres), then the scene drawn and the handshake
  // let go. Nothing without rendering_.
  void RenderFrame();

  // ---- Time ----
  // Frames of 1/60 s as the game state runs them: the named script threads, the field with every
  // time of the context at 1/60 s, then the camera; the running script functions are recorded.
  void Step(int frames = 1);
  // The loading thread: held inside a job (what is queued waits), let go, and run to its end.
  void HoldLoading();
  void ReleaseLoading();
  void RunLoadingJobs();

  // ---- Recorders ----
  // The lines logged at levels 2 to 4 since the last ClearLog (the log drops lower levels), in
  // order, each exactly as written.
  std::vector<std::string> LogLines() const;
  bool Logged(const std::string& line) const;
  // The same lines, each ended by a new line.
  std::string LogText() const;
  void ClearLog() { capture_.Clear(); }
  // The ids of the sound effects played since the last ClearSoundEffects.
  std::vector<int32_t> SoundEffects() const;
  void ClearSoundEffects();
  // The script functions seen running (by name) at the end of a frame, once each, in the order
  // first seen.
  const std::vector<std::string>& FunctionsRun() const { return functionsRun_; }
  // The functions the live script threads run now, by name, in the order of the list of live
  // threads; a thread another OS thread runs at this moment (a loading-thread job's call) is
  // left out.
  static std::vector<std::string> RunningFunctions();
  // The pad vibrations sent since SetUp.
  std::vector<plat::pad::VibrationCall> Vibrations() const { return plat::pad::GetVibrationLogForTests(); }

  tenvo::fieldmap::Manager& Field() { return *field_; }

  // The field the bench runs, and its parts under the names the tests use.
  field_world::World world_;
  std::unique_ptr<tenvo::fieldmap::Manager>& field_ = world_.field;
  std::unique_ptr<tenvo::event::Manager> events_;
  tenvo::camera::Manager& cameras_ = world_.cameras;
  tenvo::battle::Manager& battles_ = world_.battles;
  vrx::JobManager& jobs_ = world_.jobs;
  tenvo::LoadingThread& loading_ = world_.loading;
  test::FakeInput& input_ = world_.input;
  vrx::audio::Audio& audio_ = world_.audio;
  test::AudioTestEngine*& engine_ = world_.engine;  // owned by audio_
  tenvo::sound::Manager& sounds_ = world_.sounds;

 private:
  void RecordRunningFunctions();

  vrx::vfx::Manager benchVfx_;
  tenvo::event::EventQue eventQueue_;
  bool benchEffects_ = false;
  std::vector<CharaDecl> declared_;
  std::vector<std::string> functionsRun_;
  int mapFiles_ = 0;
};

}  // namespace field_bench
