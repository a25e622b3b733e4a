// The rules by which samples change width, encoding and channels, one frame at a time through
// the same dispatch that reads and playback use.
#include "audio/SampleConvert.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using K = TSampleKind;
using Bytes = std::vector<uint8_t>;

// Gives both sides of a conversion the same rate of 48000, so that only width, encoding and
// channels differ between them. F64 has no case of its own and takes the default branch, so a kind
// added later must get a case here or it would be tested as 64-bit float.
TWavFmt FormatOf(K Kind, uint16_t Channels) {
    switch (Kind) {
    case K::U8:
        return MakeWavFmt(Channels, 48000, 8);
    case K::S16:
        return MakeWavFmt(Channels, 48000, 16);
    case K::S24:
        return MakeWavFmt(Channels, 48000, 24);
    case K::S32:
        return MakeWavFmt(Channels, 48000, 32);
    case K::F32:
        return MakeWavFmt(Channels, 48000, 32, true);
    default:
        return MakeWavFmt(Channels, 48000, 64, true);
    }
}

// Values as the file stores them: 8-bit ones as their unsigned bytes.
Bytes Encode(K Kind, const std::vector<double>& Values) {
    // Values are on the scale of the kind itself: integers as whole steps, floats as they are, one
    // per channel in frame order.
    Bytes out;
    for (const double v : Values) {
        uint8_t b[8] = {};
        const auto i = static_cast<int64_t>(v);
        const unsigned width = SampleRules::BytesOf(Kind);
        if (Kind == K::F32) {
            // The value is rounded to the nearest float before it is stored, so 1.0000001 in the
            // table goes in as 1 + 2^-23, the first float above 1.
            const auto f = static_cast<float>(v);
            std::memcpy(b, &f, 4);
        } else if (Kind == K::F64) {
            std::memcpy(b, &v, 8);
        } else {
            // The low byte goes first, and the cast to unsigned keeps the two's complement bits of
            // negative values: -256 as S24 is stored as 00 FF FF.
            for (unsigned k = 0; k < width; ++k)
                b[k] = static_cast<uint8_t>(static_cast<uint64_t>(i) >> (8 * k));
        }
        out.insert(out.end(), b, b + width);
    }
    return out;
}

// Undoes Encode for integers and 32-bit floats. F64 has no branch here, so its bits would come
// back as an integer; use it only for the kinds the table converts to. A double holds every
// integer of up to 32 bits exactly, so results can be compared with ==.
std::vector<double> Decode(K Kind, const Bytes& Data) {
    std::vector<double> out;
    const unsigned width = SampleRules::BytesOf(Kind);
    // The condition drops an incomplete sample at the end instead of reading past the data.
    for (size_t at = 0; at + width <= Data.size(); at += width) {
        if (Kind == K::F32) {
            float f;
            std::memcpy(&f, &Data[at], 4);
            out.push_back(f);
            continue;
        }
        uint64_t u = 0;
        for (unsigned k = 0; k < width; ++k)
            u |= uint64_t{Data[at + k]} << (8 * k);
        // Sign-extended, except the unsigned 8-bit bytes.
        const unsigned shift = 64 - 8 * width;
        // Moving the sample's top bit up to bit 63 and shifting back as a signed number copies the
        // sign downwards. For S24 bytes FF FF FF, u is 0xFFFFFF and the shift is 40, which gives
        // -1; the U8 byte 80 stays 128.
        out.push_back(Kind == K::U8
                          ? static_cast<double>(u)
                          : static_cast<double>(static_cast<int64_t>(u << shift) >> shift));
    }
    return out;
}

// Used only as an input: NaN never equals itself, so a row that expected it could not pass. The
// rows that feed it in expect 0, or 128 for U8.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// Unlike NaN, infinity equals itself and can stand among the expected values too.
const double Inf = std::numeric_limits<double>::infinity();

// In and Out hold one value per channel, each on the scale of its own kind, so U8 runs from 0 to
// 255 with silence at 128.
struct TCase {
    const char* What;
    K From;
    uint16_t FromChannels;
    std::vector<double> In; // one frame
    K To;
    uint16_t ToChannels;
    std::vector<double> Out;
};

