#!/usr/bin/env python3
"""Writes the stand-in's demo data with COUNT more vouchers of the demo merchant (Blue Door
Bakery) into FOLDER: the repository's data files, with vouchers.json grown.

    make_vouchers.py FOLDER COUNT

The vouchers are copies of the demo's first one with their own UUID, customer and an eight-digit
code drawn from a fixed seed (no two alike, none of the demo's own), sold one a minute back from
now, every fifth redeemed and every thirtieth refunded.
"""
import copy
import json
import pathlib
import random
import shutil
import sys

folder = pathlib.Path(sys.argv[1])
count = int(sys.argv[2])
source = pathlib.Path(__file__).resolve().parents[2] / "sandbox" / "data"
folder.mkdir(parents=True, exist_ok=True)
for path in source.glob("*.json"):
    shutil.copy(path, folder / path.name)
data = json.load(open(folder / "vouchers.json"))
base = data["vouchers"][0]
taken = {v["code"] for v in data["vouchers"]}
rng = random.Random(62)
for i in range(count):
    code = "%08d" % rng.randrange(10**8)
    while code in taken:
        code = "%08d" % rng.randrange(10**8)
    taken.add(code)
    v = copy.deepcopy(base)
    v["uuid"] = "7b2e%04x-%04x-4b6e-8c1a-%012d" % (i >> 16, i & 0xFFFF, i)
    v["code"] = code
    v["customer"] = {"firstName": "Bench", "lastName": "Customer %d" % i, "email": "bench%d@example.com" % i}
    v["fulfillment"]["reservedAt"] = "now-%dm" % (180 + i)
    if i % 30 == 29:
        v["fulfillment"]["status"] = "reversed"
        v["fulfillment"]["reversedAt"] = "now-%dm" % (60 + i // 2)
    elif i % 5 == 4:
        v["redemption"] = {"status": "redeemed", "redeemedAt": "now-%dm" % (90 + i // 2), "sourceType": "code"}
    data["vouchers"].append(v)
json.dump(data, open(folder / "vouchers.json", "w"), separators=(",", ":"))
print(code)
