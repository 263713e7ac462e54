// The acquisition switch of the fault-injection build of the program (see
// fault_switch.cpp), as its main routine reads it.
#pragma once

namespace faults {

// Acquisitions passed so far, the failed ones included.
unsigned long Passed() noexcept;

// The number of the acquisition that was made to fail first (with a point
// set, the point's); 0 while none was.
unsigned long FirstFailed() noexcept;

// Notes in the log that the program has got this far: "N mark what", N the
// acquisitions passed so far.
void Mark(const char* what) noexcept;

// While on, acquisitions are logged as the warm-up's: neither counted nor
// failed as a point (the kinds still fail).
void Pause(bool on) noexcept;

// Whether BMI_FAULTS_PLANT names this planted fault.
bool Planted(const char* what) noexcept;

}  // namespace faults
