// What haslo promises, checked from outside: each test writes an instruction
// file into a scratch tree, runs haslo there, and compares what it printed,
// what it told standard error and its exit status (the harness: haslo.h).

#include "haslo.h"

#include <algorithm>
#include <csignal>
#include <random>
#include <sstream>
#include <thread>

namespace {

// ---- What the instructions do ----------------------------------------------

struct Case {
    const char *name;
    std::string file;
    std::string text;  // the final text the report must show
};

// Keeps gtest from dumping whole files when a case fails.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case cases[] = {
    {"WorkedExample", "DOPISZ A\nDOPISZ B\nZMIEN D\nPRZESUN A\nDOPISZ Z\nPRZESUN Z\nUSUN 1\n", "BD"},
    {"AllOnOneLine", "DOPISZ A DOPISZ B ZMIEN D PRZESUN A DOPISZ Z PRZESUN Z USUN 1", "BD"},
    {"OneWordPerLine", "DOPISZ\nA\nDOPISZ\nB\nZMIEN\nD\nPRZESUN\nA\nDOPISZ\nZ\nPRZESUN\nZ\nUSUN\n1\n", "BD"},
    {"EverySpaceCharacterSeparates", "DOPISZ\tA\r\nDOPISZ\vB\fDOPISZ   C\r\n", "ABC"},
    {"CrLfLineEnds", "DOPISZ AB\r\nZMIEN C\r\nPRZESUN A\r\n", "BC"},
    {"LoneWordShiftsThePairing", "DOPISZ A DOPISZ\nDOPISZ B\n", "ADOPISZ"},
    {"OtherCommandWordsAreIgnored", "dopisz a Dopisz b DOPISZE c USUNN d DOPISZ E PRZESUNA E", "E"},
    {"IgnoredPairStillTakesItsArgument", "NIC DOPISZ DOPISZ A", "A"},
    {"DopiszAppendsTheWholeWord", "DOPISZ AB DOPISZ CDE", "ABCDE"},
    {"ZmienReplacesLastByWholeWord", "DOPISZ AB ZMIEN XY", "AXY"},
    {"UsunDropsTheLastCharacter", "DOPISZ ABC USUN ABC", "AB"},
    {"UsunOfOneCharacterLeavesNothing", "DOPISZ A USUN 1", ""},
    {"PrzesunLooksOnlyForFirstCharacter", "DOPISZ ABC PRZESUN BX", "ACC"},
    {"PrzesunShiftsFirstOccurrenceOnly", "DOPISZ ABAB PRZESUN A", "BBAB"},
    {"PrzesunWrapsZToA", "DOPISZ ZAZ PRZESUN Z", "AAZ"},
    {"PrzesunWrapsNothingElse", "DOPISZ Yz9 PRZESUN Y PRZESUN z PRZESUN 9", "Z{:"},
    {"PrzesunOfAbsentCharacterChangesNothing", "DOPISZ ABC PRZESUN Q", "ABC"},
    {"UsunOnEmptyTextKeepsItEmpty", "USUN x USUN x DOPISZ A", "A"},
    {"ZmienOnEmptyTextGivesTheWord", "ZMIEN QR", "QR"},
    {"FileEndingAfterDopiszAppendsNothing", "DOPISZ A DOPISZ", "A"},
    {"FileEndingAfterZmienDropsLast", "DOPISZ AB ZMIEN", "A"},
    {"FileEndingAfterPrzesunShiftsNul", "DOPISZ A\0B\0 PRZESUN"s, "A\1B\0"s},
    {"BytesPassThrough", "DOPISZ \0\x7f\x80\xff DOPISZ \x1b[0m"s, "\0\x7f\x80\xff\x1b[0m"s},
    {"PrzesunOnByte255GivesNul", "DOPISZ a\xff PRZESUN \xff"s, "a\0"s},
    // Longer than one read of the file, so that the word is put together.
    {"LongWordsAreKeptWhole", "DOPISZ " + std::string(3 << 20, 'w') + " ZMIEN xy", std::string((3 << 20) - 1, 'w') + "xy"},
    // Past the size at which the text takes room for the rest of the file.
    {"TextPastItsRoomKeepsReading", "DOPISZ " + std::string((2 << 20) + 100, 'w') + " NIC x DOPISZ B",
     std::string((2 << 20) + 100, 'w') + "B"},
    {"LongWhitespaceSeparatesAsOne", "DOPISZ A" + std::string(3 << 20, ' ') + "DOPISZ\n\n" + std::string(3 << 20, '\t') + "B", "AB"},
    {"OnlyTheFirst2000PairsCount", repeat("DOPISZ a\n", 1999) + "DOPISZ Y\nDOPISZ X\n", std::string(1999, 'a') + "Y"},
    {"IgnoredPairsCountToo", repeat("NIC a\n", 1999) + "DOPISZ Y DOPISZ X", "Y"},
    {"EmptyFile", "", ""},
    {"OnlySpaces", " \n\t\r\n ", ""},
};

class Instructions : public Haslo, public testing::WithParamInterface<Case> {};

TEST_P(Instructions, LeaveTheirTextInTheReport)
{
    write(GetParam().file);
    const Outcome r = run();
    EXPECT_EQ(r.out, report(GetParam().text));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
}

