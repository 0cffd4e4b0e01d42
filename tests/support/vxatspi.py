"""Helpers for end-to-end tests that drive real programs over AT-SPI.

Run scripts with tests/support/atspi-run (which starts the session and
accessibility buses under an X display); register them in CMake with
vx_atspi_test(NAME SCRIPT file.py [ARGS ...]). A script typically reads:

    import vxatspi as ax
    app = ax.launch([bin_dir + "/Setting_2CH_k7qx"], env={"VX_SIMULATED_VOLUMES": vols})
    win = app.window("設定")                       # a top-level window by name
    rear = win.find(role="radio button", name="リアカメラ")
    assert not rear.checked
    rear.press()                                   # its press/toggle action
    ax.wait_for(lambda: rear.checked, what="rear camera checked")
    row = win.find_all(role="radio button", description="駐車録画モード")
    app.window("お知らせ").find(role="push button", name="OK").press()
    assert app.wait_exit() == 0

Nodes (class Node) wrap pyatspi accessibles: .name, .role (the AT-SPI role
name: "push button", "radio button", "check box", "list", "list item",
"table cell", "label", "text", "slider", "dialog", ...), .description,
.states (set of state names), .checked, .enabled, .showing, .extents
(x, y, w, h on the screen), .text (a text field's contents; the name of
nodes without text, such as Qt's labels), .value (slider),
.rows() (a list's or table's rows as texts), .children(), .press(),
.find(...)/.find_all(...) by role, name, description or a predicate.
Searches retry until their timeout (default 10 s) so a window that is still
building its widgets is waited for; a failed search raises Failure with a
dump of the tree that was searched.
"""

import os
import subprocess
import sys
import time

import pyatspi

DEFAULT_TIMEOUT = 10.0


class Failure(AssertionError):
    pass


def wait_for(predicate, timeout=DEFAULT_TIMEOUT, what="the condition", interval=0.05):
    """Calls predicate until it returns a true value (returned) or time runs out (Failure)."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (LookupError, RuntimeError) as e:  # a node that went away meanwhile
            last_error = e
        if time.monotonic() >= end:
            raise Failure("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
        time.sleep(interval)


class Node:
    def __init__(self, acc):
        self.acc = acc

    # --- what the node is -------------------------------------------------
    @property
    def name(self):
        return self.acc.name or ""

    @property
    def description(self):
        return self.acc.description or ""

    @property
    def role(self):
        return self.acc.getRoleName()

    @property
    def states(self):
        return {pyatspi.stateToString(s) for s in self.acc.getState().getStates()}

    def has_state(self, state):
        return state in self.states

    @property
    def checked(self):
        return "checked" in self.states

    @property
    def enabled(self):
        s = self.states
        return "enabled" in s and "sensitive" in s

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def extents(self):
        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    @property
    def text(self):
        try:
            t = self.acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return self.name

    @property
    def value(self):
        return self.acc.queryValue().currentValue

    def actions(self):
        try:
            a = self.acc.queryAction()
        except NotImplementedError:
            return []
        return [a.getName(i) for i in range(a.nActions)]

    def children(self):
        return [Node(c) for c in self.acc if c is not None]

    def rows(self):
        """A list's items or a table's rows, as texts (tuples for tables)."""
        role = self.role
        if role in ("table", "tree table", "tree"):
            t = self.acc.queryTable()
            return [tuple(Node(t.getAccessibleAt(r, c)).text for c in range(t.nColumns))
                    for r in range(t.nRows)]
        return [c.text for c in self.children() if c.role in ("list item", "table cell", "label")]

    def __repr__(self):
        return "<%s %r%s>" % (self.role, self.name,
                              " (%s)" % self.description if self.description else "")

    # --- doing --------------------------------------------------------------
    def press(self, action=None):
        """Runs the node's action: `action` by name, else its press, toggle or click action."""
        a = self.acc.queryAction()
        names = [a.getName(i).lower() for i in range(a.nActions)]
        wanted = [action.lower()] if action else ["press", "toggle", "click", "activate"]
        for w in wanted:
            if w in names:
                if not a.doAction(names.index(w)):
                    raise Failure("%r refused its action %r" % (self, w))
                return
        raise Failure("%r has no action %s (it has %s)" % (self, wanted, names))

    def set_text(self, text):
        """Replaces an entry field's text, as typing into it would."""
        if not self.acc.queryEditableText().setTextContents(text):
            raise Failure("%r refused the text" % self)

    # --- searching ----------------------------------------------------------
    def _walk(self):
        stack = [self.acc]
        while stack:
            a = stack.pop(0)
            if a is None:
                continue
            yield a
            try:
                stack.extend(list(a))
            except Exception:  # a node that went away meanwhile
                pass

    def _matches(self, acc, role, name, description, where):
        try:
            if role is not None and acc.getRoleName() != role:
                return False
            if name is not None and (acc.name or "") != name:
                return False
            if description is not None and (acc.description or "") != description:
                return False
            return where is None or where(Node(acc))
        except Exception:
            return False

    def find_all(self, role=None, name=None, description=None, where=None):
        """Every node below (and including) this one that matches, in tree order, at once."""
        return [Node(a) for a in self._walk() if self._matches(a, role, name, description, where)]

    def find(self, role=None, name=None, description=None, where=None, timeout=DEFAULT_TIMEOUT):
        """The one node that matches, waiting for it; more than one match is a Failure."""
        found = []

        def look():
            found[:] = self.find_all(role, name, description, where)
            return found

        try:
            wait_for(look, timeout, "%s %r" % (role or "node", name))
        except Failure:
            raise Failure("no %s named %r%s below %r:\n%s" % (
                role or "node", name, " (%s)" % description if description else "", self, dump(self)))
        if len(found) > 1:
            raise Failure("%d nodes match %s %r%s: %s" % (
                len(found), role or "node", name, " (%s)" % description if description else "", found))
        return found[0]


