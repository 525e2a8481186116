// SPDX-License-Identifier: MIT
#include "util/path_name.h"

#include <array>
#include <string>

#include "util/host_rules.h"
#include "util/text_field.h"
#include "util/wide_text.h"

namespace {

constexpr std::size_t DrivePrefixSize = 2;  // a letter and ":"
constexpr std::string_view TrailingDropped = ". ";
constexpr std::string_view LiteralPrefix = "\\\\?\\";
constexpr std::string_view Wildcards = "*?";
constexpr char AnyCharacters = '*';
constexpr char AnyOneCharacter = '?';
constexpr char ClosingQuote = '"';
constexpr char WindowsSeparator = '\\';

// The device names of every Windows folder, and the numbered ones with their digits.
constexpr std::array<std::string_view, 5> DeviceNames = {"CON", "PRN", "AUX", "CONIN$", "CONOUT$"};
constexpr std::array<std::string_view, 2> NumberedDeviceNames = {"COM", "LPT"};

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ASCII letters only, whatever the locale: a byte of a multi-byte UTF-8 character comes back
// unchanged, so such characters compare exactly.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The bytes of the character at `at`: a whole UTF-8 character's, or one.
std::size_t CharacterSize(std::string_view text, std::size_t at) {
    return FirstUtf8Character(text.substr(at)).Length;
}

bool IsDrivePrefix(std::string_view name) {
    return HostHasDrives && name.size() >= DrivePrefixSize && IsLetter(name[0]) && name[1] == ':';
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A separator is looked for first, so the drive prefix counts only in a name without one: with
// drives, "C:song.mod" gives 2. A name that ends in a separator gives its own size, which means an
// empty last component.
std::size_t LastComponentStart(std::string_view name) {
    const auto separator = name.find_last_of(DirectorySeparators);
    if (separator != std::string_view::npos) {
        return separator + 1;
    }
    return IsDrivePrefix(name) ? DrivePrefixSize : 0;
}

std::size_t LastDotInComponent(std::string_view name) {
    const std::size_t start = LastComponentStart(name);
    // The position is 1-based so that 0 can mean "none" while a leading dot still gives 1. For
    // "a.b/song.mod" the start is 4 and the dot is 5th in the component, so the result is 9; the
    // dot in the folder is not seen.
    const std::size_t dot = LastPosition(name.substr(start), '.');
    return dot == 0 ? 0 : start + dot;
}

bool NamesAFolderByItsForm(std::string_view name) {
    return !name.empty() && LastComponentStart(name) == name.size();
}

std::string WithoutTrailingDotsAndSpaces(std::string_view name) {
    const std::size_t start = LastComponentStart(name);
    const std::string_view component = name.substr(start);
    const std::size_t kept = component.find_last_not_of(TrailingDropped);
    // An empty component counts as dots alone here, so a name that ends in a separator keeps it.
    // The last test covers a component of nothing but dots and spaces, which would otherwise
    // vanish. For "song.mod. " `kept` is 7 and 8 characters stay.
    if (name.starts_with(LiteralPrefix) || component.find_first_not_of('.') == component.npos ||
        kept == component.npos) {
        return std::string(name);
    }
    return std::string(name.substr(0, start + kept + 1));
}

bool HasWildcard(std::string_view name) {
    return name.substr(LastComponentStart(name)).find_first_of(Wildcards) != std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    // The classic walk with one step back: a "*" first matches nothing, and each mismatch after
    // it lets the "*" take one character more.
    std::size_t p = 0;
    std::size_t n = 0;
    // Where the latest "*" stands in the pattern, and below it where in the name the text after
    // that "*" is now tried. An earlier "*" never needs another try, since the latest can take up
    // whatever is left.
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        // Tested before the plain comparison, so that a "*" that stands in the name itself cannot
        // use up the pattern's "*" as an ordinary character.
        if (p < pattern.size() && pattern[p] == AnyCharacters) {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && pattern[p] == AnyOneCharacter) {
            ++p;
            n += CharacterSize(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // With "*.mod" and "a.b.mod", the "." at 1 matches but "b" does not match "m"; the "*"
            // then takes more until it holds "a.b" and the rest fits. It grows by whole
            // characters, so that a "?" after it never starts inside one.
            p = star + 1;
            star_name += CharacterSize(name, star_name);
            n = star_name;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be "*", each matching nothing;
    // this also lets "*" match an empty name.
    while (p < pattern.size() && pattern[p] == AnyCharacters) {
        ++p;
    }
    return p == pattern.size();
}

// HostTakesClosingQuoteAsSeparator is not consulted here: whether the rule applies is for the
// caller to decide.
std::string WithClosingQuoteAsSeparator(std::string_view name) {
    std::string taken(name);
    if (!taken.empty() && taken.back() == ClosingQuote) {
        taken.back() = WindowsSeparator;
    }
    return taken;
}

std::string ConvertedName(std::string_view source, const NameRoles& roles) {
    const std::size_t start = LastComponentStart(source);
    const std::string_view component = source.substr(start);
    const std::string_view prefix = roles.SourcePrefix;
    std::string name(source.substr(0, start));
    // The size test keeps NAME from being empty: with the prefix "mod.", a source "mod." takes the
    // other branch and becomes "mod" plus the extension. So does "mod.a.b", whose second dot makes
    // "b" an extension.
    if (!prefix.empty() && component.size() > prefix.size() &&
        SameIgnoringCase(component.substr(0, prefix.size()), prefix) &&
        component.find('.', prefix.size()) == std::string_view::npos) {
        name += component.substr(prefix.size());
    } else {
        const std::size_t dot = LastDotInComponent(source);
        // Replaces the folder part put in `name` above, since this cut is of the whole source,
        // folder included. `dot` is 1-based, so `dot - 1` characters end just before it.
        name = source.substr(0, dot == 0 ? source.size() : dot - 1);
    }
    name += roles.TargetExtension;
    return name;
}

std::string NumberedName(std::string_view name, std::size_t number) {
    const std::size_t dot = LastDotInComponent(name);
    // For "song.MOD" the dot is 5 and `end` is 4, the index of the dot itself, so the tail added
    // last is ".MOD". Without a dot `end` is the size and the tail is empty.
    const std::size_t end = dot == 0 ? name.size() : dot - 1;
    std::string numbered(name.substr(0, end));
    numbered += " (";
    numbered += std::to_string(number);
    numbered += ')';
    numbered += name.substr(end);
    return numbered;
}

bool IsReservedDeviceName(std::string_view component) {
    // The device is the name before the first ".", with any spaces before it.
    std::string_view base = component.substr(0, component.find('.'));
    // For "con .txt" this leaves "con". With nothing but spaces, npos + 1 wraps to 0 and the base
    // is empty, which matches no device.
    base = base.substr(0, base.find_last_not_of(' ') + 1);
    for (const std::string_view device : DeviceNames) {
        if (SameIgnoringCase(base, device)) {
            return true;
        }
    }
    for (const std::string_view device : NumberedDeviceNames) {
        // Exactly one digit from 1 to 9 must follow, so "COM0" and "COM10" are ordinary names.
        if (base.size() == device.size() + 1 &&
            SameIgnoringCase(base.substr(0, device.size()), device) && base.back() >= '1' &&
            base.back() <= '9') {
            return true;
        }
    }
    return false;
}