INSTANTIATE_TEST_SUITE_P(Haslo, Instructions, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Held against a model --------------------------------------------------

// What the command table says a file leaves, worked out the plainest way:
// split into words (on Windows, only those before the first Ctrl-Z), take
// them two by two, apply the first 2000 pairs.
std::string model(const std::string &whole)
{
    const std::string file = windows ? whole.substr(0, whole.find('\x1a')) : whole;
    const char *const space = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (auto b = file.find_first_not_of(space); b != std::string::npos; b = file.find_first_not_of(space, b)) {
        const auto e = file.find_first_of(space, b);
        words.push_back(file.substr(b, e - b));
        b = e;
    }
    std::string text;
    for (std::size_t p = 0; p < 2000 && 2 * p < words.size(); p++) {
        const std::string &command = words[2 * p];
        const std::string argument = 2 * p + 1 < words.size() ? words[2 * p + 1] : "";
        if (command == "DOPISZ")
            text += argument;
        if ((command == "USUN" || command == "ZMIEN") && !text.empty())
            text.pop_back();
        if (command == "ZMIEN")
            text += argument;
        if (command == "PRZESUN") {
            const char c = argument.empty() ? '\0' : argument[0];
            const auto at = text.find(c);
            if (at != std::string::npos)
                text[at] = c == 'Z' ? 'A' : static_cast<char>(static_cast<unsigned char>(c) + 1);
        }
    }
    return text;
}

// Random files of every kind of byte and word that matters, held byte for
// byte against the model. The seed is fixed, so a failure is repeatable.
TEST_F(Haslo, RandomFilesMatchTheModel)
{
    std::mt19937 los(2105);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(los() % n); };
    const std::string spaces = " \t\n\v\f\r";
    // Beside the whitespace bytes: their neighbours, and themselves with the
    // high bit set.
    const std::string bytes = "ABYZaz09!"s + '\0' + "\x08\x0e\x1c\x1d\x1e\x1f\x80\x89\x8d\xa0\xc5\x81\xfe\xff";
    const char *const commands[] = {"DOPISZ", "ZMIEN", "USUN", "PRZESUN", "DOPISZE", "dopisz", "USU", "Zmien"};
    const auto word = [&](std::size_t longest) {
        std::string w(pick(longest) + 1, ' ');
        for (char &c : w)
            c = bytes[pick(bytes.size())];
        return w;
    };
    for (int n = 0; n < 300; n++) {
        std::string f;
        const std::size_t words = pick(n % 10 == 0 ? 4200 : 60);
        for (std::size_t w = 0; w < words; w++) {
            f += std::string(pick(3) + 1, spaces[pick(spaces.size())]);
            const bool command = w % 2 == 0 && pick(5) != 0;
            f += command ? commands[pick(std::size(commands))] : word(pick(4) == 0 ? 40 : 3);
        }
        if (pick(4) == 0)
            f += " DOPISZ";
        if (pick(2) == 0)
            f += spaces[pick(spaces.size())];
        if (pick(8) == 0)
            f.insert(pick(f.size() + 1), 1, '\x1a');
        SCOPED_TRACE("file " + std::to_string(n));
        write(f);
        const Outcome r = run();
        ASSERT_EQ(r.out, report(model(f)));
        ASSERT_EQ(r.exit, 0);
    }
}

// Windows' text mode ends the file at a Ctrl-Z (byte 0x1A), and a Ctrl-Z that
// cuts the file short is told there, with how much was left unread; the run
// still succeeds, with the report of the file as text mode reads it. A Ctrl-Z
// as the last byte cuts nothing, nor one past the 2000 pairs. Elsewhere it is
// a byte like any other.
TEST_F(Haslo, ACtrlZThatCutsTheFileIsToldOnWindows)
{
    const std::string big(3 << 20, 'w');
    const struct {
        const char *what;
        std::string file;
        std::uintmax_t unread;  // on Windows, from the Ctrl-Z on; 0: nothing is told
    } cuts[] = {
        {"in the middle", "DOPISZ AB\r\nDOPISZ C\x1a" "D\r\nDOPISZ EF\r\n", 15},
        {"two in a row", "DOPISZ A\x1a\x1a", 2},
        {"as the last byte", "DOPISZ AB\r\nDOPISZ C\r\n\x1a", 0},
        {"none", "DOPISZ AB\r\nDOPISZ C\r\n", 0},
        {"after the 2000 pairs", repeat("NIC a\n", 2000) + "\x1a" "DOPISZ B", 0},
        {"past the file's first reads", "DOPISZ " + big + "\x1a" "DOPISZ X", 9},
        {"before a long rest", "DOPISZ A\x1a" + big, (3 << 20) + 1},
        // In a later read than the first, once the text has taken room for
        // the rest of the file, and with the file going on past that read.
        {"in a later read", "DOPISZ " + std::string(1048577, 'A') + "\x1a" + std::string(1048565, 'B') + "X", 1048567},
        {"in a later read, before a pair", "DOPISZ " + std::string(1048577, 'A') + "\x1a" + big + " DOPISZ Y",
         (3 << 20) + 10},
        {"in a later read, inside ZMIEN's word", "DOPISZ a ZMIEN " + std::string(1048577, 'A') + "\x1a" + big + " ZMIEN Q",
         (3 << 20) + 9},
        {"two, in later reads", "DOPISZ " + std::string(1048577, 'A') + "\x1a" + big + "\x1a" + big, (6 << 20) + 2},
    };
    for (const auto &c : cuts) {
        SCOPED_TRACE(c.what);
        write(c.file);
        const Outcome r = run();
        EXPECT_EQ(r.out, report(model(c.file)));
        EXPECT_EQ(r.err, windows && c.unread ? told(sciezka, "a Ctrl-Z (byte 0x1A) ends the file in text mode, so its last " +
                                                                 std::to_string(c.unread) + " bytes are not read")
                                             : "");
        EXPECT_EQ(r.exit, 0);
    }
}

// ---- When things go wrong --------------------------------------------------

// A run that could not read its instructions still reports what it has, and
// fails, so that a script (or a user in the wrong directory) notices; the
// line names the whole path haslo looked at, so the user sees where.
TEST_F(Haslo, UnreadableFileGivesEmptyReportAndFails)
{
    const struct {
        const char *what;
        void (*make)(const fs::path &);
        const char *reason;
    } unopenable[] = {
        {"no file", [](const fs::path &) {}, "No such file or directory"},
        {"dangling link", [](const fs::path &p) { fs::create_symlink("nowhere", p); }, "No such file or directory"},
        {"directory", [](const fs::path &p) { fs::create_directory(p); }, windows ? "Permission denied" : "Is a directory"},
    };
    for (const auto &u : unopenable) {
        SCOPED_TRACE(u.what);
        fs::remove_all(file);
        u.make(file);
        const Outcome r = run();
        EXPECT_EQ(r.out, report(""));
        EXPECT_EQ(r.err, unreadable(u.reason));
        EXPECT_EQ(r.exit, 1);
    }
}

// The path in that line reads back as it is and stays one line: a control
// or format character in it shows by its bytes' codes, and a backslash
// doubled. A working directory whose path cannot be had is said to be so.
TEST_F(Haslo, ThePathInALineShowsAsItIs)
{
    if (windows)
        GTEST_SKIP() << "Windows' names hold no control characters, and Wine names no directory that is gone";
    const std::string canonical = fs::canonical(root).string(), rest = "/excel/tavrok/Dane_2105/instrukcje.txt";
    const struct {
        const char *what;
        std::string dir;
        std::string shown;
    } dirs[] = {
        {"a line feed", "x\ny", R"(x\x0ay)"},
        {"a backslash", "x\\y", R"(x\\y)"},
        {"a format character", "x\u202ey", R"(x\xe2\x80\xaey)"},
    };
    for (const auto &d : dirs) {
        SCOPED_TRACE(d.what);
        move_to(root / d.dir);
        EXPECT_EQ(run(), (Outcome{report(""), told(sciezka + " (" + canonical + "/" + d.shown + rest + ")", "No such file or directory"), 1}));
    }
    SCOPED_TRACE("a working directory that is gone");
    move_to(root);
    EXPECT_EQ(run({.cwd_gone = true}), (Outcome{report(""),
                                               told(sciezka + " (the working directory's path is unknown)", "No such file or directory"), 1}));
}

