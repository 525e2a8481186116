// SPDX-License-Identifier: MIT
// The few functions of the converting layers that the programs of a distribution's packages call
// in the shared library rather than in copies of their own: those that read a module's bytes,
// where a mend for a bad input lands, so that the mend reaches the programs with the library's
// package. libveldran.so exports them in a version node of their own, beside its C interface, for
// the programs of the same build alone (libveldran/veldran.map); elsewhere the mark does nothing.
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
#define VELDRAN_SHARED_ENTRY __attribute__((visibility("default")))
#else
#define VELDRAN_SHARED_ENTRY
#endif
