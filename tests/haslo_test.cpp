// What haslo promises, checked from outside: every test runs the built
// program (on its emulator, when it was built for another platform) in a
// scratch tree in which its fixed relative path leads to a file (or a link,
// or a directory) made here, then compares standard output byte for byte,
// standard error and the exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The command that starts the haslo under test: the program alone, or an
// emulator and the program built for another platform. The emulator's
// settings come as NAME=VALUE.
#ifndef HASLO_ENV
#define HASLO_ENV {}
#endif
const std::vector<std::string> haslo_command = HASLO;
const std::vector<const char *> emulator_env = HASLO_ENV;
const bool emulated = haslo_command.size() > 1;

// Whether that haslo is a Windows program, writing in Windows' text mode.
#ifdef HASLO_WINDOWS
const bool windows = true;
#else
const bool windows = false;
#endif

// How haslo ends a line on its platform.
const std::string newline = windows ? "\r\n" : "\n";

// The shims that can be preloaded into haslo; none when it is linked
// statically or run on an emulator.
#ifdef READ_FAILS
const fs::path read_fails = READ_FAILS, new_fails = NEW_FAILS;
#else
const fs::path read_fails, new_fails;
#endif
const char *const unpreloadable = "nothing can be preloaded into a haslo linked statically or run on an emulator";

// The instruction file as haslo names it, relative to where it runs.
const std::string sciezka = "../../excel/tavrok/Dane_2105/instrukcje.txt";

// The report haslo prints for a final text.
std::string report(const std::string &text)
{
    return "1.\t" + std::to_string(text.size()) + newline + "4.\t" + text;
}

// The line haslo gives standard error about what went wrong, and why.
std::string told(const std::string &what, const std::string &why = "")
{
    return "haslo: " + what + (why.empty() ? "" : ": " + why) + newline;
}

// s written n times over.
std::string repeat(const std::string &s, int n)
{
    std::string all;
    for (int i = 0; i < n; i++)
        all += s;
    return all;
}

// A whole file's bytes.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// How the child is started: where its standard output goes, how much
// address space it may have, which shims it has preloaded, what else it finds
// in its environment, and whether it gives up root first.
struct Start {
    std::string out = "";  // empty: a file of the fixture's, read back afterwards
    bool close_out = false;
    rlim_t memory = RLIM_INFINITY;
    std::vector<fs::path> preload = {};
    std::vector<std::pair<std::string, std::string>> env = {};
    bool unprivileged = false;
};

// The user a child of root becomes to be refused what root is not.
const uid_t nobody = 65534;

