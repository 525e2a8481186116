// SPDX-License-Identifier: MIT
// One sound KVL module built byte by byte, and every way of damaging it that the KVL reader
// names, with the reason it gives: the one table that the reader's tests, kvldump's and
// kvl2mod's run. Built here rather than converted, so that a fault in the writer cannot fail the
// reader's tests.
#pragma once

#include <cstdint>
#include <vector>

// 5,249 bytes: "song" as its title, 4 channels, two stored patterns (the second holding note 24
// of instrument 0 at row 2 of channel 4), an order list of 0, 1 and the end marker, and slot 1
// "s" with the four unsigned bytes 0x81 to 0x84.
std::vector<std::uint8_t> SoundKvlFixture();

struct KvlDamage {
    const char* Label;
    void (*Apply)(std::vector<std::uint8_t>&);
    const char* Reason;  // what the reader says of the damaged bytes
};

const std::vector<KvlDamage>& KvlDamages();
