#include "cli/converter_help.h"

std::vector<std::string> ConverterHelp(const ConverterHelpWords& words) {
    std::vector<std::string> lines;
    if (!words.About.empty()) {
        lines.emplace_back(words.About);
    }
    lines.emplace_back(words.Source);
    lines.emplace_back(words.Target);
    if (!words.TargetMore.empty()) {
        lines.emplace_back(words.TargetMore);
    }
    lines.emplace_back("  -h, --help     show this help and exit");
    lines.emplace_back("  -V, --version  show the version line and exit");
    lines.push_back("  -v, --verbose  after converting, sum up the song and " +
                    std::string(words.Verbose));
    lines.emplace_back("  --sync         make the target durable on its disk before the run ends");
    lines.push_back("  --             end of options: every later argument is a name, even \"" +
                    std::string(words.DashName) + "\"");
    if (!words.Note.empty()) {
        lines.emplace_back(words.Note);
    }
    for (const std::string_view line : {
             "Exit codes:",
             "  0  converted, or the help or the version shown",
             "  1  wrong number of names, or an unknown option",
             "  2  source not found, not a regular file, or not readable",
         }) {
        lines.emplace_back(line);
    }
    lines.push_back("  3  " + std::string(words.NotAModule));
    lines.push_back("  4  " + std::string(words.DoesNotFit));
    for (const std::string_view line : {
             "  5  target cannot be written",
             "  6  not enough memory",
             "  7  standard output cannot be written",
         }) {
        lines.emplace_back(line);
    }
    return lines;
}
