#!/usr/bin/env python3
"""scripts/release and the Windows program: it reads the program's version from the version
resource in its file (it does not run it), makes the release of the program's own version, and
refuses one of another version, or a file with no version to read, with words that name the package
and the versions, before it writes anything; a package named with dots of its own is published under
the release's name with its ".exe" alone:
release_test.py RELEASE_SCRIPT PROGRAM VERSION PROGRAM_WITHOUT_VERSION"""

import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

ADDRESS = "https://data.kovra.test/launcher/kovra/"


def release(script, work, version, package):
    return subprocess.run([sys.executable, script, "--version", version,
                           "--secret-key", str(work / "update.key"), "--address", ADDRESS,
                           "--out", str(work / "out"), f"windows-x86_64={package}"],
                          capture_output=True, text=True)


def refused(script, work, version, package, words):
    done = release(script, work, version, package)
    assert done.returncode == 1, (done.returncode, done.stdout, done.stderr)
    assert done.stderr == f"release: the windows-x86_64 package {package} {words}\n", done.stderr
    assert not (work / "out").exists(), "nothing is written"


def main():
    script, program, version, without_version = sys.argv[1:]
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        subprocess.run(["minisign", "-G", "-W", "-p", str(work / "update.pub"),
                        "-s", str(work / "update.key")], check=True, capture_output=True)
        other = "9.9.8" if version == "9.9.9" else "9.9.9"
        refused(script, work, other, program,
                f"is version {version}, not the release's {other}: build it with the release's "
                "version")
        refused(script, work, version, without_version,
                "has no version the release can check: it has no version resource")
        notes = work / "notes.exe"
        notes.write_text("no program")
        refused(script, work, version, notes,
                "has no version the release can check: it is not a Windows program file")

        # A name with dots of its own keeps only its program suffix.
        dotted = work / f"kovra-{version}.exe"
        shutil.copyfile(program, dotted)
        made = release(script, work, version, dotted)
        assert made.returncode == 0, (made.stdout, made.stderr)
        package = f"kovra-{version}-windows-x86_64.exe"
        names = sorted(path.name for path in (work / "out").iterdir())
        assert names == [package, package + ".minisig", "latest.json"], names
        manifest = json.loads((work / "out" / "latest.json").read_text())
        assert manifest["version"] == version, manifest
        assert manifest["platforms"]["windows-x86_64"]["url"] == ADDRESS + package, manifest
        assert (work / "out" / package).read_bytes() == pathlib.Path(program).read_bytes()


if __name__ == "__main__":
    main()
