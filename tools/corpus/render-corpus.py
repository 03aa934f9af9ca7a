#!/usr/bin/env python3
"""A corpus of renders that proves a change keeps the sound: every run's float output, saved state,
printed settings, messages and exit code, hashed into a manifest.

    tools/corpus/render-corpus.py render RENDERER OUTDIR     # writes OUTDIR/MANIFEST
    tools/corpus/render-corpus.py compare OUTDIR_A OUTDIR_B  # names every run that differs

Build the renderer before and after a change, render both, compare. Rendering is deterministic on
one machine (the automatic makeup and threshold run on the render's audio clock), but the vector
maths pick their instruction set at run time, so compare renders made on the same kind of CPU.
The inputs are made here, from fixed seeds; nothing is read from outside the repository.
"""

import hashlib
import math
import os
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


# ------------------------------------------------------------------------------------------------
# Inputs: 24-bit WAV files written with the standard library only.

def write_wav(path, rate, channels):
    frames = len(channels[0])
    data = bytearray()
    for i in range(frames):
        for ch in channels:
            v = max(-1.0, min(1.0, ch[i]))
            n = int(round(v * 8388607.0))
            data += struct.pack('<i', n)[:3]
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, len(channels), rate, rate * len(channels) * 3,
                                    len(channels) * 3, 24)
    header += b'data' + struct.pack('<I', len(data))
    path.write_bytes(header + bytes(data))


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7fffffff
        return self.state / 0x3fffffff - 1.0


def drum_loop(rate, seconds, stereo=True, seed=7):
    n = int(rate * seconds)
    left, right = [0.0] * n, [0.0] * n
    noise = Lcg(seed)
    beat = 60.0 / 97.3
    t = 0.0
    step = 0
    while t < seconds:
        start = int(t * rate)
        kind = step % 4
        for i in range(start, min(n, start + int(0.35 * rate))):
            x = (i - start) / rate
            if kind in (0, 2):   # kick: a falling sine
                v = 0.8 * math.sin(2 * math.pi * (50 + 90 * math.exp(-x * 30)) * x) * math.exp(-x * 9)
                pan = 0.5
            elif kind == 1:      # snare: noise and a tone
                v = (0.45 * noise.next() + 0.3 * math.sin(2 * math.pi * 190 * x)) * math.exp(-x * 16)
                pan = 0.35
            else:                # hat
                v = 0.25 * noise.next() * math.exp(-x * 60)
                pan = 0.8
            left[i] += v * (1 - pan) * 1.2
            right[i] += v * pan * 1.2
        # a quiet pad underneath, so the threshold has something to leave alone
        t += beat / 2
        step += 1
    for i in range(n):
        pad = 0.03 * math.sin(2 * math.pi * 220 * i / rate) + 0.02 * math.sin(2 * math.pi * 331 * i / rate)
        left[i] += pad
        right[i] += pad * 0.9
    return [left, right] if stereo else [[(a + b) * 0.5 for a, b in zip(left, right)]]


def bursts(rate, seconds):
    n = int(rate * seconds)
    out = [0.0] * n
    for k, start in enumerate(range(0, n, int(rate * 0.4))):
        f = 300 + 700 * k
        for i in range(start, min(n, start + int(rate * 0.3))):
            x = (i - start) / rate
            out[i] = 0.6 * math.sin(2 * math.pi * f * x) * math.exp(-x * 7)
    return [out, [v * 0.7 for v in out]]


def make_inputs(folder):
    folder.mkdir(parents=True, exist_ok=True)
    write_wav(folder / 'drums48.wav', 48000, drum_loop(48000, 3.0))
    write_wav(folder / 'drums44.wav', 44100, drum_loop(44100, 2.5, seed=11))
    write_wav(folder / 'drums96.wav', 96000, drum_loop(96000, 2.0, seed=13))
    write_wav(folder / 'mono48.wav', 48000, drum_loop(48000, 2.5, stereo=False, seed=17))
    write_wav(folder / 'bursts48.wav', 48000, bursts(48000, 2.0))
    write_wav(folder / 'long48.wav', 48000, drum_loop(48000, 12.0, seed=19))


# ------------------------------------------------------------------------------------------------
# The runs: (name, input, [options]).

MODES = ['Standard', 'F=ma Light', 'F=ma Medium', 'F=ma Heavy']
PRESETS = ['01 Default', '02 FAT KICK NRM', '03 TIGHT KICK ADV', '04 SUPER TIGHT KICK ADV', '05 FAT SNARE NRM',
           '06 TIGHT SNARE ADV', '07 SUPER TIGHT SNARE ADV', '08 DYNAMIC DRUMBUS ADV', '09 FAT BASS NRM',
           '10 TIGHT BASS ADV', '11 EXTREAM BASS ADV', '12 TIGHT GUITAR ADV', '13 DYNAMIC PIANO ADV',
           '14 MILD VOCAL NRM', '15 TIGHT VOCAL ADV', '16 FORCE for BUS and MASTER ADV']


