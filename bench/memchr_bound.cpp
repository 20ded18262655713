// memchr_bound: the least time 2000 searches of an MB-megabyte text can take.
// Like the text that "gen search MB" makes haslo build, its only uppercase
// letter is its last; memchr runs over it 2000 times, shifting the letter
// found as PRZESUN does, so that every pass is a full one.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) << 20 : 0;
    if (bytes == 0) {
        std::fputs("usage: memchr_bound MB\n", stderr);
        return 2;
    }
    std::string text(bytes, 'q');
    text.back() = 'A';
    std::size_t sum = 0;
    for (int i = 0; i < 2000; i++) {
        char *hit = static_cast<char *>(std::memchr(text.data(), text.back(), text.size()));
        sum += static_cast<std::size_t>(hit - text.data());
        *hit = *hit == 'Z' ? 'A' : static_cast<char>(*hit + 1);
    }
    std::printf("%zu\n", sum);
}
