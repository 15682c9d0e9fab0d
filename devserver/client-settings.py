#!/usr/bin/python3
"""Writes settings into a client's setting.ini, as the client's own QSettings would read them.

Usage: client-settings.py HOME GROUP/KEY=VALUE...

HOME is the home folder of the client's user; the file is its documents folder (from
XDG_CONFIG_HOME/user-dirs.dirs, else HOME/Documents) + "/lumora_kvt/setting.ini".
"""
import configparser
import os
import re
import sys


def documents_folder(home):
    config_home = os.environ.get("XDG_CONFIG_HOME") or os.path.join(home, ".config")
    documents = os.path.join(home, "Documents")
    try:
        with open(os.path.join(config_home, "user-dirs.dirs"), encoding="utf-8") as dirs:
            for line in dirs:
                match = re.match(r'\s*XDG_DOCUMENTS_DIR="(.*)"', line)
                if match:
                    documents = match.group(1).replace("$HOME", home)
    except OSError:
        pass
    return documents


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    home = sys.argv[1]
    folder = os.path.join(documents_folder(home), "lumora_kvt")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "setting.ini")
    ini = configparser.RawConfigParser(strict=False, interpolation=None)
    ini.optionxform = str
    ini.read(path, encoding="utf-8")
    for assignment in sys.argv[2:]:
        name, _, value = assignment.partition("=")
        group, _, key = name.partition("/")
        if not group or not key:
            sys.exit("not GROUP/KEY=VALUE: " + assignment)
        if not ini.has_section(group):
            ini.add_section(group)
        ini.set(group, key, value)
    with open(path, "w", encoding="utf-8") as out:
        ini.write(out, space_around_delimiters=False)


if __name__ == "__main__":
    main()
