# shellcheck shell=bash
# Sourced by run.sh and install.sh. Like an installer, writes "main dir" (the
# program folder, ending in "/") into quillcfg.ini only when the key is missing.
# The file is in the Windows-1252 code page; these functions take and give
# UTF-8 paths.

qm_settings_file() {
  printf '%s\n' "${XDG_CONFIG_HOME:-$HOME/.config}/quillcfg.ini"
}

# The text converted from one character set to another, or as it is when
# the conversion fails.
qm_iconv() {
  local out
  if out=$(iconv -f "$1" -t "$2" <<< "$3" 2>/dev/null); then
    printf '%s\n' "$out"
  else
    printf '%s\n' "$3"
  fi
}

# The path in the code page, when it has every letter of it.
qm_to_code_page() {
  qm_iconv UTF-8 WINDOWS-1252 "$1"
}

# Runs the command with the lock the programs take around every change of
# the file; after two seconds without it, runs it anyway, as they do.
qm_with_settings_lock() {
  local ini fd rc=0
  ini=$(qm_settings_file)
  if command -v flock >/dev/null 2>&1 && exec {fd}>>"$ini.lock"; then
    flock -w 2 "$fd" || true
    "$@" || rc=$?
    exec {fd}>&-
    return "$rc"
  fi
  "$@"
}

# Prints the value of "main dir" in section Locations of the file, as the
# programs read it (blanks around it and one pair of quotes taken off);
# status 1 when the key is missing.
qm_main_dir() {
  local ini=$1 value
  [ -f "$ini" ] || return 1
  value=$(LC_ALL=C awk '
    { sub(/\r$/, "") }
    /^[ \t]*\[.*\]/ {
      if (insec) exit
      name = $0; sub(/^[ \t]*\[[ \t]*/, "", name); sub(/[ \t]*\].*$/, "", name)
      insec = (tolower(name) == "locations"); next
    }
    insec {
      line = $0; sub(/^[ \t]+/, "", line)
      eq = index(line, "=")
      if (substr(line, 1, 1) == ";" || eq == 0) next
      key = substr(line, 1, eq - 1); sub(/[ \t]+$/, "", key)
      if (tolower(key) != "main dir") next
      v = substr(line, eq + 1); sub(/^[ \t]+/, "", v); sub(/[ \t]+$/, "", v)
      q = substr(v, 1, 1)
      if (length(v) >= 2 && (q == "\"" || q == "'\''") && substr(v, length(v), 1) == q)
        v = substr(v, 2, length(v) - 2)
      print v; found = 1; exit
    }
    END { exit !found }' "$ini") || return 1
  qm_iconv WINDOWS-1252 UTF-8 "$value"
}

qm_write_main_dir_unlocked() {
  local progdir=$1 ini line
  ini=$(qm_settings_file)
  # An empty value is as good as none: both programs take their own folder.
  [ -n "$(qm_main_dir "$ini")" ] && return 0
  if qm_main_dir "$ini" >/dev/null; then
    qm_set_main_dir_unlocked "$progdir"
    return 0
  fi
  line="main dir=$(qm_to_code_page "$progdir")"
  if grep -qi '^[[:space:]]*\[[[:space:]]*Locations[[:space:]]*\]' "$ini" 2>/dev/null; then
    LINE=$line awk '{ print } !done && tolower($0) ~ /^[ \t]*\[[ \t]*locations[ \t]*\]/ { printf "%s\r\n", ENVIRON["LINE"]; done = 1 }' \
      "$ini" > "$ini.tmp" && cat -- "$ini.tmp" > "$ini" && rm -f -- "$ini.tmp"
  else
    printf '[Locations]\r\n%s\r\n' "$line" >> "$ini"
  fi
}

qm_write_main_dir() {
  mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}"
  qm_with_settings_lock qm_write_main_dir_unlocked "$1"
}

qm_set_main_dir_unlocked() {
  local ini
  ini=$(qm_settings_file)
  LINE="main dir=$(qm_to_code_page "$1")" LC_ALL=C awk '
    /^[ \t]*\[.*\]/ {
      name = $0; sub(/^[ \t]*\[[ \t]*/, "", name); sub(/[ \t]*\].*$/, "", name)
      if (insec) seen = 1
      insec = !seen && (tolower(name) == "locations")
    }
    insec && !done {
      line = $0; sub(/^[ \t]+/, "", line); cr = sub(/\r$/, "", line)
      eq = index(line, "="); key = substr(line, 1, eq - 1); sub(/[ \t]+$/, "", key)
      if (eq > 0 && substr(line, 1, 1) != ";" && tolower(key) == "main dir") {
        printf "%s%s\n", ENVIRON["LINE"], (cr ? "\r" : ""); done = 1; next
      }
    }
    { print }' "$ini" > "$ini.tmp" && cat -- "$ini.tmp" > "$ini" && rm -f -- "$ini.tmp"
}

# Replaces the value of the "main dir" key that the file holds.
qm_set_main_dir() {
  qm_with_settings_lock qm_set_main_dir_unlocked "$1"
}