def s(*pairs):
    out = []
    for p in pairs:
        out += ['--set', p]
    return out


def runs():
    r = []
    add = lambda name, inp, opts: r.append((name, inp, opts))

    add('defaults', 'drums48', [])
    for m, mode in enumerate(MODES):
        for os_ in ('Off', '4x', '8x'):
            for la in ('off', 'on'):
                add(f'mode{m}-os{os_}-la{la}', 'drums48',
                    s(f'physicsMode={mode}', f'oversampling={os_}', f'lookahead={la}', 'threshold=-30'))

    # Tempo sync at an odd tempo, with tilt and offsets.
    for mode in (0, 1):
        for tilt in (-40, 0, 40):
            add(f'sync-m{mode}-tilt{tilt}', 'drums48',
                ['--tempo', '97.3'] + s('bpmSync=on', f'bpmSyncMode={mode}', f'tilt={tilt}'))
    for mode in (0, 1):
        add(f'sync-m{mode}-offsets', 'drums48',
            ['--tempo', '97.3'] + s('bpmSync=on', f'bpmSyncMode={mode}', 'attack=20', 'hold=60', 'release=300'))
        add(f'sync-m{mode}-offsets-tilt', 'drums48',
            ['--tempo', '133.7'] + s('bpmSync=on', f'bpmSyncMode={mode}', 'attack=20', 'hold=60', 'release=300',
                                     'tilt=25'))
    add('free-tilt-40', 'drums48', s('tilt=40'))
    add('free-tilt-neg', 'drums48', s('attack=30', 'release=400', 'tilt=-60'))

    variants = {
        'mix0': ['mix=0'], 'mix35': ['mix=35'], 'mix100-range20': ['mix=100', 'range=20'],
        'safety50': ['safety=50'], 'safety100': ['safety=100', 'inputGain=12'],
        'damping50': ['damping=50'], 'damping500': ['damping=500', 'physicsMode=F=ma Heavy'],
        'stability60': ['stability=60'], 'stability100': ['stability=100', 'physicsMode=F=ma Light'],
        'hpf80': ['scHPF=80'], 'hpf250-4x': ['scHPF=250', 'oversampling=4x'], 'hpf120-la': ['scHPF=120', 'lookahead=on'],
        'hold30': ['hold=30'], 'hold120-bypassed': ['hold=120', 'holdBypass=on'], 'hold0.05-grid': ['hold=0.05'],
        'hold0.05-nogrid': ['hold=0.05', 'noteGrid=off'],
        'knee0': ['knee=0'], 'knee10': ['knee=10', 'threshold=-35'], 'ratio20': ['ratio=20'], 'ratio1': ['ratio=1'],
        'range0': ['range=0'], 'thr-60': ['threshold=-60'], 'thr0': ['threshold=0'],
        'gains': ['inputGain=-6', 'outputGain=4', 'makeupGain=3'], 'force3': ['forceMultiplier=3'],
        'force0.2': ['forceMultiplier=0.2', 'physicsMode=F=ma Medium'],
        'attack0.11': ['attack=0.11', 'release=10'], 'attack100': ['attack=100', 'release=5000'],
        'autogain': ['autoGain=on'], 'autogain-heavy': ['autoGain=on', 'physicsMode=F=ma Heavy', 'range=18'],
        'rangelink': ['rangeOutputLink=on', 'range=12'],
    }
    for name, settings in variants.items():
        add(f'var-{name}', 'drums48', s(*settings))
    add('autothreshold', 'long48', s('autoThreshold=on'))
    add('autothreshold-int', 'long48', s('autoThreshold=on', 'intAuto=on'))
    add('autogain-long', 'long48', s('autoGain=on', 'ratio=6'))

    # Block sizes.
    for block in (1, 64, 511, 4096):
        add(f'block{block}-defaults', 'drums48', ['--block', str(block)])
        add(f'block{block}-la-4x', 'drums48', ['--block', str(block)] + s('lookahead=on', 'oversampling=4x'))
        add(f'block{block}-heavy-8x', 'drums48', ['--block', str(block)] + s('physicsMode=F=ma Heavy', 'oversampling=8x', 'hold=30'))
        add(f'block{block}-sync', 'drums48', ['--block', str(block), '--tempo', '97.3'] + s('bpmSync=on', 'tilt=30'))

    # Channels and rates.
    for inp in ('mono48', 'drums44', 'drums96', 'bursts48'):
        add(f'{inp}-defaults', inp, [])
        add(f'{inp}-la-8x', inp, s('lookahead=on', 'oversampling=8x'))
        add(f'{inp}-heavy-hpf', inp, s('physicsMode=F=ma Heavy', 'scHPF=150', 'range=18'))
        add(f'{inp}-sync', inp, ['--tempo', '97.3'] + s('bpmSync=on', 'bpmSyncMode=1'))

    # Automation during the render.
    add('auto-bypass', 'drums48', ['--automate', 'bypass=0.5s:on,1.5s:off'])
    add('auto-bypass-la', 'drums48', ['--automate', 'bypass=0.7s:on,2s:off'] + s('lookahead=on'))
    add('auto-lookahead', 'drums48', ['--automate', 'lookahead=1s:on,2s:off'])
    add('auto-oversampling', 'drums48', ['--automate', 'oversampling=0.8s:4x,1.6s:8x,2.4s:Off'])
    add('auto-mode', 'drums48', ['--automate', 'physicsMode=0.5s:F=ma Heavy,1.5s:Standard,2.5s:F=ma Light'])
    add('auto-threshold', 'drums48', ['--automate', 'threshold=0:-10,3:-50'])
    add('auto-mix', 'drums48', ['--automate', 'mix=0:100,3:0'])
    add('auto-sync', 'drums48', ['--tempo', '97.3', '--automate', 'bpmSync=1s:on,2s:off'])
    add('auto-tilt', 'drums48', ['--tempo', '97.3', '--automate', 'tilt=0:-50,3:50'] + s('bpmSync=on'))
    add('auto-many', 'drums48', ['--automate', 'threshold=0:-20,3:-40', '--automate', 'range=0:6,3:18',
                                 '--automate', 'lookahead=1.2s:on'] + s('oversampling=4x'))

    # Factory presets, at the default tempo and at an odd one.
    for i, p in enumerate(PRESETS):
        add(f'preset{i + 1:02d}', 'drums48', ['--preset', p])
        add(f'preset{i + 1:02d}-97bpm', 'drums44', ['--preset', p, '--tempo', '97.3'])

    # Committed fuzz-corpus states and preset files.
    for f in sorted((REPO / 'tests/fuzz/corpus/state').glob('*')):
        add(f'state-{f.stem}', 'drums48', ['--state', str(f)])
    for f in sorted((REPO / 'tests/fuzz/corpus/preset').glob('*')):
        add(f'presetfile-{f.stem}', 'drums48', ['--preset-file', str(f)])
    add('presetfile-sync-tilt', 'drums48', ['--tempo', '97.3', '--preset-file', 'PRESETFILE:sync-tilt'])
    # The same two presets loaded by name from the user folder: a file and its name must sound alike.
    add('presetname-user', 'drums48', ['--preset', 'Fuzz Seed'])
    add('presetname-sync-tilt', 'drums48', ['--tempo', '97.3', '--preset', 'Corpus Sync Tilt'])
    return r


