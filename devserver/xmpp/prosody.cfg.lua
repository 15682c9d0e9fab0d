-- Prosody configuration of the local XMPP server. start-xmpp.sh exports the values below;
-- the state folder holds the data, the certificates, the pid file and the log.
local state = ENV_LUMORA_XMPP_STATE or "/tmp/lumora-xmpp"
local domain = ENV_LUMORA_XMPP_DOMAIN or "lumora.localhost"
local conference = ENV_LUMORA_CONFERENCE_DOMAIN or ("conference." .. domain)
local port = tonumber(ENV_LUMORA_XMPP_PORT or "5222")

-- Tests and the local stack run as root.
run_as_root = true
pidfile = state .. "/prosody.pid"
data_path = state .. "/data"
log = {
    { levels = { min = ENV_LUMORA_XMPP_LOG_LEVEL or "info" }, to = "file",
      filename = state .. "/prosody.log" },
}

interfaces = { "127.0.0.1" }
c2s_interfaces = { "127.0.0.1" }
c2s_ports = { port }
network_backend = "epoll"

modules_enabled = {
    "roster", "saslauth", "tls", "disco", "ping", "register", "offline", "smacks",
    "version", "time", "uptime", "posix",
}
-- LUMORA_XMPP_TLS=off: a server that offers no encryption (tests of the client's refusal).
local plain = ENV_LUMORA_XMPP_TLS == "off"
modules_disabled = plain and { "s2s", "s2s_auth_certs", "admin_shell", "admin_socket", "tls" }
    or { "s2s", "s2s_auth_certs", "admin_shell", "admin_socket" }

authentication = "internal_hashed"
storage = "internal"

certificates = state .. "/certs"
c2s_require_encryption = not plain
allow_unencrypted_plain_auth = false

-- In-band registration, open to anyone on loopback without throttling.
allow_registration = true
min_seconds_between_registrations = 0
registration_whitelist = { "127.0.0.1", "::1" }
whitelist_registration_only = false

-- No bandwidth limits: a client may send as fast as it likes.
limits = {}

smacks_hibernation_time = 60

VirtualHost(domain)
ssl = {
    key = state .. "/certs/server.key",
    certificate = state .. "/certs/server.crt",
}

Component(conference) "muc"
restrict_room_creation = false
max_history_messages = 50
