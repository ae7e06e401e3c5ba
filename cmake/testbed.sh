#!/usr/bin/env bash
# The test bed in one place: a throwaway Wine prefix inside a build folder,
# a virtual display, one long-lived wineserver, and the command run inside.
#
#   cmake/testbed.sh BUILD_DIR [--helpers] [--virtual-display] -- COMMAND...
#
# --helpers readies the prefix for the tests. --virtual-display starts Xvfb even when DISPLAY is set.
set -euo pipefail

build=$(cd "$1" && pwd); shift
helpers=0
virtual=0
while [ "$1" != "--" ]; do
  case "$1" in
    --helpers) helpers=1 ;;
    --virtual-display) virtual=1 ;;
    *) echo "testbed: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
shift

export WINEPREFIX="$build/wineprefix"
# The Claude Code tests run the real client, when test.sh installed it.
[ ! -x "$build/tools/claude" ] || export TWK_CLAUDE="$build/tools/claude"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# The prefix's Desktop, Documents and the like link to $HOME: keep it inside.
export HOME="$build/home"
export XDG_RUNTIME_DIR="$build/home/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

xvfb_pid=""
stop_bed() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_bed EXIT

# The wineserver keeps the display of the process that started it, so the
# display must exist before any Wine process runs.
if [ "$virtual" -eq 1 ] || [ -z "${DISPLAY:-}" ]; then
  displayfile="$build/home/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
  [ -s "$displayfile" ] || { echo "testbed: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$displayfile")"
fi

wine_quiet() { "$@" > >(grep -v -e 'completed successfully' -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' -e 'wine32:i386' -e '^$' || true) 2>&1; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix in $WINEPREFIX ..."
  wine_quiet wineboot -i
  wineserver -w
  # A crash dialog would wait forever on the virtual display.
  wine_quiet wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  # Wine's stand-ins for Segoe UI and Consolas lack Vietnamese letters.
  fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  wine_quiet wine reg add "$fonts" /v 'Segoe UI' /d 'DejaVu Sans' /f
  wine_quiet wine reg add "$fonts" /v 'Consolas' /d 'DejaVu Sans Mono' /f
  # As Windows comes: access keys underlined only once Alt is pressed.
  wine_quiet wine reg add 'HKCU\Control Panel\Desktop' /v UserPreferencesMask /t REG_BINARY /d 1000028012000000 /f
  wineserver -w
fi

# The tests' virtual display has no window manager: Wine must not wait for
# one (two seconds for every window it hides) before it goes on. Windows that
# run.sh and the screenshots show keep their managed frame.
if [ "$helpers" -eq 1 ] && [ "$virtual" -eq 1 ] && ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg"; then
  wine_quiet wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  wineserver -w
fi

# Windows looks for a proxy by auto-detect unless told otherwise; the tests'
# network has nothing to find, and Wine takes half a minute to say so for
# every Apply. The tests that need the Windows proxy settings set their own.
connections='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections'
if [ "$helpers" -eq 1 ] && ! grep -q '^"DefaultConnectionSettings"' "$WINEPREFIX/user.reg"; then
  wine_quiet wine reg add "$connections" /v DefaultConnectionSettings /t REG_BINARY \
    /d 46000000000000000100000000000000000000000000000000000000 /f
  wineserver -w
fi

# Start the server and the prefix's services now, detached from the output
# of the command below: a test runner would otherwise wait for them to end.
wineserver -p
wine wineboot >/dev/null 2>&1 </dev/null
"$@"
