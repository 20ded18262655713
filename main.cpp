// haslo: replays a file of text-editing instructions and reports the text
// they leave.
//
// Starting from an empty text, it reads the first 2000 pairs of words (a
// command word and its argument word) from the instruction file, applies the
// commands USUN, ZMIEN, PRZESUN and DOPISZ in file order, skips any other
// pair, and prints the final text's length and the text itself.
//
// The names are Polish, as the commands are; in English:
//   haslo     password: the text        plik       file: the instructions
//   sciezka   path                      ile        how many
//   nazwa     name
//   dane      data: a pair's two words  slowo      word
//   kawalek   piece: a run of a word    zapas      stock: bytes taken, unused
//   dolej     top up                    wez        take
//   tu        here: bytes used so far   koniec     end
//   blad      error                     ukrywa     hides
//   bialy     white: whitespace         granica    border: a word's end
//   niskie    low bytes                 biale      white bytes
//   miejsce   room                      rozmiar    size
//   zajete    taken                     prog       threshold
//   ostrzez   warn                      zawodzi    fails
//   zabraklo  ran out                   porzuc     abandon
//   znacznik  marker: byte-order mark   gdzie      where
//   graj      play                      odtworz    replay
//   kawalki   pieces: letters shown     zlacz      join
//   linia     line                      wiersz     row: a line being made
//   litera    letter                    ukryty     hidden: shown by codes
//   formatowe format characters         mieszczace those that fit
//   caly      whole                     czemu      why
//   staly     fixed                     kes        bite: a part written
//   okno      window: plik's get area   sam        alone
//   zachowaj  keep                      najdluzsza longest
//   otworz    open                      zmierz     measure
//   domyslny  default                   tekstowy   of text mode
//   w_bloku   in the block              od_poczatku from the start
//   wielkie_strony huge pages           co_to_za_koniec what end it was
// and the operations: usun remove, zm change, dop append, prz and
// przesuwarka shift.

// haslo tells running out of memory by catching it; a WebAssembly build whose
// exceptions cannot be caught would abort instead, with no word of why.
#if defined(__EMSCRIPTEN__) && !defined(__wasm_exception_handling__)
#error "build haslo for WebAssembly with -fwasm-exceptions"
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

// ---- The instruction file --------------------------------------------------

// Where the instructions are, relative to the directory haslo runs in.
const char *const sciezka = "../../excel/tavrok/Dane_2105/instrukcje.txt";

// The same path as haslo names it in what it says: with the separators of
// the system it runs on, which opens it either way.
#ifdef _WIN32
const char *const nazwa = "..\\..\\excel\\tavrok\\Dane_2105\\instrukcje.txt";
#else
const char *const nazwa = sciezka;
#endif

// Whether plik is read in Windows' text mode, where a byte 0x1A (Ctrl-Z)
// ends the file, and a backslash separates a path's names.
#ifdef _WIN32
constexpr bool tekstowy = true;
#else
constexpr bool tekstowy = false;
#endif

// How many pairs of words are read; reading stops at the end of the last.
const int ile = 2000;

// Ends a run that memory ran out of where nothing catches it (see below).
[[noreturn]] void porzuc();

// libc++'s file buffer takes its buffer as it is made, before main, where no
// handler of main's reaches; memory running out there is told all the same.
const std::terminate_handler domyslny = std::set_terminate(porzuc);

// The instruction file, opened by main and closed at exit.
std::fstream plik;

// How large plik's buffer is. A test build makes it small, so that small
// files cross many refills; the release keeps 1 MiB.
#ifndef HASLO_BUFOR
#define HASLO_BUFOR (1 << 20)
#endif

// plik's buffer: large, so that long words arrive in few reads, and static,
// so that opening the file needs no memory.
char bufor[HASLO_BUFOR];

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

// PRZESUN: the text's first b[0] moved on by one (an empty b gives NUL).
std::string prz(std::string a, std::string b)
{
    const char aa = b[0];
    const auto i = a.find(aa);
    if (i != std::string::npos)
        a[i] = przesuwarka(a[i]);
    return a;
}

// ---- Telling ---------------------------------------------------------------
// A line is put together on the stack and leaves in one write, so that it
// needs no memory even when none is left, and does not interleave with the
// lines of other runs. A text longer than a string can hold (max_size, which
// a file can pass where size_t is 32 bits) has run out of memory too.

