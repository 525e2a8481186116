// SPDX-License-Identifier: MIT
// Times libveldran's conversions as an engine uses them, many times in one process, beside a copy
// of as many bytes into fresh memory and beside libxmp's load of the same MOD module:
//
//   time_in_process [--samples N] [--json FILE] MOD...
//
// For each module, five measures: veldran_mod_to_kvl on the MOD bytes, a memcpy of as many bytes
// as its KVL result has, veldran_kvl_to_mod on that KVL result, a memcpy of as many bytes as the
// MOD result has, and xmp_load_module_from_memory with xmp_release_module on the MOD bytes. Each
// conversion's time includes freeing its result, each copy's freeing its block. A sample of a
// measure is the mean time of one batch of calls, the batch long enough that the clock's
// resolution does not count and started by one call that is not timed; the measures take turns
// sample by sample, so that a change in the machine's load falls on all of them alike, and each
// figure is the median of its samples.
//
// Prints one line per module, tab separated, after a header line that starts with '#': the name,
// the MOD bytes, the KVL bytes, the MOD result's bytes, then the five medians in nanoseconds, in
// the order above ("-" for a module that libxmp does not load), then the system's load average
// (over the last minute) before the module was timed and after ("-" where the system does not
// say it). With --json FILE, the same
// figures and their quartiles go to FILE as JSON too, for programs that compare their own
// conversions with these; with --json -, to standard output instead of the lines. A module that
// does not convert either way is an error: exit 1.

#include <veldran.h>
#include <xmp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr int DefaultSamples = 101;
// A batch runs for at least this long: some thousand times the clock's cost and resolution.
constexpr std::chrono::microseconds BatchTime{2000};
// The batches before the samples, that fill the caches and the allocators' free lists.
constexpr int WarmupBatches = 2;

enum Measure : std::size_t {
    ModToKvl,
    CopyKvlBytes,
    KvlToMod,
    CopyModBytes,
    XmpLoad,
    MeasureCount,
};

constexpr std::array<const char*, MeasureCount> MeasureKeys = {
    "mod_to_kvl", "memcpy_kvl_bytes", "kvl_to_mod", "memcpy_mod_bytes", "libxmp_load"};

struct Module {
    std::string Name;  // the file's name without its folder and extension
    Bytes Mod;
    Bytes Kvl;        // what veldran_mod_to_kvl makes of Mod
    Bytes ModResult;  // what veldran_kvl_to_mod makes of Kvl
    bool XmpLoads = false;
};

struct Quartiles {
    double Lower = 0;
    double Median = 0;
    double Upper = 0;
};

struct Figures {
    std::array<std::optional<Quartiles>, MeasureCount> Times;  // nanoseconds per call
    std::optional<double> LoadBefore;
    std::optional<double> LoadAfter;
};

// The load average over the last minute, as the system says it in /proc/loadavg.
std::optional<double> LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    double load = 0;
    if (loadavg >> load) {
        return load;
    }
    return std::nullopt;
}

// Tells the compiler that the bytes at `pointer` are read here, so that a copy into them, which
// nothing else reads before they are freed, cannot be dropped as dead.
inline void KeepBytes(void* pointer) {
    __asm__ __volatile__("" : : "r"(pointer) : "memory");
}

bool CopyIntoFreshMemory(const Bytes& source) {
    void* target = std::malloc(source.size());
    if (target == nullptr) {
        return false;
    }
    std::memcpy(target, source.data(), source.size());
    KeepBytes(target);
    std::free(target);
    return true;
}

bool ConvertModToKvl(const Bytes& mod) {
    veldran_result* result = nullptr;
    const veldran_status status = veldran_mod_to_kvl(mod.data(), mod.size(), nullptr, &result);
    veldran_result_free(result);
    return status == VELDRAN_OK;
}

bool ConvertKvlToMod(const Bytes& kvl) {
    veldran_result* result = nullptr;
    const veldran_status status = veldran_kvl_to_mod(kvl.data(), kvl.size(), nullptr, &result);
    veldran_result_free(result);
    return status == VELDRAN_OK;
}

bool LoadWithXmp(xmp_context context, const Bytes& mod) {
    if (xmp_load_module_from_memory(context, mod.data(), static_cast<long>(mod.size())) != 0) {
        return false;
    }
    xmp_release_module(context);
    return true;
}

bool CallOnce(Measure measure, const Module& module, xmp_context context) {
    switch (measure) {
        case ModToKvl:
            return ConvertModToKvl(module.Mod);
        case CopyKvlBytes:
            return CopyIntoFreshMemory(module.Kvl);
        case KvlToMod:
            return ConvertKvlToMod(module.Kvl);
        case CopyModBytes:
            return CopyIntoFreshMemory(module.ModResult);
        case XmpLoad:
            return LoadWithXmp(context, module.Mod);
        case MeasureCount:
            break;
    }
    return false;
}

