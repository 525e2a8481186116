// A file as the pieces of one gathered write (WriteAll, WriteTargetFile): its bytes stay wherever
// their owner keeps them, and the file is the pieces in order. Both module writers build their
// files as one, so that a whole module goes out with as few writes as the system allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/contract.h"
#include "util/file_io.h"

template <std::size_t Capacity>
struct GatheredFile {
    std::array<ByteView, Capacity> Pieces{};
    std::size_t PieceCount = 0;
    std::uint64_t Bytes = 0;  // the file's size: the pieces' sizes summed

    void Clear() {
        PieceCount = 0;
        Bytes = 0;
    }

    void Add(ByteView piece) {
        VELDRAN_EXPECTS(PieceCount < Capacity);
        Pieces[PieceCount++] = piece;
        Bytes += piece.size();
    }

    std::span<const ByteView> View() const { return std::span(Pieces).first(PieceCount); }
};

// The pieces' bytes, one after another, in one block of memory.
std::vector<std::uint8_t> JoinedPieces(std::span<const ByteView> pieces);
