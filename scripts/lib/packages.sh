# SPDX-License-Identifier: MIT
# Sourced by the scripts: makes sure the Debian packages a step needs are installed.
#   need_packages PACKAGE...
# As root, installs the missing ones with apt-get; otherwise prints the apt-get line and stops.

package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

need_packages() {
    local missing=()
    local package
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are needed: ${missing[*]}" >&2
        echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    # Another install on the machine may hold dpkg's lock for a while: wait for it.
    apt-get -o DPkg::Lock::Timeout=600 update -qq >&2
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# What every build of the converter needs.
BUILD_PACKAGES=(cmake make g++ libc6-dev)

# What the manual pages' tests need: groff to check them, man to render them.
DOC_PACKAGES=(groff-base man-db)

# What the two oracles need besides that: their tests and scripts/oracle-check.
ORACLE_PACKAGES=(libxmp-dev libopenmpt-dev pkg-config)

# What scripts/fuzz needs besides the build: clang++ with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# What bench/run needs beside the build.
BENCH_PACKAGES=(valgrind libxmp-dev pkg-config time)

build_jobs() { nproc 2>/dev/null || echo 2; }

# What the Windows build needs besides that: the cross compiler, GoogleTest's source to build
# the tests with it, and wine to run them.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64)

# What scripts/package needs besides the builds: gzip for the Debian files, groff for the
# manual pages as text, lintian to check the Debian packages, dpkg-dev for dpkg-shlibdeps and
# dpkg-buildflags, pkg-config for the programs built against the library, abigail-tools for the
# library's ABI, and python3 with pytest for the Python module's package (install-check).
PACKAGE_PACKAGES=(gzip groff-base lintian dpkg-dev pkg-config abigail-tools python3 python3-pytest)

# What the Python module's tests need: Debian's python3 and pytest.
PYTHON_PACKAGES=(python3 python3-pytest)

# What the page in the browser needs: emscripten to build it, Node.js for its build and tests,
# and Debian's chromium for the tests to drive (a browser downloaded by npm does not work here).
WEB_PACKAGES=(emscripten nodejs chromium)

# The other engines the page's tests run in, and what they run on: Firefox ESR; WebKitGTK's
# WebKitWebDriver with its MiniBrowser, on Xvfb's display; PulseAudio, which Firefox and WebKitGTK
# need to play at all.
BROWSER_PACKAGES=(firefox-esr webkit2gtk-driver xvfb pulseaudio)
