# A private virtual X server for tests and measuring scripts. Source this file, then:
#   xvfb_start GEOMETRY DIR   starts Xvfb with one screen of GEOMETRY (e.g. 1280x1024x24) on a
#                             free display, logs to DIR/xvfb.log, exports DISPLAY once the server
#                             accepts clients and sets xvfb_pid; on failure prints why on stderr
#                             and returns 1
#   xvfb_stop                 kills that server and waits for it; returns 1, saying so on
#                             stderr, when it is still there afterwards; safe to call twice
# The caller's cleanup trap should call xvfb_stop.

xvfb_pid=

xvfb_start() {
  local geometry=$1 dir=$2
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is not installed (Debian: xvfb)" >&2
    return 1
  fi
  rm -f "$dir/xvfb.display"
  # -displayfd: the server picks a free display and writes its number once it accepts clients.
  # -noreset: by default the server resets whenever its last client disconnects, and a client
  # connecting during the reset is turned away. A script that polls the server with short-lived
  # clients (xdotool) while a program starts would make that program fail now and then.
  Xvfb -displayfd 3 -noreset -screen 0 "$geometry" -nolisten tcp 3>"$dir/xvfb.display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # A generous bound: on a loaded machine the server may take seconds to start.
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    if [ -s "$dir/xvfb.display" ]; then
      export DISPLAY=:$(head -n 1 "$dir/xvfb.display")
      unset WAYLAND_DISPLAY
      return 0
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start: $(head -c 500 "$dir/xvfb.log")" >&2
      xvfb_pid=
      return 1
    fi
    sleep 0.05
  done
  echo "Xvfb did not name its display within 30 s" >&2
  xvfb_stop
  return 1
}

xvfb_stop() {
  [ -n "$xvfb_pid" ] || return 0
  kill -KILL "$xvfb_pid" 2>/dev/null
  # The status of wait is the killed server's (137), not a failure: what counts is that it is
  # gone, checked below.
  wait "$xvfb_pid" 2>/dev/null || true
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb (pid $xvfb_pid) did not stop" >&2
    return 1
  fi
  xvfb_pid=
}
