// SPDX-License-Identifier: MIT
#pragma once

#include "system/status.h"

#include <cstdint>
#include <memory>

// Syncs an output file on a thread of its own while the list is still being
// written, a stretch at a time, so that the disk works along with the pass
// and the sync at the end only waits for the last stretch. The first sync
// also starts the disk on what other programs left unwritten, which any sync
// of ours would otherwise wait for at the end.
//
// A thread, not inline requests: asking for writeback inline every few MiB
// (sync_file_range with SYNC_FILE_RANGE_WRITE alone) leaves the one sync,
// and the journal commit it waits for, to the end of the run. Measured on
// the 80 MB benchmark list, that made the conversion about a quarter slower
// in wall time (1.26x a durable cat against 0.99x with the thread).
struct EarlySync;

// Follows the writes to `descriptor`; the thread starts with the first
// stretch written, so a small list never starts one.
std::shared_ptr<EarlySync> follow_writes(int descriptor);

// Counts `count` more bytes written at the end of the file.
void note_written(EarlySync& sync, uint64_t count);

// Waits for the sync under way and ends the thread. A failure: an early sync
// found written data lost. The file's own sync will not see that failure
// again, so it must fail the file.
Status stop_early_sync(EarlySync& sync);