// The most bytes a line of haslo's holds, its line feed included.
const std::size_t linia = 1024;

// Tells standard error "haslo: co: czemu", or "haslo: co", in one write.
void ostrzez(std::string_view co, std::initializer_list<std::string_view> czemu = {})
{
    char wiersz[linia];
    std::size_t n = 0;
    const auto dodaj = [&](std::string_view s) { n += s.copy(wiersz + n, sizeof wiersz - 1 - n); };
    dodaj("haslo: ");
    dodaj(co);
    if (czemu.size())
        dodaj(": ");
    std::for_each(czemu.begin(), czemu.end(), dodaj);
    wiersz[n++] = '\n';
    std::cerr.write(wiersz, static_cast<std::streamsize>(n));
}

// Tells that memory ran out, and gives the exit status that says so.
int zabraklo()
{
    ostrzez("out of memory");
    return 1;
}

// Ends the run as main does when memory ran out, else as the library would.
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

// ---- Showing names ---------------------------------------------------------
// A path or an argument in a line reads back as it was, and cannot pass for
// anything else on a terminal: a control byte, and a Unicode format
// character (which can reorder a line, or hide in it), show as the \xHH of
// each byte, and a backslash as \\ (but for a Windows path's separators).
// Each letter or escape shown is a piece, and a name too long for its line
// is cut between pieces, with "..." where the cut is.

