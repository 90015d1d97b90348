/*
 * Asks the kernel to map the pages of the executable's own code segments before they are run, and
 * reports whether at least one segment was accepted.
 */
#include "platform/foundation/ProgramCode.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace foundation {

namespace {

// The first object dl_iterate_phdr reports is the executable itself.
int mapExecutableCode(dl_phdr_info* info, size_t, void* result) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  bool mapped = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
    // madvise needs a page-aligned start: with 4096-byte pages, 0x1000 bytes at 0x1234 become the
    // range 0x1000 to 0x3000.
    const uintptr_t start = (info->dlpi_addr + header.p_vaddr) & ~(page - 1);
    const uintptr_t end = (info->dlpi_addr + header.p_vaddr + header.p_memsz + page - 1) & ~(page - 1);
    mapped = ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ) == 0 || mapped;
  }
  *static_cast<bool*>(result) = mapped;
  // A nonzero answer ends the iteration, which leaves the shared libraries out.
  return 1;
}

}  // namespace

bool mapProgramCode() {
  bool mapped = false;
  ::dl_iterate_phdr(mapExecutableCode, &mapped);
  return mapped;
}

}  // namespace foundation
