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

// Makes room, once, the first time the text must grow past prog by a run of
// slowo bytes: room for all it can still become, which is its size, the run,
// and what is left of the file after the run, since every byte it gains
// comes from there. The text then never moves again, and peak memory is
// about the text itself; room never written costs no memory. Room that
// cannot be had leaves the text to grow as it goes.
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

// ---- Reading words ---------------------------------------------------------
// Words are taken straight from plik's buffer, a run of bytes at a time, and
// each goes only where its command needs it: into the text, its first byte
// alone, or nowhere. Extracting a word (plik >> slowo) would hold every word
// whole beside the text, and on some libraries takes it a byte at a time.

// plik's get area, the bytes it has read and not yet given, named through a
// helper derived from the stream buffer: a derived class may take the address
// of its base's protected members, and calling them through those pointers on
// plik's own buffer is plain C++. Every library keeps what a file buffer has
// read in its get area, since sgetc and sbumpc read from there.
struct okno : std::streambuf {
    static constexpr auto od = &okno::gptr;
    static constexpr auto po = &okno::egptr;
    static constexpr auto bierz = &okno::gbump;
};

// The bytes plik holds and has not yet given, read from the file when none
// are left. Empty at the end of the file, which is then marked on plik, so
// that nothing after it asks the file again (a terminal would wait).
std::string_view zapas()
{
    std::streambuf *const b = plik.rdbuf();
    if (!plik.good())
        return {};
    if (b->sgetc() == std::char_traits<char>::eof()) {
        plik.setstate(std::ios::eofbit);
        return {};
    }
    const char *const od = (b->*okno::od)();
    return {od, static_cast<std::size_t>((b->*okno::po)() - od)};
}

// Takes n bytes of the zapas; they stay where they are until plik reads again.
void wez(std::size_t n)
{
    (plik.rdbuf()->*okno::bierz)(static_cast<int>(n));
}

