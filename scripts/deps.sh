#!/usr/bin/env bash
# Installs the Debian packages that fennelpad needs, one list at a time:
#   deps.sh run      building and running the program (scripts/run.sh)
#   deps.sh display  the private X display that scripts/run.sh starts when there is no desktop
#   deps.sh test     everything the test command builds and runs (scripts/test.sh): all of the above too
#   deps.sh windows  the Windows program's cross build and its tests under Wine (scripts/test-windows.sh)
#   deps.sh bench    the benchmark and the peer editors it measures (scripts/bench.sh)
# Only packages that are missing are installed; when nothing is missing it does nothing at all.
set -euo pipefail

run_packages=(
    g++ cmake make qt6-base-dev libxcb1-dev
    # Qt's own Japanese texts for the standard buttons, a Japanese font, and Qt on Wayland desktops
    qt6-translations-l10n fonts-ipafont-gothic qt6-wayland
)
display_packages=(
    # a headless display with a window manager and a tray, a click on the tray icon and a screenshot
    xvfb xauth openbox trayer xdotool imagemagick
)
test_packages=(
    libgtest-dev libgmock-dev python3
    # the benchmark is built (not run) by the test command, so that it keeps compiling
    libbenchmark-dev
    # the end-to-end tests drive the program on the headless display with these
    xclip x11-utils
    # native Wayland in the end-to-end tests: the weston compositor, and a private session bus with a
    # StatusNotifierWatcher (written in Python) for the tray there
    weston dbus-daemon libglib2.0-bin python3-dbus python3-gi
    # clang's libFuzzer for the settings-file fuzz test
    clang libclang-rt-14-dev
    # the style and function-size checks
    clang-format clang-tidy
    # real Shift-JIS sample files for the code-page tests
    libpython3.11-testsuite
    # reads the rendered Japanese captions back in the end-to-end tests
    tesseract-ocr tesseract-ocr-jpn
    # the install tests: the desktop entry, metainfo and manual page validators, and cpack's
    # shared-library check for the Debian package
    desktop-file-utils appstream groff-base dpkg-dev
)

windows_packages=(
    cmake make python3 g++ g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    googletest libgtest-dev wine wine64 locales xvfb xdotool imagemagick tesseract-ocr tesseract-ocr-jpn
    # the program file's icon group, listed by the test command
    icoutils
)
bench_packages=(
    libbenchmark-dev x11-apps
    # bench/desktop/paint_watch: what the X server draws, and the input it sends
    libxcb-damage0-dev libxcb-xfixes0-dev libxcb-xtest0-dev
    # the peers, installed for the benchmark only
    featherpad mousepad gedit
)

case "${1:-}" in
    run) packages=("${run_packages[@]}") ;;
    display) packages=("${display_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${display_packages[@]}" "${test_packages[@]}") ;;
    windows) packages=("${windows_packages[@]}") ;;
    bench) packages=("${run_packages[@]}" "${display_packages[@]}" x11-utils python3 "${bench_packages[@]}") ;;
    *)
        echo "usage: deps.sh run|display|test|windows|bench" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != installed ]]; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi

# apt-get's chatter goes to a log that is shown only when something fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run_quietly() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "deps: failed: $*" >&2
        exit 1
    fi
}

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
run_quietly "${sudo[@]}" apt-get update
# Recommends stay out: they would bring the GTK platform theme, whose native file dialog tests cannot drive.
run_quietly "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
