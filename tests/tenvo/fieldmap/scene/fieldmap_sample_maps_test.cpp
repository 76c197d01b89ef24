// The sample content's maps and tables, written from their readable sources as the build writes
// them and read by the same readers as any data: each map loads into the field's scene with every
// actor its description lists, its navigation block and its map objects' models, without a
// message; the map tables and the start-up tables load; and a cut copy of any of these files is
// refused with its reader's message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/scene/scene_actor.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/support/field/field_bench.h"

namespace fieldmap_sample_maps_test {
namespace {

using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::MonsterAreaActor;
using tenvo::fieldmap::NavigationPathActor;
using tenvo::fieldmap::ObjectActor;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SampleMapsTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
    ClearLog();
  }


  // The actors of the field's scene of the type.
  template <typename T>
  std::vector<T*> ActorsOf() {
    std::vector<T*> found;
    Field().GetScene()->ForEachActor(
        [&found](vrx::Actor* actor) {
          if (actor->GetTypeHash() == T::kTypeHash) found.push_back(static_cast<T*>(actor));
          return true;
        },
        0);
    return found;
  }
};

TEST_F(SampleMapsTest, EachMapLoadsEveryActorItListsWithItsModelsAndNavigationAndNoMessage) {
  struct Map {
    const char* name;
    size_t objects;
    size_t eventBoxes;
    size_t areas;
    size_t nodes;  // the walkable nodes of its grid
  };
  // sample04's far half is a grid cell: its house loads only with the cell.
  const Map maps[] = {{"sample01", 6, 3, 1, 48 * 48 - 4 * 36},
                      {"sample02", 2, 3, 1, 48 * 48},
                      {"sample03", 7, 1, 4, 64 * 64 - 2 * 36},
                      {"sample04", 7, 10, 1, 24 * 40 - 8},
                      {"sample05", 1, 1, 1, 48 * 48}};
  for (const Map& map : maps) {
    SCOPED_TRACE(map.name);
    ClearLog();
    tenvo::fieldmap::Scene* scene = Field().GetScene();
    ASSERT_TRUE(scene->Load((std::string("scene/") + map.name + ".json").c_str()));
    EXPECT_EQ(LogText(), "");
    const std::vector<ObjectActor*> objects = ActorsOf<ObjectActor>();
    EXPECT_EQ(objects.size(), map.objects);
    for (const ObjectActor* object : objects) EXPECT_NE(object->model, nullptr) << object->GetName();
    EXPECT_EQ(ActorsOf<EventBox>().size(), map.eventBoxes);
    EXPECT_EQ(ActorsOf<MonsterAreaActor>().size(), map.areas);
    const std::vector<NavigationPathActor*> navigation = ActorsOf<NavigationPathActor>();
    ASSERT_EQ(navigation.size(), 1u);
    ASSERT_NE(navigation[0]->navigationPath, nullptr);
    EXPECT_EQ(navigation[0]->navigationPath->GetNodeCount(), map.nodes);
  }
}

TEST_F(SampleMapsTest, TheMapTablesLoadWithTheirRows) {
  const tenvo::datatable::NPCTable* npcs = tables_.LoadNpcTable("sample01");
  ASSERT_NE(npcs, nullptr) << LogText();
  EXPECT_EQ(npcs->GetCount(), 2u);  // the villager and the shopkeeper
  tenvo::datatable::Manager::TableHolder* monsters = tables_.GetHolder(tenvo::datatable::kHolderMonsterSetting);
  monsters->Load("table/t_monster_sample01.tbl");
  ASSERT_NE(tables_.GetMonsterSettingTable(), nullptr) << LogText();
  EXPECT_EQ(tables_.GetMonsterSettingTable()->GetParamCount(), 1u);
  EXPECT_EQ(LogText(), "");
}

