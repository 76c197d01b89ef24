// Virtual memory in two steps: reserve a range of addresses first, then commit (back with
// memory) and decommit pages inside it as needed, so large arenas can grow in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Reserves `bytes` (rounded up to whole pages) of address space that cannot be touched yet.
// Costs no memory, so reservations of tens of GiB are fine. Null on failure or for 0 bytes.
void* ReserveVirtualMemory(size_t bytes);

// Makes the pages covering [address, address + bytes) readable and writable, in place. Pages
// committed for the first time (or again after a decommit) read as zero; pages already
// committed keep their contents.
bool CommitVirtualMemory(void* address, size_t bytes);

// Gives the memory of the pages covering the range back to the system and makes them
// inaccessible again; the addresses stay reserved.
bool DecommitVirtualMemory(void* address, size_t bytes);

// Backs the whole pages inside [address, address + bytes), which must be readable and writable
// memory, with memory now, in one call, so that writing them later takes no page fault each; a
// hint only, which does nothing where the system cannot do it. Their contents stay as they are.
void PrefaultMemory(void* address, size_t bytes);

// Asks the system to back the large-page-aligned part of [address, address + bytes) with large
// pages, so that a big block written soon after costs one fault per large page rather than one per
// page; a hint only. Call it before the pages are first touched.
void AdviseLargePages(void* address, size_t bytes);

// Moves the program's own machine code, as far as it fills whole large pages, onto large pages of
// memory: the code a frame runs then takes a few address translations instead of one per page,
// which a thread that slept through a frame would otherwise walk the page tables again for. The
// code keeps its addresses and bytes. Call it once, at the start of main, before any other thread
// runs. Answers the bytes moved: 0 where the system has no large pages or the code fills none.
size_t MoveProgramCodeToLargePages();

// Ends a whole reservation: `address` and `bytes` as given to or returned by the reserve.
bool ReleaseVirtualMemory(void* address, size_t bytes);

size_t GetVirtualMemoryPageSize();

// Makes the next `count` commits with valid arguments fail, leaving the pages as they were, so
// tests can take the out-of-memory paths. 0 cancels what is left.
void FailNextVirtualCommitsForTests(uint32_t count);

}  // namespace plat
