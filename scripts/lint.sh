#!/usr/bin/env bash
# Checks the C++ sources against .clang-format and .clang-tidy. Takes the build folder whose
# compile_commands.json clang-tidy reads (configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?usage: lint.sh BUILD_FOLDER}
cd "$root"

# The generated code-page tables are written by their script, not by hand.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v '^platform/cp932/Cp932Tables.cpp$')
echo "== clang-format (${#sources[@]} files)"
clang-format --dry-run --Werror "${sources[@]}"

# clang-tidy reads each file as the build compiles it; the Windows adapter is built by MinGW only.
mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$' | grep -v -e '^platform/win32/' -e '/tests/' \
    -e '^tests/' -e '^bench/')
echo "== clang-tidy (${#units[@]} files)"
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
