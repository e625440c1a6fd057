#!/usr/bin/env python3
"""A seeder killed halfway and back two minutes later, the tracker down for a minute.

    python3 bench/realworld/peer_faults.py [--mib 64] [--profile A] [--shots DIR]

The real client (`quorvia` under Xvfb, its task in download.xml) downloads from one seeder
(our kernel) over a shaped line; the demo site is the tracker. When half the book is on
disk the seeder is killed (SIGKILL); 20 s later the demo site (the tracker) is killed too
and started again a minute after that; the seeder starts again (same address and port) two
minutes after it was killed. The download must finish with nobody touching the client.
Screenshots of the download list before, during and after the outage go to --shots; the
client's connections to the seeder are printed as they change.
"""

import argparse
import os
import shutil
import signal
import subprocess
import time

import netlab
from netlab import log

SEEDER = "127.0.0.2"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=64)
    ap.add_argument("--profile", default="A")
    ap.add_argument("--shots", default="/tmp/quorvia-peer-faults-shots")
    ap.add_argument("--tab-click", default="132,66", help="x,y of the download page tab (下载管理), clicked with xdotool")
    ap.add_argument("--cc", default="reno", help="TCP congestion control of every peer (reno or bbr)")
    args = ap.parse_args()
    netlab.enter_namespace()
    netlab.set_congestion_control(args.cc)
    os.makedirs(args.shots, exist_ok=True)

    root = netlab.scratch("faults")
    size = args.mib * netlab.MIB
    seed_dir = os.path.join(root, "seed")
    os.makedirs(seed_dir)
    content = os.path.join(seed_dir, "book.bin")
    netlab.write_pattern(content, size)
    display = netlab.Display(root)
    site = netlab.DemoSite(root).start()
    torrent = os.path.join(root, "book.torrent")
    netlab.make_torrent(content, torrent, site.tracker)
    rate, loss = netlab.PROFILES[args.profile]
    net = netlab.Network()
    net.shape([SEEDER], rate, loss, 0, isolate=False)
    seed_port = netlab.free_port()

    def start_seeder(tag):
        p = netlab.Proc([netlab.CLI, "download", torrent, "--save", seed_dir, "--bind", SEEDER, "--port",
                         str(seed_port), "--seed-seconds", "86400"], os.path.join(root, f"seeder-{tag}.log"))
        netlab.wait_for(lambda: "seeding for" in p.text(), 120, "the seeder")
        return p

    seeder = start_seeder("first")
    home = netlab.ClientHome(os.path.join(root, "home"), site, torrent, "bench-faults", "book.bin")
    client = home.start_client(display, os.path.join(root, "client.log"))
    t0 = time.time()
    events = []

    def note(text):
        events.append((time.time() - t0, text))
        log(f"{time.time() - t0:7.1f} s  {text}")

    def shot(tag):
        path = os.path.join(args.shots, f"{int(time.time() - t0):04d}-{tag}.png")
        display.screenshot(path)
        note(f"screenshot {path}")

    note(f"client started; {args.mib} MiB on profile {args.profile}")
    if args.tab_click:
        time.sleep(8)
        x, y = args.tab_click.split(",")
        subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], env=dict(os.environ, DISPLAY=display.name))
    try:
        netlab.wait_for(lambda: netlab.allocated_bytes(home.file) >= size // 2, 600, "half the book")
        shot("running")
        seeder.signal(signal.SIGKILL)
        seeder.stop()
        t_kill = time.time()
        note(f"seeder killed at {netlab.allocated_bytes(home.file) / netlab.MIB:.1f} MiB on disk")
        plan = [(20, "tracker down"), (80, "tracker up"), (120, "seeder up")]
        connected = False
        shots_taken = set()
        while True:
            since = time.time() - t_kill
            while plan and since >= plan[0][0]:
                _, what = plan.pop(0)
                if what == "tracker down":
                    site.stop(signal.SIGKILL)
                elif what == "tracker up":
                    site.start()
                else:
                    seeder = start_seeder("again")
                note(what)
            now_connected = netlab.connected_to(client.pid, SEEDER)
            if now_connected != connected:
                connected = now_connected
                note("client connected to the seeder" if connected else "client has no connection to the seeder")
            for at, tag in ((10, "seeder-gone"), (50, "tracker-gone"), (110, "tracker-back")):
                if since >= at and tag not in shots_taken:
                    shots_taken.add(tag)
                    shot(tag)
            if not plan and connected and "resumed" not in shots_taken and since > 125:
                time.sleep(5)
                shots_taken.add("resumed")
                shot("resumed")
            if not client.alive():
                raise RuntimeError("the client ended:\n" + client.text()[-3000:])
            _, book = home.read_library()
            if book is not None:
                break
            if since > 1200:
                raise TimeoutError("the download did not finish within 20 minutes of the seeder's kill")
            time.sleep(0.2)
        shot("shelved")
        same = netlab.same_bytes(content, book.get("file"))
        note(f"download finished and shelved; {'byte for byte the seed' if same else 'DIFFERENT FROM THE SEED'}")
        client.stop()
    finally:
        seeder.stop()
        site.stop()
        display.stop()
        net.close()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
