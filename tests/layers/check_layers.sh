#!/usr/bin/env bash
# Every file of the library includes only headers of its own layer or of the layers below it.
# The layers, top-down: api, main, app, router, features, widgets, providers, models, core, platform
# (app.* and main.* are the files of those names at the library's root). A header is placed where
# the include finds it: beside the including file first, else under the library's root.
set -euo pipefail
root="${1:?usage: check_layers.sh <folder of the library>}"
cd "$root"

declare -A rank=([platform]=0 [core]=1 [models]=2 [providers]=3 [widgets]=4 [features]=5 [router]=6
                 [app]=7 [main]=8 [api]=9)
# Reaches upward older than this check, left for changes of their own. Nothing is to be added here.
tolerated=" core>models features>router platform>api "

# Sets `layer` to the layer of a path under the root; empty for a path outside the layers.
layer_of() {
  local top="${1%%/*}"
  layer=
  if [ "$1" = app.h ] || [ "$1" = app.cpp ]; then
    layer=app
  elif [ "$1" = main.h ] || [ "$1" = main.cpp ]; then
    layer=main
  elif [ "$top" != "$1" ] && [ -n "${rank[$top]:-}" ]; then
    layer=$top
  fi
}

# "line:header" for every #include "header" of a file.
quoted_includes() {
  grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true
}

faults=0
checked=0
while IFS= read -r -d '' file; do
  file="${file#./}"
  layer_of "$file"
  from=$layer
  [ -n "$from" ] || continue
  checked=$((checked + 1))
  while IFS=: read -r line header; do
    beside="${file%/*}/$header"
    [ "$file" = "${file%/*}" ] && beside="$header"
    if [ -e "$beside" ]; then header=$(realpath -m --relative-to=. "$beside"); fi
    layer_of "$header"
    to=$layer
    [ -n "$to" ] || continue
    if [ "${rank[$to]}" -gt "${rank[$from]}" ] && [[ "$tolerated" != *" $from>$to "* ]]; then
      echo "$file:$line: $from/ includes \"$header\" of $to/, a layer above it" >&2
      faults=$((faults + 1))
    fi
  done < <(quoted_includes "$file")
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$checked" -eq 0 ]; then
  echo "no source file found under $root" >&2
  exit 1
fi
if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) reach a layer above their own" >&2
  exit 1
fi
echo "layers: $checked files, every include at its own layer or below"
