#!/usr/bin/env bash
# Installs the build into a scratch root as the Debian package lays it out (prefix /usr) and
# checks what lands there: every file and its mode and nothing else, the programs run, the
# icons have their sizes, the manual pages format, the desktop entry validates, and the launcher
# starts the program in the user's own folder.
#
#   check-install.sh CMAKE BUILD_DIR WITH_PROGRAM(ON|OFF)
set -uo pipefail
cmake_command=$1
build=$2
with_program=$3

scratch=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

root=$scratch/root
if ! DESTDIR=$root "$cmake_command" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi
usr=$root/usr

# --- Every file, its mode, and nothing else. ---
expected=(
  "755 bin/vemlo-inspect"
  "755 bin/vemlo-standin"
  "644 share/doc/vemlo/LICENSE"
  "644 share/doc/vemlo/NOTICES"
  "644 share/doc/vemlo/copyright"
  "644 share/man/man1/vemlo-inspect.1.gz"
  "644 share/man/man1/vemlo-standin.1.gz"
  "644 share/vemlo/scenarios/demo-backup.csv"
  "644 share/vemlo/scenarios/demo.json"
)
icon_sizes=(16 32 48 64 128 256)
if [ "$with_program" = ON ]; then
  expected+=(
    "755 bin/vemlo"
    "755 libexec/vemlo/vemlo"
    "644 share/applications/vemlo.desktop"
    "644 share/man/man1/vemlo.1.gz"
    "644 share/icons/hicolor/scalable/apps/vemlo.svg"
  )
  for size in "${icon_sizes[@]}"; do
    expected+=("644 share/icons/hicolor/${size}x${size}/apps/vemlo.png")
  done
fi
(cd "$usr" && find . -mindepth 1 -not -type d -printf '%m %P\n' | LC_ALL=C sort) >"$scratch/found"
printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$scratch/expected"
if ! diff -u "$scratch/expected" "$scratch/found" >"$scratch/files.diff"; then
  fail "the installed files differ from the expected ones (- expected, + installed):"
  cat "$scratch/files.diff" >&2
fi
if [ -n "$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)" ]; then
  fail "files installed outside the prefix: $(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)"
fi

# --- The programs are programs whose libraries all resolve, and the tools run. ---
programs=(bin/vemlo-inspect bin/vemlo-standin)
[ "$with_program" = ON ] && programs+=(libexec/vemlo/vemlo)
for program in "${programs[@]}"; do
  if [ "$(head -c 4 "$usr/$program" | od -An -c | tr -d ' ')" != '177ELF' ]; then
    fail "$program is not an ELF program"
  elif ldd "$usr/$program" | grep -q 'not found'; then
    fail "$program misses libraries: $(ldd "$usr/$program" | grep 'not found')"
  fi
done
for tool in vemlo-inspect vemlo-standin; do
  "$usr/bin/$tool" --help >"$scratch/help" 2>&1 || fail "$tool --help failed"
  grep -q "^usage: $tool" "$scratch/help" || fail "$tool --help shows no usage: $(cat "$scratch/help")"
done
[ "$("$usr/bin/vemlo-inspect" time-left 3725)" = "1 h, 2 m, 5 s" ] ||
  fail "the installed vemlo-inspect does not work"

# --- Manual pages: compressed, named, and formatted without a warning. ---
pages=(vemlo-inspect vemlo-standin)
[ "$with_program" = ON ] && pages+=(vemlo)
for page in "${pages[@]}"; do
  file=$usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || continue
  gzip -t "$file" || fail "$page.1.gz is no gzip file"
  gzip -dc "$file" | grep -q "^${page//-/\\\\-} \\\\- " || fail "$page.1 has no NAME line for $page"
  if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1 formats with warnings: $warnings"
  fi
done

if [ "$with_program" = ON ]; then
  # --- Icons: PNGs of their folder's size. ---
  for size in "${icon_sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/vemlo.png
    [ -f "$png" ] || continue
    # The PNG signature, then the IHDR chunk's width and height (big-endian) at bytes 16 to 23.
    read -r -a header < <(od -An -tu1 -N24 "$png" | tr -s ' \n' ' ')
    width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
    height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
    [ "${header[1]} ${header[2]} ${header[3]}" = "80 78 71" ] || fail "${size}x${size} icon is no PNG"
    [ "$width x $height" = "$size x $size" ] || fail "${size}x${size} icon is $width x $height"
  done
  grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/vemlo.svg" || fail "the scalable icon is no SVG"

  # --- The desktop entry: valid, and starts the launcher by the icon's name. ---
  entry=$usr/share/applications/vemlo.desktop
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "vemlo.desktop does not validate"
  else
    fail "desktop-file-validate is not installed (package desktop-file-utils, scripts/install-deps)"
  fi
  grep -qx 'Exec=vemlo' "$entry" || fail "vemlo.desktop does not start the launcher: $(grep ^Exec= "$entry")"
  grep -qx 'Icon=vemlo' "$entry" || fail "vemlo.desktop does not name the icon"

  # --- The launcher, in a copy of the tree with a program that says where and how it ran. The
  # copy is moved elsewhere and reached through a link, as the launcher finds the program from
  # its own place. ---
  moved=$scratch/moved
  mkdir -p "$moved"
  cp -a "$usr" "$moved/usr"
  cat >"$moved/usr/libexec/vemlo/vemlo" <<'PROGRAM'
