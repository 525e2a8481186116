#include "kvldump/dump_run.h"

#include <cstring>
#include <string>

#include "converter/kvl_reader.h"
#include "kvldump/dump_options.h"
#include "kvldump/escaped_text.h"
#include "kvldump/module_listing.h"
#include "kvldump/whole_file.h"

namespace {

constexpr std::string_view HelpLines[] = {
    DumpUsageLine,
    "Shows a KVL module as a tracker would: its header, order list, sample table and stored",
    "patterns, one row per line, every cell as note, instrument, volume and effect.",
    "",
    "  --pattern N    show only stored pattern N (0 is the first)",
    "  --no-patterns  show the header, order list and sample table only",
    "  -h, --help     show this help",
    "  --             end the options, so that a FILE beginning with \"-\" can follow",
    "",
    "The listing goes to standard output; a complaint goes to standard error, as one line.",
    "Names and the title are shown in quotes; a byte that is not printable ASCII is shown as",
    "\\xNN and a backslash as \\\\.",
    "",
    "Exit codes: 0 shown, 1 wrong command line, 2 FILE cannot be opened or read,",
    "3 FILE is not a sound KVL module, 4 the listing cannot be written.",
};

DumpExit Complain(const Console& errors, const std::string& line, DumpExit code) {
    PrintLine(errors, line);
    return code;
}

// The one line for a file that could not be read whole.
std::string ReadProblem(const WholeFile& whole, const std::string& name) {
    switch (whole.Status) {
        case WholeFileStatus::CannotOpen:
            return "kvldump: cannot open " + name + ": " + std::strerror(whole.Error);
        case WholeFileStatus::NotRegular:
            return "kvldump: cannot open " + name + ": not a regular file";
        case WholeFileStatus::CannotRead:
            return "kvldump: cannot read " + name + ": " + std::strerror(whole.Error);
        case WholeFileStatus::NotEnoughMemory:
            return "kvldump: cannot read " + name + ": not enough memory for its " +
                   std::to_string(whole.Size) + " bytes";
        case WholeFileStatus::Read:
            break;
    }
    return {};
}

Listing ListModule(const KvlModule& module, const DumpOptions& options) {
    Listing listing;
    if (options.Part == DumpPart::OnePattern) {
        ListCellLegend(listing);
        AddLine(listing, "");
        ListPattern(listing, module, options.Pattern);
        return listing;
    }
    ListModuleHeader(listing, module);
    AddLine(listing, "");
    ListOrders(listing, module);
    AddLine(listing, "");
    ListSamples(listing, module);
    if (options.Part == DumpPart::NoPatterns) {
        return listing;
    }
    AddLine(listing, "");
    ListCellLegend(listing);
    for (std::size_t pattern = 0; pattern < module.PatternCount; ++pattern) {
        AddLine(listing, "");
        ListPattern(listing, module, pattern);
    }
    return listing;
}

}  // namespace

DumpExit RunKvlDump(std::span<const std::string_view> arguments, const Console& out,
                    const Console& errors) {
    const DumpOptions options = ParseDumpOptions(arguments);
    switch (options.Action) {
        case DumpAction::Help:
            for (const std::string_view line : HelpLines) {
                PrintLine(out, line);
            }
            return DumpExit::Shown;
        case DumpAction::Usage:
            PrintLine(errors, options.Problem);
            return Complain(errors, std::string(DumpUsageLine), DumpExit::Usage);
        case DumpAction::Dump:
            break;
    }

    const std::string name = EscapedText(options.File);
    const WholeFile whole = ReadWholeFile(options.File);
    if (whole.Status != WholeFileStatus::Read) {
        return Complain(errors, ReadProblem(whole, name), DumpExit::CannotOpen);
    }
    const KvlReadResult read = ReadKvl(whole.Bytes());
    if (!read.Ok()) {
        return Complain(errors, "kvldump: " + name + " is not a sound KVL module: " + read.Reason,
                        DumpExit::NotSound);
    }
    const KvlModule& module = read.Module;
    if (options.Part == DumpPart::OnePattern && options.Pattern >= module.PatternCount) {
        return Complain(errors,
                        "kvldump: there is no pattern " + options.PatternText + ": " + name +
                            " stores patterns 0 to " + std::to_string(module.PatternCount - 1),
                        DumpExit::Usage);
    }
    const int error = PrintListing(out, ListModule(module, options));
    if (error != 0) {
        return Complain(errors,
                        std::string("kvldump: cannot write the listing: ") + std::strerror(error),
                        DumpExit::CannotWrite);
    }
    return DumpExit::Shown;
}
