#!/usr/bin/env bash
# A window dragged across TigerVNC's Xvnc, which sends such moves as copies of pixels the
# client already has (CopyRect), is shown at each new place, down and right and back up
# and left over its old place, and what it uncovers shows the desktop again.
source "$(dirname "$0")/lib/common.bash"

start_xvnc
DISPLAY="$XVNC_DISPLAY" xsetroot -solid '#ff8000' || fail "xsetroot failed"
# A blue block: the logo is drawn in its background's colour.
DISPLAY="$XVNC_DISPLAY" xlogo -bg '#0000ff' -fg '#0000ff' -geometry 80x60+20+20 >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for 50 env DISPLAY="$XVNC_DISPLAY" xdotool search --class xlogo || fail "xlogo did not start"
BLOCK=$(DISPLAY="$XVNC_DISPLAY" xdotool search --class xlogo | head -1)
write_xvnc_config
start_app
sleep 1
connect_first_host

# The viewer starts 3 pixels right of the 170-pixel host list; x and y below are the
# remote screen's.
read -r wx wy < <(xwininfo -id "$APP_WIN" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
remote_pixel() { pixel_at $((wx + 173 + $1)) $((wy + $2)); }
is_blue() {
    read -r r g b < <(remote_pixel "$1" "$2")
    [ "${r:-255}" -le 40 ] && [ "${g:-255}" -le 40 ] && [ "${b:-0}" -ge 215 ]
}
is_orange() {
    read -r r g b < <(remote_pixel "$1" "$2")
    [ "${r:-0}" -ge 230 ] && [ "${g:-0}" -ge 100 ] && [ "${g:-0}" -le 156 ] && [ "${b:-255}" -le 40 ]
}
# Each point must show its colour; the first that does not fails the test with a
# screenshot.
expect_colours() {
    local step=$1
    shift
    while [ $# -gt 0 ]; do
        wait_for 50 "is_$1" "$2" "$3" || {
            import -window root "$E2E_TMP/shot.png"
            fail "$step: remote pixel $2,$3 is not $1 ($(remote_pixel "$2" "$3"))"
        }
        shift 3
    done
}

expect_colours "first picture" blue 25 25 blue 95 75 orange 130 100 orange 15 15
# Down and right by less than its size: the new place overlaps the old.
DISPLAY="$XVNC_DISPLAY" xdotool windowmove "$BLOCK" 60 50
expect_colours "moved down and right" blue 130 100 blue 65 55 orange 25 25 orange 95 45 orange 55 105
# Back up and left over its old place.
DISPLAY="$XVNC_DISPLAY" xdotool windowmove "$BLOCK" 20 20
expect_colours "moved back" blue 25 25 blue 95 75 orange 130 100 orange 105 85

close_app
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"
echo "PASS xvnc_window_move"
