#!/bin/bash
# Installs what is needed, builds the client, starts the local server stack on loopback
# (the OA test server on 8080, Prosody on 5222, and the demo colleague 王五 who answers chat
# messages), points the client's settings at it and runs the client with the sign-in window
# filled for a demo user. The stack stops when the last of its clients exits.
#
# Usage: scripts/run.sh [--user LOGIN] [--second [LOGIN]] [--offer-update FILE.deb] [--no-build]
#                      [-- CLIENT ARGS...]
#   --user LOGIN     the demo user of the sign-in window (default zhangsan)
#   --second LOGIN   also start a second client, as another demo user (default lisi), with a
#                    home folder of its own under the stack's state folder
#   --offer-update FILE.deb
#                    the OA server announces this Debian package as the newest client and
#                    serves it, so the whole update road can be tried (see devserver/README.md)
#   --no-build       use the release build as it is
# Environment:
#   LUMORA_STACK_DIR   the stack's state (default ~/.local/share/lumora-devstack); when set,
#                      every client's home lies in it too (homes/LOGIN), so nothing of the
#                      stack touches $HOME
#   LUMORA_BUILD_JOBS  build jobs (default: the number of processors)
#   LUMORA_BIN_DIR     the programs to run (default build/release/bin)
#   LUMORA_OA_PORT, LUMORA_XMPP_PORT, LUMORA_XMPP_DOMAIN   the stack's ports and domain
# Demo accounts: zhangsan, lisi, wangwu, password demo123 (see devserver/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

user=zhangsan
second=
offer=
build=1
while [ $# -gt 0 ]; do
    case $1 in
    --user) user=${2:?--user needs a login}; shift 2 ;;
    --second)
        if [ $# -gt 1 ] && [ "${2#-}" = "$2" ]; then second=$2; shift 2; else second=lisi; shift; fi ;;
    --offer-update) offer=${2:?--offer-update needs a .deb file}; shift 2 ;;
    --no-build) build=; shift ;;
    --) shift; break ;;
    *) break ;;
    esac
done
if [ -n "$second" ] && [ "$second" = "$user" ]; then
    echo "the second client needs another user than $user" >&2
    exit 2
fi

if [ -n "$offer" ]; then
    if ! version=$(dpkg-deb -f "$offer" Version 2>/dev/null) || [ -z "$version" ]; then
        echo "not a Debian package with a version: $offer" >&2
        exit 2
    fi
    export LUMORA_OA_OFFER_PACKAGE=$(cd "$(dirname "$offer")" && pwd)/$(basename "$offer")
    echo "the OA server offers $(basename "$offer") as version $version"
fi

if [ -n "$build" ]; then
    bash scripts/install-deps.sh
    cmake --preset release
    cmake --build --preset release -j"${LUMORA_BUILD_JOBS:-$(nproc)}"
fi

state=${LUMORA_STACK_DIR:-$HOME/.local/share/lumora-devstack}
mkdir -p "$state"
state=$(cd "$state" && pwd)
bin=${LUMORA_BIN_DIR:-$root/build/release/bin}
bin=$(cd "$bin" && pwd)
oa_port=${LUMORA_OA_PORT:-8080}
xmpp_port=${LUMORA_XMPP_PORT:-5222}
domain=${LUMORA_XMPP_DOMAIN:-lumora.localhost}
export LUMORA_OA_PORT=$oa_port LUMORA_XMPP_PORT=$xmpp_port LUMORA_XMPP_DOMAIN=$domain

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

bash devserver/start-oa.sh "$state" &
pids+=($!)
bash devserver/start-xmpp.sh "$state" &
pids+=($!)

wait_port() {
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "nothing answers on 127.0.0.1:$1" >&2
    return 1
}
wait_port "$oa_port"
wait_port "$xmpp_port"

# XMPP accounts of the demo users (node = organisation id + "pq" + user id), each with the
# chat secret the OA server hands that user at sign-in; registering again resets it.
export LUMORA_XMPP_STATE=$state/xmpp
colleague_secret=
while read -r node secret; do
    prosodyctl --config devserver/xmpp/prosody.cfg.lua register "$node" "$domain" "$secret" \
        >/dev/null 2>&1 || echo "could not create XMPP account $node" >&2
    if [ "$node" = 1001pq3 ]; then
        colleague_secret=$secret
    fi
done < <(/usr/bin/python3 devserver/oaserver.py --data "$state/oa" --print-im-accounts)

# The demo colleague 王五 (wangwu) answers every chat message.
if [ -n "$colleague_secret" ] && [ "$user" != wangwu ] && [ "$second" != wangwu ]; then
    LUMORA_COLLEAGUE_PASSWORD=$colleague_secret /usr/bin/python3 devserver/colleague.py \
        --jid "1001pq3@$domain" --name 王五 --port "$xmpp_port" \
        --ca "$state/xmpp/certs/ca.crt" &
    pids+=($!)
fi

# A client's settings: the OA server, the XMPP server and its CA, the demo user's account;
# with a keyring in this session, its demo password too, where the client reads it.
prepare_client() {
    local home=$1 login=$2
    /usr/bin/python3 devserver/client-settings.py "$home" \
        "login/dnsip=http://127.0.0.1:$oa_port" "login/lastAccount=$login" \
        "IMLogin/serverAddress=127.0.0.1" "IMLogin/serverPort=$xmpp_port" \
        "IMLogin/xmppDomain=$domain" "IMLogin/caFile=$state/xmpp/certs/ca.crt"
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v secret-tool >/dev/null &&
        printf demo123 | timeout 5 secret-tool store --label=Lumora user "$login" server Lumora \
            type plaintext 2>/dev/null; then
        /usr/bin/python3 devserver/client-settings.py "$home" "login/rememberPassword=true"
    fi
}

# Qt WebEngine refuses to run as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# A home of its own below the stack's state folder, for the second client, and for the
# first too when LUMORA_STACK_DIR moves the stack out of $HOME.
make_home() {
    local home=$state/homes/$1
    mkdir -p "$home/Documents" "$home/.config" "$home/.local/share" "$home/.cache"
    echo "$home"
}

# Starts a client with home $1 and the sign-in window for $2; further arguments go to the
# client. The program runs under its full path, which the wait below looks for.
start_client() {
    local home=$1 login=$2
    shift 2
    (
        if [ "$home" != "$HOME" ]; then
            export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
                XDG_CACHE_HOME=$home/.cache
        fi
        prepare_client "$home" "$login"
        cd "$bin"
        exec "$bin/lumora_kvt" "$@"
    ) &
    pids+=($!)
}

home1=$HOME
if [ -n "${LUMORA_STACK_DIR:-}" ]; then
    home1=$(make_home "$user")
fi
start_client "$home1" "$user" "$@"
first=$!
if [ -n "$second" ]; then
    # Beside the first window, at the screen's right edge.
    start_client "$(make_home "$second")" "$second" -geometry -0+0 "$@"
fi
wait "$first" || true
# The stack stays up while any of its clients runs: the second one, or the client the
# updater starts again after "update" (the updater too runs from this folder).
pattern=$(printf '%s' "$bin" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
while pgrep -u "$(id -u)" -f "^$pattern/(lumoraup|lumora_kvt)( |\$)" >/dev/null; do
    sleep 1
done