PICTURES = [
    ('png-defaults', []),
    ('png-sync', ['--tempo', '97.3'] + s('bpmSync=on', 'tilt=30')),
    ('png-preset08', ['--preset', '08 DYNAMIC DRUMBUS ADV']),
    ('png-heavy', s('physicsMode=F=ma Heavy', 'oversampling=8x', 'lookahead=on', 'range=20', 'threshold=-40', 'outputGain=-20')),
    ('png-autogain', s('autoGain=on', 'scHPF=120')),
]


# ------------------------------------------------------------------------------------------------

def sync_tilt_preset(folder):
    # A tempo-synced preset with tilt, saved as the plug-in saves one: its stored times differ
    # from what recomputing them would give.
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<SorvanelExpander presetName="Corpus Sync Tilt">\n'
            + ''.join(f'  <PARAM id="{k}" value="{v}"/>\n' for k, v in (
                ('bpmSync', 1), ('bpmSyncMode', 0), ('tilt', 40), ('attack', 22.37), ('hold', 77.32),
                ('release', 174.23), ('threshold', -30), ('ratio', 4)))
            + '</SorvanelExpander>\n')
    path = folder / 'sync-tilt.svpreset'
    path.write_text(text)
    return path


def run_one(renderer, out, name, options, env, log_lines):
    cmd = [renderer] + options
    p = subprocess.run(cmd, cwd=out, env=env, capture_output=True, text=True)
    # Messages name files by their full path; the folder differs between the two renders.
    text = (p.stdout + p.stderr).replace(str(out), 'OUT').replace(str(REPO), 'REPO')
    (out / f'{name}.txt').write_text(f'exit {p.returncode}\n{text}')
    log_lines.append(f'{name}: exit {p.returncode}')


