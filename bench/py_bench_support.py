"""What the Python benchmarks of the measurement tools share: the module and the test helpers on
the path, best-of timing, and a run with the default thread team followed by one with a single
thread (OMP_NUM_THREADS=1, a second process)."""

import os
import subprocess
import sys
import timeit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))


def best(f, repeat=5, number=1):
    """The best time of one call of f, in seconds."""
    return min(timeit.repeat(f, number=number, repeat=repeat)) / number


def thread_label():
    return os.environ.get("OMP_NUM_THREADS", "default")


def run_with_both_teams(main, script):
    """main() in this process, then the script once more with one thread."""
    main()
    if "OMP_NUM_THREADS" not in os.environ:
        subprocess.run([sys.executable, script], env=dict(os.environ, OMP_NUM_THREADS="1"), check=True)
