# SPDX-License-Identifier: MIT
# find_package(veldran): the imported targets veldran::veldran, libveldran.so, and
# veldran::veldran_static, libveldran.a, which a program links with the C++ runtime.
include(${CMAKE_CURRENT_LIST_DIR}/veldranTargets.cmake)