def render(renderer, out):
    renderer = str(Path(renderer).resolve())
    out = Path(out).resolve()
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    inputs = out / 'inputs'
    make_inputs(inputs)
    special = {'PRESETFILE:sync-tilt': str(sync_tilt_preset(inputs))}
    home = out / 'home'
    user_presets = home / '.config/Audio/Presets/SORVANEL_PROJECT/SorvanelExpander/User'
    user_presets.mkdir(parents=True)
    shutil.copy(inputs / 'sync-tilt.svpreset', user_presets / 'Corpus Sync Tilt.svpreset')
    shutil.copy(REPO / 'tests/fuzz/corpus/preset/user.svpreset', user_presets / 'Fuzz Seed.svpreset')
    env = dict(os.environ, HOME=str(home))
    env.pop('XDG_CONFIG_HOME', None)

    log = []
    all_runs = runs()
    for name, inp, opts in all_runs:
        opts = [special.get(o, o) for o in opts]
        run_one(renderer, out, name, [f'inputs/{inp}.wav', '-o', f'{name}.wav', '--bits', '32f', '-q',
                                      '--save-state', f'{name}.state'] + opts, env, log)
        # --print-settings takes the same settings (and no block size).
        clean, skip = [], False
        for o in opts:
            if skip:
                skip = False
                continue
            if o in ('--block', '--automate'):
                skip = True
                continue
            clean.append(o)
        run_one(renderer, out, f'{name}.settings', clean + ['--print-settings'], env, log)
    for name, opts in PICTURES:
        run_one(renderer, out, name, ['inputs/drums48.wav', '-o', f'{name}.wav', '--bits', '32f', '-q',
                                      '--png', f'{name}.png'] + opts, env, log)

    shutil.rmtree(home)
    manifest = []
    for f in sorted(out.iterdir()):
        if f.is_file() and f.name != 'MANIFEST':
            manifest.append(f'{hashlib.sha256(f.read_bytes()).hexdigest()}  {f.name}')
    (out / 'MANIFEST').write_text('\n'.join(manifest) + '\n')
    print(f'{len(all_runs)} renders (each with its state and printed settings) and {len(PICTURES)} editor pictures '
          f'in {out}; {len(manifest)} files hashed')


def png_pixels(path):
    data = path.read_bytes()
    i, idat = 8, b''
    while i < len(data):
        n, kind = struct.unpack('>I', data[i:i + 4])[0], data[i + 4:i + 8]
        chunk = data[i + 8:i + 8 + n]
        i += 12 + n
        if kind == b'IHDR':
            width, height, _, colour = struct.unpack('>IIBB', chunk[:10])
        elif kind == b'IDAT':
            idat += chunk
    raw = zlib.decompress(idat)
    bpp = {2: 3, 6: 4}[colour]
    stride = width * bpp
    rows, previous, k = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[k], bytearray(raw[k + 1:k + 1 + stride])
        k += 1 + stride
        for x in range(stride):
            left = line[x - bpp] if x >= bpp else 0
            up, corner = previous[x], previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, bpp, rows


# The gain meter's fall follows the wall clock between the editor's refreshes: two snapshots made
# by the same build may differ inside it. Anything else that differs is a real difference.
GAIN_METER = (850, 80, 896, 462)


def picture_difference(a, b):
    width, bpp, rows_a = png_pixels(a)
    _, _, rows_b = png_pixels(b)
    if len(rows_a) != len(rows_b):
        return 'a different size'
    box = None
    for y, (ra, rb) in enumerate(zip(rows_a, rows_b)):
        if ra == rb:
            continue
        for x in range(width):
            if ra[x * bpp:(x + 1) * bpp] != rb[x * bpp:(x + 1) * bpp]:
                box = (min(x, box[0]), min(y, box[1]), max(x, box[2]), max(y, box[3])) if box else (x, y, x, y)
    if box is None:
        return None
    inside = GAIN_METER[0] <= box[0] and GAIN_METER[1] <= box[1] and box[2] <= GAIN_METER[2] and box[3] <= GAIN_METER[3]
    return 'only in the gain meter' if inside else f'pixels {box}'


def compare(a, b):
    def load(folder):
        return dict(line.split('  ', 1)[::-1] for line in (Path(folder) / 'MANIFEST').read_text().splitlines())
    ma, mb = load(a), load(b)
    differ = []
    for n in sorted(set(ma) | set(mb)):
        if ma.get(n) == mb.get(n):
            continue
        how = None
        if n.endswith('.png') and n in ma and n in mb:
            how = picture_difference(Path(a) / n, Path(b) / n)
            if how == 'only in the gain meter':
                print(f'same: {n} (differs only in the gain meter, which follows the wall clock)')
                continue
        differ.append(n)
        print(f'differs: {n}' + (f' ({how})' if how else ''))
    print(f'{len(ma)} files before, {len(mb)} after, {len(differ)} differ')
    return 1 if differ else 0


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == 'render':
        render(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == 'compare':
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    else:
        print(__doc__)
        sys.exit(2)
