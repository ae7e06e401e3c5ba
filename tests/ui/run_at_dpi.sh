#!/bin/sh
# Runs a command with the Wine prefix's display scale at DPI, and takes the
# setting away again afterwards.
#   run_at_dpi.sh DPI COMMAND [ARGUMENTS...]
dpi=$1
shift
key='HKCU\Control Panel\Desktop'
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || exit 1
"$@"
status=$?
wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1
exit $status
