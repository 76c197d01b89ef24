/*
 * Sets up and tears down what the fuzz targets run on, and holds the input writers and checks they
 * share. Start reads a set of need bits and builds the matching layers in order: scratch folder,
 * then either the whole program or the file managers, device and resource cache. What it makes is
 * recorded in one heap-held Environment, which TearDown deletes at exit. Start has to run before
 * relative paths are written, because WriteFile and WriteStagePack work against the current
 * folder, which Start may move to the scratch folder. A failed step goes to Require.
 */
#include "fuzz_support.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/application.h"
#include "core/text/font.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/app/framework.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/render_resource_loader.h"
#include "core/app/main_win32.h"
#include "core/resource/resource_cache.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "platform/plat_output.h"
#include "platform/window/plat_window.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/pack_writer/pack_writer.h"

#include <unistd.h>

namespace fuzz {
namespace {

namespace d3d = plat::d3d11;
namespace window = plat::window;

constexpr char kWindowClass[] = "VRXFuzzWindow";

void DropOutput(plat::OutputChannel, const char*, void*) {}

// libFuzzer flags whose value is a path (a prefix, for the artifacts); positional arguments are
// corpus folders or inputs.
constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-features_dir=", "-merge_control_file="};
constexpr std::string_view kArtifactPrefix = "-artifact_prefix=";

// The bytes are widened before the shift, since a first byte of 0x80 or more shifted by 24 as a
// plain int would reach the sign bit. Bytes 00 00 01 02 give 258.
uint32_t ReadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// With folder "/work", "corpus" becomes "/work/corpus". An empty path stays empty, so a flag with
// no value does not turn into the folder itself.
std::string Absolute(const std::string& folder, std::string_view path) {
  if (path.empty() || path.front() == '/') return std::string(path);
  return folder + "/" + std::string(path);
}

// The arguments libFuzzer reads after LLVMFuzzerInitialize returns, with every relative path
// made absolute against `folder` and the artifacts sent there unless the caller chose a place.
// libFuzzer keeps pointers into them for the whole run.
void MakePathsAbsolute(int* argc, char*** argv, const std::string& folder) {
  // Static because the caller's argv points into both vectors after this returns.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  bool artifactsPlaced = false;
  for (int i = 0; i < *argc; ++i) {
    const std::string_view word = (*argv)[i];
    if (i == 0) {
      words.emplace_back(word);
      continue;
    }
    // Corpus folders and input files; an empty word also lands here and passes through unchanged.
    if (word.empty() || word.front() != '-') {
      words.push_back(Absolute(folder, word));
      continue;
    }
    std::string rewritten(word);
    // From "/work", "-dict=a.dict" becomes "-dict=/work/a.dict". A flag not in the list, such as
    // "-runs=10", is copied as it stands.
    for (const std::string_view flag : kPathFlags) {
      if (word.substr(0, flag.size()) == flag) {
        rewritten = std::string(flag) + Absolute(folder, word.substr(flag.size()));
      }
    }
    if (word.substr(0, kArtifactPrefix.size()) == kArtifactPrefix) artifactsPlaced = true;
    words.push_back(rewritten);
  }
  // The closing slash matters: libFuzzer puts the prefix straight in front of the artifact's file
  // name. Without this flag artifacts would go to the current folder, by then the scratch folder
  // that teardown deletes.
  if (!artifactsPlaced) words.push_back(std::string(kArtifactPrefix) + folder + "/");
  // Taken only once every word is in place, since a growing vector moves its strings and would
  // leave earlier pointers dangling.
  for (std::string& word : words) pointers.push_back(word.data());
  // argv ends with a null pointer that argc does not count.
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
}

// Everything Start made, torn down in reverse order when the process exits normally.
struct Environment {
  Environment() = default;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // Each step first tests whether its part was made, so one destructor serves every combination of
  // needs.
  ~Environment() {
    if (program != nullptr) {
      // The framework is finalized while the program object still exists.
      if (vrx::Framework* framework = vrx::Framework::GetInstance()) framework->Finalize();
      delete program;
    }
    if (cache != nullptr) {
      cache->Finalize();
      delete cache;
      vrx::ResourceCache::SetInstance(nullptr);
    }
    if (device != nullptr) {
      device->Finalize();
      delete device;
      vrx::RenderDevice::SetInstance(nullptr);
    }
    // The record is looked up first because the window may already be gone by now. The class is
    // unregistered only after its window.
    if (mainWindow != 0 && window::FindWindowRecord(mainWindow) != nullptr) window::DestroyWindow(mainWindow);
    if (!windowClass.empty()) window::UnregisterClass(windowClass.c_str());
    // These instances are members of this object and die right after this body, so the global
    // pointers to them are cleared here.
    if (files) {
      vrx::PackFileManager::SetInstance(nullptr);
      vrx::FilePathManager::SetInstance(nullptr);
      vrx::FileCacheManager::SetInstance(nullptr);
    }
    // The process steps out of the folder before removing it. The error_code overloads keep a
    // failure from throwing out of a destructor.
    if (!folder.empty()) {
      std::error_code ignored;
      std::filesystem::current_path(previousFolder, ignored);
      std::filesystem::remove_all(folder, ignored);
    }
  }