// Unicode's format characters (category Cf), as ranges of code points.
const std::pair<char32_t, char32_t> formatowe[] = {
    {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F}, {0x890, 0x891},
    {0x8E2, 0x8E2}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// How many bytes the letter s starts with takes: a whole UTF-8 sequence, or
// one byte (a stray continuation byte among them).
std::size_t litera(std::string_view s)
{
    const auto b = static_cast<unsigned char>(s[0]);
    const std::size_t n = b < 0xc2 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : b < 0xf5 ? 4 : 1;
    const auto ciag = [](char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; };
    return n <= s.size() && std::all_of(s.begin() + 1, s.begin() + static_cast<std::ptrdiff_t>(n), ciag) ? n : 1;
}

// Whether a letter is shown by its bytes' codes: a control, or a format character.
bool ukryty(std::string_view l)
{
    const auto b = static_cast<unsigned char>(l[0]);
    if (l.size() == 1)
        return b < 0x20 || b == 0x7f;
    char32_t kod = b & (0x7f >> l.size());
    for (const char c : l.substr(1))
        kod = kod << 6 | (static_cast<unsigned char>(c) & 0x3f);
    return std::any_of(std::begin(formatowe), std::end(formatowe),
                       [kod](const auto &r) { return kod >= r.first && kod <= r.second; });
}

// The pieces s shows as; sciezka: s is a path, whose separators stay single.
std::vector<std::string> kawalki(std::string_view s, bool sciezka = false)
{
    const char *const cyfry = "0123456789abcdef";
    std::vector<std::string> k;
    for (std::size_t n; !s.empty(); s.remove_prefix(n)) {
        n = litera(s);
        const std::string_view l = s.substr(0, n);
        if (l == "\\" && !(sciezka && tekstowy))
            k.emplace_back("\\\\");
        else if (!ukryty(l))
            k.emplace_back(l);
        else
            for (const char c : l)
                k.push_back({'\\', 'x', cyfry[static_cast<unsigned char>(c) >> 4], cyfry[c & 15]});
    }
    return k;
}

// The pieces from od on that fit in n bytes, up to po: where they end.
template <class Kawalek>
Kawalek mieszczace(Kawalek od, Kawalek po, std::size_t n)
{
    for (; od != po && od->size() <= n; ++od)
        n -= od->size();
    return od;
}

// The pieces joined; past n bytes, those in front that fit przod bytes,
// "...", and, z_tylu, those at the back that fit the rest of n.
std::string zlacz(const std::vector<std::string> &k, std::size_t n, std::size_t przod, bool z_tylu)
{
    std::string widac;
    std::for_each(k.begin(), k.end(), [&](const std::string &p) { widac += p; });
    if (widac.size() <= n)
        return widac;
    const auto a = mieszczace(k.begin(), k.end(), przod);
    widac.clear();
    std::for_each(k.begin(), a, [&](const std::string &p) { widac += p; });
    const std::size_t reszta = z_tylu ? n - std::min(n, widac.size() + 3) : 0;
    const auto b = mieszczace(k.rbegin(), std::make_reverse_iterator(a), reszta).base();
    widac += "...";
    std::for_each(b, k.end(), [&](const std::string &p) { widac += p; });
    return widac;
}

// ---- Telling of the file ---------------------------------------------------

// The whole path haslo looks at, from the working directory; or empty.
std::string gdzie()
{
    try {
        return (std::filesystem::current_path() / sciezka).lexically_normal().string();
    } catch (const std::system_error &) {
        return {};
    }
}

// Tells why the file could not be read, and the whole path looked at, cut
// in its middle where the line would not hold it and the reason after it.
void zawodzi(const std::error_code &blad)
{
    const auto &rodzaj = blad.category();
    const bool systemowy = rodzaj == std::generic_category() || rodzaj == std::system_category();
    const std::string czemu = systemowy ? std::strerror(blad.value()) : blad.message();
    const std::string caly = gdzie();
    std::string co = nazwa;
    if (caly.empty()) {
        co += " (the working directory's path is unknown)";
    } else {
        // What the line holds besides the whole path: "haslo: ", nazwa, " (", ")", ": ", czemu, "\n".
        const std::size_t staly = std::string_view("haslo: " " ()" ": " "\n").size() + co.size() + czemu.size();
        const std::size_t n = linia - std::min(linia - 3, staly);
        co += " (" + zlacz(kawalki(caly, true), n, (n - 3) / 2, true) + ")";
    }
    ostrzez(co, {czemu});
}

// ---- Reading words ---------------------------------------------------------
// plik fills its buffer with one read at a time, and the reader takes all it
// holds at once as zapas, a view of plik's get area, which it marks as given
// (so that plik and the reader never share a place). The bytes stay where
// they are until plik reads again, which is only once zapas is used up. Each
// word is handed on a run at a time and goes only where its command needs
// it: into the text, its first byte alone, or nowhere. Extracting a word
// (plik >> slowo) would hold every word whole beside the text, and on some
// libraries takes it a byte at a time; copying the get area out through
// sgetn, as the standard would have it, takes a sixth longer on ignored
// words.
//
// How the C++ libraries tell a read that failed: libstdc++ throws
// ios_base::failure; libc++ reads through stdio's fread and gives the end of
// the file instead. There the reader asks once more where the file seemed to
// end: the C library's end of file stays once met, so a true end reads
// nothing again (a terminal is not waited on for a second Ctrl-D), while a
// read that fails sets errno, or finds the bytes the failed one did not. A
// read that failed once, and then finds nothing, passes for the end.
//
// A long word is most of what haslo may read, so granica looks at 32 bytes
// at a time: the quick test, the usual borrow of a subtraction, passes most
// words' bytes, and the exact test the rest of them (NUL bytes, or the A NUL
// of UTF-16), so that no word is looked at byte by byte.

// plik's get area, reached through pointers to the stream buffer's protected
// members, which a derived class may form. Since C++20 forming a pointer to
// a standard library member function is unspecified: these are known to
// hold on libstdc++ 12, libc++ 14 and Emscripten's libc++. Where they did
// not, the build would fail, or every file's report with it, which the
// tests would show.
struct okno : std::streambuf {
    static constexpr auto od = &okno::gptr;
    static constexpr auto po = &okno::egptr;
    static constexpr auto bierz = &okno::gbump;
};

// The byte a library gives from sgetc while its get area is empty, as an
// unbuffered file buffer may: zapas then holds that byte alone.
char sam;

// The bytes taken from plik and not yet used.
std::string_view zapas;

// How many bytes of the file the reader has used, which is how far the file
// has been read for anyone who asks (in Windows' text mode, a CR LF counts
// as one byte).
std::uintmax_t tu = 0;

// Whether reading has ended, at the end of the file or at a read that failed.
bool koniec = false;

// The error of the read that failed; none at the end of the file.
std::error_code blad;

// Whether this C++ library gives the end of the file for a read that failed.
#ifdef __GLIBCXX__
constexpr bool ukrywa = false;
#else
constexpr bool ukrywa = true;
#endif

// What the end plik met was: no error, or a failed read the library hid.
std::error_code co_to_za_koniec()
{
    if (!ukrywa)
        return {};
    errno = 0;
    const bool dalej = plik.rdbuf()->sgetc() != std::char_traits<char>::eof();
    return {errno ? errno : dalej ? EIO : 0, std::generic_category()};
}

// Gives zapas, taking all plik holds once it is used up; empty at the end.
std::string_view dolej()
{
    if (!zapas.empty() || koniec)
        return zapas;
    try {
        std::streambuf &b = *plik.rdbuf();
        if (b.sgetc() == std::char_traits<char>::eof()) {
            koniec = true;
            blad = co_to_za_koniec();
            return zapas;
        }
        const char *const od = (b.*okno::od)();
        const auto ile_ma = static_cast<std::size_t>((b.*okno::po)() - od);
        if (ile_ma == 0) {
            sam = static_cast<char>(b.sbumpc());
            zapas = {&sam, 1};
        } else {
            (b.*okno::bierz)(static_cast<int>(ile_ma));
            zapas = {od, ile_ma};
        }
    } catch (const std::ios_base::failure &e) {
        koniec = true;
        blad = e.code();
    }
    return zapas;
}

// Uses the first n bytes of zapas and gives them, a view valid until dolej.
std::string_view wez(std::size_t n)
{
    const std::string_view wziete = zapas.substr(0, n);
    zapas.remove_prefix(n);
    tu += n;
    return wziete;
}

// Starts reading plik again from its first byte; false if it cannot.
bool od_poczatku()
{
    zapas = {};
    tu = 0;
    koniec = false;
    blad.clear();
    plik.clear();
    return plik.rdbuf()->pubseekpos(0, std::ios::in) == 0;
}

// Whether c separates words: one of the six whitespace bytes.
bool bialy(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The quick test: whether any byte of b is below '!', as whitespace is.
constexpr bool niskie(std::uint64_t b)
{
    constexpr std::uint64_t jedynki = 0x0101010101010101;
    return ((b - jedynki * '!') & ~b & jedynki * 0x80) != 0;
}

// The exact test: b's whitespace bytes, each marked by its high bit.
constexpr std::uint64_t biale(std::uint64_t b)
{
    // A space is a byte that b ^ spaces makes zero, and tab to carriage return
    // (9 to 13) a byte without a high bit that is at least 9 and below 14. No
    // sum or difference here carries into the next byte, so the marks are exact.
    constexpr std::uint64_t jedynki = 0x0101010101010101, wysokie = jedynki * 0x80, dolne = jedynki * 0x7f;
    const std::uint64_t d = b ^ (jedynki * ' ');
    const std::uint64_t spacje = ~(((d & dolne) + dolne) | d);
    const std::uint64_t sterujace = ((b | wysokie) - jedynki * '\t') & ~((b | wysokie) - jedynki * 14) & ~b;
    return (spacje | sterujace) & wysokie;
}

// Where the first whitespace byte of a block of 32 is, or 32.
std::size_t w_bloku(const char *blok)
{
    for (std::size_t i = 0; i < 32; i += 8) {
        std::uint64_t b;
        std::memcpy(&b, blok + i, sizeof b);
        if (const std::uint64_t m = biale(b)) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
            else
                return static_cast<std::size_t>(std::find_if(blok + i, blok + 32, bialy) - blok);
        }
    }
    return 32;
}

// Where s's first whitespace byte is, or s.size(), 32 bytes at a time.
std::size_t granica(std::string_view s)
{
    std::size_t i = 0;
    for (std::uint64_t b[4]; i + sizeof b <= s.size(); i += sizeof b) {
        std::memcpy(b, s.data() + i, sizeof b);
        if (!(niskie(b[0]) || niskie(b[1]) || niskie(b[2]) || niskie(b[3])))
            continue;
        if (const std::size_t k = w_bloku(s.data() + i); k < sizeof b)
            return i + k;
    }
    return static_cast<std::size_t>(std::find_if(s.begin() + i, s.end(), bialy) - s.begin());
}

// Uses the whitespace before the next word; false if reading ends first.
bool do_slowa()
{
    for (std::string_view z; !(z = dolej()).empty();) {
        const auto n = static_cast<std::size_t>(std::find_if_not(z.begin(), z.end(), bialy) - z.begin());
        wez(n);
        if (n < z.size())
            return true;
    }
    return false;
}

// Reads the next word, if any, handing each run of it to dokad as it is used.
template <class Dokad>
void slowo(Dokad dokad)
{
    if (!do_slowa())
        return;
    for (std::string_view z; !(z = dolej()).empty();) {
        const std::size_t n = granica(z);
        dokad(wez(n));
        if (n < z.size())
            return;
    }
}

// ---- Room for the text -----------------------------------------------------
// Every byte the text gains comes from the file, so the file's size bounds
// it. The first time the text must grow past 1 MiB, it takes room, once, for
// all it can still become; it then never moves again, and peak memory is
// about the text itself, since room never written costs no memory. The
// room is for its size, the run being added, and what is left of the file;
// room that cannot be had leaves the text to grow as it goes. On Linux it
// asks for transparent huge pages: the room is written in order and kept
// whole, so it is better faulted in 2 MiB at a time than 4 KiB. Where the
// kernel says no, nothing changes, and nothing needs telling.

// The instruction file's size: 0 when it is unknown (a FIFO, a terminal), or
// once room for the text cannot be had.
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

// Asks Linux for transparent huge pages over the room's whole 2 MiB pages.
void wielkie_strony(std::string &haslo)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t strona = 2 << 20;
    const auto od = reinterpret_cast<std::uintptr_t>(haslo.data());
    const std::uintptr_t a = (od + strona - 1) & ~(strona - 1), b = (od + haslo.capacity()) & ~(strona - 1);
    if (a < b)
        madvise(reinterpret_cast<void *>(a), b - a, MADV_HUGEPAGE);
#else
    (void)haslo;
#endif
}

