"""A home line on this machine: the shared parts of the real-world download benchmarks.

Everything runs inside a network namespace of the script's own (only the loopback
interface), so nothing leaves the machine. Every peer has its own loopback address;
a "line" is the traffic to and from one address, shaped with htb (rate), nftables
(random loss with numgen) and bench_delay_line (a per-packet delay through NFQUEUE, since
this kernel has no netem).
"""

import atexit
import json
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("QUORVIA_BUILD_DIR", os.path.join(REPO, "build"))
BIN = os.path.join(BUILD, "bin")
CLI = os.path.join(BIN, "quorvia-cli")
DELAY_LINE = os.path.join(BIN, "bench_delay_line")
CLK_TCK = os.sysconf("SC_CLK_TCK")
MIB = 1024 * 1024

# Profiles of a reader's home line: rate in Mbit/s and the share of packets lost.
PROFILES = {"A": (20.0, 0.5), "B": (4.0, 2.0)}

BENCH_PACKAGES = ["qbittorrent-nox", "aria2", "opentracker", "socat", "nftables", "iptables",
                  "ethtool", "iproute2", "linux-perf", "xvfb", "xauth", "xdotool", "imagemagick"]


def log(*parts):
    print(*parts, flush=True)


def run(cmd, check=True, **kw):
    return subprocess.run(cmd, check=check, **kw)


def ensure_packages(names=BENCH_PACKAGES):
    missing = [n for n in names
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", n], capture_output=True,
                                 text=True).stdout.find("install ok installed") < 0]
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        run(["apt-get", "update", "-q"], env=env)
        run(["apt-get", "install", "-y", "-q", "--no-install-recommends", *missing], env=env)


def enter_namespace():
    """Re-runs this script in a network namespace of its own, as root."""
    if os.environ.get("QUORVIA_NETLAB") == "1":
        run(["ip", "link", "set", "lo", "up"])
        return
    if os.geteuid() != 0:
        sys.exit("run as root (network namespace, tc, nftables)")
    ensure_packages()
    for exe in (CLI, DELAY_LINE):
        if not os.path.exists(exe):
            sys.exit(f"{exe} missing: bash tools/build.sh -DQUORVIA_BENCH=ON")
    env = dict(os.environ, QUORVIA_NETLAB="1")
    os.execvpe("unshare", ["unshare", "--net", "--", sys.executable, *sys.argv], env)


def set_congestion_control(name):
    """TCP congestion control inside this namespace. Readers' peers mostly run cubic (the
    default of Linux and Windows), which this sandbox does not allow; reno stands in for it
    (cubic behaves as reno at these window sizes); this machine's default, bbr, shrugs off
    random loss as few home peers would."""
    with open("/proc/sys/net/ipv4/tcp_congestion_control", "w") as f:
        f.write(name)


def load():
    return os.getloadavg()[0]


def scratch(prefix):
    d = tempfile.mkdtemp(prefix=f"quorvia-{prefix}-")
    os.chmod(d, 0o755)  # opentracker reads its whitelist as nobody
    return d


# --- the line -----------------------------------------------------------------------

