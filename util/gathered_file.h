// SPDX-License-Identifier: MIT
// A file as the pieces of one gathered write (WriteAll, WriteTargetFile): its bytes stay wherever
// their owner keeps them, and the file is the pieces in order. Both module writers build their
// files as one, so that a whole module goes out with as few writes as the system allows. A piece
// may be marked to go out with the sign bit of every byte flipped: a sample body, which one format
// holds signed and the other unsigned, is written from the source's own bytes, flipped either
// where they lie (FlipWhereTheyLie, for a run that holds its source in memory of its own) or on
// the way into a block of the whole file (CopyGatheredFile).
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/byte_view.h"
#include "util/contract.h"
#include "util/sign_flip.h"

template <std::size_t Capacity>
struct GatheredFile {
    std::array<ByteView, Capacity> Pieces{};
    std::bitset<Capacity> Flipped;  // the pieces to go out with every byte's sign bit flipped
    std::size_t PieceCount = 0;
    std::uint64_t Bytes = 0;  // the file's size: the pieces' sizes summed

    void Clear() {
        PieceCount = 0;
        Bytes = 0;
        Flipped.reset();
    }

    void Add(ByteView piece) {
        VELDRAN_EXPECTS(PieceCount < Capacity);
        Pieces[PieceCount++] = piece;
        Bytes += piece.size();
    }

    void AddFlipped(ByteView piece) {
        Flipped.set(PieceCount);
        Add(piece);
    }

    std::span<const ByteView> View() const { return std::span(Pieces).first(PieceCount); }
};

// Flips the marked pieces where they lie, in `writable`, the caller's own bytes that hold every
// one of them; afterwards the pieces go out as they are. Once only: a second flip undoes the first.
template <std::size_t Capacity>
void FlipWhereTheyLie(GatheredFile<Capacity>& file, std::span<std::uint8_t> writable) {
    for (std::size_t i = 0; i < file.PieceCount; ++i) {
        if (!file.Flipped.test(i)) {
            continue;
        }
        const ByteView piece = file.Pieces[i];
        VELDRAN_EXPECTS(piece.empty() ||
                        (piece.data() >= writable.data() &&
                         piece.data() + piece.size() <= writable.data() + writable.size()));
        FlipSign(writable.data() + (piece.data() - writable.data()), piece.size());
    }
    file.Flipped.reset();
}

// The whole file in `target`, which has room for file.Bytes bytes and overlaps no piece: each
// piece copied, the marked ones flipped on the way.
template <std::size_t Capacity>
void CopyGatheredFile(const GatheredFile<Capacity>& file, std::span<std::uint8_t> target) {
    VELDRAN_EXPECTS(target.size() >= file.Bytes);
    std::uint8_t* at = target.data();
    for (std::size_t i = 0; i < file.PieceCount; ++i) {
        const ByteView piece = file.Pieces[i];
        if (file.Flipped.test(i)) {
            FlipSignInto(at, piece.data(), piece.size());
        } else if (!piece.empty()) {
            std::copy(piece.begin(), piece.end(), at);
        }
        at += piece.size();
    }
}

// The same into a vector of its own.
template <std::size_t Capacity>
std::vector<std::uint8_t> GatheredBytes(const GatheredFile<Capacity>& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Bytes));
    CopyGatheredFile(file, bytes);
    return bytes;
}
