// SPDX-License-Identifier: MIT
#include "kvldump/dump_run.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/source_bytes.h"
#include "kvl/kvl_listing.h"
#include "kvldump/dump_options.h"
#include "kvldump/module_file.h"
#include "util/escaped_text.h"
#include "util/host_rules.h"
#include "util/path_name.h"

namespace {

constexpr std::string_view Program = "kvldump: ";

// The exit codes are written out by hand here and have to agree with the values of DumpExit.
constexpr std::string_view HelpLines[] = {
    DumpUsageLine,
    "Shows a KVL module as a tracker would: its header, order list, sample table and stored",
    "patterns, one row per line, every cell as note, instrument, volume and effect.",
    "",
    "  --pattern N    show only stored pattern N (0 is the first)",
    "  --no-patterns  show the header, order list and sample table only",
    "  -h, --help     show this help",
    "  -V, --version  show the version line",
    "  --             end the options, so that a FILE beginning with \"-\" can follow",
    "",
    "The listing goes to standard output; a complaint goes to standard error, as one line.",
    "Names and the title are shown in quotes; a byte that is not printable ASCII is shown as",
    "\\xNN and a backslash as \\\\.",
    "Exit codes:",
    "  0  shown",
    "  1  wrong command line",
    "  2  FILE cannot be opened or read, or is not a regular file",
    "  3  FILE is not a sound KVL module",
    "  4  the listing, the help or the version cannot be written",
    "  6  not enough memory",
};

// What is wrong with the command line, with the usage in the same line.
DumpExit Usage(Messages& messages, const std::string& problem) {
    return Fail(messages, WithUsage(problem, DumpUsageLine), DumpExit::Usage);
}

// The one line for a file that could not be read.
std::string ReadProblem(const ModuleFile& file, const std::string& name) {
    // There is no default case, so that a compiler can warn when a new status is left out. `List`
    // does not ask for the words of Read, which would be empty.
    switch (file.Status) {
        case ModuleFileStatus::CannotOpen:
            return "cannot open " + name + ": " + ErrorText(file.Error);
        case ModuleFileStatus::NotRegular:
            return "cannot open " + name + ": not a regular file";
        case ModuleFileStatus::CannotRead:
            return "cannot read " + name + ": " + ErrorText(file.Error);
        case ModuleFileStatus::Terminal:
            return "cannot read " + name + ": " + std::string(NotReadFromTerminal);
        case ModuleFileStatus::NotSound:
            return name + " " + std::string(NotSoundKvlModule) + file.Reason;
        case ModuleFileStatus::Read:
            break;
    }
    return {};
}

// Shows one file and turns each way of failing into its exit code. Files that cannot be opened,
// are not regular, are a terminal or fail while being read share code 2 and differ only in their
// words.
DumpExit List(const DumpOptions& options, const std::string& path, Messages& messages) {
    const std::string name = DisplayName(path);
    const ModuleFile file = ReadModuleFile(path);
    switch (file.Status) {
        case ModuleFileStatus::Read:
            break;
        case ModuleFileStatus::NotSound:
            return Fail(messages, ReadProblem(file, name), DumpExit::NotSound);
        case ModuleFileStatus::CannotOpen:
        case ModuleFileStatus::NotRegular:
        case ModuleFileStatus::Terminal:
        case ModuleFileStatus::CannotRead:
            return Fail(messages, ReadProblem(file, name), DumpExit::CannotOpen);
    }
    // A reference into `file`, whose StoredPatterns the module's Patterns view, so `file` has to
    // outlive the listing.
    const KvlModule& module = file.Read.Module;
    // The number can be checked only now that the header is read, yet it counts as a wrong command
    // line. With 3 stored patterns, "--pattern 3" is refused and the message offers 0 to 2. A
    // number too large for 32 bits ends here as well, which is why the message shows `PatternText`
    // and not `Pattern`.
    if (options.Part == ListingPart::OnePattern && options.Pattern >= module.PatternCount) {
        return Usage(messages, "there is no pattern " + options.PatternText + ": " + name +
                                   " stores patterns 0 to " +
                                   std::to_string(module.PatternCount - 1));
    }
    // The outcome of the write is not returned from here: `RunKvlDump` hands `FinalExit` the code
    // CannotWrite for that.
    SayWhole(messages, ListKvlModule(module, options.Part, options.Pattern),
             "cannot write the listing");
    return DumpExit::Shown;
}

// The one FILE; or, where the program expands wildcards itself (Windows, whose command line does
// not), every file a FILE with "*" or "?" matches, in name order, each listing after a line with
// its name where there are several; the highest exit code is the run's.
DumpExit ListAll(const DumpOptions& options, Messages& messages) {
    // Where the program does not expand wildcards, a "*" or "?" is an ordinary part of the name,
    // and a file so named can still be opened.
    if (!HostExpandsWildcards || !HasWildcard(options.File)) {
        return List(options, options.File, messages);
    }
    const std::vector<std::string> files = FilesMatching(AsTheHostTakesIt(options.File));
    if (files.empty()) {
        return Fail(messages, "no file matches " + DisplayName(options.File), DumpExit::CannotOpen);
    }
    DumpExit worst = DumpExit::Shown;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files.size() > 1) {
            // The empty line goes between listings, so there is none before the first.
            if (i > 0) {
                Say(messages, "");
            }
            Say(messages, DisplayName(files[i]) + ":");
        }
        // The enum's numbers serve as the ranking: files ending with 0, 3 and 2 give 3. A file
        // that fails does not keep the next ones from being shown, but a bad_alloc leaves the loop
        // and ends the whole run in `Dump`.
        worst = std::max(worst, List(options, files[i], messages));
    }
    return worst;
}