TEST_F(SampleMapsTest, TheMarketSquaresTownsfolkStandByTheirFlagsAndItsBeetlesTakeFreeIds) {
  const tenvo::datatable::NPCTable* npcs = tables_.LoadNpcTable("sample03");
  ASSERT_NE(npcs, nullptr) << LogText();
  ASSERT_EQ(npcs->GetCount(), 100u);
  // Ten always, forty more with flag 4000, fifty more with flag 4001.
  size_t always = 0;
  size_t fifty = 0;
  size_t hundred = 0;
  for (uint32_t i = 0; i < npcs->GetCount(); ++i) {
    const tenvo::datatable::NPCTableData& row = npcs->GetRow(i);
    EXPECT_EQ(row.chrId, 101 + i);
    EXPECT_EQ(row.nameId, 100);
    if (row.conditionACount == 0) {
      ++always;
    } else if (row.conditionACount == 1 && row.conditionA[0] == 4000) {
      ++fifty;
    } else if (row.conditionACount == 1 && row.conditionA[0] == 4001) {
      ++hundred;
    }
  }
  EXPECT_EQ(always, 10u);
  EXPECT_EQ(fifty, 40u);
  EXPECT_EQ(hundred, 50u);
  tenvo::datatable::Manager::TableHolder* monsters = tables_.GetHolder(tenvo::datatable::kHolderMonsterSetting);
  monsters->Load("table/t_monster_sample03.tbl");
  const tenvo::datatable::MonsterSettingTable* settings = tables_.GetMonsterSettingTable();
  ASSERT_NE(settings, nullptr) << LogText();
  ASSERT_EQ(settings->GetParamCount(), 4u);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < settings->GetParamCount(); ++i) {
    EXPECT_EQ(settings->GetParam(i)->chrId, tenvo::datatable::MonsterSettingParam::kNoChara);
    kept += settings->GetParam(i)->minCount;
  }
  EXPECT_EQ(kept, 20u);
  EXPECT_EQ(LogText(), "");
}

TEST_F(SampleMapsTest, ACutCopyOfEachSampleFileIsRefusedWithItsReadersMessage) {
  // Each file is cut to `kept` bytes and read again by its reader (a map's files by the map's
  // load, a table by its holder), which must refuse it with the message given.
  constexpr uint32_t kMapFile = ~0u;
  struct Cut {
    std::string file;
    size_t kept;
    uint32_t holder;
    std::string message;
  };
  const std::vector<Cut> cuts = {
      {"scene/sample01.json", 40, kMapFile, "JSONの書式に異常が見られます(scene/sample01.json)"},
      {"scene/sample02.json", 40, kMapFile, "JSONの書式に異常が見られます(scene/sample02.json)"},
      {"scene/sample01.bin", 20, kMapFile, "Scene data index of 2 records does not fit the file(scene/sample01.bin)"},
      {"scene/sample02.bin", 100, kMapFile, "Scene data block 8C783807/100 lies outside the file"},
      {"table/t_place.tbl", 8, tenvo::datatable::kHolderPlace,
       "datatable: table/t_place.tbl: directory: the file is too short for its sections"},
      {"table/t_npc_sample01.tbl", 8, tenvo::datatable::kHolderNpc,
       "datatable: table/t_npc_sample01.tbl: directory: the file is too short for its sections"},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.file);
    std::vector<uint8_t> bytes = ReadAll(cut.file);
    ASSERT_GT(bytes.size(), cut.kept);
    const std::vector<uint8_t> whole = bytes;
    bytes.resize(cut.kept);
    WriteAll(cut.file, bytes);
    ClearLog();
    if (cut.holder != kMapFile) {
      tenvo::datatable::Manager::TableHolder* holder = tables_.GetHolder(cut.holder);
      holder->Release();
      holder->Load(cut.file.c_str());
      EXPECT_EQ(holder->GetTable(), nullptr);
    } else {
      const std::string map = std::filesystem::path(cut.file).stem().string();
      Field().GetScene()->Load(("scene/" + map + ".json").c_str());
    }
    EXPECT_TRUE(Logged(cut.message)) << LogText();
    WriteAll(cut.file, whole);
  }
}

}  // namespace
}  // namespace fieldmap_sample_maps_test
