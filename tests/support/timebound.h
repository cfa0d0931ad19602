// Work run in a child process with a deadline: a test of something that could hang fails in
// seconds instead of waiting for the test's timeout.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace zentatest {

struct TimeBoundRun
{
    bool finished = false; // the work ended by itself before the deadline
    int exitCode = -1;     // its result then
};

// Runs work (its result is the child's exit code) in a child process, stopped after `seconds`.
inline TimeBoundRun runWithinTime(const std::function<int()>& work, int seconds)
{
    TimeBoundRun run;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    if (child < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.finished = WIFEXITED(status);
            run.exitCode = run.finished ? WEXITSTATUS(status) : -1;
            return run;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace zentatest