// A line holds at most 1024 bytes: a whole path too long for it is cut in its
// middle, so that the line keeps both its ends, and the reason after it.
TEST_F(Haslo, ALongPathIsCutInItsMiddle)
{
    if (windows)
        GTEST_SKIP() << "Windows' paths are far shorter";
    const std::string reason = "No such file or directory";
    // The line without the whole path: "haslo: ", the path, " (", ")", ": ", the reason and a line feed.
    const std::size_t fixed = told(sciezka + " ()", reason).size();
    const std::size_t base = fs::canonical(root).string().size() + std::string("/excel/tavrok/Dane_2105/instrukcje.txt").size();
    for (const std::size_t over : {0, 1, 2, 100}) {
        SCOPED_TRACE(std::to_string(over) + " bytes over");
        // Directories of 200 bytes between root and the tree, and two that share what is left.
        fs::path dir = root;
        std::size_t left = 1024 - fixed - base + over;  // each name and its slash
        for (; left > 400; left -= 201)
            dir /= std::string(200, 'd');
        dir = dir / std::string(left / 2 - 1, 'e') / std::string(left - left / 2 - 1, 'f');
        move_to(dir);
        const std::string path = whole();
        const Outcome r = run();
        EXPECT_EQ(r.exit, 1);
        ASSERT_EQ(r.err.size(), 1024);
        if (over == 0) {
            EXPECT_EQ(r.err, unreadable(reason));
            continue;
        }
        const std::string start = "haslo: " + sciezka + " (" + path.substr(0, 400);
        const std::string end = path.substr(path.size() - 400) + "): " + reason + "\n";
        EXPECT_EQ(r.err.substr(0, start.size()), start);
        EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end);
        EXPECT_EQ(r.err.find("..."), r.err.rfind("..."));
        EXPECT_NE(r.err.find("..."), std::string::npos);
    }
}

// Arguments change nothing of the run, but a line says they were ignored and
// which file was read instead: a report of another file than the one named
// would pass for the right one. The list reads back as typed: an argument
// that is empty or holds whitespace or a quote is quoted as a shell quotes
// it, and a control or format character is shown by its bytes' codes.
TEST_F(Haslo, ArgumentsAreIgnoredAndSaidToBe)
{
    const std::string instead = "the instructions are always read from " + sciezka;
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string listed;
    } given[] = {
        {"a file's name", {"my-instructions.txt"}, "my-instructions.txt"},
        {"options", {"--help", "--version"}, "--help --version"},
        {"an empty argument", {""}, "''"},
        {"one argument with a space, and two without", {"a b", "a", "b"}, "'a b' a b"},
        {"a quote", {"it's", "'a b'"}, R"('it'\''s' ''\''a b'\''')"},
        {"control characters and a backslash", {"a\nb", "c\\d\x1b[0m", "\t\x7f", "\x1f"}, R"('a\x0ab' c\\d\x1b[0m '\x09\x7f' \x1f)"},
        // Windows hands a program its arguments in its code page, not as bytes.
        {"a space, and letters past ASCII",
         windows ? std::vector<std::string>{"my file.txt"} : std::vector<std::string>{"my file.txt", "\xc5\xbb\xc3\xb3\xc5\x82w"},
         windows ? "'my file.txt'" : "'my file.txt' \xc5\xbb\xc3\xb3\xc5\x82w"},
        {"format characters, which could reorder or hide the line",
         windows ? std::vector<std::string>{} : std::vector<std::string>{"x\u202ey", "\u200b", "\ufeffz", "\U000e0041"},
         R"(x\xe2\x80\xaey \xe2\x80\x8b \xef\xbb\xbfz \xf3\xa0\x81\x81)"},
        {"a list of 200 bytes", {std::string(100, 'x'), std::string(99, 'y')},
         std::string(100, 'x') + " " + std::string(99, 'y')},
        {"a list of 201 bytes", {std::string(201, 'x')}, std::string(196, 'x') + "..."},
        {"a list too long for one line", {std::string(150, 'x'), std::string(150, 'y')},
         std::string(150, 'x') + " " + std::string(45, 'y') + "..."},
        // Each stray byte is a piece of its own, as a terminal shows it. Node.js
        // hands them on as U+FFFD.
        {"stray continuation bytes",
         windows || tree::wasm ? std::vector<std::string>{} : std::vector<std::string>{"x" + std::string(300, '\x80')},
         "x" + std::string(195, '\x80') + "..."},
    };
    for (const auto &g : given) {
        if (g.args.empty())
            continue;
        SCOPED_TRACE(g.what);
        const std::string ignored = told("arguments are ignored (" + g.listed + ")", instead);
        fs::remove(file);
        EXPECT_EQ(run({.args = g.args}), (Outcome{report(""), ignored + unreadable("No such file or directory"), 1}));
        write("DOPISZ AB");
        EXPECT_EQ(run({.args = g.args}), (Outcome{report("AB"), ignored, 0}));
    }
}

// A list cut short is cut between whole letters and whole escapes, wherever
// they fall around the cut: it keeps as many as fit in 196 bytes, then "...".
TEST_F(Haslo, ALongListIsCutBetweenWholePieces)
{
    const bool stray = !windows && !tree::wasm;
    const struct {
        const char *what;
        std::string given;
        std::vector<std::string> shown;  // the pieces it shows as
    } pieces[] = {
        {"a backslash", "\\", {"\\\\"}},
        {"a control", "\x1b", {"\\x1b"}},
        {"a letter past ASCII", windows ? "" : "\xc5\xbc", {"\xc5\xbc"}},
        {"a format character", windows ? "" : "\u202e", {"\\xe2", "\\x80", "\\xae"}},
        // Bytes that start no letter that is there whole are pieces of their
        // own (Node.js hands them on as U+FFFD).
        {"a lead byte before ASCII", stray ? "\xc5" "a" : "", {"\xc5", "a"}},
        {"an overlong lead byte", stray ? "\xc0\x80" : "", {"\xc0", "\x80"}},
        {"a lead byte past Unicode", stray ? "\xf5\x80\x80\x80" : "", {"\xf5", "\x80", "\x80", "\x80"}},
    };
    write("DOPISZ AB");
    for (const auto &p : pieces) {
        if (p.given.empty())
            continue;
        for (std::size_t x = 186; x <= 200; x++) {
            SCOPED_TRACE(p.what + " after "s + std::to_string(x) + " bytes");
            std::vector<std::string> shown(x, "x");
            for (int i = 0; i < 6; i++)
                shown.insert(shown.end(), p.shown.begin(), p.shown.end());
            std::string whole, listed;
            for (const std::string &piece : shown) {
                if (listed.size() == whole.size() && listed.size() + piece.size() <= 196)
                    listed += piece;
                whole += piece;
            }
            listed = whole.size() <= 200 ? whole : listed + "...";
            const Outcome r = run({.args = {std::string(x, 'x') + repeat(p.given, 6)}});
            EXPECT_EQ(r.err, told("arguments are ignored (" + listed + ")", "the instructions are always read from " + sciezka));
        }
    }
}

