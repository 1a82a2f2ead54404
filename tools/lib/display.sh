# A virtual X display for the Windows programs when none is wanted or none is there.
# Sourced, not run.
TARN_XVFB_PID=

# tarn_display_start [NUMBER]: the display NUMBER, or the first free one. Servers in
# different network namespaces do not see each other's sockets and would all take the
# first number, and with it one another's keymap files: test programs name their own.
tarn_display_start() {
  local fdfile number=
  fdfile=$(mktemp)
  Xvfb ${1:+":$1"} -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fdfile" >/dev/null 2>&1 &
  TARN_XVFB_PID=$!
  # A loaded machine can take seconds to start the server; it writes its number when ready.
  for _ in $(seq 600); do
    number=$(head -n 1 "$fdfile")
    [ -n "$number" ] && break
    kill -0 "$TARN_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$fdfile"
  if [ -z "$number" ]; then
    echo "tarn: the virtual display did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

tarn_display_stop() {
  [ -n "$TARN_XVFB_PID" ] && kill "$TARN_XVFB_PID" 2>/dev/null || true
}
