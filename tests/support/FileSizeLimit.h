#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, a write that would make a file larger than `bytes` fails (EFBIG, with the
// signal that would stop the writer ignored), in this process and in the processes it starts:
// open succeeds and the bytes do not all arrive, as on a full disk.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &saved);
        const rlimit limited { bytes, saved.rlim_max };
        ok = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
    bool ok = false;
};
