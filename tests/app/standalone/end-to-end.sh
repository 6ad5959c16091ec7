#!/usr/bin/env bash
# The standalone player end to end, as a user meets it, on a machine without sound card or screen:
# a private JACK server on the dummy driver, a private X display, a temporary HOME whose library
# holds a generated click bank (100 bpm) and a user bank putting it on C1 at 120 bpm.
#
#   end-to-end.sh VELORIN VELORIN_IMPORT JACK_CAPTURE HELPER PROBE
#
# Checks: the user bank dragged onto the keys and C1 pressed plays clicks 500 ms apart (each at its
# loudest sample, within 1 ms; a gap with an xrun of the server between its clicks is the
# machine's, as the xrun count judges xruns) and no sample above full scale; while it plays, the player's own share: every JACK process callback
# of the player takes less than half the period of the thread's own time, the message thread never
# works longer than 100 ms at a stretch, and the xruns are at most 2 more than the machine's own
# in the ten seconds before, the same capture of the player connected but silent (PROBE,
# loaded into the player, times its callbacks and its message loop; thread CPU times, which a
# loaded machine does not stretch, are judged, wall-clock times shown beside them);
# "Velorin" > "Quit" exits 0, saves the JACK setup and leaves no crash dump;
# a second start reopens JACK at 44100 Hz / 128 frames; a crash leaves a dump and the reporter's
# record with the product and the JACK device; the command-line import (exit 0 and 2); a start
# without JACK opens the window and quits cleanly. Prints the launch-to-first-sound figure and the
# measures above, each failure saying whose fault it is.
set -euo pipefail

if [ $# -ne 5 ]; then
    echo "usage: $0 VELORIN VELORIN_IMPORT JACK_CAPTURE HELPER PROBE" >&2
    exit 2
fi

# A display of our own, whatever the caller has: the clicks must not land on a real desktop.
if [ -z "${VELORIN_E2E_OWN_DISPLAY:-}" ]; then
    export VELORIN_E2E_OWN_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi

velorin=$(readlink -f "$1")
velorin_import=$(readlink -f "$2")
jack_capture=$(readlink -f "$3")
helper=$(readlink -f "$4")
probe=$(readlink -f "$5")

loop_bpm=100
jack_rate=44100
jack_period=128
# The longest the message thread may work at a stretch while the player plays (thread CPU time).
stall_limit_ms=100
# xruns while playing beyond the machine's own that are still not the player's.
spare_xruns=2
master_bpm=120
userbank_name="Clicks at $master_bpm"
title="Velorin 3 Standalone"

work=$(mktemp -d "${TMPDIR:-/tmp}/velorin-e2e.XXXXXX")
jack_pid=""
player_pid=""

cleanup() {
    [ -n "$player_pid" ] && kill -KILL "$player_pid" 2>/dev/null || true
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null || true
    if [ -n "${VELORIN_E2E_KEEP:-}" ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}

# With VELORIN_E2E_KEEP set, the work folder stays and the screen is saved at each step.
snapshot() {
    [ -n "${VELORIN_E2E_KEEP:-}" ] && "$helper" screen "$work/$1.png" || true
}
trap cleanup EXIT

# A failed check that leaves the later steps meaningful: noted, and the run goes on.
failures=()
note_failure() {
    echo "FAILED: $*" >&2
    failures+=("$*")
}

fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DOCUMENTS_DIR="$HOME/Documents" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
preferences="$XDG_CONFIG_HOME/orvane/Velorin Player V3.xml"
crash_folder="$XDG_CONFIG_HOME/orvane/VelorinPlayer/Crash Reports"

now() { date +%s.%N; }
seconds_since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.3f", a - b }'; }
difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }

# Waits for the player's window; prints its id.
await_window() {
    local id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || true
    [ -n "$id" ] || fail "no window \"$title\""
    echo "$id"
}

# Waits until the player has ended (at most 10 s) and sets exit_code (not in a subshell: only
# this shell can wait for its child).
await_exit() {
    local pid=$player_pid
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && fail "the player did not end"
    exit_code=0
    wait "$pid" || exit_code=$?
    player_pid=""
}

# Opens "Velorin" > "Quit" (the menu opens under the logo; Quit is its last item) and checks the
# exit code 0.
quit_through_menu() {
    local window=$1 menu_x=$2 menu_y=$3 before
    before=$(xdotool search --onlyvisible --name '.*' 2>/dev/null | wc -l)
    xdotool mousemove --window "$window" "$menu_x" "$menu_y" click 1
    # The menu is a window of its own: wait for it before typing into it.
    for _ in $(seq 1 100); do
        [ "$(xdotool search --onlyvisible --name '.*' 2>/dev/null | wc -l)" -gt "$before" ] && break
        sleep 0.05
    done
    sleep 0.2
    xdotool key Up Return
    await_exit
    [ "$exit_code" = 0 ] || fail "Quit did not end the player with 0 but $exit_code"
}

# The places a user clicks, from the player's own layout at the window's size.
find_points() {
    local window=$1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    points=$("$helper" points "$WIDTH" "$HEIGHT" "$userbank_name") || fail "the helper found no places to click"
}
point() { echo "$points" | awk -v k="$1" '$1 == k { print $2, $3 }'; }

#-------------------------------------------------------------------------------------------------
# The library: the bank through velorin-import, then the user bank.
# The archive lies in a folder whose name holds a blank, as users' folders do.
archive="$work/My Banks/click bank.velorin"
mkdir -p "$work/My Banks"
"$helper" bank "$archive" "$loop_bpm" || fail "the click bank could not be written"
"$velorin_import" "$archive" > "$work/velorin-import.log" 2>&1 || fail "velorin-import failed"
"$helper" userbank "$loop_bpm" "$master_bpm" "$userbank_name" || fail "the user bank could not be stored"

# The command-line import: the same archive again (exit 0, no window, still one bank) and a damaged
# one (a warning box, exit 2, no window).
"$velorin" "$archive" > "$work/import.log" 2>&1 || fail "the command-line import did not end with 0"
xdotool search --onlyvisible --name "^$title\$" > /dev/null && fail "a player window opened during the import run"
banks=$("$helper" banks 2> /dev/null | tail -n 1)
[ "$banks" = 1 ] || fail "the library lists $banks banks after importing the same archive twice"
printf 'no sound bank' > "$work/broken.velorin"
"$velorin" "$work/broken.velorin" > "$work/import-broken.log" 2>&1 &
player_pid=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name "^Failed to add soundbank " | head -n 1) || true
[ -n "$box" ] || fail "no warning box for the damaged archive"
xdotool search --onlyvisible --name "^$title\$" > /dev/null && fail "a player window opened during the import run"
# Return as a keyboard gives it, with the pointer resting on the box (the focus follows the pointer
# here: no window manager). Sent to the box itself instead, the key's release followed its press to
# a window the press had already closed, and xdotool stopped on BadWindow.
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool key Return
await_exit
[ "$exit_code" = 2 ] || fail "the damaged archive did not end with exit code 2 but $exit_code"

