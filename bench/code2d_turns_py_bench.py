"""The 2-D decoders on the code photo corpus, every image turned by 0, 90, 180 and 270 degrees and
its ring (the whole image) started at each of its four corners: right, wrong and missed reads per
folder, for each build given, in one run.

- 2-D folders (qrcode-*, microqrcode-1, datamatrix-*): QRCodeDecoder in the any-type model (QR and
  Micro QR) or DMCodeDecoder; a read is right when its text (or, beside a NAME.bin, its bytes) is
  the expected one.  Each image counts 16 placements; "all" counts the images read at every
  placement, "some" those read at some placements only (a reading that depends on the turn).
- False-positive folders (the 1-D folders, and images without a symbol: scikit-image's data images
  from the test oracles, noise): both decoders, every placement; any read there is wrong.

Run: SAMPLES=<corpus of code photos> /usr/bin/python3 bench/code2d_turns_py_bench.py NAME=MODULE_DIR ...
(this tree's build/python is the last build unless given).  Each build runs in its own process,
the builds side by side; the times are the mean time of a decode call that reads nothing and of
one that reads.  The peer, Debian's python3-zxing-cpp, reads each turned image whole (no ring):
its cells count 4 turns an image, a read right when one of the symbols it finds is the expected.
"""

import glob
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

CHILD = r'''
import json, sys, time
import numpy as np
from PIL import Image
import pyovix as P

def decoder(kind):
    if kind == "dm":
        return P.DMCodeDecoder()
    d = P.QRCodeDecoder()
    d.set_model_type(P.Code2DModelType_kAnyType)
    return d

def mat_of(a):
    m = P.Mat()
    m.from_chars(a.tobytes(), a.shape[0], a.shape[1], 0, 1)
    return m

out = []
seconds, calls = [0.0, 0.0], [0, 0]
for path, kinds in json.load(open(sys.argv[1])):
    a = np.asarray(Image.open(path).convert("L"))
    row = []
    for q in range(4):
        aq = np.ascontiguousarray(np.rot90(a, q))
        h, w = aq.shape
        corners = [(0, 0), (w - 1, 0), (w - 1, h - 1), (0, h - 1)]
        m = mat_of(aq)
        for k in range(4):
            reads = []
            for kind in kinds:
                rings = P.Ring2fVec()
                rings.append(P.Ring2f([P.Point2f(x, y) for x, y in corners[k:] + corners[:k]]))
                results = P.OvCode2DResultVec()
                t = time.perf_counter()
                decoder(kind).execute(m, rings, results)
                read = [(r.code_string, bytes(r.raw_result).hex()) for r in results if r.valid]
                seconds[bool(read)] += time.perf_counter() - t
                calls[bool(read)] += 1
                reads += read
            row.append(reads)
    out.append(row)
print(json.dumps({"reads": out, "ms": [1e3 * s / max(c, 1) for s, c in zip(seconds, calls)]}))
'''

TWO_D = ("qrcode-", "microqrcode-", "datamatrix-")


def expected_of(path):
    base = path.rsplit(".", 1)[0]
    # NAME.txt, or for the views NAME-1, NAME-2, ... of one symbol, NAME.txt.
    for b in (base, base.rsplit("-", 1)[0]):
        if os.path.exists(b + ".txt"):
            return ("text", open(b + ".txt", encoding="utf-8", errors="replace", newline="").read())
        if os.path.exists(b + ".bin"):
            return ("bytes", open(b + ".bin", "rb").read().hex())
    return None


def structured_append(path):
    """Whether the image is one symbol of a structured-append sequence, whose expected text is
    the whole sequence's: a read of it is right when it is a part of that text."""
    folder, name = os.path.split(path.rsplit(".", 1)[0])
    for b in (name, name.rsplit("-", 1)[0]):
        notes = os.path.join(folder, b + ".result.txt")
        if os.path.exists(notes):
            return any(line.startswith("sequenceSize=") and line.strip() != "sequenceSize=1"
                       for line in open(notes, encoding="utf-8", errors="replace"))
    return False


