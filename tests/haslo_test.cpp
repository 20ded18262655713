// What haslo promises, checked from outside: each test writes an instruction
// file into a scratch tree, runs haslo there, and compares what it printed,
// what it told standard error and its exit status (the harness: haslo.h).

#include "haslo.h"

#include <algorithm>
#include <csignal>
#include <random>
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
    // Windows' text mode reads a Ctrl-Z as the end of the file.
    {"CtrlZ", "DOPISZ A\x1a" "B DOPISZ C", windows ? "A" : "A\x1a" "BC"},
    {"LoneWordShiftsThePairing", "DOPISZ A DOPISZ\nDOPISZ B\n", "ADOPISZ"},
    {"OtherCommandWordsAreIgnored", "dopisz a Dopisz b DOPISZE c USUNN d DOPISZ E", "E"},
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
    const std::string bytes = "ABYZaz09"s + '\0' + "\x1c\x1d\x1e\x1f\x80\xc5\x81\xfe\xff";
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

// ---- When things go wrong --------------------------------------------------

// A run that could not read its instructions still reports what it has, and
// fails, so that a script (or a user in the wrong directory) notices.
TEST_F(Haslo, UnreadableFileGivesEmptyReportAndFails)
{
    const struct {
        const char *what;
        void (*make)(const fs::path &);
        const char *reason;
    } unreadable[] = {
        {"no file", [](const fs::path &) {}, "No such file or directory"},
        {"dangling link", [](const fs::path &p) { fs::create_symlink("nowhere", p); }, "No such file or directory"},
        {"directory", [](const fs::path &p) { fs::create_directory(p); }, windows ? "Permission denied" : "Is a directory"},
    };
    for (const auto &u : unreadable) {
        SCOPED_TRACE(u.what);
        fs::remove_all(file);
        u.make(file);
        const Outcome r = run();
        EXPECT_EQ(r.out, report(""));
        EXPECT_EQ(r.err, told(sciezka, u.reason));
        EXPECT_EQ(r.exit, 1);
    }
}

// Arguments change nothing of the run, but a line says they were ignored and
// which file was read instead: a report of another file than the one named
// would pass for the right one.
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
        {"an empty argument", {""}, ""},
        {"control characters and a backslash", {"a\nb", "c\\d\x1b[0m", "\t\x7f"}, "a\\x0ab c\\\\d\\x1b[0m \\x09\\x7f"},
        {"a list of 200 bytes", {std::string(100, 'x'), std::string(99, 'y')},
         std::string(100, 'x') + " " + std::string(99, 'y')},
        {"a list of 201 bytes", {std::string(201, 'x')}, std::string(196, 'x') + "..."},
        {"a list too long for one line", {std::string(150, 'x'), std::string(150, 'y')},
         std::string(150, 'x') + " " + std::string(45, 'y') + "..."},
    };
    for (const auto &g : given) {
        SCOPED_TRACE(g.what);
        const std::string ignored = told("arguments are ignored (" + g.listed + ")", instead);
        fs::remove(file);
        EXPECT_EQ(run({.args = g.args}), (Outcome{report(""), ignored + told(sciezka, "No such file or directory"), 1}));
        write("DOPISZ AB");
        EXPECT_EQ(run({.args = g.args}), (Outcome{report("AB"), ignored, 0}));
    }
}

// Node.js gives a closed standard output /dev/null before haslo starts, so
// there the report is lost unseen, and the run succeeds. A reader that has
// gone ends haslo by SIGPIPE, as it does other Unix tools; WebAssembly has
// no signals, and Windows none of Unix's (Wine's C runtime then names the
// failed write an invalid argument).
TEST_F(Haslo, ReportThatCannotBeWrittenFails)
{
    write("DOPISZ A");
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
    };
    for (const auto &u : unwritable) {
        SCOPED_TRACE(u.what);
        const Outcome r = run(u.how);
        EXPECT_EQ(r.err, u.err);
        EXPECT_EQ(r.exit, u.exit);
    }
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
    EXPECT_EQ(slurp(err), repeat(told(sciezka, "No such file or directory"), many));
}

// The address space the tests of running out of memory give haslo (on
// WebAssembly, the memory of the build capped at as much), and why it cannot
// be given so little here, if it cannot.
const rlim_t small = 32 << 20;
const char *const cramped = tree::sanitized ? "AddressSanitizer needs more address space than the limit allows"
                            : tree::wasm    ? nullptr
                            : emulated      ? "the emulator needs more address space than the limit allows"
                                            : nullptr;