# Without JACK: the window opens on whatever device there is, or none, and quits cleanly.
export JACK_DEFAULT_SERVER="velorin-e2e-none-$$"
"$velorin" > "$work/no-jack.log" 2>&1 &
player_pid=$!
window=$(await_window)
find_points "$window"
quit_through_menu "$window" $(point menu)
grep -q 'standaloneAudioSetup' "$preferences" || fail "no audio setup saved after the start without JACK"
rm -f "$preferences" # the JACK start below is a first start again

#-------------------------------------------------------------------------------------------------
# The private JACK server.
export JACK_DEFAULT_SERVER="velorin-e2e-$$-$RANDOM"
jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r "$jack_rate" -p "$jack_period" > "$work/jackd.log" 2>&1 &
jack_pid=$!
jack_wait -w -t 10 > /dev/null || fail "the dummy JACK server did not answer"

# The same ten seconds of listening with no player on the server: the xruns of the machine and
# the server alone (a figure).
"$jack_capture" --seconds 10 --wait 10 "$work/idle.wav" "system:capture_1" "system:capture_2" > "$work/idle.out" 2> "$work/idle.log" \
    || fail "jack-capture failed with no player connected"
idle_xruns=$(sed -n 's/.*xruns=\([0-9]*\).*/\1/p' "$work/idle.out")
echo "jack-capture with no player connected: $(cat "$work/idle.out")"

launched=$(now)
LD_PRELOAD="$probe" VELORIN_E2E_PROBE="$work/probe.txt" "$velorin" > "$work/player.log" 2>&1 &
player_pid=$!
window=$(await_window)
window_seconds=$(seconds_since "$launched")