class Network:
    """Shapes the traffic of the given loopback addresses, one home line each."""

    def __init__(self):
        self.delay = None
        self.addresses = []

    def shape(self, addresses, rate_mbit, loss_pct, delay_ms, isolate=True):
        self.addresses = list(addresses)
        for a in self.addresses:
            run(["ip", "addr", "add", f"{a}/32", "dev", "lo"], check=False, stderr=subprocess.DEVNULL)
        # Real packets: 1500 bytes and no 64 KiB segments, so loss and queues act per packet.
        run(["ip", "link", "set", "lo", "mtu", "1500"])
        run(["ethtool", "-K", "lo", "tso", "off", "gso", "off", "gro", "off"], check=False,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run(["ip", "link", "set", "dev", "lo", "gso_max_segs", "1", "gso_max_size", "1500"], check=False)
        run(["tc", "qdisc", "del", "dev", "lo", "root"], check=False, stderr=subprocess.DEVNULL)
        run(["nft", "flush", "ruleset"])
        run(["iptables", "-t", "mangle", "-F"], check=False)
        if rate_mbit:
            run(["tc", "qdisc", "add", "dev", "lo", "root", "handle", "1:", "htb", "default", "99"])
            run(["tc", "class", "add", "dev", "lo", "parent", "1:", "classid", "1:99", "htb", "rate", "10gbit",
                 "quantum", "60000"])
            # A modem's queue of about 100 ms at the line's rate.
            limit = max(int(rate_mbit * 1e6 / 8 * 0.1), 16 * 1500)
            for i, a in enumerate(self.addresses):
                for j, (match, cls) in enumerate((("dst", 100 + i), ("src", 200 + i))):
                    run(["tc", "class", "add", "dev", "lo", "parent", "1:", "classid", f"1:{cls}", "htb",
                         "rate", f"{rate_mbit}mbit", "ceil", f"{rate_mbit}mbit", "burst", "15k", "cburst", "15k",
                         "quantum", "1514"])
                    run(["tc", "qdisc", "add", "dev", "lo", "parent", f"1:{cls}", "bfifo", "limit", str(limit)])
                    run(["tc", "filter", "add", "dev", "lo", "parent", "1:", "protocol", "ip", "prio", str(1 + j),
                         "u32", "match", "ip", match, f"{a}/32", "flowid", f"1:{cls}"])
        rules = [f"set line {{ type ipv4_addr; elements = {{ {', '.join(self.addresses)} }} }}",
                 "chain out {", "type filter hook output priority 0;"]
        if isolate:
            # The downloaders meet only the seeders, never each other.
            # (Only opening packets: the answer a reject sends would match the rule again.)
            rules += ["ip saddr @line ip daddr @line tcp flags & (syn | ack) == syn reject with tcp reset",
                      "ip saddr @line ip daddr @line meta l4proto udp reject"]
        if loss_pct:
            per10k = int(round(loss_pct * 100))
            rules += [f"ip daddr @line numgen random mod 10000 < {per10k} counter drop",
                      f"ip saddr @line numgen random mod 10000 < {per10k} counter drop"]
        rules.append("}")
        run(["nft", "-f", "-"], input=("table ip lab {\n" + "\n".join(rules) + "\n}\n").encode())
        if delay_ms:
            self.delay = subprocess.Popen([DELAY_LINE, "0", str(delay_ms)], stderr=subprocess.DEVNULL)
            time.sleep(0.3)
            # Held on arrival, after the loopback device has orphaned the packet: held on the
            # way out, it would still count against its socket's small-queue limit, and TCP
            # would send a millisecond's worth per round trip.
            for a in self.addresses:
                for flag in ("-s", "-d"):
                    run(["iptables", "-t", "mangle", "-A", "PREROUTING", "-i", "lo", flag, a, "-j", "NFQUEUE",
                         "--queue-num", "0", "--queue-bypass"])

    def drop_counts(self):
        out = subprocess.run(["nft", "list", "table", "ip", "lab"], capture_output=True, text=True).stdout
        return out

    def close(self):
        run(["iptables", "-t", "mangle", "-F"], check=False)
        if self.delay:
            self.delay.terminate()
            self.delay.wait()
            self.delay = None
        run(["nft", "flush", "ruleset"], check=False)
        run(["tc", "qdisc", "del", "dev", "lo", "root"], check=False, stderr=subprocess.DEVNULL)


# --- processes ----------------------------------------------------------------------

_LIVE = []


def _stop_all(*_):
    for p in reversed(_LIVE):
        try:
            p.stop(timeout=5)
        except Exception:
            pass
    _LIVE.clear()


atexit.register(_stop_all)
signal.signal(signal.SIGTERM, lambda *a: sys.exit(143))


class Proc:
    """A child process with its log, its CPU time and a wait that keeps its rusage. Every
    one still running is stopped when the script ends, however it ends."""

    def __init__(self, args, logpath, env=None, cwd=None):
        self.args = args
        self.logpath = logpath
        self.logf = open(logpath, "wb")
        self.p = subprocess.Popen(args, stdout=self.logf, stderr=subprocess.STDOUT, env=env, cwd=cwd,
                                  start_new_session=True)
        self.pid = self.p.pid
        self.rc = None
        self.rusage = None
        _LIVE.append(self)

    def alive(self):
        if self.rc is not None:
            return False
        pid, status, ru = os.wait4(self.pid, os.WNOHANG)
        if pid == 0:
            return True
        self.rc, self.rusage = os.waitstatus_to_exitcode(status), ru
        self.p.returncode = self.rc
        return False

    def cpu(self):
        """CPU seconds so far (user + system, all threads)."""
        if self.alive():
            return proc_cpu(self.pid)
        return self.rusage.ru_utime + self.rusage.ru_stime

    def rss_kib(self):
        return status_kib(self.pid, "VmRSS")

    def text(self):
        try:
            with open(self.logpath, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def signal(self, sig):
        if self.alive():
            os.kill(self.pid, sig)

    def stop(self, timeout=15):
        if not self.alive():
            return self.rc
        os.kill(self.pid, signal.SIGTERM)
        end = time.time() + timeout
        while time.time() < end and self.alive():
            time.sleep(0.05)
        if self.alive():
            os.kill(self.pid, signal.SIGKILL)
            while self.alive():
                time.sleep(0.05)
        return self.rc


def proc_cpu(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK
    except (OSError, IndexError):
        return 0.0


def status_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def proc_io(pid, field="rchar"):
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def wait_for(cond, timeout, what, step=0.1):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(step)
    raise TimeoutError(f"timed out waiting for {what}")


def free_port():
    return random.randint(20000, 45000)


# --- content, torrents, tracker -------------------------------------------------------

def write_pattern(path, nbytes, seed=88172645463325252):
    """Incompressible, reproducible bytes."""
    rng = random.Random(seed)
    with open(path, "wb") as f:
        done = 0
        while done < nbytes:
            n = min(MIB, nbytes - done)
            f.write(rng.randbytes(n))
            done += n


def make_torrent(source, out, tracker):
    # The site tracker written into a torrent comes from conf.ini: ours, so it is the only one.
    home = tempfile.mkdtemp(prefix="quorvia-maker-")
    with open(os.path.join(home, "conf.ini"), "w") as f:
        f.write(f"[CONFIG]\r\ntrackerUrl={tracker}\r\n")
    run([CLI, "make-torrent", source, "-o", out], stdout=subprocess.DEVNULL, env=dict(os.environ, QUORVIA_HOME=home))
    shutil.rmtree(home, ignore_errors=True)
    info = subprocess.run([CLI, "torrent-info", out], capture_output=True, text=True, check=True).stdout
    m = re.search(r"\b([0-9a-f]{40})\b", info)
    return m.group(1)


class Tracker:
    """opentracker on 127.0.0.1, whitelisting the given info hashes."""

    def __init__(self, folder, hashes, port=None):
        self.port = port or free_port()
        self.url = f"http://127.0.0.1:{self.port}/announce"
        self.folder = folder
        self.whitelist = os.path.join(folder, "whitelist")
        with open(self.whitelist, "w") as f:
            f.write("".join(h + "\n" for h in hashes))
        os.chmod(self.whitelist, 0o644)
        self.proc = None

    def start(self):
        self.proc = Proc(["opentracker", "-i", "127.0.0.1", "-p", str(self.port), "-P", str(self.port), "-w",
                          self.whitelist], os.path.join(self.folder, "tracker.log"))
        time.sleep(1)  # it reads the whitelist before it answers
        return self

    def stop(self):
        if self.proc:
            self.proc.stop()


# --- clients --------------------------------------------------------------------------

class OurSeeder:
    def __init__(self, torrent, folder, address, logpath, env=None, cli=None):
        self.address = address
        self.proc = Proc([cli or CLI, "download", torrent, "--save", folder, "--bind", address, "--port",
                          str(free_port()), "--seed-seconds", "86400"], logpath, env=env)

    def wait_seeding(self, timeout=300):
        wait_for(lambda: "seeding for" in self.proc.text() or not self.proc.alive(), timeout, "our seeder")
        if not self.proc.alive():
            raise RuntimeError("our seeder ended:\n" + self.proc.text()[-2000:])

    def stop(self):
        self.proc.stop()


class OurClient:
    name = "ours"

    def __init__(self, folder, address, env=None, cli=None, prefix=None):
        self.folder, self.address, self.env, self.cli = folder, address, env, cli or CLI
        self.prefix = prefix or []
        self.proc = None

    def start(self, torrent, save):
        self.proc = Proc([*self.prefix, self.cli, "download", torrent, "--save", save, "--bind", self.address, "--port",
                          str(free_port())], os.path.join(self.folder, "ours.log"), env=self.env)

    def done(self):
        return "\ncomplete" in self.proc.text()

    def failed(self):
        return not self.proc.alive() and not self.done()

    def done_pct(self):
        m = re.findall(r"(\d+)%", self.proc.text())
        return int(m[-1]) if m else 0

    def cpu(self):
        return self.proc.cpu()

    def pid(self):
        return self.proc.pid

    def stop(self):
        self.proc.stop()


class Aria2Client:
    name = "aria2c"

    def __init__(self, folder, address):
        self.folder, self.address = folder, address
        self.proc = None

    def args(self, torrent, save, seed_seconds=0):
        return ["aria2c", "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                "--enable-peer-exchange=false", "--disable-ipv6=true", f"--interface={self.address}",
                f"--listen-port={free_port()}", f"--seed-time={seed_seconds}", "--file-allocation=none",
                "--check-integrity=false", "--bt-hash-check-seed=false", "--summary-interval=1",
                "--console-log-level=notice", "--allow-overwrite=true", "--auto-file-renaming=false",
                f"--dir={save}", torrent]

    def start(self, torrent, save):
        self.proc = Proc(self.args(torrent, save), os.path.join(self.folder, "aria2c.log"))

    def done(self):
        t = self.proc.text()
        return "Download complete" in t or "SEED(" in t or (not self.proc.alive() and self.proc.rc == 0)

    def failed(self):
        return not self.proc.alive() and self.proc.rc != 0

    def done_pct(self):
        m = re.findall(r"\((\d+)%\)", self.proc.text())
        return int(m[-1]) if m else 0

    def cpu(self):
        return self.proc.cpu()

    def pid(self):
        return self.proc.pid

    def stop(self):
        self.proc.stop()


class QbtClient:
    """qbittorrent-nox (Debian's), driven through its Web API on 127.0.0.1."""
    name = "qbittorrent"

    def __init__(self, folder, address, protocol="Both"):
        self.folder, self.address = folder, address
        self.webport = free_port()
        self.hash = None
        profile = os.path.join(folder, "qbt-profile")
        conf = os.path.join(profile, "qBittorrent", "config")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "qBittorrent.conf"), "w") as f:
            f.write(f"""[LegalNotice]
Accepted=true

[Application]
FileLogger\\Enabled=true

[BitTorrent]
Session\\DHTEnabled=false
Session\\PeXEnabled=false
Session\\LSDEnabled=false
Session\\Port={free_port()}
Session\\InterfaceAddress={address}
Session\\BTProtocol={protocol}
Session\\QueueingSystemEnabled=false
Session\\AddTorrentPaused=false
Session\\TempPathEnabled=false
Session\\DefaultSavePath={folder}
Session\\AnonymousModeEnabled=false
Session\\MultiConnectionsPerIp=true

[Network]
PortForwardingEnabled=false

[Preferences]
Connection\\UPnP=false
Connection\\ResolvePeerCountries=false
General\\Locale=en
WebUI\\Address=127.0.0.1
WebUI\\Port={self.webport}
WebUI\\LocalHostAuth=false
WebUI\\CSRFProtection=false
WebUI\\HostHeaderValidation=false
WebUI\\UseUPnP=false
""")
        env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=os.path.join(profile, "cfg"),
                   XDG_DATA_HOME=os.path.join(profile, "data"))
        self.proc = Proc(["qbittorrent-nox", f"--profile={profile}", f"--webui-port={self.webport}"],
                         os.path.join(folder, "qbittorrent.log"), env=env)
        wait_for(self._up, 60, "qbittorrent-nox Web API", step=0.3)

    def _api(self, path, data=None):
        url = f"http://127.0.0.1:{self.webport}/api/v2/{path}"
        with urllib.request.urlopen(url, data=data, timeout=10) as r:
            return r.read()

    def _up(self):
        if not self.proc.alive():
            raise RuntimeError("qbittorrent-nox ended:\n" + self.proc.text()[-2000:])
        try:
            self._api("app/version")
            return True
        except OSError:
            return False

    def preferences(self):
        return json.loads(self._api("app/preferences"))

    def start(self, torrent, save, info_hash=None):
        self.hash = info_hash
        run(["curl", "-sf", "-F", f"torrents=@{torrent}", "-F", f"savepath={save}",
             f"http://127.0.0.1:{self.webport}/api/v2/torrents/add"], stdout=subprocess.DEVNULL)

    def info(self):
        q = urllib.parse.urlencode({"hashes": self.hash}) if self.hash else ""
        items = json.loads(self._api("torrents/info?" + q))
        return items[0] if items else {}

    def done(self):
        return self.info().get("progress", 0) >= 1.0

    def failed(self):
        return not self.proc.alive() or self.info().get("state") in ("error", "missingFiles")

    def done_pct(self):
        return int(self.info().get("progress", 0) * 100)

    def cpu(self):
        return self.proc.cpu()

    def pid(self):
        return self.proc.pid

    def stop(self):
        self.proc.stop(timeout=30)