  std::filesystem::path previousFolder;
  std::filesystem::path folder;
  // True once the three managers below are installed as the global instances. It stays false on
  // the program path, where teardown then leaves those pointers alone.
  bool files = false;
  vrx::FileCacheManager fileCache;
  vrx::PackFileManager packs;
  vrx::FilePathManager paths;
  std::string windowClass;
  window::WindowHandle mainWindow = 0;
  vrx::RenderDeviceDX11* device = nullptr;
  vrx::ResourceCache* cache = nullptr;
  vrx::Application* program = nullptr;
};

// Made on demand by StandInDevice and released by its own exit handler, apart from the
// Environment.
d3d::Device* g_standIn = nullptr;

void ReleaseStandIn() { d3d::SafeRelease(g_standIn); }

Environment* g_environment = nullptr;

// Creates the record on first use, so it can be asked for before Start has built anything.
Environment& GetEnvironment() {
  if (g_environment == nullptr) g_environment = new Environment;
  return *g_environment;
}

// Runs at exit before the platform's own objects made during Start are destroyed: exit handlers
// and static objects go in the reverse order of their making.
void TearDown() {
  delete g_environment;
  g_environment = nullptr;
}

// The caller's folder is read before the move, as relative arguments must resolve against it and
// teardown returns to it.
void EnterScratchFolder(int* argc, char*** argv, Environment& environment) {
  const std::string caller = std::filesystem::current_path().string();
  const std::string name = std::filesystem::path((*argv)[0]).filename().string();
  // Only the file name of argv[0] is used, so no slash gets into the pattern. mkdtemp overwrites
  // the six X's in place, after which the string is the real folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / ("vrx_" + name + "_XXXXXX")).string();
  Require(mkdtemp(pattern.data()) != nullptr);
  MakePathsAbsolute(argc, argv, caller);
  environment.previousFolder = caller;
  environment.folder = pattern;
  std::filesystem::current_path(environment.folder);
}

window::WindowHandle CreateMainWindow(const char* className, window::WindowProc proc) {
  window::WindowClass windowClass;
  windowClass.proc = proc;
  windowClass.className = className;
  Require(window::RegisterClass(windowClass));
  // 1280 by 720 is the inner area. AdjustWindowRect grows it by the frame and may move left and
  // top off zero, hence the subtractions below.
  window::Rect outer{0, 0, 1280, 720};
  const uint32_t style = window::kStyleCaption | window::kStyleSysMenu | window::kStyleThickFrame;
  window::AdjustWindowRect(&outer, style, false);
  const window::WindowHandle handle = window::CreateWindow(className, "Fuzz", style, 0, 0, outer.right - outer.left,
                                                           outer.bottom - outer.top, 0, false, 0);
  Require(handle != 0);
  return handle;
}

// The class name and window are recorded for teardown as they are made. The device has its window
// and is the global instance before Initialize runs.
void StartDevice(Environment& environment) {
  environment.windowClass = kWindowClass;
  environment.mainWindow = CreateMainWindow(kWindowClass, window::DefWindowProc);
  environment.device = new vrx::RenderDeviceDX11;
  environment.device->SetWindow(environment.mainWindow);
  environment.device->SetManualReleasePasses(true);
  vrx::RenderDevice::SetInstance(environment.device);
  Require(environment.device->Initialize() == 0);
  environment.device->StopReleaseThread(true);
}

void StartProgram(Environment& environment) {
  // Saved games go under the scratch folder, so they are removed with it. The final 1 replaces a
  // value already set in the caller's environment.
  const std::string user = (environment.folder / "user").string();
  Require(setenv("VRX_SAVED_GAMES_DIR", user.c_str(), 1) == 0);
  std::string error;
  // Written before the Application is constructed, so a configuration with no fonts is already in
  // place when start-up begins.
  Require(tools::WriteJSONBinary("asset/asset_config.json", R"({"Font": []})", {}, &error));
  environment.program = new vrx::Application;
  Require(environment.program->IsReady());
  environment.windowClass = vrx::kWindowClassName;
  environment.mainWindow = CreateMainWindow(vrx::kWindowClassName, vrx::WindowProc);
  environment.program->SetWindow(environment.mainWindow);
  Require(vrx::Framework::GetInstance()->Initialize() == 0);
  vrx::CreateUserFolder();
}

}  // namespace

// With none of the tested bits set, this only silences output and registers TearDown.
void Start(int* argc, char*** argv, uint32_t needs) {
  plat::SetOutputHook(&DropOutput, nullptr);  // refusals log; the run only cares about crashes
  Environment& environment = GetEnvironment();
  if ((needs & kFolder) != 0) EnterScratchFolder(argc, argv, environment);
  // The folder bit is masked off so that asking for the folder alone does not start the program.
  // This path returns early: the managers, device and cache below are not built beside a program.
  if ((needs & kProgram & ~kFolder) != 0) {
    StartProgram(environment);
    std::atexit(TearDown);
    return;
  }
  if ((needs & kFiles & ~kFolder) != 0) {
    environment.files = true;
    vrx::FileCacheManager::SetInstance(&environment.fileCache);
    vrx::PackFileManager::SetInstance(&environment.packs);
    vrx::FilePathManager::SetInstance(&environment.paths);
  }
  if ((needs & kDevice) != 0) StartDevice(environment);
  // Tests only the bits kResources has beyond files and device, so asking for just those two makes
  // no cache.
  if ((needs & kResources & ~(kFiles | kDevice)) != 0) {
    environment.cache = new vrx::ResourceCache;
    vrx::ResourceCache::SetInstance(environment.cache);
    Require(environment.cache->Initialize() == 0);
    vrx::RegisterGraphicsResourceTypes(*environment.cache);
  }
  std::atexit(TearDown);
}

// Appends the flag unless the caller already passed one of that name, so the command line wins.
// The flag must contain '=': "-max_len=64" is searched for as "-max_len=", while a flag without
// one would give an empty name that matches any argument.
void DefaultFlag(int* argc, char*** argv, const std::string& flag) {
  const std::string name = flag.substr(0, flag.find('=') + 1);
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).substr(0, name.size()) == name) return;
  }
  // Kept for the rest of the run: libFuzzer reads the arguments after this returns.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  words.assign(*argv, *argv + *argc);
  words.push_back(flag);
  // Refilled from scratch after the push, which may have moved the strings.
  pointers.clear();
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
}

