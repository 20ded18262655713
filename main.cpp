// haslo: replays a file of text-editing instructions and reports the text
// they leave.
//
// Starting from an empty text, it reads the first 2000 pairs of words (a
// command word and its argument word) from the instruction file, applies the
// commands DOPISZ, ZMIEN, USUN and PRZESUN in file order, ignores any other
// command word, and prints the final text's length and the text itself.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <utility>

// ---- The instruction file --------------------------------------------------

// Where the instructions are, relative to the directory haslo runs in.
const char *const sciezka = "../../excel/tavrok/Dane_2105/instrukcje.txt";

// How many pairs of words are read; the rest of the file is never looked at.
const int ile = 2000;

// The instruction file, opened by main and closed at exit.
std::fstream plik;

// ---- Text operations -------------------------------------------------------
// Each takes its texts by value and returns the new text. The run moves its
// text in, so an instruction costs no more than its argument word.

// USUN: the text without its last character; an empty text stays empty.
std::string usun(std::string a)
{
    if (!a.empty())
        a.pop_back();
    return a;
}

// ZMIEN: the last character replaced by the whole word c.
std::string zm(std::string a, std::string c)
{
    a = usun(std::move(a));
    a += c;
    return a;
}

// DOPISZ: the text followed by the whole word b.
std::string dop(std::string a, std::string b)
{
    a += b;
    return a;
}

// The character with the next code: Z wraps to A, and byte 255 to byte 0.
char przesuwarka(char a)
{
    return a == 'Z' ? 'A' : static_cast<char>(static_cast<unsigned char>(a) + 1);
}

// PRZESUN: the first occurrence of b's first character moved on by one.
// An empty b offers its terminating NUL, so it looks for byte 0.
std::string prz(std::string a, std::string b)
{
    const char aa = b[0];
    const auto i = a.find(aa);
    if (i != std::string::npos)
        a[i] = przesuwarka(a[i]);
    return a;
}

// ---- The run ---------------------------------------------------------------

// Tells standard error what went wrong, the way Unix tools do.
void ostrzez(const char *co, const std::string &czemu)
{
    std::cerr << "haslo: " << co << ": " << czemu << '\n';
}

// Reads the next instruction into dane. A read error is told once and then
// ends the input just as the end of the file would: with the bad state no
// longer thrown, every later read quietly finds nothing.
void czytaj(std::string (&dane)[2])
{
    try {
        plik >> dane[0] >> dane[1];
    } catch (const std::ios_base::failure &e) {
        ostrzez(sciezka, e.code().message());
        plik.exceptions(std::ios::goodbit);
    }
}

// Replays the instructions on an empty text and prints the report.
int main()
{
    std::string haslo;

    // The word extraction swallows every exception, a failed allocation
    // included, and only marks the stream bad; asking for the bad state to be
    // thrown keeps an exhausted memory from passing for the end of the file.
    plik.exceptions(std::ios::badbit);
    plik.open(sciezka, std::ios::in);
    if (!plik.is_open())
        ostrzez(sciezka, std::strerror(errno));

    try {
        for (int i = 0; i < ile; i++) {
            std::string dane[2];
            czytaj(dane);
            if (dane[0] == "USUN")
                haslo = usun(std::move(haslo));
            if (dane[0] == "ZMIEN")
                haslo = zm(std::move(haslo), std::move(dane[1]));
            if (dane[0] == "PRZESUN")
                haslo = prz(std::move(haslo), std::move(dane[1]));
            if (dane[0] == "DOPISZ")
                haslo = dop(std::move(haslo), std::move(dane[1]));
        }
    } catch (const std::bad_alloc &) {
        std::cerr << "haslo: out of memory\n";
        return 1;
    }

    std::cout << "1.\t" << haslo.size() << "\n4.\t" << haslo << std::flush;
    if (!std::cout) {
        ostrzez("standard output", std::strerror(errno));
        return 1;
    }
    return 0;
}
