# Shared settings of the build, run and test scripts. Sourced, not run.
TARN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARN_BUILD=${TARN_BUILD:-$TARN_ROOT/build}
TARN_WIN_BUILD=$TARN_BUILD/win
TARN_NATIVE_BUILD=$TARN_BUILD/native
TARN_JOBS=${TARN_JOBS:-$(nproc)}

export WINEPREFIX=${WINEPREFIX:-$TARN_BUILD/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download is ever attempted, and no session writes menu entries for
# the desktop (a process each session would start for nothing).
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
# Pins the code pages of the Windows side: ANSI 1252, OEM 437.
export LC_ALL=C.UTF-8
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tarn-ccache}
# Paths inside the checkout are hashed relative to it, so another clone of the same code
# finds the compilations of this one.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$TARN_ROOT}
# The precompiled header and ccache agree only with these allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# libjpeg cross-built for Windows by tools/setup: beside ccache's folder, outside every
# checkout, so all clones and build trees share the one build.
export TARN_LIBJPEG_WIN=${TARN_LIBJPEG_WIN:-${XDG_CACHE_HOME:-$HOME/.cache}/tarn-libjpeg-mingw}

tarn_wine() {
  if command -v wine64 >/dev/null 2>&1; then echo wine64
  elif [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64
  else echo wine
  fi
}

tarn_log() { printf '\033[1m[tarn]\033[0m %s\n' "$*" >&2; }

# tarn_phase NAME COMMAND...: runs the command and adds its seconds to the phase NAME in
# $TARN_PHASES (when set), so tools/test can end with one line of time per phase.
tarn_phase() {
  local name=$1 start=$EPOCHREALTIME rc=0
  shift
  "$@" || rc=$?
  if [ -n "${TARN_PHASES:-}" ]; then
    awk -v n="$name" -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%s\t%.1f\n", n, b - a }' >>"$TARN_PHASES"
  fi
  return $rc
}

# One line: the seconds of every phase in the order they first ran, and the total.
tarn_phase_summary() {
  [ -s "${TARN_PHASES:-}" ] || return 0
  awk -F'\t' '!($1 in s) { order[++n] = $1 } { s[$1] += $2; t += $2 }
    END { line = "[tarn] seconds:"; for (i = 1; i <= n; i++) line = line sprintf(" %s %.0f,", order[i], s[order[i]]);
          printf "%s total %.0f\n", line, t }' "$TARN_PHASES"
}

# Configures (once) and builds the Windows program and its tests.
tarn_build_win() {
  if [ ! -f "$TARN_WIN_BUILD/build.ninja" ]; then
    cmake -S "$TARN_ROOT" -B "$TARN_WIN_BUILD" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$TARN_ROOT/cmake/toolchain-mingw64.cmake" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  fi
  # One build at a time per tree: two ninja processes in one folder corrupt its logs.
  flock "$TARN_WIN_BUILD/.build-lock" cmake --build "$TARN_WIN_BUILD" -j "$TARN_JOBS" "$@"
}

# Configures (once) and builds the native sanitizer and fuzz build of the window-free code.
tarn_build_native() {
  if [ ! -f "$TARN_NATIVE_BUILD/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$TARN_ROOT" -B "$TARN_NATIVE_BUILD" -G Ninja \
      -DTARN_NATIVE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  fi
  flock "$TARN_NATIVE_BUILD/.build-lock" cmake --build "$TARN_NATIVE_BUILD" -j "$TARN_JOBS" "$@"
}

# Creates the Wine prefix inside the build tree on first use, with the project's settings.
tarn_wineprefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    tarn_log "creating the Wine prefix in $WINEPREFIX (once)"
    mkdir -p "$WINEPREFIX"
    if ! wineboot -i >"$TARN_BUILD/wineboot.log" 2>&1; then
      tarn_log "wineboot could not create the Wine prefix; its output:"
      cat "$TARN_BUILD/wineboot.log" >&2
      return 1
    fi
    wineserver -w
  fi
  grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null || { tarn_wine_settings; wineserver -w; }
  tarn_wine_fonts
}

# Wine's own fonts (Debian's fonts-wine): Marlett draws the caption buttons' symbols, and
# the raster and TrueType faces stand for "MS Sans Serif", "Tahoma" and the system font.
# This Wine looks for them only in the prefix's Fonts folder, so each is linked there.
tarn_wine_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  mkdir -p "$fonts"
  for font in /usr/share/wine/fonts/*; do
    [ -e "$font" ] || continue
    [ -e "$fonts/${font##*/}" ] || ln -s "$font" "$fonts/${font##*/}"
  done
}

# Gives this mount namespace a /run/user/<uid> of its own, where Wine looks for its server,
# so the Wine session started here is private to it.
tarn_private_runtime() {
  local runtime="/run/user/$(id -u)"
  mkdir -p "$runtime"
  mount -t tmpfs -o mode=700 tmpfs "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
}

# Starts a persistent wineserver for this session with Wine's background services.
# The services start with the first program of a session and keep its output open;
# started here, they never hold a test's pipe (ctest would wait for them). The session
# reads the project's settings from the prefix, which tarn_wineprefix has made sure of
# before any session starts.
tarn_wine_session() {
  wineserver -p </dev/null >/dev/null 2>&1
  "$(tarn_wine)" wineboot </dev/null >/dev/null 2>&1
}

# The project's Wine settings. Without a window manager (the virtual display of the tests)
# Wine waits two seconds whenever a managed window is hidden, so test windows are left
# unmanaged; the program itself stays managed and behaves as usual on a desktop. Checked at
# every run, because a wineserver that started before writes its own copy of the registry
# back when it ends.
tarn_wine_settings() {
  "$(tarn_wine)" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$(tarn_wine)" reg add 'HKCU\Software\Wine\AppDefaults\TarnBrowser.exe\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1
}
