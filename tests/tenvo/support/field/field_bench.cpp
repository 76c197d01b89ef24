/*
 * Turns declarations of maps, charas and table rows into asset files, then has the game's own
 * loaders read them back, so a test runs on the same load paths as the game. SetUp starts the
 * world, after which maps and charas are declared, loaded and made, and Step advances the frames.
 * A map goes first and its charas after it, since loading a scene deletes what it held. A box
 * travels as two halves, a JSON actor and a binary block, which meet again in the actor's load
 * through type hash and id. The recorders read back the captured log, the audio engine's command
 * list and the live script threads.
 */
#include "tenvo/support/field/field_bench.h"

#include <cstring>
#include <new>
#include <set>
#include <sstream>
#include <string>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/collision/collision_collider.h"
#include "core/file/stream/file_io_stream.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/render_device.h"
#include "core/scene/scene_data_stream.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/text/datatable_name.h"
#include "datatable/world/datatable_npc.h"
#include "datatable/world/datatable_place.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_sound.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "shell/shell_view_record.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/sample_content.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/navigation_writer/navigation_writer.h"
#include "tools/scene_data_writer/scene_data_writer.h"
#include "vrx/core/datatable/table_fixture.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace field_bench {
namespace {

// This one string ties a box together: it is the registered type, the "type" of the JSON actor
// and, hashed, the key of its data block.
constexpr const char* kBoxType = "BenchBox";
constexpr const char* kNavigationType = "NavigationPath";
constexpr uint32_t kBenchTypeId = 90;
// Sizes both the ground box and the navigation grid, so the two stay aligned when it changes.
constexpr uint32_t kGroundSize = 64;
constexpr const char* kStandardAniFunctions[] = {"AniWait", "AniWalk", "AniRun", "AniBtlWait"};

// A static box of the map: its size and group come from its block of the data stream.
class BoxActor : public vrx::Actor {
 public:
  static vrx::Actor* Create() { return new BoxActor(); }
  const char* GetTypeName() const override { return kBoxType; }
  uint32_t GetTypeHash() const override { return vrx::NameHash(kBoxType); }
  uint32_t GetTypeId() const override { return kBenchTypeId; }
  // Reads the block that BoxBlock writes, in the same order: three floats of size, then the group.
  // The two functions must change together.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override {
    vrx::Actor::Load(object, stream);
    uint32_t size = 0;
    float values[3] = {};
    uint32_t group = 0;
    // The block must be exactly 16 bytes, three 4-byte floats and a 4-byte group. Without a
    // stream, without a block under this id or with another size, the load fails before a collider
    // is made.
    if (stream == nullptr || !stream->FindBlock(GetTypeHash(), static_cast<uint32_t>(GetId()), &size) ||
        size != sizeof values + sizeof group) {
      return false;
    }
    stream->GetStream()->Read(values, sizeof values);
    stream->GetStream()->Read(&group, sizeof group);
    auto* box = new vrx::BoxCollider();
    box->size = vmath::Vector3(values[0], values[1], values[2]);
    box->category = vrx::Collider::kCategoryStatic;
    box->group = group;
    box->transform = GetTransform();
    box->ownerKind = vrx::Collider::kOwnerActor;
    box->owner = this;
    SetMainCollider(box);
    // The transform is refreshed before the collider's update, so that the box takes up the place
    // and turn given by the scene file.
    RefreshTransform();
    box->Update();
    return true;
  }
};

// Packs the size into bytes 0 to 11 and the group into bytes 12 to 15. Centre and rotation are
// left out because they travel in the actor's JSON.
std::vector<uint8_t> BoxBlock(const MapBox& box) {
  std::vector<uint8_t> bytes(16);
  const float values[3] = {box.size.x, box.size.y, box.size.z};
  std::memcpy(bytes.data(), values, sizeof values);
  std::memcpy(bytes.data() + sizeof values, &box.group, sizeof box.group);
  return bytes;
}

