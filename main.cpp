// haslo: replays a file of text-editing instructions and reports the text
// they leave.
//
// Starting from an empty text, it reads the first 2000 pairs of words (a
// command word and its argument word) from the instruction file, applies the
// commands DOPISZ, ZMIEN, USUN and PRZESUN in file order, ignores any other
// command word, and prints the final text's length and the text itself.

// haslo tells running out of memory by catching it; a WebAssembly build whose
// exceptions cannot be caught would abort instead, with no word of why.
#if defined(__EMSCRIPTEN__) && !defined(__wasm_exception_handling__)
#error "build haslo for WebAssembly with -fwasm-exceptions"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <exception>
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

// Ends a run that memory ran out of where nothing catches it (see below).
[[noreturn]] void porzuc();

// libc++'s file buffer takes its buffer as it is made, before main, where no
// handler of main's reaches; memory running out there is told all the same.
const std::terminate_handler domyslny = std::set_terminate(porzuc);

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

// Tells that memory ran out, and gives the exit status that says so. A text
// longer than a string can hold (max_size, which a file can pass where
// size_t is 32 bits) has run out of memory too.
int zabraklo()
{
    ostrzez("out of memory");
    return 1;
}

// Says that memory ran out, as main does, when that is why the run ends;
// anything else ends it as the C++ library would have.
void porzuc()
{
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc &) {
            std::_Exit(zabraklo());
        } catch (const std::length_error &) {
            std::_Exit(zabraklo());
        } catch (...) {
        }
    }
    if (domyslny)
        domyslny();
    std::abort();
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

// Whether the text holds room for all it can still become.
bool zajete = false;

// Finds the instruction file's size, leaving plik at its start.
void zmierz()
{
    const std::streamoff dlugosc = plik.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    if (dlugosc > 0 && plik.rdbuf()->pubseekpos(0, std::ios::in) == 0)
        rozmiar = dlugosc;
}

// The size below which a text grows as it goes: moving it costs little, and
// room taken early would count against a memory limit for bytes the file may
// never bring into the text.
const std::size_t prog = 1 << 20;

// Makes room, once, the first time the text must grow past prog by slowo
// bytes: room for all it can still become, which is its size, the word, and
// what is left of the file after the word, since every byte it gains comes
// from there. The text then never moves again, and peak memory is about the
// text itself; room never written costs no memory. Room that cannot be had
// leaves the text to grow as it goes.
void miejsce(std::string &haslo, std::size_t slowo)
{
    const std::size_t potrzeba = haslo.size() + slowo;
    const std::size_t najwiecej = haslo.max_size();
    if (zajete || rozmiar <= 0 || potrzeba <= prog || potrzeba <= haslo.capacity() || potrzeba >= najwiecej)
        return;
    const std::streamoff tu = plik.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    if (tu < 0) {
        rozmiar = 0;
        return;
    }
    // The rest of the file may be more than a string can hold, and, where
    // size_t is 32 bits, more than it can count; no text outgrows max_size.
    const auto reszta = static_cast<std::uintmax_t>(rozmiar - std::min(tu, rozmiar));
    try {
        haslo.reserve(potrzeba + static_cast<std::size_t>(std::min<std::uintmax_t>(reszta, najwiecej - potrzeba)));
        zajete = true;
    } catch (const std::bad_alloc &) {
        rozmiar = 0;
    } catch (const std::length_error &) {
        rozmiar = 0;
    }
}

// Whether this C++ library may give the end of the file for a read that
// failed. libstdc++ throws instead (see main); libc++ does not.
#ifdef __GLIBCXX__
constexpr bool ukrywa = false;
#else
constexpr bool ukrywa = true;
#endif

// Whether plik has met what looked like the end of the file, and was asked
// whether that was the end.
bool dotarl = false;

// What the end plik met was, once asked: 0 for the end of the file, or the
// error of a read that failed. Where the library hides a failed read, it
// reads through the C library, whose end of file stays once met: a read from
// the same place once more then fails again, or finds what the failed one
// did not; at the true end it reads nothing, and finds no error.
int koniec()
{
    if (!ukrywa)
        return 0;
    errno = 0;
    const bool dalej = plik.rdbuf()->sgetc() != std::char_traits<char>::eof();
    return errno ? errno : dalej ? EIO : 0;
}

// Whether the word just read was cut short. A word ends at whitespace or
// at the end of the file; extraction also stops at the most a string holds,
// which where size_t is 32 bits (1 GiB) a file can pass.
bool uciety()
{
    const int dalej = plik.good() ? plik.rdbuf()->sgetc() : std::char_traits<char>::eof();
    return dalej != std::char_traits<char>::eof() &&
           std::string_view(" \t\n\v\f\r").find(static_cast<char>(dalej)) == std::string_view::npos;
}

// Reads the next instruction into dane. A read error may have cut the pair
// being read, so it is dropped whole; the error is told once, and from then
// on every read quietly finds nothing, as at the end of the file.
void czytaj(std::string (&dane)[2])
{
    int blad = 0;
    try {
        for (std::string &slowo : dane) {
            plik >> slowo;
            if (uciety())
                throw std::length_error("a word longer than a string holds");
        }
        if (plik.eof() && !std::exchange(dotarl, true))
            blad = koniec();
    } catch (const std::ios_base::failure &e) {
        blad = e.code().value();
    }
    if (blad != 0) {
        dane[0].clear();
        dane[1].clear();
        plik.exceptions(std::ios::goodbit);
        plik.setstate(std::ios::failbit);
        zawodzi(blad);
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
        dotarl = false;
        plik.clear();
        if (plik.rdbuf()->pubseekpos(0, std::ios::in) != 0)
            throw;
        return graj();
    }
}

// An argument as the one line shows it: a control character becomes \xHH,
// and a backslash \\, so that the line stays one and reads back as it was.
std::string pokaz(std::string_view arg)
{
    const char *const cyfry = "0123456789abcdef";
    std::string widac;
    for (const char z : arg) {
        const auto kod = static_cast<unsigned char>(z);
        if (z == '\\')
            widac += "\\\\";
        else if (kod < 0x20 || kod == 0x7f)
            widac.append({'\\', 'x', cyfry[kod >> 4], cyfry[kod & 15]});
        else
            widac += z;
    }
    return widac;
}

// Tells that the arguments given are ignored, and which file is read instead:
// a report of another file than the one named would pass for the right one.
// A long list is cut, so that the line keeps its end.
void argumenty(int argc, char **argv)
{
    if (argc < 2)
        return;
    std::string co;
    for (int i = 1; i < argc; i++)
        co.append(i > 1 ? " " : "").append(pokaz(argv[i]));
    if (co.size() > 200)
        co.replace(196, std::string::npos, "...");
    ostrzez("arguments are ignored (" + co + ")", std::string("the instructions are always read from ") + sciezka);
}

// Replays the instructions and prints the report. Memory running out anywhere
// ends it with one line and no report.
int main(int argc, char **argv)
try {
    argumenty(argc, argv);
    // The word extraction swallows every exception, a failed allocation
    // included, and only marks the stream bad; asking for the bad state to be
    // thrown keeps an exhausted memory, or a read that libstdc++ saw fail,
    // from passing for the end of the file (for other libraries, see koniec).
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
    return zabraklo();
} catch (const std::length_error &) {
    return zabraklo();
}
