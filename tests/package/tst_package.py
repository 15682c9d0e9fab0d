"""The Debian package as a user's machine gets it.

Usage (through CTest):
    tst_package.py contents SOURCE_DIR PACKAGE_DIR VERSION
    a11y-session -- tst_package.py run SOURCE_DIR PACKAGE_DIR VERSION OUT_DIR

contents: the control fields, the file layout and permissions, lintian, the AppStream
metainfo, the desktop file and whether apt can satisfy the dependencies.
run: the package extracted into a throwaway root, its /usr/bin/lumora_kvt started from a
folder of its own against the local stack: a new user's sign-in window, then a sign-in up to
the main window and an OA page in a web window.
update: the package installed with dpkg into a throwaway root; its updater, offered
packages by the OA test server, refuses the test package of an older devserver/README.md
(Architecture: all, no files) and one for this machine without the client, each saying why,
and installs a real newer package (this one, repacked with a later version by
devserver/make-test-package.sh) through dpkg into the root, which keeps the administrator's
/etc/lumora/setting.ini; the new client starts. A purge then leaves nothing behind.

The package is looked for in PACKAGE_DIR (LUMORA_PACKAGE_DIR overrides it). Without one the
test is skipped (77), unless LUMORA_REQUIRE_PACKAGE=1 asks for it: then it fails.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77

APP_ID = "cn.lumora.Lumora"
APP_DIR = "usr/lib/lumora"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# What the program loads at run time without linking it; dpkg-shlibdeps cannot see these.
RUNTIME_DEPENDS = (
    "qml-module-qtquick2", "qml-module-qtquick-window2", "qml-module-qtquick-controls2",
    "qml-module-qtquick-layouts", "qml-module-qt-labs-platform", "qml-module-qt-labs-qmlmodels",
    "libqt5multimedia5-plugins", "libqt5sql5-sqlite", "fonts-wqy-microhei",
    "fonts-noto-color-emoji", "qttranslations5-l10n",
)
# Libraries the program links, so present only when dpkg-shlibdeps ran.
LINKED_DEPENDS = ("libqt5core5a", "libqt5quick5", "libgloox18", "libqt5webenginewidgets5",
                  "libqt5keychain1")


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def find_package(package_dir, version):
    package_dir = os.environ.get("LUMORA_PACKAGE_DIR", package_dir)
    arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
    path = os.path.join(package_dir, "lumora_%s_%s.deb" % (version, arch))
    if os.path.isfile(path):
        return path
    if os.environ.get("LUMORA_REQUIRE_PACKAGE") == "1":
        raise Failed("no package at %s (build it: cmake --preset package && "
                     "cmake --build --preset package --target package)" % path)
    print("SKIP: no package at %s" % path)
    sys.exit(SKIP)


def field_list(value):
    """Package names of a Depends-style field, alternatives included."""
    names = set()
    for part in re.split(r"[,|]", value):
        name = part.strip().split(" ")[0].split(":")[0]
        if name:
            names.add(name)
    return names


def listing(deb):
    """Path -> (mode, owner, link target) from dpkg-deb -c."""
    entries = {}
    for line in run(["dpkg-deb", "-c", deb], check=True).stdout.splitlines():
        fields = line.split(None, 5)
        mode, owner, name = fields[0], fields[1], fields[5]
        target = None
        if " -> " in name:
            name, target = name.split(" -> ", 1)
        entries[name[2:].rstrip("/")] = (mode, owner, target)
    return entries


def check_fields(deb, version):
    def field(name):
        return run(["dpkg-deb", "-f", deb, name], check=True).stdout.strip()

    arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
    check(field("Package") == "lumora", "Package is %r" % field("Package"))
    check(field("Version") == version, "Version %r, the project's is %r" % (field("Version"),
                                                                          version))
    check(field("Architecture") == arch, "Architecture is %r" % field("Architecture"))
    for name in ("Maintainer", "Section", "Priority", "Description", "Installed-Size"):
        check(field(name), "no %s field" % name)
    depends = field_list(field("Depends"))
    missing = [p for p in RUNTIME_DEPENDS + LINKED_DEPENDS if p not in depends]
    check(not missing, "Depends lacks %s: %s" % (", ".join(missing), field("Depends")))
    recommends = field_list(field("Recommends"))
    for name in ("gnome-keyring", "pkexec", "xdg-utils"):
        check(name in recommends, "Recommends lacks %s" % name)


def check_layout(deb):
    entries = listing(deb)
    expected = [
        APP_DIR + "/lumora_kvt", APP_DIR + "/liblumora_webengine.so", APP_DIR + "/qml/main.qml",
        APP_DIR + "/mysound/msg.wav", "usr/share/applications/%s.desktop" % APP_ID,
        "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
        "usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
        "usr/share/doc/lumora/copyright", "usr/share/doc/lumora/changelog.gz",
        "usr/share/man/man1/lumora_kvt.1.gz",
    ] + ["usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES]
    missing = [path for path in expected if path not in entries]
    check(not missing, "the package lacks " + ", ".join(missing))

    mode, _, target = entries.get("usr/bin/lumora_kvt", ("", "", None))
    check(mode.startswith("l") and target == "../lib/lumora/lumora_kvt",
          "/usr/bin/lumora_kvt is %r -> %r, not a link to ../lib/lumora/lumora_kvt"
          % (mode, target))
    scripts = [path for path in entries if path.startswith(APP_DIR) and path.endswith(".py")]
    check(not scripts, "the application folder holds build scripts: " + ", ".join(scripts))
    check(entries[APP_DIR + "/lumora_kvt"][0] == "-rwxr-xr-x", "the executable's mode is %s"
          % entries[APP_DIR + "/lumora_kvt"][0])
    for path, (mode, owner, _) in entries.items():
        check(owner == "root/root", "%s belongs to %s" % (path, owner))
        if mode.startswith("d"):
            check(mode == "drwxr-xr-x", "folder %s has mode %s" % (path, mode))
        elif mode.startswith("-"):
            check(mode in ("-rw-r--r--", "-rwxr-xr-x"), "%s has mode %s" % (path, mode))


def check_lintian(deb):
    result = run(["lintian", "--display-info", "--no-tag-display-limit", deb])
    problems = [line for line in result.stdout.splitlines()
                if line[:2] in ("E:", "W:") or "unused-override" in line
                or "mismatched-override" in line]
    check(result.returncode == 0 and not problems,
          "lintian (status %d):\n%s" % (result.returncode,
                                        "\n".join(problems) or result.stdout + result.stderr))


def check_desktop_files(root):
    desktop = os.path.join(root, "usr/share/applications/%s.desktop" % APP_ID)
    result = run(["desktop-file-validate", desktop])
    check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
          "desktop-file-validate:\n" + result.stdout + result.stderr)
    # The menu entry starts the packaged program and shows the packaged icon.
    with open(desktop) as entry:
        keys = dict(line.split("=", 1) for line in entry.read().splitlines() if "=" in line)
    program = keys["Exec"].split()[0]
    check(os.path.isfile(os.path.join(root, "usr/bin", program)),
          "Exec=%s is no program of /usr/bin in the package" % keys["Exec"])
    check(keys["Icon"] == APP_ID, "Icon=%s, the icons are named %s" % (keys["Icon"], APP_ID))
    metainfo = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)
    for args in (["validate", "--no-net", metainfo], ["validate-tree", "--no-net", root]):
        result = run(["appstreamcli"] + args)
        issues = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        check(result.returncode == 0 and not issues,
              "appstreamcli %s:\n%s" % (args[0], result.stdout + result.stderr))


def check_program_files(root, source_dir, version):
    app_dir = os.path.join(root, APP_DIR)
    for name in ("lumora_kvt", "liblumora_webengine.so"):
        path = os.path.join(app_dir, name)
        kind = run(["file", "-b", path], check=True).stdout
        check("ELF" in kind and "not stripped" not in kind, "%s: %s" % (name, kind.strip()))
        unresolved = [line.strip() for line in run(["ldd", path], check=True).stdout.splitlines()
                      if "not found" in line]
        check(not unresolved, "%s needs what is not installed: %s" % (name, unresolved))
        # An installed copy must not reach into the tree it was built from.
        with open(path, "rb") as binary:
            check(os.fsencode(source_dir) not in binary.read(),
                  "%s holds the path of the source tree %s" % (name, source_dir))
    with gzip.open(os.path.join(root, "usr/share/doc/lumora/changelog.gz"), "rt") as log:
        first = log.readline()
    check(first.startswith("lumora (%s) " % version), "changelog begins %r" % first)
    with open(os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)) as meta:
        check('<release version="%s"' % version in meta.read(),
              "the metainfo names no release %s" % version)


def check_installed_size(deb, root):
    """Installed-Size as dpkg-gencontrol computes it: each file and link in whole KiB, rounded
    up, and one KiB for every other entry."""
    size = 0
    for folder, dirs, files in os.walk(root):
        for name in dirs:
            size += 0 if os.path.islink(os.path.join(folder, name)) else 1
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            size += (os.lstat(os.path.join(folder, name)).st_size + 1023) // 1024
    field = int(run(["dpkg-deb", "-f", deb, "Installed-Size"], check=True).stdout.strip())
    print("Installed-Size %d KiB, the files take %d KiB" % (field, size))
    check(field == size, "Installed-Size is %d KiB, the files take %d KiB" % (field, size))


def check_apt(deb):
    result = run(["apt-get", "install", "--simulate", "--no-install-recommends",
                  os.path.abspath(deb)])
    check(result.returncode == 0 and "Inst lumora " in result.stdout,
          "apt-get cannot install the package:\n" + result.stdout[-3000:] + result.stderr)


def extract(deb):
    root = tempfile.mkdtemp(prefix="lumora-package-")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


def contents(source_dir, package_dir, version):
    deb = find_package(package_dir, version)
    root = extract(deb)
    try:
        steps = [("control fields", lambda: check_fields(deb, version)),
                 ("file layout", lambda: check_layout(deb)),
                 ("program files", lambda: check_program_files(root, source_dir, version)),
                 ("installed size", lambda: check_installed_size(deb, root)),
                 ("desktop file and metainfo", lambda: check_desktop_files(root)),
                 ("lintian", lambda: check_lintian(deb)),
                 ("apt resolves the dependencies", lambda: check_apt(deb))]
        failed = 0
        for name, step in steps:
            try:
                step()
                print("PASS: " + name)
            except Failed as error:
                failed += 1
                print("FAIL: %s: %s" % (name, error))
        return 1 if failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


def started(source_dir, package_dir, version, out):
    sys.path.insert(0, os.path.join(source_dir, "tests/e2e/support"))
    import pyatspi
    import a11y
    import xwindows
    from stack import Stack

    class InstalledStack(Stack):
        """Starts the program from the client's home, as a menu would, not from its folder."""

        def start_client(self, home):
            client = subprocess.Popen([os.path.join(self.bin, "lumora_kvt")], cwd=home,
                                      env=self.client_env(home), stdout=subprocess.DEVNULL,
                                      stderr=open(os.path.join(home, "stderr.txt"), "w"))
            self.clients.append(client)
            return client

    deb = find_package(package_dir, version)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    screen = os.environ.get("A11Y_SCREEN", "1600x1000x24").rsplit("x", 1)[0]
    root = extract(deb)
    stack = InstalledStack(source_dir, os.path.join(root, "usr/bin"))
    try:
        stack.start()
        # A new user of the machine: no settings at all, nothing to copy them from.
        fresh = os.path.join(stack.dir, "homes", "fresh")
        os.makedirs(fresh)
        process = stack.start_client(fresh)
        app = a11y.wait_for_app(pid=process.pid, timeout=60)
        a11y.find("frame", "Lumora 登录", timeout=60, root=app)
        xwindows.screenshot(os.path.join(out, "00-new-user.png"), screen)
        stack.clients.remove(process)
        process.terminate()
        process.wait(10)

        home = stack.home("installed", "zhangsan")
        # Off, the log to file leaves the working folder alone: the scene is found all the same.
        subprocess.run(["/usr/bin/python3", os.path.join(source_dir, "devserver/client-settings.py"),
                        home, "login/melko=1"], env=stack.client_env(home), check=True)
        process = stack.start_client(home)
        app = a11y.wait_for_app(pid=process.pid, timeout=60)

        def find(role, name=None, description=None, timeout=30):
            return a11y.find(role, name, timeout=timeout, root=app, description=description)

        find("frame", "Lumora 登录", timeout=60)
        xwindows.screenshot(os.path.join(out, "01-sign-in.png"), screen)
        wm_class = run(["xprop", "-id", str(xwindows.windows_of(process.pid)[0]), "WM_CLASS"],
                       check=True).stdout
        with open(os.path.join(root, "usr/share/applications/%s.desktop" % APP_ID)) as desktop:
            wanted = re.search(r"^StartupWMClass=(.*)$", desktop.read(), re.M).group(1)
        check(wm_class.strip().endswith('"%s"' % wanted),
              "the window's class is %s, the desktop file names %s" % (wm_class.strip(), wanted))

        for name, role, text in (("账号", "text", "zhangsan"),
                                 (None, "password text", "demo123")):
            xwindows.raise_windows(process.pid)
            field = find(role, name)
            # A click gives the field the keyboard, as a person does.
            extents = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                                extents.y + extents.height // 2, "b1c")
            a11y.set_text(field, text)
        a11y.press(find("push button", "登录"))
        find("frame", "Lumora", timeout=60)
        end = time.monotonic() + 30
        # The user's name: the heading in the main window's tool bar.
        def user_heading():
            return a11y.find("heading", None, timeout=30, root=app, pred=lambda n: a11y._try(
                lambda: a11y._role(n.parent), "") == "tool bar")

        while a11y.text_of(user_heading()) != "张三":
            check(time.monotonic() < end, "the main window shows no 当前用户 张三")
            time.sleep(0.2)
        xwindows.screenshot(os.path.join(out, "02-main-window.png"), screen)

        # An OA page: the web engine plugin is loaded from the application folder.
        a11y.press(find("page tab", "应用"))
        a11y.press(find("list item", "群成员管理"))
        page = find("filler", "群成员管理", timeout=60)
        a11y.find("text", "群编号：", root=page, timeout=30)
        xwindows.screenshot(os.path.join(out, "03-web-page.png"), screen)
        check(process.poll() is None, "the program ended")
        print("PASS: the installed program signs in up to the main window and shows an OA page")
        return 0
    except Exception:
        traceback.print_exc()
        xwindows.screenshot(os.path.join(out, "failed.png"), screen)
        print("FAIL: the installed program; screenshots and logs in " + out)
        return 1
    finally:
        stack.stop(keep=out)
        shutil.rmtree(root, ignore_errors=True)