// Writes the vector as a JSON object. The stream's default precision keeps six significant digits,
// so 1234.5678 is written as 1234.57.
std::string Vector(const vmath::Vector3& v) {
  std::ostringstream out;
  out << "{\"x\": " << v.x << ", \"y\": " << v.y << ", \"z\": " << v.z << "}";
  return out.str();
}

// The ani script of a chara: each function waits a frame at a time until the end flag is set.
std::string AniScript(const CharaDecl& decl) {
  std::vector<std::string> functions(std::begin(kStandardAniFunctions), std::end(kStandardAniFunctions));
  functions.insert(functions.end(), decl.aniFunctions.begin(), decl.aniFunctions.end());
  // The set-up runs "AnimeClipTable" and "Init" when the chara loads.
  std::string text = "function AnimeClipTable\n  return\nfunction Init\n  return\n" + decl.aniScript;
  // The search includes the line end, so a script that defines "AniWaitLong" does not count as
  // defining "AniWait".
  for (const std::string& function : functions) {
    // A standard function the test's own script defines is left to it.
    if (decl.aniScript.find("function " + function + "\n") != std::string::npos) continue;
    // All functions share one script text, so the label carries the function's name to stay
    // distinct, as in "loop_AniWalk".
    const std::string loop = "loop_" + function;
    // The wait comes before the flag test, so a function started with the flag already set still
    // waits once before it returns. Each pushed argument is dropped after its command, which keeps
    // the stack level however often the loop turns.
    text += "function " + function + "\n" + loop + ":\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push " +
            std::to_string(kAniEndFlag) + "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false " +
            loop + "\n  return\n";
  }
  return text;
}

// The name encodes the options that shape the model, so charas with equal options share one file:
// both options give "bench_chain_ik", neither gives "bench".
std::string ModelName(const CharaDecl& decl) {
  return std::string("bench") + (decl.swayingChain ? "_chain" : "") + (decl.solvers ? "_ik" : "");
}

// Id 7 gives "bench7", which names the ani script and keys the status row. The writing and the
// lookup must both go through here.
std::string CharaName(uint32_t chrId) { return "bench" + std::to_string(chrId); }

}  // namespace