// Whether c separates words: one of the six whitespace bytes.
bool bialy(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether any of the eight bytes of b is below '!', which every whitespace
// byte is: found the usual way, by the borrow of a subtraction.
constexpr bool niskie(std::uint64_t b)
{
    constexpr std::uint64_t bajty = 0x0101010101010101;
    return ((b - bajty * '!') & ~b & bajty * 0x80) != 0;
}

// Where s's first whitespace byte is, or s.size(). A long word is most of
// what haslo may read, so it looks at 32 bytes at a time, as four blocks of
// eight, and only a stretch with a byte below '!' byte by byte.
std::size_t granica(std::string_view s)
{
    std::size_t i = 0;
    for (std::uint64_t b[4]; i + sizeof b <= s.size(); i += sizeof b) {
        std::memcpy(b, s.data() + i, sizeof b);
        if (!(niskie(b[0]) || niskie(b[1]) || niskie(b[2]) || niskie(b[3])))
            continue;
        const auto biale = std::find_if(s.begin() + i, s.begin() + i + sizeof b, bialy);
        if (biale != s.begin() + i + sizeof b)
            return static_cast<std::size_t>(biale - s.begin());
    }
    return static_cast<std::size_t>(std::find_if(s.begin() + i, s.end(), bialy) - s.begin());
}

// Skips the whitespace before the next word; false if the file ends first.
bool do_slowa()
{
    for (std::string_view z; !(z = zapas()).empty();) {
        const auto n = static_cast<std::size_t>(std::find_if_not(z.begin(), z.end(), bialy) - z.begin());
        wez(n);
        if (n < z.size())
            return true;
    }
    return false;
}

// Reads the next word, if the file holds one, handing each run of it to
// dokad as it is taken, as a view that lasts until plik reads again.
template <class Dokad>
void slowo(Dokad dokad)
{
    if (!do_slowa())
        return;
    for (std::string_view z; !(z = zapas()).empty();) {
        const std::size_t n = granica(z);
        wez(n);
        dokad(z.substr(0, n));
        if (n < z.size())
            return;
    }
}

// What takes a word's runs to keep its first n bytes in slowo.
auto zachowaj(std::string &slowo, std::size_t n)
{
    return [&slowo, n](std::string_view kawalek) { slowo.append(kawalek.substr(0, n - slowo.size())); };
}

// The most of a command word that decides it: the longest keyword and one
// byte more, which also holds any byte-order mark.
const std::size_t najdluzsza = std::string_view("PRZESUN").size() + 1;

// Whether this C++ library may give the end of the file for a read that
// failed. libstdc++ throws instead; libc++ does not.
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

// Whether plik is read in Windows' text mode, where a byte 0x1A (Ctrl-Z)
// ends the file.
#ifdef _WIN32
constexpr bool tekstowy = true;
#else
constexpr bool tekstowy = false;
#endif

// Tells of a Ctrl-Z that ended the file in text mode before its last byte,
// and how much of the file it left unread, since the same file gives another
// report elsewhere. Called once plik has met its end, where its last read
// stopped at the Ctrl-Z: that read took at most plik's buffer, so the file is
// opened again as bytes on the same buffer and looked through from there.
void ctrl_z()
{
    const std::streamoff tu = plik.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    plik.close();
    plik.clear();
    plik.open(sciezka, std::ios::in | std::ios::binary);
    const std::streamoff dlugosc = plik.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    std::streamoff od = std::max<std::streamoff>(0, tu - std::streamoff{sizeof bufor});
    if (tu < 0 || dlugosc < 0 || plik.rdbuf()->pubseekpos(od, std::ios::in) != od)
        return;
    for (std::string_view z; !(z = zapas()).empty(); od += static_cast<std::streamoff>(z.size()), wez(z.size())) {
        if (const auto i = z.find('\x1a'); i != std::string_view::npos) {
            const std::streamoff reszta = dlugosc - od - static_cast<std::streamoff>(i);
            if (reszta > 1)
                ostrzez(sciezka, "a Ctrl-Z (byte 0x1A) ends the file in text mode, so its last " +
                                     std::to_string(reszta) + " bytes are not read");
            return;
        }
    }
}

// ---- Replaying -------------------------------------------------------------

// What takes DOPISZ's or ZMIEN's word into haslo a run at a time: ZMIEN's
// first run through zm, which clears zmien, and every other run through dop.
auto do_tekstu(std::string &haslo, bool &zmien)
{
    return [&haslo, &zmien](std::string_view kawalek) {
        std::string b(kawalek);
        miejsce(haslo, b.size());
        if (std::exchange(zmien, false))
            haslo = zm(std::move(haslo), std::move(b));
        else
            haslo = dop(std::move(haslo), std::move(b));
    };
}

// Reads the next instruction: its command word into dane[0], as far as it can
// still be a keyword, and its argument word as its command takes it.
// DOPISZ's and ZMIEN's word goes into the text as it is read, so that no
// word is held beside the text; PRZESUN keeps its word's first byte in
// dane[1]; any other command's word is read past. Gives 0, or the error of
// a read that failed.
int czytaj(std::string &haslo, std::string (&dane)[2])
{
    try {
        slowo(zachowaj(dane[0], najdluzsza));
        bool zmien = dane[0] == "ZMIEN";
        if (zmien || dane[0] == "DOPISZ")
            slowo(do_tekstu(haslo, zmien));
        else
            slowo(zachowaj(dane[1], dane[0] == "PRZESUN" ? 1 : 0));
        // A ZMIEN whose file ended before its word still drops a character.
        if (zmien)
            haslo = zm(std::move(haslo), {});
        if (plik.eof() && !std::exchange(dotarl, true))
            return koniec();
    } catch (const std::ios_base::failure &e) {
        return e.code().value();
    }
    return 0;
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
// A pair with a mark keeps no word, so no memory can run out before this.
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

// Reads the next instruction and applies it to haslo. A read error may have
// cut the pair being read, so it is dropped whole: the text is put back as
// it was (only DOPISZ and ZMIEN may have changed it by then, at its end, and
// it still holds room for what it was), the error is told once, and from
// then on every read quietly finds nothing, as at the end of the file.
void instrukcja(std::string &haslo, bool pierwsza)
{
    std::string dane[2];
    const std::size_t dlugosc = haslo.size();
    const char ostatni = dlugosc ? haslo.back() : '\0';
    if (const int blad = czytaj(haslo, dane)) {
        haslo.resize(dlugosc);
        if (dlugosc)
            haslo.back() = ostatni;
        plik.setstate(std::ios::failbit);
        zawodzi(blad);
        return;
    }
    if (pierwsza)
        znacznik(dane[0]);
    if (dane[0] == "USUN")
        haslo = usun(std::move(haslo));
    if (dane[0] == "PRZESUN")
        haslo = prz(std::move(haslo), std::move(dane[1]));
}

// Applies the first ile instructions of plik to an empty text.
std::string graj()
{
    std::string haslo;
    for (int i = 0; i < ile; i++)
        instrukcja(haslo, i == 0);
    return haslo;
}

// Replays the instructions. The room made for the text counts against an
// address-space limit, and may leave too little for a run of a word taken
// after it; so when memory runs out while the text holds it, the room is
// given back and the file replayed once more from its start, with the text
// growing as it goes.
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
    otworz();
    zmierz();
    const std::string haslo = odtworz();
    if (tekstowy && plik.eof() && !zawiodl)
        ctrl_z();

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