// Node.js gives a closed standard output /dev/null before haslo starts, so
// there the report is lost unseen, and the run succeeds. A reader that has
// gone ends haslo by SIGPIPE, and a report past the file-size limit by
// SIGXFSZ, as they do other Unix tools; WebAssembly has no signals, and
// Windows none of Unix's (Wine's C runtime then names the failed write an
// invalid argument, and the file-size limit ends Wine itself by SIGXFSZ).
TEST_F(Haslo, ReportThatCannotBeWrittenFails)
{
    // A report longer than the file-size limit below, and the line of why
    // shorter, since that limit holds for standard error's file too.
    write("DOPISZ " + std::string(100, 'A'));
    const struct {
        const char *what;
        Start how;
        std::string err;
        int exit;
    } unwritable[] = {
        {"full device", {"/dev/full"}, told("standard output", "No space left on device"), 1},
        {"closed output", {"/dev/null", true}, tree::wasm ? "" : told("standard output", "Bad file descriptor"),
         tree::wasm ? 0 : 1},
        {"reader gone", {"/dev/null", false, true},
         tree::wasm ? told("standard output", "Broken pipe") : windows ? told("standard output", "Invalid argument") : "",
         tree::wasm || windows ? 1 : 128 + SIGPIPE},
        {"past the file-size limit", {.file_size = 64}, tree::wasm ? told("standard output", "File too large") : "",
         tree::wasm ? 1 : 128 + SIGXFSZ},
    };
    for (const auto &u : unwritable) {
        SCOPED_TRACE(u.what);
        const Outcome r = run(u.how);
        EXPECT_EQ(r.err, u.err);
        EXPECT_EQ(r.exit, u.exit);
    }
}

// A write that fails without the system naming a reason is told as such,
// never as "Success".
TEST_F(Haslo, AWriteThatFailsWithoutAReasonSaysSo)
{
    if (output_fails.empty())
        GTEST_SKIP() << unpreloadable;
    write("DOPISZ AB");
    EXPECT_EQ(run({.preload = {output_fails}}),
              (Outcome{"", told("standard output", "the write failed, and the system gave no reason"), 1}));
}

// A report of 2 GiB or more is written whole, with nothing told: Windows' C
// runtime fails one write that large after making it. The text is a hole of
// NUL bytes, read through a FIFO, so that it costs no disk.
TEST_F(Haslo, AReportOf2GiBIsWrittenWhole)
{
    if (tree::narrow)
        GTEST_SKIP() << "where size_t is 32 bits, a string holds no text of 2 GiB";
    if (tree::wasm)
        GTEST_SKIP() << "WebAssembly's memory holds no text of 2 GiB";
    if (emulated && !windows)
        GTEST_SKIP() << "a processor's emulator takes minutes over 2 GiB";
    if (tree::sanitized || tree::ubsan)
        GTEST_SKIP() << "the sanitizers take minutes over 2 GiB, and what this holds is the C library's write";
    const std::uintmax_t size = (std::uintmax_t{1} << 31) + 93;
    const std::string head = "1.\t" + std::to_string(size) + newline + "4.\t";
    write({{"DOPISZ ", size}});
    const fs::path report = root / "report";
    ASSERT_EQ(mkfifo(report.c_str(), 0644), 0);
    std::string seen;
    std::uintmax_t bytes = 0, nul = 0;
    std::thread reader([&] {
        const int fd = open(report.c_str(), O_RDONLY);
        std::vector<char> block(1 << 20);
        for (ssize_t n; fd >= 0 && (n = read(fd, block.data(), block.size())) > 0; bytes += static_cast<std::uintmax_t>(n)) {
            const auto k = static_cast<std::size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(n), head.size() - std::min<std::uintmax_t>(bytes, head.size())));
            seen.append(block.data(), k);
            nul += static_cast<std::uintmax_t>(std::count(block.begin() + static_cast<std::ptrdiff_t>(k), block.begin() + n, '\0'));
        }
        if (fd >= 0)
            close(fd);
    });
    const Outcome r = run({.out = report.string()});
    reader.join();
    EXPECT_EQ(r, (Outcome{"", "", 0}));
    EXPECT_EQ(seen, head);
    EXPECT_EQ(bytes, head.size() + size);
    EXPECT_EQ(nul, size);
}

// Each line leaves in one write, so runs sharing a log never mix their
// lines: every write to standard error, seen as it is made, is one whole
// line, wherever that line comes from.
TEST_F(Haslo, EachLineLeavesInOneWrite)
{
    if (writes_seen.empty())
        GTEST_SKIP() << unpreloadable;
    // A word too long to be kept inside a string, so that it allocates.
    const std::string allocates = "DOPISZ " + std::string(40, 'w');
    const struct {
        const char *what;
        const char *file;  // null: no instruction file
        Start how;
    } runs[] = {
        {"arguments, and no file", nullptr, {.args = {"a", "b"}}},
        {"a byte-order mark", "\xEF\xBB\xBF" "DOPISZ A", {}},
        {"output that cannot be written", "DOPISZ A", {"/dev/full"}},
        {"a read that fails", "DOPISZ A DOPISZ B",
         {.preload = {read_fails}, .env = {{"HASLO_READ_FAILS_AFTER", "4"}}}},
        {"memory that runs out", allocates.c_str(), {.preload = {new_fails}, .env = {{"HASLO_NEW_FAILS_AT", "1"}}}},
    };
    const fs::path log = root / "writes";
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        // AddressSanitizer's own operator new cannot be replaced by a preloaded one.
        if (tree::sanitized && std::count(r.how.preload.begin(), r.how.preload.end(), new_fails))
            continue;
        fs::remove(file);
        fs::remove(log);
        if (r.file)
            write(r.file);
        Start how = r.how;
        how.preload.push_back(writes_seen);
        how.env.emplace_back("HASLO_WRITES_SEEN", log.string());
        const Outcome o = run(how);
        ASSERT_NE(o.err, "");
        std::string records;
        for (std::size_t at = 0; at < o.err.size();) {
            const std::size_t end = o.err.find('\n', at) + 1;
            records += std::to_string(end - at) + ":" + o.err.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(slurp(log), records);
    }
}

