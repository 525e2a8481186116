// SPDX-License-Identifier: MIT
// libveldran as an engine calls it: through its C interface, in the shared library that is
// installed. Its bytes and reports are the programs', its refusals are worded for its caller, it
// takes any arguments without a crash, calls share nothing, and memory that runs out at any
// allocation gives its status and leaks nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

// Feeds modules built in memory to the library's C calls and holds the answers against what the
// command-line programs write and print for the same bytes, or against fixed words and numbers.
// The conversion helpers wrap each `veldran_result` in a `Result`, whose deleter gives it back
// through the library's own free call, and the reading helpers copy its bytes out, so that the
// copies outlive it. Where a test calls the interface directly it holds a raw pointer and must
// free it or wrap it itself. The tests that count blocks and allocations take the count before the
// call and compare after the thread that made the call has ended.
struct ResultFree {
    void operator()(veldran_result* result) const { veldran_result_free(result); }
};
using Result = std::unique_ptr<veldran_result, ResultFree>;

// The first field tells the library how large a structure its caller was built with; a size below
// that of `veldran_options` is refused. Being the default of both helpers, these options make a
// test see the losses unless it passes others.
constexpr veldran_options WithLosses = {sizeof(veldran_options), VELDRAN_WANT_LOSSES};

// `result` starts as null because a call that runs out of memory may have no result to give.
// `veldran_result_status` answers VELDRAN_NO_MEMORY for null, so the returned status and the
// result's status must agree in that case too.
Result ModToKvl(const Bytes& mod, const veldran_options* options = &WithLosses) {
    veldran_result* result = nullptr;
    const veldran_status status = veldran_mod_to_kvl(mod.data(), mod.size(), options, &result);
    EXPECT_EQ(status, veldran_result_status(result));
    return Result(result);
}

// The same contract the other way. An empty `kvl` may have a null `data()`, which the library
// reports as a bad argument and not as an unsound module, so callers keep empty input apart.
Result KvlToMod(const Bytes& kvl, const veldran_options* options = &WithLosses) {
    veldran_result* result = nullptr;
    const veldran_status status = veldran_kvl_to_mod(kvl.data(), kvl.size(), options, &result);
    EXPECT_EQ(status, veldran_result_status(result));
    return Result(result);
}

// A null pointer becomes empty bytes, which is how a refusal looks here, and also a conversion
// into the caller's memory, whose result holds no bytes of its own. The copy stays valid after the
// result is freed.
Bytes BytesOf(const Result& result) {
    std::size_t size = 0;
    const unsigned char* bytes = veldran_result_bytes(result.get(), &size);
    return bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + size);
}

// The length comes from the size the library gives, not from a search for a NUL.
std::string TextOf(const Result& result) {
    const Bytes bytes = BytesOf(result);
    return std::string(bytes.begin(), bytes.end());
}

// The lines a verbose run prints after its banner, made of the result's summary and items.
std::vector<std::string> ReportOf(const Result& result, const std::string& source,
                                  const std::string& target) {
    // The first line is built as "SONG.MOD -> SONG.KVL: " and the summary. The library knows no
    // file names, so the caller supplies both.
    std::vector<std::string> lines = {source + " -> " + target + ": " +
                                      veldran_result_summary(result.get())};
    // Losses are numbered from 0. A result without losses gives the first line alone.
    for (std::uint32_t i = 0; i < veldran_result_loss_count(result.get()); ++i) {
        // Both start at zero, so a call that left `kind` unset would fail the check below: zero is
        // no kind of loss, and is what a missing result answers.
        veldran_loss_kind kind{};
        std::uint32_t count = 0;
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
        // The count is given twice, as a number and at the head of the text, and the two have to
        // agree: a count of 3 needs a text that begins with "3". The kinds in `Worded` are let
        // off, as their texts need not begin with a number.
        EXPECT_TRUE(std::string(text).starts_with(std::to_string(count)) ||
                    std::find(std::begin(Worded), std::end(Worded), kind) != std::end(Worded))
            << text;
        // The two spaces are the indent the programs print before each loss; the library's text
        // comes without it.
        lines.push_back("  " + std::string(text));
    }
    return lines;
}

// Modules of every shape the suites build, and one with each kind of loss veldran names.
std::vector<NamedModule> Modules() {
    // The order of the list matters to its users: the module with losses is added last and is
    // fetched with `back()`, while the song model test takes `front()` and needs that one to
    // convert.
    std::vector<NamedModule> modules = SuiteShapes();
    ModBuilder lossy;
    lossy.SetOrders({0, 1});
    // A song length of 200 is more than the 128 positions a MOD order list has room for.
    lossy.SongLength = 200;
    lossy.SetCell(0, 0, 0, {.Period = 2000, .Instrument = 1, .Effect = 8, .Parameter = 0x80});
    lossy.SetCell(0, 1, 0, {.Effect = 14, .Parameter = 0x91});
    lossy.SetCell(0, 2, 0, {.Effect = 13, .Parameter = 0x10});
    lossy.SetCell(0, 3, 1, {.Effect = 12, .Parameter = 0x80});
    lossy.SetSample(0, "s", Bytes(16, 1)).Finetune = 3;
    // The loop lies wholly outside the sample: 16 bytes are 8 words, and the loop starts at word
    // 20, which is byte 40.
    lossy.Samples[0].LoopStartWords = 20;
    lossy.Samples[0].LoopLengthWords = 2;
    modules.push_back({"lossy", lossy.Build()});
    return modules;
}

