# shellcheck shell=bash
# Sourced by run.sh and install.sh. Like an installer, writes "main dir" (the
# program folder, ending in "/") into quillcfg.ini only when the key is missing.
qm_write_main_dir() {
  local progdir=$1
  local cfgdir=${XDG_CONFIG_HOME:-$HOME/.config}
  mkdir -p "$cfgdir"
  local ini="$cfgdir/quillcfg.ini"
  if ! grep -qi '^[[:space:]]*main dir[[:space:]]*=' "$ini" 2>/dev/null; then
    if grep -qi '^\[Locations\]' "$ini" 2>/dev/null; then
      awk -v line="main dir=$progdir" '{ print } !done && tolower($0) ~ /^\[locations\]/ { printf "%s\r\n", line; done = 1 }' \
        "$ini" > "$ini.tmp" && mv "$ini.tmp" "$ini"
    else
      printf '[Locations]\r\nmain dir=%s\r\n' "$progdir" >> "$ini"
    fi
  fi
}
