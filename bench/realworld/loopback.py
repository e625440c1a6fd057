#!/usr/bin/env python3
"""Loopback: our download beside a plain socat copy of the same bytes, and where the time goes.

    python3 bench/realworld/loopback.py [--mib 512] [--rounds 3] [--perf] [--disk-io posix|mmap]

Inside a namespace of its own (loopback only, unshaped): socat copies the file over TCP into
a file in the same folder the download writes to; `quorvia-cli download` fetches the same
bytes from a seeding `quorvia-cli` (both our kernel). Rounds alternate; the medians and their
ratio are printed with the load. --perf records the downloader of one more round with
`perf record -g` (from its start) and prints the top of the report by library and by symbol. Run it on a
quiet machine (load under 1.5).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import time

import netlab
from netlab import log

SEEDER, CLIENT = "127.0.0.2", "127.0.0.11"


def socat_copy(content, out, size):
    port = netlab.free_port()
    recv = subprocess.Popen(["socat", "-u", f"TCP-LISTEN:{port},bind={CLIENT},reuseaddr", f"CREATE:{out}"])
    time.sleep(0.3)
    t0 = time.time()
    send = subprocess.Popen(["socat", "-u", f"OPEN:{content}", f"TCP:{CLIENT}:{port},bind={SEEDER}"])
    send.wait()
    recv.wait()
    secs = time.time() - t0
    if os.path.getsize(out) != size:
        raise RuntimeError("socat copied a different size")
    os.unlink(out)
    return size / 1e6 / secs


def our_download(root, torrent, save, size, perf=None):
    shutil.rmtree(save, ignore_errors=True)
    os.makedirs(save)
    client = netlab.OurClient(root, CLIENT, prefix=["perf", "record", "-g", "-o", perf, "--"] if perf else None)
    t0 = time.time()
    client.start(torrent, save)
    netlab.wait_for(lambda: client.done() or client.failed(), 600, "our download", step=0.02)
    secs = time.time() - t0
    cpu = client.cpu()
    client.stop()
    if not client.done():
        raise RuntimeError("our download failed:\n" + client.proc.text()[-2000:])
    return size / 1e6 / secs, cpu / (size / 2**30)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=512)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--perf", action="store_true")
    ap.add_argument("--disk-io", default=None, help="posix or mmap: the kernel's disk back end, both peers")
    args = ap.parse_args()
    netlab.enter_namespace()
    if args.disk_io:
        os.environ["QUORVIA_BT_DISK_IO"] = args.disk_io
    for a in (SEEDER, CLIENT):
        subprocess.run(["ip", "addr", "add", f"{a}/32", "dev", "lo"], check=False, stderr=subprocess.DEVNULL)
    root = netlab.scratch("loopback")
    size = args.mib * netlab.MIB
    seed_dir = os.path.join(root, "seed")
    os.makedirs(seed_dir)
    content = os.path.join(seed_dir, "big.bin")
    netlab.write_pattern(content, size)
    port = netlab.free_port()
    torrent = os.path.join(root, "big.torrent")
    info_hash = netlab.make_torrent(content, torrent, f"http://127.0.0.1:{port}/announce")
    tracker = netlab.Tracker(root, [info_hash], port).start()
    seeder = netlab.OurSeeder(torrent, seed_dir, SEEDER, os.path.join(root, "seeder.log"))
    seeder.wait_seeding()
    save = os.path.join(root, "dl")
    load0 = netlab.load()
    socat, ours, cpus = [], [], []
    try:
        for _ in range(args.rounds):
            socat.append(socat_copy(content, os.path.join(root, "socat.out"), size))
            mbs, cpu = our_download(root, torrent, save, size)
            ours.append(mbs)
            cpus.append(cpu)
        load1 = netlab.load()
        s, o = statistics.median(socat), statistics.median(ours)
        log(f"{args.mib} MiB over loopback, load {load0:.1f}-{load1:.1f}")
        log(f"  socat copy    {' '.join(f'{x:6.0f}' for x in socat)} MB/s  (median {s:.0f})")
        log(f"  ours          {' '.join(f'{x:6.0f}' for x in ours)} MB/s  (median {o:.0f}, "
            f"{100 * o / s:.0f} % of socat); downloader CPU {statistics.median(cpus):.2f} s/GiB")
        if args.perf:
            data = os.path.join(root, "perf.data")
            our_download(root, torrent, save, size, perf=data)
            for sort in ("dso", "dso,sym"):
                out = subprocess.run(["perf", "report", "-i", data, "--no-children", "--sort", sort, "--stdio",
                                      "--percent-limit", "1.5", "-g", "none"], capture_output=True, text=True).stdout
                log("\n".join(line for line in out.splitlines() if line and not line.startswith("#")))
    finally:
        seeder.stop()
        tracker.stop()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
