#pragma once

// Ways files refuse to be written, made real for a test.

#include <QFile>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

// File permissions only bind a user without privileges. Run as root, this switches the process
// to the unprivileged user "nobody" for its lifetime and back afterwards, so read-only files and
// folders refuse writes as they do for users. Create the files after it.
class Unprivileged {
public:
    Unprivileged()
    {
        if (geteuid() != 0)
            return;
        switched_ = setresgid(Nobody, Nobody, 0) == 0 && setresuid(Nobody, Nobody, 0) == 0;
    }
    ~Unprivileged()
    {
        if (switched_) {
            [[maybe_unused]] const int uid = setresuid(0, 0, 0);
            [[maybe_unused]] const int gid = setresgid(0, 0, 0);
        }
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    // False when root could not give up its privileges: permission tests cannot run then.
    bool effective() const { return geteuid() != 0; }

private:
    static constexpr uid_t Nobody = 65534;
    bool switched_ = false;
};

// A disk that is full beyond the given size: writes past it fail as they do on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
};

// A file system of its own of the given size, mounted on a folder for the lifetime of the object:
// writes beyond its room fail as they do on a full disk, with "No space left on device". Mounting
// needs the privilege to (root); mounted() says whether it is there, and a test without it skips.
class SmallFileSystem {
public:
    SmallFileSystem(const char *folder, int kib) : folder_(folder)
    {
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
