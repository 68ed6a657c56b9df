#!/usr/bin/env python3
"""Real input for the desktop window, through the X server's test extension, as a keyboard and
a window manager would send it. Commands, one a line on standard input, each answered "ok" or
"error <why>" once the X server has taken it:
  focus <pid>   give keyboard focus to the top-level window of process <pid>
  type <text>   type lower-case letters, digits and spaces, one key at a time
  quit          Ctrl+Q
  close <pid>   ask that window to close, as a title bar's close button does (WM_DELETE_WINDOW)
Needs only libX11 and libXtst (no Python modules beyond the standard library)."""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
REVERT_TO_PARENT = 2

display = x11.XOpenDisplay(None)
if not display:
    print("error cannot open the display", flush=True)
    sys.exit(1)
root = x11.XDefaultRootWindow(display)
NET_WM_PID = x11.XInternAtom(display, b"_NET_WM_PID", 0)
WM_PROTOCOLS = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
WM_DELETE_WINDOW = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
CARDINAL = 6


def children(window):
    root_ret, parent_ret = Window(), Window()
    kids = ctypes.POINTER(Window)()
    n = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                          ctypes.byref(kids), ctypes.byref(n)):
        return []
    out = [kids[i] for i in range(n.value)]
    if kids:
        x11.XFree(kids)
    return out


def pid_of(window):
    kind, fmt = Atom(), ctypes.c_int()
    count, after = ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, NET_WM_PID, 0, 1, 0, CARDINAL, ctypes.byref(kind),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                              ctypes.byref(data)) != 0 or not data.value:
        return None
    pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
    x11.XFree(data)
    return pid


def window_of(pid):
    # No window manager: top-level windows are the root's children (GTK's own helper windows
    # carry the pid too, but only the application window has WM_PROTOCOLS; the largest wins).
    found = [w for w in children(root) if pid_of(w) == pid]
    return found[-1] if found else None


def key(keysym, down):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(keysym.encode()))
    if code == 0:
        raise ValueError("no key for " + keysym)
    xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)


def tap(keysym):
    key(keysym, True)
    key(keysym, False)
    x11.XSync(display, 0)


def run(line):
    cmd, _, arg = line.partition(" ")
    if cmd == "focus" or cmd == "close":
        window = window_of(int(arg))
        if window is None:
            raise ValueError("no window of process " + arg)
        if cmd == "focus":
            x11.XRaiseWindow(display, window)
            x11.XSetInputFocus(display, window, REVERT_TO_PARENT, 0)
        else:
            ev = XEvent()
            ev.xclient.type = CLIENT_MESSAGE
            ev.xclient.window = window
            ev.xclient.message_type = WM_PROTOCOLS
            ev.xclient.format = 32
            ev.xclient.data[0] = WM_DELETE_WINDOW
            ev.xclient.data[1] = 0
            x11.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(ev))
        x11.XSync(display, 0)
    elif cmd == "type":
        for ch in arg:
            tap("space" if ch == " " else ch)
            # About a fast typist's pace; the page sees separate keystrokes.
            time.sleep(0.02)
    elif cmd == "quit":
        key("Control_L", True)
        tap("q")
        key("Control_L", False)
        x11.XSync(display, 0)
    else:
        raise ValueError("unknown command " + cmd)


for line in sys.stdin:
    line = line.rstrip("\n")
    if not line:
        continue
    try:
        run(line)
        print("ok", flush=True)
    except Exception as e:  # reported to the test, which fails with it
        print("error " + str(e), flush=True)
