#!/bin/bash
# Runs the local XMPP server (Prosody) in the foreground until it is killed.
# Usage: start-xmpp.sh STATE_DIR
# Environment: LUMORA_XMPP_PORT (default 5222), LUMORA_XMPP_DOMAIN (default lumora.localhost),
# LUMORA_CONFERENCE_DOMAIN (default conference.<domain>), LUMORA_XMPP_CERT_NAMES (the server
# certificate's subjectAltName at first start; default both domains and 127.0.0.1),
# LUMORA_XMPP_TLS ("off": the server offers no encryption).
# At first start it makes a local CA (STATE_DIR/xmpp/certs/ca.crt, the file the client's
# "caFile" setting should name) and a server certificate for the XMPP domain.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ]; then
    echo "usage: $0 STATE_DIR" >&2
    exit 2
fi
mkdir -p "$1"
state=$(cd "$1" && pwd)/xmpp
domain=${LUMORA_XMPP_DOMAIN:-lumora.localhost}
conference=${LUMORA_CONFERENCE_DOMAIN:-conference.$domain}
certs=$state/certs
mkdir -p "$state/data" "$certs"

if [ ! -s "$certs/server.crt" ] || [ ! -s "$certs/ca.crt" ]; then
    openssl req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
        -keyout "$certs/ca.key" -out "$certs/ca.crt" -days 3650 \
        -subj "/CN=Lumora local CA" >/dev/null 2>&1
    openssl req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
        -keyout "$certs/server.key" -out "$certs/server.csr" -subj "/CN=$domain" >/dev/null 2>&1
    names=${LUMORA_XMPP_CERT_NAMES:-DNS:$domain,DNS:$conference,IP:127.0.0.1}
    printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$names" >"$certs/server.ext"
    openssl x509 -req -in "$certs/server.csr" -CA "$certs/ca.crt" -CAkey "$certs/ca.key" \
        -CAcreateserial -out "$certs/server.crt" -days 3650 -extfile "$certs/server.ext" \
        >/dev/null 2>&1
    chmod 600 "$certs/ca.key" "$certs/server.key"
fi

export LUMORA_XMPP_STATE=$state
export LUMORA_XMPP_DOMAIN=$domain
export LUMORA_CONFERENCE_DOMAIN=$conference
export LUMORA_XMPP_PORT=${LUMORA_XMPP_PORT:-5222}
rm -f "$state/prosody.pid"
echo "XMPP server on 127.0.0.1:$LUMORA_XMPP_PORT for $domain; CA file: $certs/ca.crt" >&2
exec prosody --config "$here/xmpp/prosody.cfg.lua" -F
