// SPDX-License-Identifier: MIT
// The oracle: converts one MOD file with the project's own code and compares the KVL result,
// field by field, with what libxmp (an independent, widely used MOD reader) reads from the same
// bytes. What the conversion loses on purpose and what libxmp changes on load are each
// accounted for in one place in oracle_compare.cpp; everything else must agree exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tests/oracle/oracle_report.h"

// Two facts about libxmp that the comparison rests on, each shown by a fixture in the oracle
// test. libxmp numbers notes in semitones and gives period 1712, KVL note 0, the number 37; the
// table's other periods follow one by one.
inline constexpr int LibxmpNoteOffset = 37;
// With a loop, libxmp overwrites this many bytes just after the loop's end in its own copy of
// the sample (with the loop's first bytes, for its mixer).
inline constexpr std::size_t LibxmpLoopGuardBytes = 4;

// Converts `source` in process and compares the result with libxmp's reading of it. `name`
// only labels the mismatch lines.
OracleReport CheckModule(std::string_view name, std::span<const std::uint8_t> source);

// The comparison alone, of a KVL file said to be the conversion of `source`.
OracleReport CompareWithLibxmp(std::string_view name, std::span<const std::uint8_t> source,
                               std::span<const std::uint8_t> kvl);

// The round trip, MOD to KVL to MOD, in process: veldran's conversion of `source`, kvl2mod's of
// that, and veldran's again, which must give back the same KVL module byte for byte (the first
// law); then libxmp's reading of kvl2mod's MOD module against its reading of `source`, which must
// agree, cell for cell and sample byte for byte, apart from what the KVL module loses (what
// veldran -v names, the period between two notes that takes the lower one, the instrument
// numbers above 128 that wrap) and the finetune (the second law). Identity failures and
// disagreements are both mismatches; Cells and Samples count what was compared.
OracleReport CheckRoundTrip(std::string_view name, std::span<const std::uint8_t> source);

// The second law's comparison alone, of `back` said to be kvl2mod's MOD module of the conversion
// of `source`.
OracleReport CompareRoundTrip(std::string_view name, std::span<const std::uint8_t> source,
                              std::span<const std::uint8_t> back);
