"""kwhost's own windows and the runs of PGP on the desktop: the pass phrase
window for sign and decrypt, Stop while PGP runs, and the display going away
in the middle of a run."""

import os
import signal
import unittest

import pyatspi

from guitest import GuiTest, click, find, find_all, press, states, type_text, wait_for

PASS_PHRASE = "Pass phrase"
CONTROL_MASK = 1 << 2
MESSAGE = "-----BEGIN PGP MESSAGE-----\n\nhQEMA0\n=abcd\n-----END PGP MESSAGE-----\n"


class PassphraseWindow(GuiTest):

    def ask(self, command, environment=()):
        letter = self.write("letter.txt", MESSAGE)
        out = os.path.join(self.work, "letter.out")
        run = self.kwhost([command, letter, out], list(environment) + ["FAKEPGP_STDOUT=done\\n"])
        window = run.window(PASS_PHRASE)
        entry = find(window, pyatspi.ROLE_PASSWORD_TEXT)
        wait_for("the entry focused", lambda: pyatspi.STATE_FOCUSED in states(entry))
        return run, window, entry

    def test_sign_and_decrypt_take_the_typed_pass_phrase(self):
        for command in ("sign", "decrypt"):
            with self.subTest(command):
                run, window, entry = self.ask(command)
                type_text("pass wörds")
                # Hidden: a screen reader reads no text of it.
                wait_for("the typing", lambda: entry.queryText().characterCount == len("pass wörds"))
                self.assertNotIn("pass", entry.queryText().getText(0, -1))
                press("Return")
                self.assertEqual(run.finish(), 0, run.err)
                self.assertIn("pass wörds", self.pgp_runs())
                os.remove(os.path.join(self.root, "pgp-runs"))

    def test_the_pass_phrase_goes_to_no_clipboard_or_selection(self):
        import gi
        gi.require_version("Gtk", "3.0")
        from gi.repository import Gdk, Gtk
        run, window, entry = self.ask("sign")
        type_text("clip secret")
        wait_for("the typing", lambda: entry.queryText().characterCount == len("clip secret"))
        # Select all, copy, cut: as a user's hand would try it.
        for key in ("a", "c", "x"):
            pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
            press(key)
            pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)
        for selection in (Gdk.SELECTION_PRIMARY, Gdk.SELECTION_CLIPBOARD):
            text = Gtk.Clipboard.get(selection).wait_for_text()
            self.assertNotIn("secret", text or "")
        press("Escape")
        self.assertEqual(run.finish(), 1)

    def test_sign_names_the_key(self):
        run, window, entry = self.ask("sign", ["PGPKWKEY=Alice <alice@example.org>"])
        labels = [node.name for node in find_all(window, pyatspi.ROLE_LABEL)]
        self.assertIn("Pass phrase for the key of Alice <alice@example.org>:", labels)
        press("Escape")
        self.assertEqual(run.finish(), 1)

    def test_cancel_runs_nothing(self):
        for how in ("button", "escape"):
            with self.subTest(how):
                run, window, entry = self.ask("sign")
                type_text("secret")
                if how == "button":
                    click(find(window, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
                else:
                    press("Escape")
                self.assertEqual(run.finish(), 1, run.err)
                self.assertEqual(self.pgp_runs(), "")
                self.assertFalse(os.path.exists(os.path.join(self.work, "letter.out")))


class Stop(GuiTest):

    def test_stop_ends_a_slow_pgp_and_leaves_nothing(self):
        letter = self.write("letter.txt", "hello\n")
        out = os.path.join(self.work, "letter.asc")
        run = self.kwhost(["encrypt", letter, out, "--to", "bob"], ["FAKEPGP_SLEEP_MS=60000"])
        busy = run.window("PGP")
        labels = [node.name for node in find_all(busy, pyatspi.ROLE_LABEL)]
        self.assertIn("PGP is running ...", labels)
        wait_for("PGP to run", lambda: self.pgp_runs() != "")
        click(find(busy, pyatspi.ROLE_PUSH_BUTTON, "Stop"))
        self.assertEqual(run.finish(), 1, run.err)
        self.assertFalse(os.path.exists(out) and os.path.getsize(out) > 0)


class DisplayGone(GuiTest):
    """Ends the display of its run: a test class of its own."""

    def test_kwhost_fails_and_cleans_up(self):
        letter = self.write("letter.txt", "hello\n")
        out = os.path.join(self.work, "letter.asc")
        run = self.kwhost(["encrypt", letter, out, "--to", "bob"], ["FAKEPGP_SLEEP_MS=60000"])
        run.window("PGP")
        wait_for("PGP to run", lambda: self.pgp_runs() != "")
        os.kill(int(os.environ["XVFB_PID"]), signal.SIGKILL)
        # The library's failure, as after Stop: no crash, no sanitizer's word.
        self.assertEqual(run.finish(), 1, run.err)
        self.assertIn(b"the display has gone away", run.err)
        self.assertFalse(os.path.exists(out) and os.path.getsize(out) > 0)


if __name__ == "__main__":
    unittest.main()