// The renderer has to be started before the world, which is told whether it renders. The box type
// is registered before a test can load a map that uses it.
void FieldBench::SetUp() {
  CharaFixture::SetUp();
  plat::pad::SetRecordingForTests(true);
  if (rendering_) device_.StartImmediateRenderer();
  std::string error;
  ASSERT_TRUE(world_.Start(rendering_, &error)) << error;
  field_world::World::RegisterActorType(kBoxType, &BoxActor::Create, kBenchTypeId);
  WriteScript("ai/ai_default", "function Main\n  return\n");
  SetCamera(vmath::Vector3(0.0f, 5.0f, 10.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  // Drops what the set-up logged, so a test sees just its own lines.
  capture_.Clear();
}

// Needs the field from SetUp, because the effects load into its controller. If they fail to start,
// no event manager is made.
void FieldBench::StartEvents(const std::vector<uint32_t>& effectIds) {
  benchEffects_ = StartBenchEffects(benchVfx_, 64, effectIds);
  ASSERT_TRUE(benchEffects_);
  events_ = std::make_unique<tenvo::event::Manager>();
  events_->queue = &eventQueue_;
}

// The order matters: the event manager goes first, then the playing effects are released while
// field and effect manager still exist, then the world stops. The global effect manager pointer is
// cleared last, before the fixture member it points to is destroyed.
void FieldBench::TearDown() {
  events_.reset();
  // The field can be null here when the world did not start, as TearDown runs after a failed SetUp
  // too.
  if (benchEffects_ && field_ != nullptr && field_->effects != nullptr) field_->effects->ReleaseAll();
  world_.Stop();
  if (benchEffects_) vrx::vfx::Manager::SetInstance(nullptr);
  CharaFixture::TearDown();
}

void FieldBench::DeclareCharas(const std::vector<CharaDecl>& decls) {
  for (const CharaDecl& decl : decls) {
    chara_test::CharaModel model;
    model.headHeight = 1.5f;
    model.points = true;
    model.bodyCollider = true;
    if (decl.swayingChain) model.chains = {3};
    model.twoBoneSolver = decl.solvers;
    model.lookSolver = decl.solvers;
    WriteCharaModel(ModelName(decl), model);
    WriteScript("ani/" + CharaName(decl.chrId), AniScript(decl));
    declared_.push_back(decl);
  }
  // The tables are loaded anew with every chara declared so far, and the charas made earlier
  // take their rows from the new tables: the old ones are freed with the load.
  std::vector<chara_test::NameRow> names;
  std::vector<chara_test::StatusRow> statuses;
  // Keeps one row per id, matching MakeChara, which also takes the first declaration it finds.
  std::set<uint32_t> listed;
  for (const CharaDecl& decl : declared_) {
    if (!listed.insert(decl.chrId).second) continue;  // the first declaration is the one made
    // The name row holds the id in 16 bits, so bench ids must not exceed 65535.
    names.emplace_back(static_cast<uint16_t>(decl.chrId), CharaName(decl.chrId), ModelName(decl), CharaName(decl.chrId),
                       CharaName(decl.chrId));
    statuses.emplace_back(CharaName(decl.chrId), "", "", "", "", 0.3f, 0.3f, 1.7f, 0.85f);
  }
  LoadNames(names);
  LoadStatus(statuses);
  const tenvo::datatable::NameTable* nameTable = tables_.GetNameTable();
  const tenvo::datatable::StatusTable* statusTable = tables_.GetStatusTable();
  for (tenvo::chara::Actor* chara : field_->charas) {
    // A chara's row pointers are replaced even when a table is missing; they then become null
    // instead of pointing into freed rows.
    chara->nameRow = nameTable != nullptr ? nameTable->FindData(chara->chrId) : nullptr;
    chara->statusParam = statusTable != nullptr ? statusTable->FindParam(CharaName(chara->chrId).c_str()) : nullptr;
  }
}

// Does not set benchEffects_, so the effect clean-up in TearDown covers just what StartEvents
// began. A test that passes its own manager has to release the effects and clear the instance
// itself.
bool FieldBench::StartBenchEffects(vrx::vfx::Manager& vfx, uint32_t instances, const std::vector<uint32_t>& ids) {
  static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
  std::string error;
  if (!tools::WriteVfx("vfx/spark.vfx", tools::kEmptyVfx, &error)) {
    ADD_FAILURE() << "the bench effect file could not be written: " << error;
    return false;
  }
  vrx::vfx::InitParam param;
  param.shaders = kShaders;
  param.shaderCount = 1;
  param.capacities[vrx::vfx::Manager::kCapacityInstances] = instances;
  if (!vfx.Initialize(param)) {
    ADD_FAILURE() << "the vfx manager did not start";
    return false;
  }
  vrx::vfx::Manager::SetInstance(&vfx);
  // Every id loads the same file, so the effects differ by id alone.
  for (uint32_t id : ids) {
    if (!field_->effects->LoadEffect(id, "spark", false)) {
      ADD_FAILURE() << "effect " << id << " did not load";
      return false;
    }
  }
  return true;
}

void FieldBench::LoadSampleContent() {
  std::string error;
  ASSERT_TRUE(world_.LoadSampleContent(&error)) << error << "\n" << LogText();
}

void FieldBench::StartSampleGame() {
  // A fatal assertion returns from the function it stands in and no further, so the call is
  // wrapped to stop here too when the content did not load.
  ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
  std::string error;
  ASSERT_TRUE(world_.StartBattle(&error)) << error << "\n" << LogText();
  // The callback captures the fixture, which owns the world and therefore outlives it. Loading
  // jobs are drained after each step, so what a frame queued is loaded before the next one.
  world_.frame = [this] {
    Step();
    RunLoadingJobs();
  };
}

void FieldBench::LoadSoundEffects(const std::vector<int32_t>& ids) {
  std::vector<table_test::Row> rows;
  for (int32_t id : ids) {
    table_test::Row row;
    // The name carries the id, 12 as "se_12", and SoundEffects parses it back out of the play
    // command.
    row.U32(0, static_cast<uint32_t>(id)).Str(8, "se_" + std::to_string(id));
    rows.push_back(row);
  }
  LoadTable(tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData), rows);
}

void FieldBench::LoadPlaces(const std::vector<table_test::Row>& rows) {
  LoadTable(tenvo::datatable::kHolderPlace, "PlaceTableData", sizeof(tenvo::datatable::PlaceTableData), rows);
}

void FieldBench::LoadNpcRows(const std::vector<table_test::Row>& rows) {
  LoadTable(tenvo::datatable::kHolderNpc, "NPCTableData", sizeof(tenvo::datatable::NPCTableData), rows);
}

void FieldBench::LoadMonsterSettings(const std::vector<table_test::Row>& rows) {
  LoadTable(tenvo::datatable::kHolderMonsterSetting, "MonsterSettingParam",
            tenvo::datatable::MonsterSettingTable::kParamRowSize, rows);
}

void FieldBench::LoadConstantValues(const std::vector<std::pair<int32_t, int32_t>>& values) {
  std::vector<table_test::Row> rows;
  for (const auto& [id, value] : values) {
    // The casts keep the bit pattern, so a value of -1 is stored as 0xFFFFFFFF and reads back as
    // -1 from a signed field.
    rows.push_back(table_test::Row().U32(0, static_cast<uint32_t>(id)).U32(4, static_cast<uint32_t>(value)));
  }
  LoadTable(tenvo::datatable::kHolderConstantValue, "ConstantValue", sizeof(tenvo::datatable::ConstantValue), rows);
}

// The root is node 0 and the mesh node i is node i + 1. A parent has to come before its children
// in the list, so parents[i] must be less than i.
void FieldBench::WriteNodeModel(const std::string& name, const std::vector<std::string>& meshNodes,
                                const std::vector<int32_t>& parents, const std::string& info) {
  namespace mdl = tools::model;
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "root";
  file.nodes.push_back(root);
  mdl::MaterialRecord material;
  material.name = "material";
  material.flags2 = vrx::Material::kFlagNoShaders;
  file.materials.push_back(material);
  for (size_t i = 0; i < meshNodes.size(); ++i) {
    mdl::NodeRecord node;
    node.name = meshNodes[i];
    node.kind = vrx::DAGNode::kKindMesh;
    node.meshIndex = static_cast<int32_t>(i);
    file.nodes.push_back(node);
    // With parents {-1, 0}, the first mesh node hangs under node 0, the root, and the second under
    // node 1, the first mesh node. A list shorter than the names leaves the rest under the root.
    const int32_t parent = i < parents.size() && parents[i] >= 0 ? parents[i] + 1 : 0;
    file.nodes[static_cast<size_t>(parent)].children.push_back(static_cast<int32_t>(file.nodes.size() - 1));
    mdl::MeshRecord mesh;
    mesh.name = "mesh" + std::to_string(i);
    mesh.parts.push_back(mdl::PartRecord());
    file.meshes.push_back(mesh);
  }
  WriteModelFiles(name, file, info);
}

void FieldBench::LoadFlatMap(const MapDecl& decl) {
  // The counter gives each map its own files, "bench1", "bench2" and so on, so a second load in
  // one test does not overwrite the first map.
  const std::string name = "bench" + std::to_string(++mapFiles_);
  ASSERT_NO_FATAL_FAILURE(WriteFlatMap(name, decl));
  tenvo::fieldmap::Scene* scene = field_->GetScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->Load(("scene/" + name + ".json").c_str()));
  // The hierarchy is built after the load, once the box actors have made their colliders.
  scene->BuildBVH();
}

