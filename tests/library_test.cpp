// libveldran as an engine calls it: through its C interface, in the shared library that is
// installed. Its bytes and words are the programs', it takes any arguments without a crash, calls
// share nothing, and memory that runs out at any allocation gives its status and leaks nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/allocation_watch.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/kvl_damages.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"
#include "tests/support/suite_shapes.h"
#include "tests/support/test_files.h"
#include "veldran.h"

namespace {

struct ResultFree {
    void operator()(veldran_result* result) const { veldran_result_free(result); }
};
using Result = std::unique_ptr<veldran_result, ResultFree>;

Result ModToKvl(const Bytes& mod) {
    veldran_result* result = nullptr;
    const veldran_status status = veldran_mod_to_kvl(mod.data(), mod.size(), &result);
    EXPECT_EQ(status, veldran_result_status(result));
    return Result(result);
}

Result KvlToMod(const Bytes& kvl) {
    veldran_result* result = nullptr;
    const veldran_status status = veldran_kvl_to_mod(kvl.data(), kvl.size(), &result);
    EXPECT_EQ(status, veldran_result_status(result));
    return Result(result);
}

Bytes BytesOf(const Result& result) {
    std::size_t size = 0;
    const unsigned char* bytes = veldran_result_bytes(result.get(), &size);
    return bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + size);
}

std::string TextOf(const Result& result) {
    const Bytes bytes = BytesOf(result);
    return std::string(bytes.begin(), bytes.end());
}

// The lines a verbose run prints after its banner, made of the result's summary and items.
std::vector<std::string> ReportOf(const Result& result, const std::string& source,
                                  const std::string& target) {
    std::vector<std::string> lines = {source + " -> " + target + ": " +
                                      veldran_result_summary(result.get())};
    for (std::size_t i = 0; i < veldran_result_loss_count(result.get()); ++i) {
        veldran_loss_kind kind{};
        unsigned long count = 0;
        const char* text = veldran_result_loss(result.get(), i, &kind, &count);
        EXPECT_NE(kind, 0) << text;
        // A line starts with its count, but for a song length, the restart byte, the texts,
        // whose line names the title and the names apart, the signature and the order entry at
        // the song's end.
        constexpr veldran_loss_kind Worded[] = {
            VELDRAN_LOSS_LONG_SONG_LENGTH,
            VELDRAN_LOSS_RESTART_POSITION,
            VELDRAN_LOSS_RESTART_BYTE,
            VELDRAN_LOSS_TEXTS_AFTER_NUL,
            VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES,
            VELDRAN_LOSS_SIGNATURE,
            VELDRAN_LOSS_ORDER_ENTRY_AT_END,
        };
        EXPECT_TRUE(std::string(text).starts_with(std::to_string(count)) ||
                    std::find(std::begin(Worded), std::end(Worded), kind) != std::end(Worded))
            << text;
        lines.push_back("  " + std::string(text));
    }
    return lines;
}

// Modules of every shape the suites build, and one with each kind of loss veldran names.
std::vector<NamedModule> Modules() {
    std::vector<NamedModule> modules = SuiteShapes();
    ModBuilder lossy;
    lossy.SetOrders({0, 1});
    lossy.SongLength = 200;
    lossy.SetCell(0, 0, 0, {.Period = 2000, .Instrument = 1, .Effect = 8, .Parameter = 0x80});
    lossy.SetCell(0, 1, 0, {.Effect = 14, .Parameter = 0x91});
    lossy.SetCell(0, 2, 0, {.Effect = 13, .Parameter = 0x10});
    lossy.SetCell(0, 3, 1, {.Effect = 12, .Parameter = 0x80});
    lossy.SetSample(0, "s", Bytes(16, 1)).Finetune = 3;
    lossy.Samples[0].LoopStartWords = 20;
    lossy.Samples[0].LoopLengthWords = 2;
    modules.push_back({"lossy", lossy.Build()});
    return modules;
}

