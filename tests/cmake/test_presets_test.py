"""Every test preset fails when it runs no test: a filter that no longer matches (a renamed test, a
label dropped) must not pass as a run with nothing wrong. Each test preset is run by ctest over a
tree that holds no test, made in a scratch copy of the presets' file, and must end with a failure.

    python3 test_presets_test.py <ctest> <the presets' file> <a scratch folder>
"""

import json
import pathlib
import shutil
import subprocess
import sys


def main():
    ctest, presets_file, scratch = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    shutil.copy(presets_file, scratch / "CMakePresets.json")
    presets = json.loads(presets_file.read_text())
    configures = {preset["name"]: preset for preset in presets["configurePresets"]}
    tests = presets.get("testPresets", [])
    if not tests:
        sys.exit("the presets' file holds no test preset")
    failures = []
    for test in tests:
        binary_dir = configures[test["configurePreset"]]["binaryDir"].replace("${sourceDir}",
                                                                               str(scratch))
        tree = pathlib.Path(binary_dir)
        tree.mkdir(parents=True, exist_ok=True)
        (tree / "CTestTestfile.cmake").write_text("")
        done = subprocess.run([ctest, "--preset", test["name"]], cwd=scratch, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        if done.returncode == 0:
            failures.append(f"ctest --preset {test['name']} ran no test and passed:\n{done.stdout}")
    if failures:
        sys.exit("\n".join(failures))


main()
