"""Checks a capture of the setup's sounds: CAPTURE is a sequence of sounds, each
played whole (or, after --loop, repeated from its start and cut off anywhere),
each followed by silence only until the next begins.
Usage: check_capture.py CAPTURE [--loop] SOUND.raw [[--loop] SOUND.raw ...]"""
import sys

SEARCH = 4096  # bytes of a sound's start that find it in the capture


def main(argv):
    capture = open(argv[1], "rb").read()
    sounds, loop = [], False
    for arg in argv[2:]:
        if arg == "--loop":
            loop = True
            continue
        sounds.append((arg, open(arg, "rb").read(), loop))
        loop = False
    at, after_loop = 0, False
    starts = []
    for name, pcm, loop in sounds:
        start = capture.find(pcm[:SEARCH], at)
        if start < 0:
            return fail(f"{name} not found after byte {at}")
        if not after_loop and capture[at:start].strip(b"\0"):
            return fail(f"sound before {name} at byte {at}")
        starts.append(start)
        at, after_loop = start + (SEARCH if loop else len(pcm)), loop
    starts.append(len(capture))
    for (name, pcm, loop), start, end in zip(sounds, starts, starts[1:]):
        played = capture[start:end]
        if loop:
            played = played.rstrip(b"\0")
            whole = pcm * (len(played) // len(pcm) + 1)
            if played != whole[:len(played)]:
                return fail(f"{name} does not repeat without a gap")
        elif played[:len(pcm)] != pcm or played[len(pcm):].strip(b"\0"):
            return fail(f"{name} is not played whole and alone")
    return 0


def fail(text):
    print("capture: " + text)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