// Missing parent folders are created first: "asset/common/font/fuzz.fnt" makes
// "asset/common/font". A short write or a failed close counts as a failure.
void WriteFile(const std::string& path, const void* data, size_t size) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) Require(plat::CreateDirectories(path.substr(0, slash)));
  plat::File file;
  Require(file.OpenWrite(path));
  Require(file.Write(data, size) == size);
  Require(file.Close());
}

// The pack holds one model, with a single material and a mesh of one default part, and one 4 by 4
// texture.
void WriteStagePack(const char* name) {
  namespace mdl = tools::model;
  mdl::ModelFile model;
  mdl::MaterialRecord material;
  material.name = "material";
  material.flags2 = vrx::Material::kFlagNoShaders;  // no shader to look for
  model.materials.push_back(material);
  mdl::MeshRecord mesh;
  mesh.name = "mesh";
  mesh.parts.push_back(mdl::PartRecord());
  model.meshes.push_back(mesh);
  tools::dds::Description texture;
  texture.encoding = tools::dds::Encoding::Masked32;
  texture.width = 4;
  texture.height = 4;
  const std::vector<tools::PackSource> entries = {
      tools::PackSource("asset/common/model/m8.mdl", mdl::WriteModelFile(model)),
      tools::PackSource("asset/dx11/image/t10.dds", tools::dds::WriteDDS(texture)),
  };
  std::string error;
  Require(tools::WritePack(tools::PackPath(name), entries, {}, &error));
}

