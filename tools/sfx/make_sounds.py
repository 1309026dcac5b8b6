#!/usr/bin/env python3
"""Writes the game's music loop and sound effects as 44.1 kHz, 16-bit mono WAV files.

Everything is synthesised here from sines, simple envelopes and seeded noise, so the output is the same on
every run. The music is rendered into a ring buffer exactly one loop long: the tails of the last notes wrap
around onto the start, which makes the loop seamless when the player repeats it sample by sample.

    python3 tools/sfx/make_sounds.py [--out content/sounds]
"""

import argparse
import math
import os
import random
import struct
import wave

RATE = 44100


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def envelope(t, length, attack, release):
    """Linear attack, flat hold, then a cosine release that ends at exactly `length` seconds."""
    if t < 0 or t >= length:
        return 0.0
    level = 1.0
    if attack > 0 and t < attack:
        level = t / attack
    tail = length - t
    if release > 0 and tail < release:
        level *= 0.5 - 0.5 * math.cos(math.pi * tail / release)
    return level


def add_note(buf, start, length, hz, gain, voice, ring=False, attack=0.01, release=0.05, decay=0.0):
    """Adds one note. `voice` is a list of (harmonic, weight); `decay` an exponential fall in 1/s."""
    first = int(round(start * RATE))
    count = int(round(length * RATE))
    n = len(buf)
    for i in range(count):
        t = i / RATE
        amp = gain * envelope(t, length, attack, release)
        if decay:
            amp *= math.exp(-decay * t)
        if amp == 0.0:
            continue
        s = 0.0
        for harmonic, weight in voice:
            s += weight * math.sin(2.0 * math.pi * hz * harmonic * t)
        j = first + i
        if ring:
            buf[j % n] += amp * s
        elif 0 <= j < n:
            buf[j] += amp * s


def add_glide(buf, start, length, hz_from, hz_to, gain, voice, attack=0.003, release=0.02, decay=0.0):
    """A note whose pitch slides exponentially from hz_from to hz_to over its length."""
    first = int(round(start * RATE))
    count = int(round(length * RATE))
    phase = 0.0
    for i in range(count):
        t = i / RATE
        hz = hz_from * (hz_to / hz_from) ** (t / length)
        phase += 2.0 * math.pi * hz / RATE
        amp = gain * envelope(t, length, attack, release)
        if decay:
            amp *= math.exp(-decay * t)
        s = 0.0
        for harmonic, weight in voice:
            s += weight * math.sin(phase * harmonic)
        j = first + i
        if 0 <= j < len(buf):
            buf[j] += amp * s


def add_noise(buf, start, length, gain, decay, seed, smooth=0.2):
    """Soft noise burst: seeded white noise through a one-pole low-pass."""
    rng = random.Random(seed)
    first = int(round(start * RATE))
    count = int(round(length * RATE))
    y = 0.0
    for i in range(count):
        t = i / RATE
        y += smooth * (rng.uniform(-1.0, 1.0) - y)
        j = first + i
        if 0 <= j < len(buf):
            buf[j] += gain * math.exp(-decay * t) * envelope(t, length, 0.001, 0.01) * y


def normalise(buf, peak):
    top = max(abs(s) for s in buf) or 1.0
    return [s * peak / top for s in buf]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for s in samples:
            v = max(-1.0, min(1.0, s))
            frames += struct.pack("<h", int(round(v * 32767)))
        w.writeframes(bytes(frames))


PAD = [(1, 1.0), (2, 0.18), (3, 0.05)]
BELL = [(1, 1.0), (2, 0.35), (4, 0.08)]
BASS = [(1, 1.0), (2, 0.25)]
SOFT = [(1, 1.0), (2, 0.12)]


