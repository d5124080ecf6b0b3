/*
 * Syncs a file to disk on a background thread. written() bumps a counter and wakes the thread. The
 * thread syncs its own duplicated handle with the lock released, at most once per interval, then
 * records the count it covered and releases waitForSync callers.
 */
#include "logging/FileSync.h"

#include <QtGlobal>
#include <chrono>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

int duplicateHandle(int fd)
{
#ifdef Q_OS_WIN
    return _dup(fd);
#else
    return ::dup(fd);
#endif
}

void syncToDisk(int fd)
{
#ifdef Q_OS_WIN
    _commit(fd);
#else
    ::fsync(fd);
#endif
}

void closeHandle(int fd)
{
#ifdef Q_OS_WIN
    _close(fd);
#else
    ::close(fd);
#endif
}

} // namespace

// A handle of its own on the file, so a sync in progress never holds up the file's owner.
struct SyncHandle {
    explicit SyncHandle(int fileHandle) : fd(duplicateHandle(fileHandle)) {}
    ~SyncHandle()
    {
        if (fd >= 0)
            closeHandle(fd);
    }
    SyncHandle(const SyncHandle &) = delete;
    SyncHandle &operator=(const SyncHandle &) = delete;
    const int fd;
};

FileSync::FileSync(int intervalMs) : intervalMs_(intervalMs), thread_([this] { run(); }) {}

FileSync::~FileSync()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FileSync::setFile(int fileHandle)
{
    // The duplicate is made before the lock is taken. A negative handle clears the file, which
    // also ends any wait in waitForSync.
    auto handle = fileHandle >= 0 ? std::make_shared<SyncHandle>(fileHandle) : nullptr;
    std::lock_guard lock(mutex_);
    handle_ = std::move(handle);
}

void FileSync::written()
{
    {
        std::lock_guard lock(mutex_);
        ++written_;
    }
    wake_.notify_all();
}

void FileSync::waitForSync()
{
    std::unique_lock lock(mutex_);
    synced_.wait(lock, [this] { return syncedUpTo_ >= written_ || !handle_; });
}

void FileSync::run()
{
    using Clock = std::chrono::steady_clock;
    // Starting one interval back lets the first write be synced without delay.
    Clock::time_point lastSync = Clock::now() - std::chrono::milliseconds(intervalMs_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || written_ > syncedUpTo_; });
        // At most one sync per interval; the last writes before a stop are synced at once.
        wake_.wait_until(lock, lastSync + std::chrono::milliseconds(intervalMs_), [this] { return stop_; });
        // The count is read before unlocking, so writes counted during the sync stay above
        // syncedUpTo_ and bring another round. The shared handle stays open even if setFile
        // replaces it meanwhile.
        const unsigned long long upTo = written_;
        const std::shared_ptr<SyncHandle> handle = handle_;
        lock.unlock();
        if (handle)
            syncToDisk(handle->fd);
        lastSync = Clock::now();
        lock.lock();
        syncedUpTo_ = upTo;
        synced_.notify_all();
        if (stop_)
            return;
    }
}