def jobs(samples, tmp):
    """(folder, path, decoder kinds, expected) of every image: the 2-D folders with their
    expected content, the 1-D folders and the images without a symbol with none."""
    out = []
    for folder in sorted(os.listdir(samples)):
        paths = sorted(p for p in glob.glob(os.path.join(samples, folder, "*"))
                       if p.rsplit(".", 1)[-1] in ("png", "jpg", "webp"))
        if folder.startswith(TWO_D):
            kinds = ["dm"] if folder.startswith("datamatrix") else ["qr"]
            out += [(folder, p, kinds, expected_of(p) + (structured_append(p),)) for p in paths if expected_of(p)]
        else:
            out += [("1-D: " + folder, p, ["qr", "dm"], None) for p in paths]
    data = os.path.join(ROOT, "build", "oracles", "usr", "lib", "python3", "dist-packages", "skimage", "data")
    for name in ["camera.png", "astronaut.png", "coffee.png", "brick.png", "grass.png", "text.png", "page.png",
                 "checker_bilevel.png", "chessboard_GRAY.png", "horse.png", "coins.png", "moon.png"]:
        if os.path.exists(os.path.join(data, name)):
            path = os.path.join(tmp, name)
            Image.open(os.path.join(data, name)).convert("L").save(path)
            out.append(("no symbol", path, ["qr", "dm"], None))
    rng = np.random.default_rng(7)
    for i, (h, w) in enumerate([(240, 240), (300, 400), (64, 64)]):
        path = os.path.join(tmp, "noise%d.png" % i)
        Image.fromarray(rng.integers(0, 256, (h, w)).astype(np.uint8)).save(path)
        out.append(("no symbol", path, ["qr", "dm"], None))
        path = os.path.join(tmp, "blocks%d.png" % i)
        blocks = np.kron(rng.integers(0, 2, (h // 8, w // 8)), np.ones((8, 8))) * 200 + 30
        Image.fromarray(blocks.astype(np.uint8)).save(path)
        out.append(("no symbol", path, ["qr", "dm"], None))
    return out


def zxing_peer(work):
    """Debian's python3-zxing-cpp on each image at each turn (it needs no ring): a verdict for each
    of the four turns, or None without the module."""
    try:
        import zxingcpp
    except ImportError:
        return None
    formats = {"qr": zxingcpp.BarcodeFormat.QRCode | getattr(zxingcpp.BarcodeFormat, "MircoQRCode",
                                                               getattr(zxingcpp.BarcodeFormat, "MicroQRCode", 0)),
               "dm": zxingcpp.BarcodeFormat.DataMatrix}
    out = []
    for _, path, kinds, expected in work:
        a = np.asarray(Image.open(path).convert("L"))
        row = []
        for q in range(4):
            aq = np.ascontiguousarray(np.rot90(a, q))
            reads = []
            for kind in kinds:
                reads += [(r.text, bytes(r.raw_bytes).hex() if hasattr(r, "raw_bytes") else "")
                          for r in zxingcpp.read_barcodes(aq, formats=formats[kind]) if r.valid]
            row.append(judge(reads, expected, peer=True))
        out.append(row)
    return out


def start(module_dir, job_file):
    env = dict(os.environ, PYTHONPATH=module_dir, OMP_NUM_THREADS="1")
    return subprocess.Popen([sys.executable, "-c", CHILD, job_file], env=env, stdout=subprocess.PIPE, text=True)


def judge(reads, expected, peer=False):
    """right, wrong or missed for one placement.  The peer reads every symbol of the image: right
    when one of them is the expected one (its bytes are not compared)."""
    if not reads:
        return "missed"
    if expected is None:
        return "wrong"
    kind, value, part = expected
    ok = [(text == value or (part and text and text in value)) if kind == "text" else (peer or raw == value)
          for text, raw in reads]
    return "right" if (any(ok) if peer else all(ok)) else "wrong"


def main():
    samples = os.environ["SAMPLES"]
    builds = [a.split("=", 1) for a in sys.argv[1:]]
    if not any(name == "this" for name, _ in builds):
        builds.append(("this", os.path.join(ROOT, "build", "python")))
    with tempfile.TemporaryDirectory() as tmp:
        work = jobs(samples, tmp)
        job_file = os.path.join(tmp, "jobs.json")
        json.dump([(p, kinds) for _, p, kinds, _ in work], open(job_file, "w"))
        running = [(name, start(module, job_file)) for name, module in builds]
        answers = {}
        for name, proc in running:
            text, _ = proc.communicate()
            if proc.returncode != 0:
                sys.exit("build %s failed" % name)
            answers[name] = json.loads(text)
        peer = zxing_peer(work)
    folders = []
    for folder, *_ in work:
        if folder not in folders:
            folders.append(folder)
    print("Per folder and build: right / wrong / missed placements (16 an image); images read at all placements,"
          " at some only")
    print("| folder | images | " + " | ".join(name for name, _ in builds) + " | zxing-cpp (4 turns an image) |")
    print("|---|---|" + "---|" * len(builds) + "---|")
    totals = {name: [0, 0, 0, 0, 0] for name, _ in builds}
    changed = []
    for folder in folders:
        idx = [i for i, w in enumerate(work) if w[0] == folder]
        cells = []
        for name, _ in builds:
            right = wrong = missed = every = some = 0
            for i in idx:
                verdicts = [judge(r, work[i][3]) for r in answers[name]["reads"][i]]
                right += verdicts.count("right")
                wrong += verdicts.count("wrong")
                missed += verdicts.count("missed")
                every += verdicts.count("right") == 16
                some += 0 < verdicts.count("right") < 16
            for j, v in enumerate((right, wrong, missed, every, some)):
                totals[name][j] += v
            cells.append("%d / %d / %d; %d, %d" % (right, wrong, missed, every, some))
        if peer:
            v = [x for i in idx for x in peer[i]]
            every = sum(peer[i].count("right") == 4 for i in idx)
            some = sum(0 < peer[i].count("right") < 4 for i in idx)
            cells.append("%d / %d / %d; %d, %d" % (v.count("right"), v.count("wrong"), v.count("missed"), every, some))
        else:
            cells.append("-")
        print("| %s | %d | %s |" % (folder, len(idx), " | ".join(cells)))
    peer_total = "-"
    if peer:
        v = [x for row in peer for x in row]
        peer_total = "%d / %d / %d; %d, %d" % (v.count("right"), v.count("wrong"), v.count("missed"),
                                             sum(r.count("right") == 4 for r in peer),
                                             sum(0 < r.count("right") < 4 for r in peer))
    print("| all | %d | %s | %s |" % (len(work), " | ".join("%d / %d / %d; %d, %d" % tuple(totals[n]) for n, _ in builds),
                                     peer_total))
    print()
    print("| ms a decode call, reading nothing / reading | | " +
          " | ".join("%.1f / %.1f" % tuple(answers[n]["ms"]) for n, _ in builds) + " |")
    # Every image whose verdicts differ between the first build and this one.
    first, last = builds[0][0], builds[-1][0]
    for i, w in enumerate(work):
        a = [judge(r, w[3])[0] for r in answers[first]["reads"][i]]
        b = [judge(r, w[3])[0] for r in answers[last]["reads"][i]]
        if a != b:
            changed.append("%s/%s: %s -> %s" % (w[0], os.path.basename(w[1]), "".join(a), "".join(b)))
    print()
    print("Wrong reads (build: image: texts):")
    for name, _ in builds:
        for i, w in enumerate(work):
            texts = sorted(set(t for r in answers[name]["reads"][i] if judge(r, w[3]) == "wrong" for t, _ in r))
            if texts:
                print("  %s: %s/%s: %s" % (name, w[0], os.path.basename(w[1]), "; ".join(repr(t[:60]) for t in texts)))
    if len(builds) > 1:
        print()
        print("Changed from %s to %s (r right, w wrong, m missed; turn 0 starts 0-3, then 90, 180, 270):" % (first, last))
        for line in changed:
            print("  " + line)


if __name__ == "__main__":
    main()
