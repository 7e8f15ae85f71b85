"""Every symbol of the linear-code folders of a corpus of code photos (CODES_CORPUS: folders named
code128-*, code39-*, code93-*, ean13-*, ean8-*, upca-*, upce-*, each image NAME.ext beside its
expected text NAME.txt), read by BarcodeReader.detect_and_decode of several builds in one run, in
the three decode models, and (if its Python module is found) by zxing-cpp beside them.

A symbol is right when some answer is its text (leading zeros aside: the corpus writes UPC-A in
its 13-digit EAN form, UPC-E expanded), wrong when some answer is another text (a wrong answer
beside a right one counts in both), missed when nothing is answered.  The tables give right /
wrong / missed per folder and model for each build, then every symbol whose answer differs
between the builds.

Run: BUILDS="name=path/to/build/python ..." CODES_CORPUS=folder [ZXINGCPP=folder with zxingcpp]
     /usr/bin/python3 bench/codes_corpus_py_bench.py [--jobs N]
(this tree's build/python is added as "this" when BUILDS does not name it.)
"""

import argparse
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FOLDER = re.compile(r"^(code128|code39|code93|ean13|ean8|upca|upce)-\d+$")
MODELS = ["Fast", "Standard", "Advance"]

CHILD = r'''
import json, sys
import numpy as np
from PIL import Image
import pyovix as P
models = {"Fast": P.kBarDecodeModelTypeFast, "Standard": P.kBarDecodeModelTypeStandard,
          "Advance": P.kBarDecodeModelTypeAdvance}
out = {}
for path in sys.argv[1:]:
    a = np.ascontiguousarray(np.asarray(Image.open(path).convert("L")))
    image = P.from_numpy(a)
    row = {}
    for name, model in models.items():
        reader = P.BarcodeReader()
        reader.set_decode_model_type(model)
        results = P.OvBarcodeResultVec()
        reader.detect_and_decode(image, results, False)
        row[name] = [r.code_string for r in results]
    out[path] = row
print(json.dumps(out))
'''

ZXING_CHILD = r'''
import json, sys
import numpy as np
from PIL import Image
import zxingcpp
linear = (zxingcpp.BarcodeFormat.Code128 | zxingcpp.BarcodeFormat.Code39 | zxingcpp.BarcodeFormat.Code93 |
          zxingcpp.BarcodeFormat.EAN13 | zxingcpp.BarcodeFormat.EAN8 | zxingcpp.BarcodeFormat.UPCA |
          zxingcpp.BarcodeFormat.UPCE)
out = {}
for path in sys.argv[1:]:
    a = np.ascontiguousarray(np.asarray(Image.open(path).convert("L")))
    out[path] = {"zxing-cpp": [r.text for r in zxingcpp.read_barcodes(a, formats=linear)]}
print(json.dumps(out))
'''


def upce_expanded(text):
    """The UPC-A digits of an 8-digit UPC-E text (number system, six digits, check), or None."""
    if len(text) != 8 or not text.isdigit() or text[0] not in "01":
        return None
    ns, d, check = text[0], text[1:7], text[7]
    last = d[5]
    if last in "012":
        body = d[0:2] + last + "0000" + d[2:5]
    elif last == "3":
        body = d[0:3] + "00000" + d[3:5]
    elif last == "4":
        body = d[0:4] + "00000" + d[4]
    else:
        body = d[0:5] + "0000" + last
    return ns + body + check


def is_right(answer, truth):
    forms = {answer, upce_expanded(answer) or answer}
    return any(f == truth or (f.isdigit() and truth.isdigit() and f.lstrip("0") == truth.lstrip("0")) for f in forms)


def symbols(corpus):
    out = []
    for folder in sorted(os.listdir(corpus)):
        if not FOLDER.match(folder):
            continue
        for name in sorted(os.listdir(os.path.join(corpus, folder))):
            stem, ext = os.path.splitext(name)
            truth = os.path.join(corpus, folder, stem + ".txt")
            if ext in (".png", ".jpg", ".webp") and os.path.exists(truth):
                with open(truth, encoding="utf-8", errors="replace") as f:
                    out.append((folder, os.path.join(corpus, folder, name), f.read().strip()))
    return out


