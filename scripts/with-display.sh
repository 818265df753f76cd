#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, optionally with a window
# manager, and returns the command's exit status.
#   with-display.sh [--wm | --wm-name NAME] [--size WxH] command args...
# --wm is openbox with our own configuration; NAME is one of openbox (as
# installed), xfwm4, mutter, kwin, or weston, which runs nested in the server
# and gives the command its XWayland display.
set -uo pipefail

wm=
size=1280x1024
usage="usage: $0 [--wm | --wm-name openbox|xfwm4|mutter|kwin|weston] [--size WxH] command..."
while [ $# -gt 0 ]; do
    case "$1" in
        --wm) wm=ours; shift ;;
        --wm-name) wm=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
case "$wm" in
    ""|ours|openbox|xfwm4|mutter|kwin|weston) ;;
    *) echo "$usage" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
groups=()
cleanup() {
    # A manager's session bus and helpers go with its process group.
    for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null; done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display, so parallel runs never race.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY

wait_for_manager() {
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    echo "the window manager did not start:" >&2
    cat "$work/wm.log" >&2
    exit 1
}

# Each manager keeps its settings in the temporary folder, apart from other runs.
manager() {
    env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
        XDG_CACHE_HOME="$work/cache" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
        setsid "$@" >"$work/wm.log" 2>&1 &
    pids+=($!)
    groups+=($!)
}
mkdir -m 700 "$work/run"

case "$wm" in
    # Our own configuration: no key bindings, so Alt+Space reaches the program.
    ours) manager openbox --config-file "$here/openbox-rc.xml"; wait_for_manager ;;
    openbox) manager openbox --config-file /etc/xdg/openbox/rc.xml; wait_for_manager ;;
    xfwm4) manager dbus-run-session -- xfwm4 --compositor=off; wait_for_manager ;;
    mutter) manager dbus-run-session -- mutter --x11 --replace --sm-disable; wait_for_manager ;;
    kwin) manager dbus-run-session -- kwin_x11 --replace; wait_for_manager ;;
    weston)
        manager weston --backend=x11-backend.so --xwayland --use-pixman --idle-time=0 \
            --width="${size%x*}" --height="${size#*x}" --socket=wayland-zevra \
            --log="$work/weston.log"
        for _ in $(seq 300); do
            grep -q 'xserver listening on display' "$work/weston.log" 2>/dev/null && break
            sleep 0.05
        done
        xwayland=$(grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" | grep -o ':[0-9]*$')
        [ -n "$xwayland" ] || { echo "weston did not start:" >&2; cat "$work/wm.log" "$work/weston.log" >&2; exit 1; }
        # The command uses XWayland; the outer server shows Weston's screen.
        echo "weston on $DISPLAY, XWayland on $xwayland" >&2
        export DISPLAY=$xwayland
        wait_for_manager ;;
esac

"$@"
status=$?
exit $status
