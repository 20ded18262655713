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
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// ---- The instruction file --------------------------------------------------

// Where the instructions are, relative to the directory haslo runs in.
const char *const sciezka = "../../excel/tavrok/Dane_2105/instrukcje.txt";

// How many pairs of words are read; reading stops at the end of the last.
const int ile = 2000;

// The instruction file, opened by main and closed at exit.
std::fstream plik;

// plik's buffer: large, so that long words arrive in few reads, and static,
// so that opening the file needs no memory.
char bufor[1 << 20];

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

// Tells standard error what went wrong, the way Unix tools do: "haslo: co:
// czemu", or "haslo: co" without a reason. The line is built in place and
// leaves in one write, so that it needs no memory even when none is left and
// does not interleave with the lines of other runs.
void ostrzez(std::string_view co, std::string_view czemu = {})
{
    static char linia[1024];
    const std::string_view czesci[] = {"haslo: ", co, czemu.empty() ? "" : ": ", czemu};
    std::size_t n = 0;
    for (const std::string_view c : czesci)
        n += c.copy(linia + n, sizeof linia - 1 - n);
    linia[n++] = '\n';
    std::cerr.write(linia, static_cast<std::streamsize>(n));
}

// Whether the instruction file could not be opened or read whole: the report
// is printed all the same, but the run fails, so that a script notices.
bool zawiodl = false;

// Tells why the instruction file could not be read, and fails the run.
void zawodzi(int blad)
{
    ostrzez(sciezka, std::strerror(blad));
    zawiodl = true;
}

// Opens the instruction file on plik's own buffer.
void otworz()
{
    plik.rdbuf()->pubsetbuf(bufor, sizeof bufor);
    plik.open(sciezka, std::ios::in);
    if (!plik.is_open())
        zawodzi(errno);
}

// The instruction file's size, which bounds the text: every byte the text
// gains comes from the file. 0 when the size is unknown (a FIFO, a terminal),
// or once room for the text cannot be had.
std::streamoff rozmiar = 0;

// Whether the text holds room for the whole file.
bool zajete = false;

// Finds the instruction file's size, leaving plik at its start.
void zmierz()
{
    const std::streamoff koniec = plik.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    if (koniec > 0 && plik.rdbuf()->pubseekpos(0, std::ios::in) == 0)
        rozmiar = koniec;
}

// Makes room for the whole file the first time the text must grow by slowo
// bytes, so that it never moves again and peak memory is about the text
// itself; room never written costs no memory. Room that cannot be had leaves
// the text to grow as it goes.
void miejsce(std::string &haslo, std::size_t slowo)
{
    if (zajete || rozmiar <= 0 || haslo.size() + slowo <= haslo.capacity())
        return;
    try {
        haslo.reserve(static_cast<std::size_t>(rozmiar));
        zajete = true;
    } catch (const std::bad_alloc &) {
        rozmiar = 0;
    } catch (const std::length_error &) {
        rozmiar = 0;
    }
}

// Reads the next instruction into dane. A read error may have cut the pair
// being read, so it is dropped whole; the error is told once, and from then
// on every read quietly finds nothing, as at the end of the file.
void czytaj(std::string (&dane)[2])
{
    try {
        plik >> dane[0] >> dane[1];
    } catch (const std::ios_base::failure &e) {
        dane[0].clear();
        dane[1].clear();
        plik.exceptions(std::ios::goodbit);
        zawodzi(e.code().value());
    }
}

// The byte-order marks an editor may put first, longest first, and what
// each means for a run that compares bytes.
const std::pair<std::string_view, const char *> znaki[] = {
    {{"\xEF\xBB\xBF", 3}, "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"},
    {{"\xFF\xFE\0\0", 4}, "UTF-32LE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
    {{"\0\0\xFE\xFF", 4}, "UTF-32BE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
    {{"\xFF\xFE", 2}, "UTF-16LE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
    {{"\xFE\xFF", 2}, "UTF-16BE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
};

// Tells, once, of a byte-order mark at the start of the first command word,
// which the mark makes unknown; the replay itself takes the bytes as they are.
void znacznik(const std::string &slowo)
{
    static bool sprawdzony = false;
    if (std::exchange(sprawdzony, true))
        return;
    for (const auto &[bajty, co] : znaki) {
        if (slowo.starts_with(bajty)) {
            ostrzez(sciezka, co);
            return;
        }
    }
}

// Applies the first ile instructions of plik to an empty text.
std::string graj()
{
    std::string haslo;
    for (int i = 0; i < ile; i++) {
        std::string dane[2];
        czytaj(dane);
        if (i == 0)
            znacznik(dane[0]);
        if (dane[0] == "ZMIEN" || dane[0] == "DOPISZ")
            miejsce(haslo, dane[1].size());
        if (dane[0] == "USUN")
            haslo = usun(std::move(haslo));
        if (dane[0] == "ZMIEN")
            haslo = zm(std::move(haslo), std::move(dane[1]));
        if (dane[0] == "PRZESUN")
            haslo = prz(std::move(haslo), std::move(dane[1]));
        if (dane[0] == "DOPISZ")
            haslo = dop(std::move(haslo), std::move(dane[1]));
    }
    return haslo;
}

// Replays the instructions. The room made for the text counts against an
// address-space limit, so when memory runs out while the text holds it, the
// room is given back and the file replayed once more from its start, with
// the text growing as it goes.
std::string odtworz()
{
    try {
        return graj();
    } catch (const std::bad_alloc &) {
        if (!zajete)
            throw;
        zajete = false;
        rozmiar = 0;
        plik.clear();
        if (plik.rdbuf()->pubseekpos(0, std::ios::in) != 0)
            throw;
        return graj();
    }
}

// Replays the instructions and prints the report. Memory running out anywhere
// ends it with one line and no report.
int main()
try {
    // The word extraction swallows every exception, a failed allocation
    // included, and only marks the stream bad; asking for the bad state to be
    // thrown keeps an exhausted memory or a failed read from passing for the
    // end of the file.
    plik.exceptions(std::ios::badbit);
    otworz();
    zmierz();
    const std::string haslo = odtworz();

    std::cout << "1.\t" << haslo.size() << "\n4.\t" << haslo << std::flush;
    if (!std::cout) {
        ostrzez("standard output", std::strerror(errno));
        return 1;
    }
    return zawiodl ? 1 : 0;
} catch (const std::bad_alloc &) {
    ostrzez("out of memory");
    return 1;
}
