# Every key that a README documents for a model-file section, or for the
# options of a Lua function whose unknown options are named, must be known
# to its check:
#   documentedKeys.py <orva> <source folder> <work folder>
# The keys are read from the READMEs: those of each section written out in
# backquotes (`NumericalSolver{ ..., sparse = true }`), each 'definition key
# "k"' of a README that writes out one section, and the rows of the key
# tables below. For each section and type found, orva loads a model holding
# the section with every such key (sample values below); for each function,
# a script calls it with every documented option. Neither may log an unknown
# key or option.
import os
import re
import subprocess
import sys

# The sections that a check of unknown keys guards.
SECTIONS = ("Simulation", "StateVar", "Mesh", "NodeFunction", "CellFunction", "BoundaryCondition",
            "ContactBoundaryCondition", "DiscontinuitySet", "MonitorRule", "PropertySet", "NumericalSolver",
            "SpatialIndex", "MechanicalFemUserMaterial")
# Key tables (README, heading text, section, type): the options of
# mm.buildBucketIndex are the keys of a SpatialIndex section too; a section
# "function" is a call of the named Lua function.
KEY_TABLES = [
    ("plugins/process/meshMapRun/README.md", "`mm.buildBucketIndex(", "SpatialIndex", "MeshMapRun.cell"),
    ("plugins/process/meshMapRun/README.md", "`mm.meshMapping(", "function", "mm.meshMapping"),
]
# The call of each function, its options in place of OPTIONS.
CALLS = {
    "mm.meshMapping": "mm.meshMapping('m', mm.buildBucketIndex('m', 'cell'), { 'u' }, nil, false, { OPTIONS })",
}
# Keys that every section takes.
COMMON = {"id", "typeName", "description"}
# A value per key of each section type and function, in Lua; the mesh 'm'
# of the model has the cell group 'g' and the node set 'ns'.
SAMPLES = {
    "MeshMapRun.cell": {"mesh": "'m'", "capacity": "10", "gridStartingSize": "2", "nRefineMax": "4",
                        "activeOnly": "true", "ruleSet": "1", "cellGroup": "'g'", "nodeSet": "'ns'",
                        "info": "false"},
    "DirectSolver.ns": {"sparse": "true", "matrixBuildMode": "'vectorLayout'", "ordering": "'automatic'"},
    "UniformGridMesh.grid": {"coordinateDim": "2", "nodeCount": "{ 2, 3 }", "nodeOrigin": "{ 0, 0 }",
                             "nodeSpacing": "{ 1, 1 }", "nodeWrap": "{ false, false }"},
    "OrvaPropertySet.ps": {"properties": "{ { id = 'E' } }", "values": "{ { id = 'steel', E = 1 } }"},
    "mm.meshMapping": {"interpType": "'idw'", "interpParam": "2", "noDataMode": "true", "noDataValue": "0",
                       "noDataEps": "0", "activeOnly": "true", "info": "false", "state": "-1", "nworkers": "1",
                       "ntasks": "0"},
}
MODEL_HEAD = """Simulation{ name = 'keys' }
StateVar{ id = 'u', dim = 2 }
Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, stateVars = { 'u' },
      nodeData = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } },
      nodeSetData = { { id = 'ns', nodeList = { 1, 2 } } },
      cellData = { { cellType = 'quad4', cellGroup = 'g', cellList = { { 1, 2, 3, 4 } } } } }
"""


def top_level_keys(body):
    """The keys written at the outermost level of a table constructor's body."""
    depth, flat = 0, []
    for ch in body:
        depth += ch in "{(["
        depth -= ch in "})]"
        flat.append(ch if depth == 0 else " ")
    return re.findall(r"([A-Za-z_]\w*)\s*=(?!=)", "".join(flat))


def harvest(root):
    """{(section, type): {key: README}} from every README below root."""
    found = {}

    def add(section, type_name, key, readme):
        found.setdefault((section, type_name), {}).setdefault(key, readme)

    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != "build" and not d.startswith(".")]
        if "README.md" not in files:
            continue
        path = os.path.join(folder, "README.md")
        readme = os.path.relpath(path, root)
        text = open(path, encoding="utf-8").read()
        written = []
        for section, body in re.findall(r"`(%s)\{([^`]*)\}`" % "|".join(SECTIONS), text):
            name = re.search(r"typeName\s*=\s*'([^']*)'", body)
            written.append((section, name.group(1) if name else None))
            for key in top_level_keys(body):
                add(section, written[-1][1], key, readme)
        if len(set(written)) == 1:
            for key in re.findall(r'definition key "(\w+)"', text):
                add(*written[0], key, readme)
    for readme, heading, section, type_name in KEY_TABLES:
        text = open(os.path.join(root, readme), encoding="utf-8").read().split("\n")
        start = next((i for i, line in enumerate(text) if line.startswith("#") and heading in line), None)
        if start is None:
            sys.exit("%s: no heading with %s" % (readme, heading))
        rows = 0
        for line in text[start + 1:]:
            if line.startswith("#"):
                break
            if re.match(r"\| *key *\|", line):
                rows = 1
                continue
            key = re.match(r"\| `(\w+)` \|", line) if rows else None
            if key:
                add(section, type_name, key.group(1), readme)
                rows += 1
        if rows < 2:
            sys.exit("%s: no key table under %s" % (readme, heading))
    return found


def main():
    orva, root, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    failures, checked = [], 0
    for (section, type_name), keys in sorted(harvest(root).items(), key=str):
        own = {k: r for k, r in keys.items() if k not in COMMON}
        if not own:
            continue
        samples = SAMPLES.get(type_name, {})
        missing = [k for k in own if k not in samples]
        if missing:
            failures += ["%s %s: no sample value for the documented key '%s' (%s)" % (section, type_name, k, own[k])
                         for k in missing]
            continue
        keys = ", ".join("%s = %s" % (k, samples[k]) for k in sorted(own))
        if section == "function":
            text = MODEL_HEAD + "function ProcessScript()\n  %s\nend\n" % CALLS[type_name].replace("OPTIONS", keys)
        else:
            head = "id = 'documented', " + ("typeName = '%s', " % type_name if type_name else "")
            text = MODEL_HEAD + "function ProcessScript() end\n%s{ %s%s }\n" % (section, head, keys)
        model = os.path.join(work, "%s.lua" % (type_name or section))
        with open(model, "w", encoding="utf-8") as f:
            f.write(text)
        run = subprocess.run([orva, "-o", work, model], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True)
        unknown = [line for line in run.stdout.split("\n") if re.search("unknown (key|option)", line, re.I)]
        if run.returncode != 0 or unknown:
            failures.append("%s %s with %s: exit %d\n%s" % (section, type_name, ", ".join(sorted(own)),
                                                             run.returncode, "\n".join(unknown) or run.stdout[-2000:]))
        checked += 1
        print("%s %s: %s" % (section, type_name, ", ".join(sorted(own))))
    if checked == 0:
        failures.append("no documented section keys found below %s" % root)
    if failures:
        sys.exit("\n".join(failures))


main()