// The seconds of `calls` calls in a row; a negative value when one failed. One call first, not
// timed, so that every batch starts with the caches as the call itself leaves them, not as the
// measure before it did: libxmp's load of a large module puts out of the cache the bytes that a
// conversion reads next.
double TimeBatch(Measure measure, const Module& module, xmp_context context, long calls) {
    bool failed = !CallOnce(measure, module, context);
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) {
        failed |= !CallOnce(measure, module, context);
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return failed ? -1 : elapsed.count();
}

// How many calls make a batch of at least BatchTime; 0 when a call failed.
long CallsPerBatch(Measure measure, const Module& module, xmp_context context) {
    const double wanted = std::chrono::duration<double>(BatchTime).count();
    for (long calls = 1;; calls *= 2) {
        const double seconds = TimeBatch(measure, module, context, calls);
        if (seconds < 0) {
            return 0;
        }
        if (seconds >= wanted) {
            return calls;
        }
    }
}

Quartiles QuartilesOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double fraction) {
        const double place = fraction * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(place);
        const std::size_t above = std::min(below + 1, values.size() - 1);
        const double part = place - static_cast<double>(below);
        return values[below] * (1 - part) + values[above] * part;
    };
    return {.Lower = at(0.25), .Median = at(0.5), .Upper = at(0.75)};
}

std::optional<Figures> TimeModule(const Module& module, xmp_context context, int samples) {
    Figures figures;
    figures.LoadBefore = LoadAverage();
    std::array<long, MeasureCount> calls{};
    std::array<std::vector<double>, MeasureCount> times;
    for (std::size_t m = 0; m < MeasureCount; ++m) {
        const auto measure = static_cast<Measure>(m);
        if (measure == XmpLoad && !module.XmpLoads) {
            continue;
        }
        calls[m] = CallsPerBatch(measure, module, context);
        if (calls[m] == 0) {
            std::fprintf(stderr, "time_in_process: %s failed on %s\n", MeasureKeys[m],
                         module.Name.c_str());
            return std::nullopt;
        }
    }
    for (int sample = -WarmupBatches; sample < samples; ++sample) {
        for (std::size_t m = 0; m < MeasureCount; ++m) {
            if (calls[m] == 0) {
                continue;
            }
            const double seconds = TimeBatch(static_cast<Measure>(m), module, context, calls[m]);
            if (seconds < 0) {
                std::fprintf(stderr, "time_in_process: %s failed on %s\n", MeasureKeys[m],
                             module.Name.c_str());
                return std::nullopt;
            }
            if (sample >= 0) {
                times[m].push_back(seconds * 1e9 / static_cast<double>(calls[m]));
            }
        }
    }
    for (std::size_t m = 0; m < MeasureCount; ++m) {
        if (!times[m].empty()) {
            figures.Times[m] = QuartilesOf(times[m]);
        }
    }
    figures.LoadAfter = LoadAverage();
    return figures;
}

std::optional<Bytes> ReadWhole(const std::string& name) {
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (size < 0) {
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!file) {
        return std::nullopt;
    }
    return bytes;
}

// What a conversion makes of `bytes`, when it converts.
template <typename Conversion>
std::optional<Bytes> Converted(Conversion conversion, const Bytes& bytes) {
    veldran_result* result = nullptr;
    std::optional<Bytes> made;
    if (conversion(bytes.data(), bytes.size(), nullptr, &result) == VELDRAN_OK) {
        std::size_t size = 0;
        const unsigned char* data = veldran_result_bytes(result, &size);
        made.emplace(data, data + size);
    }
    veldran_result_free(result);
    return made;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<Module> Prepare(const std::string& path, xmp_context context) {
    Module module;
    module.Name = NameOf(path);
    std::optional<Bytes> mod = ReadWhole(path);
    if (!mod || mod->empty()) {
        std::fprintf(stderr, "time_in_process: cannot read %s\n", path.c_str());
        return std::nullopt;
    }
    module.Mod = std::move(*mod);
    std::optional<Bytes> kvl = Converted(veldran_mod_to_kvl, module.Mod);
    std::optional<Bytes> back;
    if (kvl) {
        back = Converted(veldran_kvl_to_mod, *kvl);
    }
    if (!back) {
        std::fprintf(stderr, "time_in_process: %s does not convert both ways\n", path.c_str());
        return std::nullopt;
    }
    module.Kvl = std::move(*kvl);
    module.ModResult = std::move(*back);
    module.XmpLoads = LoadWithXmp(context, module.Mod);
    return module;
}

// A text as a JSON string.
std::string JsonText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < ' ') {
            std::array<char, sizeof "\\u0000"> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(c));
            quoted += escape.data();
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The machine's processor, as /proc/cpuinfo names it; "" where there is no such file.
std::string ProcessorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    constexpr std::string_view Key = "model name";
    for (std::string line; std::getline(cpuinfo, line);) {
        const std::size_t colon = line.find(':');
        if (line.starts_with(Key) && colon != std::string::npos) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

void PrintLines(std::FILE* out, const std::vector<Module>& modules,
                const std::vector<Figures>& figures) {
    std::fprintf(out, "# name\tmod_bytes\tkvl_bytes\tmod_result_bytes");
    for (const char* key : MeasureKeys) {
        std::fprintf(out, "\t%s_ns", key);
    }
    std::fprintf(out, "\tload_before\tload_after\n");
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& module = modules[i];
        std::fprintf(out, "%s\t%zu\t%zu\t%zu", module.Name.c_str(), module.Mod.size(),
                     module.Kvl.size(), module.ModResult.size());
        for (const std::optional<Quartiles>& time : figures[i].Times) {
            if (time) {
                std::fprintf(out, "\t%.1f", time->Median);
            } else {
                std::fprintf(out, "\t-");
            }
        }
        for (const std::optional<double>& load : {figures[i].LoadBefore, figures[i].LoadAfter}) {
            if (load) {
                std::fprintf(out, "\t%.2f", *load);
            } else {
                std::fprintf(out, "\t-");
            }
        }
        std::fprintf(out, "\n");
    }
}

