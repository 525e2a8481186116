// SPDX-License-Identifier: MIT
// Times programs the way the benchmark compares them: one process per run, and the programs
// taking turns run by run, so that a change in the machine's load falls on all of them alike.
//
//   time_runs RUNS PROGRAM ARGUMENT... [::: PROGRAM ARGUMENT...]...
//
// Prints the median wall time of each program's runs in milliseconds, one line per program in
// the order given. Each program runs a few times untimed first. Its output goes to /dev/null;
// a run that does not exit 0 stops the measurement.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr std::string_view Separator = ":::";
constexpr int WarmupRuns = 10;

using Command = std::vector<char*>;  // null-terminated, as posix_spawnp takes it

// Runs the command once; the wall time in milliseconds, or a negative value when it failed.
double TimeOneRun(const Command& command, const posix_spawn_file_actions_t& quiet) {
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, command[0], &quiet, nullptr, command.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 2 ? std::atoi(argv[1]) : 0;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: time_runs RUNS PROGRAM ARGUMENT... [::: PROGRAM ...]...\n");
        return 1;
    }
    std::vector<Command> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (argv[i] == Separator) {
            commands.emplace_back();
        } else {
            commands.back().push_back(argv[i]);
        }
    }
    for (Command& command : commands) {
        if (command.empty()) {
            std::fprintf(stderr, "time_runs: an empty command\n");
            return 1;
        }
        command.push_back(nullptr);
    }

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::vector<double>> times(commands.size());
    for (int run = -WarmupRuns; run < runs; ++run) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const double milliseconds = TimeOneRun(commands[c], quiet);
            if (milliseconds < 0) {
                std::fprintf(stderr, "time_runs: %s did not run to success\n", commands[c][0]);
                return 1;
            }
            if (run >= 0) {
                times[c].push_back(milliseconds);
            }
        }
    }
    for (const auto& command_times : times) {
        std::printf("%.4f\n", Median(command_times));
    }
    return 0;
}
