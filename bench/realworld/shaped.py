#!/usr/bin/env python3
"""Downloads over a reader's home line: our kernel, qbittorrent-nox and aria2c side by side.

    python3 bench/realworld/shaped.py [--profiles A,B] [--delays 0,40,150] [--seeders 1,3]
                                      [--mib 64] [--cap 420] [--qbt-protocol Both|TCP|UTP]

Each downloader has a line of its own (profile A: 20 Mbit/s, 0.5 % loss; B: 4 Mbit/s, 2 %;
plus the delay each way) to the same seeders (our kernel, one or three), and the three
download the same torrent at the same moment; they never exchange pieces among themselves.
A client not done after --cap seconds is reported with the share it had (marked "partial").
"""

import argparse
import os
import shutil

import netlab
from netlab import log

SEEDER_ADDRESSES = ["127.0.0.2", "127.0.0.3", "127.0.0.4"]
CLIENT_ADDRESSES = {"ours": "127.0.0.11", "qbittorrent": "127.0.0.12", "aria2c": "127.0.0.13"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--profiles", default="A,B")
    ap.add_argument("--delays", default="40,150")
    ap.add_argument("--seeders", default="1,3")
    ap.add_argument("--mib", type=int, default=64)
    ap.add_argument("--cap", type=int, default=420)
    ap.add_argument("--qbt-protocol", default="Both")
    ap.add_argument("--clients", default="ours,qbittorrent,aria2c")
    ap.add_argument("--seeder-cli", default=None, help="quorvia-cli of another build for the seeders (before/after)")
    ap.add_argument("--client-cli", default=None, help="quorvia-cli of another build for our downloader")
    ap.add_argument("--cc", default="reno", help="TCP congestion control of every peer (reno or bbr)")
    args = ap.parse_args()
    netlab.enter_namespace()
    netlab.set_congestion_control(args.cc)

    root = netlab.scratch("shaped")
    size = args.mib * netlab.MIB
    seed_dir = os.path.join(root, "seed")
    os.makedirs(seed_dir)
    content = os.path.join(seed_dir, "book.bin")
    netlab.write_pattern(content, size)
    tracker_port = netlab.free_port()
    torrent = os.path.join(root, "book.torrent")
    info_hash = netlab.make_torrent(content, torrent, f"http://127.0.0.1:{tracker_port}/announce")
    tracker = netlab.Tracker(root, [info_hash], tracker_port).start()
    net = netlab.Network()
    wanted = args.clients.split(",")
    try:
        for profile in args.profiles.split(","):
            rate, loss = netlab.PROFILES[profile]
            for delay in (int(d) for d in args.delays.split(",")):
                for nseeders in (int(n) for n in args.seeders.split(",")):
                    run_one(root, torrent, info_hash, content, size, net, profile, rate, loss, delay, nseeders,
                            args, wanted)
    finally:
        net.close()
        tracker.stop()
    shutil.rmtree(root, ignore_errors=True)


def run_one(root, torrent, info_hash, content, size, net, profile, rate, loss, delay, nseeders, args, wanted):
    run_dir = os.path.join(root, f"{profile}-{delay}-{nseeders}")
    os.makedirs(run_dir)
    seeders = []
    net.shape([CLIENT_ADDRESSES[c] for c in wanted], rate, loss, delay)
    for i in range(nseeders):
        folder = os.path.join(run_dir, f"seeder{i}")
        os.makedirs(folder)
        os.link(content, os.path.join(folder, os.path.basename(content)))
        seeders.append(netlab.OurSeeder(torrent, folder, SEEDER_ADDRESSES[i], os.path.join(run_dir, f"seeder{i}.log"),
                                        cli=args.seeder_cli))
    for s in seeders:
        s.wait_seeding()
    clients, saves = [], {}
    for name in wanted:
        folder = os.path.join(run_dir, name)
        os.makedirs(folder)
        saves[name] = os.path.join(folder, "dl")
        os.makedirs(saves[name])
        if name == "ours":
            clients.append(netlab.OurClient(folder, CLIENT_ADDRESSES[name], cli=args.client_cli))
        elif name == "aria2c":
            clients.append(netlab.Aria2Client(folder, CLIENT_ADDRESSES[name]))
        else:
            clients.append(netlab.QbtClient(folder, CLIENT_ADDRESSES[name], args.qbt_protocol))
    load0 = netlab.load()
    try:
        results = netlab.race(clients, torrent, saves, size, args.cap, info_hash)
    finally:
        for c in clients:
            c.stop()
        for s in seeders:
            s.stop()
    load1 = netlab.load()
    line = [f"profile {profile} ({rate:g} Mbit/s, {loss:g} % loss, {delay} ms each way), {nseeders} seeder(s), "
            f"{args.mib} MiB, TCP {args.cc}, load {load0:.1f}-{load1:.1f}:"]
    for c in clients:
        secs, mbs, cpu, finished = results[c.name]
        ok = finished and netlab.same_bytes(content, os.path.join(saves[c.name], os.path.basename(content)))
        state = "" if ok else (" partial" if not finished else " WRONG BYTES")
        line.append(f"  {c.name:12s} {mbs:6.2f} MB/s  {cpu:6.2f} CPU s/GiB  ({secs:.0f} s{state})")
    log("\n".join(line))


if __name__ == "__main__":
    main()