// Each module goes through the program and the library side by side, first to KVL and then back to
// MOD, and bytes, report lines and warnings must match at both steps. A module the program refuses
// has to be refused by the library too, so refusals are compared and not skipped.
TEST(Library, ConvertsToTheProgramsBytesAndReportsInTheirLines) {
    for (const NamedModule& module : Modules()) {
        SCOPED_TRACE(module.Name);
        TempDir dir;
        WriteFile(dir / "SONG.MOD", module.Module);
        // The name is given without its extension; the program reads SONG.MOD and writes SONG.KVL
        // beside it.
        const RunOutput veldran = RunIn(dir.Path, {"-v", "SONG"});
        const Result kvl = ModToKvl(module.Module);
        // A refusal must carry a message and neither bytes nor song facts. There is then no KVL
        // module to take back to MOD, so the loop goes on to the next one.
        if (veldran.Code != ConverterExit::Converted) {
            EXPECT_NE(veldran_result_status(kvl.get()), VELDRAN_OK);
            EXPECT_STRNE(veldran_result_message(kvl.get()), "");
            EXPECT_EQ(BytesOf(kvl), Bytes{});
            EXPECT_EQ(veldran_result_song(kvl.get()), nullptr);
            continue;
        }
        ASSERT_EQ(veldran_result_status(kvl.get()), VELDRAN_OK)
            << veldran_result_message(kvl.get());
        EXPECT_EQ(BytesOf(kvl), ReadFile(dir / "SONG.KVL").value());
        // The first two lines are the banner, which the library has no counterpart for.
        std::vector<std::string> said(veldran.Lines.begin() + 2, veldran.Lines.end());
        // The program prints its warning ahead of the report, while the library keeps it apart
        // from summary and losses. It is checked for presence and then taken out, or every later
        // line would be compared with its neighbour.
        const bool truncated = !said.empty() && said.front().starts_with("Warning: ");
        EXPECT_EQ(*veldran_result_warning(kvl.get()) != '\0', truncated);
        if (truncated) {
            said.erase(said.begin());
        }
        EXPECT_EQ(ReportOf(kvl, "SONG.MOD", "SONG.KVL"), said);

        // This reads the SONG.KVL that the program wrote, which was just found equal to the
        // library's bytes, so both sides of the way back start from the same input. Its lines are
        // compared whole, with no banner to skip.
        const Kvl2ModOutput kvl2mod = RunKvl2ModIn(dir.Path, {"-v", "SONG.KVL", "BACK.MOD"});
        ASSERT_EQ(kvl2mod.Code, ConverterExit::Converted);
        const Result mod = KvlToMod(BytesOf(kvl));
        ASSERT_EQ(veldran_result_status(mod.get()), VELDRAN_OK);
        EXPECT_EQ(BytesOf(mod), ReadFile(dir / "BACK.MOD").value());
        EXPECT_EQ(ReportOf(mod, "SONG.KVL", "BACK.MOD"), kvl2mod.Lines);
        // The library's warning is an empty string when there is nothing to warn of, not null.
        EXPECT_STREQ(veldran_result_warning(mod.get()), "");
    }
}

// A refusal says what the bytes are not and what was found, without a program's or a file's
// words: a KVL reader's reason as kvl2mod gives it, the numbers as veldran gives them.
TEST(Library, RefusesInWordsForItsCaller) {
    const Bytes sound = SoundKvlFixture();
    for (const KvlDamage& damage : KvlDamages()) {
        // Each damage works on a fresh copy, since `Apply` changes the bytes in place and damages
        // must not add up.
        Bytes file = sound;
        damage.Apply(file);
        if (file.empty()) {
            continue;  // no bytes at all: a bad argument, below
        }
        const Result refused = KvlToMod(file);
        EXPECT_EQ(veldran_result_status(refused.get()), VELDRAN_NOT_A_MODULE) << damage.Label;
        EXPECT_EQ(veldran_result_message(refused.get()),
                  std::string("not a sound KVL module: ") + damage.Reason);
        EXPECT_EQ(BytesOf(refused), Bytes{});
    }
    // The builder counts slots from 0 and the message from 1, so index 39 is reported as slot 40.
    // The KVL module itself is sound, which makes this a song that does not fit and not a file
    // that is no module.
    KvlBuilder above;
    above.SetSample(39, "too far", Bytes(4, 0x80));
    const Result held = KvlToMod(above.Build());
    EXPECT_EQ(veldran_result_status(held.get()), VELDRAN_DOES_NOT_FIT);
    EXPECT_STREQ(veldran_result_message(held.get()),
                 "a MOD module cannot hold the song: slot 40 holds a sample; a MOD module has 31");

    // 2000 zero bytes reach past the signature at bytes 1080 to 1083, so the refusal is about the
    // signature and not about a file too short to have one.
    EXPECT_STREQ(veldran_result_message(ModToKvl(Bytes(2000, 0)).get()),
                 "not a MOD module: no known signature (M.K., FLT4, 6CHN, 8CHN) at byte 1080");
    // The order list names only patterns 0 and 64, yet 65 count as used: the highest number named,
    // plus one.
    ModBuilder big;
    big.SetOrders({0, 64});
    big.SetPatternCount(65);
    const Result many = ModToKvl(big.Build());
    EXPECT_EQ(veldran_result_status(many.get()), VELDRAN_DOES_NOT_FIT);
    EXPECT_STREQ(veldran_result_message(many.get()),
                 "too many patterns for a KVL module: 65 used, at most 64 fit with 4 channels");
    // A refusal has an empty summary and no losses, even though the options asked for losses.
    EXPECT_STREQ(veldran_result_summary(many.get()), "");
    EXPECT_EQ(veldran_result_loss_count(many.get()), 0u);

    // Sample data ends a MOD file, so cutting 10 bytes leaves 54 of the sample's 64. That is
    // converted with a warning and is no refusal; the same module uncut must give no warning.
    ModBuilder cut;
    cut.SetSample(0, "s", Bytes(64, 3));
    Bytes short_mod = cut.Build();
    short_mod.resize(short_mod.size() - 10);
    EXPECT_STREQ(veldran_result_warning(ModToKvl(short_mod).get()),
                 "the MOD module ends before its header says it does: its missing cells are "
                 "taken as empty and its missing sample bytes as silence");
    EXPECT_STREQ(veldran_result_warning(ModToKvl(cut.Build()).get()), "");
}

