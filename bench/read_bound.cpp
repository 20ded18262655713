// read_bound: the least time reading an instruction file can take. It reads
// the file with read(2) in 1 MiB blocks and counts its whitespace bytes with a
// table, so that it looks at every byte once and keeps no word.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

int main(int argc, char **argv)
{
    const int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0) {
        std::fputs("usage: read_bound FILE\n", stderr);
        return 2;
    }
    std::array<bool, 256> space{};
    for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        space[c] = true;
    static unsigned char block[1 << 20];
    unsigned long long count = 0;
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        for (ssize_t i = 0; i < n; i++)
            count += space[block[i]];
    std::printf("%llu\n", count);
}