// Makes room, once, when haslo is to outgrow prog by a run of n bytes.
void miejsce(std::string &haslo, std::size_t n)
{
    const std::size_t potrzeba = haslo.size() + n;
    const std::size_t najwiecej = haslo.max_size();
    if (zajete || rozmiar <= 0 || potrzeba <= prog || potrzeba <= haslo.capacity() || potrzeba >= najwiecej)
        return;
    // The rest of the file may be more than a string can hold, and, where
    // size_t is 32 bits, more than it can count; no text outgrows max_size.
    const auto caly = static_cast<std::uintmax_t>(rozmiar);
    const std::uintmax_t reszta = caly - std::min(tu, caly);
    try {
        haslo.reserve(potrzeba + static_cast<std::size_t>(std::min<std::uintmax_t>(reszta, najwiecej - potrzeba)));
        zajete = true;
        wielkie_strony(haslo);
    } catch (const std::bad_alloc &) {
        rozmiar = 0;
    } catch (const std::length_error &) {
        rozmiar = 0;
    }
}

// ---- The instructions ------------------------------------------------------
// Each command says how its argument word is read: into the text as it
// comes, its first byte alone, or read past, so that no word is ever held
// whole beside the text.
//
// To change what a command does, or to add one, touch:
//   - its operation among the text operations above; zm begins with usun,
//     so a change to USUN changes ZMIEN too;
//   - its branch in instrukcja below, which says how much of its word it
//     reads, and what the rollback after a failed read must undo;
//   - najdluzsza, where a new keyword is longer than PRZESUN;
//   - the tests' model (model, in tests/haslo_test.cpp), which every test of
//     what a file leaves is held against, and the table of cases beside it;
//   - the manual (haslo.1.in: the table of commands, NOTES, the example),
//     the README's table, the packages' READMEs (package/*.md.in), and the
//     page's two tables of words and its example (web/page.js), whose tests
//     (web/tests/page.test.js) hold a few texts of their own.

