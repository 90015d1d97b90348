#pragma once

namespace foundation {

// Maps the executable's code into the process in one go. A launch otherwise pays a page fault
// for each stretch of code it touches first, and where faults are dear (a virtual machine) those
// cost more than reading the page tables in at once. Returns false where the system cannot do it
// (before Linux 5.14); the code is then mapped on first use, as always.
bool mapProgramCode();

}  // namespace foundation