def dump(node, depth=0, limit=400):
    """The tree below a node as indented lines: role, name, description, states."""
    lines = []

    def walk(acc, d):
        if acc is None or len(lines) >= limit:
            return
        n = Node(acc)
        try:
            interesting = sorted(n.states & {"checked", "enabled", "sensitive", "showing", "focused"})
            lines.append("%s%s %r%s %s" % ("  " * d, n.role, n.name,
                                           " (%s)" % n.description if n.description else "",
                                           ",".join(interesting)))
            for c in acc:
                walk(c, d + 1)
        except Exception as e:
            lines.append("%s<gone: %s>" % ("  " * d, e))

    walk(node.acc if isinstance(node, Node) else node, depth)
    return "\n".join(lines)


class App(Node):
    """A program started by launch(), found on the accessibility bus by its process id."""

    def __init__(self, process, acc):
        super().__init__(acc)
        self.process = process

    def window(self, name, timeout=DEFAULT_TIMEOUT):
        """The top-level window with this name (a dialog, a frame, or a plain
        widget shown as a window, which AT-SPI calls a filler)."""

        def look():
            for c in self.acc:
                if c is not None and (c.name or "") == name:
                    return Node(c)
            return None

        try:
            return wait_for(look, timeout, "window %r" % name)
        except Failure:
            raise Failure("no window %r:\n%s" % (name, dump(self)))

    def windows(self):
        return [Node(c) for c in self.acc if c is not None]

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The program's exit code once it has ended (Failure if it keeps running)."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not exit within %ss:\n%s" % (timeout, dump(self)))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


_started = []


def _stop_all():
    for app in _started:
        try:
            app.stop()
        except Exception:
            pass


import atexit  # noqa: E402

atexit.register(_stop_all)


