"""Checks a capture of the setup's sounds, taken through ALSA's file plugin with
format "wav": every opening of the device starts with a WAV header, so the capture
is the list of sounds the device was opened for, in order. Each SOUND.raw names
the next of them, which must be 16-bit stereo at 44100 Hz and hold:
  SOUND.raw             the sound whole, then silence only
  --loop SOUND.raw      the sound repeated from its start without a gap, its second
                        pass present, cut off anywhere, then silence only
  --cut SOUND.raw       the sound from its start, cut off anywhere (a later cue
                        replaced it), then silence only
  --optional SOUND.raw  the sound whole, if it is the next one; else nothing
No sound may follow the last one named.
Usage: check_capture.py CAPTURE [OPTION] SOUND.raw ..."""
import struct
import sys

HEADER = 44
FORMAT = (44100, 2, 16)


def sounds_of(capture):
    """(rate, channels, bits, data) per opening of the device that got any data."""
    def header_at(at):
        return (capture[at:at + 4] == b"RIFF" and capture[at + 8:at + 16] == b"WAVEfmt "
                and capture[at + 36:at + 40] == b"data")
    found, at = [], 0
    while at + HEADER <= len(capture) and header_at(at):
        channels, rate = struct.unpack_from("<HI", capture, at + 22)
        bits, = struct.unpack_from("<H", capture, at + 34)
        end = at + HEADER
        while end < len(capture) and not header_at(end):
            end += 2
        if end > at + HEADER:
            found.append((rate, channels, bits, capture[at + HEADER:end]))
        at = end
    if at < len(capture):
        found.append((0, 0, 0, b"no header: " + capture[at:at + 8]))
    return found


def holds(kind, pcm, data):
    """Whether one opening's data is the sound as `kind` says."""
    if kind in ("whole", "optional"):
        return data[:len(pcm)] == pcm and not data[len(pcm):].strip(b"\0")
    sound = data.rstrip(b"\0")
    if kind == "cut":
        return len(sound) > 0 and pcm.startswith(sound)
    whole = pcm * (len(sound) // len(pcm) + 1)
    return len(sound) > len(pcm) and sound == whole[:len(sound)]


def main(argv):
    played = sounds_of(open(argv[1], "rb").read())
    wanted, kind = [], "whole"
    for arg in argv[2:]:
        if arg.startswith("--"):
            kind = arg[2:]
            continue
        wanted.append((kind, arg, open(arg, "rb").read()))
        kind = "whole"
    at = 0
    for kind, name, pcm in wanted:
        if at >= len(played):
            if kind == "optional":
                continue
            return fail(f"{name}: no sound left (heard {len(played)})")
        rate, channels, bits, data = played[at]
        if (rate, channels, bits) != FORMAT:
            return fail(f"sound {at + 1} ({name}) at {rate} Hz, {channels} channels, {bits} bits")
        if holds(kind, pcm, data):
            at += 1
        elif kind != "optional":
            return fail(f"sound {at + 1} is not {name} ({kind}), {len(data)} bytes")
    if at < len(played):
        return fail(f"{len(played) - at} sounds after the last expected one")
    return 0


def fail(text):
    print("capture: " + text)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
