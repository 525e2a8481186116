// SPDX-License-Identifier: MIT
#include "cli/messages.h"

#include <string>

void Say(Messages& messages, std::string_view line) {
    messages.Lost =
        PrintLine(messages.Out, messages.About + std::string(line)) != 0 || messages.Lost;
}

void Complain(Messages& messages, std::string_view line) {
    const std::string complaint =
        std::string(messages.ComplaintPrefix) + messages.About + std::string(line);
    messages.Lost = PrintLine(messages.Errors, complaint) != 0 || messages.Lost;
}

void SayText(Messages& messages, std::string_view text) {
    messages.Lost = PrintText(messages.Out, text) != 0 || messages.Lost;
}

void SayWhole(Messages& messages, std::string_view text, std::string_view what) {
    const SystemError error = PrintText(messages.Out, text);
    if (error == 0) {
        return;
    }
    messages.Lost = true;
    // Where complaints go to the very console that failed, there is nowhere else to say it.
    if (!IsBrokenPipe(error) && messages.Errors.Handle != messages.Out.Handle) {
        Complain(messages, std::string(what) + ": " + ErrorText(error));
    }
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

std::string WithUsage(std::string_view problem, std::string_view usage) {
    return std::string(problem) + " (" + std::string(usage) + ")";
}
