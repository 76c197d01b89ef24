/*
 * Stores the room presets as rows of plain floats and builds a ReverbParam by copying one row,
 * column by column. Table columns and the assignments below must therefore keep the same order,
 * and a row's place is its preset number. Values are neither converted nor clamped on the way.
 */
#include "core/audio/effect/audio_reverb_param.h"

namespace vrx::audio {
namespace {

// The I3DL2 room presets, in the record's order: Room, RoomHF, HFReference, DecayTime,
// DecayHFRatio, Reflections, ReflectionsDelay, Reverb, ReverbDelay, Diffusion, Density.
constexpr float kReverbPresets[kReverbPresetCount][11] = {
    {-10000, 0, 5000, 1.0f, 0.5f, -10000, 0.02f, -10000, 0.04f, 100, 100},      // 0 default (off)
    {-1000, -100, 5000, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100},    // 1 generic
    {-1000, -6000, 5000, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100, 100},   // 2 padded cell
    {-1000, -454, 5000, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 100, 100},     // 3 room
    {-1000, -1200, 5000, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100, 60},    // 4 bathroom
    {-1000, -6000, 5000, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100, 100}, // 5 living room
    {-1000, -300, 5000, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100, 100},      // 6 stone room
    {-1000, -476, 5000, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100, 100},    // 7 auditorium
    {-1000, -500, 5000, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100, 100},     // 8 concert hall
    {-1000, 0, 5000, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100, 100},       // 9 cave
    {-1000, -698, 5000, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100, 100},     // 10 arena
    {-1000, -1000, 5000, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100, 100},   // 11 hangar
    {-1000, -4000, 5000, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100, 100}, // 12 carpeted hallway
    {-1000, -300, 5000, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100, 100},    // 13 hallway
    {-1000, -237, 5000, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 100, 100},    // 14 stone corridor
    {-1000, -270, 5000, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100, 100},     // 15 alley
    {-1000, -3300, 5000, 1.49f, 0.54f, -2560, 0.162f, -613, 0.088f, 79, 100},   // 16 forest
    {-1000, -800, 5000, 1.49f, 0.67f, -2273, 0.007f, -2217, 0.011f, 50, 100},   // 17 city
    {-1000, -2500, 5000, 1.49f, 0.21f, -2780, 0.300f, -2014, 0.100f, 27, 100},  // 18 mountains
    {-1000, -1000, 5000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100, 100},  // 19 quarry
    {-1000, -2000, 5000, 1.49f, 0.50f, -2466, 0.179f, -2514, 0.100f, 21, 100},  // 20 plain
    {-1000, 0, 5000, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100, 100},     // 21 parking lot
    {-1000, -1000, 5000, 2.81f, 0.14f, 429, 0.014f, 648, 0.021f, 80, 60},       // 22 sewer pipe
    {-1000, -4000, 5000, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100, 100},   // 23 underwater
    {-1000, -600, 5000, 1.10f, 0.83f, -400, 0.005f, 500, 0.010f, 100, 100},     // 24 small room
    {-1000, -600, 5000, 1.30f, 0.83f, -1000, 0.010f, -200, 0.020f, 100, 100},   // 25 medium room
    {-1000, -600, 5000, 1.50f, 0.83f, -1600, 0.020f, -1000, 0.040f, 100, 100},  // 26 large room
    {-1000, -600, 5000, 1.80f, 0.70f, -1300, 0.015f, -800, 0.030f, 100, 100},   // 27 medium hall
    {-1000, -600, 5000, 1.80f, 0.70f, -2000, 0.030f, -1400, 0.060f, 100, 100},  // 28 large hall
    {-1000, -200, 5000, 1.30f, 0.90f, 0, 0.002f, 0, 0.010f, 100, 75},           // 29 plate
};

}  // namespace

// The fields have no initial values of their own, so each needs an assignment here; a new one also
// needs a column in the table and in the zero row.
ReverbParam::ReverbParam(int32_t preset) {
  static constexpr float kNone[11] = {};
  // The unsigned cast checks both ends with one comparison: -1 becomes 4294967295 and fails like
  // 30 does, while 29 picks the last row.
  const float* v = static_cast<uint32_t>(preset) < static_cast<uint32_t>(kReverbPresetCount) ? kReverbPresets[preset]
                                                                                             : kNone;
  // Millibels are hundredths of a decibel: -1000 is -10 dB, and the -10000 of preset 0 is -100 dB,
  // in effect silence.
  room = v[0];
  // An extra cut for high frequencies on top of room, measured at hfReference: preset 2 has -6000,
  // so 60 dB less at 5000 Hz.
  roomHF = v[1];
  hfReference = v[2];
  decayTime = v[3];
  // Scales decayTime for high frequencies: preset 1 gives 1.49 * 0.83, about 1.24 s. Above 1, as
  // in preset 9, the highs ring longer than the rest.
  decayHFRatio = v[4];
  reflections = v[5];
  reflectionsDelay = v[6];
  reverb = v[7];
  // Counted from the first reflection, not from the direct sound: in preset 1 the late reverb
  // starts 0.007 + 0.011 = 0.018 s after the direct sound.
  reverbDelay = v[8];
  // Diffusion and density are percentages from 0 to 100, not fractions.
  diffusion = v[9];
  density = v[10];
}

}  // namespace vrx::audio
