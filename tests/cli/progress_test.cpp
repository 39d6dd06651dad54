// The progress line as a user meets it: on a terminal standard error shows one line, rewritten
// in place at most four times a second and cleared at the end; anywhere else nothing. And the
// resident size it shows (and that demo-soak checks for flatness), against the kernel's count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/progress.hpp"
#include "support/temp_folder.hpp"

namespace {

// A pseudo-terminal in raw mode, so that what is written to it is read back unchanged.
class Terminal {
public:
    Terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        termios mode{};
        tcgetattr(slave_, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave_, TCSANOW, &mode);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal()
    {
        close(slave_);
        close(master_);
    }
    int fd() const { return slave_; }

    // Everything written to it so far.
    std::string written()
    {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(master_, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

// Puts `fd` in place of one of this process's standard descriptors while it lives.
class Redirect {
public:
    Redirect(int standard, int fd) : standard_(standard), saved_(dup(standard))
    {
        std::fflush(nullptr);
        dup2(fd, standard);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;
    ~Redirect()
    {
        std::fflush(nullptr);
        dup2(saved_, standard_);
        close(saved_);
    }

private:
    int standard_;
    int saved_;
};

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

TEST(Progress, OnATerminalOneLineRewrittenAtMostFourTimesASecondAndClearedAtTheEnd)
{
    Terminal terminal;
    std::chrono::duration<double> took{};
    {
        const Redirect stderr_to_terminal(STDERR_FILENO, terminal.fd());
        const auto start = std::chrono::steady_clock::now();
        progress::Line line(10);
        for (uint64_t done = 5; done < 25; ++done) {
            line.update(done);
        }
        took = std::chrono::steady_clock::now() - start;
        line.finish();
    }
    const std::string shown = terminal.written();
    EXPECT_EQ(shown.rfind("\rframes 5 of 10 (50%)  ", 0), 0u) << shown;
    EXPECT_NE(shown.find(" fps  resident "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" MiB\033[K"), std::string::npos) << shown;
    // The first update shows, then one at most every 250 ms of the time the updates took.
    EXPECT_GE(count(shown, "\rframes "), 1u);
    EXPECT_LE(count(shown, "\rframes "), 1 + static_cast<std::size_t>(took.count() / 0.25))
        << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is not cleared";
}

TEST(Progress, NothingWhenStandardErrorIsNotATerminal)
{
    const testing_support::TempFolder folder;
    Terminal terminal;
    const std::string path = folder / "stderr";
    {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const Redirect stderr_to_file(STDERR_FILENO, file);
        const Redirect stdout_to_terminal(STDOUT_FILENO, terminal.fd());
        close(file);
        progress::Line line(10);
        line.update(5);
        line.finish();
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "");
    EXPECT_EQ(terminal.written(), "");
}

TEST(Progress, ResidentSizeIsWhatTheKernelCounts)
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    const long kernel_kib = resident * sysconf(_SC_PAGESIZE) / 1024;
    const long kib = progress::resident_kib();
    ASSERT_GT(kernel_kib, 0);
    // Read a moment apart, the two may differ by what was allocated in between.
    EXPECT_NEAR(static_cast<double>(kib), static_cast<double>(kernel_kib), 0.1 * kernel_kib + 1024);
}
