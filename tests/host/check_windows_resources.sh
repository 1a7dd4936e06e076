#!/usr/bin/env bash
# Reads the cross-compiled orvento.exe back: a GUI program that links no Qt and no mingw runtime
# DLL, with icon group 101 of seven 32-bit images (16 to 256), the manifest (no elevation,
# per-monitor DPI, Windows 10) and the version information "4.2.7+26".
set -euo pipefail
exe="$1"
fail() { echo "orvento.exe: $1" >&2; exit 1; }
[ -f "$exe" ] || fail "missing ($exe)"

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers" || fail "not a GUI program"
dlls=$(grep 'DLL Name' <<<"$headers" | awk '{print tolower($3)}')
grep -Eq 'qt|libstdc|libgcc|libwinpthread' <<<"$dlls" && fail "links a DLL it must not: $dlls"

rc=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
grep -q '^101 14 /\* RT_GROUP_ICON \*/' <<<"$rc" || fail "no icon group 101"
grep -q 'Has 7 elements' <<<"$rc" || fail "the icon group has not seven images"
for size in '\\020\\020' '\\030\\030' '\\040\\040' '\\060\\060' '\\100\\100' '\\200\\200' '\\000\\000'; do
  grep -Eq "\"${size}\\\\000\\\\000\", 1, 32," <<<"$rc" || fail "icon image ${size} missing or not 32-bit"
done
grep -q '^1 24 /\* RT_MANIFEST \*/' <<<"$rc" || fail "no manifest"
grep -q 'requestedExecutionLevel level=""asInvoker""' <<<"$rc" || fail "manifest: not asInvoker"
grep -q 'PerMonitorV2' <<<"$rc" || fail "manifest: not per-monitor DPI aware"
grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$rc" || fail "manifest: not declared for Windows 10"
grep -q 'FILEVERSION 4, 2, 7, 26' <<<"$rc" || fail "numeric file version"
for kv in '"FileVersion", "4.2.7+26"' '"ProductVersion", "4.2.7+26"' '"FileDescription", "orvento"' \
          '"InternalName", "orvento"' '"ProductName", "orvento"' '"OriginalFilename", "orvento.exe"'; do
  grep -qF "VALUE $kv" <<<"$rc" || fail "version information lacks $kv"
done
echo "orvento.exe: resources and imports as expected"