DumpExit Dump(const DumpOptions& options, Messages& messages) {
    switch (options.Action) {
        case DumpAction::Help:
            for (const std::string_view line : HelpLines) {
                Say(messages, line);
            }
            return DumpExit::Shown;
        case DumpAction::Version:
            Say(messages, DumpVersion);
            return DumpExit::Shown;
        case DumpAction::Usage:
            return Usage(messages, options.Problem);
        case DumpAction::Dump:
            break;
    }
    // A listing is built in memory, which a small limit on the process's memory can refuse.
    try {
        // Caught here rather than left to `RunKvlDump`, so that the complaint can name the FILE as
        // it was typed. Making that message needs memory too; if it throws, the exception goes on
        // to the guard in `RunKvlDump`.
        return ListAll(options, messages);
    } catch (const std::bad_alloc&) {
        return Fail(messages, std::string(ListingMemory) + " " + DisplayName(options.File),
                    DumpExit::OutOfMemory);
    }
}

}  // namespace

DumpExit RunKvlDump(std::span<const std::string_view> arguments, const Console& out,
                    const Console& errors) {
    Messages messages{.Out = out, .Errors = errors, .ComplaintPrefix = Program};
    // Parsing is inside the guard as well, because DumpOptions holds strings that need memory.
    // `Dump` is an argument of `FinalExit`, so all its output has been handed over before
    // `FinalExit` runs.
    return UnlessMemoryRunsOut(messages, OutOfMemoryWords, DumpExit::OutOfMemory, [&] {
        return FinalExit(messages, Dump(ParseDumpOptions(arguments), messages),
                         DumpExit::CannotWrite);
    });
}

DumpExit KvlDumpOutOfMemory(const Console& errors) {
    // Only a complaint is made here and no output console is at hand, so the error console fills
    // both places.
    Messages messages{.Out = errors, .Errors = errors, .ComplaintPrefix = Program};
    ComplainWithoutMemory(messages, OutOfMemoryWords);
    return DumpExit::OutOfMemory;
}
