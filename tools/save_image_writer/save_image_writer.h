// Writes the save images from a small text description: the 2,048,008-byte play-data image (a new
// game's image, or all zero, with fields set by name or offset and the field's chara records placed
// by tools/field_save_writer) and the 612-byte settings record (its defaults, or all zero, with
// fields set), each with its checksum recomputed and optionally broken in one of the ways a bad
// save file can be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/field_save_writer/field_save_writer.h"

namespace tools::save_image {

enum class Record { Game, System };

// One field set: its offset in the record, its type ("u8", "u16", "u32", "i16", "i32", "f32",
// "f64", or "strN" for a text field of N bytes, cut and zero-filled) and its value.
struct Assignment {
  uint32_t offset = 0;
  std::string type;
  double number = 0.0;
  std::string text;
};

struct Description {
  Record record = Record::Game;
  // A new game's image (or the settings defaults, languages 1) to start from; else all zero.
  bool reset = true;
  std::vector<Assignment> assignments;
  // The field-chara records, written by tools/field_save_writer at the image's offset.
  std::vector<field_save::CharaRecord> charas;
};

// Lines of "name = value" or "offset:type = value"; '#' starts a comment:
//   record = game | system          start = reset | zero
//   chara = chrid kind flags x y z yaw
//   scene_name = "m0100"   player_x = 1.5   mira = 5000   bgm_volume = 3   4108:u32 = 7
// False with a message naming the line for anything else.
bool ParseDescription(const std::string& text, Description* out, std::string* error);

// Ways to break the record: kind 7, version 3 or 13, one body byte flipped after the checksum, the
// last byte missing, or the checksum of another body.
enum class Damage { None, Kind7, Version3, Version13, FlippedBodyByte, Truncated, ForeignChecksum };
const char* DamageName(Damage damage);
std::vector<Damage> AllDamages();

std::vector<uint8_t> WriteImage(const Description& description, Damage damage = Damage::None);

}  // namespace tools::save_image
