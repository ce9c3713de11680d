#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the machine lacks:
#   tools/install_deps.sh build   what tools/build.sh needs (plug-in, platform stand-in, inspector)
#   tools/install_deps.sh         everything: tests, sanitizers, fuzzing, the aarch64 cross
#                                 build and its emulator, benchmarks, the Debian packages
set -euo pipefail
scope=${1:-all}
need=()

# package, then a command that succeeds when it is already there
want() {
  local package=$1
  shift
  "$@" >/dev/null 2>&1 || need+=("$package")
}
have() { command -v "$1"; }
exists() { compgen -G "$1"; }

want cmake have cmake
want ninja-build have ninja
want g++ have g++

if [ "$scope" != build ]; then
  want binutils have nm
  want python3 have python3
  want librsvg2-bin have rsvg-convert  # the inspector's plot tests render SVG
  # localedef and the locale sources and charmaps the charset tests build locales from.
  want locales exists /usr/share/i18n/charmaps/BIG5-HKSCS.gz
  want libgtest-dev exists /usr/include/gtest/gtest.h
  want libgmock-dev exists /usr/include/gmock/gmock.h
  want libbenchmark-dev exists /usr/include/benchmark/benchmark.h
  want clang have clang++
  want libclang-rt-14-dev exists '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
  # The aarch64 build: cross compiler, GoogleTest sources to build for the target, emulator.
  want g++-aarch64-linux-gnu have aarch64-linux-gnu-g++
  want googletest exists /usr/src/googletest/CMakeLists.txt
  want qemu-user have qemu-aarch64
  # The inspector's --xlsx output, and the reader its test checks it with.
  want libxlsxwriter-dev exists /usr/include/xlsxwriter.h
  want python3-openpyxl /usr/bin/python3 -c 'import openpyxl'
  # The browser the inspector's lot page (--report) is opened in by its test, headless.
  want chromium have chromium
  # The benchmark's peers.
  want libstb-dev exists /usr/include/stb/stb_sprintf.h
  want libfmt-dev exists /usr/include/fmt/format.h
  # The lint stage.
  want clang-tidy have clang-tidy
  want clang-format have clang-format
  # The package stage: dependencies read from the binaries, the ELF check CPack makes,
  # lintian, and the scratch consumers' pkg-config and the manual page's rendering.
  want dpkg-dev have dpkg-shlibdeps
  want file have file
  want lintian have lintian
  want pkgconf have pkg-config
  want man-db have man
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi
