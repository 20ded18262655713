// gen: writes a seeded, repeatable instruction file for haslo to standard
// output.
//
//   gen typical        2000 random instructions with one-letter words
//   gen long MB        2000 DOPISZ, ZMIEN and USUN with long words, about MB
//                      megabytes in all; the text ends at about 80% of that
//   gen ignored MB     2000 pairs of unknown command words with long
//                      arguments, about MB megabytes; the text stays empty
//   gen search MB      one DOPISZ of an MB-megabyte word, then 1999 PRZESUN
//                      whose letter is found only at the very end
//   gen word MB        one DOPISZ of an MB-megabyte word
//   gen skipped MB     one unknown command word with an MB-megabyte argument,
//                      then DOPISZ A
//   gen nul MB         the same, with an argument of NUL bytes, as a file's
//                      hole reads
//
// Only the raw output of std::mt19937 is used, which the standard fixes, so
// every platform writes the same bytes.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

namespace {

std::mt19937 los(2105);

// A number from 0 to n - 1.
unsigned pick(unsigned n) { return los() % n; }

// An uppercase letter.
char letter() { return static_cast<char>('A' + pick(26)); }

// A word of n random uppercase letters.
std::string word(std::size_t n)
{
    std::string w(n, ' ');
    for (char &c : w)
        c = letter();
    return w;
}

// One instruction, as a line of the file.
void put(std::string_view command, std::string_view argument)
{
    std::fwrite(command.data(), 1, command.size(), stdout);
    std::fputc(' ', stdout);
    std::fwrite(argument.data(), 1, argument.size(), stdout);
    std::fputc('\n', stdout);
}

// Mostly appends, so that the text grows, with every command in the mix.
void typical()
{
    const char *const commands[] = {"DOPISZ", "DOPISZ", "DOPISZ", "DOPISZ", "ZMIEN",
                                    "ZMIEN",  "PRZESUN", "PRZESUN", "PRZESUN", "USUN"};
    for (int i = 0; i < 2000; i++)
        put(commands[pick(10)], std::string(1, letter()));
}

// 2000 instructions that take turns at the commands, all with one long word.
void cycle(std::size_t bytes, std::initializer_list<std::string_view> commands)
{
    const std::string w = word(bytes / 2000);
    for (std::size_t i = 0; i < 2000; i++)
        put(commands.begin()[i % commands.size()], w);
}

// The text holds no uppercase letter but its last, so every PRZESUN scans it
// whole; the letters cycle so that each finds the one the last one made.
void search(std::size_t bytes)
{
    std::string w(bytes, ' ');
    for (char &c : w)
        c = static_cast<char>('a' + pick(26));
    w.back() = 'A';
    put("DOPISZ", w);
    for (int i = 0; i < 1999; i++)
        put("PRZESUN", std::string(1, static_cast<char>('A' + i % 26)));
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string_view what = argc > 1 ? argv[1] : "";
    const std::size_t bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) << 20 : 0;
    if (what == "typical")
        typical();
    else if (what == "long" && bytes)  // four in five add a word, the fifth removes a character
        cycle(bytes, {"DOPISZ", "DOPISZ", "DOPISZ", "ZMIEN", "USUN"});
    else if (what == "ignored" && bytes)  // near misses of the real command words
        cycle(bytes, {"dopisz", "DOPISZE", "Zmien", "USUNN", "PRZESU"});
    else if (what == "search" && bytes)
        search(bytes);
    else if (what == "word" && bytes)
        put("DOPISZ", word(bytes));
    else if (what == "skipped" && bytes) {
        put("NIC", word(bytes));
        put("DOPISZ", "A");
    } else if (what == "nul" && bytes) {
        put("NIC", std::string(bytes, '\0'));
        put("DOPISZ", "A");
    }
    else {
        std::fputs("usage: gen typical | gen long|ignored|search|word|skipped|nul MB\n", stderr);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