def music_loop():
    """Four bars at 96 beats a minute (10 s): I - vi - IV - V in C major, pad, bass and a light arpeggio."""
    beat = 60.0 / 96.0
    bar = 4 * beat
    bars = 4
    buf = [0.0] * int(round(bars * bar * RATE))
    chords = [
        (48, [60, 64, 67]),  # C
        (45, [57, 60, 64]),  # Am
        (41, [57, 60, 65]),  # F
        (43, [59, 62, 67]),  # G
    ]
    # Arpeggio pattern in eighths over the chord tones (index into chord + octave shifts).
    pattern = [0, 1, 2, 1, 2, 3, 2, 1]
    for b, (root, tones) in enumerate(chords):
        t0 = b * bar
        for note in tones:
            # Pads overlap into the next bar; the ring buffer wraps the last one onto the first.
            add_note(buf, t0, bar + 0.6, midi_hz(note), 0.10, PAD, ring=True, attack=0.35, release=0.9)
        for k in (0, 2):
            add_note(buf, t0 + k * beat, 1.6 * beat, midi_hz(root), 0.30, BASS, ring=True,
                     attack=0.008, release=0.25, decay=1.6)
        add_note(buf, t0 + 3.5 * beat, 0.5 * beat, midi_hz(root + 7), 0.16, BASS, ring=True,
                 attack=0.008, release=0.12, decay=2.0)
        arp = tones + [tones[0] + 12]
        for k, idx in enumerate(pattern):
            note = arp[idx] + 12
            accent = 0.085 if k % 2 == 0 else 0.06
            add_note(buf, t0 + k * beat / 2, 0.9 * beat, midi_hz(note), accent, BELL, ring=True,
                     attack=0.004, release=0.3, decay=3.2)
    # A short melody phrase in the last two bars, so the loop has a shape.
    melody = [(8, 72, 1.0), (9, 74, 0.5), (9.5, 76, 0.5), (10, 79, 1.5), (12, 77, 0.5), (12.5, 76, 0.5),
              (13, 74, 1.0), (14, 71, 2.0)]
    for at, note, dur in melody:
        add_note(buf, at * beat, dur * beat + 0.3, midi_hz(note), 0.11, SOFT, ring=True, attack=0.02,
                 release=0.35, decay=0.9)
    return normalise(buf, 0.6)


def effect(seconds):
    return [0.0] * int(round(seconds * RATE))


def button_click():
    buf = effect(0.07)
    add_glide(buf, 0.0, 0.06, 1500, 900, 0.8, SOFT, attack=0.001, release=0.03, decay=40)
    add_noise(buf, 0.0, 0.012, 0.25, 200, seed=1, smooth=0.5)
    return normalise(buf, 0.55)


def level_win():
    buf = effect(1.5)
    notes = [(0.00, 72), (0.11, 76), (0.22, 79), (0.33, 84)]
    for at, note in notes:
        last = note == 84
        add_note(buf, at, 1.1 if last else 0.35, midi_hz(note), 0.5, BELL, attack=0.004,
                 release=0.5 if last else 0.15, decay=2.2 if last else 6.0)
    for note in (60, 64, 67):
        add_note(buf, 0.33, 1.15, midi_hz(note), 0.14, PAD, attack=0.05, release=0.6)
    return normalise(buf, 0.6)


def level_lost():
    buf = effect(1.5)
    notes = [(0.0, 67, 0.35), (0.3, 63, 0.35), (0.6, 60, 0.85)]
    for at, note, dur in notes:
        add_note(buf, at, dur, midi_hz(note), 0.5, SOFT, attack=0.01, release=0.3, decay=1.8)
    add_note(buf, 0.6, 0.9, midi_hz(48), 0.25, PAD, attack=0.05, release=0.5, decay=1.2)
    return normalise(buf, 0.5)


def grid_placeable():
    buf = effect(0.1)
    add_glide(buf, 0.0, 0.09, 700, 1050, 0.6, SOFT, attack=0.002, release=0.04, decay=18)
    return normalise(buf, 0.4)


def building_card_show():
    buf = effect(0.2)
    add_glide(buf, 0.0, 0.18, 420, 880, 0.5, SOFT, attack=0.01, release=0.08, decay=10)
    add_noise(buf, 0.0, 0.12, 0.12, 25, seed=2, smooth=0.08)
    return normalise(buf, 0.45)


def building_placed():
    buf = effect(0.35)
    add_glide(buf, 0.0, 0.32, 150, 55, 0.9, BASS, attack=0.002, release=0.12, decay=9)
    add_noise(buf, 0.0, 0.06, 0.35, 60, seed=3, smooth=0.05)
    return normalise(buf, 0.65)


SOUNDS = {
    "music_loop.wav": music_loop,
    "button_click.wav": button_click,
    "level_win.wav": level_win,
    "level_lost.wav": level_lost,
    "grid_placeable.wav": grid_placeable,
    "building_card_show.wav": building_card_show,
    "building_placed.wav": building_placed,
}


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "content", "sounds"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, make in SOUNDS.items():
        samples = make()
        write_wav(os.path.join(args.out, name), samples)
        print(f"{name}: {len(samples) / RATE:.3f} s")


if __name__ == "__main__":
    main()
