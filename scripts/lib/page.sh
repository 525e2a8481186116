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

# Starts what the browsers of the page's tests need, for this run only, and exports where they
# are: an X display (Xvfb, at the first free number) as DISPLAY, and a PulseAudio server whose
# one sink goes nowhere, in FOLDER, as PULSE_SERVER. Adds their process ids to the array
# `services`, for the caller to stop.
#   start_browser_services FOLDER
start_browser_services() {
    local folder="$1"
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$folder/xvfb.log" 2>&1 &
    services+=("$!")
    local display=""
    read -r -t 20 display <&"$displayfd" || true
    exec {displayfd}>&-
    if [ -z "$display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$folder/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$display"
    mkdir -m 700 "$folder/runtime"
    export XDG_RUNTIME_DIR="$folder/runtime"
    export PULSE_SERVER="unix:$folder/runtime/pulse/native"
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
        --load="module-native-protocol-unix auth-anonymous=1" \
        --load="module-null-sink sink_name=nowhere" >"$folder/pulse.log" 2>&1 &
    services+=("$!")
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "PulseAudio did not start:" >&2
    cat "$folder/pulse.log" >&2
    exit 1
}