// Each line leaves in one write, so runs sharing a log never mix their lines.
// Every program under Wine holds several descriptors of the one wineserver,
// and a server held to the usual limit of 1024 open files turns some away,
// or leaves them waiting, when a hundred start at once; and each Node.js
// takes tens of MiB.
TEST_F(Haslo, LinesFromParallelRunsStayWhole)
{
    const int many = windows || tree::wasm ? 50 : 200;
    const std::string err = (root / "shared-err").string();
    std::vector<pid_t> runs;
    for (int i = 0; i < many; i++)
        runs.push_back(start({}, "/dev/null", err));
    for (const pid_t pid : runs)
        EXPECT_EQ(finish(pid), 1);
    EXPECT_EQ(slurp(err), repeat(unreadable("No such file or directory"), many));
}

// The address space the tests of running out of memory give haslo (on
// WebAssembly, the memory of the build capped at as much), and why it cannot
// be given so little here, if it cannot.
const rlim_t small = 32 << 20;
const char *const cramped = tree::sanitized ? "AddressSanitizer needs more address space than the limit allows"
                            : tree::wasm    ? nullptr
                            : emulated      ? "the emulator needs more address space than the limit allows"
                                            : nullptr;

// A text that memory cannot hold ends the run with one line and no report,
// never with a truncated text, whether it comes in one word or in many.
TEST_F(Haslo, OutOfMemoryPrintsNoReportAndFails)
{
    if (cramped)
        GTEST_SKIP() << cramped;
    const struct {
        const char *what;
        std::string file;
    } hungry[] = {
        {"one word longer than memory", "DOPISZ " + std::string(48 << 20, 'w')},
        {"text longer than memory", repeat("DOPISZ " + std::string(1 << 20, 'w') + "\n", 48)},
    };
    for (const auto &h : hungry) {
        SCOPED_TRACE(h.what);
        write(h.file);
        const Outcome r = run({.memory = small});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, told("out of memory"));
        EXPECT_EQ(r.exit, 1);
    }
}

// Where size_t is 32 bits, a file can pass what a string holds: libstdc++
// there holds a text of at most 2^31 - 2 bytes, and a longer one is told as
// running out of memory. A word that never enters the text may be of any
// length, since none is kept.
TEST_F(Haslo, OnlyATextLongerThanAStringHoldsIsOutOfMemory)
{
    if (!tree::narrow)
        GTEST_SKIP() << "only where size_t is 32 bits can a file hold more than a string";
    const std::uintmax_t text = (std::uintmax_t{1} << 31) - 2, word = std::uintmax_t{5} << 29;
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::uintmax_t>> parts;
    } toolong[] = {
        {"one word", {{"DOPISZ ", text + 1}}},
        {"a text of three words", {{"DOPISZ ", text / 2}, {" DOPISZ ", text / 2}, {" DOPISZ ", 0}, {"AB", 0}}},
    };
    for (const auto &t : toolong) {
        SCOPED_TRACE(t.what);
        write(t.parts);
        const Outcome r = run();
        EXPECT_EQ(r.out.size(), 0) << "a report, or part of one";  // printed whole, it would be 2 GiB
        EXPECT_EQ(r.err, told("out of memory"));
        EXPECT_EQ(r.exit, 1);
    }
    SCOPED_TRACE("an ignored word of 2.5 GiB");
    write({{"DOPISZ A NIC ", word}, {" DOPISZ B", 0}});
    EXPECT_EQ(run(), (Outcome{report("AB"), "", 0}));
}

// A file larger than the address space may still leave a text that asks for
// room, longer than 1 MiB: the room for it and the rest of the file cannot
// be had, and is done without, silently.
TEST_F(Haslo, FileLargerThanMemoryIsReplayedWithoutRoom)
{
    if (cramped)
        GTEST_SKIP() << cramped;
    const std::string text(2 << 20, 'T');
    write("DOPISZ " + text + repeat("\nNIC " + std::string(1 << 20, 'w'), 48));
    const Outcome r = run({.memory = small});
    EXPECT_EQ(r.out, report(text));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
}

// Opens a FIFO for writing once a reader has opened it, or gives up after
// 30 s, so that a haslo that never opens it fails its test instead of
// hanging it. -1 when it gave up.
int open_when_read(const fs::path &fifo)
{
    for (int tick = 0; tick < 3000; tick++) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO)
            return fd;
        usleep(10000);
    }
    return -1;
}

// A FIFO has no size to make room for; it is read like any file.
TEST_F(Haslo, FifoIsReadLikeAFile)
{
    if (windows)
        GTEST_SKIP() << "Windows has no FIFOs";
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    bool written = false;
    std::thread writer([&] {
        const std::string text = "DOPISZ AB\nZMIEN CD";
        const int fd = open_when_read(file);
        written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0)
            close(fd);
    });
    const Outcome r = run();
    writer.join();
    EXPECT_TRUE(written) << "haslo never opened the FIFO";
    EXPECT_EQ(r, (Outcome{report("ACD"), "", 0}));
}