// Rows sit where a plausible other rule would give another result. For 24 to 16 bits, -257 / 256
// truncates to -1 where an arithmetic shift right would give -2. Stereo bytes 0 and 255 average to
// 127; taken as signed values, -128 and 127, they would average to 0 and come out as 128.
TEST(SampleConvert, TableOfRulesAtTheEdges) {
    // One step of a 16-bit and of a 24-bit sample on the float scale. Both are powers of two, so
    // products such as 32767 * s16 are exact and a float can hold them.
    const double s16 = 1.0 / 32768, s24 = 1.0 / 8388608;
    // Mixing down loses nothing before the final step: stereo 16-bit 1 and 0 sum to 1, which over
    // 65536 is half a 16-bit step as a float. In stereo 24 to mono 16, -256 and -256 sum to -512,
    // and dividing by 512 gives -1. Opposite infinities sum to NaN and so end as 0. The double
    // just under half a step becomes exactly half a step once it is a float, and that tie rounds
    // up to 1.
    const TCase cases[] = {
        // Integer widening shifts left; 8-bit samples lose their 128 first.
        {"16 to 24, full scale down", K::S16, 1, {-32768}, K::S24, 1, {-8388608}},
        {"16 to 24, full scale up", K::S16, 1, {32767}, K::S24, 1, {8388352}},
        {"16 to 24, smallest step", K::S16, 1, {-1}, K::S24, 1, {-256}},
        {"8 to 24, bottom", K::U8, 1, {0}, K::S24, 1, {-8388608}},
        {"8 to 24, top", K::U8, 1, {255}, K::S24, 1, {8323072}},
        {"8 to 32, bottom", K::U8, 1, {0}, K::S32, 1, {-2147483648.0}},
        {"16 to 32", K::S16, 1, {-1}, K::S32, 1, {-65536}},
        // Narrowing truncates toward zero, as 16 to 8 bits always has.
        {"16 to 8, -1", K::S16, 1, {-1}, K::U8, 1, {128}},
        {"16 to 8, -256", K::S16, 1, {-256}, K::U8, 1, {127}},
        {"24 to 16, -1", K::S24, 1, {-1}, K::S16, 1, {0}},
        {"24 to 16, -257", K::S24, 1, {-257}, K::S16, 1, {-1}},
        {"24 to 16, 255", K::S24, 1, {255}, K::S16, 1, {0}},
        {"24 to 16, full scale up", K::S24, 1, {8388607}, K::S16, 1, {32767}},
        {"24 to 16, full scale down", K::S24, 1, {-8388608}, K::S16, 1, {-32768}},
        {"24 to 8, -65536", K::S24, 1, {-65536}, K::U8, 1, {127}},
        {"24 to 8, -65535", K::S24, 1, {-65535}, K::U8, 1, {128}},
        {"24 to 8, full scale", K::S24, 1, {8388607}, K::U8, 1, {255}},
        {"32 to 24, -255", K::S32, 1, {-255}, K::S24, 1, {0}},
        {"32 to 24, -256", K::S32, 1, {-256}, K::S24, 1, {-1}},
        {"32 to 24, full scale up", K::S32, 1, {2147483647}, K::S24, 1, {8388607}},
        {"32 to 16, full scale down", K::S32, 1, {-2147483648.0}, K::S16, 1, {-32768}},
        // Integer to float: x / 2^(n-1).
        {"16 to float, bottom", K::S16, 1, {-32768}, K::F32, 1, {-1.0}},
        {"16 to float, top", K::S16, 1, {32767}, K::F32, 1, {32767 * s16}},
        {"16 to float, smallest step", K::S16, 1, {1}, K::F32, 1, {s16}},
        {"8 to float", K::U8, 1, {0}, K::F32, 1, {-1.0}},
        {"8 to float, silence", K::U8, 1, {128}, K::F32, 1, {0.0}},
        {"24 to float, smallest step", K::S24, 1, {-1}, K::F32, 1, {-s24}},
        {"32 to float, top rounds to 1", K::S32, 1, {2147483647}, K::F32, 1, {1.0}},
        // Float to integer: rounded to nearest, ties away from zero, clipped; NaN reads as 0.
        {"float to 16, +1.0 clips", K::F32, 1, {1.0}, K::S16, 1, {32767}},
        {"float to 16, -1.0", K::F32, 1, {-1.0}, K::S16, 1, {-32768}},
        {"float to 16, just above 1", K::F32, 1, {1.0000001}, K::S16, 1, {32767}},
        {"float to 16, -1.5", K::F32, 1, {-1.5}, K::S16, 1, {-32768}},
        {"float to 16, half a step up", K::F32, 1, {0.5 * s16}, K::S16, 1, {1}},
        {"float to 16, half a step down", K::F32, 1, {-0.5 * s16}, K::S16, 1, {-1}},
        {"float to 16, under half a step", K::F32, 1, {0.49 * s16}, K::S16, 1, {0}},
        {"float to 16, a tie below the top", K::F32, 1, {32766.5 * s16}, K::S16, 1, {32767}},
        {"float to 16, NaN", K::F32, 1, {NaN}, K::S16, 1, {0}},
        {"float to 8, +1.0", K::F32, 1, {1.0}, K::U8, 1, {255}},
        {"float to 8, -1.0", K::F32, 1, {-1.0}, K::U8, 1, {0}},
        {"float to 8, half a step down", K::F32, 1, {-0.5 / 128}, K::U8, 1, {127}},
        {"float to 8, NaN", K::F32, 1, {NaN}, K::U8, 1, {128}},
        {"float to 24, +1.0", K::F32, 1, {1.0}, K::S24, 1, {8388607}},
        {"float to 24, smallest step", K::F32, 1, {s24}, K::S24, 1, {1}},
        {"float to 24, infinity", K::F32, 1, {Inf}, K::S24, 1, {8388607}},
        {"float to 24, -infinity", K::F32, 1, {-Inf}, K::S24, 1, {-8388608}},
        {"float to 32, +1.0", K::F32, 1, {1.0}, K::S32, 1, {2147483647}},
        {"float to 32, -1.0", K::F32, 1, {-1.0}, K::S32, 1, {-2147483648.0}},
        {"float to 32, 0.5", K::F32, 1, {0.5}, K::S32, 1, {1073741824}},
        // Float to float keeps values beyond full scale.
        {"float to float, 1.5", K::F32, 1, {1.5}, K::F32, 1, {1.5}},
        {"float to float, NaN", K::F32, 1, {NaN}, K::F32, 1, {0.0}},
        // 64-bit float is read as 32-bit float first.
        {"double to float", K::F64, 1, {0.1}, K::F32, 1, {static_cast<float>(0.1)}},
        {"double to float, beyond float's range", K::F64, 1, {1e300}, K::F32, 1, {Inf}},
        {"double to float, NaN", K::F64, 1, {NaN}, K::F32, 1, {0.0}},
        {"double to 16, rounded as a float first",
         K::F64,
         1,
         {(0.5 - std::ldexp(1.0, -40)) * s16},
         K::S16,
         1,
         {1}},
        // Channels: mono is the mean at the same width, the sum one bit wider brought to
        // the target by the rules above; mono to stereo writes the sample twice.
        {"stereo 24 to mono 24, toward zero", K::S24, 2, {-1, 0}, K::S24, 1, {0}},
        {"stereo 24 to mono 24, full scale", K::S24, 2, {8388607, 8388607}, K::S24, 1, {8388607}},
        {"stereo 24 to mono 16", K::S24, 2, {-256, -256}, K::S16, 1, {-1}},
        {"stereo 8 to mono 8, bytes' mean", K::U8, 2, {0, 255}, K::U8, 1, {127}},
        {"stereo 16 to mono float", K::S16, 2, {1, 0}, K::F32, 1, {0.5 * s16}},
        {"stereo 32 to mono 32", K::S32, 2, {-2147483648.0, -1}, K::S32, 1, {-1073741824}},
        {"stereo float to mono 16", K::F32, 2, {1.0, -1.0}, K::S16, 1, {0}},
        {"stereo float to mono float, beyond 1", K::F32, 2, {2.0, 1.0}, K::F32, 1, {1.5}},
        {"stereo float to mono 24, infinities", K::F32, 2, {Inf, -Inf}, K::S24, 1, {0}},
        {"mono float to stereo 24", K::F32, 1, {0.5}, K::S24, 2, {4194304, 4194304}},
        {"stereo double to stereo float", K::F64, 2, {0.25, -2.0}, K::F32, 2, {0.25, -2.0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TWavFmt from = FormatOf(c.From, c.FromChannels), to = FormatOf(c.To, c.ToChannels);
        const Bytes in = Encode(c.From, c.In);
        // The extra byte is a guard: it must still be 0xEE after one frame has been converted.
        Bytes out(to.nBlockAlign() + 1, 0xEE);
        ConvertSamples(from, to, in.data(), out.data(), 1);
        EXPECT_EQ(out.back(), 0xEE) << "wrote past its frame";
        // The guard has to go before decoding, since for a U8 target it would be read as one more
        // sample.
        out.pop_back();
        EXPECT_EQ(Decode(c.To, out), c.Out);
    }
}

// One float sample by the one-sample rule, as frames at other rates take it.
void OneFloat(K To, const uint8_t* From, uint8_t* Into) {
    using SampleRules::Codec, SampleRules::One;
    // The kinds are template arguments, while To is known only at run time, so the lines below
    // choose among the three integer targets. Any other kind would leave Into unwritten.
    const float x = Codec<K::F32>::Get(From);
    if (To == K::U8) Codec<K::U8>::Put(Into, One<K::F32, K::U8>(x));
    if (To == K::S16) Codec<K::S16>::Put(Into, One<K::F32, K::S16>(x));
    if (To == K::S24) Codec<K::S24>::Put(Into, One<K::F32, K::S24>(x));
}

// Floats read into integers at their own rate take vector code, one version per vector width;
// each gives every sample as the one-sample rule does: NaN of any sign and payload, infinities,
// denormals, -0, values at and just beyond full scale and ties, across the vector code's tails
// and pieces and at odd addresses.
TEST(SampleConvert, FloatSpansIntoIntegersTakeTheRuleOfOneSample) {
    // Kept as bit patterns, not floats, so that the payload and quiet bit of a NaN reach the input
    // unchanged. The special values come first because the short runs read only the front of the
    // list: 7 mono frames cover the five NaNs and both infinities.
    std::vector<uint32_t> bits = {
        0x7FC00000, 0xFFC00000, 0x7F800001, 0xFFBFFFFF, 0x7FFFFFFF, // NaNs, quiet and signalling
        0x7F800000, 0xFF800000, 0x00000001, 0x807FFFFF, 0x00800000, // infinities, denormals
        0x80000000, 0x00000000, 0x3F800000, 0xBF800000, 0x3F7FFFFF, // -0, 0, ±1, below 1
        0xBF7FFFFF, 0x3F800001, 0xBF800001, 0x7F7FFFFF, 0xFF7FFFFF, // beyond 1, largest
    };
    for (const double tie : {0.5, 1.5, 127.5, 32766.5, 8388606.5}) // halves of each width
        for (const double scale : {128.0, 32768.0, 8388608.0})
            for (const double sign : {1.0, -1.0}) {
                // Each tie survives the cast exactly: even 8388606.5 is 16777213 halves, which
                // fits the 24 bits of a float. Ties divided by a smaller scale than their own,
                // such as 8388606.5 / 128, land far beyond full scale and test clipping.
                const auto f = static_cast<float>(sign * tie / scale);
                uint32_t u;
                std::memcpy(&u, &f, 4);
                // Adding or taking 1 from the bits gives the neighbouring floats, one further from
                // zero and one nearer. For 0.5 / 32768 into S16, u and u + 1 round to 1 but u - 1
                // must give 0; code that adds a half in float and truncates would get 1 there.
                bits.insert(bits.end(), {u, u - 1, u + 1});
            }
    // The fixed seed lets a failing sample turn up again on the next run.
    std::mt19937 random(7);
    // About two draws in three are masked to a magnitude below 2, so that many fall within or just
    // beyond full scale; the rest are arbitrary bit patterns. The 700 samples must cover the
    // longest run, 331 stereo frames or 662 samples.
    while (bits.size() < 700)
        bits.push_back(random() % 3 ? (random() & 0x3FFFFFFF) | (random() & 0x80000000)
                                    : static_cast<uint32_t>(random()));
    // The 8 spare bytes leave room to start the data at an offset of up to 3.
    Bytes in(bits.size() * 4 + 8);
    const unsigned widths[] = {128, 256, 512};
    for (const unsigned width : widths) {
        SampleRules::LimitVectorWidth(width);
        // 256 samples fill whole vectors of 4, 8 or 16 floats, while 331 leave 3, 3 and 11 over. A
        // run of 1 is shorter than any of these vectors, and 7 is shorter than the two wider ones.
        for (const K to : {K::U8, K::S16, K::S24})
            for (const uint16_t channels : {1, 2})
                for (const size_t count : {size_t{1}, size_t{7}, size_t{256}, size_t{331}})
                    for (const size_t offset : {0, 1, 3}) {
                        SCOPED_TRACE(std::to_string(width) + " bits, to " +
                                     std::to_string(SampleRules::BitsOf(to)) + ", " +
                                     std::to_string(channels) + " channels, " +
                                     std::to_string(count) + " frames at +" +
                                     std::to_string(offset));
                        const size_t samples = count * channels;
                        // Offsets 1 and 3 put the floats off their 4-byte alignment, so the
                        // conversion may not rely on aligned loads.
                        std::memcpy(&in[offset], bits.data(), samples * 4);
                        const unsigned w = SampleRules::BytesOf(to);
                        // Both buffers end in a guard byte, and out also has offset bytes of 0xEE
                        // in front, which must survive as well.
                        Bytes expected(samples * w + 1, 0xEE), out(samples * w + offset + 1, 0xEE);
                        for (size_t i = 0; i < samples; ++i)
                            OneFloat(to, &in[offset + 4 * i], &expected[w * i]);
                        // The channel count is the same on both sides, so nothing is mixed and the
                        // samples can be checked one by one without regard to frames.
                        ConvertSamples(FormatOf(K::F32, channels), FormatOf(to, channels),
                                       &in[offset], &out[offset], count);
                        // Comparing up to the end of out takes in the guard, so a vector store
                        // that runs past the last sample fails here.
                        EXPECT_EQ(
                            Bytes(out.begin() + static_cast<std::ptrdiff_t>(offset), out.end()),
                            expected);
                        // The bytes ahead of the start must be untouched; at offset 0 this
                        // compares two empty buffers.
                        EXPECT_EQ(
                            Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(offset)),
                            Bytes(offset, 0xEE));
                    }
    }
    // Leaves the limit at 512 for the tests that follow, whatever order the widths above are in.
    SampleRules::LimitVectorWidth(512);
}

// Each pair has one format that cannot be converted beside an ordinary one: 12-bit integers, a
// 64-bit float target, three channels, 16-bit float.
TEST(SampleConvert, FormatsNothingConvertsAreLeftAlone) {
    const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const TWavFmt cases[][2] = {
        {MakeWavFmt(1, 48000, 12), MakeWavFmt(1, 48000, 16)},
        {MakeWavFmt(1, 48000, 16), MakeWavFmt(1, 48000, 64, true)}, // no 64-bit target
        {MakeWavFmt(3, 48000, 16), MakeWavFmt(1, 48000, 16)},
        {MakeWavFmt(1, 48000, 16, true), MakeWavFmt(1, 48000, 16)},
    };
    for (const auto& c : cases) {
        // Sixteen bytes are more than one frame of any target here, the largest being 8, so a
        // stray write would show in the comparison.
        Bytes out(16, 0xEE);
        ConvertSamples(c[0], c[1], in, out.data(), 1);
        EXPECT_EQ(out, Bytes(16, 0xEE));
    }
}

// Only 32-bit integers and 64-bit floats change, both to 32-bit float; the other sources keep
// their width and encoding.
TEST(SampleConvert, DocumentFormatOfASource) {
    const struct {
        TWavFmt Source;
        uint16_t Bits;
        bool Float;
    } cases[] = {
        {MakeWavFmt(2, 48000, 24), 24, false},      {MakeWavFmt(1, 96000, 16), 16, false},
        {MakeWavFmt(2, 44100, 32), 32, true},       {MakeWavFmt(2, 48000, 32, true), 32, true},
        {MakeWavFmt(1, 48000, 64, true), 32, true}, {MakeWavFmt(1, 8000, 8), 8, false},
    };
    for (const auto& c : cases) {
        const TWavFmt f = DocumentFormatOf(c.Source);
        EXPECT_EQ(f.wBitsPerSample(), c.Bits);
        EXPECT_EQ(f.IsFloat(), c.Float);
        EXPECT_EQ(f.nChannels(), c.Source.nChannels());
        EXPECT_EQ(f.nSamplesPerSec(), c.Source.nSamplesPerSec());
        // Samples are packed without padding, so a 24-bit stereo frame takes 2 * 24 / 8 = 6 bytes,
        // not 8.
        EXPECT_EQ(f.nBlockAlign(), f.nChannels() * c.Bits / 8);
    }
}

} // namespace