TEST(Library, ConvertsToTheProgramsBytesAndReportsInTheirWords) {
    for (const NamedModule& module : Modules()) {
        SCOPED_TRACE(module.Name);
        TempDir dir;
        WriteFile(dir / "SONG.MOD", module.Module);
        const RunOutput veldran = RunIn(dir.Path, {"-v", "SONG"});
        const Result kvl = ModToKvl(module.Module);
        if (veldran.Code != ConverterExit::Converted) {
            EXPECT_NE(veldran_result_status(kvl.get()), VELDRAN_OK);
            ASSERT_EQ(veldran.Lines.size(), 3u);
            EXPECT_EQ(veldran_result_message(kvl.get()), veldran.Lines[2]);
            EXPECT_EQ(BytesOf(kvl), Bytes{});
            continue;
        }
        ASSERT_EQ(veldran_result_status(kvl.get()), VELDRAN_OK)
            << veldran_result_message(kvl.get());
        EXPECT_EQ(BytesOf(kvl), ReadFile(dir / "SONG.KVL").value());
        std::vector<std::string> said(veldran.Lines.begin() + 2, veldran.Lines.end());
        const std::string warning = veldran_result_warning(kvl.get());
        if (!warning.empty()) {
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said.front(), warning);
            said.erase(said.begin());
        }
        EXPECT_EQ(ReportOf(kvl, "SONG.MOD", "SONG.KVL"), said);

        const Kvl2ModOutput kvl2mod = RunKvl2ModIn(dir.Path, {"-v", "SONG.KVL", "BACK.MOD"});
        ASSERT_EQ(kvl2mod.Code, ConverterExit::Converted);
        const Result mod = KvlToMod(BytesOf(kvl));
        ASSERT_EQ(veldran_result_status(mod.get()), VELDRAN_OK);
        EXPECT_EQ(BytesOf(mod), ReadFile(dir / "BACK.MOD").value());
        EXPECT_EQ(ReportOf(mod, "SONG.KVL", "BACK.MOD"), kvl2mod.Lines);
        EXPECT_STREQ(veldran_result_warning(mod.get()), "");
    }
}

TEST(Library, RefusesAsTheProgramsDo) {
    const Bytes sound = SoundKvlFixture();
    for (const KvlDamage& damage : KvlDamages()) {
        Bytes file = sound;
        damage.Apply(file);
        if (file.empty()) {
            continue;  // no bytes at all: a bad argument, below
        }
        const Result refused = KvlToMod(file);
        EXPECT_EQ(veldran_result_status(refused.get()), VELDRAN_NOT_A_MODULE) << damage.Label;
        EXPECT_EQ(veldran_result_message(refused.get()),
                  std::string("is not a sound KVL module: ") + damage.Reason);
        EXPECT_EQ(BytesOf(refused), Bytes{});
    }
    KvlBuilder above;
    above.SetSample(39, "too far", Bytes(4, 0x80));
    const Result held = KvlToMod(above.Build());
    EXPECT_EQ(veldran_result_status(held.get()), VELDRAN_DOES_NOT_FIT);
    EXPECT_STREQ(veldran_result_message(held.get()),
                 "cannot be held by a MOD module: slot 40 holds a sample; a MOD module has 31");

    EXPECT_STREQ(veldran_result_message(ModToKvl(Bytes(2000, 0)).get()), "Unknown module type");
    ModBuilder big;
    big.SetOrders({0, 64});
    big.SetPatternCount(65);
    const Result many = ModToKvl(big.Build());
    EXPECT_EQ(veldran_result_status(many.get()), VELDRAN_DOES_NOT_FIT);
    EXPECT_STREQ(veldran_result_message(many.get()),
                 "Too many patterns: 65 used, at most 64 fit with 4 channels.");
    EXPECT_STREQ(veldran_result_summary(many.get()), "");
    EXPECT_EQ(veldran_result_loss_count(many.get()), 0u);
}

