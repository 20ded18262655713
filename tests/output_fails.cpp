// LD_PRELOAD shim: every write to standard output through stdio's fwrite
// (which C++'s cout uses, on libstdc++ and libc++ alike) fails without
// setting errno, as a write that the system gives no reason for would.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

extern "C" std::size_t fwrite(const void *buf, std::size_t size, std::size_t n, FILE *f)
{
    using Fwrite = std::size_t (*)(const void *, std::size_t, std::size_t, FILE *);
    static const auto real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    if (f != stdout)
        return real(buf, size, n, f);
    errno = 0;
    return 0;
}
