"""Where the program and the artifacts are; set by run_suite.py."""
import os
from pathlib import Path

PRODUCT_NAME = "Brisca Directory"
IDENTIFIER = "com.briscatms.freightscout"
# The private desktop's screen (scripts/with-desktop.sh).
SCREEN_HEIGHT = 1080


def program() -> str:
    return os.environ["BRISCA_E2E_PROGRAM"]


def artifacts() -> Path:
    folder = Path(os.environ.get("BRISCA_E2E_ARTIFACTS", "e2e-artifacts"))
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def data_home() -> Path:
    return Path(os.environ["XDG_DATA_HOME"])


def config_home() -> Path:
    return Path(os.environ["XDG_CONFIG_HOME"])


def log_file() -> Path:
    return data_home() / IDENTIFIER / "logs" / f"{PRODUCT_NAME}.log"


def instance_socket() -> Path:
    """Where the running copy takes second launches."""
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    folder = Path(runtime) / IDENTIFIER if runtime.startswith("/") else Path(f"/tmp/{IDENTIFIER}-{os.geteuid()}")
    return folder / "instance.sock"
