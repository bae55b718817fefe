# Sourced by run.sh and test.sh: installs the Debian 12 packages Tessel needs.
# Nothing is installed when they are all present already.

TESSEL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev
  qt6-base-dev
  fonts-liberation2 fonts-wqy-microhei
  xvfb xauth xdg-utils
  acl attr
  clang libclang-rt-14-dev
  ccache
  libeditorconfig-dev
  libpugixml-dev
  python3-jsonschema   # the check's test validates SARIF logs against their schema
  fp-compiler          # units that clear and replace changed are compiled by Free Pascal
)

# The Windows build (scripts/windows-tests.sh, scripts/package-windows.sh):
# the mingw-w64 cross compiler, GoogleTest's sources to build for it, Wine
# to run what it makes, zip to pack it.
TESSEL_WINDOWS_PACKAGES=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix
  googletest
  wine64
  zip
)

# Installs the packages Tessel needs; with "windows", those of the Windows
# build instead (without the packages they only recommend).
tessel_install_packages() {
  local wanted=("${TESSEL_PACKAGES[@]}")
  local extra=()
  if [ "${1:-}" = windows ]; then
    wanted=("${TESSEL_WINDOWS_PACKAGES[@]}")
    extra=(--no-install-recommends)
  fi
  local missing=()
  local pkg
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Tessel needs these Debian packages: ${missing[*]}" >&2
    echo "Run this script as root (sudo), or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${extra[@]}" "${missing[@]}"
}

tessel_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Every build of these scripts goes through ccache when it is there, so a
# second build compiles only what changed.
tessel_cmake_options=()
command -v ccache >/dev/null && tessel_cmake_options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The Release build in build/: run.sh builds the window in it and test.sh
# everything, with the same configuration, so neither rebuilds what the
# other built.
tessel_release_build=(build -DCMAKE_BUILD_TYPE=Release)

# Configures and builds one build folder:
#   tessel_build FOLDER [cmake options...] [-- TARGET...]
# builds the targets named after "--", or everything.
tessel_build() {
  local dir="$1"
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  if [ $# -gt 0 ]; then
    shift
    targets=(--target "$@")
  fi
  cmake -S "$tessel_root" -B "$tessel_root/$dir" -G Ninja "${tessel_cmake_options[@]}" "${options[@]}" >/dev/null
  cmake --build "$tessel_root/$dir" -j "$(nproc)" "${targets[@]}"
}
