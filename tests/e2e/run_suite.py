#!/usr/bin/env python3
"""Runs the end-to-end cases (cases/test_*.py) against the real program.
Meant to run inside scripts/with-desktop.sh:

  run_suite.py --program build/app/brisca-directory --artifacts DIR [--cases FOLDER] [-k PATTERN]

Screenshots and the program's output stay in DIR."""
import argparse
import os
import shutil
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--cases", default="cases", help="the folder of cases, next to this file")
    parser.add_argument("-k", dest="patterns", action="append", default=[], help="only cases matching")
    args = parser.parse_args()
    if "DISPLAY" not in os.environ or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run_suite.py runs inside scripts/with-desktop.sh")
    os.environ["BRISCA_E2E_PROGRAM"] = str(Path(args.program).resolve())
    artifacts = Path(args.artifacts).resolve()
    shutil.rmtree(artifacts, ignore_errors=True)  # only this run's screenshots and output
    os.environ["BRISCA_E2E_ARTIFACTS"] = str(artifacts)
    sys.path.insert(0, str(HERE))

    loader = unittest.TestLoader()
    loader.testNamePatterns = [f"*{p}*" for p in args.patterns] or None
    suite = loader.discover(str(HERE / args.cases), top_level_dir=str(HERE))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
