# A virtual X display for the Windows programs when none is wanted or none is there.
# Sourced, not run.
TARN_XVFB_PID=

tarn_display_start() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fdfile" >/dev/null 2>&1 &
  TARN_XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$fdfile")"
  rm -f "$fdfile"
}

tarn_display_stop() {
  [ -n "$TARN_XVFB_PID" ] && kill "$TARN_XVFB_PID" 2>/dev/null || true
}
