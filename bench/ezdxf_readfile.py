#!/usr/bin/python3
"""Times ezdxf's readfile of one drawing, as the host's opening benchmark does beside it.

    ezdxf_readfile.py DRAWING.dxf COUNT

Reads the drawing COUNT times and prints one line per read: the seconds it took, the bytes of
memory it held at its peak beyond what the process held before it and those the drawing still
held, then the process's peak.
"""
import gc
import sys
import time

import ezdxf


def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    return 0


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    for _ in range(count):
        gc.collect()
        with open("/proc/self/clear_refs", "w") as f:  # the peak counts from here
            f.write("5")
        before = status("VmRSS")
        start = time.perf_counter()
        doc = ezdxf.readfile(path)
        seconds = time.perf_counter() - start
        peak = status("VmHWM") - before
        held = status("VmRSS") - before
        del doc
        print(f"read {seconds:.6f} {peak} {held}")
    print(f"process {status('VmHWM')}")


if __name__ == "__main__":
    main()