def race(clients, torrent, saves, size, cap_seconds, info_hash=None):
    """Starts every client at once; returns {name: (seconds, MB/s, CPU s/GiB, finished)}."""
    # qbittorrent-nox runs before it is handed the torrent; the others start with it.
    cpu0 = {c.name: c.cpu() if isinstance(c, QbtClient) else 0.0 for c in clients}
    t0 = time.time()
    for c in clients:
        if isinstance(c, QbtClient):
            c.start(torrent, saves[c.name], info_hash)
        else:
            c.start(torrent, saves[c.name])
    results = {}
    while len(results) < len(clients):
        now = time.time() - t0
        for c in clients:
            if c.name in results:
                continue
            if c.done():
                results[c.name] = (now, size / 1e6 / now, (c.cpu() - cpu0[c.name]) / (size / 2**30), True)
            elif c.failed() or now > cap_seconds:
                part = size * c.done_pct() / 100
                per_gib = (c.cpu() - cpu0[c.name]) / part * 2**30 if part >= MIB else float("nan")
                results[c.name] = (now, part / 1e6 / now, per_gib, False)
        time.sleep(0.1)
    return results


def same_bytes(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


# --- the real client on the demo site -------------------------------------------------

class Display:
    """A private Xvfb for the client."""

    def __init__(self, folder):
        self.number = random.randint(200, 900)
        self.proc = Proc(["Xvfb", f":{self.number}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                         os.path.join(folder, "xvfb.log"))
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.number}"), 30, "Xvfb")
        self.name = f":{self.number}"

    def screenshot(self, path):
        run(["import", "-display", self.name, "-window", "root", path], check=False)

    def stop(self):
        self.proc.stop()


class DemoSite:
    """tools/demo-site on 127.0.0.1: the pages and the site's tracker (its own seeder off)."""

    def __init__(self, folder, port=None):
        self.port = port or free_port()
        self.folder = folder
        self.root = f"http://127.0.0.1:{self.port}"
        self.tracker = self.root + "/announce"
        self.proc = None

    def start(self):
        self.proc = Proc([os.path.join(BIN, "quorvia-demo-site"), "--port", str(self.port), "--data",
                          os.path.join(self.folder, "site"), "--no-seed"],
                         os.path.join(self.folder, f"site-{int(time.time())}.log"))

        def up():
            try:
                urllib.request.urlopen(self.root + "/", timeout=2).read()
                return True
            except OSError:
                return False

        wait_for(up, 120, "the demo site", step=0.3)
        return self

    def stop(self, sig=signal.SIGTERM):
        if sig == signal.SIGKILL:
            self.proc.signal(signal.SIGKILL)
            while self.proc.alive():
                time.sleep(0.05)
        else:
            self.proc.stop()


class ClientHome:
    """A program folder for the real client: conf.ini for the demo site, and download.xml
    holding one task, as the torrent fetch dialog leaves it once the user has confirmed."""

    def __init__(self, folder, site, torrent, task_id, content_name, category="我的书架"):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.task_id = task_id
        self.file = os.path.join(folder, "Downloads", category, content_name)
        with open(os.path.join(folder, "conf.ini"), "w", newline="") as f:
            f.write(f"[CONFIG]\r\nsiteRoot={site.root}\r\ntrackerUrl={site.tracker}\r\n"
                    f"quickReadUrl={site.root}/quickread/\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\nsoundPrompt=0\r\n")
        from xml.sax.saxutils import quoteattr
        with open(self.library(), "w", newline="") as f:
            f.write('<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\r\n<DL><list>'
                    f'<task id={quoteattr(task_id)} torrent={quoteattr(torrent)} bookName="基准测试之书" '
                    f'bookID="9001" author="悦卷" type={quoteattr(category)} status="0" size="" progress="0" '
                    f'file={quoteattr(self.file)}/></list></DL>\r\n')

    def library(self):
        return os.path.join(self.folder, "download.xml")

    def read_library(self):
        """(task element or None, shelved book element or None); raises on a broken file."""
        import xml.etree.ElementTree as ET
        root = ET.parse(self.library()).getroot()
        task = next((t for t in root.iter("task") if t.get("id") == self.task_id), None)
        book = next((b for b in root.iter("f") if b.get("id") == self.task_id), None)
        return task, book

    def env(self, display):
        return dict(os.environ, QUORVIA_HOME=self.folder, DISPLAY=display.name, QT_QPA_PLATFORM="xcb",
                    QTWEBENGINE_DISABLE_SANDBOX="1", XDG_CONFIG_HOME=os.path.join(self.folder, "xdg-config"),
                    XDG_DATA_HOME=os.path.join(self.folder, "xdg-data"),
                    XDG_RUNTIME_DIR=os.path.join(self.folder, "xdg-run"))

    def start_client(self, display, logpath):
        os.makedirs(os.path.join(self.folder, "xdg-run"), mode=0o700, exist_ok=True)
        return Proc([os.path.join(BIN, "quorvia")], logpath, env=self.env(display))


def connected_to(pid, address):
    """True when the process holds an established TCP connection to the address."""
    out = subprocess.run(["ss", "-Htnp", "state", "established", "dst", address], capture_output=True,
                         text=True).stdout
    return f"pid={pid}," in out


def allocated_bytes(path):
    try:
        return os.stat(path).st_blocks * 512
    except OSError:
        return 0
