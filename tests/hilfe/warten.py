"""The one bounded wait of the Python tests, the same as `warten` in the
shell tests and Warten() in tests/hilfe/Warten.h: poll a condition until it
holds, and when it does not within its bound, say in German what was
awaited."""

import subprocess
import time


class Zeitueberschreitung(AssertionError):
    """A wait that timed out: a failure of the test, not an error."""


# What timed out so far in this process. A wait for the same thing fails at
# once: a window that never came costs its bound once, not once for every
# step that would look at it.
_ausgeblieben = set()


def warten(sekunden, was, bedingung):
    """Polls bedingung() every 50 ms until it returns something true, and
    returns that; raises Zeitueberschreitung once `sekunden` have passed."""
    if was in _ausgeblieben:
        raise Zeitueberschreitung(f"Zeitüberschreitung (schon zuvor ausgeblieben): {was}")
    ende = time.monotonic() + sekunden
    while True:
        wert = bedingung()
        if wert:
            return wert
        if time.monotonic() > ende:
            break
        time.sleep(0.05)
    _ausgeblieben.add(was)
    raise Zeitueberschreitung(f"Zeitüberschreitung nach {sekunden} s: {was}")


def beenden(prozess, sekunden=20):
    """Ends a program the test started: TERM, and KILL if it has not ended
    within its bound."""
    prozess.terminate()
    try:
        prozess.wait(sekunden)
    except subprocess.TimeoutExpired:
        prozess.kill()
        prozess.wait()