// Each argument that cannot be taken is named, with why, and the call makes nothing else.
TEST(Library, AnArgumentThatCannotBeTakenIsABadArgumentThatSaysWhich) {
    using Call = veldran_status (*)(const void*, size_t, const veldran_options*, veldran_result**);
    // The listing call takes a part where the others take options. This wrapper drops the options
    // so that all four calls fit the one `Call` type; having no capture, it converts to a plain
    // function pointer.
    const auto listing = [](const void* bytes, size_t size, const veldran_options*,
                            veldran_result** result) {
        return veldran_kvl_listing(bytes, size, VELDRAN_LIST_ALL, result);
    };
    // The target is real and its capacity is right, so that the argument refused is the one under
    // test and never the target.
    const auto into = [](const void* bytes, size_t size, const veldran_options* options,
                         veldran_result** result) {
        unsigned char target[16];
        return veldran_kvl_to_mod_into(bytes, size, options, target, sizeof target, result);
    };
    const Bytes some = SoundKvlFixture();
    // Stands for the structure of a caller built against a longer version. `First` comes first, so
    // a pointer to it is also the start of the whole, and a `size` of `sizeof(Options)` tells the
    // library that `Later` may be read.
    struct Options {
        veldran_options First;
        std::uint32_t Later;  // a field of a later version
    };
    // One byte less than the structure has: 7 where 8 are needed, as the message in the table
    // says.
    const Options small{{sizeof(veldran_options) - 1, 0}, 0};
    const Options unknown_bit{{sizeof(veldran_options), 2}, 0};
    // The larger size alone is no reason to refuse. The 7 in `Later` is: a field the library does
    // not know has to be zero.
    const Options later_field{{sizeof(Options), 0}, 7};
    struct Case {
        const void* Bytes;
        size_t Size;
        const veldran_options* Options;
        const char* Why;
    };
    // The first row has two faults, null bytes and a size of 0, and fixes which is named: the
    // pointer is judged before the size.
    const Case cases[] = {
        {nullptr, 0, nullptr, "bytes is NULL"},
        {nullptr, some.size(), nullptr, "bytes is NULL"},
        {some.data(), 0, nullptr, "size is 0"},
        {some.data(), some.size(), &small.First,
         "options->size is 7, less than the 8 bytes of veldran_options"},
        {some.data(), some.size(), &unknown_bit.First,
         "options->wants has a bit that this version of the library (" VELDRAN_VERSION_STRING
         ") does not know"},
        {some.data(), some.size(), &later_field.First,
         "options sets a field that this version of the library (" VELDRAN_VERSION_STRING
         ") does not know"},
    };
    for (const Call call :
         {Call(veldran_mod_to_kvl), Call(veldran_kvl_to_mod), Call(into), Call(listing)}) {
        // With no place to put a result, the returned status is all the caller gets.
        EXPECT_EQ(call(some.data(), some.size(), nullptr, nullptr), VELDRAN_BAD_ARGUMENT);
        for (const Case& c : cases) {
            if (call == Call(listing) && c.Options != nullptr) {
                continue;  // a listing takes no options
            }
            veldran_result* result = nullptr;
            EXPECT_EQ(call(c.Bytes, c.Size, c.Options, &result), VELDRAN_BAD_ARGUMENT);
            // A refused argument still makes a result, since the message has to live somewhere;
            // the caller must free it as it would any other.
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(veldran_result_status(result), VELDRAN_BAD_ARGUMENT);
            EXPECT_STREQ(veldran_result_message(result), c.Why);
            // The size pointer may be null when the caller does not want the size.
            EXPECT_EQ(veldran_result_bytes(result, nullptr), nullptr);
            EXPECT_EQ(veldran_result_song(result), nullptr);
            veldran_result_free(result);
        }
    }
    // Options of a later version that set nothing this one does not know are taken.
    const Options later_unset{{sizeof(Options), VELDRAN_WANT_LOSSES}, 0};
    // Same larger size as the refused case, but with `Later` at zero, so a newer caller that uses
    // nothing new still converts.
    EXPECT_EQ(veldran_result_status(KvlToMod(some, &later_unset.First).get()), VELDRAN_OK);
    veldran_result* result = nullptr;
    // A null target is allowed only with a capacity of 0, which is how a caller asks for the size.
    // With a capacity of 4 the two arguments contradict each other.
    EXPECT_EQ(veldran_kvl_to_mod_into(some.data(), some.size(), nullptr, nullptr, 4, &result),
              VELDRAN_BAD_ARGUMENT);
    EXPECT_STREQ(veldran_result_message(result), "target is NULL, but capacity is 4");
    veldran_result_free(result);

    // A result that is not there answers every question, and freeing it is nothing.
    std::size_t size = 1;
    // `size` was set to 1 beforehand, so finding 0 proves that the call wrote it and did not just
    // return null.
    EXPECT_EQ(veldran_result_bytes(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(veldran_result_message(nullptr), "");
    EXPECT_STREQ(veldran_result_warning(nullptr), "");
    EXPECT_STREQ(veldran_result_summary(nullptr), "");
    EXPECT_EQ(veldran_result_song(nullptr), nullptr);
    EXPECT_EQ(veldran_result_loss_count(nullptr), 0u);
    // Both start at values other than zero for the same reason: the call has to clear them even
    // when there is no loss to give.
    veldran_loss_kind kind = VELDRAN_LOSS_TITLES_CUT;
    std::uint32_t count = 1;
    EXPECT_EQ(veldran_result_loss(nullptr, 0, &kind, &count), nullptr);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(count, 0u);
    // A null result reads as memory that ran out, because that is when a call has none to hand
    // over. A caller can thus ask the result for its status without testing the pointer.
    EXPECT_EQ(veldran_result_status(nullptr), VELDRAN_NO_MEMORY);
    veldran_result_free(nullptr);
}

// Every status has its words, and a number that is none has words too, never a crash.
TEST(Library, EveryStatusHasWordsAndANumberThatIsNoneHasTheirs) {
    // The numbers are held as `int` because the last rows are no status at all. The two ends of
    // the range are among them, so a lookup that used the number as an index without checking both
    // bounds would be caught.
    const std::pair<int, const char*> statuses[] = {
        {VELDRAN_OK, "converted"},
        {VELDRAN_BAD_ARGUMENT, "bad argument"},
        {VELDRAN_NOT_A_MODULE, "not a module"},
        {VELDRAN_DOES_NOT_FIT, "does not fit"},
        {VELDRAN_NO_MEMORY, "not enough memory"},
        {VELDRAN_TARGET_TOO_SMALL, "target too small"},
        {VELDRAN_INTERNAL_FAULT, "internal fault"},
        {7, "unknown status"},
        {-1, "unknown status"},
        {INT_MAX, "unknown status"},
        {INT_MIN, "unknown status"},
    };
    for (const auto& [status, words] : statuses) {
        EXPECT_STREQ(veldran_status_text(status), words) << status;
    }
}

// Without VELDRAN_WANT_LOSSES a conversion counts no loss; with it, the song's losses.
TEST(Library, TheLossesAreCountedOnlyWhenAskedFor) {
    // The module with losses is the last one `Modules` adds.
    const Bytes lossy = Modules().back().Module;
    const veldran_options none = VELDRAN_OPTIONS_INIT;
    // Null options and the initial ones must behave alike. The cast gives both entries of the list
    // one type, without which the loop would not compile.
    for (const veldran_options* options : {static_cast<const veldran_options*>(nullptr), &none}) {
        const Result kvl = ModToKvl(lossy, options);
        ASSERT_EQ(veldran_result_status(kvl.get()), VELDRAN_OK);
        EXPECT_EQ(veldran_result_loss_count(kvl.get()), 0u);
        // The right side is converted with losses counted: asking for them may change the report
        // but never the bytes.
        EXPECT_EQ(BytesOf(kvl), BytesOf(ModToKvl(lossy)));
        EXPECT_STRNE(veldran_result_summary(kvl.get()), "");
    }
    EXPECT_GE(veldran_result_loss_count(ModToKvl(lossy).get()), 5u);
}

// The song's facts both ways, counted from the builder's module: its channels, the patterns its
// order list names and those stored, the samples with a body, its positions, its size and its
// title up to the NUL, as the 20 bytes of the field show it.
TEST(Library, GivesTheSongsFacts) {
    ModBuilder six(6);
    // The length 9 is given outright, 3 letters, the NUL and 5 more, because a plain string
    // literal would end at the NUL and lose the part the test is about.
    six.Title = std::string("six\0after", 9);
    // Six positions that name three different patterns, so the song length and the pattern count
    // cannot be mistaken for each other.
    six.SetOrders({0, 1, 1, 0, 1, 2});
    six.SetCell(1, 0, 5, {.Period = 428, .Instrument = 1});
    six.SetPatternCount(3);  // pattern 2 is empty: not stored
    six.SetSample(0, "s", Bytes(8, 1));
    six.SetSample(4, "t", Bytes(2, 1));
    // 64 rows of 6 channels at 4 bytes a cell make 1536 bytes, in both formats. The KVL size is
    // then 3197 + 2 * 1536 + 10 = 6279 and the MOD size 1084 + 3 * 1536 + 10 = 5702, where the 10
    // are the two samples' 8 and 2 bytes.
    const std::uint32_t pattern_bytes = 64 * 6 * 4;
    struct Expected {
        std::uint32_t Patterns, Written, Size;
    };
    const Result kvl = ModToKvl(six.Build());
    const Result mod = KvlToMod(BytesOf(kvl));
    // The pair holds a reference, as a `Result` has a single owner and cannot be copied into the
    // list. The pattern numbers swap between the rows: 3 used and 2 written on the way to KVL, 2
    // used and 3 written on the way back.
    for (const auto& [result, expected] :
         {std::pair<const Result&, Expected>{kvl, {3, 2, 3197 + 2 * pattern_bytes + 10}},
          // The MOD module holds every pattern its order list names, the empty one too.
          {mod, {2, 3, 1084 + 3 * pattern_bytes + 10}}}) {
        const veldran_song* song = veldran_result_song(result.get());
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->size, sizeof(veldran_song));
        EXPECT_EQ(song->channels, 6u);
        EXPECT_EQ(song->patterns, expected.Patterns);
        EXPECT_EQ(song->patterns_written, expected.Written);
        EXPECT_EQ(song->samples, 2u);
        EXPECT_EQ(song->song_length, 6u);
        EXPECT_EQ(song->module_size, expected.Size);
        EXPECT_EQ(BytesOf(result).size(), expected.Size);
        // The title is 20 characters wide: "six" and 17 spaces. Nothing of "after" may show.
        EXPECT_EQ(std::string(song->title), "six" + std::string(17, ' '));
    }
    EXPECT_STREQ(veldran_result_summary(kvl.get()),
                 "6 channels, 2 of 3 patterns stored, 2 samples, 6279 bytes");
    EXPECT_STREQ(veldran_result_summary(mod.get()),
                 "6 channels, 3 patterns, 2 samples, 5702 bytes");
}

// Into the caller's memory: the size asked for first, then exactly that many bytes written, the
// same as the result's own; memory one byte short is left untouched.
TEST(Library, ConvertsIntoTheCallersMemoryAfterSayingHowMuch) {
    for (const NamedModule& module : Modules()) {
        SCOPED_TRACE(module.Name);
        // This conversion, which keeps its bytes in the result, is the yardstick. Modules it
        // refuses have no size to ask for and are passed over.
        const Result own = ModToKvl(module.Module);
        if (veldran_result_status(own.get()) != VELDRAN_OK) {
            continue;
        }
        const Bytes expected = BytesOf(own);
        const auto into = [&](const Bytes& source, bool to_kvl, unsigned char* target,
                              std::size_t capacity) {
            veldran_result* raw = nullptr;
            const veldran_status status =
                to_kvl ? veldran_mod_to_kvl_into(source.data(), source.size(), &WithLosses, target,
                                                 capacity, &raw)
                       : veldran_kvl_to_mod_into(source.data(), source.size(), &WithLosses, target,
                                                 capacity, &raw);
            EXPECT_EQ(veldran_result_status(raw), status);
            return Result(raw);
        };
        // The KVL bytes made from the module serve twice: as what the first direction must write,
        // and as the source of the second.
        for (const bool to_kvl : {true, false}) {
            const Bytes& source = to_kvl ? module.Module : expected;
            const Bytes wanted = to_kvl ? expected : BytesOf(KvlToMod(expected));
            // Null and 0 ask for the size. The status is that of a target too small, but the song
            // facts are there all the same, and `module_size` is the capacity to come back with.
            const Result asked = into(source, to_kvl, nullptr, 0);
            ASSERT_EQ(veldran_result_status(asked.get()), VELDRAN_TARGET_TOO_SMALL);
            const veldran_song* song = veldran_result_song(asked.get());
            ASSERT_NE(song, nullptr);
            ASSERT_EQ(song->module_size, wanted.size());
            // One byte more than needed, all set to 0xA5: the last byte lies beyond the capacity
            // passed below and shows whether a write ran over.
            Bytes target(wanted.size() + 1, 0xA5);
            // The target has room, but the call is told one byte less. The whole buffer must still
            // hold 0xA5 afterwards, so the size is judged before the first byte is written.
            EXPECT_EQ(
                veldran_result_status(into(source, to_kvl, target.data(), wanted.size() - 1).get()),
                VELDRAN_TARGET_TOO_SMALL);
            EXPECT_EQ(target, Bytes(wanted.size() + 1, 0xA5));
            const Result written = into(source, to_kvl, target.data(), wanted.size());
            ASSERT_EQ(veldran_result_status(written.get()), VELDRAN_OK);
            // The module is in the caller's memory, and the result keeps no second copy of it.
            EXPECT_EQ(veldran_result_bytes(written.get(), nullptr), nullptr);
            EXPECT_EQ(Bytes(target.begin(), target.end() - 1), wanted);
            EXPECT_EQ(target.back(), 0xA5);
            EXPECT_EQ(veldran_result_loss_count(written.get()),
                      veldran_result_loss_count(to_kvl ? own.get() : KvlToMod(expected).get()));
        }
    }
}

// The probe: each signature, a sound KVL module and damaged ones, and what is neither.
TEST(Library, ProbesAModuleFromItsHeader) {
    struct Case {
        std::string Label;
        Bytes Module;
        veldran_status Status;
        std::uint32_t Format;
        std::uint32_t Channels;
        std::string Signature;
    };
    std::vector<Case> cases;
    for (const auto& [signature, channels] :
         {std::pair<std::string, int>{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}}) {
        ModBuilder mod;
        mod.Signature = signature;
        mod.Channels = channels;
        cases.push_back({signature, mod.Build(), VELDRAN_OK, VELDRAN_FORMAT_MOD,
                         static_cast<std::uint32_t>(channels), signature});
    }
    // `front()` is the M.K. module. Its first 1084 bytes are the header, ending with the four
    // signature bytes at 1080, and are enough for the probe although patterns and samples are
    // gone.
    Bytes header_only = cases.front().Module;
    header_only.resize(1084);
    cases.push_back({"a MOD header alone", header_only, VELDRAN_OK, VELDRAN_FORMAT_MOD, 4, "M.K."});
    // 1083 bytes cut the signature's last letter, so nothing can be recognised any more.
    header_only.pop_back();
    cases.push_back({"a byte short of a MOD header", header_only, VELDRAN_NOT_A_MODULE,
                     VELDRAN_FORMAT_NEITHER, 0, ""});
    const Bytes kvl = SoundKvlFixture();
    cases.push_back({"KVL", kvl, VELDRAN_OK, VELDRAN_FORMAT_KVL, 4, "KV"});
    // A damage that leaves no bytes at all is a bad argument; the others leave a file that is
    // neither format, with no channels and an empty signature.
    for (const KvlDamage& damage : KvlDamages()) {
        Bytes file = kvl;
        damage.Apply(file);
        cases.push_back({damage.Label, file,
                         file.empty() ? VELDRAN_BAD_ARGUMENT : VELDRAN_NOT_A_MODULE,
                         VELDRAN_FORMAT_NEITHER, 0, ""});
    }
    // 3000 bytes are more than a MOD header needs, so it is the content that is refused and not
    // the length.
    cases.push_back(
        {"text", Bytes(3000, 'x'), VELDRAN_NOT_A_MODULE, VELDRAN_FORMAT_NEITHER, 0, ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        veldran_probe_info info{};
        // The caller must set `size` before the call, as with the options; a probe with a smaller
        // one is refused further down.
        info.size = sizeof info;
        // Null is passed outright for an empty module, since `data()` of an empty vector may or
        // may not be null.
        EXPECT_EQ(
            veldran_probe(c.Module.empty() ? nullptr : c.Module.data(), c.Module.size(), &info),
            c.Status);
        EXPECT_EQ(info.size, sizeof info);
        EXPECT_EQ(info.format, c.Format);
        EXPECT_EQ(info.channels, c.Channels);
        EXPECT_EQ(info.signature, c.Signature);
    }
    veldran_probe_info info{};
    info.size = sizeof info - 1;
    EXPECT_EQ(veldran_probe(kvl.data(), kvl.size(), &info), VELDRAN_BAD_ARGUMENT);
    EXPECT_EQ(veldran_probe(kvl.data(), kvl.size(), nullptr), VELDRAN_BAD_ARGUMENT);
}

// Takes the whole listing, the listing without patterns and a single pattern from the library, and
// compares each with the output of kvldump run on the same bytes with the matching arguments.
// Parts the module does not have, and a damaged module, must be refused in the library's words.
TEST(Library, ListsAsKvldumpDoes) {
    const Bytes kvl = SoundKvlFixture();
    TempDir dir;
    WriteFile(dir / "A.KVL", kvl);
    // A part is either one of the named constants or, from 0 up, the number of the one pattern to
    // list.
    const std::vector<std::pair<std::int32_t, std::vector<std::string>>> parts = {
        {VELDRAN_LIST_ALL, {"A.KVL"}},
        {VELDRAN_LIST_NO_PATTERNS, {"--no-patterns", "A.KVL"}},
        {1, {"--pattern", "1", "A.KVL"}},
    };
    for (const auto& [part, arguments] : parts) {
        SCOPED_TRACE(part);
        veldran_result* raw = nullptr;
        ASSERT_EQ(veldran_kvl_listing(kvl.data(), kvl.size(), part, &raw), VELDRAN_OK);
        const Result listing(raw);
        const ProgramOutput kvldump =
            RunProgram({.Program = KvlDumpProgram, .Directory = dir.Path, .Arguments = arguments});
        ASSERT_EQ(kvldump.Code, 0) << kvldump.Errors;
        EXPECT_EQ(HostLines(TextOf(listing)), kvldump.Output) << part;
    }
    // The fixture stores patterns 0 and 1, so 2 is the first number past the end, and -3 is a
    // negative number that selects nothing. Both are named in the message as they were passed.
    for (const std::int32_t part : {2, -3}) {
        veldran_result* raw = nullptr;
        EXPECT_EQ(veldran_kvl_listing(kvl.data(), kvl.size(), part, &raw), VELDRAN_BAD_ARGUMENT);
        const Result refused(raw);
        EXPECT_EQ(veldran_result_message(refused.get()),
                  "part is " + std::to_string(part) + ", but the module stores patterns 0 to 1");
    }
    // One byte less is enough: the header makes 5249 bytes and 5248 are left.
    Bytes damaged = kvl;
    damaged.pop_back();
    veldran_result* raw = nullptr;
    EXPECT_EQ(veldran_kvl_listing(damaged.data(), damaged.size(), VELDRAN_LIST_ALL, &raw),
              VELDRAN_NOT_A_MODULE);
    const Result refused(raw);
    EXPECT_STREQ(veldran_result_message(refused.get()),
                 "not a sound KVL module: the file has 5248 bytes where its header makes 5249");
}

// Nothing of one call stays for the next, and calls at the same time share nothing: every
// module comes out as it does alone, after any other, in any thread.
TEST(Library, CallsShareNothingInOrderOrAtTheSameTime) {
    // What each module gives in a call of its own is the reference for the rest of the test. A
    // module that is refused has empty bytes here, and must stay refused.
    const std::vector<NamedModule> modules = Modules();
    std::vector<Bytes> alone;
    for (const NamedModule& module : modules) {
        alone.push_back(BytesOf(ModToKvl(module.Module)));
    }
    // Each module is followed by its neighbour, and the last by the first. `before` is still alive
    // during the second call, so two results exist at once and must not touch each other.
    for (std::size_t first = 0; first < modules.size(); ++first) {
        const Result before = ModToKvl(modules[first].Module);
        const std::size_t next = (first + 1) % modules.size();
        EXPECT_EQ(BytesOf(ModToKvl(modules[next].Module)), alone[next])
            << modules[first].Name << " then " << modules[next].Name;
    }
    constexpr std::size_t Threads = 4, Rounds = 3;
    // All the inner vectors exist before a thread starts, and each thread appends to its own
    // alone, so no lock is needed.
    std::vector<std::vector<Bytes>> seen(Threads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < Threads; ++t) {
        // `t` is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < Rounds; ++round) {
                for (std::size_t m = 0; m < modules.size(); ++m) {
                    // Each thread starts one module further on, so different modules are in
                    // conversion at the same time, thread 0 with the first, thread 1 with the
                    // second.
                    const NamedModule& module = modules[(m + t) % modules.size()];
                    veldran_result* result = nullptr;
                    veldran_mod_to_kvl(module.Module.data(), module.Module.size(), &WithLosses,
                                       &result);
                    std::size_t size = 0;
                    const unsigned char* bytes = veldran_result_bytes(result, &size);
                    seen[t].push_back(bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + size));
                    veldran_result_free(result);
                }
            }
        });
    }
    // Every thread has to be joined before `seen` is read, and before the vector is destroyed,
    // since destroying a thread that still can be joined ends the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < Threads; ++t) {
        for (std::size_t k = 0; k < seen[t].size(); ++k) {
            // Undoes the shift made in the thread. With 10 modules, conversion 19 of thread 2 was
            // module (9 + 2) % 10 = 1.
            ASSERT_EQ(seen[t][k], alone[(k % modules.size() + t) % modules.size()])
                << "thread " << t << ", conversion " << k;
        }
    }
}

