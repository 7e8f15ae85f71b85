"""FindCircle against the truth on synthetic field-of-view rims shaped like skimage.data.retina's
(halved, as in finders_refusal_cases.py): radius 347.6 in 705 x 705, sharp (blur 0.4-0.8 px),
contrast 72 varying by +-10 around the turn, the rim out of round by +-0.4 px (cos 2 theta) and
the inside level ramping by up to 0.3 grey/px over the 12 px inside the rim, noise 1-2; the
same 24 annuli as the retina case.  Truth: the circle of the rim's mean radius.
Run, one process per build:  PYTHONPATH=<module folder>:<oracles> python3 bench/finders_rim_truth.py build
and for the scikit-image way: PYTHONPATH=<oracles> python3 bench/finders_rim_truth.py peer
(NS scenes a setting, default 6)."""
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.append(os.path.join(HERE, "..", "tests", "python"))

# (out of round px, contrast swing, blur px, noise, inner ramp grey/px)
SETTINGS = [(0.0, 0.0, 0.4, 1.0, 0.0), (0.4, 10.0, 0.4, 1.0, 0.0), (0.4, 10.0, 0.4, 1.0, 0.3),
            (0.4, 10.0, 0.8, 2.0, 0.3)]


def scene(seed, amp, swing, blur, noise, slope):
    """The rim image and its truth (x, y, mean radius)."""
    from scipy import special

    rng = np.random.default_rng([seed, 77])
    cx, cy = 351.7 + rng.uniform(-0.5, 0.5), 351.2 + rng.uniform(-0.5, 0.5)
    r = 347.6 + rng.uniform(-0.5, 0.5)
    phi, psi = rng.uniform(0, math.pi), rng.uniform(0, 2 * math.pi)
    yy, xx = np.mgrid[:705, :705].astype(float)
    th, rho = np.arctan2(yy - cy, xx - cx), np.hypot(xx - cx, yy - cy)
    rim = r + amp * np.cos(2 * (th - phi))
    level = 72 + swing * np.cos(th - psi) + slope * np.cos(th - 2 * psi) * np.clip(rim - rho, 0, 12)
    img = 2 + level * special.ndtr((rim - rho) / math.sqrt(blur * blur + 1 / 12.0)) + rng.normal(0, noise, rho.shape)
    return np.clip(np.rint(img), 0, 255).astype(np.uint8), (cx, cy, r)


def main():
    peer = sys.argv[1:] == ["peer"]
    if peer:
        from rim_peer import rim_peer
    else:
        import finders_refusal_cases as C
        import pyovix as P
    seeds = int(os.environ.get("NS", "6"))
    r = 348.2  # the rough radius the annuli are laid about, as the retina case's
    for amp, swing, blur, noise, slope in SETTINGS:
        rows = []
        for seed in range(seeds):
            img, (cx, cy, rr) = scene(seed, amp, swing, blur, noise, slope)
            for k in [0] if peer else range(24):
                rng = np.random.default_rng([k, 61])
                width = (0.05, 0.1, 0.15)[k % 3]
                if peer:
                    ok, (x, y, found) = True, rim_peer(img, 352.3, 350.5, 0.85 * r, 1.1 * r, rays=360)
                else:
                    roi = (352.3 + rng.uniform(-3, 3), 350.5 + rng.uniform(-3, 3), (1 - width) * r, (1 + width) * r)
                    ok, (x, y, found) = C.find_circle(P, img, *roi)
                if ok:
                    rows.append((x - cx, y - cy, found - rr))
        a = np.array(rows)
        d = np.hypot(a[:, 0], a[:, 1])
        print("amp %.1f swing %.0f blur %.1f noise %.0f slope %.1f: n %3d centre |d| median %.4f max %.4f; "
              "dx %+.4f/%.4f dy %+.4f/%.4f; dr bias %+.4f sd %.4f"
              % (amp, swing, blur, noise, slope, len(a), np.median(d), d.max(), a[:, 0].mean(), a[:, 0].std(),
                 a[:, 1].mean(), a[:, 1].std(), a[:, 2].mean(), a[:, 2].std()))


if __name__ == "__main__":
    main()
