#!/bin/sh
# Runs a test program against a Secret Service of its own: a private session bus and an
# unlocked gnome-keyring in a temporary home folder, so that the user's keyring is never touched.
# Fails (exit 1, with the reason) when the keyring cannot be started: scripts/setup installs it.
set -u
program="$1"
shift

if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs them)" >&2
    exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/.local/share" "$home/.config" "$home/.cache"
chmod 700 "$home/run"
export HOME="$home"
export XDG_RUNTIME_DIR="$home/run"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_HOME="$home/.config"
export XDG_CACHE_HOME="$home/.cache"

dbus-run-session -- sh -c '
    if ! printf pw | gnome-keyring-daemon --unlock --components=secrets >"$HOME/keyring.log" 2>&1; then
        echo "gnome-keyring-daemon could not start: $(cat "$HOME/keyring.log")" >&2
        exit 1
    fi
    program="$1"
    shift
    "$program" "$@"
' sh "$program" "$@"