// Makes a child of root nobody; false where that is not allowed.
bool give_up_root()
{
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

// What a child was doing when it failed to become haslo (null: starting it),
// sent back over a pipe that a successful exec closes.
struct Unstarted {
    const char *step;
    int error;
};

// What one run left behind.
struct Outcome {
    std::string out, err;
    int exit;
    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << "out " << testing::PrintToString(o.out) << ", err " << testing::PrintToString(o.err) << ", exit " << o.exit;
}

// A scratch tree: haslo runs in root/a/b, so that its path climbs to
// root/excel/tavrok/Dane_2105/instrukcje.txt.
class Haslo : public testing::Test {
protected:
    fs::path root, cwd, file;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "haslo-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        cwd = root / "a" / "b";
        file = root / "excel" / "tavrok" / "Dane_2105" / "instrukcje.txt";
        fs::create_directories(cwd);
        fs::create_directories(file.parent_path());
    }

    void TearDown() override { fs::remove_all(root); }

    void write(const std::string &text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    // A copy of a file of the build tree in the scratch root, as haslo names
    // it from cwd. The build tree may lie where nobody cannot search, or have
    // a space in its path, at which LD_PRELOAD would split it.
    std::string brought(const fs::path &from)
    {
        const fs::path to = root / from.filename();
        if (fs::copy_file(from, to, fs::copy_options::skip_existing))
            fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        return "../../" + from.filename().string();
    }

    // Lets nobody search every directory of the scratch tree, whatever the
    // umask made them, so that only what a test forbids is refused.
    void searchable()
    {
        const auto search = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(root, search);
        for (const auto &d : fs::recursive_directory_iterator(root))
            if (d.is_directory())
                fs::permissions(d.path(), search);
    }

    // Starts haslo as how says, in cwd, writing to out and appending its
    // standard error to err, so that many runs can share one. A child that
    // cannot become haslo fails the test as that, not as a wrong outcome.
    pid_t start(const Start &how, const std::string &out, const std::string &err)
    {
        std::vector<std::string> argv = haslo_command;
        if (how.unprivileged) {
            searchable();
            argv.back() = brought(argv.back());
        }
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        std::string preload;
        for (const fs::path &shim : how.preload)
            preload.append(preload.empty() ? "" : ":").append(brought(shim));
        int told[2];
        if (pipe2(told, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        const pid_t pid = fork();
        if (pid == 0) {
            const Unstarted why{become(how, out, err, args.data(), preload), errno};
            _exit(::write(told[1], &why, sizeof why) == sizeof why ? 127 : 126);
        }
        close(told[1]);
        Unstarted why{};
        const bool unstarted = read(told[0], &why, sizeof why) == sizeof why;
        close(told[0]);
        if (!unstarted)
            return pid;
        finish(pid);
        const std::string on = emulated ? " on " + haslo_command[0] : "";
        throw std::runtime_error("could not start haslo" + on + (why.step ? " ("s + why.step + ")" : ""s) + ": " +
                                 std::strerror(why.error));
    }

    // The child's part of start: sets itself up and becomes haslo. It
    // returns only when it failed, with what it was doing (null: the exec).
    const char *become(const Start &how, const std::string &out, const std::string &err,
                       char *const *args, const std::string &preload)
    {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            return "opening its output";
        close(o);
        close(e);
        if (chdir(cwd.c_str()) != 0)
            return "entering its directory";
        if (how.close_out)
            close(1);
        const rlimit limit{how.memory, how.memory};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return "limiting its memory";
        if (!preload.empty())
            setenv("LD_PRELOAD", preload.c_str(), 1);
        for (const char *setting : emulator_env)
            putenv(const_cast<char *>(setting));
        for (const auto &[name, value] : how.env)
            setenv(name.c_str(), value.c_str(), 1);
        if (how.unprivileged && getuid() == 0 && !give_up_root())
            return "giving up root";
        execvp(args[0], args);
        return nullptr;
    }

    // Whether a child of this process can become nobody, which a container
    // may not allow.
    static bool can_give_up_root()
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(give_up_root() ? 0 : 1);
        return finish(pid) == 0;
    }

    // The exit status of a started run; one killed by signal N gives 128 + N.
    static int finish(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    Outcome run(const Start &how = {})
    {
        const std::string out = how.out.empty() ? (root / "out").string() : how.out;
        const std::string err = (root / "err").string();
        std::ofstream{err};
        const int exit = finish(start(how, out, err));
        return {how.out.empty() ? slurp(out) : "", slurp(err), exit};
    }
};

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

// ---- When things go wrong --------------------------------------------------

TEST_F(Haslo, UnreadableFileGivesEmptyReportAndOneLineWhy)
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
        EXPECT_EQ(r.exit, 0);
    }
}

TEST_F(Haslo, ReportThatCannotBeWrittenFails)
{
    write("DOPISZ A");
    const struct {
        const char *what;
        Start how;
        const char *reason;
    } unwritable[] = {
        {"full device", {"/dev/full"}, "No space left on device"},
        {"closed output", {"/dev/null", true}, "Bad file descriptor"},
    };
    for (const auto &u : unwritable) {
        SCOPED_TRACE(u.what);
        const Outcome r = run(u.how);
        EXPECT_EQ(r.err, told("standard output", u.reason));
        EXPECT_EQ(r.exit, 1);
    }
}

// Each line leaves in one write, so runs sharing a log never mix their lines.
// Every program under Wine holds several descriptors of the one wineserver,
// and a server held to the usual limit of 1024 open files turns some away,
// or leaves them waiting, when a hundred start at once.
TEST_F(Haslo, LinesFromParallelRunsStayWhole)
{
    const int many = windows ? 50 : 200;
    const std::string err = (root / "shared-err").string();
    std::vector<pid_t> runs;
    for (int i = 0; i < many; i++)
        runs.push_back(start({}, "/dev/null", err));
    for (const pid_t pid : runs)
        EXPECT_EQ(finish(pid), 0);
    EXPECT_EQ(slurp(err), repeat(told(sciezka, "No such file or directory"), many));
}

// The address space the tests of running out of memory give haslo, and why
// it cannot be given so little here, if it cannot.
const rlim_t small = 32 << 20;
#ifdef HASLO_SANITIZED
const char *const cramped = "AddressSanitizer needs more address space than the limit allows";
#else
const char *const cramped = emulated ? "the emulator needs more address space than the limit allows" : nullptr;
#endif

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

// A file larger than the address space may still leave a small text: the
// room it would take is done without, silently.
TEST_F(Haslo, FileLargerThanMemoryWithSmallTextIsReplayed)
{
    if (cramped)
        GTEST_SKIP() << cramped;
    write(repeat("NIC " + std::string(1 << 20, 'w') + "\n", 48) + "DOPISZ A");
    const Outcome r = run({.memory = small});
    EXPECT_EQ(r.out, report("A"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
}

// A FIFO has no size to make room for; it is read like any file.
TEST_F(Haslo, FifoIsReadLikeAFile)
{
    if (windows)
        GTEST_SKIP() << "Windows has no FIFOs";
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    std::thread writer([this] { std::ofstream(file, std::ios::binary) << "DOPISZ AB\nZMIEN CD"; });
    const Outcome r = run();
    writer.join();
    EXPECT_EQ(r.out, report("ACD"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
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
    EXPECT_EQ(r.exit, 0);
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
    for (const auto &c : cuts) {
        SCOPED_TRACE(c.what);
        write(c.file);
        const Outcome r = run({.preload = {read_fails}, .env = {{"HASLO_READ_FAILS_AFTER", std::to_string(c.after)}}});
        EXPECT_EQ(r.out, report(c.text));
        EXPECT_EQ(r.err, told(sciezka, "Input/output error"));
        EXPECT_EQ(r.exit, 0);
    }
}

// Whichever allocation fails, and whether or not later ones would succeed,
// haslo either gives its whole outcome or says it ran out of memory and
// prints no report: never an abort, never a truncated text.
TEST_F(Haslo, OutOfMemoryAnywhereIsToldAndNeverAborts)
{
#ifdef HASLO_SANITIZED
    GTEST_SKIP() << "AddressSanitizer's own operator new cannot be replaced by a preloaded one";
#endif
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
        {"missing file", nullptr, {}, {report(""), told(sciezka, "No such file or directory"), 0}},
        {"read error", all.c_str(), {.env = {{"HASLO_READ_FAILS_AFTER", "60"}}},
         {report(word), told(sciezka, "Input/output error"), 0}},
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

}  // namespace
