// The built demo-capture, run as a user runs it: its arguments as given (no shell), standard
// output to a file, standard error kept.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

struct CaptureRun {
    int status = -1;  // exit status; -1 when the tool could not start or did not exit
    std::string err;  // everything it wrote on standard error
};

// Runs DEMO_CAPTURE with the arguments, its standard output to `out` (a path) and its standard
// error to `err` (a path), then reads standard error back.
inline CaptureRun run_capture(const std::vector<std::string>& arguments, const std::string& out,
                              const std::string& err)
{
    std::vector<std::string> words = {DEMO_CAPTURE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CaptureRun run;
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int wait_status = 0;
    if (started == 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
        run.status = WEXITSTATUS(wait_status);
    }
    if (started != 0) {
        run.err = std::string("cannot start ") + DEMO_CAPTURE + ": " + std::strerror(started);
        return run;
    }
    std::ifstream in(err);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

}  // namespace testing_support
