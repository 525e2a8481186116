// SPDX-License-Identifier: MIT
// A view of bytes that someone else owns: a piece of a file to write, a part of a module read.
#pragma once

#include <cstdint>
#include <span>

using ByteView = std::span<const std::uint8_t>;
