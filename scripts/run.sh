#!/bin/bash
# Installs what is needed, builds the client, starts the local server stack on loopback
# (the OA test server on 8080, Prosody on 5222, and the demo colleague 王五 who answers chat
# messages), points the client's settings at it and runs the client with the sign-in window
# filled for a demo user. The stack stops when the client exits.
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
    cmake --build --preset release -j"$(nproc)"
fi

state=${LUMORA_STACK_DIR:-$HOME/.local/share/lumora-devstack}
mkdir -p "$state"
state=$(cd "$state" && pwd)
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

prepare_client "$HOME" "$user"
if [ -n "$second" ]; then
    home2=$state/homes/$second
    mkdir -p "$home2/Documents" "$home2/.config" "$home2/.local/share" "$home2/.cache"
    (
        export HOME=$home2 XDG_CONFIG_HOME=$home2/.config XDG_DATA_HOME=$home2/.local/share \
            XDG_CACHE_HOME=$home2/.cache
        prepare_client "$home2" "$second"
        cd "$root/build/release/bin"
        exec ./lumora_kvt "$@"
    ) &
    pids+=($!)
fi

bin=$root/build/release/bin
cd "$bin"
./lumora_kvt "$@" &
client=$!
pids+=($client)
wait "$client" || true
# "Update" hands over to the updater, which starts the client again when it is done: the
# stack stays up as long as either of them runs from this folder.
while pgrep -u "$(id -u)" -f "^$bin/(lumoraup|lumora_kvt)( |\$)" >/dev/null; do
    sleep 1
done
