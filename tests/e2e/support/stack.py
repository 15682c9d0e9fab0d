"""The local stack of the end-to-end tests, on loopback with free ports in a temporary folder:
the OA test server, Prosody with the demo accounts and their chat secrets, a keyring on the
session bus, a private PulseAudio (a null sink and a sine source) and client programs each with
a home folder of its own."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

PYTHON = "/usr/bin/python3"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_port(port, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing answers on 127.0.0.1:%d" % port)


def end(process, grace=5):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()



# Files larger than this are test payloads (a sparse 8 GiB file among them), not logs.
KEEP_LIMIT = 1 << 20


def keep_homes(src, dst):
    """Copies the clients' logs and small files beside the screenshots.

    Payloads, caches and lock files stay behind, and a copy that fails (a full disk)
    is reported, never raised: the artifacts must not decide the test's result."""
    for root, dirs, files in os.walk(src):
        dirs[:] = [d for d in dirs if d not in (".cache", "Cache", "cache")]
        for name in files:
            path = os.path.join(root, name)
            if name.endswith(".lock") or os.path.islink(path):
                continue
            try:
                if os.path.getsize(path) > KEEP_LIMIT:
                    continue
                target = os.path.join(dst, os.path.relpath(path, src))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(path, target)
            except OSError as error:
                print("not kept: %s (%s)" % (path, error))

