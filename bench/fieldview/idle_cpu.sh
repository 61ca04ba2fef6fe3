#!/usr/bin/env bash
# bench/fieldview/idle_cpu.sh [SECONDS]: the tool's CPU use at idle with a model in the preview,
# on the demo world under Xvfb, once at the described render size (MG_FULL_RENDER_SIZE=1: both
# 3D panes at 1920 x 1080) and once at the CPU device's pane-derived sizes; prints the cores
# used in each run and their ratio. Run scripts/run once first (it builds the tool and writes
# build/demo-world). The model: nature/pine/pine.mdf, opened in the tree with the keyboard and
# clicked. The display number is MG_XVFB_DISPLAY (default :93).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
display=${MG_XVFB_DISPLAY:-:93}
tool="$root/build/release/app/merrowgate"
world="$root/build/demo-world"
[ -x "$tool" ] && [ -d "$world/model" ] || { echo "idle_cpu: run scripts/run first" >&2; exit 2; }

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
tool_pid=""
cleanup() {
  if [ -n "$tool_pid" ]; then kill "$tool_pid" 2>/dev/null || true; wait "$tool_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# CPU seconds (user + system) of a process.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.3f", ($14 + $15) / hz}' "/proc/$1/stat"; }

# Starts the tool, opens the pine in the preview, waits, and prints the cores it used.
measure() {
  (cd "$world" && exec "$tool") >/dev/null 2>&1 &
  tool_pid=$!
  local window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^VerolanthMainField$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The tree's "nature" row, then the keyboard down to pine.mdf, then a click on it.
  xdotool mousemove $((X + 115)) $((Y + 160)) click 1
  sleep 0.3
  xdotool key Right Down Right Down
  sleep 0.3
  xdotool mousemove $((X + 165)) $((Y + 208)) click 1
  sleep 3
  local a b
  a=$(cpu_seconds "$tool_pid")
  sleep "$seconds"
  b=$(cpu_seconds "$tool_pid")
  kill -TERM "$tool_pid"
  wait "$tool_pid" 2>/dev/null || true
  tool_pid=""
  echo "scale=2; ($b - $a) / $seconds" | bc
}

before=$(MG_FULL_RENDER_SIZE=1 measure)
after=$(measure)
echo "idle with a model in the preview, 1920 x 1080 panes (MG_FULL_RENDER_SIZE=1): $before cores"
echo "idle with a model in the preview, pane-derived render sizes: $after cores"
echo "ratio after / before: $(echo "scale=2; $after / $before" | bc) (goal: at most 1 core)"