def launch(argv, env=None, cwd=None, timeout=30.0):
    """Starts a program and returns it as an App once it shows on the accessibility bus.

    env adds to (or, with a None value, removes from) the current environment.
    The program is stopped when the script ends, if it is still running.
    """
    full_env = dict(os.environ)
    for k, v in (env or {}).items():
        if v is None:
            full_env.pop(k, None)
        else:
            full_env[k] = v
    process = subprocess.Popen(argv, env=full_env, cwd=cwd)
    desktop = pyatspi.Registry.getDesktop(0)

    def look():
        if process.poll() is not None:
            raise Failure("%s ended with %s before it showed" % (argv[0], process.returncode))
        for a in desktop:
            try:
                if a is not None and a.get_process_id() == process.pid and a.childCount > 0:
                    return a
            except Exception:
                continue
        return None

    try:
        acc = wait_for(look, timeout, "%s on the accessibility bus" % os.path.basename(argv[0]))
    except Failure:
        process.kill()
        process.wait()
        raise
    # Read names and states afresh at every look: the cached copies would
    # only follow the program's changes if this script listened to its events.
    try:
        from gi.repository import Atspi
        acc.set_cache_mask(Atspi.Cache.NONE)
    except Exception:
        pass
    app = App(process, acc)
    _started.append(app)
    return app


# Real input through the X server, for what an accessibility action cannot
# do as a user does (keys to the focused window, a click on a button whose
# handler runs a modal dialog, a double-click on a row), and the screen.


def run_quiet(*args):
    """Runs a command, its output dropped; fails the script when it fails."""
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL)


def press_keys(*names):
    """Types the keys (xdotool's names) into the focused window, then lets
    the program take them."""
    run_quiet("xdotool", "key", "--delay", "80", *names)
    time.sleep(0.3)


def click_node(node, double=False):
    """Clicks (or double-clicks) the middle of the node with the pointer."""
    x, y, w, h = node.extents
    run_quiet("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    if double:
        run_quiet("xdotool", "click", "--repeat", "2", "--delay", "60", "1")
    else:
        run_quiet("xdotool", "click", "1")
    time.sleep(0.3)


def screenshot(folder, name):
    """The whole screen as folder/name.png."""
    os.makedirs(folder, exist_ok=True)
    run_quiet("import", "-window", "root", os.path.join(folder, name + ".png"))


def player_home(work, card, user_dirs=None):
    """Sets up a home of the player's own in `work` (its settings, cache and
    runtime folders there, `card` its one removable volume, no internet, the
    sound into a fake sink) and returns the environment to launch it with.
    `user_dirs` maps XDG user-folder names ("XDG_PICTURES_DIR") to paths,
    written to the settings' user-dirs.dirs; the caller makes the folders it
    wants to exist."""
    volumes = os.path.join(work, "volumes.txt")
    with open(volumes, "w") as f:
        f.write("%s\tremovable\tQRV-SD\n" % card)
    config = os.path.join(work, "config")
    os.makedirs(config, exist_ok=True)
    if user_dirs:
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            for name, path in user_dirs.items():
                f.write('%s="%s"\n' % (name, path))
    run = os.path.join(work, "run")
    os.mkdir(run, 0o700)
    env = {"VX_SIMULATED_VOLUMES": volumes, "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": run,
           "XDG_CACHE_HOME": os.path.join(work, "cache"), "HOME": work, "VX_INTERNET": "off",
           "VX_AUDIO_OUTPUT": "fakesink"}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    return env


def start_player(bin_dir, card, env):
    """Launches the player on `card`, logs in with the factory password and
    returns the program and its main window."""
    app = launch([os.path.join(bin_dir, "Torvane"), card], env=env)
    login = app.window("パスワード")
    login.find(role="password text", name="ログインパスワード").set_text("000000")
    login.find(role="push button", name="OK").press()
    return app, app.window("Torvane")


def check(condition, message):
    """Fails the script with the message unless the condition holds."""
    if not condition:
        raise Failure(message)


def main(test):
    """Runs test() and turns a Failure into a readable message and exit code 1."""
    try:
        test()
    except Failure as e:
        print("FAIL: %s" % e, file=sys.stderr)
        sys.exit(1)
    print("ok")
