"""The library's windows on the desktop, read and used through the
accessibility tree: the key dialog, the report, message boxes, the keys."""

import os
import unittest

import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Pango  # noqa: E402

import pyatspi  # noqa: E402

from guitest import (KEY_BLOCK, GuiTest, click, extents, find, find_all, press, states,  # noqa: E402
                     text_of, type_text, wait_for)

KEY_DIALOG = "(KW) PGP Key Management"
REPORT = "(KW) PGP Interface"
BOX = "PGP Interface"


def base_units():
    """The dialog font's base units, measured as Windows measures them:
    the average width of A-Z a-z, rounded, and the height."""
    label = Gtk.Label()
    layout = label.create_pango_layout("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
    layout.set_font_description(Pango.FontDescription.from_string("Sans 8"))
    width, height = layout.get_pixel_size()
    return (width // 26 + 1) // 2, height


def to_pixels(dlu, unit, per):
    return (dlu * unit + per // 2) // per


class KeyDialog(GuiTest):

    def test_layout_as_the_template_draws_it(self):
        mail = self.write("mail.txt", "Here is my key.\n" + KEY_BLOCK)
        run = self.kwhost(["keys", mail])
        dialog = run.window(KEY_DIALOG)
        self.assertEqual(dialog.getRole(), pyatspi.ROLE_DIALOG)
        edit = find(dialog, pyatspi.ROLE_TEXT)
        self.assertIn("-----BEGIN PGP PUBLIC KEY BLOCK-----", text_of(edit))
        buttons = find_all(dialog, pyatspi.ROLE_PUSH_BUTTON)
        self.assertEqual([b.name for b in buttons], ["Check for Key", "Add Key to Ring", "Close"])
        boxes = [extents(b) for b in buttons]
        edit_box = extents(edit.parent)  # the edit with its frame and scroll bar
        self.assertEqual(len({box[1] for box in boxes}), 1, "one row")
        self.assertEqual(len({box[2] for box in boxes}), 1, "each as wide as the others")
        self.assertGreater(boxes[0][1], edit_box[1] + edit_box[3], "under the edit box")
        self.assertEqual(sorted(boxes), boxes, "in template order")
        self.assertIn(pyatspi.STATE_FOCUSED, states(edit))
        self.assertNotIn(pyatspi.STATE_ENABLED, states(buttons[0]), "no user ID typed yet")
        self.assertIn(pyatspi.STATE_ENABLED, states(buttons[1]), "a key block is there")

        # Every control at its template place and size, to a pixel.
        x_unit, y_unit = base_units()
        origin = extents(dialog)
        template = [(edit.parent, (4, 8, 312, 96))] + list(zip(buttons, [(20, 112, 64, 14), (108, 112, 64, 14),
                                                                          (248, 112, 64, 14)]))
        for node, (x, y, cx, cy) in template:
            box = extents(node)
            self.assertEqual((box[0] - origin[0], box[1] - origin[1], box[2], box[3]),
                             (to_pixels(x, x_unit, 4), to_pixels(y, y_unit, 8), to_pixels(cx, x_unit, 4),
                              to_pixels(cy, y_unit, 8)), node.name)
        self.assertEqual(origin[2:], (to_pixels(319, x_unit, 4), to_pixels(134, y_unit, 8)))
        # CentreWindow measured the real window on the real screen (1024 x
        # 768, with-display's).
        self.assertEqual(origin[:2], ((1024 - origin[2]) // 2, (768 - origin[3]) // 2))
        run.assert_waits_idle()

        press("Escape")
        self.assertEqual(run.finish(), 0, run.err)

    def test_add_key_runs_pgp_and_the_report_shows_its_answer(self):
        mail = self.write("mail.txt", "Here is my key.\n" + KEY_BLOCK)
        run = self.kwhost(["keys", mail], ["FAKEPGP_STDOUT=1 key added\\n"])
        dialog = run.window(KEY_DIALOG)
        click(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Add Key to Ring"))
        report = run.window(REPORT)
        self.assertIn("1 key added", text_of(find(report, pyatspi.ROLE_TEXT)))
        self.assertIn("-ka", self.pgp_runs())
        press("Return")  # OK, the default button
        run.gone(REPORT)
        press("Escape")
        self.assertEqual(run.finish(), 0, run.err)

    def test_check_for_key_with_a_typed_user_id_by_its_mnemonic(self):
        mail = self.write("mail.txt", "")
        run = self.kwhost(["keys", mail], ["FAKEPGP_STDOUT=pub carol\\n"])
        dialog = run.window(KEY_DIALOG)
        edit = find(dialog, pyatspi.ROLE_TEXT)
        check = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Check for Key")
        type_text("Carol Jürgen")
        wait_for("the typed user ID", lambda: text_of(edit) == "Carol Jürgen")
        wait_for("Check for Key enabled", lambda: pyatspi.STATE_ENABLED in states(check))
        press("c", alt=True)
        report = run.window(REPORT)
        self.assertIn("pub carol", text_of(find(report, pyatspi.ROLE_TEXT)))
        self.assertIn("Carol Jürgen", self.pgp_runs())
        press("Escape")
        run.gone(REPORT)
        press("Escape")
        self.assertEqual(run.finish(), 0, run.err)

    def test_tab_moves_the_focus_in_tab_order(self):
        mail = self.write("mail.txt", "Here is my key.\n" + KEY_BLOCK)
        run = self.kwhost(["keys", mail])
        dialog = run.window(KEY_DIALOG)
        edit = find(dialog, pyatspi.ROLE_TEXT)
        add = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Add Key to Ring")
        close = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Close")
        focused = lambda node: pyatspi.STATE_FOCUSED in states(node)  # noqa: E731
        wait_for("the edit box focused first", lambda: focused(edit))
        # The edit box takes Tab as a key of its own only with Ctrl; the
        # dialog moves on, past the disabled "Check for Key".
        press("Tab")
        wait_for("Add Key to Ring focused", lambda: focused(add))
        press("Tab")
        wait_for("Close focused", lambda: focused(close))
        press("ISO_Left_Tab")
        wait_for("back to Add Key to Ring", lambda: focused(add))
        press("Return")  # Enter on a focused button presses it
        run.window(REPORT)
        press("Return")
        run.gone(REPORT)
        press("Escape")
        self.assertEqual(run.finish(), 0, run.err)


class Report(GuiTest):

    def failed_encryption(self, pgp_says):
        """An encryption that PGP fails with these messages, and its report."""
        letter = self.write("letter.txt", "hello\n")
        self.out = os.path.join(self.work, "letter.asc")
        run = self.kwhost(["encrypt", letter, self.out, "--to", "bob"],
                          ["FAKEPGP_STDERR=" + pgp_says, "FAKEPGP_EXIT=1"])
        return run, run.window(REPORT)

    def test_failed_encryption_shows_the_message_and_pgps_text(self):
        run, report = self.failed_encryption("bob <b>&amp;</b>: no public key\\n")
        labels = [node.name for node in find_all(report, pyatspi.ROLE_LABEL)]
        self.assertIn("Encryption failed!  (Empty file will be sent.)", labels)
        edit = find(report, pyatspi.ROLE_TEXT)
        labels_of_edit = [target.name for relation in edit.getRelationSet()
                          if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                          for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        self.assertEqual(labels_of_edit, ["Encryption failed!  (Empty file will be sent.)"])
        # Text, never markup.
        self.assertIn("bob <b>&amp;</b>: no public key", text_of(edit))
        ok = find(report, pyatspi.ROLE_PUSH_BUTTON, "OK")
        self.assertIn(pyatspi.STATE_ENABLED, states(ok))
        run.assert_waits_idle()
        press("Return")
        self.assertEqual(run.finish(), 1, run.err)
        self.assertFalse(os.path.exists(self.out) and os.path.getsize(self.out) > 0)

    def test_utf8_shows_as_characters(self):
        run, report = self.failed_encryption("J\\xC3\\xBCrgen: no public key\\n")
        self.assertIn("Jürgen: no public key", text_of(find(report, pyatspi.ROLE_TEXT)))
        press("Escape")
        self.assertEqual(run.finish(), 1, run.err)


class MessageBoxes(GuiTest):

    def assert_box(self, run, text, icon):
        box = run.window(BOX)
        self.assertEqual(box.getRole(), pyatspi.ROLE_ALERT)
        self.assertIn(text, [node.name for node in find_all(box, pyatspi.ROLE_LABEL)])
        self.assertEqual([node.name for node in find_all(box, pyatspi.ROLE_ICON)], [icon])
        self.assertEqual([node.name for node in find_all(box, pyatspi.ROLE_PUSH_BUTTON)], ["OK"])
        press("Return")
        run.gone(BOX)

    def test_a_path_shows_escaped_never_as_markup(self):
        # The library passes the path into its box as it is: the byte that is
        # no UTF-8 and the control character show escaped, the tag as text.
        name = os.path.join(self.work, "<b>J\u00fc").encode() + b"\xff\x1b[2J"
        run = self.kwhost(["destroy", os.fsdecode(name)])
        box = run.window(BOX)
        texts = [node.name for node in find_all(box, pyatspi.ROLE_LABEL)]
        self.assertTrue(any(text.startswith(self.work + "/<b>Jü\\xFF\\x1B[2J:") for text in texts), texts)
        press("Return")
        self.assertEqual(run.finish(), 1, run.err)

    def test_exclamation(self):
        letter = self.write("letter.txt", "hello\n")
        run = self.kwhost(["encrypt", letter, letter, "--to", "bob"])
        self.assert_box(run, "The output file is the input file!", "Exclamation")
        self.assertEqual(run.finish(), 1, run.err)

    def test_stop(self):
        letter = self.write("letter.txt", "hello\n")
        out = os.path.join(self.work, "letter.asc")
        # The library refuses to load: its box has no owner window.
        run = self.kwhost(["encrypt", letter, out, "--to", "bob"], ["TEMP=" + os.path.join(self.root, "none")])
        self.assert_box(run, "TEMP environment variable not set properly!", "Stop")
        self.assertEqual(run.finish(), 2, run.err)


if __name__ == "__main__":
    unittest.main()
