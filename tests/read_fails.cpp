// LD_PRELOAD shim: read(2) on any file but the standard streams fails with
// EIO at the file's byte HASLO_READ_FAILS_AFTER and beyond, the way a disk
// going bad under a file does; what comes before reads as usual, however
// often it is read.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {
const char *const after = std::getenv("HASLO_READ_FAILS_AFTER");
const off_t bad = after ? static_cast<off_t>(std::strtoull(after, nullptr, 10)) : 0;
}  // namespace

extern "C" ssize_t read(int fd, void *buf, std::size_t count)
{
    const off_t at = after && fd > 2 ? lseek(fd, 0, SEEK_CUR) : -1;
    if (at < 0)
        return syscall(SYS_read, fd, buf, count);
    if (at >= bad) {
        errno = EIO;
        return -1;
    }
    return syscall(SYS_read, fd, buf, std::min(count, static_cast<std::size_t>(bad - at)));
}
