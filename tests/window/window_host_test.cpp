// The window host running the demo on SDL's dummy video driver (no display needed), with a
// presenter of the test's own: a failure while presenting ends the run as a key does, a paused
// machine's clock stands still, and a stop signal ends the run once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo.hpp"
#include "host/bios_keys.hpp"
#include "host/window/display.hpp"
#include "host/window/keys.hpp"
#include "host/window/options.hpp"
#include "host/window/window_host.hpp"
#include "support/temp_folder.hpp"

namespace {

// Counts the frames it is handed; the one after `fail_after` fails.
class TestPresenter : public window::Presenter {
public:
    TestPresenter(int& shown, int fail_after) : shown_(shown), fail_after_(fail_after) {}
    bool present(const media::PictureView&, std::string& error) override
    {
        if (++shown_ > fail_after_) {
            error = "the test's presenter cannot draw";
            return false;
        }
        return true;
    }
    void invalidate() override {}
    std::string name() const override { return "test"; }
    void output_size(int& width, int& height) const override
    {
        width = 3 * window::unit_width;
        height = 3 * window::unit_height;
    }

private:
    int& shown_;
    int fail_after_;
};

class TestHost : public window::WindowHost {
public:
    explicit TestHost(int fail_after) : fail_after_(fail_after) {}
    int presented = 0;
    std::vector<uint64_t> numbers;  // of the frames handed to the host
    std::function<void(uint64_t)> at_frame;

    void on_frame(const model::Frame& frame) override
    {
        numbers.push_back(frame.number);
        WindowHost::on_frame(frame);
        if (at_frame) {
            at_frame(frame.number);
        }
    }
    // Takes in the events waiting right after each mode set (the window opens at the first),
    // before any frame when asked.
    bool events_at_mode_set = false;
    void on_mode_set(uint8_t mode) override
    {
        WindowHost::on_mode_set(mode);
        if (events_at_mode_set) {
            pump_events();
        }
    }

protected:
    std::unique_ptr<window::Presenter> open_presenter(std::string&) override
    {
        return std::make_unique<TestPresenter>(presented, fail_after_);
    }

private:
    int fail_after_;
};

class WindowHostRun : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(window::open_video(error)) << error;
    }
    void TearDown() override { SDL_Quit(); }

    // Runs the demo to its end in the host; returns demo_main's status, `out` the console.
    static int run(TestHost& host, std::string& out)
    {
        testing::internal::CaptureStdout();
        model::reset(&host);
        const int status = demo_main();
        model::reset(nullptr);
        out = testing::internal::GetCapturedStdout();
        return status;
    }
};

void push_key(SDL_Scancode scancode, uint16_t modifiers)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

TEST_F(WindowHostRun, AFailureWhilePresentingEndsTheRunAsAKeyDoes)
{
    TestHost host(3);
    std::string out;
    EXPECT_EQ(run(host, out), 0);  // the demo ended the way it always ends
    EXPECT_EQ(host.error(), "the test's presenter cannot draw");
    EXPECT_EQ(host.presented, 4) << "the host presented after the failure";
    EXPECT_LE(host.numbers.size(), 7u) << "the run went on after the failure";
    EXPECT_FALSE(out.empty()) << "no banner";
    EXPECT_TRUE(host.console_error().empty());
}

