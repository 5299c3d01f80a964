#!/usr/bin/env python3
"""The bash completion of inscribo-cli.

Its word list must say what the program's help says: the commands of
`inscribo-cli --help`, the options of the line before a command and of each
`inscribo-cli COMMAND --help`, and which of them take a value. Then the
completion itself runs in bash (with bash-completion) against the built
program: commands, options, the catalogue's names (also one with a space),
the ports of `ports` with a running pavlix-sim among them, fixed values,
a comma list and file names.

    completion_test.py INSCRIBO_CLI PAVLIX_SIM WORDS_FILE COMPLETION_SCRIPT
"""
import os
import re
import subprocess
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def read_rules(path):
    rules = {"commands": [], "options": {}, "value": {}, "files": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            kind = words[0]
            if kind in ("commands", "files"):
                rules[kind] = words[1:]
            elif kind in ("options", "value"):
                rules[kind][words[1]] = words[2:]
            else:
                raise SystemExit(f"unknown rule {kind!r} in {path}")
    return rules


OPTION = re.compile(r"(?<![\w-])--?[A-Za-z0-9][\w-]*")


def parse_help(text):
    """The commands, the options, and the options that take a value."""
    commands, options, valued = [], [], set()
    in_commands = False
    for line in text.splitlines():
        if re.match(r"^\S.*:\s*$", line):
            in_commands = line.strip().lower().startswith("commands")
            continue
        if not line.strip():
            in_commands = False
            continue
        # An entry starts near the margin; its wrapped description lines are
        # indented further and name nothing.
        syntax = re.match(r"^ {1,4}(\S.*?)(?:\s{2,}|$)", line)
        if not syntax:
            continue
        syntax = syntax.group(1)
        if in_commands and not syntax.startswith("-"):
            commands.append(syntax.split()[0])
        elif syntax.startswith("-"):
            names = OPTION.findall(syntax)
            options += names
            rest = OPTION.sub("", syntax).replace(",", "").strip()
            if rest:  # a metavariable: "NAME", "=lines|bar|none"
                valued.update(names)
    return commands, options, valued


def run_help(cli, *args):
    done = subprocess.run([cli, *args, "--help"], capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, f"inscribo-cli {' '.join(args)} --help exited {done.returncode}")
    return done.stdout


def same(what, listed, helped):
    extra, missing = set(listed) - set(helped), set(helped) - set(listed)
    check(not extra and not missing,
          f"{what}: the word list has {sorted(extra)} that help lacks, "
          f"and lacks {sorted(missing)} that help lists")


def check_words_against_help(cli, rules):
    commands, options, valued = parse_help(run_help(cli))
    same("commands", rules["commands"], commands)
    same("options before a command", rules["options"].get("-", []), options)
    for command in commands:
        _, command_options, command_valued = parse_help(run_help(cli, command))
        same(f"options of {command}", rules["options"].get(command, []), command_options)
        valued |= command_valued
    same("options that take a value", rules["value"].keys(), valued)
    check(set(rules["files"]) <= set(commands), "files names a command help does not list")


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def complete(script, line, env=None):
    """COMPREPLY for the command line `line`, the cursor at its end."""
    words, word = [], ""
    i = 0
    while i < len(line):  # split as readline does: blanks and '='
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            word += line[i:i + 2]
            i += 2
            continue
        if c == " ":
            words.append(word)
            word = ""
        elif c == "=":
            words += [word, "="]
            word = ""
        else:
            word += c
        i += 1
    words.append(word)
    words = [w for w in words[:-1] if w != ""] + [words[-1]]
    quoted = " ".join(quote(w) for w in words)
    program = f"""
source {BASH_COMPLETION}
source '{script}'
COMP_WORDS=({quoted})
COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
COMP_LINE={quote(line)}
COMP_POINT=${{#COMP_LINE}}
_inscribo_cli
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], capture_output=True,
                          text=True, timeout=60, env=env)
    check(done.returncode == 0, f"completing {line!r}: {done.stderr.strip()}")
    return [w for w in done.stdout.splitlines() if w]


def check_completion(cli, sim, script):
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, XDG_RUNTIME_DIR=work, INSCRIBO_SETTINGS=f"{work}/settings.ini")
        box = subprocess.Popen([sim, "--device", "QZ3xxK"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, env=env)
        try:
            port = box.stdout.readline().strip()
            check(port.startswith("/dev/"), f"pavlix-sim printed {port!r}, not its port")
            for name in ("image.hex", "image.DM"):
                open(os.path.join(work, name), "w").close()

            cases = [
                (f"{cli} wr", ["write"]),
                (f"{cli} run", ["run-target"]),
                (f"{cli} write --po", ["--port"]),
                (f"{cli} --format-", ["--format-check"]),
                (f"{cli} erase --ch", ["--chip"]),
                (f"{cli} write --device QZ3xx", None),  # checked below
                (f"{cli} write --device KORIN1.0\\ ", ["KORIN1.0\\ B"]),
                (f"{cli} write --model PQ", ["PQ1", "PQ2", "PQ3"]),
                (f"{cli} write --model=P3", ["P3000"]),
                (f"{cli} --progress l", ["lines"]),
                (f"{cli} auto --steps erase,bl", ["erase,blank"]),
                (f"{cli} auto --steps erase,", None),
                (f"{cli} write {work}/image.h", [f"{work}/image.hex"]),
                (f"{cli} read --start ", []),
            ]
            for line, want in cases:
                got = complete(script, line, env)
                if want is not None:
                    check(sorted(got) == sorted(want), f"{line!r} completes to {got}, not {want}")
            devices = complete(script, f"{cli} write --device QZ3xx", env)
            check("QZ3xxK" in devices, f"device names: {devices}")
            steps = complete(script, f"{cli} auto --steps erase,", env)
            check("erase,blank" in steps and "erase,erase" not in steps, f"steps: {steps}")
            ports = complete(script, f"{cli} blank --port ", env)
            check(port in ports and "sim" in ports, f"ports: {ports}, the box is on {port}")
        finally:
            box.terminate()
            box.wait(timeout=30)


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    cli, sim, words, script = sys.argv[1:]
    if not os.path.exists(BASH_COMPLETION):
        raise SystemExit(f"{BASH_COMPLETION} is missing: scripts/setup installs bash-completion")
    check_words_against_help(cli, read_rules(words))
    check_completion(cli, sim, script)
    for f in failures:
        print("completion test:", f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
