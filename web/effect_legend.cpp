// SPDX-License-Identifier: MIT
// For the page's legend of the pattern view: each effect code of a KVL cell beside the MOD
// effect it stands for, so that a tracker's user can read the cells in the numbers they know.
// Taken from the one table both conversions are built from; only the page's build has it.
#include <algorithm>
#include <array>
#include <string>

#include "kvl/cell_text.h"
#include "mod/cell_translation.h"
#include "util/hex_text.h"

// "KVL-CODE MOD-EFFECT NAME" in hex, one effect a line, in the order of the codes.
extern "C" __attribute__((used)) const char* veldran_page_effect_legend() {
    static const std::string text = [] {
        std::array<EffectPair, std::size(EffectPairs)> pairs{};
        std::copy(std::begin(EffectPairs), std::end(EffectPairs), pairs.begin());
        std::sort(pairs.begin(), pairs.end(),
                  [](const EffectPair& a, const EffectPair& b) { return a.Code < b.Code; });
        std::string lines;
        for (const EffectPair& pair : pairs) {
            AppendHex(lines, static_cast<unsigned>(pair.Code), 1);
            lines += ' ';
            AppendHex(lines, static_cast<unsigned>(pair.Mod), 1);
            lines += ' ';
            lines += NameOfEffect(pair.Code);
            lines += '\n';
        }
        return lines;
    }();
    return text.c_str();
}