find_points "$window"
echo "$points"
read -r userbanks_x userbanks_y <<< "$(point userbanks)"
read -r userbank_x userbank_y <<< "$(point userbank)"
read -r c1_x c1_y <<< "$(point C1)"
read -r menu_x menu_y <<< "$(point menu)"

# Open the user banks, drag the bank onto the keys, press C1. The player reacts on its own
# message thread; the short pauses let a column open before the next gesture reaches it.
snapshot 1-started
xdotool mousemove --window "$window" "$userbanks_x" "$userbanks_y" click 1
sleep 0.5
snapshot 2-userbanks
xdotool mousemove --window "$window" "$userbank_x" "$userbank_y" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --window "$window" \
        $((userbank_x + (c1_x - userbank_x) * step / 10)) $((userbank_y + (c1_y - userbank_y) * step / 10))
    sleep 0.03
done
xdotool mouseup 1
snapshot 3-dropped

# The machine's own xruns, which those while playing are judged against: the same ten seconds of
# listening to the player, connected but silent (C1 not yet pressed).
before_start=$(now)
"$jack_capture" --seconds 10 --wait 10 "$work/before.wav" "Velorin 3:out_1" "Velorin 3:out_2" > "$work/before.out" 2> "$work/before.log" \
    || fail "jack-capture failed before C1 was pressed"
before_seconds=$(seconds_since "$before_start")
before_xruns=$(sed -n 's/.*xruns=\([0-9]*\).*/\1/p' "$work/before.out")
echo "jack-capture before C1 was pressed: $(cat "$work/before.out")"

# Gate mode (the default): the loop plays while C1 is held. The loop is prepared at the new master
# tempo on the preparation thread, which the script cannot watch, so it listens in one-second
# pieces until the loop sounds; after each four silent seconds it presses C1 again, as a user
# would. Then the button stays down while jack-capture listens for ten seconds.
clicked=$(now)
presses=1
xdotool mousemove --window "$window" "$c1_x" "$c1_y" mousedown 1
first_sound=-1
for attempt in $(seq 1 20); do
    probe=$("$jack_capture" --seconds 1 --wait 10 "$work/probe.wav" "Velorin 3:out_1" "Velorin 3:out_2" 2> "$work/probe.log") \
        || fail "jack-capture failed"
    first_sound=$(echo "$probe" | sed -n 's/.*first_sound=\([-0-9.]*\).*/\1/p')
    [ "$first_sound" != "-1" ] && break
    if [ $((attempt % 4)) = 0 ]; then
        xdotool mouseup 1 mousedown 1
        presses=$((presses + 1))
    fi
done
[ "$first_sound" != "-1" ] || fail "the player stayed silent"
snapshot 4-sounding

capture_start=$(now)
"$jack_capture" --seconds 10 --wait 10 "$work/heard.wav" "Velorin 3:out_1" "Velorin 3:out_2" > "$work/capture.out" 2> "$work/capture.log" \
    || fail "jack-capture failed"
capture_end=$(now)
xdotool mouseup 1
heard=$(cat "$work/capture.out")
echo "jack-capture: $heard (C1 pressed $presses time(s) before it sounded)"
xruns=$(echo "$heard" | sed -n 's/.*xruns=\([0-9]*\).*/\1/p')
[ "$xruns" -le $((before_xruns + spare_xruns)) ] \
    || note_failure "xruns: $xruns while playing against the machine's own $before_xruns in the ten seconds before (more than $spare_xruns more)"
xrun_times=$(echo "$heard" | sed -n 's/.*xrun_times=\([-0-9.,]*\).*/\1/p')
"$helper" clicks "$work/heard.wav" "$master_bpm" "${xrun_times:--}" \
    || note_failure "the player: the clicks are not spaced by the master tempo where no xrun fell between them, or a sample lies above full scale ($xruns xruns while playing)"

press_seconds=$(difference "$first_sound" "$clicked")
echo "FIGURE xruns with no player connected: ${idle_xruns}"
echo "FIGURE xruns in the ten seconds before C1 was pressed: ${before_xruns}"
echo "FIGURE xruns while playing: ${xruns}"
echo "FIGURE launch to window: ${window_seconds} s"
echo "FIGURE press of C1 to first sound: ${press_seconds} s"
echo "FIGURE launch to first sound, the player's share (window + press of C1 to first sound): $(awk -v a="$window_seconds" -v b="$press_seconds" 'BEGIN { printf "%.3f", a + b }') s"
echo "FIGURE launch to first sound: $(awk -v a="$(difference "$first_sound" "$launched")" -v b="$before_seconds" 'BEGIN { printf "%.3f", a - b }') s (including the places helper, the drag and the loop's preparation; not the ten seconds of listening before C1 was pressed)"

