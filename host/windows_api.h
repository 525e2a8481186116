// SPDX-License-Identifier: MIT
// <windows.h> as the Windows units include it: without the min and max macros, and without the
// two names it would take from the project's own interface (its OpenFile function, its
// ReplaceFile macro).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define OpenFile WindowsOpenFile
#include <windows.h>
#undef OpenFile
#undef ReplaceFile

#include <string>
#include <string_view>

// A file name held as UTF-8 as the system's calls take it: UTF-16, and in the long form
// ("\\?\C:\...") where it may be longer than the system takes otherwise (file_io_windows.cpp).
std::wstring WidePath(std::string_view name);
