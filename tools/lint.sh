#!/usr/bin/env bash
# Static analysis and formatting, with the project's own configuration:
#   clang-tidy (.clang-tidy) over the product sources (bounded/, framework/, module/,
#   logging/, platform/, inspector/: not the tests), as the build compiles them
#   (BUILD-DIR/compile_commands.json), and
#   clang-format --dry-run (.clang-format) over every C++ file of the tree.
# Prints every finding once, a count per check, and fails on any.
#   tools/lint.sh [BUILD-DIR]   (default: build, the default preset's; any configured
#                               build directory with compile_commands.json will do)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure first (cmake --preset lint)" >&2
  exit 2
fi

# The product's translation units, as the build lists them (one "file" per command).
grep -o '"file": "[^"]*"' "$build/compile_commands.json" | cut -d'"' -f4 | sort -u |
  grep -E "^$PWD/(bounded|framework|module|logging|platform|inspector)/" >"$out/units" || true
if [ ! -s "$out/units" ]; then
  echo "no product sources in $build/compile_commands.json" >&2
  exit 2
fi

# Runs the command given on every file of the list on stdin, in parallel, each file's
# output in a file of its own (so that no two outputs interleave), then prints them all.
each() {
  rm -rf "$out/each"
  mkdir -p "$out/each"
  local i=0 file
  while IFS= read -r file; do
    i=$((i + 1))
    printf '%s\0%s\0' "$out/each/$i" "$file"
  done | xargs -0 -P "$jobs" -n 2 bash -c \
    'out=${*: -2:1} file=${*: -1}; set -- "${@:1:$#-2}"; "$@" "$file" >"$out" 2>&1; true' bash "$@"
  find "$out/each" -type f -exec cat {} +
}

# A header's finding is reported by every unit that includes it: each is kept once.
each clang-tidy -p "$build" --quiet <"$out/units" >"$out/tidy"
grep -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\]$' "$out/tidy" | sed "s#^$PWD/##" | sort -u >"$out/tidy-findings" || true

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.cc' '*.h' '*.hpp' >"$out/sources"
else
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) -print |
    sed 's#^\./##' | sort >"$out/sources"
fi
each clang-format --dry-run <"$out/sources" >"$out/format"
grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): code should be clang-formatted' "$out/format" | sort -u \
  >"$out/format-findings" || true

cat "$out/tidy-findings"
cut -d: -f1 "$out/format-findings" | sort | uniq -c | awk '{ printf "%s: %d places not formatted as .clang-format says\n", $2, $1 }'

tidy=$(wc -l <"$out/tidy-findings")
format=$(wc -l <"$out/format-findings")
files=$(cut -d: -f1 "$out/format-findings" | sort -u | wc -l)
echo
echo "clang-tidy over $(wc -l <"$out/units") units: $tidy findings"
grep -oE '\[[^]]+\]$' "$out/tidy-findings" | sort | uniq -c | sort -rn | sed 's/^/  /' || true
echo "clang-format over $(wc -l <"$out/sources") files: $format places in $files files"
echo "lint findings: $((tidy + format))"
[ $((tidy + format)) -eq 0 ]
