// Large tables that a run fills densely from their start are better backed by
// the system's huge pages where it has them: one page fault then brings 2 MiB
// instead of 4 KiB, so the threads that fill a table at once do not queue on the
// page-table lock fault after fault.
#pragma once

#include <cstddef>

// Asks for huge pages over the whole 2 MiB pages inside [start, start + bytes)
// where the system takes such advice (Linux); elsewhere it does nothing. The
// memory's contents and what it reads as are unchanged.
void advise_huge_pages(void* start, size_t bytes);