// Every allocation of a call, one after the other, is made to fail, in a thread of its own whose
// first conversion takes the thread's song model too: the call says so with its status and gives
// back all it had, and without the failure it converts.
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
    // Made before any failure is set up, so the calls that read KVL get a sound module.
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
             return veldran_mod_to_kvl(b.data(), b.size(), &WithLosses, r);
         },
         "not enough memory to convert"},
        {"KVL to MOD into the caller's memory",
         [](const Bytes& b, veldran_result** r) {
             // Static, so that its 65536 bytes are neither an allocation that would be counted nor
             // a load on the thread's stack.
             static unsigned char target[1 << 16];
             return veldran_kvl_to_mod_into(b.data(), b.size(), &WithLosses, target, sizeof target,
                                            r);
         },
         "not enough memory to convert"},
        {"listing",
         [](const Bytes& b, veldran_result** r) {
             return veldran_kvl_listing(b.data(), b.size(), VELDRAN_LIST_ALL, r);
         },
         "not enough memory to list"},
    };
    for (const Call& call : calls) {
        // Only the first call reads a MOD module; the other two take the KVL module made from it.
        const Bytes& input = call.Make == calls[0].Make ? mod : kvl;
        bool converted = false;
        std::uint64_t n = 1;
        // `n` is the allocation that fails, counted from 1. Once it is greater than the number a
        // call makes, nothing fails, the call converts and the loop ends. The bound of 1000 keeps
        // a call that never converts from looping forever.
        for (; !converted && n < 1000; ++n) {
            // Both counts are taken before the thread exists and compared after it is joined, so
            // whatever the thread itself needed is back by then, its song model included.
            const std::size_t live = LiveAllocations();
            const std::size_t blocks = BlocksInUse();
            std::thread([&] {
                veldran_result* result = nullptr;
                // The failure is set just before the call and lifted right after it, because the
                // checks that follow allocate memory themselves.
                FailAllocation(n);
                const veldran_status status = call.Make(input, &result);
                FailAllocation(NoFailure);
                converted = status == VELDRAN_OK;
                if (!converted) {
                    EXPECT_EQ(status, VELDRAN_NO_MEMORY) << call.Name << ", allocation " << n;
                    EXPECT_EQ(veldran_result_bytes(result, nullptr), nullptr);
                    // The message may be empty: if the result itself could not be allocated, the
                    // pointer is null and answers with an empty string.
                    const std::string words = veldran_result_message(result);
                    EXPECT_TRUE(words.empty() || words == call.Words) << words;
                    EXPECT_STREQ(veldran_result_summary(result), "");
                }
                // Freed inside the thread and for every outcome; null is allowed.
                veldran_result_free(result);
            }).join();
            ASSERT_EQ(LiveAllocations(), live) << call.Name << ", allocation " << n;
            ASSERT_EQ(BlocksInUse(), blocks) << call.Name << ", allocation " << n;
        }
        EXPECT_TRUE(converted) << call.Name;
        // The loop adds one more to `n` after the run that converts: a call with k allocations
        // converts at k + 1 and leaves k + 2. More than 3 thus means at least two allocations were
        // made to fail.
        EXPECT_GT(n, 3u) << call.Name << " makes too few allocations for the test to mean much";
    }
}

