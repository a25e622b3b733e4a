#!/usr/bin/env python3
"""WAV files for the tests, written with Python's wave module and struct, independently of
the program's own reader and writer.

usage: WavWriters.py MODE SAMPLES.raw OUT.wav CHANNELS RATE [BITS [TAG]]
  wave       Python's wave module, BITS of integer PCM (8, 16, 24 or 32)
  ext20      extensible PCM, 24-bit containers with 20 valid bits
  float      IEEE float, BITS 32 or 64, a 16-byte format chunk and no "fact" chunk
  bw64       BW64 with a "ds64" chunk, 64-bit IEEE float, all ones in the 32-bit sizes
  plain      a 16-byte format chunk of TAG and BITS, for the formats the reader refuses
  extguid    extensible with a sub-format GUID that is neither PCM nor float
"""
import struct
import sys
import wave

TAIL = bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])


def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')


def fmt16(tag, channels, rate, bits):
    align = channels * bits // 8
    return struct.pack('<HHIIHH', tag, channels, rate, rate * align, align, bits)


def extensible(sub, channels, rate, bits, valid, guid_tail=TAIL):
    return (fmt16(0xFFFE, channels, rate, bits) +
            struct.pack('<HHI', 22, valid, 3 if channels == 2 else 4) +
            struct.pack('<H', sub) + guid_tail)


def riff(chunks):
    body = b'WAVE' + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def main():
    mode, raw, out, channels, rate = sys.argv[1:6]
    channels, rate = int(channels), int(rate)
    bits = int(sys.argv[6]) if len(sys.argv) > 6 else 16
    tag = int(sys.argv[7], 0) if len(sys.argv) > 7 else 1
    samples = open(raw, 'rb').read()
    if mode == 'wave':
        with wave.open(out, 'wb') as w:
            w.setnchannels(channels)
            w.setsampwidth(bits // 8)
            w.setframerate(rate)
            w.writeframes(samples)
        return
    if mode == 'ext20':
        data = riff([chunk(b'fmt ', extensible(1, channels, rate, 24, 20)),
                     chunk(b'data', samples)])
    elif mode == 'float':
        data = riff([chunk(b'fmt ', fmt16(3, channels, rate, bits)), chunk(b'data', samples)])
    elif mode == 'bw64':
        frames = len(samples) // (8 * channels)
        fmt = chunk(b'fmt ', fmt16(3, channels, rate, 64) + struct.pack('<H', 0))
        fact = chunk(b'fact', struct.pack('<I', frames))
        riff_size = 4 + 36 + len(fmt) + len(fact) + 8 + len(samples)
        ds64 = chunk(b'ds64', struct.pack('<QQQI', riff_size, len(samples), frames, 0))
        data = (b'BW64' + struct.pack('<I', 0xFFFFFFFF) + b'WAVE' + ds64 + fmt + fact +
                b'data' + struct.pack('<I', 0xFFFFFFFF) + samples)
    elif mode == 'plain':
        data = riff([chunk(b'fmt ', fmt16(tag, channels, rate, bits)), chunk(b'data', samples)])
    elif mode == 'extguid':
        odd = bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                     0x9B, 0x72])
        data = riff([chunk(b'fmt ', extensible(1, channels, rate, bits, bits, odd)),
                     chunk(b'data', samples)])
    else:
        sys.exit('unknown mode ' + mode)
    open(out, 'wb').write(data)


if __name__ == '__main__':
    main()