void FieldBench::WriteFlatMap(const std::string& name, const MapDecl& decl) {
  // Centred at -0.5 with a height of 1, the box has its top at 0. It reaches from -32 to 32 in x
  // and z.
  std::vector<MapBox> boxes = {{vmath::Vector3(0.0f, -0.5f, 0.0f), vmath::Vector3(kGroundSize, 1.0f, kGroundSize), kGroundGroup}};
  for (MapBox box : decl.walls) {
    // Walls and water get their fixed group whatever the caller set; the loop works on a copy, so
    // the declaration stays as it was.
    box.group = kWallGroup;
    boxes.push_back(box);
  }
  for (MapBox box : decl.water) {
    box.group = kWaterGroup;
    boxes.push_back(box);
  }
  boxes.insert(boxes.end(), decl.blocks.begin(), decl.blocks.end());
  std::string actors;
  std::vector<tools::scene_data::Block> blocks;
  for (size_t i = 0; i < boxes.size(); ++i) {
    // Ids count from 1, with the ground first. With one wall and navigation, the ground is 1, the
    // wall 2 and the navigation 3, so actors a test adds must use ids above these.
    const uint32_t id = static_cast<uint32_t>(i + 1);
    actors += std::string(actors.empty() ? "" : ", ") + "{\"id\": " + std::to_string(id) + ", \"name\": \"box" +
              std::to_string(id) + "\", \"type\": \"" + kBoxType + "\", \"translation\": " + Vector(boxes[i].center) +
              ", \"rotation\": " + Vector(boxes[i].rotation) + "}";
    blocks.push_back({vrx::NameHash(kBoxType), id, BoxBlock(boxes[i])});
  }
  if (decl.navigation) {
    const uint32_t id = static_cast<uint32_t>(boxes.size() + 1);
    tools::nav::Grid grid = tools::nav::FlatGrid(kGroundSize, kGroundSize);
    // The origin is half the size below zero, -32, which lays the grid's corner on the ground's
    // corner.
    grid.originX = grid.originZ = -static_cast<float>(kGroundSize) / 2.0f;
    actors += ", {\"id\": " + std::to_string(id) + ", \"name\": \"navi\", \"type\": \"" + kNavigationType + "\"}";
    blocks.push_back({vrx::NameHash(kNavigationType), id, tools::nav::WriteBlock(tools::nav::BuildBlock(grid))});
  }
  // The leading comma is right even without walls or navigation, because the ground is already in
  // the list.
  for (const std::string& actor : decl.actors) actors += ", " + actor;
  std::string error;
  // Environments 0 to 2, for the environment changes.
  const std::string text = "{\"Scene\": {\"Environment\": [{\"id\": 0}, {\"id\": 1}, {\"id\": 2}]}, \"Actor\": [" +
                           actors + "]}";
  ASSERT_TRUE(tools::WriteJSONBinary("scene/" + name + ".json", text, {}, &error)) << error;
  WriteFile("scene/" + name + ".bin", tools::scene_data::WriteSceneData(blocks, true));
}

