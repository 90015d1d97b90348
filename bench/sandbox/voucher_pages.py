#!/usr/bin/env python3
"""The stand-in's voucher list at scale: how long a page, a code look-up and a name search take,
over HTTPS from a client on the same machine, with COUNT more vouchers of the demo merchant.

    voucher_pages.py [--build DIR] [--rounds N] COUNT...

Starts its own sandbox-server per count (the demo data with the vouchers of make_vouchers.py),
logs the demo merchant in, then asks, N times each (20 by default), in turn: the first page (25
vouchers, newest sale first, with the sections the application asks for), the last page, a page
ordered by redemption, an exact code, a code prefix of five digits, a name search, and a
redemption followed by the first page of the redeemed list. Prints per request the median, the
90th percentile and the worst, in milliseconds (wall time from sending to the whole answer read,
one connection kept open), and the stand-in's resident memory.
"""
import http.client
import json
import math
import os
import pathlib
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

root = pathlib.Path(__file__).resolve().parents[2]


def percentile(values, q):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(q * len(ordered)) - 1)]


def main():
    args = sys.argv[1:]
    build = root / "build" / "default"
    rounds = 20
    counts = []
    while args:
        a = args.pop(0)
        if a == "--build":
            build = pathlib.Path(args.pop(0))
        elif a == "--rounds":
            rounds = int(args.pop(0))
        else:
            counts.append(int(a))
    if not counts:
        print(__doc__)
        return 2
    print("voucher_pages: load average %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    for count in counts:
        with tempfile.TemporaryDirectory(prefix="mc-voucher-pages-") as scratch:
            run(build, pathlib.Path(scratch), count, rounds)
    return 0


def run(build, scratch, count, rounds):
    last_code = subprocess.check_output(
        [sys.executable, str(root / "bench" / "window" / "make_vouchers.py"), str(scratch / "data"), str(count)],
        text=True).strip()
    out = open(scratch / "server.out", "w")
    started = time.perf_counter()
    server = subprocess.Popen([str(build / "sandbox" / "sandbox-server"), "--data", str(scratch / "data"),
                               "--ca-file", str(scratch / "ca.pem"), "--quiet"], stdout=out, stderr=subprocess.STDOUT)
    try:
        url = None
        for _ in range(1200):
            text = open(scratch / "server.out").read()
            if "https://" in text:
                url = text[text.index("https://"):].split()[0]
                break
            time.sleep(0.05)
        load_seconds = time.perf_counter() - started
        host, port = url[len("https://"):].rstrip("/").split(":")
        context = ssl.create_default_context(cafile=str(scratch / "ca.pem"))
        connection = http.client.HTTPSConnection(host, int(port), context=context)

        def call(method, path, body=None, token=None):
            headers = {"Content-Type": "application/json"} if body is not None else {}
            if token:
                headers["Authorization"] = "OAuth " + token
            begin = time.perf_counter()
            connection.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
            answer = connection.getresponse()
            data = answer.read()
            ms = (time.perf_counter() - begin) * 1000
            return answer.status, json.loads(data) if data else None, ms

        _, token_answer, _ = call("POST", "/v2/oauth/access_token?client_id=c&device_id=d",
                                  {"username": "owner@bluedoor.example", "password": "bluedoor-demo", "client_id": "c"})
        token = token_answer["accessToken"]
        show = "show=pagination,customer,deal,product,redemption,inventoryProduct"
        base = "/v2/merchant_vouchers?client_id=c&" + show
        status, first, _ = call("GET", base + "&page=1&per_page=25", token=token)
        total = first["pagination"]["total"]
        last_page = (total + 24) // 25
        requests = [
            ("first page", base + "&page=1&per_page=25"),
            ("last page", base + "&page=%d&per_page=25" % last_page),
            ("by redemption", base + "&page=1&per_page=25&order_by=redemption_redeemedAt&redemption_status=redeemed"),
            ("exact code", base + "&page=1&per_page=25&redemption_code=" + last_code),
            ("code prefix", base + "&page=1&per_page=25&redemption_code=" + last_code[:5] + "*"),
            ("name search", "/v2/merchants/10001/vouchers/search?client_id=c&query=Customer%%20%d" % (count - 1)),
        ]
        times = {name: [] for name, _ in requests}
        times["redeem, then page"] = []
        # Vouchers to redeem: redeemable ones of the first pages.
        redeemable = []
        page = 1
        while len(redeemable) < rounds and page < 20:
            _, answer, _ = call("GET", base + "&page=%d&per_page=100&redemption_status=redeemable&fulfillment_status=fulfilled"
                                % page, token=token)
            redeemable += [v["uuid"] for v in answer["vouchers"] if v["details"]["merchantRedeemable"]["isRedeemable"]]
            page += 1
        for i in range(rounds):
            for name, path in requests:
                status, _, ms = call("GET", path, token=token)
                if status != 200:
                    raise SystemExit("%s answered %d" % (name, status))
                times[name].append(ms)
            if i < len(redeemable):
                status, _, ms1 = call("POST", "/v2/merchant_vouchers/vouchers/%s/redemption?client_id=c" % redeemable[i],
                                      {"sourceType": "code"}, token=token)
                status2, _, ms2 = call("GET", base + "&page=1&per_page=25&order_by=redemption_redeemedAt", token=token)
                times["redeem, then page"].append(ms1 + ms2)
        rss = 0
        for line in open("/proc/%d/status" % server.pid):
            if line.startswith("VmRSS"):
                rss = int(line.split()[1]) // 1024
        print("%d more vouchers (%d of the merchant): stand-in ready after %.1f s, RSS %d MB" % (count, total, load_seconds, rss))
        for name, values in times.items():
            if values:
                print("  %-18s median %7.2f  p90 %7.2f  worst %7.2f ms  (%d)" % (
                    name, statistics.median(values), percentile(values, 0.9), max(values), len(values)))
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
