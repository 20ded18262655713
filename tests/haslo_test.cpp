// What haslo promises, checked from outside: every test runs the built
// program in a scratch tree in which its fixed relative path leads to a file
// (or a link, or a directory) made here, then compares standard output byte
// for byte, standard error and the exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The instruction file as haslo names it, relative to where it runs.
const std::string sciezka = "../../excel/tavrok/Dane_2105/instrukcje.txt";

// The report haslo prints for a final text.
std::string report(const std::string &text)
{
    return "1.\t" + std::to_string(text.size()) + "\n4.\t" + text;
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

// How the child is started: where its standard output goes, and how much
// address space it may have.
struct Start {
    std::string out = "";  // empty: a file of the fixture's, read back afterwards
    bool close_out = false;
    rlim_t memory = RLIM_INFINITY;
};

// What one run left behind; a run killed by signal N exits with 128 + N.
struct Outcome {
    std::string out, err;
    int exit;
};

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

    Outcome run(const Start &how = {})
    {
        const std::string out = how.out.empty() ? (root / "out").string() : how.out;
        const std::string err = (root / "err").string();
        const std::string dir = cwd.string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0)
                _exit(126);
            close(o);
            close(e);
            if (how.close_out)
                close(1);
            const rlimit limit{how.memory, how.memory};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
            execl(HASLO, HASLO, static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
    {"LongWordsAreKeptWhole", "DOPISZ " + std::string(100000, 'w') + " ZMIEN xy", std::string(99999, 'w') + "xy"},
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
        {"directory", [](const fs::path &p) { fs::create_directory(p); }, "Is a directory"},
    };
    for (const auto &u : unreadable) {
        SCOPED_TRACE(u.what);
        fs::remove_all(file);
        u.make(file);
        const Outcome r = run();
        EXPECT_EQ(r.out, report(""));
        EXPECT_EQ(r.err, "haslo: " + sciezka + ": " + u.reason + "\n");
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
        EXPECT_EQ(r.err, "haslo: standard output: "s + u.reason + "\n");
        EXPECT_EQ(r.exit, 1);
    }
}

// The word extraction turns a failed allocation into a bad stream, which
// would otherwise pass for the end of the file and print a truncated text.
TEST_F(Haslo, OutOfMemoryPrintsNoReportAndFails)
{
#ifdef HASLO_SANITIZED
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit allows";
#endif
    const rlim_t limit = 32 << 20;
    const struct {
        const char *what;
        std::string file;
    } hungry[] = {
        {"one word too long", "DOPISZ " + std::string(24 << 20, 'w')},
        {"text too long", repeat("DOPISZ " + std::string(1 << 20, 'w') + "\n", 24)},
    };
    for (const auto &h : hungry) {
        SCOPED_TRACE(h.what);
        write(h.file);
        const Outcome r = run({.memory = limit});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "haslo: out of memory\n");
        EXPECT_EQ(r.exit, 1);
    }
}

}  // namespace