// What takes a word's runs to keep its first n bytes in slowo.
auto zachowaj(std::string &slowo, std::size_t n)
{
    return [&slowo, n](std::string_view kawalek) { slowo.append(kawalek.substr(0, n - slowo.size())); };
}

// What takes a word's runs to the end of haslo, with dop, as they are used.
auto do_tekstu(std::string &haslo)
{
    return [&haslo](std::string_view kawalek) {
        miejsce(haslo, kawalek.size());
        haslo = dop(std::move(haslo), std::string(kawalek));
    };
}

// The most of a command word that decides it: the longest keyword and one
// byte more, which also holds any byte-order mark.
const std::size_t najdluzsza = std::string_view("PRZESUN").size() + 1;

// Reads the next instruction and applies it to haslo; gives its command word.
std::string instrukcja(std::string &haslo)
{
    std::string dane[2];
    const std::size_t dlugosc = haslo.size();
    const char ostatni = dlugosc ? haslo.back() : '\0';
    slowo(zachowaj(dane[0], najdluzsza));
    if (dane[0] == "USUN") {
        // The word is read past; then the last character goes.
        slowo(zachowaj(dane[1], 0));
        if (!blad)
            haslo = usun(std::move(haslo));
    } else if (dane[0] == "ZMIEN") {
        // The last character goes, and the word takes its place as it is read.
        haslo = zm(std::move(haslo), {});
        slowo(do_tekstu(haslo));
    } else if (dane[0] == "PRZESUN") {
        // The word's first byte is kept; then its first occurrence moves on.
        slowo(zachowaj(dane[1], 1));
        if (!blad)
            haslo = prz(std::move(haslo), std::move(dane[1]));
    } else if (dane[0] == "DOPISZ") {
        // The word joins the end of the text as it is read.
        slowo(do_tekstu(haslo));
    } else {
        // Any other pair is read past.
        slowo(zachowaj(dane[1], 0));
    }
    // A read that failed may have cut the pair, which is then dropped whole.
    // Only ZMIEN and DOPISZ change the text before their word is read whole,
    // and only at its end, where it still holds room for what it was.
    if (blad) {
        haslo.resize(dlugosc);
        if (dlugosc)
            haslo.back() = ostatni;
    }
    return dane[0];
}

