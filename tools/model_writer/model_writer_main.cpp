// Command-line front of the model writer: turns a description file into the body of the
// materials chunk followed by the body of the mesh chunk, of one file version, whole or broken;
// with --mdl, into a whole model file (the lines of model_writer_file.h's text form too), whole
// or broken by --file-damage; with --info, a JSON text into a model-information file.
//
// The description, one keyword a line ('#' starts a comment):
//   material <name> <shader> [technique], then its lines:
//     texture <file> <slot> <address u> <address v> [<value a> <value b>]
//     param <name> <type> [values...]      switch <name> <value>
//     texcoordsets <set>...                 colorsets <set>...
//     state <blend mode> <cull mode> <render flags>
//     sortbias <value>                      flags2 <value>
//   mesh <name>, then its lines:
//     part <material> [<index count> <layout flags>]
//     stream <kind> <stride> <values...>   (kind 7: indices of 2 or 4 bytes; others: floats)
//     or, in place of a part's streams, shapes (model_writer_shapes.h), each bound whole to a
//     joint declared before it when the mesh has joints:
//       box <min x y z> <max x y z> [bone <joint>]
//       block <8 corners: bottom four, then the four above them> [bone <joint>]
//       quad <4 corners> [bone <joint>]
//     joint <name> [16 numbers of the bind matrix, by column | rest (--mdl: its node's rest pose)]
//     bounds <min x y z> <max x y z>        (without it, a mesh of shapes has the shapes' bounds)
//     collision                             (the mesh collides with its shapes' triangles)
//     triangle <16 numbers>                 node <min x y z> <max x y z> <left> <right> [items...]
//     collisionflags <value>
// An included file (--mdl) is read from the description's folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/model_writer/model_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/tool_text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: model_writer [--version 0|1|2] [--damage NAME] DESCRIPTION OUT\n"
               "       model_writer --mdl [--file-damage NAME] DESCRIPTION OUT\n"
               "       model_writer --info JSON OUT\n");
  return 2;
}

bool ParseDamage(const std::string& text, tools::model::Damage* damage) {
  for (tools::model::Damage candidate : tools::model::AllDamages()) {
    if (text == tools::model::DamageName(candidate)) {
      *damage = candidate;
      return true;
    }
  }
  return false;
}

bool ParseFileDamage(const std::string& text, tools::model::FileDamage* damage) {
  for (tools::model::FileDamage candidate : tools::model::AllFileDamages()) {
    if (text == tools::model::FileDamageName(candidate)) {
      *damage = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t version = 2;
  tools::model::Damage damage = tools::model::Damage::None;
  tools::model::FileDamage fileDamage = tools::model::FileDamage::None;
  enum class Kind { Chunks, File, Info } kind = Kind::Chunks;
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--version" && hasValue) {
      version = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--damage" && hasValue) {
      if (!ParseDamage(argv[++i], &damage)) return Usage();
    } else if (arg == "--file-damage" && hasValue) {
      if (!ParseFileDamage(argv[++i], &fileDamage)) return Usage();
    } else if (arg == "--mdl") {
      kind = Kind::File;
    } else if (arg == "--info") {
      kind = Kind::Info;
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty() || version > 2) return Usage();
  if (kind != Kind::Chunks && (damage != tools::model::Damage::None)) return Usage();

  std::string text;
  if (!tools::ReadTextFile(input, &text)) {
    std::fprintf(stderr, "model_writer: cannot read %s\n", input.c_str());
    return 1;
  }
  std::string error;
  std::vector<uint8_t> bytes;
  if (kind == Kind::Info) {
    bytes = tools::model::WriteModelInfo(text, &error);
  } else if (kind == Kind::File) {
    tools::model::ModelFile model;
    const std::filesystem::path folder = std::filesystem::path(input).parent_path();
    const auto readInclude = [&folder](const std::string& name, std::string* included) {
      return tools::ReadTextFile((folder / name).string(), included);
    };
    if (tools::model::ParseModelFile(text, &model, &error, readInclude)) {
      bytes = tools::model::WriteModelFile(model, fileDamage);
    }
  } else {
    tools::model::Description description;
    if (tools::model::ParseDescription(text, &description, &error)) {
      // The damage applies to every record that has the field it changes.
      bytes = tools::model::WriteMaterialChunk(description.materials, version, damage);
      const std::vector<uint8_t> meshes = tools::model::WriteMeshChunk(description.meshes, version, damage);
      bytes.insert(bytes.end(), meshes.begin(), meshes.end());
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "model_writer: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "model_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