void FieldBench::WriteBenchMap(const std::string& name, const MapDecl& decl) {
  ASSERT_NO_FATAL_FAILURE(WriteFlatMap(name, decl));
  WriteScript("scena/" + name, "function Init\n  return\n");
}

void FieldBench::JumpTo(const std::string& map, uint32_t flags, const MapDecl& decl) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap(map, decl));
  field_->MapJump(map.c_str(), nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, flags);
  RunMapChange();
}

void FieldBench::RunMapChange() { world_.RunMapChange(); }

void FieldBench::SetCamera(const vmath::Vector3& eye, const vmath::Vector3& target) { world_.SetCamera(eye, target); }

// Returns null in two cases: an undeclared id also fails the test, while a null from CreateChara
// is passed on for the caller to check.
tenvo::chara::Actor* FieldBench::MakeChara(uint32_t chrId, tenvo::fieldmap::CharaCreateMode mode) {
  for (const CharaDecl& decl : declared_) {
    if (decl.chrId != chrId) continue;
    tenvo::chara::Actor* chara = field_->CreateChara(chrId, decl.kind, mode);
    if (chara != nullptr) {
      chara->GetTransform()->position = decl.position;
      // The position is written straight into the transform, so it needs a refresh for the chara
      // to take it up.
      chara->RefreshTransform();
    }
    return chara;
  }
  ADD_FAILURE() << "chara " << chrId << " was not declared";
  return nullptr;
}

