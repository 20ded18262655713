// LD_PRELOAD shim: reading any file but the standard streams fails with EIO
// (or the errno HASLO_READ_FAILS_ERRNO gives) at the file's byte
// HASLO_READ_FAILS_AFTER and beyond, the way a disk going bad under a file
// does; what comes before reads as usual, however often it is read. With
// HASLO_READ_FAILS_ONCE set, only the first read there fails, and the next
// finds the bytes, as after a fault that passed. libstdc++
// reads with read(2); libc++ reads through stdio's fread, which calls the C
// library's read from inside, out of a shim's reach, so both are taken here.

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
const char *const after = std::getenv("HASLO_READ_FAILS_AFTER");
const off_t bad = after ? static_cast<off_t>(std::strtoull(after, nullptr, 10)) : 0;
const bool once = std::getenv("HASLO_READ_FAILS_ONCE");
const char *const error = std::getenv("HASLO_READ_FAILS_ERRNO");
const int why = error ? std::atoi(error) : EIO;
bool failed = false;

// Whether reads of fd are the ones to fail.
bool failing(int fd) { return after && fd > 2 && !(once && failed); }

// How many bytes a read at byte at may take, up to count; 0 with errno set
// where it must fail.
std::size_t allowed(off_t at, std::size_t count)
{
    if (at >= bad) {
        failed = true;
        errno = why;
        return 0;
    }
    return std::min(count, static_cast<std::size_t>(bad - at));
}
}  // namespace

extern "C" ssize_t read(int fd, void *buf, std::size_t count)
{
    const off_t at = failing(fd) ? lseek(fd, 0, SEEK_CUR) : -1;
    if (at < 0)
        return syscall(SYS_read, fd, buf, count);
    const std::size_t n = allowed(at, count);
    return n == 0 && count > 0 ? -1 : syscall(SYS_read, fd, buf, n);
}

extern "C" std::size_t fread(void *buf, std::size_t size, std::size_t n, FILE *f)
{
    using Fread = std::size_t (*)(void *, std::size_t, std::size_t, FILE *);
    static const auto real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
    const off_t at = failing(fileno(f)) && size > 0 ? ftello(f) : -1;
    if (at < 0)
        return real(buf, size, n, f);
    const std::size_t bytes = allowed(at, size * n);
    return bytes == 0 ? 0 : real(buf, size, bytes / size, f);
}
