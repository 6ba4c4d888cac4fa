"""Builds the package's pure-Python wheel with the standard library alone.

The package is plain Python with one data file, so its wheel is a zip of
those files beside a .dist-info folder (METADATA, WHEEL, top_level.txt,
RECORD). Writing it here needs neither setuptools nor wheel, so any python3
whose pip can install a wheel builds and installs it offline.

Two ways in:
  - the CMake build: ``python3 adlib_wheel.py --version 1.0.0 --out DIR``
    writes DIR/adlib-1.0.0-py3-none-any.whl;
  - pip (``pip install ./python``): this module is the PEP 517 backend that
    pyproject.toml names, with the hooks build_wheel, build_sdist and
    build_editable.

The version is the one set in the top-level CMakeLists.txt's project(); the
wheel carries it in its name, its METADATA and adlib/_version.py. Entries
are sorted and dated SOURCE_DATE_EPOCH (else 1980-01-01), so the same
sources give the same bytes.
"""

from __future__ import annotations

import argparse
import base64
import hashlib
import io
import os
import re
import sys
import tarfile
import time
import zipfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

PACKAGE_ROOT = Path(__file__).resolve().parents[1]  # python/
MODULE = "adlib"
TAG = "py3-none-any"
SUMMARY = "A text-to-speech voice's catalogue and clips as numpy arrays, delivered by the adlib library"
REQUIRES_PYTHON = ">=3.8"
REQUIRES = ["numpy"]
CLASSIFIERS = [
    "Programming Language :: Python :: 3",
    "Topic :: Multimedia :: Sound/Audio :: Speech",
    "Typing :: Typed",
]
# The files of the package; the install's hint (_library_path.py) names a
# library of one install and never goes into a wheel.
_SKIPPED = {"_library_path.py", "_version.py"}


def project_version(root: Path = PACKAGE_ROOT) -> str:
    """The version: from adlib/_version.py where a source archive carries
    it, else from project() in the CMakeLists.txt above the package."""
    written = root / MODULE / "_version.py"
    if written.is_file():
        match = re.search(r'VERSION = "([^"]+)"', written.read_text())
        if match:
            return match.group(1)
    cmake = root.parent / "CMakeLists.txt"
    if cmake.is_file():
        match = re.search(r"^project\(\s*adlib\s+VERSION\s+([0-9][0-9.]*)", cmake.read_text(), re.M)
        if match:
            return match.group(1)
    raise RuntimeError(f"no version: neither {written} nor a project(adlib VERSION ...) in {cmake}")


def version_module(version: str) -> bytes:
    return f'# Written by the build: the version set in project().\nVERSION = "{version}"\n'.encode()


def _module_files(root: Path) -> List[Tuple[str, bytes]]:
    files = []
    for path in sorted((root / MODULE).iterdir()):
        if path.is_file() and (path.suffix == ".py" or path.name == "py.typed") and path.name not in _SKIPPED:
            files.append((f"{MODULE}/{path.name}", path.read_bytes()))
    return files


def _metadata(version: str, root: Path) -> bytes:
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {MODULE}",
        f"Version: {version}",
        f"Summary: {SUMMARY}",
        f"Requires-Python: {REQUIRES_PYTHON}",
        *(f"Requires-Dist: {requirement}" for requirement in REQUIRES),
        *(f"Classifier: {classifier}" for classifier in CLASSIFIERS),
    ]
    readme = root / "README.md"
    if readme.is_file():
        lines.append("Description-Content-Type: text/markdown")
        return ("\n".join(lines) + "\n\n" + readme.read_text()).encode()
    return ("\n".join(lines) + "\n").encode()


def _wheel_info() -> bytes:
    return (f"Wheel-Version: 1.0\nGenerator: adlib_wheel\nRoot-Is-Purelib: true\nTag: {TAG}\n").encode()


def _date() -> Tuple[int, int, int, int, int, int]:
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch and epoch.isdigit():
        moment = time.gmtime(max(int(epoch), 315532800))  # zip dates start in 1980
        return moment[:6]
    return (1980, 1, 1, 0, 0, 0)


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(directory: Path, version: str, files: List[Tuple[str, bytes]], root: Path) -> str:
    info = f"{MODULE}-{version}.dist-info"
    entries = list(files) + [
        (f"{info}/METADATA", _metadata(version, root)),
        (f"{info}/WHEEL", _wheel_info()),
        (f"{info}/top_level.txt", f"{MODULE}\n".encode()),
    ]
    record = "\n".join(_record_line(name, data) for name, data in entries) + f"\n{info}/RECORD,,\n"
    entries.append((f"{info}/RECORD", record.encode()))
    name = f"{MODULE}-{version}-{TAG}.whl"
    directory.mkdir(parents=True, exist_ok=True)
    target = directory / name
    # Written beside its place and renamed: a reader never finds half a wheel.
    partial = directory / f".{name}.partial-{os.getpid()}"
    try:
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as wheel:
            for entry, data in entries:
                member = zipfile.ZipInfo(entry, date_time=_date())
                member.external_attr = 0o644 << 16
                member.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(member, data)
        os.replace(partial, target)
    finally:
        if partial.exists():
            partial.unlink()
    return name


def build(directory: Path, version: Optional[str] = None, root: Path = PACKAGE_ROOT) -> Path:
    """Writes the wheel into ``directory``; returns its path."""
    version = version or project_version(root)
    files = _module_files(root) + [(f"{MODULE}/_version.py", version_module(version))]
    files.sort()
    return directory / _write_wheel(directory, version, files, root)


# -- PEP 517 hooks ------------------------------------------------------------
def get_requires_for_build_wheel(config_settings: Optional[Dict] = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[Dict] = None) -> List[str]:
    return []


def get_requires_for_build_editable(config_settings: Optional[Dict] = None) -> List[str]:
    return []


def build_wheel(wheel_directory: str, config_settings: Optional[Dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    return build(Path(wheel_directory)).name


def build_editable(wheel_directory: str, config_settings: Optional[Dict] = None,
                   metadata_directory: Optional[str] = None) -> str:
    # A .pth file that puts the source folder on the path: edits take effect at once.
    version = project_version()
    pth = (str(PACKAGE_ROOT) + "\n").encode()
    return _write_wheel(Path(wheel_directory), version, [(f"_{MODULE}_editable.pth", pth)], PACKAGE_ROOT)


def build_sdist(sdist_directory: str, config_settings: Optional[Dict] = None) -> str:
    version = project_version()
    base = f"{MODULE}-{version}"
    files = _module_files(PACKAGE_ROOT) + [(f"{MODULE}/_version.py", version_module(version))]
    for extra in ("pyproject.toml", "README.md", "wheel_backend/adlib_wheel.py"):
        files.append((extra, (PACKAGE_ROOT / extra).read_bytes()))
    files.append(("PKG-INFO", _metadata(version, PACKAGE_ROOT)))
    name = f"{base}.tar.gz"
    target = Path(sdist_directory) / name
    mtime = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800") or 315532800)
    with tarfile.open(target, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for entry, data in sorted(files):
            member = tarfile.TarInfo(f"{base}/{entry}")
            member.size, member.mtime, member.mode = len(data), mtime, 0o644
            archive.addfile(member, io.BytesIO(data))
    return name


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="Write the adlib package's pure-Python wheel.")
    parser.add_argument("--out", required=True, type=Path, help="folder the wheel is written into")
    parser.add_argument("--version", help="the version (default: project() in ../CMakeLists.txt)")
    arguments = parser.parse_args(argv)
    print(build(arguments.out, arguments.version))
    return 0


if __name__ == "__main__":
    sys.exit(main())
