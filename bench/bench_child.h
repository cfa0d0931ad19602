// A user's first time, met in a fresh process: the benchmark runs a job of its own program in a
// child process (the same temporary home, so the same catalogues), which prepares what the job
// needs untimed, times the job alone and prints the seconds; the heap, the worker arenas, the
// fonts and every cache of the child start empty as in a new session.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <unistd.h>

namespace bench {

constexpr const char* kChildFlag = "--zenta-child";

// A child job: prepares for n items untimed, runs the timed part and returns its seconds, or a
// negative number when it failed.
using ChildJob = std::function<double(int n)>;

// When argv names a child job, runs it, prints its seconds and returns the exit code; -1 when
// this is not a child.
inline int runChildIfAsked(int argc, char** argv, const std::map<std::string, ChildJob>& jobs)
{
    if (argc < 4 || std::string(argv[1]) != kChildFlag)
        return -1;
    const auto job = jobs.find(argv[2]);
    if (job == jobs.end())
        return 2;
    const double seconds = job->second(std::atoi(argv[3]));
    if (seconds < 0)
        return 1;
    std::printf("seconds %.9f\n", seconds);
    std::fflush(stdout);
    // The child's teardown is not the user's wait, and some of it (the drawing, the windows)
    // is slow: leave at once.
    std::_Exit(0);
}

// Runs the job in a fresh process of this program; its timed seconds, negative on failure.
inline double secondsInChild(const std::string& job, int n)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return -1;
    self[length] = '\0';
    const std::string command =
        "'" + std::string(self) + "' " + kChildFlag + " " + job + " " + std::to_string(n);
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return -1;
    double seconds = -1;
    char line[256];
    while (std::fgets(line, sizeof(line), child))
        std::sscanf(line, "seconds %lf", &seconds);
    return ::pclose(child) == 0 ? seconds : -1;
}

} // namespace bench
