#!/usr/bin/env bash
# Makes dist/tessel-cli-windows-x64.zip: tessel-cli.exe for 64-bit Windows,
# which runs alone (its C and C++ runtime is linked in), and README.txt,
# docs/windows-README.txt with the version the program tells and CR LF line
# ends. Run by scripts/test.sh (through windows-tests.sh), so that the
# package can not rot unseen.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$tessel_root/scripts/windows-build.sh"
tessel_install_packages windows

echo "== tessel-cli.exe for Windows"
tessel_build_windows tessel-cli
exe="$tessel_win/core/tessel-cli.exe"

# Only Windows's own libraries: none of mingw's (libstdc++, libgcc, winpthread).
dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')"
if grep -qi '^lib' <<<"$dlls"; then
  echo "tessel-cli.exe needs libraries that Windows does not have: $(grep -i '^lib' <<<"$dlls" | tr '\n' ' ')" >&2
  exit 1
fi

stage="$tessel_win/package"
rm -rf "$stage"
mkdir -p "$stage" "$tessel_root/dist"
cp "$exe" "$stage/tessel-cli.exe"

# The program as packed, alone in a folder, answers; its version goes into
# the README.
tessel_start_wine
trap tessel_stop_wine EXIT
(cd "$stage" && "$tessel_wine" tessel-cli.exe --help >/dev/null)
version="$(cd "$stage" && "$tessel_wine" tessel-cli.exe --version | tr -d '\r' | sed -n 's/^tessel-cli //p')"
if [ -z "$version" ]; then
  echo "tessel-cli.exe --version told no version" >&2
  exit 1
fi
sed "s/@VERSION@/$version/g; s/\$/\r/" "$tessel_root/docs/windows-README.txt" >"$stage/README.txt"
if grep -q '@VERSION@\|```' "$stage/README.txt"; then
  echo "README.txt still holds a placeholder or Markdown" >&2
  exit 1
fi

zip_file="$tessel_root/dist/tessel-cli-windows-x64.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -X "$zip_file" tessel-cli.exe README.txt)

echo "Made $zip_file ($(du -k "$zip_file" | cut -f1) KB): $(zip -sf "$zip_file" | sed -n 's/^  //p' | tr '\n' ' ')"
