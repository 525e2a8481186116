// The parts of a file name that the name rules look at, by the host's own rules.
#pragma once

#include <cstddef>
#include <string_view>

// Where the last path component of `name` starts: after the last directory separator, and on a
// host with drives after a drive prefix such as "C:".
std::size_t LastComponentStart(std::string_view name);

// 1-based position of the last "." in the last path component, counted in the whole name; 0
// when that component has none.
std::size_t LastDotInComponent(std::string_view name);
