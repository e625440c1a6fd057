#!/usr/bin/env python3
"""Six books seeded at once: our kernel beside qbittorrent-nox, to the same aria2c downloaders.

    python3 bench/realworld/seed6.py [--mib 64] [--books 6] [--profile none|A|B]

The kernel seeds the way the shelf does (bench_bt_seed: one downloader per book, the book's
file as save path); then qbittorrent-nox seeds the same books. Each time one aria2c per book
downloads it, all at once. Printed for each seeder: resident memory when ready, its peak
while serving (VmHWM after a reset, and the largest anonymous part sampled), and CPU seconds
per GiB served. Measure it on a quiet machine.
"""

import argparse
import os
import shutil
import time

import netlab
from netlab import log

OURS, QBT = "127.0.0.2", "127.0.0.3"


def reset_peak(pid):
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


def serve(name, pid, cpu, downloaders, torrents, saves, contents, size_total):
    reset_peak(pid)
    ready_rss = netlab.status_kib(pid, "VmRSS")
    cpu0 = cpu()
    t0 = time.time()
    for d, t, s in zip(downloaders, torrents, saves):
        d.start(t, s)
    peak_anon = 0
    while not all(d.done() for d in downloaders):
        if any(d.failed() for d in downloaders):
            raise RuntimeError(f"an aria2c download failed while {name} seeded")
        peak_anon = max(peak_anon, netlab.status_kib(pid, "RssAnon"))
        time.sleep(0.2)
    secs = time.time() - t0
    used = cpu() - cpu0
    hwm = netlab.status_kib(pid, "VmHWM")
    for d in downloaders:
        d.stop()
    for c, s in zip(contents, saves):
        if not netlab.same_bytes(c, os.path.join(s, os.path.basename(c))):
            raise RuntimeError(f"a book served by {name} arrived different")
    log(f"  {name:28s} RSS ready {ready_rss / 1024:6.1f} MiB, peak {hwm / 1024:6.1f} MiB "
        f"(anonymous {peak_anon / 1024:6.1f} MiB); {used:5.2f} CPU s = {used / (size_total / 2**30):5.2f} "
        f"CPU s/GiB served; {size_total / 1e6 / secs:6.1f} MB/s in all")


def shelf_xml(torrents, contents):
    """download.xml with the books on the shelf, as shelving leaves them."""
    from xml.sax.saxutils import quoteattr
    books = "".join(
        f'<f id="shelf{i}" torrent={quoteattr(t)} bookName="书{i}" bookID="{9100 + i}" author="悦卷" '
        f'type="我的书架" file={quoteattr(c)} date="2026-01-01"/>' for i, (t, c) in enumerate(zip(torrents, contents)))
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\r\n<DL><list></list><fl>{books}</fl></DL>\r\n'


def gui_phase(root, torrents, contents, size_total, downloaders):
    """The whole client process: idle with an empty shelf, then seeding the six books."""
    display = netlab.Display(root)
    site = netlab.DemoSite(root).start()
    try:
        for tag, shelf in (("empty", ([], [])), ("six", (torrents, contents))):
            home = netlab.ClientHome(os.path.join(root, f"gui-{tag}"), site, "", "none", "none")
            with open(home.library(), "w", newline="") as f:
                f.write(shelf_xml(*shelf))
            client = home.start_client(display, os.path.join(root, f"gui-{tag}.log"))
            time.sleep(20)  # started, pages loaded, the books checked
            if tag == "empty":
                log(f"  quorvia (whole client), empty shelf: RSS {client.rss_kib() / 1024:6.1f} MiB after 20 s")
            else:
                d, s = downloaders("gui")
                serve("quorvia (whole client)", client.pid, client.cpu, d, torrents, s, contents, size_total)
            client.stop()
    finally:
        site.stop()
        display.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=64)
    ap.add_argument("--books", type=int, default=6)
    ap.add_argument("--profile", default="none")
    ap.add_argument("--gui", action="store_true",
                    help="also the real client (quorvia under Xvfb) seeding the books from its shelf")
    ap.add_argument("--cc", default="reno", help="TCP congestion control of every peer (reno or bbr)")
    args = ap.parse_args()
    netlab.enter_namespace()
    netlab.set_congestion_control(args.cc)
    root = netlab.scratch("seed6")
    books = os.path.join(root, "books")
    os.makedirs(books)
    tracker_port = netlab.free_port()
    contents, torrents, hashes = [], [], []
    for i in range(args.books):
        c = os.path.join(books, f"book{i}.pdf")
        netlab.write_pattern(c, args.mib * netlab.MIB, seed=1000 + i)
        t = os.path.join(root, f"book{i}.torrent")
        hashes.append(netlab.make_torrent(c, t, f"http://127.0.0.1:{tracker_port}/announce"))
        contents.append(c)
        torrents.append(t)
    tracker = netlab.Tracker(root, hashes, tracker_port).start()
    addresses = [f"127.0.0.{21 + i}" for i in range(args.books)]
    net = netlab.Network()
    if args.profile == "none":
        net.shape(addresses, 0, 0, 0)
    else:
        rate, loss = netlab.PROFILES[args.profile]
        net.shape(addresses, rate, loss, 0)
    size_total = args.books * args.mib * netlab.MIB
    log(f"{args.books} books of {args.mib} MiB, downloaders on line '{args.profile}', load {netlab.load():.1f}")

    def downloaders(tag):
        out, saves = [], []
        for i, a in enumerate(addresses):
            folder = os.path.join(root, f"{tag}-dl{i}")
            os.makedirs(os.path.join(folder, "save"))
            out.append(netlab.Aria2Client(folder, a))
            saves.append(os.path.join(folder, "save"))
        return out, saves

    try:
        ours = netlab.Proc([os.path.join(netlab.BIN, "bench_bt_seed"), OURS,
                            *[f"{t}:{c}" for t, c in zip(torrents, contents)]], os.path.join(root, "ours.log"))
        netlab.wait_for(lambda: "seeding" in ours.text() or not ours.alive(), 300, "our seeder")
        time.sleep(2)
        d, s = downloaders("ours")
        serve("ours (kernel: bench_bt_seed)", ours.pid, ours.cpu, d, torrents, s, contents, size_total)
        ours.stop()

        qbt_dir = os.path.join(root, "qbt")
        os.makedirs(qbt_dir)
        qbt = netlab.QbtClient(qbt_dir, QBT)
        for t, h in zip(torrents, hashes):
            qbt.hash = None
            qbt.start(t, books)

        def all_seeding():
            items = {i["hash"]: i for i in __import__("json").loads(qbt._api("torrents/info"))}
            return len(items) == len(hashes) and all(items[h]["progress"] >= 1 for h in hashes if h in items)

        netlab.wait_for(all_seeding, 300, "qbittorrent-nox to seed", step=0.5)
        time.sleep(2)
        d, s = downloaders("qbt")
        serve("qbittorrent-nox 4.5", qbt.pid(), qbt.cpu, d, torrents, s, contents, size_total)
        qbt.stop()

        if args.gui:
            gui_phase(root, torrents, contents, size_total, downloaders)
    finally:
        tracker.stop()
        net.close()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