#!/bin/sh
pwd
for argument in "$@"; do printf '[%s]\n' "$argument"; done
exit 3
PROGRAM
  mkdir -p "$scratch/links"
  ln -s "$moved/usr/bin/vemlo" "$scratch/links/vemlo"
  home=$scratch/home
  mkdir -p "$home"
  mkdir -p "$scratch/kept/vemlo"
  chmod 0750 "$scratch/kept/vemlo"
  echo remembered >"$scratch/kept/vemlo/vemlo.ini"
  # name | XDG_DATA_HOME ("-" unset) | HOME ("-" unset) | folder it must run in ("-" none)
  cases=(
    "data home|$scratch/data/|$home|$scratch/data/vemlo"
    "home only|-|$home|$home/.local/share/vemlo"
    "relative data home|relative/data|$home|$home/.local/share/vemlo"
    "empty data home|||-"
    "existing folder|$scratch/kept|$home|$scratch/kept/vemlo"
    "neither|-|-|-"
  )
  for entry_case in "${cases[@]}"; do
    IFS='|' read -r name data_home home_value folder <<<"$entry_case"
    environment=(env -u XDG_DATA_HOME -u HOME)
    [ "$data_home" != - ] && environment+=("XDG_DATA_HOME=$data_home")
    [ "$home_value" != - ] && environment+=("HOME=$home_value")
    # An argument the launcher must pass on as it is, never expanded.
    # shellcheck disable=SC2016
    (cd "$scratch" && "${environment[@]}" "$scratch/links/vemlo" "two words" "" '$HOME *') \
      >"$scratch/out" 2>"$scratch/err"
    status=$?
    if [ "$folder" = - ]; then
      [ "$status" -eq 1 ] || fail "launcher, $name: exit $status instead of 1"
      [ ! -s "$scratch/out" ] || fail "launcher, $name: started the program: $(cat "$scratch/out")"
      grep -q '^vemlo: ' "$scratch/err" || fail "launcher, $name: no message on stderr"
      continue
    fi
    [ "$status" -eq 3 ] || fail "launcher, $name: the program's exit status 3 became $status"
    # shellcheck disable=SC2016
    printf '%s\n' "$folder" '[two words]' '[]' '[$HOME *]' >"$scratch/wanted"
    diff -u "$scratch/wanted" "$scratch/out" >&2 || fail "launcher, $name: wrong folder or arguments"
    [ -d "$folder" ] || fail "launcher, $name: made no folder $folder"
  done
  for made in "$scratch/data/vemlo" "$home/.local/share/vemlo" "$home/.local/share" "$home/.local"; do
    [ "$(stat -c %a "$made")" = 700 ] || fail "launcher: $made has mode $(stat -c %a "$made"), not 700"
  done
  [ "$(stat -c %a "$scratch/kept/vemlo")" = 750 ] || fail "launcher: changed an existing folder's mode"
  [ "$(cat "$scratch/kept/vemlo/vemlo.ini")" = remembered ] || fail "launcher: touched the folder's files"

  # --- The real program through the installed launcher: it runs, in its folder, and stays up.
  # Offscreen, and pointed at a closed port on this machine so it reaches nothing outside. ---
  data_home=$scratch/real-data
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$data_home" \
    QT_QPA_PLATFORM=offscreen VEMLO_SERVICE_URL=https://127.0.0.1:9 \
    "$usr/bin/vemlo" >"$scratch/program.log" 2>&1 &
  program_pid=$!
  started=
  for _ in $(seq 1 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    if [ "$(readlink "/proc/$program_pid/exe" 2>/dev/null)" = "$usr/libexec/vemlo/vemlo" ]; then
      started=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$started" ]; then
    fail "the installed program did not start: $(cat "$scratch/program.log")"
  else
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || fail "the installed program ended: $(cat "$scratch/program.log")"
    [ "$(readlink "/proc/$program_pid/cwd")" = "$data_home/vemlo" ] ||
      fail "the installed program runs in $(readlink "/proc/$program_pid/cwd"), not $data_home/vemlo"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install: every check passed"
