#!/usr/bin/env bash
# Runs a command as a user without privileges, with a home of its own: as
# root (CI) it becomes `nobody`, anyone else is such a user already and runs
# it as themselves. Root writes into folders that deny writing; a user does
# not, so only this way does a test see what the program does with a folder
# it cannot write.
#
#   as_user.sh HOME COMMAND [ARGUMENTS...]
#
# HOME is made (if missing) and given to the user; the XDG folders default
# below it, the data folder too unless XDG_DATA_HOME is set. The X display
# stays reachable: its authority cookie is copied into HOME.
set -euo pipefail
home=$1
shift
mkdir -p "$home"

as=()
if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    chown "$user:" "$home"
    as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    # Every folder above the home must let the user through.
    "${as[@]}" test -w "$home" ||
        { echo "as_user.sh: $user cannot reach $home" >&2; exit 1; }
fi

environment=(-u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR
    HOME="$home" USER="${user:-$(id -un)}" LOGNAME="${user:-$(id -un)}")
if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
    cp "$XAUTHORITY" "$home/.Xauthority"
    [ -z "${user:-}" ] || chown "$user:" "$home/.Xauthority"
    environment+=(XAUTHORITY="$home/.Xauthority")
fi
exec "${as[@]}" env "${environment[@]}" "$@"
