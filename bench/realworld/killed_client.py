#!/usr/bin/env python3
"""The real client killed mid-download, again and again, on a reader's line.

    python3 bench/realworld/killed_client.py [--mib 256] [--kills 30] [--profile A]
                                             [--min-run 1] [--max-run 8]

The demo site (its pages and tracker) and one seeder (our kernel) run on 127.0.0.1; the
client `quorvia` runs under Xvfb with a task in download.xml, as the torrent fetch dialog
leaves it. The seeder's line is shaped to the profile. The client is killed with SIGKILL
at a random moment (--min-run to --max-run seconds after its start), --kills times, and started again each time; its task engine resumes the
task. After every kill download.xml must parse and hold the task (or the shelved book); at
the end the shelved book must equal the seed byte for byte. For each restart it prints the
bytes the client read before it reached the seeder (its re-check, less what a start with
nothing to check reads) and what was on disk.
"""

import argparse
import os
import random
import shutil
import signal
import time

import netlab
from netlab import log

SEEDER = "127.0.0.2"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=256)
    ap.add_argument("--kills", type=int, default=30)
    ap.add_argument("--profile", default="A")
    ap.add_argument("--min-run", type=float, default=0.5)
    ap.add_argument("--max-run", type=float, default=12.0)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--cc", default="reno", help="TCP congestion control of every peer (reno or bbr)")
    args = ap.parse_args()
    netlab.enter_namespace()
    netlab.set_congestion_control(args.cc)
    rng = random.Random(args.seed)

    root = netlab.scratch("killed")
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
    seeder = netlab.OurSeeder(torrent, seed_dir, SEEDER, os.path.join(root, "seeder.log"))
    seeder.wait_seeding()
    home = netlab.ClientHome(os.path.join(root, "home"), site, torrent, "bench-killed", "book.bin")
    log(f"{args.mib} MiB on profile {args.profile} ({rate:g} Mbit/s, {loss:g} % loss), {args.kills} kills, "
        f"load {netlab.load():.1f}")
    log("start  alive s  reached seeder after s  read before reaching it MiB  re-check MiB  on disk MiB  library")
    baseline = None
    ok = True
    t_begin = time.time()
    try:
        for n in range(args.kills + 1):
            last = n == args.kills
            client = home.start_client(display, os.path.join(root, f"client-{n}.log"))
            t0 = time.time()
            reached, rchar = None, -1
            run_for = None if last else rng.uniform(args.min_run, args.max_run)
            while True:
                now = time.time() - t0
                if reached is None and netlab.connected_to(client.pid, SEEDER):
                    reached, rchar = now, netlab.proc_io(client.pid)
                    if baseline is None:
                        baseline = rchar
                if not client.alive():
                    raise RuntimeError(f"the client ended by itself (start {n}):\n{client.text()[-3000:]}")
                if last:
                    _, book = home.read_library()
                    if book is not None:
                        break
                    if now > 3600:
                        raise TimeoutError("the download did not finish within an hour")
                elif now >= run_for:
                    break
                time.sleep(0.05)
            alive = time.time() - t0
            if not last:
                client.signal(signal.SIGKILL)
                while client.alive():
                    time.sleep(0.02)
            try:
                task, book = home.read_library()
                state = "task" if task is not None else ("book" if book is not None else "MISSING")
            except Exception as e:  # a broken file is the failure this run looks for
                state, ok = f"BROKEN ({e})", False
            if state == "MISSING":
                ok = False
            disk = netlab.allocated_bytes(home.file)
            recheck = (rchar - baseline) / netlab.MIB if rchar >= 0 else float("nan")
            log(f"{n:5d}  {alive:7.1f}  {reached if reached is not None else float('nan'):22.1f}  "
                f"{rchar / netlab.MIB:27.1f}  {recheck:12.1f}  {disk / netlab.MIB:11.1f}  {state}")
        _, book = home.read_library()
        same = netlab.same_bytes(content, book.get("file"))
        ok = ok and same
        log(f"finished after {time.time() - t_begin:.0f} s; shelved as {book.get('file')}; "
            f"{'byte for byte the seed' if same else 'DIFFERENT FROM THE SEED'}; load {netlab.load():.1f}")
    finally:
        seeder.stop()
        site.stop()
        display.stop()
        net.close()
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    else:
        log("kept", root)
    raise SystemExit(0 if ok else 1)


if __name__ == "__main__":
    main()