std::vector<tenvo::chara::Actor*> FieldBench::MakeCharas(const std::vector<CharaDecl>& decls) {
  DeclareCharas(decls);
  std::vector<tenvo::chara::Actor*> charas;
  // The lookup goes by id alone, so an id already declared earlier in the test is made with that
  // first declaration's kind and position.
  for (const CharaDecl& decl : decls) charas.push_back(MakeChara(decl.chrId));
  return charas;
}

void FieldBench::EndAniFunctions(bool end) {
  if (end) {
    scripts_->SetScenarioFlag(kAniEndFlag);
  } else {
    scripts_->ClearScenarioFlag(kAniEndFlag);
  }
}

void FieldBench::EnterField() {
  world_.EnterField();
  // Entering runs a frame without going through Step, so the running functions are recorded here
  // as well.
  RecordRunningFunctions();
}

std::vector<int32_t> FieldBench::PushedStates() const { return world_.PushedStates(); }

void FieldBench::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    world_.Step();
    // Recorded inside the loop, so that a function that runs in the middle of a long Step and ends
    // before its last frame is still seen.
    RecordRunningFunctions();
  }
}

void FieldBench::RenderFrame() { world_.RenderFrame(); }

void FieldBench::HoldLoading() { world_.HoldLoading(); }

void FieldBench::ReleaseLoading() { world_.ReleaseLoading(); }

void FieldBench::RunLoadingJobs() { world_.RunLoadingJobs(); }

std::vector<std::string> FieldBench::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(capture_.StandardOutput());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FieldBench::LogText() const {
  std::string text;
  for (const std::string& line : LogLines()) text += line + "\n";
  return text;
}

// Compares whole lines; part of a line does not match.
bool FieldBench::Logged(const std::string& line) const {
  for (const std::string& logged : LogLines()) {
    if (logged == line) return true;
  }
  return false;
}

std::vector<int32_t> FieldBench::SoundEffects() const {
  std::vector<int32_t> ids;
  // Reads the commands still held by the test engine and skips other command codes and other
  // names. What follows "se_" must be a number, as std::stoi throws otherwise.
  for (const vrx::audio::AudioCommand* command : engine_->commands) {
    if (command->code != vrx::audio::kCommandPlaySe) continue;
    const std::string name = test::AudioTestEngine::PlayOf(command)->name;
    if (name.rfind("se_", 0) == 0) ids.push_back(std::stoi(name.substr(3)));
  }
  return ids;
}

void FieldBench::ClearSoundEffects() {
  // The list holds plain pointers, so the commands are freed before it is emptied. This drops
  // commands of all codes, not just sound effects.
  for (vrx::audio::AudioCommand* command : engine_->commands) vrx::audio::Audio::FreeCommand(command);
  engine_->commands.clear();
}

std::vector<std::string> FieldBench::RunningFunctions() {
  std::vector<std::string> running;
  tenvo::script::ForEachLiveThread([&running](tenvo::script::Thread* thread) {
    // A thread is read as the game changes it from outside: not while another OS thread runs it.
    thread->TryWithRunExcluded([&running, thread] {
      // A thread with run state 0 counts as not running. The name is copied while the thread is
      // kept from running, so the result does not depend on the thread afterwards.
      const char* name = thread->GetRunState() != 0 ? thread->GetCurrentFunctionName() : nullptr;
      if (name != nullptr && name[0] != '\0') running.emplace_back(name);
    });
  });
  return running;
}

// Adds just names not seen before, so a function that loops for many frames appears once and the
// first-seen order holds.
void FieldBench::RecordRunningFunctions() {
  for (const std::string& name : RunningFunctions()) {
    bool known = false;
    for (const std::string& recorded : functionsRun_) known |= recorded == name;
    if (!known) functionsRun_.push_back(name);
  }
}

}  // namespace field_bench
