// SPDX-License-Identifier: MIT
// Times libveldran's conversions in many threads of one process at once, as an engine that loads
// its modules in parallel calls them, against the same in one thread:
//
//   time_threads [--threads N] [--seconds S] MOD...
//
// Every thread converts the whole set in turn, each module both ways (veldran_mod_to_kvl on the
// MOD bytes, veldran_kvl_to_mod on its KVL result, with the default options, as an engine calls
// them), for S seconds (default 1), after a pass that
// is not counted. A figure is the passes over the set that all the threads together made per
// second. Beside it, the same for a pass that only copies what the conversions make (a memcpy of
// each result's bytes into fresh memory): how far the machine itself lets such work grow with
// its threads, its memory's bandwidth shared by all of them. The counts of threads measured are
// 1, 2, 4, 8, ... up to N (default 15, or the machine's cores where it has fewer), N itself last;
// each count is measured five times, the counts and the two kinds of pass taking turns, and its
// figure is the best of them: on a machine that others share, the run that they disturbed least,
// for one thread as for fifteen.
//
// Prints one line per count of threads, tab separated, after a header line that starts with '#':
// the threads, the conversions' passes per second and that against one thread, then the copies'
// the same. A module that does not convert either way is an error: exit 1.

#include <veldran.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr unsigned DefaultThreads = 15;
constexpr double DefaultSeconds = 1;
constexpr int Repeats = 5;

struct Module {
    Bytes Mod;
    Bytes Kvl;
};

enum class Pass : std::uint8_t {
    Convert,  // each module both ways through the library
    Copy,     // as many bytes as those conversions make, copied into fresh memory
};

std::optional<Bytes> ReadWhole(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return file.bad() ? std::nullopt : std::optional<Bytes>(std::move(bytes));
}

// One pass over the set, both ways; false when a conversion failed.
bool ConvertAll(const std::vector<Module>& modules) {
    bool converted = true;
    for (const Module& module : modules) {
        veldran_result* result = nullptr;
        converted &= veldran_mod_to_kvl(module.Mod.data(), module.Mod.size(), nullptr, &result) ==
                     VELDRAN_OK;
        veldran_result_free(result);
        result = nullptr;
        converted &= veldran_kvl_to_mod(module.Kvl.data(), module.Kvl.size(), nullptr, &result) ==
                     VELDRAN_OK;
        veldran_result_free(result);
    }
    return converted;
}

// Tells the compiler that the bytes at `pointer` are read here, so that a copy into them cannot
// be dropped as dead.
inline void KeepBytes(void* pointer) {
    __asm__ __volatile__("" : : "r"(pointer) : "memory");
}

// One pass of copies: a KVL module's bytes from each MOD module's, and back; false when memory
// cannot be had.
bool CopyAll(const std::vector<Module>& modules) {
    for (const Module& module : modules) {
        for (const Bytes* bytes : {&module.Kvl, &module.Mod}) {
            void* target = std::malloc(bytes->size());
            if (target == nullptr) {
                return false;
            }
            std::memcpy(target, bytes->data(), bytes->size());
            KeepBytes(target);
            std::free(target);
        }
    }
    return true;
}

bool PassOnce(Pass pass, const std::vector<Module>& modules) {
    return pass == Pass::Convert ? ConvertAll(modules) : CopyAll(modules);
}

// The passes per second that `threads` threads make together; a negative value when a conversion
// failed. The threads start together and count only the passes they end within the time.
double PassesPerSecond(Pass pass, const std::vector<Module>& modules, unsigned threads,
                       double seconds) {
    std::atomic<unsigned> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::atomic<long> passes{0};
    Clock::time_point start;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            if (!PassOnce(pass, modules)) {
                failed = true;
            }
            ++ready;
            while (!go.load()) {
                std::this_thread::yield();
            }
            const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(seconds));
            long mine = 0;
            while (Clock::now() < end) {
                if (!PassOnce(pass, modules)) {
                    failed = true;
                }
                mine += Clock::now() <= end ? 1 : 0;
            }
            passes += mine;
        });
    }
    while (ready.load() < threads) {
        std::this_thread::yield();
    }
    start = Clock::now();
    go = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    return failed ? -1 : static_cast<double>(passes.load()) / seconds;
}

double Best(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

int Usage() {
    std::fprintf(stderr, "usage: time_threads [--threads N] [--seconds S] MOD...\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned most = std::min(DefaultThreads, cores);
    double seconds = DefaultSeconds;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--threads" && i + 1 < argc) {
            most = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (argument == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (argument.starts_with("--")) {
            return Usage();
        } else {
            paths.emplace_back(argument);
        }
    }
    if (most == 0 || seconds <= 0 || paths.empty()) {
        return Usage();
    }

    std::vector<Module> modules;
    for (const std::string& path : paths) {
        std::optional<Bytes> mod = ReadWhole(path);
        veldran_result* result = nullptr;
        if (!mod || veldran_mod_to_kvl(mod->data(), mod->size(), nullptr, &result) != VELDRAN_OK) {
            std::fprintf(stderr, "time_threads: %s does not convert\n", path.c_str());
            veldran_result_free(result);
            return 1;
        }
        std::size_t size = 0;
        const unsigned char* kvl = veldran_result_bytes(result, &size);
        modules.push_back({std::move(*mod), Bytes(kvl, kvl + size)});
        veldran_result_free(result);
    }

    std::vector<unsigned> counts;
    for (unsigned threads = 1; threads < most; threads *= 2) {
        counts.push_back(threads);
    }
    counts.push_back(most);
    constexpr Pass Passes[] = {Pass::Convert, Pass::Copy};
    std::vector<std::vector<double>> rates[std::size(Passes)];
    for (auto& of_pass : rates) {
        of_pass.resize(counts.size());
    }
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        for (std::size_t c = 0; c < counts.size(); ++c) {
            for (std::size_t p = 0; p < std::size(Passes); ++p) {
                const double rate = PassesPerSecond(Passes[p], modules, counts[c], seconds);
                if (rate < 0) {
                    std::fprintf(stderr, "time_threads: a conversion or a copy failed\n");
                    return 1;
                }
                rates[p][c].push_back(rate);
            }
        }
    }
    std::printf("# threads\tconversion_passes_per_second\tagainst_one_thread");
    std::printf("\tcopy_passes_per_second\tagainst_one_thread\n");
    for (std::size_t c = 0; c < counts.size(); ++c) {
        std::printf("%u", counts[c]);
        for (const auto& of_pass : rates) {
            const double one = Best(of_pass.front());
            const double rate = Best(of_pass[c]);
            std::printf("\t%.1f\t%.2f", rate, one > 0 ? rate / one : 0.0);
        }
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