// A thread's conversions share one song model, taken on the first and given back when the thread
// ends: between calls the thread holds that one block and nothing else.
TEST(Library, EachThreadKeepsOneSongModelForAllItsConversions) {
#ifdef _WIN32
    GTEST_SKIP() << "a DLL's blocks come from the C++ runtime linked into it, which the program's "
                    "count does not see";
#endif
    // The count is taken before the thread starts, so that the one block more seen inside it is
    // the thread's own.
    const Bytes mod = Modules().front().Module;
    const std::size_t blocks = BlocksInUse();
    std::thread([&] {
        for (int call = 0; call < 3; ++call) {
            // The result is freed at the end of this statement, so the next line counts only what
            // the thread keeps. The count stays at one more after the second and third call, which
            // shows that the block is reused.
            EXPECT_EQ(veldran_result_status(ModToKvl(mod).get()), VELDRAN_OK);
            EXPECT_EQ(BlocksInUse(), blocks + 1) << "after call " << call;
        }
    }).join();
    // The join comes first: the block goes back when the thread ends, not when its last call
    // returns.
    EXPECT_EQ(BlocksInUse(), blocks);
}

// Holds the header's version, as text, as three numbers and as one number, against the text the
// build gives and against what the linked library answers at run time.
TEST(Library, TellsItsVersion) {
    EXPECT_STREQ(VELDRAN_VERSION_STRING, VELDRAN_LIBRARY_VERSION_TEXT);
    EXPECT_STREQ(veldran_version(), VELDRAN_VERSION_STRING);
    EXPECT_EQ(std::to_string(VELDRAN_VERSION_MAJOR) + "." + std::to_string(VELDRAN_VERSION_MINOR) +
                  "." + std::to_string(VELDRAN_VERSION_PATCH),
              VELDRAN_LIBRARY_VERSION_TEXT);
    // Three decimal digits each for minor and patch: 1.2.3 would be 1002003. Versions then compare
    // as plain numbers as long as neither part exceeds 999.
    EXPECT_EQ(VELDRAN_VERSION, VELDRAN_VERSION_MAJOR * 1000000L + VELDRAN_VERSION_MINOR * 1000L +
                                   VELDRAN_VERSION_PATCH);
    EXPECT_EQ(veldran_version_number(), VELDRAN_VERSION);
    EXPECT_TRUE(VELDRAN_VERSION_AT_LEAST(VELDRAN_VERSION_MAJOR, VELDRAN_VERSION_MINOR,
                                         VELDRAN_VERSION_PATCH));
    // A lower major version is enough whatever follows it: 999 and 999 give the highest number
    // below the present major version.
    EXPECT_TRUE(VELDRAN_VERSION_AT_LEAST(VELDRAN_VERSION_MAJOR - 1, 999, 999));
    EXPECT_FALSE(VELDRAN_VERSION_AT_LEAST(VELDRAN_VERSION_MAJOR, VELDRAN_VERSION_MINOR,
                                          VELDRAN_VERSION_PATCH + 1));
    // A patch of 0 does not make up for a minor version that is one too high.
    EXPECT_FALSE(VELDRAN_VERSION_AT_LEAST(VELDRAN_VERSION_MAJOR, VELDRAN_VERSION_MINOR + 1, 0));
}

}  // namespace