// ---- What the file may mean ------------------------------------------------

// The byte-order marks an editor may put first, longest first, and what
// each means for a run that compares bytes.
const std::pair<std::string_view, const char *> znaki[] = {
    {{"\xEF\xBB\xBF", 3}, "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"},
    {{"\xFF\xFE\0\0", 4}, "UTF-32LE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
    {{"\0\0\xFE\xFF", 4}, "UTF-32BE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
    {{"\xFF\xFE", 2}, "UTF-16LE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
    {{"\xFE\xFF", 2}, "UTF-16BE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
};

// Tells of a byte-order mark on the first command word, or standing alone.
void znacznik(std::string_view pierwsze)
{
    // A UTF-8 mark on a line of its own is a word of its own, which pairs
    // with the first command word and shifts every pair after it.
    if (pierwsze == znaki[0].first) {
        ostrzez(nazwa, {"UTF-8 byte-order mark as a word of its own: it is read as the first command word, "
                          "so every pair after it is shifted by one word"});
        return;
    }
    const auto z = std::find_if(std::begin(znaki), std::end(znaki),
                                [&](const auto &znak) { return pierwsze.starts_with(znak.first); });
    if (z != std::end(znaki))
        ostrzez(nazwa, {z->second});
}

// Tells of a Ctrl-Z that ended the file before its last byte, and what it cut.
void ctrl_z()
{
    // The same file gives another report elsewhere, so this is told. Text mode
    // gave tu bytes before the Ctrl-Z, each from one byte of the file or from
    // a CR LF, so the first Ctrl-Z is at byte tu or later: the file is opened
    // again as bytes and looked through from there. The report does not hang
    // on this: a look that fails tells nothing.
    try {
        plik.close();
        plik.clear();
        plik.open(sciezka, std::ios::in | std::ios::binary);
        const std::streamoff dlugosc = plik.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
        const auto od = static_cast<std::streamoff>(tu);
        if (dlugosc < 0 || !od_poczatku() || plik.rdbuf()->pubseekpos(od, std::ios::in) != od)
            return;
        tu = static_cast<std::uintmax_t>(od);
        for (std::string_view z; !(z = dolej()).empty(); wez(z.size())) {
            if (const auto i = z.find('\x1a'); i != std::string_view::npos) {
                const std::streamoff reszta = dlugosc - static_cast<std::streamoff>(tu + i);
                char liczba[24];
                const auto koniec_liczby = std::to_chars(liczba, std::end(liczba), reszta).ptr;
                if (reszta > 1)
                    ostrzez(nazwa, {"a Ctrl-Z (byte 0x1A) ends the file in text mode, so its last ",
                                      {liczba, static_cast<std::size_t>(koniec_liczby - liczba)}, " bytes are not read"});
                return;
            }
        }
    } catch (const std::exception &) {
    }
}

// ---- Replaying -------------------------------------------------------------
// The room made for the text counts against an address-space limit, and may
// leave too little for a run of a word taken after it; so when memory runs
// out while the text holds it, the room is given back and the file replayed
// once more from its start, with the text growing as it goes, and what the
// first pass told not told again.

// Applies the first ile instructions to an empty text; powiedz: tell of a mark.
std::string graj(bool powiedz)
{
    std::string haslo;
    for (int i = 0; i < ile; i++) {
        const std::string pierwsze = instrukcja(haslo);
        if (i == 0 && powiedz && !blad)
            znacznik(pierwsze);
    }
    return haslo;
}

// Replays, and again without room if memory ran out while the text held it.
std::string odtworz()
{
    try {
        return graj(true);
    } catch (const std::bad_alloc &) {
        if (!zajete)
            throw;
        zajete = false;
        rozmiar = 0;
        if (!od_poczatku())
            throw;
        return graj(false);
    }
}

// ---- Arguments -------------------------------------------------------------
// A report of another file than the one named would pass for the right one,
// so arguments are told as ignored, in one line that reads back as it was
// and, cut when long, keeps its end.

// The pieces an argument shows as: quoted, as a shell quotes it, where it
// is empty or holds whitespace or a quote, so that the list reads as typed.
std::vector<std::string> argument(std::string_view arg)
{
    std::vector<std::string> k = kawalki(arg);
    if (!arg.empty() && arg.find_first_of(" \t\n\v\f\r'") == std::string_view::npos)
        return k;
    std::replace(k.begin(), k.end(), std::string("'"), std::string("'\\''"));
    k.insert(k.begin(), "'");
    k.emplace_back("'");
    return k;
}

// Tells that the arguments given are ignored, and which file is read instead.
void argumenty(int argc, char **argv)
{
    if (argc < 2)
        return;
    std::vector<std::string> k;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            k.emplace_back(" ");
        const std::vector<std::string> a = argument(argv[i]);
        k.insert(k.end(), a.begin(), a.end());
    }
    ostrzez("arguments are ignored (" + zlacz(k, 200, 196, false) + ")", {"the instructions are always read from ", nazwa});
}

// ---- The run ---------------------------------------------------------------
// A file that could not be opened or read whole still gets the report of
// what was read, and fails the run, so that a script notices. Memory running
// out anywhere ends it with one line and no report.

// Opens the file on plik's buffer and measures it; false, told, if it cannot.
bool otworz()
{
    plik.rdbuf()->pubsetbuf(bufor, sizeof bufor);
    plik.open(sciezka, std::ios::in);
    if (!plik.is_open()) {
        zawodzi({errno, std::generic_category()});
        return false;
    }
    zmierz();
    return true;
}

// The most of the text written at once: Windows' C runtime writes less than
// 2 GiB in one call, and fails a larger write after making it.
const std::size_t kes = 1 << 30;

// Replays the instructions and prints the report.
int main(int argc, char **argv)
try {
    argumenty(argc, argv);
    const bool otwarty = otworz();
    const std::string haslo = odtworz();
    const bool caly = otwarty && !blad;
    if (blad)
        zawodzi(blad);
    else if (tekstowy && otwarty && koniec)
        ctrl_z();

    // A write that fails without an errno of its own must not be told by
    // the errno of an earlier call.
    errno = 0;
    std::cout << "1.\t" << haslo.size() << "\n4.\t";
    for (std::string_view reszta = haslo; std::cout && !reszta.empty();) {
        const std::size_t n = std::min(kes, reszta.size());
        std::cout.write(reszta.data(), static_cast<std::streamsize>(n));
        reszta.remove_prefix(n);
    }
    std::cout.flush();
    if (!std::cout) {
        ostrzez("standard output", {errno ? std::strerror(errno) : "the write failed, and the system gave no reason"});
        return 1;
    }
    return caly ? 0 : 1;
} catch (const std::bad_alloc &) {
    return zabraklo();
} catch (const std::length_error &) {
    return zabraklo();
}
