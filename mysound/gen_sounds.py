#!/usr/bin/env python3
"""Writes the notification sounds (16-bit mono PCM) with the standard library only.

Run from anywhere: python3 mysound/gen_sounds.py.
"""
import math
import os
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050


def note(freq, seconds, volume=0.5, decay=7.0):
    """A soft bell: a sine with one overtone, quick attack and exponential fade."""
    samples = []
    count = int(RATE * seconds)
    attack = int(RATE * 0.005)
    for i in range(count):
        t = i / RATE
        env = math.exp(-decay * t) * (min(1.0, i / attack) if attack else 1.0)
        tail = min(1.0, (count - i) / (RATE * 0.01))
        value = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(2 * math.pi * 2 * freq * t)
        samples.append(volume * env * tail * value / 1.3)
    return samples


def mix(parts):
    """parts: list of (start seconds, samples)."""
    length = max(int(start * RATE) + len(s) for start, s in parts)
    out = [0.0] * length
    for start, s in parts:
        offset = int(start * RATE)
        for i, v in enumerate(s):
            out[offset + i] += v
    peak = max(1.0, max(abs(v) for v in out))
    return [v / peak for v in out]


def save(name, samples):
    with wave.open(os.path.join(HERE, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(v * 32000)) for v in samples))


SOUNDS = {
    # message: two rising notes
    "msg.wav": [(0.0, note(880.0, 0.35)), (0.12, note(1318.5, 0.45))],
    # one soft chime
    "msg1.wav": [(0.0, note(1046.5, 0.5, decay=6.0))],
    # three rising notes
    "msg2.wav": [(0.0, note(659.3, 0.3)), (0.1, note(830.6, 0.3)), (0.2, note(987.8, 0.45))],
    # two falling notes
    "msg3.wav": [(0.0, note(1174.7, 0.3)), (0.14, note(880.0, 0.45))],
}


def main():
    for name, parts in SOUNDS.items():
        save(name, mix(parts))


if __name__ == "__main__":
    main()
