#!/bin/sh
# Makes docs/screenshot.png (the window with a small sample form open and one
# object marked) and docs/screenshot-daily-work.png (the outline filtered,
# every button chosen by its class and cleared in one step). Builds nothing:
# give it the build folder that holds the window program (for example
# build/). Runs under xvfb-run when it is there, otherwise on Qt's offscreen
# platform.
# Usage: scripts/screenshot.sh BUILD_DIR [OUT_FOLDER]
set -eu

build_dir=${1:?usage: scripts/screenshot.sh BUILD_DIR [OUT.png]}
repo=$(cd "$(dirname "$0")/.." && pwd)
out_dir=${2:-$repo/docs}
shooter=$build_dir/docs/shots/tessel-shots
[ -x "$build_dir/tessel" ] || { echo "screenshot.sh: no window program in $build_dir" >&2; exit 1; }
[ -x "$shooter" ] || { echo "screenshot.sh: no $shooter; build the tests first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window remembers nothing from the user's own sessions, nor keeps
# anything of this one.
export XDG_CONFIG_HOME="$work/config"
sample=$work/Sample.dfm
# Lines end with CR LF, as the form designer writes them.
sed 's/$/\r/' > "$sample" <<'FORM'
object MainForm: TMainForm
  Left = 192
  Top = 114
  Caption = '订单 Orders'
  ClientHeight = 420
  ClientWidth = 640
  object ToolPanel: TPanel
    Left = 0
    Top = 0
    Width = 640
    Height = 41
    Align = alTop
    object SaveButton: TButton
      Left = 8
      Top = 8
      Caption = 'Save'
    end
    object PrintButton: TButton
      Left = 96
      Top = 8
      Caption = 'Print'
    end
  end
  object OrderGrid: TDBGrid
    Top = 41
    Align = alClient
    Columns = <
      item
        FieldName = 'ID'
      end
      item
        FieldName = 'Customer'
      end>
  end
  object StatusBar1: TStatusBar
    Top = 401
    SimplePanel = True
  end
end
FORM

mkdir -p "$out_dir"
shoot() {
  if command -v xvfb-run >/dev/null 2>&1; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$shooter" "$sample" "$@"
  else
    QT_QPA_PLATFORM=offscreen "$shooter" "$sample" "$@"
  fi
}
shoot "$out_dir/screenshot.png" mark 7
shoot "$out_dir/screenshot-daily-work.png" clear-class Button TButton
echo "screenshot.sh: wrote $out_dir/screenshot.png and $out_dir/screenshot-daily-work.png"
