"""KOVRA_UNITY_TESTS decides whether the test programs compile in batches of files, under a preset
that compiles the rest of the build in batches too: the tree is configured (not built) with the
preset into a scratch folder, once with the option off and once on, and CMake's file API tells
which of the targets under tests/ compile batch files.

    python3 unity_tests_test.py <cmake> <the checkout> <a scratch folder> <a configure preset>
"""

import json
import pathlib
import shutil
import subprocess
import sys


def configure(cmake, source, build, preset, unity_tests):
    query = build / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True, exist_ok=True)
    (query / "codemodel-v2").touch()
    # The interpreter that runs this check spares the configure its search for one.
    command = [cmake, "--preset", preset, "-B", str(build), f"-DKOVRA_UNITY_TESTS={unity_tests}",
               f"-DPython3_EXECUTABLE={sys.executable}"]
    done = subprocess.run(command, cwd=source, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{done.stdout}")


# Each target under tests/ that compiles sources, with whether it compiles batch files.
def batched_test_targets(build):
    reply = build / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    model = json.loads((reply / index["reply"]["codemodel-v2"]["jsonFile"]).read_text())
    configuration = model["configurations"][0]
    directories = configuration["directories"]
    batched = {}
    for entry in configuration["targets"]:
        if directories[entry["directoryIndex"]]["source"].split("/")[0] != "tests":
            continue
        target = json.loads((reply / entry["jsonFile"]).read_text())
        compiled = [s["path"] for s in target.get("sources", []) if "compileGroupIndex" in s]
        if compiled:
            batched[target["name"]] = any("/Unity/unity_" in path for path in compiled)
    return batched


def main():
    cmake, source, scratch, preset = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), sys.argv[4]
    shutil.rmtree(scratch, ignore_errors=True)
    failures = []
    try:
        # Off first, into the fresh folder: a batch file of an earlier configure is never seen.
        for unity_tests, wanted in (("OFF", False), ("ON", True)):
            configure(cmake, source, scratch, preset, unity_tests)
            batched = batched_test_targets(scratch)
            if "kovra_core_tests" not in batched:
                failures.append(f"KOVRA_UNITY_TESTS={unity_tests}: no test program among {sorted(batched)}")
            wrong = sorted(name for name, is_batched in batched.items() if is_batched != wanted)
            if wrong:
                failures.append(f"with KOVRA_UNITY_TESTS={unity_tests} under the preset {preset}, "
                                f"{'these do not' if wanted else 'these still'} compile in batches: "
                                f"{', '.join(wrong)}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        sys.exit("\n".join(failures))


main()
