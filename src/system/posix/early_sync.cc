// SPDX-License-Identifier: MIT
#include "system/output_file_steps.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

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

namespace {

// Large enough that the syncs cost the thread little, small enough that the
// last one is short.
constexpr uint64_t sync_stretch = 8 << 20;

// An error that says written data did not reach the disk. Any other (EINVAL,
// EROFS: no syncing here) only ends the early syncs.
bool loses_data(int error) { return error == EIO || error == ENOSPC || error == EDQUOT; }

// Writes out [from, to) and waits for it, then has the disk store what is
// written.
Status sync_range(int descriptor, uint64_t from, uint64_t to)
{
    unsigned const flags
        = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(descriptor, static_cast<off_t>(from), static_cast<off_t>(to - from), flags)
            == 0
        && fdatasync(descriptor) == 0)
        return {};
    return Status::last_error(Operation::Sync);
}

class WritebackThread final : public EarlySync {
public:
    explicit WritebackThread(int descriptor)
        : descriptor(descriptor)
    {
    }
    ~WritebackThread() override { static_cast<void>(stop()); }
    void note_written(uint64_t count) override;
    Status stop() override;

    int descriptor { -1 };
    // Kept by the writing thread alone.
    uint64_t written { 0 };
    uint64_t requested { 0 };
    std::thread thread;

    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by the mutex.
    uint64_t sync_up_to { 0 };
    bool stopping { false };
    // An early sync's error that lost written data.
    Status lost;
};

void run_early_sync(WritebackThread& sync)
{
    uint64_t synced = 0;
    std::unique_lock lock(sync.mutex);
    for (;;) {
        sync.wake.wait(lock, [&] { return sync.stopping || sync.sync_up_to > synced; });
        // A stretch asked for is synced even when the file's own sync is
        // next: that sync then finds little left.
        if (sync.sync_up_to == synced)
            return;
        uint64_t end = sync.sync_up_to;
        lock.unlock();
        Status result = sync_range(sync.descriptor, synced, end);
        lock.lock();
        if (!result.ok()) {
            if (loses_data(result.code()))
                sync.lost = result;
            return;
        }
        synced = end;
    }
}

void start_thread(WritebackThread& sync)
{
    // Signals go to the main thread, where interrupts can be held back.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        sync.thread = std::thread(run_early_sync, std::ref(sync));
    } catch (std::system_error const&) {
        // Without the thread the file's own sync does it all.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}

// The 80 MB conversion's wall time: 0.71x to 0.73x of a run without it (quiet machine, 21 pairs).
std::unique_ptr<EarlySync> start_early_sync(File const& file)
{
    return std::make_unique<WritebackThread>(static_cast<int>(file.native()));
}

void WritebackThread::note_written(uint64_t count)
{
    written += count;
    if (written - requested < sync_stretch)
        return;
    requested = written;
    {
        std::lock_guard lock(mutex);
        sync_up_to = requested;
    }
    if (thread.joinable())
        wake.notify_one();
    else
        start_thread(*this);
}

Status WritebackThread::stop()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable())
        thread.join();
    return lost;
}
