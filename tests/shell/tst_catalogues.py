"""The translation catalogues against the sources: every text the program shows has its
English in en_us.ts, every English source text (file dialog filters among them) has its
Chinese in zh_cn.ts, and both compile without an unfinished entry. The scene's Chinese
source texts need no Chinese entry, and the tray menu's English source texts stay
untranslated in English.

Usage: tst_catalogues.py LUPDATE LRELEASE SOURCE_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CJK = re.compile("[\u3000-\u9fff\uff00-\uffef]")
TRAY = {("QObject", source) for source in ("lumora", "switch", "about", "relogin", "quit")}
SOURCES = ("app", "shell", "ui", "updater", "qml")


def messages(path):
    """(context, source) -> translation element of every message in use."""
    found = {}
    for context in ET.parse(path).getroot():
        name = context.find("name").text
        for message in context.findall("message"):
            translation = message.find("translation")
            if translation.get("type") in ("vanished", "obsolete"):
                continue
            found[(name, message.find("source").text)] = translation
    return found


def translated(translation):
    if translation.get("type") == "unfinished":
        return False
    forms = translation.findall("numerusform")
    texts = [f.text for f in forms] if forms else [translation.text]
    return all(text and text.strip() for text in texts)


def main():
    lupdate, lrelease, source = sys.argv[1:4]
    source = os.path.abspath(source)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name in ("en_us.ts", "zh_cn.ts"):
            shutil.copy(os.path.join(source, "resources", name), work)
        subprocess.run([lupdate, "-silent", "-locations", "none"]
                       + [os.path.join(source, folder) for folder in SOURCES]
                       + ["-ts", "en_us.ts", "zh_cn.ts"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for key, translation in messages(os.path.join(work, "en_us.ts")).items():
            if key in TRAY:
                if translated(translation):
                    failures.append("en_us.ts translates the tray's %r" % (key,))
            elif not translated(translation):
                failures.append("en_us.ts has no English for %r" % (key,))
        for key, translation in messages(os.path.join(work, "zh_cn.ts")).items():
            if not CJK.search(key[1]) and not translated(translation):
                failures.append("zh_cn.ts has no Chinese for %r" % (key,))
        for name in ("en_us.ts", "zh_cn.ts"):
            result = subprocess.run([lrelease, os.path.join(source, "resources", name), "-qm",
                                     os.path.join(work, name + ".qm")],
                                    capture_output=True, text=True)
            if result.returncode != 0 or " 0 unfinished" not in result.stdout:
                failures.append("lrelease %s: %s%s" % (name, result.stdout, result.stderr))
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
