#include "cli/messages.h"

#include <string>

void Say(Messages& messages, std::string_view line) {
    messages.Lost = PrintLine(messages.Out, line) != 0 || messages.Lost;
}

void Complain(Messages& messages, std::string_view line) {
    const std::string complaint = std::string(messages.ComplaintPrefix) + std::string(line);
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
    if (!IsBrokenPipe(error)) {
        Complain(messages, std::string(what) + ": " + ErrorText(error));
    }
}

std::string WithUsage(std::string_view problem, std::string_view usage) {
    return std::string(problem) + " (" + std::string(usage) + ")";
}
