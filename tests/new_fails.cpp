// LD_PRELOAD shim: operator new fails at its HASLO_NEW_FAILS_AT-th call and
// every later one, or at that call alone when HASLO_NEW_FAILS_ONCE is set.
// When HASLO_NEW_TALLY names a file, the number of calls is written there at
// exit, so that a test knows how far to sweep.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

unsigned long calls = 0;

// Whether this call is one that must fail.
bool fails()
{
    static const char *const at = std::getenv("HASLO_NEW_FAILS_AT");
    static const unsigned long k = at ? std::strtoul(at, nullptr, 10) : 0;
    static const bool once = std::getenv("HASLO_NEW_FAILS_ONCE") != nullptr;
    ++calls;
    return k != 0 && (once ? calls == k : calls >= k);
}

// The allocation behind every form of operator new.
void *take(std::size_t n)
{
    return fails() ? nullptr : std::malloc(n ? n : 1);
}

struct Tally {
    ~Tally()
    {
        const char *const path = std::getenv("HASLO_NEW_TALLY");
        const int fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        if (fd < 0)
            return;
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%lu\n", calls);
        if (write(fd, line, static_cast<std::size_t>(n)) != n)
            std::abort();
        close(fd);
    }
} tally;

}  // namespace

void *operator new(std::size_t n)
{
    if (void *p = take(n))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t n) { return operator new(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return take(n); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return take(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
