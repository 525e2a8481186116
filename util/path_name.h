// SPDX-License-Identifier: MIT
// The parts of a file name that the name rules look at, by the host's own rules. Pure: every
// function looks at the name alone, never at the disk, and takes the rule that differs between
// hosts from util/host_rules.h or as an argument, so that both hosts test every rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where the last path component of `name` starts: after the last directory separator, and on a
// host with drives after a drive prefix such as "C:".
std::size_t LastComponentStart(std::string_view name);

// 1-based position of the last "." in the last path component, counted in the whole name; 0
// when that component has none.
std::size_t LastDotInComponent(std::string_view name);

// Whether the name says by its form that it is a folder: it ends in a directory separator, or
// on a host with drives it is a drive alone ("S:"), which stands for that drive's current folder.
bool NamesAFolderByItsForm(std::string_view name);

// `name` with its last component dropped of the dots and spaces at its end, as Windows drops
// them when it opens a name ("song.mod." opens song.mod). A component of dots alone ("." and
// "..") and a name of the form "\\?\..." (which Windows takes as it is) stay as they are.
std::string WithoutTrailingDotsAndSpaces(std::string_view name);

// Whether the last component has a wildcard, "*" or "?".
bool HasWildcard(std::string_view name);

// Whether `name` matches `pattern`, in which "*" stands for any characters and "?" for any one
// (a whole UTF-8 character, not a byte of one); every other character matches itself alone. Where
// case does not count, both come with their case folded (FoldedCase, host/file_io.h).
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// A name as Windows' command line hands over a quoted folder that ends in "\": "C:\My Out\"
// arrives as `C:\My Out"`, since `\"` stands for a quote there. No Windows name holds a '"', so
// a '"' at the end is the separator that stood before it: the name becomes `C:\My Out\`. Any
// other name stays as it is.
std::string WithClosingQuoteAsSeparator(std::string_view name);

// How a converter names what it writes: the source's name and the target's.
struct NameRoles {
    std::string_view SourceExtension;  // added to a source name without a "."
    std::string_view TargetExtension;
    // A prefix that a name of the source's format may have instead of an extension, as Amiga
    // collections name modules ("mod.axelf"), in any case; none where the format has none.
    std::string_view SourcePrefix = {};
};

// The name of the file converted from `source`: the source's name with everything from the last
// "." of its last component on replaced by the target extension, or the extension added where it
// has none ("song.mod" and "song" give "song.KVL"); a last component of the form PREFIX.NAME, with
// NAME of one or more characters and no ".", takes NAME ("mod.axelf" gives "axelf.KVL").
std::string ConvertedName(std::string_view source, const NameRoles& roles);

// The `number`th name of a file that takes another free name where its own is taken: the name's
// last component with " (NUMBER)" before its extension ("song.MOD" and 2 give "song (2).MOD"), or
// at its end where it has none.
std::string NumberedName(std::string_view name, std::size_t number);

// Whether a last component is one of the names that Windows gives a device in every folder, in
// any case and with any extension ("con", "COM1.mod", "LPT3.txt"), other than NUL: CON, PRN,
// AUX, COM1-COM9, LPT1-LPT9, and the console's own CONIN$ and CONOUT$.
bool IsReservedDeviceName(std::string_view component);
