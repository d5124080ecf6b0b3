#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct SyncHandle;

// Brings a file written bit by bit to the disk, at most once per interval, on a thread of its own:
// the writer hands each write to the system and never waits for the disk. The last writes before
// the end are synced at once.
class FileSync {
public:
    explicit FileSync(int intervalMs);
    ~FileSync();
    FileSync(const FileSync &) = delete;
    FileSync &operator=(const FileSync &) = delete;

    // The file to sync, by its handle (a handle of its own is kept); -1: none.
    void setFile(int fileHandle);
    // Something was written: it reaches the disk within the interval.
    void written();
    // Waits until what was written has been synced.
    void waitForSync();

private:
    void run();

    const int intervalMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable synced_;
    std::shared_ptr<SyncHandle> handle_;
    unsigned long long written_ = 0;
    unsigned long long syncedUpTo_ = 0;
    bool stop_ = false;
    std::thread thread_;
};
