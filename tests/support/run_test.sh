#!/usr/bin/env bash
# Runs one test executable with private per-user folders, so tests never touch real user data and
# never see each other's files.
set -euo pipefail
tmp="$(mktemp -d "${TMPDIR:-/tmp}/orvento-test.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/appdata" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" APPDATA="$tmp/appdata"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
unset HTTPS_PROXY https_proxy HTTP_PROXY http_proxy NO_PROXY no_proxy ALL_PROXY all_proxy
"$@"
