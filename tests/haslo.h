// The harness of haslo's tests: each test runs the built program (on its
// emulator, when it was built for another platform) in a scratch tree in
// which its fixed relative path leads to a file (or a link, or a directory)
// made here, then compares standard output byte for byte, standard error and
// the exit status. What the tree under test is comes from tree.h, which the
// build writes.

#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tree.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The command that starts the haslo under test (see tree.h), and whether it
// runs on an emulator.
const std::vector<std::string> &haslo_command = tree::haslo;
const bool emulated = haslo_command.size() > 1;

// Whether that haslo is a Windows program, writing in Windows' text mode.
constexpr bool windows = tree::windows;

// How haslo ends a line on its platform.
const std::string newline = windows ? "\r\n" : "\n";

// The shims that can be preloaded into haslo; none when it is linked
// statically or run on an emulator.
const fs::path read_fails = tree::read_fails, new_fails = tree::new_fails, output_fails = tree::output_fails,
               writes_seen = tree::writes_seen;
const char *const unpreloadable = "nothing can be preloaded into a haslo linked statically or run on an emulator";

// The instruction file as haslo names it, relative to where it runs, with
// its system's separators.
const std::string sciezka =
    windows ? "..\\..\\excel\\tavrok\\Dane_2105\\instrukcje.txt" : "../../excel/tavrok/Dane_2105/instrukcje.txt";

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
// address space and how large a file it may have, which shims it has
// preloaded, what else it finds in its environment, whether it gives up root
// first, the arguments it is given, and whether its working directory is
// gone.
struct Start {
    std::string out = "";  // empty: a file of the fixture's, read back afterwards
    bool close_out = false;
    bool reader_gone = false;  // standard output a pipe whose reader has gone
    rlim_t memory = RLIM_INFINITY;
    rlim_t file_size = RLIM_INFINITY;
    std::vector<fs::path> preload = {};
    std::vector<std::pair<std::string, std::string>> env = {};
    bool unprivileged = false;
    std::vector<std::string> args = {};
    bool cwd_gone = false;  // its working directory removed once it is in it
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

// Shows an outcome, with no more of a long standard output than its start.
void PrintTo(const Outcome &o, std::ostream *os)
{
    const std::string out = o.out.size() > 200 ? o.out.substr(0, 200) : o.out;
    *os << "out " << testing::PrintToString(out);
    if (out.size() < o.out.size())
        *os << "... (" << o.out.size() << " bytes)";
    *os << ", err " << testing::PrintToString(o.err) << ", exit " << o.exit;
}

// A scratch tree: haslo runs in top/a/b, so that its path climbs to
// top/excel/tavrok/Dane_2105/instrukcje.txt; top is root, or a directory
// below it that a test moves the tree to.
class Haslo : public testing::Test {
protected:
    fs::path root, top, cwd, file;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "haslo-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        move_to(root);
    }

    void TearDown() override { fs::remove_all(root); }

    // Makes the tree below t, and runs haslo there from now on.
    void move_to(const fs::path &t)
    {
        top = t;
        cwd = top / "a" / "b";
        file = top / "excel" / "tavrok" / "Dane_2105" / "instrukcje.txt";
        fs::create_directories(cwd);
        fs::create_directories(file.parent_path());
    }

    // The whole path haslo looks at, as Wine names it, through drive Z:,
    // where haslo is a Windows program.
    std::string whole() const
    {
        std::string w = (fs::canonical(top) / "excel" / "tavrok" / "Dane_2105" / "instrukcje.txt").string();
        if (windows) {
            std::replace(w.begin(), w.end(), '/', '\\');
            w = "Z:" + w;
        }
        return w;
    }

    // The line haslo gives standard error when it cannot open or read its
    // file: the path as haslo names it, then the whole path it looked at.
    std::string unreadable(const std::string &why) const { return told(sciezka + " (" + whole() + ")", why); }

    void write(const std::string &text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    // A file of texts, each followed by a hole of so many bytes, which reads
    // as NUL bytes and takes no room on disk: a word of gigabytes for free.
    void write(const std::vector<std::pair<std::string, std::uintmax_t>> &parts)
    {
        write("");
        for (const auto &[text, hole] : parts) {
            std::ofstream(file, std::ios::binary | std::ios::app) << text;
            fs::resize_file(file, fs::file_size(file) + hole);
        }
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
        std::vector<std::string> argv = capped(how) ? tree::capped : haslo_command;
        if (how.unprivileged) {
            searchable();
            argv.back() = brought(argv.back());
        }
        argv.insert(argv.end(), how.args.begin(), how.args.end());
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
        std::string on;
        for (auto a = haslo_command.begin(); a + 1 != haslo_command.end(); ++a)
            on += (on.empty() ? " on " : " ") + *a;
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
        if (how.cwd_gone && rmdir(cwd.c_str()) != 0)
            return "removing its directory";
        if (how.close_out)
            close(1);
        int pipe_ends[2];
        if (how.reader_gone && (pipe(pipe_ends) != 0 || close(pipe_ends[0]) != 0 || dup2(pipe_ends[1], 1) < 0))
            return "giving it a pipe";
        // Only a limit the test asks for is set: the one haslo is run under
        // may be lower than no limit, and cannot be raised.
        const rlimit limit{how.memory, how.memory};
        if (how.memory != RLIM_INFINITY && !capped(how) && setrlimit(RLIMIT_AS, &limit) != 0)
            return "limiting its memory";
        const rlimit largest{how.file_size, how.file_size};
        if (how.file_size != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &largest) != 0)
            return "limiting its files";
        if (!preload.empty())
            setenv("LD_PRELOAD", preload.c_str(), 1);
        for (const std::string &setting : tree::emulator_env)
            putenv(const_cast<char *>(setting.c_str()));
        for (const auto &[name, value] : how.env)
            setenv(name.c_str(), value.c_str(), 1);
        if (how.unprivileged && getuid() == 0 && !give_up_root())
            return "giving up root";
        execvp(args[0], args);
        return nullptr;
    }

    // Whether a run given a memory limit is of the build whose memory was
    // capped instead, where no limit of the host's reaches haslo's memory.
    static bool capped(const Start &how) { return how.memory != RLIM_INFINITY && !tree::capped.empty(); }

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
        return exit_status(status);
    }

    // The exit status of a started run that ends within seconds, or -1 while
    // it goes on.
    static int finish_within(pid_t pid, int seconds)
    {
        int status = 0;
        for (int tick = 0; tick < seconds * 100; tick++) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return exit_status(status);
            usleep(10000);
        }
        return -1;
    }

    // The exit status that a status from waitpid stands for.
    static int exit_status(int status)
    {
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
}  // namespace
