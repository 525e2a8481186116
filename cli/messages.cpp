#include "cli/messages.h"

#include <string>

namespace {

void PrintAbout(Messages& messages, const Console& console, std::string_view line) {
    const SystemError error = messages.About.empty()
                                  ? PrintLine(console, line)
                                  : PrintLine(console, messages.About + std::string(line));
    messages.Lost = error != 0 || messages.Lost;
}

}  // namespace

void Say(Messages& messages, std::string_view line) {
    PrintAbout(messages, messages.Out, line);
}

void Complain(Messages& messages, std::string_view line) {
    PrintAbout(messages, messages.Errors, line);
}

void SayText(Messages& messages, std::string_view text) {
    messages.Lost = PrintText(messages.Out, text) != 0 || messages.Lost;
}

bool SayWhole(Messages& messages, std::string_view text, std::string_view what) {
    const SystemError error = PrintText(messages.Out, text);
    if (error != 0 && !IsBrokenPipe(error)) {
        Complain(messages, std::string(what) + ": " + ErrorText(error));
    }
    return error == 0;
}

std::string WhyNotWritten(const TargetWrite& write) {
    switch (write.Refusal) {
        case TargetRefusal::Exists:
            return "it exists";
        case TargetRefusal::Terminal:
            return "a module is not written to a terminal";
        case TargetRefusal::NotAFile:
            return "a module is written only to a file, a FIFO or a character device";
        case TargetRefusal::None:
            break;
    }
    return ErrorText(write.Error);
}

int FinalCode(const Messages& messages, int code, int lost_code) {
    if (code != 0) {
        return code;
    }
    return messages.Lost ? lost_code : 0;
}
