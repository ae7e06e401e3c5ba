#!/bin/sh
# Runs a command while the shell gives no local or roaming application-data
# folder, and gives them back afterwards.
#   run_without_app_data.sh COMMAND [ARGUMENTS...]
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
set_folders() {
  wine reg add "$key" /v 'Local AppData' /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1 &&
    wine reg add "$key" /v AppData /t REG_EXPAND_SZ /d "$2" /f >/dev/null 2>&1
}
set_folders '' '' || exit 1
"$@"
status=$?
set_folders '%USERPROFILE%\AppData\Local' '%USERPROFILE%\AppData\Roaming' || exit 1
exit $status
