# Sourced after setup.sh by windows-tests.sh and package-windows.sh: builds
# Tessel's core, tessel-cli.exe and their tests for 64-bit Windows with
# mingw-w64 into build-win/ (no window: that needs a Qt for Windows, see
# docs/windows.md), and runs Windows programs under Wine.

tessel_win="$tessel_root/build-win"
tessel_wine=/usr/lib/wine/wine64

# GoogleTest from Debian's sources, built for Windows once, in build-win/gtest.
tessel_build_windows_gtest() {
  [ -f "$tessel_win/gtest/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
  cmake -S /usr/src/googletest -B "$tessel_win/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$tessel_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$tessel_win/gtest" >/dev/null
  cmake --build "$tessel_win/googletest" -j "$(nproc)" >/dev/null
  cmake --install "$tessel_win/googletest" >/dev/null
}

# tessel_build_windows [TARGET...]: everything the Windows build has, or
# the targets named.
tessel_build_windows() {
  tessel_build_windows_gtest
  cmake -S "$tessel_root" -B "$tessel_win/core" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$tessel_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTESSEL_BUILD_UI=OFF -DCMAKE_PREFIX_PATH="$tessel_win/gtest" \
    $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$tessel_win/core" -j "$(nproc)" "${targets[@]}"
}

# Wine in a prefix of its own, with no display, nothing offered to install,
# and names passed between Linux and Windows as UTF-8.
tessel_start_wine() {
  export WINEPREFIX="$tessel_win/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=C.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    "$tessel_wine" wineboot --init >"$tessel_win/wineboot.log" 2>&1
    # wineboot returns before the prefix is written out; the next program
    # would otherwise find it unmade and make it again.
    /usr/lib/wine/wineserver -w || true
  fi
  # One server for every program of the run: a program started while the
  # previous one's server was going away could lose its connection.
  /usr/lib/wine/wineserver -p 2>/dev/null || true
}

# Waits for this prefix's Wine server to end, as it does once its last
# program has.
tessel_stop_wine() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w || true
}
