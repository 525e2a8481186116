/*
 * Joins the pieces into one vector that owns its bytes, measuring them first so that the copying
 * never reallocates.
 */
#include "util/gathered_file.h"

std::vector<std::uint8_t> JoinedPieces(std::span<const ByteView> pieces) {
    std::size_t size = 0;
    for (const ByteView piece : pieces) {
        size += piece.size();
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    for (const ByteView piece : pieces) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}