def dpkg_root(root, *args):
    """dpkg on the package database of the throwaway root. The maintainer scripts (CPack's
    ldconfig calls) run outside it: the root has no shell of its own."""
    return run(["dpkg", "--root=" + root, "--force-depends", "--force-script-chrootless"]
               + list(args))


def tiny_package(folder, version, arch, name):
    """A package of only a control file, as devserver/README.md once made its test one."""
    tree = os.path.join(folder, name)
    os.makedirs(os.path.join(tree, "DEBIAN"))
    with open(os.path.join(tree, "DEBIAN/control"), "w") as control:
        control.write("Package: lumora\nVersion: %s\nArchitecture: %s\n"
                      "Maintainer: Lumora <dev@lumora.localhost>\nDescription: a test update\n"
                      % (version, arch))
    path = os.path.join(folder, name + ".deb")
    run(["dpkg-deb", "--root-owner-group", "--build", tree, path], check=True)
    return path


def updated(source_dir, package_dir, version, out):
    sys.path.insert(0, os.path.join(source_dir, "tests/e2e/support"))
    import a11y
    import xwindows
    from stack import PYTHON

    deb = find_package(package_dir, version)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    screen = os.environ.get("A11Y_SCREEN", "1600x1000x24").rsplit("x", 1)[0]
    arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
    work = tempfile.mkdtemp(prefix="lumora-package-update-")
    root = os.path.join(work, "root")
    for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
        os.makedirs(os.path.join(root, folder))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
    processes = []
    try:
        result = dpkg_root(root, "-i", deb)
        check(result.returncode == 0, "dpkg -i into the root:\n" + result.stdout + result.stderr)
        conffile = os.path.join(root, "etc/lumora/setting.ini")
        check(os.path.isfile(conffile), "the package has no /etc/lumora/setting.ini")
        status = dpkg_root(root, "-s", "lumora").stdout
        check(re.search(r"^Conffiles:\n /etc/lumora/setting.ini ", status, re.M),
              "/etc/lumora/setting.ini is no configuration file:\n" + status)
        installed_size = int(re.search(r"^Installed-Size: (\d+)", status, re.M).group(1))
        du = int(run(["du", "-sk", "--apparent-size", os.path.join(root, "usr"),
                      os.path.join(root, "etc/lumora")], check=True).stdout.split()[0])
        print("Installed-Size %d KiB; du --apparent-size of the files: %d KiB"
              % (installed_size, du))
        with open(conffile, "a") as admin:
            admin.write("\n[login]\ndnsip=http://oa.example.cn:8080\n")

        oa = subprocess.Popen([PYTHON, os.path.join(source_dir, "devserver/oaserver.py"),
                               "--data", os.path.join(work, "oa"), "--port", "0",
                               "--exit-with-parent"], stdout=subprocess.PIPE, text=True)
        processes.append(oa)
        port = int(oa.stdout.readline().split()[1])

        served = []

        def serve(path):
            served.append(path)
            token = ("packageUpdateTest%d" % len(served)).ljust(24, "x")
            target = os.path.join(work, "oa", "files", token)
            os.makedirs(target)
            shutil.copy(path, target)
            return "http://127.0.0.1:%d/download/%s/%s" % (port, token, os.path.basename(path))

        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, "Documents"))
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), QTWEBENGINE_DISABLE_SANDBOX="1")
        subprocess.run([PYTHON, os.path.join(source_dir, "devserver/client-settings.py"), home,
                        "login/dnsip=http://127.0.0.1:%d" % port], env=env, check=True)
        installer = os.path.join(work, "install-into-root")
        with open(installer, "w") as script:
            script.write("#!/bin/sh\nexec dpkg --root='%s' --force-depends "
                         "--force-script-chrootless -i \"$1\"\n" % root)
        os.chmod(installer, 0o755)
        env["LUMORA_UPDATE_INSTALL_COMMAND"] = installer
        updater = os.path.join(root, APP_DIR, "lumoraup")

        def refused(package, said, shot):
            process = subprocess.Popen([updater, serve(package)], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            processes.append(process)
            app = a11y.wait_for_app(pid=process.pid, timeout=60)
            label = a11y.find("label", description="升级状态", root=app, timeout=30)
            end = time.monotonic() + 60
            while said not in (a11y.text_of(label) or ""):
                check(time.monotonic() < end, "the updater says %r, not %r"
                      % (a11y.text_of(label), said))
                time.sleep(0.2)
            xwindows.screenshot(os.path.join(out, shot), screen)
            text = a11y.text_of(label)
            process.terminate()
            process.wait(10)
            check(os.path.isfile(os.path.join(root, APP_DIR, "lumora_kvt")),
                  "the client is gone after a refused package")
            print("PASS: refused: " + text.splitlines()[0])

        # The test package of the older devserver/README.md.
        refused(tiny_package(work, "2099.1.1", "all", "readme"), "为 all 构建", "01-all.png")
        refused(tiny_package(work, "2099.1.1", arch, "empty"), "没有 Lumora 程序",
                "02-no-client.png")

        newer = run(["bash", os.path.join(source_dir, "devserver/make-test-package.sh"),
                     "2099.1.1", os.path.join(work, "newer"), deb], check=True).stdout.strip()
        process = subprocess.Popen([updater, serve(newer)], env=env)
        processes.append(process)
        process.wait(180)
        check(process.returncode == 0, "the updater ended with %d" % process.returncode)
        status = dpkg_root(root, "-s", "lumora").stdout
        check("Version: 2099.1.1" in status, "the root holds no lumora 2099.1.1:\n" + status)
        with open(conffile) as admin:
            check("oa.example.cn" in admin.read(), "the upgrade replaced the administrator's "
                  "/etc/lumora/setting.ini")
        client = a11y.wait_for_app("Lumora 登录", timeout=60)
        processes.append(client.get_process_id())
        xwindows.screenshot(os.path.join(out, "03-new-client.png"), screen)
        print("PASS: a newer package installed and the new client started")

        result = dpkg_root(root, "--purge", "lumora")
        check(result.returncode == 0 and "warning" not in (result.stdout + result.stderr),
              "purge:\n" + result.stdout + result.stderr)
        left = [path for path in ("etc/lumora", APP_DIR, "usr/bin/lumora_kvt")
                if os.path.lexists(os.path.join(root, path))]
        check(not left, "the purge left " + ", ".join(left))
        print("PASS: the purge removes the configuration and the program folder")
        return 0
    except Exception:
        traceback.print_exc()
        xwindows.screenshot(os.path.join(out, "failed.png"), screen)
        print("FAIL: the update road of the installed package; screenshots in " + out)
        return 1
    finally:
        for process in reversed(processes):
            if isinstance(process, int):
                try:
                    os.kill(process, 15)
                except OSError:
                    pass
            elif process.poll() is None:
                process.terminate()
                process.wait(10)
        shutil.rmtree(work, ignore_errors=True)


def main():
    mode, source_dir, package_dir, version = sys.argv[1:5]
    try:
        if mode == "contents":
            return contents(source_dir, package_dir, version)
        if mode == "run":
            return started(source_dir, package_dir, version, sys.argv[5])
        if mode == "update":
            return updated(source_dir, package_dir, version, sys.argv[5])
    except Failed as error:
        print("FAIL: %s" % error)
        return 1
    print("unknown mode %r" % mode)
    return 2


if __name__ == "__main__":
    sys.exit(main())
