// SPDX-License-Identifier: MIT
#include "tests/support/kvl_damages.h"

#include "tests/support/kvl_builder.h"

using Bytes = std::vector<std::uint8_t>;

// The size adds up to 5,249 bytes: 3,197 of header and sample table, two patterns of 64 rows, 4
// channels and 4 bytes a cell (2,048), and 4 sample bytes. KvlDamages quotes this total in its
// reasons, so a change to the patterns or the body here must be carried into that table.
Bytes SoundKvlFixture() {
    KvlBuilder module(4);
    module.Title = "song" + std::string(16, ' ');
    module.Orders[1] = 1;
    module.Orders[2] = 255;
    module.SetCell(1, 2, 3, {.Note = 24, .Instrument = 0});
    module.SetSample(0, "s" + std::string(21, ' '), {0x81, 0x82, 0x83, 0x84});
    return module.Build();
}

// Apply edits the vector in place and counts on the fixture's offsets, so each entry needs a fresh
// copy of SoundKvlFixture. Numbers are little-endian: 1 in byte 37 makes the channel count 256,
// and 0xFF in the top length byte of slot 6 adds 4,278,190,080 to the size. Some entries upset the
// size as well, such as 43 patterns declared over two stored ones; their reasons hold only while
// the reader checks the counts before the size.
const std::vector<KvlDamage>& KvlDamages() {
    static const std::vector<KvlDamage> damages = {
        {"signature", [](Bytes& b) { b[1] = 'X'; }, "the signature is not \"KV\""},
        {"signature in lower case", [](Bytes& b) { b[0] = 'k'; }, "the signature is not \"KV\""},
        {"short", [](Bytes& b) { b.resize(3196); },
         "the file has 3196 bytes, fewer than the 3197 of its header and sample table"},
        {"one byte", [](Bytes& b) { b.resize(1); },
         "the file has 1 byte, fewer than the 3197 of its header and sample table"},
        {"empty", [](Bytes& b) { b.clear(); },
         "the file has 0 bytes, fewer than the 3197 of its header and sample table"},
        {"channels", [](Bytes& b) { b[36] = 5; }, "the channel count is 5, not 4, 6 or 8"},
        {"channels in the high byte", [](Bytes& b) { b[36] = 0, b[37] = 1; },
         "the channel count is 256, not 4, 6 or 8"},
        {"no patterns", [](Bytes& b) { b[34] = 0; },
         "the stored pattern count is 0, not 1 to 64 for 4 channels"},
        {"too many for 4", [](Bytes& b) { b[34] = 65; },
         "the stored pattern count is 65, not 1 to 64 for 4 channels"},
        {"too many for 6", [](Bytes& b) { b[36] = 6, b[34] = 43; },
         "the stored pattern count is 43, not 1 to 42 for 6 channels"},
        {"too many for 8", [](Bytes& b) { b[36] = 8, b[34] = 33; },
         "the stored pattern count is 33, not 1 to 32 for 8 channels"},
        {"title length", [](Bytes& b) { b[4] = 30; }, "the title's length byte is 30, above 29"},
        {"name length", [](Bytes& b) { b[299 + 46 * 62] = 200; },
         "the name of sample 63 has length byte 200, above 29"},
        {"one byte more", [](Bytes& b) { b.push_back(0); },
         "the file has 5250 bytes where its header makes 5249"},
        {"one byte less", [](Bytes& b) { b.pop_back(); },
         "the file has 5248 bytes where its header makes 5249"},
        {"a length too large", [](Bytes& b) { b[299 + 34] = 5; },
         "the file has 5249 bytes where its header makes 5250"},
        {"a length of 4 GB", [](Bytes& b) { b[299 + 46 * 5 + 37] = 0xFF; },
         "the file has 5249 bytes where its header makes 4278195329"},
    };
    return damages;
}
