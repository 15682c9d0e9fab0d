#!/bin/bash
# Installs what is needed, builds the client, starts the local server stack on loopback
# (the OA test server on 8080, Prosody on 5222), points the client's settings at it and
# runs the client. The stack stops when the client exits.
# Demo accounts: zhangsan, lisi, wangwu, password demo123 (see devserver/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"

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

# XMPP accounts of the demo users (node = organisation id + "pq" + user id).
export LUMORA_XMPP_STATE=$state/xmpp
for node in 1001pq1 1001pq2 1001pq3; do
    prosodyctl --config devserver/xmpp/prosody.cfg.lua register "$node" "$domain" demo123 \
        >/dev/null 2>&1 || echo "could not create XMPP account $node" >&2
done

# The client's settings: the OA server address and the local CA of the XMPP server.
/usr/bin/python3 - "$oa_port" "$state/xmpp/certs/ca.crt" <<'PY'
import configparser, os, re, sys

home = os.path.expanduser("~")
config_home = os.environ.get("XDG_CONFIG_HOME") or os.path.join(home, ".config")
documents = os.path.join(home, "Documents")
try:
    with open(os.path.join(config_home, "user-dirs.dirs"), encoding="utf-8") as dirs:
        for line in dirs:
            m = re.match(r'\s*XDG_DOCUMENTS_DIR="(.*)"', line)
            if m:
                documents = m.group(1).replace("$HOME", home)
except OSError:
    pass
folder = os.path.join(documents, "lumora_kvt")
os.makedirs(folder, exist_ok=True)
path = os.path.join(folder, "setting.ini")
ini = configparser.RawConfigParser(strict=False)
ini.optionxform = str
ini.read(path, encoding="utf-8")
for group, key, value in (("login", "dnsip", "http://127.0.0.1:" + sys.argv[1]),
                          ("IMLogin", "caFile", sys.argv[2])):
    if not ini.has_section(group):
        ini.add_section(group)
    ini.set(group, key, value)
with open(path, "w", encoding="utf-8") as out:
    ini.write(out, space_around_delimiters=False)
PY

# Qt WebEngine refuses to run as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd "$root/build/release/bin"
./lumora_kvt "$@"