def run(code, path_env, paths, jobs):
    """{path: {model: [texts]}} from `code` run in children over `jobs` shares of the paths."""
    env = dict(os.environ, PYTHONPATH=path_env)
    shares = [paths[k::jobs] for k in range(jobs) if paths[k::jobs]]

    def one(share):
        done = subprocess.run([sys.executable, "-c", code] + share, env=env, capture_output=True, text=True)
        if done.returncode == 0:
            return json.loads(done.stdout)
        if len(share) == 1:  # an image the reader aborts on: nothing read, said on the error output
            print("%s aborted: %s" % (share[0], done.stderr.strip().splitlines()[-1:]), file=sys.stderr)
            return {share[0]: None}
        out = {}
        for path in share:
            out.update(one([path]))
        return out
    out = {}
    with ThreadPoolExecutor(len(shares)) as pool:
        for part in pool.map(one, shares):
            out.update(part)
    return out


def verdict(answers, truth):
    answers = answers or []
    right = any(is_right(a, truth) for a in answers)
    wrong = any(not is_right(a, truth) for a in answers)
    return right, wrong, not answers


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=2, help="children per build")
    args = parser.parse_args()
    corpus = os.environ["CODES_CORPUS"]
    builds = [tuple(b.split("=", 1)) for b in os.environ.get("BUILDS", "").split()]
    if not any(name == "this" for name, _ in builds):
        builds.append(("this", os.path.join(ROOT, "build", "python")))
    listed = symbols(corpus)
    paths = [p for _, p, _ in listed]
    answers = {}
    with ThreadPoolExecutor(len(builds) + 1) as pool:
        futures = {name: pool.submit(run, CHILD, module, paths, args.jobs) for name, module in builds}
        zx = os.environ.get("ZXINGCPP")
        if zx:
            futures["zxing-cpp"] = pool.submit(run, ZXING_CHILD, zx, paths, args.jobs)
        for name, f in futures.items():
            answers[name] = f.result()
    columns = [(name, m) for name, _ in builds for m in MODELS]
    if "zxing-cpp" in answers:
        columns.append(("zxing-cpp", "zxing-cpp"))
    folders = sorted(set(f for f, _, _ in listed), key=lambda f: (f.split("-")[0], int(f.split("-")[1])))
    tally = {}
    for folder, path, truth in listed:
        for col in columns:
            right, wrong, missed = verdict((answers[col[0]][path] or {}).get(col[1]), truth)
            t = tally.setdefault((folder, col), [0, 0, 0])
            a = tally.setdefault(("all", col), [0, 0, 0])
            for k, v in enumerate((right, wrong, missed)):
                t[k] += v
                a[k] += v
    print("right / wrong / missed per folder; %d symbols" % len(listed))
    print("| folder | n | " + " | ".join("%s %s" % (b, m) if b != m else b for b, m in columns) + " |")
    print("|---|---|" + "---|" * len(columns))
    counts = {f: sum(1 for g, _, _ in listed if g == f) for f in folders}
    counts["all"] = len(listed)
    for folder in folders + ["all"]:
        print("| %s | %d | " % (folder, counts[folder]) +
              " | ".join("%d / %d / %d" % tuple(tally[folder, col]) for col in columns) + " |")
    print()
    print("symbols whose answer differs between the builds (R right, W wrong, - nothing; Fast Standard Advance):")
    for folder, path, truth in listed:
        marks = []
        for name, _ in builds:
            mark = ""
            for m in MODELS:
                right, wrong, missed = verdict((answers[name][path] or {}).get(m), truth)
                mark += "-" if missed else ("R" if right else "") + ("W" if wrong else "")
            marks.append(mark)
        if len(set(marks)) > 1:
            wrong_texts = sorted(set(a for name, _ in builds for m in MODELS for a in (answers[name][path] or {}).get(m, [])
                                     if not is_right(a, truth)))
            print("  %s/%s (%s): %s%s" % (folder, os.path.basename(path), truth,
                                          ", ".join("%s %s" % (n, k) for (n, _), k in zip(builds, marks)),
                                          " wrong: %s" % wrong_texts if wrong_texts else ""))


if __name__ == "__main__":
    main()
