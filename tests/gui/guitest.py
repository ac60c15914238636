"""kwhost's desktop UI as a screen reader and a user's hand meet it: kwhost
of the build runs with the stand-in PGP (fakepgp) on the display that
with-display made, and the tests find its windows, read them and act on them
through the accessibility tree (AT-SPI), keys included."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

BIN = os.environ["PGPKW_BIN_DIR"]
KWHOST = os.path.join(BIN, "kwhost")
FAKEPGP = os.path.join(BIN, "fakepgp")

KEY_BLOCK = ("-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmDMEZ0key\n=abcd\n"
             "-----END PGP PUBLIC KEY BLOCK-----\n")

# How long a window may take to come, or a process to end: generous, as CI
# machines are loaded; a test that passes never waits this long.
PATIENCE = 20.0


def wait_for(what, condition, patience=PATIENCE):
    end = time.monotonic() + patience
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def states(node):
    return set(node.getState().getStates())


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


class Kwhost:
    """One run of kwhost in the background, and its windows."""

    def __init__(self, test, arguments, environment=(), stdin=None):
        self.test = test
        env = test.environment(environment)
        self.process = subprocess.Popen([KWHOST, "--ui", "gui"] + arguments, env=env, cwd=test.work,
                                        stdin=stdin if stdin is not None else subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = b""
        self.err = b""

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def showing(self, name):
        """The windows of that name on show now. A window that goes while it
        is looked at (the busy window when PGP ends) is no longer there."""
        app = self.application()
        found = []
        for window in app if app is not None else []:
            try:
                if window is not None and window.name == name and pyatspi.STATE_SHOWING in states(window):
                    found.append(window)
            except GLib.GError:
                continue
        return found

    def window(self, name):
        """The showing window of that name (a dialog, a box, the busy window)."""
        return wait_for("the window " + repr(name), lambda: next(iter(self.showing(name)), None))

    def gone(self, name):
        wait_for("the window " + repr(name) + " to go", lambda: not self.showing(name))

    def cpu_seconds(self):
        """The processor time that kwhost has used so far."""
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def assert_waits_idle(self):
        """A window that waits for the user costs no processor time: the
        loop sleeps on its sources. A busy loop would take the whole second;
        the bound leaves room for the accessibility bus's calls."""
        before = self.cpu_seconds()
        time.sleep(1.0)
        used = self.cpu_seconds() - before
        self.test.assertLess(used, 0.1, "kwhost used %.2f s of CPU in 1 s of waiting" % used)

    def finish(self):
        try:
            self.out, self.err = self.process.communicate(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.out, self.err = self.process.communicate()
            raise AssertionError("kwhost did not end: " + self.err.decode(errors="replace"))
        return self.process.returncode


def find(window, role, name=None):
    for node in descendants(window):
        if node.getRole() == role and (name is None or node.name == name):
            return node
    raise AssertionError("no %s %r in %r" % (pyatspi.Role(role), name, window.name))


def find_all(window, role):
    return [node for node in descendants(window) if node.getRole() == role]


ALT_MASK = 1 << 3  # Mod1


def press(keysym_name, alt=False):
    """A key on the keyboard, as XTest gives it to the window with the focus."""
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    if alt:
        pyatspi.Registry.generateKeyboardEvent(ALT_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
    try:
        pyatspi.Registry.generateKeyboardEvent(Gdk.keyval_from_name(keysym_name), None, pyatspi.KEY_SYM)
    finally:
        if alt:
            pyatspi.Registry.generateKeyboardEvent(ALT_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)


def click(button):
    """A click as a screen reader gives it: the button's action."""
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "click":
            action.doAction(i)
            return
    raise AssertionError("the button %r has no click" % button.name)


class GuiTest(unittest.TestCase):
    """A fresh TEMP, Windows directory and work folder, fakepgp as PGP; no
    file of the library may be left in TEMP afterwards."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kwhost-gui-")
        self.temp = os.path.join(self.root, "temp")
        self.work = os.path.join(self.root, "work")
        for folder in (self.temp, self.work, os.path.join(self.root, "windows")):
            os.mkdir(folder)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            if run.process.poll() is None:
                run.process.kill()
                run.process.wait()
        left = sorted(os.listdir(self.temp))
        shutil.rmtree(self.root)
        self.assertEqual(left, [], "files left in TEMP")

    def environment(self, extra):
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.root,
            "TEMP": self.temp,
            "WINDIR": os.path.join(self.root, "windows"),
            "PGPPATH": FAKEPGP,
            "FAKEPGP_RECORD": os.path.join(self.root, "pgp-runs"),
            "LANG": "C.UTF-8",
        }
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GTK_A11Y", "ASAN_OPTIONS",
                     "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if "ASAN_OPTIONS" in env:
            env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + os.path.join(
                os.path.dirname(os.path.abspath(__file__)), "lsan.supp")]))
        for entry in extra:
            name, _, value = entry.partition("=")
            env[name] = value
        return env

    def kwhost(self, arguments, environment=(), stdin=None):
        run = Kwhost(self, arguments, environment, stdin)
        self.runs.append(run)
        return run

    def write(self, name, contents):
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(contents)
        return path

    def pgp_runs(self):
        path = os.path.join(self.root, "pgp-runs")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()
