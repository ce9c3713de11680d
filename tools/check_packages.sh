#!/usr/bin/env bash
# Checks the Debian packages of the package presets as a line PC and an integrator meet
# them (the package stage of tools/run_tests.sh runs it after building them):
#   tools/check_packages.sh [NATIVE_PACKAGES_DIR [ARM64_PACKAGES_DIR]]
# (default build-package/packages and build-package-aarch64/packages). The packages are
# installed with dpkg into scratch roots (and purged again at the end, leaving nothing);
# their dependencies are met by this machine's packages; there
# - no installed file names the source or build tree, also of cmake --install under
#   another prefix (whose pkg-config file names it, whose inspector finds its plug-in);
# - the installed inspector runs on its sample, finding its plug-in by itself, and says
#   its version; its manual page renders without a warning; its completion completes;
# - a C caller of snprintf_s and a C++ host that dlopens the plug-in build and run
#   against the installed files, through pkg-config (a Makefile) and through
#   find_package (a CMake project);
# - lintian finds no error or warning (informational and pedantic tags are listed);
# - the arm64 packages' files are listed with their architectures, their installed
#   inspector, and the caller and host cross-built against them (pkg-config and
#   find_package), run under qemu-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
native=${1:-build-package/packages}
arm64=${2:-build-package-aarch64/packages}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/k418qmz-packages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

