// SPDX-License-Identifier: MIT
#include "system/posix/early_sync.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

struct EarlySync {
    ~EarlySync() { static_cast<void>(stop_early_sync(*this)); }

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

void run_early_sync(EarlySync& sync)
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

void start_thread(EarlySync& sync)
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

std::shared_ptr<EarlySync> follow_writes(int descriptor)
{
    auto sync = std::make_shared<EarlySync>();
    sync->descriptor = descriptor;
    return sync;
}

void note_written(EarlySync& sync, uint64_t count)
{
    sync.written += count;
    if (sync.written - sync.requested < sync_stretch)
        return;
    sync.requested = sync.written;
    {
        std::lock_guard lock(sync.mutex);
        sync.sync_up_to = sync.requested;
    }
    if (sync.thread.joinable())
        sync.wake.notify_one();
    else
        start_thread(sync);
}

Status stop_early_sync(EarlySync& sync)
{
    {
        std::lock_guard lock(sync.mutex);
        sync.stopping = true;
    }
    sync.wake.notify_one();
    if (sync.thread.joinable())
        sync.thread.join();
    return sync.lost;
}