quit_through_menu "$window" "$menu_x" "$menu_y"

# What the probe saw while the capture listened (written when the player ended).
[ -s "$work/probe.txt" ] || fail "the probe wrote no timings"
read -r callbacks worst_cpu worst_wall slow_callbacks worst_stall_cpu worst_stall_wall <<< "$(awk \
    -v from="$capture_start" -v to="$capture_end" -v half="$(awk -v p="$jack_period" -v r="$jack_rate" 'BEGIN { print 500 * p / r }')" '
    $2 >= from && $2 <= to && $1 == "callback" { n++; if ($4 > cpu) cpu = $4; if ($3 > wall) wall = $3; if ($4 >= half) slow++ }
    $2 >= from && $2 <= to && $1 == "message" { if ($4 > scpu) scpu = $4; if ($3 > swall) swall = $3 }
    END { printf "%d %.3f %.3f %d %.1f %.1f\n", n, cpu, wall, slow, scpu, swall }' "$work/probe.txt")"
half_period_ms=$(awk -v p="$jack_period" -v r="$jack_rate" 'BEGIN { printf "%.3f", 500 * p / r }')
echo "FIGURE the player's JACK callbacks while playing: $callbacks, the longest ${worst_cpu} ms of its thread's time (${worst_wall} ms on the clock; half the period ${half_period_ms} ms)"
echo "FIGURE the message thread's longest stretch of work while playing: ${worst_stall_cpu} ms of its time (${worst_stall_wall} ms on the clock)"
[ "$callbacks" -gt 0 ] || note_failure "the player: no JACK callback of the player while playing"
[ "$slow_callbacks" = 0 ] \
    || note_failure "the player: $slow_callbacks JACK callbacks took half the period (${half_period_ms} ms) or more of their thread's time, the longest ${worst_cpu} ms"
awk -v a="$worst_stall_cpu" -v b="$stall_limit_ms" 'BEGIN { exit !(a <= b) }' \
    || note_failure "the player: its message thread worked ${worst_stall_cpu} ms at a stretch while playing (at most $stall_limit_ms ms)"

grep -q 'deviceType=&quot;JACK&quot;\|deviceType="JACK"' "$preferences" || fail "the saved audio setup does not name JACK"
[ -z "$(ls -A "$crash_folder/Pending" 2>/dev/null)" ] || fail "a clean quit left files in Pending"

#-------------------------------------------------------------------------------------------------
# The second start restores JACK at 44100 Hz / 128 frames; a crash then leaves a dump and the
# reporter's record.
"$velorin" > "$work/second.log" 2>&1 &
player_pid=$!
window=$(await_window)
for _ in $(seq 1 100); do
    jack_lsp 2>/dev/null | grep -q "^Velorin 3:out_1\$" && break
    sleep 0.05
done
jack_lsp 2>/dev/null | grep -q "^Velorin 3:out_1\$" || fail "the second start did not open JACK"
kill -SEGV "$player_pid"
await_exit

record=""
for _ in $(seq 1 100); do
    record=$(ls "$crash_folder/Reports/"*.txt 2>/dev/null | head -n 1 || true)
    [ -n "$record" ] && break
    sleep 0.05
done
[ -n "$record" ] || fail "no crash record"
ls "$crash_folder/Pending/"*.dmp > /dev/null 2>&1 || fail "no crash dump"
for expected in '--annotation=prod="VelorinPlayer"' '--annotation=ver="3.7.0+e43906e"' \
                '--annotation=audioDeviceType="JACK"' '--annotation=audioDeviceSampleRate="44100"' \
                '--annotation=audioDeviceBufferSize="128"'; do
    grep -qxF -- "$expected" "$record" || fail "the crash record lacks $expected"
done

if [ ${#failures[@]} -gt 0 ]; then
    printf 'end to end: FAILED: %s\n' "${failures[@]}" >&2
    exit 1
fi

echo "end to end: passed"