TEST(Library, ArgumentsThatAreNotThereAreABadArgument) {
    using Call = veldran_status (*)(const void*, size_t, veldran_result**);
    const auto listing = [](const void* bytes, size_t size, veldran_result** result) {
        return veldran_kvl_listing(bytes, size, VELDRAN_LIST_ALL, result);
    };
    const Bytes some = SoundKvlFixture();
    for (const Call call : {Call(veldran_mod_to_kvl), Call(veldran_kvl_to_mod), Call(listing)}) {
        EXPECT_EQ(call(some.data(), some.size(), nullptr), VELDRAN_BAD_ARGUMENT);
        for (const auto& [bytes, size] : {std::pair<const void*, size_t>{nullptr, 0},
                                          {nullptr, some.size()},
                                          {some.data(), 0}}) {
            veldran_result* result = nullptr;
            EXPECT_EQ(call(bytes, size, &result), VELDRAN_BAD_ARGUMENT);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(veldran_result_status(result), VELDRAN_BAD_ARGUMENT);
            EXPECT_EQ(veldran_result_bytes(result, nullptr), nullptr);
            veldran_result_free(result);
        }
    }
    // A result that is not there answers every question, and freeing it is nothing.
    std::size_t size = 1;
    EXPECT_EQ(veldran_result_bytes(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(veldran_result_message(nullptr), "");
    EXPECT_STREQ(veldran_result_warning(nullptr), "");
    EXPECT_STREQ(veldran_result_summary(nullptr), "");
    EXPECT_EQ(veldran_result_loss_count(nullptr), 0u);
    veldran_loss_kind kind = VELDRAN_LOSS_TITLES_CUT;
    unsigned long count = 1;
    EXPECT_EQ(veldran_result_loss(nullptr, 0, &kind, &count), nullptr);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(veldran_result_status(nullptr), VELDRAN_NO_MEMORY);
    veldran_result_free(nullptr);
    EXPECT_STREQ(veldran_status_text(VELDRAN_DOES_NOT_FIT), "does not fit");
    EXPECT_STREQ(veldran_status_text(static_cast<veldran_status>(99)), "unknown status");
}

TEST(Library, ListsAsKvldumpDoes) {
    const Bytes kvl = SoundKvlFixture();
    TempDir dir;
    WriteFile(dir / "A.KVL", kvl);
    const std::vector<std::pair<long, std::vector<std::string>>> parts = {
        {VELDRAN_LIST_ALL, {"A.KVL"}},
        {VELDRAN_LIST_NO_PATTERNS, {"--no-patterns", "A.KVL"}},
        {1, {"--pattern", "1", "A.KVL"}},
    };
    for (const auto& [part, arguments] : parts) {
        veldran_result* raw = nullptr;
        ASSERT_EQ(veldran_kvl_listing(kvl.data(), kvl.size(), part, &raw), VELDRAN_OK);
        const Result listing(raw);
        const ProgramOutput kvldump =
            RunProgram({.Program = KvlDumpProgram, .Directory = dir.Path, .Arguments = arguments});
        ASSERT_EQ(kvldump.Code, 0) << kvldump.Errors;
        EXPECT_EQ(HostLines(TextOf(listing)), kvldump.Output) << part;
    }
    for (const long part : {2L, -3L}) {
        veldran_result* raw = nullptr;
        EXPECT_EQ(veldran_kvl_listing(kvl.data(), kvl.size(), part, &raw), VELDRAN_BAD_ARGUMENT);
        const Result refused(raw);
        EXPECT_EQ(
            veldran_result_message(refused.get()),
            "there is no pattern " + std::to_string(part) + ": the module stores patterns 0 to 1");
    }
    Bytes damaged = kvl;
    damaged.pop_back();
    veldran_result* raw = nullptr;
    EXPECT_EQ(veldran_kvl_listing(damaged.data(), damaged.size(), VELDRAN_LIST_ALL, &raw),
              VELDRAN_NOT_A_MODULE);
    const Result refused(raw);
    EXPECT_STREQ(veldran_result_message(refused.get()),
                 "is not a sound KVL module: the file has 5248 bytes where its header makes 5249");
}

// Nothing of one call stays for the next, and calls at the same time share nothing: every
// module comes out as it does alone, after any other, in any thread.
TEST(Library, CallsShareNothingInOrderOrAtTheSameTime) {
    const std::vector<NamedModule> modules = Modules();
    std::vector<Bytes> alone;
    for (const NamedModule& module : modules) {
        alone.push_back(BytesOf(ModToKvl(module.Module)));
    }
    for (std::size_t first = 0; first < modules.size(); ++first) {
        const Result before = ModToKvl(modules[first].Module);
        const std::size_t next = (first + 1) % modules.size();
        EXPECT_EQ(BytesOf(ModToKvl(modules[next].Module)), alone[next])
            << modules[first].Name << " then " << modules[next].Name;
    }
    constexpr std::size_t Threads = 4, Rounds = 3;
    std::vector<std::vector<Bytes>> seen(Threads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < Rounds; ++round) {
                for (std::size_t m = 0; m < modules.size(); ++m) {
                    const NamedModule& module = modules[(m + t) % modules.size()];
                    veldran_result* result = nullptr;
                    veldran_mod_to_kvl(module.Module.data(), module.Module.size(), &result);
                    std::size_t size = 0;
                    const unsigned char* bytes = veldran_result_bytes(result, &size);
                    seen[t].push_back(bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + size));
                    veldran_result_free(result);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < Threads; ++t) {
        for (std::size_t k = 0; k < seen[t].size(); ++k) {
            ASSERT_EQ(seen[t][k], alone[(k % modules.size() + t) % modules.size()])
                << "thread " << t << ", conversion " << k;
        }
    }
}

// Every allocation of a call, one after the other, is made to fail: the call says so with its
// status and gives back all it had, and without the failure it converts.
TEST(Library, AnAllocationThatFailsIsNoMemoryAndLeavesNothingBehind) {
#ifdef _WIN32
    GTEST_SKIP() << "a DLL's allocations go to the C++ runtime linked into it, which a program's "
                    "own operator new does not replace";
#endif
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(1, 5, 2, {.Period = 428, .Instrument = 1, .Effect = 8, .Parameter = 1});
    module.SetSample(0, "s", Bytes(64, 3));
    Bytes mod = module.Build();
    mod.resize(mod.size() - 10);  // short, so that its silence needs a block too
    const Bytes kvl = BytesOf(ModToKvl(mod));
    ASSERT_FALSE(kvl.empty());
    struct Call {
        const char* Name;
        veldran_status (*Make)(const Bytes&, veldran_result**);
        const char* Words;
    };
    const Call calls[] = {
        {"MOD to KVL",
         [](const Bytes& b, veldran_result** r) {
             return veldran_mod_to_kvl(b.data(), b.size(), r);
         },
         "Not enough memory."},
        {"KVL to MOD",
         [](const Bytes& b, veldran_result** r) {
             return veldran_kvl_to_mod(b.data(), b.size(), r);
         },
         "not enough memory to convert"},
        {"listing",
         [](const Bytes& b, veldran_result** r) {
             return veldran_kvl_listing(b.data(), b.size(), VELDRAN_LIST_ALL, r);
         },
         "not enough memory to list"},
    };
    for (const Call& call : calls) {
        const Bytes& input = call.Make == calls[0].Make ? mod : kvl;
        bool converted = false;
        std::uint64_t n = 1;
        for (; !converted && n < 1000; ++n) {
            const std::size_t live = LiveAllocations();
            veldran_result* result = nullptr;
            FailAllocation(n);
            const veldran_status status = call.Make(input, &result);
            FailAllocation(NoFailure);
            converted = status == VELDRAN_OK;
            if (!converted) {
                EXPECT_EQ(status, VELDRAN_NO_MEMORY) << call.Name << ", allocation " << n;
                EXPECT_EQ(veldran_result_bytes(result, nullptr), nullptr);
                const std::string words = veldran_result_message(result);
                EXPECT_TRUE(words.empty() || words == call.Words) << words;
                EXPECT_STREQ(veldran_result_summary(result), "");
            }
            veldran_result_free(result);
            ASSERT_EQ(LiveAllocations(), live) << call.Name << ", allocation " << n;
        }
        EXPECT_TRUE(converted) << call.Name;
        EXPECT_GT(n, 3u) << call.Name << " makes too few allocations for the test to mean much";
    }
}

TEST(Library, TellsItsVersion) {
    EXPECT_STREQ(veldran_version(), VELDRAN_PROJECT_VERSION);
    EXPECT_STREQ(VELDRAN_VERSION_STRING, VELDRAN_PROJECT_VERSION);
    EXPECT_EQ(std::to_string(VELDRAN_VERSION_MAJOR) + "." + std::to_string(VELDRAN_VERSION_MINOR),
              VELDRAN_PROJECT_VERSION);
}

}  // namespace
