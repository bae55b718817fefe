#!/usr/bin/env bash
# Cross-builds Tessel's core, tessel-cli.exe and their tests for 64-bit
# Windows (mingw-w64), runs the tests and tessel-cli.exe under Wine, and
# makes the Windows package (package-windows.sh). Exits non-zero when a
# test fails. Part of scripts/test.sh; runs alone as well.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$tessel_root/scripts/windows-build.sh"
tessel_install_packages windows

echo "== Windows build (mingw-w64)"
tessel_build_windows
tessel_start_wine
trap tessel_stop_wine EXIT

failed=0
cli="$tessel_win/core/tessel-cli.exe"

echo "== Windows tests under Wine"
for test in tests/unit/tessel_unit_tests.exe tests/structure/tessel_structure_tests.exe; do
  echo "-- $test"
  (cd "$tessel_win/core" && "$tessel_wine" "$test" --gtest_brief=1) || failed=1
done

# tessel-cli.exe itself: its words read as UTF-16 from the command line,
# and its output reaching a pipe byte for byte (UTF-8, LF, no CR added).
echo "-- tessel-cli.exe on forms in folders with German and Chinese names"
cli_failed() {
  echo "tessel-cli.exe: $1" >&2
  failed=1
}
work="$tessel_win/cli-check"
rm -rf "$work"
mkdir -p "$work/Übersicht/项目"
form="$work/Übersicht/项目/Form1.dfm"
printf 'object 窗体: TForm1\r\n  object Größe: TPanel\r\n    Left = 8\r\n  end\r\nend\r\n' >"$form"
cp "$form" "$work/original.dfm"
cd "$work"

printf '窗体 : TForm1 : 1\n  Größe : TPanel : 2\n' >expected.txt
"$tessel_wine" "$cli" outline 'Übersicht\项目\Form1.dfm' >outline.txt || cli_failed "outline failed"
cmp -s outline.txt expected.txt || cli_failed "outline through a pipe is not the expected bytes: $(od -c outline.txt | head -3)"

"$tessel_wine" "$cli" find 'Übersicht' --class TPanel >found.txt 2>/dev/null || cli_failed "find failed"
printf 'Übersicht\\项目\\Form1.dfm:2: Größe : TPanel\n' | cmp -s - found.txt || cli_failed "find listed: $(cat found.txt)"

"$tessel_wine" "$cli" clear 'Übersicht/项目\Form1.dfm' 2 -o 'Übersicht\项目/Form1.dfm' || cli_failed "clear failed"
cmp -s "$form.bak.qel" original.dfm || cli_failed "the backup is not the previous file"
[ "$(stat -c %s "$form")" = "$(stat -c %s original.dfm)" ] || cli_failed "clearing changed the file's size"
printf '窗体 : TForm1 : 1\n' | cmp -s - <("$tessel_wine" "$cli" outline "$form") || cli_failed "the cleared object is still there"

# A binary form holds bytes such as LF (in its header): standard output must
# not add a CR before them.
"$tessel_wine" "$cli" convert original.dfm --to binary -o binary.dfm || cli_failed "convert to binary failed"
"$tessel_wine" "$cli" convert binary.dfm --to binary -o - >copied.dfm || cli_failed "convert to standard output failed"
cmp -s copied.dfm binary.dfm || cli_failed "a binary form through a pipe changed: $(od -c copied.dfm | head -2)"
"$tessel_wine" "$cli" convert binary.dfm --to text -o - | cmp -s - original.dfm || cli_failed "the binary form's text is not the original"

status=0
"$tessel_wine" "$cli" outline 'Übersicht\缺少.dfm' 2>error.txt || status=$?
[ "$status" = 1 ] || cli_failed "a missing file gave status $status"
grep -qF 'Übersicht\缺少.dfm' error.txt || cli_failed "the message does not name the file: $(cat error.txt)"
cd "$tessel_root"

if [ "$failed" != 0 ]; then
  echo "Windows tests failed" >&2
  exit 1
fi
echo "tessel-cli.exe: outline, find, clear, convert and a missing file as expected"

echo "== Windows package"
bash "$tessel_root/scripts/package-windows.sh"