// Recomputes each chunk's checksum in place, so a chunk with altered bytes matches its checksum
// again. The signature is not examined, and a file under 20 bytes is left as it is.
void FixPNGChecksums(std::vector<uint8_t>& file) {
  size_t at = 8;  // after the signature
  // Twelve bytes are the length, type and checksum of a chunk without data. This condition also
  // keeps the subtraction below from wrapping.
  while (at + 12 <= file.size()) {
    const uint64_t length = ReadBigEndian(&file[at]);
    // A chunk claiming more data than the file holds ends the walk, leaving the rest untouched.
    if (length > file.size() - at - 12) return;
    // The checksum covers type and data but not the length. For a 13-byte chunk at 8, it runs over
    // 17 bytes from 12, is stored at 29, and the next chunk starts at 33.
    const uLong crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
    uint8_t* out = &file[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

void CheckFontList() {
  vrx::Font font;
  font.Initialize();
  for (uint32_t index = 0; index < font.GetFontCount(); ++index) {
    const vrx::Font::Entry& entry = *font.GetEntry(index);
    const vrx::Font::LetterInfo* const first = entry.glyphs;
    const vrx::Font::LetterInfo* const end = first + entry.glyphCount;
    Require(reinterpret_cast<const uint8_t*>(first) == entry.fileData + vrx::kFontHeaderSize);
    // Strictly ascending codes, so no duplicates. Only then must a look-up find the very record;
    // in an unsorted table it may miss, but must not return a wrong one.
    bool sorted = true;
    for (uint32_t i = 1; i < entry.glyphCount; ++i) sorted = sorted && first[i - 1].code < first[i].code;
    for (uint32_t i = 0; i < entry.glyphCount; ++i) {
      const uint32_t stored = first[i].code;
      for (const uint32_t code : {stored - 1, stored, stored + 1}) {
        // Skips neighbours outside 16 bits: 0 - 1 wraps to 0xFFFFFFFF and 0xFFFF + 1 is 0x10000.
        if (code > 0xFFFF) continue;
        const vrx::Font::LetterInfo* found = font.FindGlyph(static_cast<uint16_t>(code), index);
        Require(found == nullptr || (found >= first && found < end && found->code == code));
        if (sorted && code == stored) Require(found == &first[i]);
      }
    }
    // The ends of the code range are tried even for a font with no glyphs, where first equals end
    // and only null passes.
    for (const uint16_t code : {uint16_t{0}, uint16_t{0xFFFF}}) {
      const vrx::Font::LetterInfo* found = font.FindGlyph(code, index);
      Require(found == nullptr || (found >= first && found < end && found->code == code));
    }
  }
  // An index one past the last font must find nothing, also when no font was loaded.
  Require(font.FindGlyph('A', font.GetFontCount()) == nullptr);
  font.Finalize();
}

// Later calls return the same device. No reference is added for the caller; the one held here is
// dropped at exit.
d3d::Device* StandInDevice() {
  if (g_standIn == nullptr) {
    Require(d3d::Succeeded(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                             d3d::kSdkVersion, &g_standIn, nullptr, nullptr)));
    std::atexit(ReleaseStandIn);  // after the stand-in's own objects exist, so before they go
  }
  return g_standIn;
}

vrx::RenderDevice* Device() { return vrx::RenderDevice::GetInstance(); }

// Zero when Start made no window.
window::WindowHandle MainWindow() { return GetEnvironment().mainWindow; }

}  // namespace fuzz
