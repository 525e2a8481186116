#include "cli/messages.h"

#include <string>

void Say(Messages& messages, std::string_view line) {
    messages.Lost = PrintLine(messages.Out, line) != 0 || messages.Lost;
}

void Complain(Messages& messages, std::string_view line) {
    messages.Lost = PrintLine(messages.Errors, line) != 0 || messages.Lost;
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

int FinalCode(const Messages& messages, int code, int lost_code) {
    if (code != 0) {
        return code;
    }
    return messages.Lost ? lost_code : 0;
}
