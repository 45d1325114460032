#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 (preset "windows") and runs its tests under Wine on a private
# Xvfb display: ctest (core, contract suite on the Windows adapter, the adapter's own tests), the check that
# both builds decode code page 932 alike, and the end-to-end scenario in tests/e2e-windows. Installs what is
# missing from Debian's archive. Exits non-zero when the build or any test fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# FENNELPAD_WINDOWS_BUILD names another build folder (a work tree shared by several people, each with a
# build of their own).
build="${FENNELPAD_WINDOWS_BUILD:-$root/build-windows}"

# --- what the build and the tests need, and a private Wine prefix on a private display ------------
# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"
wine_prerequisites

work=$(mktemp -d /tmp/fennelpad-windows-XXXXXX)
cleanup() {
    set +e
    wine_session_end
    [[ -n ${tester_prefix:-} ]] && as_tester wineserver -k 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Missing DLLs must stay visible; the rest of Wine's chatter is not wanted.
export WINEDEBUG=-all,err+module
wine_session_start
# A program that ends by a fault (as one test's program does) gets Wine's debugger report, not its window.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$work/reg.log" 2>&1
if ! wine cmd /c "echo %SystemRoot%" 2>/dev/null | grep -qi windows; then
    echo "Wine does not run 64-bit programs here" >&2
    exit 1
fi

# --- an ordinary user's own Wine session, for what permissions decide -----------------------------
# Root may write every folder; what a user may not write is tried as this user, in a prefix of theirs.
tester=fennelpad-tester
id -u "$tester" >/dev/null 2>&1 || useradd --create-home --shell /usr/sbin/nologin "$tester"
chmod 711 "$work"
mkdir -p "$work/tester" "$work/read-only"
chown "$tester": "$work/tester"
tester_prefix="$work/tester/prefix"
as_tester() {
    runuser -u "$tester" -- env WINEPREFIX="$tester_prefix" WINEARCH=win64 DISPLAY="$DISPLAY" LANG="$LANG" \
        LC_ALL="$LC_ALL" WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES" "$@"
}
echo "== preparing $tester's Wine prefix"
as_tester wine wineboot -i >"$work/tester-wineboot.log" 2>&1
as_tester wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$work/tester-wineboot.log" 2>&1

# --- build -----------------------------------------------------------------------------------------
echo "== configure and build (preset windows)"
cmake --preset windows -S "$root" -B "$build" -DFENNELPAD_WERROR=ON >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"

exe="$build/bin/fennelpad.exe"
echo "== checking $exe"
[[ $(LC_ALL=C x86_64-w64-mingw32-objdump -f "$exe") == *"file format pei-x86-64"* ]] || { echo "not a 64-bit program" >&2; exit 1; }
imports=$(LC_ALL=C x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
allowed="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll"
allowed+=" user32.dll uxtheme.dll"
for dll in $imports; do
    [[ " $allowed " == *" $dll "* ]] || { echo "fennelpad.exe imports $dll, which is not a system DLL" >&2; exit 1; }
done
echo "imports only system DLLs: $(echo $imports)"
[[ $(LC_ALL=C x86_64-w64-mingw32-objdump -h "$exe") == *" .rsrc "* ]] || { echo "no resources in fennelpad.exe" >&2; exit 1; }
# The icon group as the program file holds it: the window's and the tray's 16-colour images of 16 and 32
# pixels, then each larger size drawn in 32 bits (win32_program_file_tests looks at their pixels).
wrestool -x -t 14 -o "$work/icon.ico" "$exe"
icons=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2x\3/p' |
    tr '\n' ' ')
if [[ $icons != "16x16x4 32x32x4 20x20x32 24x24x32 40x40x32 48x48x32 64x64x32 256x256x32 " ]]; then
    echo "fennelpad.exe's icon group holds $icons" >&2
    exit 1
fi
echo "the icon group holds $icons"

# --- tests -----------------------------------------------------------------------------------------
# The session's desktop process and services start here, not inside a test, where they would hold on to
# ctest's output pipe and keep every test waiting.
wine_anchor_start "$build/platform/win32/tests/wine_session_anchor.exe"

failed=0
echo "== ctest (under Wine)"
# What the preset "windows" asks of ctest, for any build folder.
ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 -j"$(nproc)" || failed=1

# One reading of code page 932 on both builds: the table of what each decodes for every input of one or
# two bytes, from the Linux build's decoder, the same decoder built for Windows, and the Windows program's
# own conversion, must be the same file.
echo "== code page 932 decoded alike by both builds"
linux="$build/linux-cp932"
if cmake -S "$root" -B "$linux" -DFENNELPAD_QT=OFF -DFENNELPAD_WERROR=ON >"$work/linux-configure.log" 2>&1 &&
    cmake --build "$linux" --target cp932_tests -j"$(nproc)" >"$work/linux-build.log" 2>&1; then
    FENNELPAD_CP932_DECODED="$work/decoded-linux.txt" "$linux/tests/platform/cp932_tests" \
        --gtest_filter='Cp932Decode.EveryInput*' >"$work/decoded-linux.log" 2>&1 || failed=1
    FENNELPAD_CP932_DECODED="$(winepath -w "$work/decoded-shared.txt")" wine "$build/tests/platform/cp932_tests.exe" \
        --gtest_filter='Cp932Decode.EveryInput*' >"$work/decoded-shared.log" 2>&1 || failed=1
    FENNELPAD_CP932_DECODED="$(winepath -w "$work/decoded-program.txt")" \
        wine "$build/platform/win32/tests/win32_adapter_tests.exe" \
        --gtest_filter='Platform.EveryInputOfOneOrTwoBytes*' >"$work/decoded-program.log" 2>&1 || failed=1
    if cmp "$work/decoded-linux.txt" "$work/decoded-shared.txt" &&
        cmp "$work/decoded-linux.txt" "$work/decoded-program.txt"; then
        echo "the Linux and the Windows build decode all $(wc -l <"$work/decoded-linux.txt") inputs alike"
    else
        echo "the builds decode code page 932 differently" >&2
        failed=1
    fi
else
    cat "$work/linux-configure.log" "$work/linux-build.log" >&2
    failed=1
fi

echo "== a folder that an ordinary user may only read (as $tester)"
as_tester env FENNELPAD_READ_ONLY_FOLDER="Z:${work//\//\\}\\read-only" \
    wine "$build/platform/win32/tests/win32_adapter_tests.exe" --gtest_filter='FileSystem.CanWrite*' \
    >"$work/tester-tests.log" 2>&1 || { cat "$work/tester-tests.log"; failed=1; }
tail -1 "$work/tester-tests.log"
as_tester wineserver -k 2>/dev/null || true

echo "== end to end under Wine"
mkdir -p "$work/e2e"
FENNELPAD_E2E_USER="$tester" FENNELPAD_E2E_USER_PREFIX="$tester_prefix" \
python3 "$root/tests/e2e-windows/scenario.py" "$exe" "$build/platform/win32/tests/dialog_probe.exe" "$work/e2e" ||
    { failed=1; cp "$work"/e2e/*.png "$build/" 2>/dev/null && echo "screenshot kept in $build"; }

if ((failed)); then
    echo "== some Windows tests failed" >&2
    exit 1
fi
echo "== all Windows tests passed"