void PrintJson(std::FILE* out, const std::vector<Module>& modules,
               const std::vector<Figures>& figures, int samples) {
    std::fprintf(out, "{\n  \"veldran_version\": %s,\n  \"libxmp_version\": %s,\n",
                 JsonText(veldran_version()).c_str(), JsonText(xmp_version).c_str());
    std::fprintf(out, "  \"cpu\": %s,\n  \"cores\": %u,\n", JsonText(ProcessorName()).c_str(),
                 std::thread::hardware_concurrency());
    std::fprintf(out, "  \"samples\": %d,\n  \"unit\": \"nanoseconds per call\",\n", samples);
    std::fprintf(out, "  \"modules\": [");
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& module = modules[i];
        std::fprintf(out, "%s\n    {\"name\": %s, \"mod_bytes\": %zu, \"kvl_bytes\": %zu,",
                     i == 0 ? "" : ",", JsonText(module.Name).c_str(), module.Mod.size(),
                     module.Kvl.size());
        std::fprintf(out, " \"mod_result_bytes\": %zu", module.ModResult.size());
        for (std::size_t m = 0; m < MeasureCount; ++m) {
            const std::optional<Quartiles>& time = figures[i].Times[m];
            if (time) {
                std::fprintf(out,
                             ",\n     \"%s\": {\"median\": %.1f, \"lower_quartile\": %.1f, "
                             "\"upper_quartile\": %.1f}",
                             MeasureKeys[m], time->Median, time->Lower, time->Upper);
            } else {
                std::fprintf(out, ",\n     \"%s\": null", MeasureKeys[m]);
            }
        }
        const auto json_load = [out](const char* key, const std::optional<double>& load) {
            if (load) {
                std::fprintf(out, ",\n     \"%s\": %.2f", key, *load);
            } else {
                std::fprintf(out, ",\n     \"%s\": null", key);
            }
        };
        json_load("load_before", figures[i].LoadBefore);
        json_load("load_after", figures[i].LoadAfter);
        std::fprintf(out, "}");
    }
    std::fprintf(out, "\n  ]\n}\n");
}

int Usage() {
    std::fprintf(stderr, "usage: time_in_process [--samples N] [--json FILE] MOD...\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = DefaultSamples;
    const char* json = nullptr;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--samples" && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
        } else if (argument == "--json" && i + 1 < argc) {
            json = argv[++i];
        } else if (argument.starts_with("--")) {
            return Usage();
        } else {
            paths.emplace_back(argument);
        }
    }
    if (samples <= 0 || paths.empty()) {
        return Usage();
    }

    xmp_context context = xmp_create_context();
    if (context == nullptr) {
        std::fprintf(stderr, "time_in_process: no libxmp context\n");
        return 1;
    }
    std::vector<Module> modules;
    std::vector<Figures> figures;
    for (const std::string& path : paths) {
        std::optional<Module> module = Prepare(path, context);
        std::optional<Figures> timed;
        if (module) {
            timed = TimeModule(*module, context, samples);
        }
        if (!timed) {
            xmp_free_context(context);
            return 1;
        }
        modules.push_back(std::move(*module));
        figures.push_back(*timed);
    }
    xmp_free_context(context);

    const bool json_to_stdout = json != nullptr && std::string_view(json) == "-";
    if (!json_to_stdout) {
        PrintLines(stdout, modules, figures);
    }
    if (json != nullptr) {
        std::FILE* out = json_to_stdout ? stdout : std::fopen(json, "w");
        if (out != nullptr) {
            PrintJson(out, modules, figures, samples);
        }
        const bool written = out != nullptr && std::fflush(out) == 0 && !std::ferror(out) &&
                             (json_to_stdout || std::fclose(out) == 0);
        if (!written) {
            std::fprintf(stderr, "time_in_process: cannot write %s\n", json);
            return 1;
        }
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
