#!/usr/bin/env python3
"""Loopback: our download beside a plain socat copy of the same bytes, and where the time goes.

    python3 bench/realworld/loopback.py [--mib 512] [--rounds 3] [--perf] [--disk-io direct,posix,mmap]

Inside a namespace of its own (loopback only, unshaped): socat copies the file over TCP into
a file in the same folder the download writes to; `quorvia-cli download` fetches the same
bytes from a seeding `quorvia-cli` (both our kernel, both with the same disk back end; each
back end named in --disk-io is measured in every round, beside that round's socat copy).
The medians, their ratio to socat and the CPU of both peers are printed with the load. --perf
records one more download per back end with `perf record -g`: the downloader from its start,
the seeder while it serves; it prints the top of each report by library and by symbol. Run it
on a quiet machine (load under 1.5).
"""

import argparse
import os
import shutil
import signal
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


def our_download(root, torrent, seed_dir, save, size, perf=None):
    """MB/s, then the downloader's and the seeder's CPU s/GiB."""
    shutil.rmtree(save, ignore_errors=True)
    os.makedirs(save)
    seeder = netlab.OurSeeder(torrent, seed_dir, SEEDER, os.path.join(root, "seeder.log"))
    seeder.wait_seeding()
    client = netlab.OurClient(root, CLIENT, prefix=["perf", "record", "-g", "-o", perf + ".downloader", "--"]
                              if perf else None)
    watch = None
    if perf:
        watch = subprocess.Popen(["perf", "record", "-g", "-o", perf + ".seeder", "-p", str(seeder.proc.pid)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    seeder_cpu0 = seeder.proc.cpu()
    t0 = time.time()
    client.start(torrent, save)
    netlab.wait_for(lambda: client.done() or client.failed(), 600, "our download", step=0.005)
    secs = time.time() - t0
    cpu, seeder_cpu = client.cpu(), seeder.proc.cpu() - seeder_cpu0
    client.stop()
    if watch:
        watch.send_signal(signal.SIGINT)
        watch.wait()
    seeder.stop()
    if not client.done():
        raise RuntimeError("our download failed:\n" + client.proc.text()[-2000:])
    gib = size / 2**30
    return size / 1e6 / secs, cpu / gib, seeder_cpu / gib


def print_profile(data):
    for sort in ("dso", "dso,sym"):
        out = subprocess.run(["perf", "report", "-i", data, "--no-children", "--sort", sort, "--stdio",
                              "--percent-limit", "1.5", "-g", "none"], capture_output=True, text=True).stdout
        log("\n".join(line for line in out.splitlines() if line and not line.startswith("#")))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=512)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--perf", action="store_true")
    ap.add_argument("--disk-io", default="direct",
                    help="the kernel's disk back ends to measure, both peers: direct (the default), posix, mmap")
    args = ap.parse_args()
    netlab.enter_namespace()
    ios = args.disk_io.split(",")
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
    save = os.path.join(root, "dl")
    load0 = netlab.load()
    socat, ours = [], {io: [] for io in ios}
    try:
        for _ in range(args.rounds):
            socat.append(socat_copy(content, os.path.join(root, "socat.out"), size))
            for io in ios:
                os.environ["QUORVIA_BT_DISK_IO"] = io
                ours[io].append(our_download(root, torrent, seed_dir, save, size))
        load1 = netlab.load()
        s = statistics.median(socat)
        log(f"{args.mib} MiB over loopback, load {load0:.1f}-{load1:.1f}")
        log(f"  socat copy    {' '.join(f'{x:6.0f}' for x in socat)} MB/s  (median {s:.0f})")
        for io in ios:
            mbs = [r[0] for r in ours[io]]
            o = statistics.median(mbs)
            log(f"  ours, {io:6s}  {' '.join(f'{x:6.0f}' for x in mbs)} MB/s  (median {o:.0f}, "
                f"{100 * o / s:.0f} % of socat); CPU s/GiB: downloader "
                f"{statistics.median(r[1] for r in ours[io]):.2f}, seeder {statistics.median(r[2] for r in ours[io]):.2f}")
        if args.perf:
            for io in ios:
                os.environ["QUORVIA_BT_DISK_IO"] = io
                data = os.path.join(root, "perf-" + io)
                our_download(root, torrent, seed_dir, save, size, perf=data)
                for side in ("downloader", "seeder"):
                    log(f"--- {side}, {io}")
                    print_profile(data + "." + side)
    finally:
        tracker.stop()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
