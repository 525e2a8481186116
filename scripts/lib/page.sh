# SPDX-License-Identifier: MIT
# Sourced by the scripts that need the page in the browser: builds it into build-web/ (the page
# to serve in build-web/page/, the one file in build-web/veldran.html), with the npm packages of
# web/package-lock.json.
#   build_page
# Needs packages.sh sourced before it, and the working directory at the top of the tree.

build_page() {
    need_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    # Debian's npm is a package of its own; a Node.js from elsewhere brings its own npm.
    command -v npm >/dev/null || need_packages npm
    (cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    emcmake cmake -S . -B build-web -DVELDRAN_WERROR=ON >/dev/null
    cmake --build build-web -j "$(build_jobs)"
}
