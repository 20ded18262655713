// LD_PRELOAD shim: every write to standard error, whether by write(2) or
// through stdio's fwrite (which C++'s cerr uses, on libstdc++ and libc++
// alike), is also appended to the file HASLO_WRITES_SEEN as one record: its
// length in decimal, a colon, then its bytes. A test then sees how each line
// left, not only what arrived.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
const char *const seen = std::getenv("HASLO_WRITES_SEEN");

// Appends one record of what was written to the file named by seen; a
// write of nothing writes nothing, and is no record. It takes no memory,
// which a shim that makes allocations fail may be refusing.
void note(const void *bytes, std::size_t n)
{
    const int fd = seen && n > 0 ? open(seen, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    if (fd < 0)
        return;
    char length[32];
    const int k = std::snprintf(length, sizeof length, "%zu:", n);
    if (syscall(SYS_write, fd, length, k) != k || syscall(SYS_write, fd, bytes, n) != static_cast<long>(n))
        std::abort();
    close(fd);
}
}  // namespace

extern "C" ssize_t write(int fd, const void *buf, std::size_t count)
{
    if (fd == 2)
        note(buf, count);
    return syscall(SYS_write, fd, buf, count);
}

extern "C" std::size_t fwrite(const void *buf, std::size_t size, std::size_t n, FILE *f)
{
    using Fwrite = std::size_t (*)(const void *, std::size_t, std::size_t, FILE *);
    static const auto real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    if (f == stderr)
        note(buf, size * n);
    return real(buf, size, n, f);
}
