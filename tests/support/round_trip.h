// SPDX-License-Identifier: MIT
// The two programs one after the other, as a user runs them, in a directory of their own: a
// MOD module through veldran, a KVL module through kvl2mod, and the round trip of the first law
// of the way back, which must give back veldran's KVL module byte for byte.
#pragma once

#include <string>

#include "tests/support/test_files.h"

// What veldran makes of `mod`; nothing when it does not convert it.
std::optional<Bytes> VeldranOf(const Bytes& mod);

// What kvl2mod makes of `kvl`; nothing when it does not convert it.
std::optional<Bytes> Kvl2ModOf(const Bytes& kvl);

// kvl2mod, then veldran, on `kvl`, which veldran made: empty when they give back `kvl` byte for
// byte, without a word from either and without a file left beside; otherwise what went wrong.
std::string RoundTripFault(const Bytes& kvl);