class Stack:
    def __init__(self, source_dir, bin_dir, oa_arguments=(), domain="lumora.localhost"):
        """domain: the XMPP domain Prosody serves (its group-chat service is conference.
        and it), as a site other than the local stack's has its own."""
        self.source = source_dir
        self.oa_arguments = list(oa_arguments)
        self.bin = bin_dir
        self.dir = tempfile.mkdtemp(prefix="lumora-e2e-")
        self.domain = domain
        self.processes = []
        self.clients = []
        self.xmpp = None
        self.secrets = {}
        self.pulse_server = None

    # ---- servers ----------------------------------------------------------------------

    def start(self):
        oa = subprocess.Popen([PYTHON, os.path.join(self.source, "devserver/oaserver.py"),
                               "--data", os.path.join(self.dir, "oa"), "--port", "0",
                               "--exit-with-parent"] + self.oa_arguments,
                              stdout=subprocess.PIPE, text=True)
        self.processes.append(oa)
        line = oa.stdout.readline().split()
        if len(line) != 2 or line[0] != "listening":
            raise RuntimeError("the OA test server did not start")
        self.oa_port = int(line[1])
        self.xmpp_port = free_port()
        self.start_xmpp()
        listing = subprocess.run([PYTHON, os.path.join(self.source, "devserver/oaserver.py"),
                                  "--data", os.path.join(self.dir, "oa"),
                                  "--print-im-accounts"],
                                 capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            node, secret = line.split()
            self.secrets[node] = secret
            self.prosodyctl("register", node, self.domain, secret)
        self.start_keyring()
        self.start_pulseaudio()

    def xmpp_env(self):
        env = dict(os.environ)
        env.update(LUMORA_XMPP_PORT=str(self.xmpp_port), LUMORA_XMPP_DOMAIN=self.domain,
                   LUMORA_XMPP_STATE=os.path.join(self.dir, "xmpp"))
        return env

    def prosodyctl(self, *args):
        subprocess.run(["prosodyctl", "--config",
                        os.path.join(self.source, "devserver/xmpp/prosody.cfg.lua")] + list(args),
                       env=self.xmpp_env(), check=True, capture_output=True)

    def start_xmpp(self):
        if self.xmpp:
            return
        self.xmpp = subprocess.Popen(["bash", os.path.join(self.source, "devserver/start-xmpp.sh"),
                                      self.dir], env=self.xmpp_env(),
                                     stderr=subprocess.DEVNULL)
        wait_port(self.xmpp_port)

    def stop_xmpp(self):
        if self.xmpp:
            end(self.xmpp)
            self.xmpp = None

    def start_keyring(self):
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                                    "--components=secrets"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        keyring.stdin.write(b"e2e-keyring")
        keyring.stdin.close()
        self.processes.append(keyring)
        end_time = time.monotonic() + 10
        while time.monotonic() < end_time:
            names = subprocess.run(["dbus-send", "--session", "--print-reply",
                                    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.ListNames"],
                                   capture_output=True, text=True).stdout
            if "org.freedesktop.secrets" in names:
                return
            time.sleep(0.1)
        raise RuntimeError("the keyring did not come up on the session bus")

    def start_pulseaudio(self):
        """The clients' sound: recordings hear a 440 Hz tone, playback goes to a null sink."""
        folder = os.path.join(self.dir, "pulse")
        os.makedirs(os.path.join(folder, "runtime"), exist_ok=True)
        os.chmod(folder, 0o700)
        self.pulse_server = "unix:" + os.path.join(folder, "native")
        with open(os.path.join(folder, "default.pa"), "w") as config:
            config.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n"
                         "load-module module-null-sink sink_name=lumora_null\n"
                         "load-module module-sine-source source_name=lumora_sine frequency=440\n"
                         "set-default-sink lumora_null\n"
                         "set-default-source lumora_sine\n" % os.path.join(folder, "native"))
        self.pulse_client_config = os.path.join(folder, "client.conf")
        with open(self.pulse_client_config, "w") as config:
            config.write("autospawn = no\n")
        env = dict(os.environ, PULSE_RUNTIME_PATH=os.path.join(folder, "runtime"))
        env.pop("PULSE_SERVER", None)
        daemon = subprocess.Popen(["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                                   "--system=no", "--use-pid-file=no", "--disable-shm=yes",
                                   "--log-target=stderr", "-F",
                                   os.path.join(folder, "default.pa")],
                                  env=env, stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(folder, "daemon.log"), "w"))
        self.processes.append(daemon)
        end_time = time.monotonic() + 15
        while time.monotonic() < end_time and daemon.poll() is None:
            info = subprocess.run(["pactl", "info"], capture_output=True, text=True,
                                  env=dict(os.environ, PULSE_SERVER=self.pulse_server)).stdout
            if "lumora_null" in info:
                return
            time.sleep(0.1)
        raise RuntimeError("pulseaudio did not answer (see %s/daemon.log)" % folder)

    # ---- clients ----------------------------------------------------------------------

    def home(self, name, account):
        """A home folder for one client, its settings pointing at the stack."""
        home = os.path.join(self.dir, "homes", name)
        for sub in ("Documents", ".config", ".local/share", ".cache"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        env = self.client_env(home)
        subprocess.run([PYTHON, os.path.join(self.source, "devserver/client-settings.py"), home,
                        "login/dnsip=http://127.0.0.1:%d" % self.oa_port,
                        "login/lastAccount=" + account,
                        "IMLogin/serverAddress=127.0.0.1",
                        "IMLogin/serverPort=%d" % self.xmpp_port,
                        "IMLogin/xmppDomain=" + self.domain,
                        "IMLogin/caFile=" + os.path.join(self.dir, "xmpp/certs/ca.crt")],
                       env=env, check=True)
        return home

    def client_env(self, home):
        env = dict(os.environ)
        # One temporary folder for every client: the register of signed-in users lives there.
        os.makedirs(os.path.join(self.dir, "tmp"), exist_ok=True)
        env.update(HOME=home, TMPDIR=os.path.join(self.dir, "tmp"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   QTWEBENGINE_DISABLE_SANDBOX="1",
                   # The pages' own accessibility tree, which the engine builds only on demand.
                   QTWEBENGINE_CHROMIUM_FLAGS="--force-renderer-accessibility")
        if self.pulse_server:
            env.update(PULSE_SERVER=self.pulse_server, PULSE_CLIENTCONFIG=self.pulse_client_config)
        return env

    def start_client(self, home):
        client = subprocess.Popen([os.path.join(self.bin, "lumora_kvt")], cwd=self.bin,
                                  env=self.client_env(home), stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(home, "stderr.txt"), "w"))
        self.clients.append(client)
        return client

    def stop(self, keep=None):
        for client in self.clients:
            if client.poll() is not None:
                print("client %d had ended with status %d" % (client.pid, client.returncode))
            end(client)
        self.stop_xmpp()
        for process in reversed(self.processes):
            end(process)
        if keep:
            keep_homes(os.path.join(self.dir, "homes"), os.path.join(keep, "homes"))
        shutil.rmtree(self.dir, ignore_errors=True)