step() { echo "-- $*"; }
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Installs every package of a directory with dpkg into a root of its own (its own
# package database, so that the machine's stays untouched); lists them with their fields.
# The root's database knows none of the machine's libraries, hence --force-depends: the
# libraries' dependencies are checked against the machine's own database (depends_met).
install_into() {
  local dir=$1 root=$2 deb
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --force-depends --force-architecture --force-script-chrootless -i "$dir"/*.deb \
    >"$scratch/dpkg.log" 2>&1 || fail "dpkg -i into $root: $(cat "$scratch/dpkg.log")"
  for deb in "$dir"/*.deb; do
    printf '   %-28s %-6s Depends: %s%s\n' "$(dpkg-deb -f "$deb" Package)" "$(dpkg-deb -f "$deb" Architecture)" \
      "$(dpkg-deb -f "$deb" Depends)" \
      "$(dpkg-deb -f "$deb" Recommends | sed 's/^./; Recommends: &/')"
  done
}

# Every dependency of the packages on another package, met by this machine's installed
# packages: for arm64, by the cross packages the names were mapped from (NAME-arm64-cross).
depends_met() {
  local dir=$1 suffix=$2 deb clause name op version installed
  for deb in "$dir"/*.deb; do
    while IFS= read -r clause; do
      [[ $clause =~ ^([a-z0-9.+-]+)(\ \(([<>=]+)\ ([^\)]+)\))?$ ]] || { fail "$deb: dependency '$clause'"; continue; }
      name=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} version=${BASH_REMATCH[4]}
      [[ $name == k418qmz-* ]] && continue
      installed=$(dpkg-query -W -f '${Version}' "$name$suffix" 2>/dev/null) ||
        { fail "$(basename "$deb") depends on $name, but $name$suffix is not installed here"; continue; }
      [ -z "$op" ] || dpkg --compare-versions "$installed" "$op" "$version" ||
        fail "$(basename "$deb") depends on $clause, but $name$suffix is $installed here"
    done < <(dpkg-deb -f "$deb" Depends | sed 's/, /\n/g')
  done
}

# Removes every package from the root again: nothing of them may stay behind.
remove_from() {
  local dir=$1 root=$2 left
  dpkg --root="$root" --force-depends --force-script-chrootless --purge \
    $(for deb in "$dir"/*.deb; do dpkg-deb -f "$deb" Package; done) >"$scratch/dpkg.log" 2>&1 ||
    fail "dpkg --purge from $root: $(cat "$scratch/dpkg.log")"
  left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
  [ -z "$left" ] || fail "left behind after dpkg --purge: $left"
}

# No installed file may carry a path of this tree (a build directory lies inside it).
relocatable() {
  local root=$1 found
  found=$(grep -rlF "$source_dir" "$root" || true)
  [ -z "$found" ] || fail "installed files name the source or build tree: $found"
}

ls "$native"/*.deb >/dev/null || { echo "no packages in $native" >&2; exit 1; }
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
root=$scratch/root
step "amd64 packages ($native), installed with dpkg into a scratch root"
install_into "$native" "$root"
depends_met "$native" ""
relocatable "$root"

step "the installed inspector on its sample"
inspector=$root/usr/bin/k418qmz-inspect
report=$("$inspector" 2>"$scratch/inspector.log") || fail "k418qmz-inspect on its sample: exit $?"
grep -q "plug-in .*$root/usr/lib/$triplet/k418qmz/cam.TOV.k418qmz.so" <<<"$report" ||
  fail "the installed inspector did not load the installed plug-in"
grep -q "checksum *pass" <<<"$report" || fail "the sample's checksum does not pass"
version=$("$inspector" --version) || fail "k418qmz-inspect --version: exit $?"
sed 's/^/   /' <<<"$version"
[[ $(head -n1 <<<"$version") =~ ^k418qmz-inspect\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "--version does not begin with 'k418qmz-inspect VERSION'"

step "its manual page and completion"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/k418qmz-inspect.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reports: $warnings"
for option in $("$inspector" --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+'); do
  MANWIDTH=200 man -l "$root/usr/share/man/man1/k418qmz-inspect.1.gz" 2>/dev/null | grep -qF -- "$option" ||
    fail "the manual page lacks $option"
done
# Completes as bash would call it: the words so far, then the function's replies.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _k418qmz_inspect; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/k418qmz-inspect" "$@"
}
[ "$(complete_words k418qmz-inspect --js)" = --json ] || fail "completion of --js is not --json"
help_options=$("$inspector" --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort)
[ "$(complete_words k418qmz-inspect -- | grep -- '^--' | sort)" = "$help_options" ] ||
  fail "completion of -- is not the options of --help"
mkdir -p "$scratch/files/sub" && touch "$scratch/files/a.svg" "$scratch/files/b.txt"
[ "$(complete_words k418qmz-inspect --plot "$scratch/files/" | sort | tr '\n' ' ')" = \
  "$scratch/files/a.svg $scratch/files/sub " ] || fail "completion of --plot is not the .svg files and directories"
[ -z "$(complete_words k418qmz-inspect --jobs '')" ] || fail "completion of --jobs offers something"

# Runs a consumer program; the plug-in's own log lines (stderr) only if it fails.
run() {
  local what=$1
  shift
  "$@" 2>"$scratch/run.log" | sed 's/^/   /' && [ "${PIPESTATUS[0]}" = 0 ] || fail "$what: $(cat "$scratch/run.log")"
}

# The scratch consumers: the same two programs built both ways.
consumers() {
  local name=$1
  shift
  local dir=$scratch/$name
  mkdir -p "$dir"
  cp tests/package/caller.c tests/package/host.cpp tests/package/Makefile tests/package/CMakeLists.txt "$dir"
  echo "$dir"
}

step "a C caller and a C++ host through pkg-config (Makefile)"
dir=$(consumers pkg-config)
pc_env=(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$root/usr/lib/$triplet/pkgconfig")
env "${pc_env[@]}" make -s -C "$dir" >"$dir/build.log" 2>&1 ||
  fail "make against the installed files: $(cat "$dir/build.log")"
# The run path is the installed one (/usr/lib/...); here the files lie in the scratch root.
run "the pkg-config caller" env LD_LIBRARY_PATH="$root/usr/lib/$triplet/k418qmz" "$dir/caller"
run "the pkg-config host" "$dir/host"

step "the same through find_package (a CMake project)"
dir=$(consumers find-package)
cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" >"$dir/configure.log" 2>&1 &&
  cmake --build "$dir/build" >"$dir/build.log" 2>&1 ||
  fail "the CMake project against the installed files: $(cat "$dir"/*.log)"
run "the find_package caller" "$dir/build/caller"
run "the find_package host" "$dir/build/host"

step "cmake --install under another prefix (the amd64 package tree)"
prefix=$scratch/prefix
cmake --install build-package --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "cmake --install --prefix: $(cat "$scratch/install.log")"
relocatable "$prefix"
grep -qx "prefix=$prefix" "$prefix/lib/$triplet/pkgconfig/k418qmz.pc" ||
  fail "the installed pkg-config file does not name the install's prefix"
"$prefix/bin/k418qmz-inspect" --version 2>&1 | grep -qx "plug-in: $prefix/lib/$triplet/k418qmz/cam.TOV.k418qmz.so" ||
  fail "the inspector installed under $prefix does not find its plug-in"

step "lintian"
lintian_log=$scratch/lintian.log
lintian --fail-on error,warning --display-info --pedantic "$native"/*.deb $(ls "$arm64"/*.deb 2>/dev/null) >"$lintian_log" 2>&1 ||
  fail "lintian: $(cat "$lintian_log")"
grep -E '^[A-Z]: ' "$lintian_log" | sed 's/^/   /' || echo "   no tags"

if ls "$arm64"/*.deb >/dev/null 2>&1; then
  root64=$scratch/root-arm64
  step "arm64 packages ($arm64), installed with dpkg into a scratch root"
  install_into "$arm64" "$root64"
  depends_met "$arm64" "-arm64-cross"
  relocatable "$root64"
  for deb in "$arm64"/*.deb; do
    [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb is not arm64"
  done
  step "arm64 files"
  (cd "$root64" && find . -path ./var/lib/dpkg -prune -o -type f -print | sort | while read -r file; do
    kind=$(file -b "$file")
    case $kind in
      ELF*) [[ $kind == *"ARM aarch64"* ]] || fail "$file is not an aarch64 ELF file"
            printf '   %-60s %s\n' "$file" "$(cut -d, -f1-2 <<<"$kind")" ;;
      *) printf '   %s\n' "$file" ;;
    esac
  done)
  if command -v qemu-aarch64 >/dev/null; then
    step "the arm64 inspector, and a caller and a host cross-built against the arm64 files, under qemu-aarch64"
    sysroot=/usr/aarch64-linux-gnu
    qemu-aarch64 -L "$sysroot" "$root64/usr/bin/k418qmz-inspect" --version | sed 's/^/   /' ||
      fail "the arm64 inspector's --version"
    report=$(qemu-aarch64 -L "$sysroot" "$root64/usr/bin/k418qmz-inspect" 2>"$scratch/inspector.log") ||
      fail "the arm64 inspector on its sample: exit $?"
    grep -q "checksum *pass" <<<"$report" || fail "the arm64 inspector: the sample's checksum does not pass"
    dir=$(consumers arm64)
    env PKG_CONFIG_SYSROOT_DIR="$root64" PKG_CONFIG_LIBDIR="$root64/usr/lib/aarch64-linux-gnu/pkgconfig" \
      make -s -C "$dir" CC=aarch64-linux-gnu-gcc CXX=aarch64-linux-gnu-g++ >"$dir/build.log" 2>&1 ||
      fail "the arm64 caller against the arm64 packages: $(cat "$dir/build.log")"
    run "the arm64 caller" qemu-aarch64 -L "$sysroot" -E LD_LIBRARY_PATH="$root64/usr/lib/aarch64-linux-gnu/k418qmz" \
      "$dir/caller"
    run "the arm64 host" qemu-aarch64 -L "$sysroot" "$dir/host"
    # find_package in a cross build: the project's own toolchain file, the package named
    # by its directory (a sysroot of one's own would be in CMAKE_FIND_ROOT_PATH).
    dir=$(consumers arm64-find-package)
    cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/aarch64-linux-gnu.cmake" \
      -DK418qmz_DIR="$root64/usr/lib/aarch64-linux-gnu/cmake/K418qmz" >"$dir/configure.log" 2>&1 &&
      cmake --build "$dir/build" >"$dir/build.log" 2>&1 ||
      fail "the arm64 CMake project against the arm64 packages: $(cat "$dir"/*.log)"
    run "the arm64 find_package caller" qemu-aarch64 -L "$sysroot" "$dir/build/caller"
    run "the arm64 find_package host" qemu-aarch64 -L "$sysroot" "$dir/build/host"
  fi
else
  fail "no arm64 packages in $arm64"
fi

step "dpkg --purge: nothing left behind"
remove_from "$native" "$root"
[ -z "${root64:-}" ] || remove_from "$arm64" "$root64"

if [ "$failures" -gt 0 ]; then
  echo "$failures package checks failed"
  exit 1
fi
echo "package checks passed"