TEST_F(WindowHostRun, PausedTheClockStandsStillAndGoesOnFromThere)
{
    TestHost host(1'000'000);
    constexpr auto paused_for = std::chrono::milliseconds(400);
    std::thread resumer;
    bool stopping = false;
    host.at_frame = [&](uint64_t number) {
        // From frame 5 (a late wake-up on a loaded machine may hide that very one).
        if (number >= 5 && !resumer.joinable()) {
            push_key(SDL_SCANCODE_PAUSE, KMOD_LALT);  // taken in when the next wait ends
            resumer = std::thread([&] {
                std::this_thread::sleep_for(paused_for);
                push_key(SDL_SCANCODE_PAUSE, KMOD_RALT);
            });
        } else if (number >= 12 && !stopping) {
            model::press_key(bios_keys::stop);
            stopping = true;
        }
    };
    const auto started = std::chrono::steady_clock::now();
    std::string out;
    EXPECT_EQ(run(host, out), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(resumer.joinable()) << "the run ended before frame 5";
    resumer.join();
    // 12 frames take 171 ms: the run waited while paused...
    EXPECT_GE(took, paused_for);
    // ...and the retraces went on from where the clock stood: none of the pause's (28 of them)
    // was counted as gone by meanwhile. (A loaded machine may oversleep a retrace now and then,
    // and then only the newest frame is handed over: a gap of one or two.)
    const uint64_t pause_frames =
        paused_for.count() * model::dot_clock_hz / model::dots_per_frame / 1000;
    for (std::size_t i = 1; i < host.numbers.size(); ++i) {
        EXPECT_GT(host.numbers[i], host.numbers[i - 1]) << "after frame " << host.numbers[i - 1];
        EXPECT_LT(host.numbers[i] - host.numbers[i - 1], pause_frames / 2)
            << "after frame " << host.numbers[i - 1];
    }
    EXPECT_FALSE(host.paused());
    EXPECT_EQ(SDL_GetWindowTitle(host.sdl_window()), std::string(window::title));
    EXPECT_TRUE(host.error().empty()) << host.error();
}

// SIGINT and SIGTERM each ask once for a stop, which the run takes in at its next wait as the
// stop key; the signal then has its default effect again, so that a program that no longer
// answers can still be ended. One that the parent ignores (a shell's background job) stays
// ignored.
TEST_F(WindowHostRun, AStopSignalEndsTheRunOnceAndAnIgnoredOneStaysIgnored)
{
    struct sigaction saved_int {};
    struct sigaction saved_term {};
    sigaction(SIGINT, nullptr, &saved_int);
    sigaction(SIGTERM, nullptr, &saved_term);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    window::install_stop_signals();
    const auto handler = [](int signal) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    EXPECT_EQ(handler(SIGINT), SIG_IGN) << "an ignored SIGINT was caught";
    EXPECT_NE(handler(SIGTERM), SIG_DFL) << "SIGTERM is not caught";
    std::raise(SIGTERM);  // handled before raise returns
    EXPECT_EQ(handler(SIGTERM), SIG_DFL) << "a second SIGTERM would be caught too";

    TestHost host(1'000'000);
    std::string out;
    EXPECT_EQ(run(host, out), 0);
    // The stop key came at the first wait: the demo ended at the end of its first pass.
    EXPECT_LE(host.numbers.size(), 3u) << "the signal did not end the run";
    EXPECT_TRUE(host.error().empty()) << host.error();
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGTERM, &saved_term, nullptr);
}

// What Ctrl+F5 (save the frame) and Ctrl+F6 (record) say, and keep, before the first frame is
// on screen and once it is: one row per promise, the key pressed before the run or at a frame,
// the line on standard error, the files left in the current folder.
TEST_F(WindowHostRun, SaveAndRecordKeysSayWhatTheyKeep)
{
    struct Case {
        const char* promise;
        SDL_Scancode key;
        uint64_t at_frame;  // 0: before the run
        std::string said;   // a pattern of the line after "PROGRAM: "
        std::vector<std::string> files;
    };
    const std::string program = window::program;
    const Case cases[] = {
        {"no picture before the first frame", SDL_SCANCODE_F5, 0, "no frame is on screen yet", {}},
        {"no recording before the first frame",
         SDL_SCANCODE_F6,
         0,
         "no frame is on screen yet",
         {}},
        {"the frame on screen saved",
         SDL_SCANCODE_F5,
         3,
         "frame [0-9]+ saved as .*/" + program + "-0001\\.png",
         {program + "-0001.png"}},
    };
    char* const before = getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.promise);
        testing_support::TempFolder folder;
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
        if (c.at_frame == 0) {
            push_key(c.key, KMOD_LCTRL);
        }
        TestHost host(1'000'000);
        host.events_at_mode_set = c.at_frame == 0;
        host.at_frame = [&](uint64_t number) {
            if (c.at_frame != 0 && number == c.at_frame) {
                push_key(c.key, KMOD_LCTRL);  // taken in when the next wait ends
            } else if (number == std::max<uint64_t>(c.at_frame, 3) + 3) {
                model::press_key(bios_keys::stop);
            }
        };
        testing::internal::CaptureStderr();
        std::string out;
        EXPECT_EQ(run(host, out), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::regex_match(said, std::regex(program + ": " + c.said + "\n"))) << said;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            files.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(files, c.files);
        ASSERT_EQ(chdir(before), 0);
    }
    std::free(before);
}

}  // namespace
