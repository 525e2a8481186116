// SPDX-License-Identifier: MIT
// Names between UTF-8 and the UTF-16 of the Windows API, on every host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/wide_text.h"

namespace {

struct WideCase {
    const char* Label;
    std::u16string Wide;
    std::string Utf8;
};

// Each form of a character, and the lone surrogates that a Windows name may hold and no UTF-8 can:
// those travel as the three bytes of their code point, so that the name comes back unchanged.
const std::vector<WideCase> WideCases = {
    {"ASCII", u"SONG.MOD", "SONG.MOD"},
    {"two bytes", u"M\u00FCsik", "M\xC3\xBCsik"},
    {"three bytes", u"\u66F2.mod", "\xE6\x9B\xB2.mod"},
    {"a surrogate pair, four bytes", u"\xD834\xDD1E", "\xF0\x9D\x84\x9E"},
    {"the last code point", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
    {"a lone high surrogate",
     {u'a', char16_t(0xD800), u'b'},
     "a\xED\xA0\x80"
     "b"},
    {"a lone low surrogate", {char16_t(0xDC00)}, "\xED\xB0\x80"},
    {"a low surrogate before a high one",
     {char16_t(0xDC00), char16_t(0xD800)},
     "\xED\xB0\x80\xED\xA0\x80"},
    {"empty", u"", ""},
};

TEST(WideText, EveryNameGoesToUtf8AndBackUnchanged) {
    for (const WideCase& c : WideCases) {
        EXPECT_EQ(Utf8FromUtf16(c.Wide), c.Utf8) << c.Label;
        EXPECT_EQ(Utf16FromUtf8(c.Utf8), c.Wide) << c.Label;
    }
}

TEST(WideText, BytesThatFormNoCharacterEachBecomeTheReplacementCharacter) {
    const char16_t R = 0xFFFD;
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"\x80", {R}},                       // a continuation byte alone
        {"a\xC3", {u'a', R}},                // cut after its lead byte
        {"\xE6\x9B", {R, R}},                // cut after two of three
        {"\xC3(", {R, u'('}},                // a lead byte without its continuation
        {"\xC0\xAF", {R, R}},                // an overlong "/"
        {"\xE0\x80\xAF", {R, R, R}},         // the same in three bytes
        {"\xF4\x90\x80\x80", {R, R, R, R}},  // beyond U+10FFFF
        {"\xFF\xFE", {R, R}},                // never in UTF-8
    };
    for (const auto& [bytes, wide] : cases) {
        EXPECT_EQ(Utf16FromUtf8(bytes), wide) << bytes.size() << " bytes";
    }
}

}  // namespace