// A terminal, like a FIFO, may give more after an end of input: haslo reads
// to the first end and no further, so one Ctrl-D ends the input, and what is
// typed after it is neither waited for, nor read, nor taken for a failure.
TEST_F(Haslo, TerminalIsReadToTheFirstEnd)
{
    if (windows)
        GTEST_SKIP() << "Wine's haslo reads no Unix terminal";
    const int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(grantpt(pty), 0);
    ASSERT_EQ(unlockpt(pty), 0);
    fs::create_symlink(ptsname(pty), file);
    const auto type = [&](const std::string &keys) {
        ASSERT_EQ(::write(pty, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    };
    const std::string out = (root / "out").string(), err = (root / "err").string();
    std::ofstream{err};
    // Ctrl-D after a word ends the line there; another then ends the input.
    type("DOPISZ AB\nDOPISZ CD\x04\x04");
    const pid_t pid = start({}, out, err);
    int exit = finish_within(pid, 10);
    type("DOPISZ EF\n\x04\x04\x04");
    if (exit < 0)
        exit = finish(pid);
    close(pty);
    EXPECT_EQ((Outcome{slurp(out), slurp(err), exit}), (Outcome{report("ABCD"), "", 0}));
}

TEST_F(Haslo, FileWithoutPermissionIsUnreadable)
{
    if (windows)
        GTEST_SKIP() << "Wine will not run as another user than the owner of its prefix";
    if (getuid() == 0 && !can_give_up_root())
        GTEST_SKIP() << "cannot give up root here";
    write("DOPISZ A");
    fs::permissions(file, fs::perms::none);
    const Outcome r = run({.unprivileged = true});
    EXPECT_EQ(r.out, report(""));
    EXPECT_EQ(r.err, unreadable("Permission denied"));
    EXPECT_EQ(r.exit, 1);
}

// An editor's byte-order mark joins the first command word and hides it,
// stands as a word of its own and shifts every pair, or makes every command
// word another; the replay takes the bytes as they are, and one line says
// what the mark means. Only a mark on the first word is one.
TEST_F(Haslo, ByteOrderMarkIsTold)
{
    const std::string utf16 = "D\0O\0P\0I\0S\0Z\0 \0A\0"s;
    const char *const alone = "UTF-8 byte-order mark as a word of its own: it is read as the first command word, "
                              "so every pair after it is shifted by one word";
    const struct {
        const char *what;
        std::string file;
        const char *line;  // null: nothing is told
    } marks[] = {
        {"UTF-8", "\xEF\xBB\xBF" "DOPISZ A DOPISZ B",
         "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"},
        {"UTF-8 alone on its line", "\xEF\xBB\xBF\r\nDOPISZ A DOPISZ B", alone},
        {"UTF-8 and a space", "\xEF\xBB\xBF DOPISZ A DOPISZ B DOPISZ C", alone},
        {"UTF-16LE", "\xFF\xFE"s + utf16,
         "UTF-16LE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
        {"UTF-16BE", "\xFE\xFF"s + utf16.substr(1),
         "UTF-16BE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
        {"UTF-32LE", "\xFF\xFE\0\0D\0\0\0"s,
         "UTF-32LE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
        {"UTF-32BE", "\0\0\xFE\xFF\0\0\0D"s,
         "UTF-32BE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
        {"UTF-16LE from a character past ASCII", "\xFF\xFE\0\x01"s + utf16,
         "UTF-16LE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
        {"UTF-16BE from a character past ASCII", "\xFE\xFF\x01\0"s + utf16.substr(1),
         "UTF-16BE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
        {"a UTF-8 mark alone", "\xEF\xBB\xBF", alone},
        {"a UTF-16LE mark alone", "\xFF\xFE",
         "UTF-16LE byte-order mark: the file is read as bytes, so no UTF-16 command word is recognised"},
        {"a UTF-32BE mark alone", "\0\0\xFE\xFF"s,
         "UTF-32BE byte-order mark: the file is read as bytes, so no UTF-32 command word is recognised"},
        {"a mark's bytes in an argument", "DOPISZ \xEF\xBB\xBF" "A", nullptr},
        {"a first word from byte FF", "\xFF" "DOPISZ A", nullptr},
        {"a first word from byte FE", "\xFE" "DOPISZ A", nullptr},
        {"a mark's bytes on a later command word", "DOPISZ A \xFF\xFE" "DOPISZ B", nullptr},
        {"part of a mark", "\xEF\xBB" "DOPISZ A", nullptr},
        {"part of a UTF-32BE mark", "\0\0\xFE" "A DOPISZ B"s, nullptr},
    };
    for (const auto &m : marks) {
        SCOPED_TRACE(m.what);
        write(m.file);
        const Outcome r = run();
        EXPECT_EQ(r.out, report(model(m.file)));
        EXPECT_EQ(r.err, m.line ? told(sciezka, m.line) : "");
        EXPECT_EQ(r.exit, 0);
    }
}

// A read that fails part-way may have cut the word it was reading: the pair
// it fell in is dropped whole, and so is the rest of the file. Only the end
// of the file, or whitespace, ends a word.
TEST_F(Haslo, ReadErrorAppliesOnlyPairsReadWhole)
{
    if (read_fails.empty())
        GTEST_SKIP() << unpreloadable;
    const std::string two = "DOPISZ AB DOPISZ CD\n";
    const std::string cut = "DOPISZ ABC USUNN x\n";
    const std::string big = "DOPISZ " + std::string(3 << 20, 'w') + " DOPISZ B\n";
    const std::string zbig = "DOPISZ AB ZMIEN " + std::string(3 << 20, 'w') + "\n";
    const std::string przesun = "DOPISZ AB PRZESUN AXYZ\n";
    const struct {
        const char *what;
        const std::string &file;
        std::size_t after;  // bytes read before the error
        std::string text;
    } cuts[] = {
        {"before anything", two, 0, ""},
        {"inside a command word", two, 3, ""},
        {"between the two words of a pair", two, 7, ""},
        {"inside an argument", two, 8, ""},
        {"at an argument's last byte", two, 9, ""},
        {"right after a pair", two, 10, "AB"},
        {"inside the second command word", two, 13, "AB"},
        {"inside the second argument", two, 18, "AB"},
        {"at the second argument's last byte", two, 19, "AB"},
        {"at the very end of the file", two, 20, "ABCD"},
        {"inside a command word that would be another", cut, 15, "ABC"},
        {"inside a word longer than one read", big, 2 << 20, ""},
        {"inside a ZMIEN's word longer than one read", zbig, 2 << 20, "AB"},
        {"inside the pair after a long one", big, big.size() - 2, std::string(3 << 20, 'w')},
        // PRZESUN changes nothing until its word is read whole, here the text's first byte.
        {"inside PRZESUN's word", przesun, 19, "AB"},
    };
    // A failure that a read once more at the same place would not meet again
    // is told all the same, wherever the file has more to give.
    for (const auto &c : cuts) {
        for (const bool once : {false, true}) {
            if (once && c.after == c.file.size())
                continue;
            SCOPED_TRACE(c.what + (once ? " (once)"s : ""s));
            write(c.file);
            Start how{.preload = {read_fails}, .env = {{"HASLO_READ_FAILS_AFTER", std::to_string(c.after)}}};
            if (once)
                how.env.emplace_back("HASLO_READ_FAILS_ONCE", "1");
            const Outcome r = run(how);
            EXPECT_EQ(r.out, report(c.text));
            EXPECT_EQ(r.err, unreadable("Input/output error"));
            EXPECT_EQ(r.exit, 1);
        }
    }
}

// A read that fails is told in the words of its error. A read(2) that fails
// without an errno is no error the system names: libstdc++ then names it as
// its own, and libc++, which cannot tell it from the end of the file, is not
// asked.
TEST_F(Haslo, AReadErrorIsToldInItsOwnWords)
{
    if (read_fails.empty())
        GTEST_SKIP() << unpreloadable;
    std::vector<std::pair<int, std::string>> errors = {{EIO, "Input/output error"}, {ENXIO, "No such device or address"}};
#ifdef __GLIBCXX__
    errors.emplace_back(0, "iostream error");
#endif
    write("DOPISZ AB DOPISZ CD\n");
    for (const auto &[error, words] : errors) {
        SCOPED_TRACE(words);
        const Outcome r = run({.preload = {read_fails},
                               .env = {{"HASLO_READ_FAILS_AFTER", "13"}, {"HASLO_READ_FAILS_ERRNO", std::to_string(error)}}});
        EXPECT_EQ(r, (Outcome{report("AB"), unreadable(words), 1}));
    }
}

// Whichever allocation fails, and whether or not later ones would succeed,
// haslo either gives its whole outcome or says it ran out of memory and
// prints no report: never an abort, never a truncated text.
TEST_F(Haslo, OutOfMemoryAnywhereIsToldAndNeverAborts)
{
    if (tree::sanitized)
        GTEST_SKIP() << "AddressSanitizer's own operator new cannot be replaced by a preloaded one";
    if (new_fails.empty())
        GTEST_SKIP() << unpreloadable;
    // Words too long to be kept inside a string, so that each one allocates.
    const std::string word(40, 'w');
    const std::string all = "DOPISZ " + word + " ZMIEN " + word + " PRZESUN w USUN " + word + " DOPISZ " + word;
    const struct {
        const char *what;
        const char *file;  // null: no instruction file
        Start how;
        Outcome whole;
    } runs[] = {
        {"ordinary file", all.c_str(), {}, {report(model(all)), "", 0}},
        {"missing file", nullptr, {}, {report(""), unreadable("No such file or directory"), 1}},
        {"read error", all.c_str(), {.env = {{"HASLO_READ_FAILS_AFTER", "60"}}},
         {report(word), unreadable("Input/output error"), 1}},
        {"full output", all.c_str(), {"/dev/full"}, {"", told("standard output", "No space left on device"), 1}},
    };
    const std::string tally = (root / "tally").string();
    for (const auto &r : runs) {
        fs::remove(file);
        if (r.file)
            write(r.file);
        const auto with = [&](const std::vector<std::pair<std::string, std::string>> &fail) {
            Start how = r.how;
            how.preload = {new_fails, read_fails};
            how.env.emplace_back("HASLO_NEW_TALLY", tally);
            how.env.insert(how.env.end(), fail.begin(), fail.end());
            return run(how);
        };
        SCOPED_TRACE(r.what);
        EXPECT_EQ(with({}), r.whole);
        const unsigned long calls = std::stoul(slurp(tally));
        for (unsigned long k = 1; k <= calls; k++) {
            for (const bool once : {false, true}) {
                SCOPED_TRACE("allocation " + std::to_string(k) + (once ? " alone" : " and on"));
                std::vector<std::pair<std::string, std::string>> fail = {{"HASLO_NEW_FAILS_AT", std::to_string(k)}};
                if (once)
                    fail.emplace_back("HASLO_NEW_FAILS_ONCE", "1");
                const Outcome o = with(fail);
                // Running out may come after something else went wrong and was told.
                const std::string oom = told("out of memory");
                const bool told = o == Outcome{"", oom, 1} || o == Outcome{"", r.whole.err + oom, 1};
                EXPECT_TRUE(o == r.whole || told) << testing::PrintToString(o);
            }
        }
    }
}

// ---- What memory it takes -------------------------------------------------
// The promises on memory, held under an address-space limit: a word that
// never enters the text takes none, and a text of N MiB replays under N MiB
// and the few more that haslo itself takes (its libraries, its buffer, a run
// of a word). Where haslo held a word whole beside the text, or moved the
// text as it grew, the same files would need about twice as much.

std::string mib(std::size_t n) { return std::string(n << 20, 'w'); }

// What haslo may take besides its text, in MiB; UndefinedBehaviorSanitizer's
// runtime takes a few more.
const rlim_t few = tree::ubsan ? 24 : 16;

class Memory : public Haslo {
protected:
    void SetUp() override
    {
        Haslo::SetUp();
        if (tree::wasm)
            GTEST_SKIP() << "WebAssembly's memory is capped when haslo is built, not by a limit of the host's; "
                            "only the build capped at 32 MiB is run";
        if (cramped)
            GTEST_SKIP() << cramped;
    }

    // Runs the file under limit KiB: the report must be whole and the run clean.
    void within_kib(const std::string &file, rlim_t limit)
    {
        write(file);
        EXPECT_EQ(run({.memory = limit << 10}), (Outcome{report(model(file)), "", 0}));
    }

    // The least address space, in MiB, under which haslo replays a file of
    // one short instruction: its libraries and its buffer.
    rlim_t least()
    {
        write("DOPISZ A");
        for (rlim_t limit = 1; limit < 64; limit++)
            if (run({.memory = limit << 20}).exit == 0)
                return limit;
        ADD_FAILURE() << "haslo replays no file under 64 MiB";
        return 64;
    }
};

// Each of these files holds a word of 200 MiB (a hole, read as NUL bytes)
// that never enters the text: a command word, the argument of an unknown
// command, of USUN, and of PRZESUN, which takes only its first byte. Held
// whole, any one of them would need more than six times the limit.
TEST_F(Memory, AWordThatNeverEntersTheTextTakesNoMemory)
{
    const std::uintmax_t word = std::uintmax_t{200} << 20;
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::uintmax_t>> parts;
        std::string text;
    } ignored[] = {
        {"a command word", {{"DOPISZ A ", word}, {" x DOPISZ B", 0}}, "AB"},
        {"an unknown command's argument", {{"DOPISZ A NIC ", word}, {" DOPISZ B", 0}}, "AB"},
        {"USUN's argument", {{"DOPISZ ABC USUN ", word}, {" DOPISZ D", 0}}, "ABD"},
        {"PRZESUN's argument", {{"DOPISZ AB PRZESUN A", word}, {" DOPISZ C", 0}}, "BBC"},
    };
    for (const auto &i : ignored) {
        SCOPED_TRACE(i.what);
        write(i.parts);
        EXPECT_EQ(run({.memory = small}), (Outcome{report(i.text), "", 0}));
    }
}

// A text of 48 MiB, however it comes, in one word or in many, by DOPISZ or
// by ZMIEN, has room for all it becomes the first time it must outgrow
// 1 MiB, and never moves: a text that moved as it grew would need its old
// and its new place at once, and a word held whole beside the text twice
// the text.
TEST_F(Memory, ATextNeedsItsOwnSizeAndAFewMiB)
{
    const struct {
        const char *what;
        std::string file;
    } texts[] = {
        {"DOPISZ of one 48 MiB word", "DOPISZ " + mib(48)},
        {"ZMIEN of one 48 MiB word", "DOPISZ a ZMIEN " + mib(48)},
        {"DOPISZ of 24 MiB twice", "DOPISZ " + mib(24) + " DOPISZ " + mib(24)},
        {"ZMIEN of 24 MiB twice", "DOPISZ a ZMIEN " + mib(24) + " ZMIEN " + mib(24)},
        {"DOPISZ of a short word, then of a 48 MiB one", "DOPISZ " + std::string(40, 'A') + " DOPISZ " + mib(48)},
        {"48 DOPISZ of 1 MiB, then one of each command",
         repeat("DOPISZ " + mib(1) + "\n", 48) + "USUN x ZMIEN yz PRZESUN w DOPISZ q"},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.what);
        within_kib(t.file, (48 + few) << 10);
    }
}

// The room the text takes is what it can still become: its size, the word
// it takes, and what is left of the file; and only once it must outgrow
// 1 MiB. Seen in the largest block haslo asks for: room taken as soon as the
// text outgrows a string's own few bytes, for the argument of a command that
// never lengthens the text, or for a text that still fits its capacity, would
// be a block of the whole file.
TEST_F(Memory, RoomAsksOnlyForWhatTheTextCanStillBecome)
{
    if (new_fails.empty())
        GTEST_SKIP() << unpreloadable;
    if (tree::sanitized)
        GTEST_SKIP() << "AddressSanitizer's own operator new cannot be replaced by a preloaded one";
    const std::string word(40, 'A');
    const struct {
        const char *what;
        std::string file;
        std::size_t least, most;  // bytes of the largest block
    } rooms[] = {
        {"DOPISZ of a short word, then a 15 MiB ignored word", "DOPISZ " + word + " NIC " + mib(15), 0, 2 << 20},
        {"ZMIEN of a short word, then a 15 MiB ignored word", "ZMIEN " + word + " NIC " + mib(15), 0, 2 << 20},
        {"USUN of a 2 MiB word, then a 15 MiB ignored word", "DOPISZ " + word + " USUN " + mib(2) + " NIC " + mib(15),
         0, 2 << 20},
        {"PRZESUN of a 2 MiB word, then a 15 MiB ignored word",
         "DOPISZ " + word + " PRZESUN " + mib(2) + " NIC " + mib(15), 0, 2 << 20},
        {"an ignored 2 MiB word, then a 15 MiB one", "DOPISZ " + word + " NIC " + mib(2) + " NIC " + mib(15), 0,
         2 << 20},
        // The text passes 1 MiB inside the capacity it grew to, and needs no room.
        {"a text past 1 MiB that fits its capacity, then a 15 MiB ignored word",
         "DOPISZ " + std::string(900 << 10, 'a') + " DOPISZ " + std::string(60 << 10, 'b') + " DOPISZ " +
             std::string(100 << 10, 'c') + " NIC " + mib(15),
         0, 2 << 20},
        // Room for the text and the rest of the file, a newline.
        {"DOPISZ of a short word, then of a 20 MiB word", "DOPISZ " + word + " DOPISZ " + mib(20) + "\n",
         (20 << 20) + 41, (20 << 20) + 41 + 64},
    };
    const std::string tally = (root / "tally").string();
    for (const auto &r : rooms) {
        SCOPED_TRACE(r.what);
        write(r.file);
        const Outcome o = run({.preload = {new_fails}, .env = {{"HASLO_NEW_TALLY", tally}}});
        EXPECT_EQ(o, (Outcome{report(model(r.file)), "", 0}));
        std::istringstream calls_and_largest(slurp(tally));
        unsigned long calls = 0;
        std::size_t largest = 0;
        calls_and_largest >> calls >> largest;
        EXPECT_GE(largest, r.least);
        EXPECT_LE(largest, r.most);
    }
}

// A file that replays under some limit replays under every larger one: room
// for a text past 1 MiB, which counts against the limit, never competes with
// a long word that follows it and never enters the text. Held whole, that
// word made this file run out from 82 to 100 MiB, between limits at which it
// replayed.
TEST_F(Memory, MoreMemoryNeverMakesAFileFail)
{
    const std::string file = "DOPISZ " + std::string(3 << 19, 'A') + " NIC " + mib(40) + " DOPISZ " + mib(1);
    rlim_t limit = least();
    write(file);
    for (; limit < 128 && run({.memory = limit << 20}).exit != 0; limit++)
        ;
    const Outcome whole{report(model(file)), "", 0};
    for (; limit <= 128; limit++)
        EXPECT_EQ(run({.memory = limit << 20}), whole) << "under " << limit << " MiB";
}

// When memory runs out while the text holds its room, the room is given
// back and the file replayed from its start, with the text growing as it
// goes; what the first pass told is not told again. Here the block that
// follows the room fails, as it would where the room leaves too little: at
// the end of what the file's buffer holds, or before it, where the rest of
// it must not be taken for the file's start.
TEST_F(Memory, RunningOutWithRoomReplaysWithout)
{
    if (new_fails.empty())
        GTEST_SKIP() << unpreloadable;
    if (tree::sanitized)
        GTEST_SKIP() << "AddressSanitizer's own operator new cannot be replaced by a preloaded one";
    const struct {
        const char *what;
        std::string file;
        std::size_t past;  // the block after one of at least so many bytes fails
    } runs[] = {
        {"at the end of a read", "\xEF\xBB\xBF" "X Y DOPISZ " + mib(3), 3 << 20},
        {"inside a read", "\xEF\xBB\xBF" "X Y DOPISZ " + std::string(3 << 19, 'w') + " DOPISZ B", 5 << 18},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        write(r.file);
        EXPECT_EQ(run({.preload = {new_fails}, .env = {{"HASLO_NEW_FAILS_PAST", std::to_string(r.past)}}}),
                  (Outcome{report(model(r.file)),
                           told(sciezka, "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"),
                           0}));
    }
}

// A byte-order mark is told before anything else, however little memory
// there is: the pair it hides keeps no word, so memory cannot run out first.
TEST_F(Memory, AByteOrderMarkIsToldFirst)
{
    const std::string file = "\xEF\xBB\xBF" "NIC " + std::string(4 << 20, 'Q') + " DOPISZ A";
    const std::string mark =
        told(sciezka, "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped");
    const rlim_t from = least();
    write(file);
    for (rlim_t limit = from; limit <= from + 8; limit++) {
        SCOPED_TRACE(std::to_string(limit) + " MiB");
        EXPECT_EQ(run({.memory = limit << 20}), (Outcome{report("A"), mark, 0}));
    }
}

}  // namespace