// The word extraction turns a failed allocation into a bad stream, which
// would otherwise pass for the end of the file and print a truncated text.
TEST_F(Haslo, OutOfMemoryPrintsNoReportAndFails)
{
    if (cramped)
        GTEST_SKIP() << cramped;
    const struct {
        const char *what;
        std::string file;
    } hungry[] = {
        {"one word too long", "DOPISZ " + std::string(24 << 20, 'w')},
        {"text too long", repeat("DOPISZ " + std::string(1 << 20, 'w') + "\n", 48)},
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
// there reads a word of at most 2^30 - 1 bytes, and holds a text of at most
// 2^31 - 1. A longer word or text is told as running out of memory.
TEST_F(Haslo, TextLongerThanAStringHoldsIsOutOfMemory)
{
    if (!tree::narrow)
        GTEST_SKIP() << "only where size_t is 32 bits can a file hold more than a string";
    const std::size_t word = (std::size_t{1} << 30) - 1, text = (std::size_t{1} << 31) - 1;
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::size_t>> words;  // each command with its word's length
    } toolong[] = {
        {"one word", {{"DOPISZ", word + 1}}},
        {"a text of three words", {{"DOPISZ", word - 1}, {"DOPISZ", word - 1}, {"DOPISZ", text - 2 * (word - 1) + 1}}},
    };
    const std::string block(1 << 20, 'w');
    for (const auto &t : toolong) {
        SCOPED_TRACE(t.what);
        std::ofstream f(file, std::ios::binary);
        for (const auto &[command, length] : t.words) {
            f << command << ' ';
            for (std::size_t left = length; left > 0; left -= std::min(left, block.size()))
                f.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
            f << '\n';
        }
        f.close();
        const Outcome r = run();
        EXPECT_EQ(r.out.size(), 0) << "a report, or part of one";  // printed whole, it would be 1 GiB
        EXPECT_EQ(r.err, told("out of memory"));
        EXPECT_EQ(r.exit, 1);
    }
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
    EXPECT_EQ(r.err, told(sciezka, "Permission denied"));
    EXPECT_EQ(r.exit, 1);
}

// An editor's byte-order mark joins the first command word and hides it, or
// makes every command word another; the replay takes the bytes as they are,
// and one line says what the mark means. Only a mark on the first word is one.
TEST_F(Haslo, ByteOrderMarkIsTold)
{
    const std::string utf16 = "D\0O\0P\0I\0S\0Z\0 \0A\0"s;
    const struct {
        const char *what;
        std::string file;
        const char *line;  // null: nothing is told
    } marks[] = {
        {"UTF-8", "\xEF\xBB\xBF" "DOPISZ A DOPISZ B",
         "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"},
        {"UTF-8 alone on its line", "\xEF\xBB\xBF\r\nDOPISZ A DOPISZ B",
         "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"},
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
        {"a UTF-8 mark alone", "\xEF\xBB\xBF",
         "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"},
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
        {"inside the pair after a long one", big, big.size() - 2, std::string(3 << 20, 'w')},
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
            EXPECT_EQ(r.err, told(sciezka, "Input/output error"));
            EXPECT_EQ(r.exit, 1);
        }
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
        {"ordinary file", all.c_str(), {}, {report("x" + std::string(117, 'w')), "", 0}},
        {"missing file", nullptr, {}, {report(""), told(sciezka, "No such file or directory"), 1}},
        {"read error", all.c_str(), {.env = {{"HASLO_READ_FAILS_AFTER", "60"}}},
         {report(word), told(sciezka, "Input/output error"), 1}},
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
// The promises on memory, held under an address-space limit between what
// haslo needs and what it would need if it broke one. Each limit below was
// set by measuring the smallest limit under which this build of haslo gives
// the report, and the same for haslo with the fault put back, and taking a
// point between them, a few MiB from each where the two allow it. Strings
// grow in other steps on libstdc++ and on libc++, so each has limits of its
// own; the tests are built on the same library as the haslo they run. The
// figures are for the dynamically linked test builds; a static haslo needs
// less.

std::string mib(std::size_t n) { return std::string(n << 20, 'w'); }

#ifdef _LIBCPP_VERSION
constexpr bool libcxx = true;
#else
constexpr bool libcxx = false;
#endif

struct Budget {
    const char *what;
    std::string file;
    rlim_t gnu, llvm;  // MiB of address space on libstdc++, and on libc++
};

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

    // Runs the file under limit MiB: the report must be whole and the run clean.
    void within(const std::string &file, rlim_t limit)
    {
        write(file);
        const Outcome r = run({.memory = limit << 20});
        EXPECT_EQ(r.out, report(model(file)));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit, 0);
    }

    void within(const std::vector<Budget> &budgets)
    {
        for (const Budget &b : budgets) {
            SCOPED_TRACE(b.what);
            within(b.file, libcxx ? b.llvm : b.gnu);
        }
    }
};

// A short text's first word longer than a string holds in place.
const std::string short_text = std::string(40, 'A');

