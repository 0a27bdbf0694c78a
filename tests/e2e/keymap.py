#!/usr/bin/env python3
"""The X keymap for the end-to-end scripts, through Xlib.

  keymap.py add STATE     puts the Russian lower-case letters on spare key
                          codes, two on each (the second with Shift), unless
                          a key has them already; the codes taken and their
                          symbols are written to STATE
  keymap.py restore STATE gives those codes their symbols back
  keymap.py keys TEXT     the xdotool key names that type TEXT on the keymap
                          as it is: a key code, with shift+ for the second
                          symbol; fails for a character no key has

xdotool type gives a character outside the keymap a spare key code for its
moment and takes it back right after; Wine reads the keymap anew on every
change and turns the key into a character only later, so under load the
letter is lost. Keys that stay where they are do not race.

Wine gives a key it does not know a virtual key code from a pool of about 30,
in the order of the key codes, and drops the characters of a key that got
none. So the letters go two to a key, on the lowest codes that are spare:
without a symbol, or with only a vendor key of a multimedia keyboard or an
input method key of a Japanese or Korean one. Capitals are not on the keys:
the query fields show capitals of what is typed anyway.
"""
import ctypes
import sys

RUSSIAN = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
# X's own names for the Russian letters, in the order above.
NAMES = ("a be ve ghe de ie io zhe ze i shorti ka el em en o pe er es te u ef ha tse che sha shcha "
         "hardsign yeru softsign e yu ya").split()

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def die(message):
    print("keymap.py: " + message, file=sys.stderr)
    sys.exit(1)


def keysym(name):
    sym = x11.XStringToKeysym(name.encode())
    if not sym:
        die("X knows no keysym " + name)
    return sym


def russian():
    """The keysym of each Russian letter."""
    return {c: keysym("Cyrillic_" + n) for c, n in zip(RUSSIAN, NAMES)}


def spare(syms):
    return all(s == 0 or s >> 8 == 0x1008FF or 0xFF21 <= s <= 0xFF3F for s in syms)


def char_keysym(c, letters):
    if c in letters:
        return letters[c]
    if 0x20 <= ord(c) < 0x7F or 0xA0 <= ord(c) <= 0xFF:
        return ord(c)  # Latin-1 keysyms are the characters' own codes
    die("no key gives %r (of the Russian letters only the lower case ones have keys)" % c)


class Keymap:
    def __init__(self):
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            die("cannot open the display")
        lo, hi = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(self.dpy, lo, hi)
        self.lo, self.hi = lo.value, hi.value
        self.read()

    def read(self):
        per = ctypes.c_int()
        syms = x11.XGetKeyboardMapping(self.dpy, self.lo, self.hi - self.lo + 1, ctypes.byref(per))
        self.per = per.value
        self.map = {code: [syms[(code - self.lo) * self.per + i] for i in range(self.per)]
                    for code in range(self.lo, self.hi + 1)}
        x11.XFree(syms)

    def find(self, sym):
        """(code, level) of the key with `sym` as its first or second symbol."""
        for level in (0, 1):
            for code, syms in self.map.items():
                if syms[level] == sym:
                    return code, level
        return None

    def set(self, code, syms):
        row = (ctypes.c_ulong * self.per)(*(list(syms) + [0] * self.per)[: self.per])
        x11.XChangeKeyboardMapping(self.dpy, code, self.per, row, 1)

    def close(self):
        x11.XSync(self.dpy, 0)
        x11.XCloseDisplay(self.dpy)


def add(state):
    km = Keymap()
    # Not the lowest code, which some clients ignore; the highest code without
    # a symbol stays free for xdotool, which takes one for a character
    # outside the keymap.
    free = [c for c in km.map if c > km.lo and spare(km.map[c])]
    empty = [c for c in free if not any(km.map[c])]
    if empty:
        free.remove(empty[-1])
    missing = [s for s in russian().values() if not km.find(s)]
    taken = []
    while missing:
        if not free:
            die("too few spare key codes")
        code = free.pop(0)
        pair, missing = missing[:2], missing[2:]
        taken.append("%d %s\n" % (code, " ".join(map(str, km.map[code]))))
        km.set(code, pair)
    km.close()
    with open(state, "a") as f:
        f.writelines(taken)
    # Read back: every letter has its key now.
    km = Keymap()
    missing = [c for c, s in russian().items() if not km.find(s)]
    km.close()
    if missing:
        die("the keymap did not take the letters " + "".join(missing))


def restore(state):
    try:
        rows = [[int(n) for n in line.split()] for line in open(state)]
    except FileNotFoundError:
        return
    km = Keymap()
    for code, *syms in reversed(rows):
        km.set(code, syms)
    km.close()


def keys(text):
    km = Keymap()
    letters = russian()
    out = []
    for c in text:
        where = km.find(char_keysym(c, letters))
        if not where:
            die("no key gives %r (keymap.py add first)" % c)
        code, level = where
        out.append(("shift+%d" if level else "%d") % code)
    km.close()
    print(" ".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("add", "restore", "keys"):
        die("usage: keymap.py add STATE | restore STATE | keys TEXT")
    {"add": add, "restore": restore, "keys": keys}[sys.argv[1]](sys.argv[2])
