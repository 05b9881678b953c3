#!/usr/bin/env bash
# Builds Quillmate and starts it on the program folder inside the build tree.
# Like an installer, it writes "main dir" into quillcfg.ini only when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
progdir="$build/progdir/"
cfgdir=${XDG_CONFIG_HOME:-$HOME/.config}
mkdir -p "$cfgdir"
ini="$cfgdir/quillcfg.ini"
if ! grep -qi '^[[:space:]]*main dir[[:space:]]*=' "$ini" 2>/dev/null; then
  if grep -qi '^\[Locations\]' "$ini" 2>/dev/null; then
    awk -v line="main dir=$progdir" '{ print } !done && tolower($0) ~ /^\[locations\]/ { printf "%s\r\n", line; done = 1 }' \
      "$ini" > "$ini.tmp" && mv "$ini.tmp" "$ini"
  else
    printf '[Locations]\r\nmain dir=%s\r\n' "$progdir" >> "$ini"
  fi
fi
# The browser engine refuses to start sandboxed as root; a normal user keeps the sandbox.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$build/progdir/quillmain" "$@"
