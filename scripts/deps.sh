#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing fennelpad need.
# Only packages that are missing are installed; when nothing is missing it does nothing at all.
set -euo pipefail

packages=(
    # build
    g++ cmake make libgtest-dev libgmock-dev qt6-base-dev libxcb1-dev qt6-translations-l10n fonts-ipafont-gothic
    # a headless display with a window manager and a tray, and the tools the end-to-end tests drive it with
    xvfb openbox trayer xdotool imagemagick xclip x11-utils xauth python3
    # clang's libFuzzer for the settings-file fuzz test
    clang libclang-rt-14-dev
    # real Shift-JIS sample files for the code-page tests
    libpython3.11-testsuite
    # reads the rendered Japanese captions back in the end-to-end tests
    tesseract-ocr tesseract-ocr-jpn
)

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