// The room the text takes is what it can still become: its size, the word
// it takes, and what is left of the file; and only once it must outgrow
// 1 MiB. Room for the whole file (ignored words included) as soon as the
// text outgrows a string's own few bytes, or room taken for the argument of
// a command that never lengthens the text, makes these run out. On
// libstdc++ haslo needs 31, 59 and 55 MiB, those faults 38, 70 and 70; on
// libc++ 42, 50 and 42 against 54. Room taken for a text that still fits
// its capacity makes the last run out: haslo needs 56 MiB on libstdc++ and
// 44 on libc++, the fault 72 and 56.
TEST_F(Memory, RoomAsksOnlyForWhatTheTextCanStillBecome)
{
    within({
        {"DOPISZ of a short word, then a 15 MiB ignored word", "DOPISZ " + short_text + " NIC " + mib(15), 34, 48},
        {"ZMIEN of a short word, then a 15 MiB ignored word", "ZMIEN " + short_text + " NIC " + mib(15), 34, 48},
        {"DOPISZ of a short word, then of a 20 MiB word", "DOPISZ " + short_text + " DOPISZ " + mib(20), 64, 52},
        {"USUN of a 2 MiB word, then a 20 MiB ignored word",
         "DOPISZ " + short_text + " USUN " + mib(2) + " NIC " + mib(20), 62, 48},
        {"PRZESUN of a 2 MiB word, then a 20 MiB ignored word",
         "DOPISZ " + short_text + " PRZESUN " + mib(2) + " NIC " + mib(20), 62, 48},
        {"an ignored 2 MiB word, then a 20 MiB one", "DOPISZ " + short_text + " NIC " + mib(2) + " NIC " + mib(20),
         62, 48},
        // The text passes 1 MiB inside the capacity it grew to, and needs no room.
        {"a text past 1 MiB that fits its capacity, then a 20 MiB ignored word",
         "DOPISZ " + std::string(900 << 10, 'a') + " DOPISZ " + std::string(60 << 10, 'b') + " DOPISZ " +
             std::string(100 << 10, 'c') + " NIC " + mib(20),
         64, 50},
    });
}

// Room given back when memory runs out leaves holes that a replay would
// have to grow around; a file that replays under some limit must not then
// run out under a larger one. With room for the whole file this one ran out
// from 66 to 69 MiB on libstdc++, between limits at which it replayed.
TEST_F(Memory, MoreMemoryNeverMakesAFileFail)
{
    const std::string file = "DOPISZ " + short_text + " NIC " + mib(20) + " DOPISZ " + mib(10) + " ZMIEN " + mib(5) +
                             " USUN x PRZESUN A";
    for (rlim_t limit = 56; limit <= 80; limit++) {
        SCOPED_TRACE(std::to_string(limit) + " MiB");
        within(file, limit);
    }
}

// When memory runs out while the text holds its room, the room is given
// back and the file replayed from its start, with the text growing as it
// goes; what the first pass told is not told again. Without the replay this
// file needs 145 MiB on libstdc++ and 120 on libc++; haslo, 105 and 104.
TEST_F(Memory, RunningOutWithRoomReplaysWithout)
{
    const std::string file = "\xEF\xBB\xBF" "X Y DOPISZ " + mib(2) + " NIC " + mib(40);
    write(file);
    const Outcome r = run({.memory = (libcxx ? 112 : 122) << 20});
    EXPECT_EQ(r, (Outcome{report(model(file)),
                          told(sciezka, "UTF-8 byte-order mark: the first command word is not recognised, and its pair is skipped"),
                          0}));
}

// A text that grows has room for all it can become the first time it must
// outgrow 1 MiB, whichever command grows it, so it never moves: a text that
// moves as it grows (room never taken, taken only when it is not needed, or
// not taken by ZMIEN) needs a whole copy more. On libstdc++ haslo needs 68
// MiB, the faults 83; on libc++ 84 and 99.
TEST_F(Memory, AGrowingTextNeverMoves)
{
    within({
        {"DOPISZ of 15 MiB twice", "DOPISZ " + mib(15) + " DOPISZ " + mib(15), 75, 91},
        {"ZMIEN of 15 MiB twice", "DOPISZ a ZMIEN " + mib(15) + " ZMIEN " + mib(15), 75, 91},
    });
}

// No instruction copies the text or its argument word. A copy of the 24 MiB
// text needs 125 MiB where haslo needs 35; a copy of a 15 MiB word 53 where
// haslo needs 38 (60 and 45 on libc++); a copy of a 30 MiB word that
// PRZESUN only looks at, 69 where haslo needs 55 (84 and 78 on libc++).
TEST_F(Memory, NoInstructionCopiesTheTextOrItsWord)
{
    within({
        {"a 24 MiB text, then one of each command",
         repeat("DOPISZ " + mib(1) + "\n", 24) + "USUN x ZMIEN yz PRZESUN w DOPISZ q", 44, 44},
        {"DOPISZ of a 15 MiB word", "DOPISZ " + mib(15), 45, 52},
        {"ZMIEN of a 15 MiB word", "DOPISZ a ZMIEN " + mib(15), 45, 52},
        {"PRZESUN of a 30 MiB word", "PRZESUN " + mib(30), 62, 81},
    });
}

}  // namespace
