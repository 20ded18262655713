// LD_PRELOAD shim: read(2) on any file but the standard streams delivers
// HASLO_READ_FAILS_AFTER bytes in all, then fails with EIO, the way a disk
// going bad under a file does.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {
const char *const after = std::getenv("HASLO_READ_FAILS_AFTER");
std::size_t left = after ? std::strtoull(after, nullptr, 10) : 0;
}  // namespace

extern "C" ssize_t read(int fd, void *buf, std::size_t count)
{
    if (!after || fd <= 2)
        return syscall(SYS_read, fd, buf, count);
    if (left == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t n = syscall(SYS_read, fd, buf, std::min(count, left));
    if (n > 0)
        left -= static_cast<std::size_t>(n);
    return n;
}
