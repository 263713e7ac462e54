// The faults that --planted plants, one per point in turn (BMI_FAULTS_PLANT,
// tests/faults/fault_switch.cpp), each with the finding that must name it
// wherever it shows: the walk proves its own checks on them.
#pragma once

#include "tests/faults/walk.h"

namespace faults {

struct Plant {
  const char* name;     // BMI_FAULTS_PLANT
  const char* finding;  // a part of the shortfall that names it
};
inline constexpr Plant kPlants[] = {
    {"gdi", "leak of GDI objects in "},
    {"user", "leak of USER objects in "},
    {"handle", "leak of kernel handles in "},
    {"gdi-later", "leak of GDI objects in the computation after the failure"},
    {"no-room", "no readable report naming "},
    {"mute", "the screen reader after the failure in "},
    {"skip", "not reached"},
};

// Where a planted fault shows in a run of its point: a lost object or a
// mute window where the program went on after the failure (the closing
// step, after which nothing is measured or read, aside); a report without
// room where the failure needed one to be named; a skipped point everywhere.
bool Shows(const Plant& plant, unsigned long number, const Run& run);

}  // namespace faults
