// LD_PRELOAD shim: operator new fails at its HASLO_NEW_FAILS_AT-th call and
// every later one, or at that call alone when HASLO_NEW_FAILS_ONCE is set.
// With HASLO_NEW_FAILS_PAST set to a number of bytes, the first call after
// one that asked for at least that many fails, once, as when a large block
// leaves too little for what comes next. When HASLO_NEW_TALLY names a file,
// the number of calls and the most bytes one asked for are written there at
// exit, so that a test knows how far to sweep, and how large a block was.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

unsigned long calls = 0;
std::size_t largest = 0;

// Whether this call, for n bytes, is one that must fail.
bool fails(std::size_t n)
{
    static const char *const at = std::getenv("HASLO_NEW_FAILS_AT");
    static const unsigned long k = at ? std::strtoul(at, nullptr, 10) : 0;
    static const bool once = std::getenv("HASLO_NEW_FAILS_ONCE") != nullptr;
    static const char *const past = std::getenv("HASLO_NEW_FAILS_PAST");
    static const std::size_t big = past ? std::strtoull(past, nullptr, 10) : 0;
    static bool seen_big = false, failed_past = false;
    ++calls;
    largest = n > largest ? n : largest;
    if (seen_big && !failed_past)
        return failed_past = true;
    seen_big = seen_big || (big && n >= big);
    return k != 0 && (once ? calls == k : calls >= k);
}

// The allocation behind every form of operator new.
void *take(std::size_t n)
{
    return fails(n) ? nullptr : std::malloc(n ? n : 1);
}

struct Tally {
    ~Tally()
    {
        const char *const path = std::getenv("HASLO_NEW_TALLY");
        const int fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        if (fd < 0)
            return;
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lu %zu\n", calls, largest);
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
