// Seeded mutation loops: damaged WAV files and arbitrary records must never crash, hang,
// or read or write outside a buffer (the sanitizer build checks the last two).
#include "WavFixture.h"
#include "audio/Errors.h"
#include "audio/UOnsetu.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

using namespace testwav;

namespace {
// The static is set on the first call and kept for the process, so both tests and their failure
// traces share one number. A FUZZ_SEED that does not start with a number makes std::stoul throw.
uint32_t Seed() {
    // FUZZ_SEED repeats a failed run.
    static const uint32_t seed = std::getenv("FUZZ_SEED")
                                     ? static_cast<uint32_t>(std::stoul(std::getenv("FUZZ_SEED")))
                                     : std::random_device{}();
    return seed;
}

// Works on its own copy and applies one to eight edits in turn, each to the result of the one
// before. A truncation can leave nothing, which ends the loop early.
Bytes Mutate(Bytes b, std::mt19937& rng) {
    const int edits = 1 + rng() % 8;
    for (int e = 0; e < edits && !b.empty(); ++e) {
        // The loop condition keeps b non-empty here, so the modulus is never zero and at is a
        // valid index.
        const size_t at = rng() % std::min<size_t>(b.size(), 96); // mostly the headers
        switch (rng() % 5) {
        case 0:
            b[at] = static_cast<uint8_t>(rng());
            break;
        case 1:
            b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 2:
            // The new size runs from 0 to the present size, so this step only shortens the file or
            // leaves it alone.
            b.resize(rng() % (b.size() + 1));
            break;
        case 3: // a size field set to something extreme
            // Four bytes must fit from at onwards. Half the time they become 0xFFFFFFFF, otherwise
            // a value from 0 to 63.
            if (at + 4 <= b.size()) PutLE32(&b[at], rng() % 2 ? 0xFFFFFFFFu : rng() % 64);
            break;
        default:
            b.insert(b.begin() + at, static_cast<uint8_t>(rng()));
            break;
        }
    }
    return b;
}
} // namespace

TEST(Fuzz, DamagedFilesOpenAndReadSafely) {
    SCOPED_TRACE(testing::Message() << "seed " << Seed());
    std::mt19937 rng(Seed());
    TempDir dir;
    TClipUnitScope unit;
    // Damaged files are expected here, so their warnings are dropped.
    SetOpenWarningHandler([](const std::string&, const std::string&) {});
    const std::vector<Bytes> seeds = {
        Canonical(2, 44100, 16, Pattern(2, 16, 300)),
        Canonical(1, 4000, 8, Pattern(1, 8, 301)),
        Riff({FmtChunk(2, 8000, 8, 18), Other("fact", 4), Other("LIST", 11),
              Data(Pattern(2, 8, 99))}),
    };
    // Zero channels, 12 bits and a rate of 1 Hz put odd target formats among the ordinary ones.
    const uint16_t channels[] = {1, 2, 3, 0}, bits[] = {8, 16, 12};
    const uint32_t rates[] = {11025, 44100, 4000, 1};
    for (int round = 0; round < 800; ++round) {
        const std::string path = dir.Write("f.wav", Mutate(seeds[round % seeds.size()], rng));
        TWavStream s;
        s.Open(path);
        // The files are tiny, so a size field blown up to 0xFFFFFFFF must not show up as a long
        // sound.
        EXPECT_LE(s.Length, 2.0L);
        for (int r = 0; r < 4; ++r) {
            TWavFmt to;
            to.SetChannels(channels[rng() % 4]);
            to.SetBitsPerSample(bits[rng() % 3]);
            to.SetSamplesPerSec(rates[rng() % 4]);
            // Gives -20 to 179 ms, so some reads begin before the sound. The cast comes before the
            // subtraction because rng() is unsigned and would wrap below zero.
            const Extended start = (static_cast<int>(rng() % 200) - 20) / 1000.0L;
            const Extended len = (rng() % 200) / 1000.0L;
            // Room for 1 ms and two frames beyond len: 100 ms at 44100 Hz gives 0.101 * 44100 + 2,
            // cut to 4456 frames. The block size is raised to at least 1 for targets whose own is
            // zero.
            std::vector<uint8_t> out(static_cast<size_t>((len + 0.001L) * to.nSamplesPerSec() + 2) *
                                     std::max<int>(to.nBlockAlign(), 1));
            const Extended got = s.ReadSpan(out.data(), to, start, len);
            EXPECT_LE(got, len + 0.0001L);
            TOnsetu clip;
            // s is declared outside this loop, so it outlives each clip that points to it.
            clip.SetSource(&s);
            clip.VolumeEnd = static_cast<uint8_t>(rng());
            clip.BalanceStart = static_cast<int8_t>(rng());
            clip.BalanceEnd = clip.BalanceStart;
            // Reuses the buffer sized above for the same len and format; only a negative start is
            // raised to 0.
            clip.Render(out.data(), to, std::max<Extended>(start, 0), len);
        }
    }
    SetOpenWarningHandler(nullptr);
}

TEST(Fuzz, ArbitraryRecordsEitherLoadOrRaiseAConversionError) {
    SCOPED_TRACE(testing::Message() << "seed " << Seed());
    // The offset gives this test another sequence than the first one, still repeatable from the
    // same seed.
    std::mt19937 rng(Seed() + 1);
    TempDir dir;
    TClipUnitScope unit;
    SetOpenWarningHandler([](const std::string&, const std::string&) {});
    // One second of 8-bit silence: 11025 bytes of the midpoint 128 at 11025 Hz. The file after it
    // exists but holds a single byte.
    const std::string wav = dir.Write("a.wav", Canonical(1, 11025, 8, Bytes(11025, 128)));
    const std::string bad = dir.Write("b.wav", Bytes{'x'});
    // Joined without separators, these also form longer tokens: "-", "1" and "e" give "-1e". The
    // "," atom adds fields beyond the count drawn below.
    const std::vector<std::string> atoms = {"Nil",
                                            wav,
                                            bad,
                                            "\"",
                                            "0",
                                            "1",
                                            "255",
                                            "-",
                                            "+",
                                            ".",
                                            "e",
                                            "E",
                                            "1e4000",
                                            "1e-4000",
                                            "99999999999999999999",
                                            " ",
                                            "\t",
                                            "x",
                                            "\xE3\x81\x82",
                                            "300",
                                            "0.5",
                                            ","};
    int loaded = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        // Six to eight fields of a few atoms each, so that most records reach the numbers.
        std::string rec;
        const int fields = 6 + rng() % 3;
        for (int f = 0; f < fields; ++f) {
            const int parts = 1 + rng() % 3;
            for (int p = 0; p < parts; ++p)
                rec += atoms[rng() % atoms.size()];
            rec += ',';
        }
        TOnsetu c;
        try {
            c.FromText(rec);
            ++loaded;
        } catch (const EConvertError&) {
            // Only EConvertError counts as a refusal; another exception type leaves the loop and
            // fails the test.
            ++refused;
            continue;
        }
        if (c.Source) {
            // A record that loaded with a source must lie wholly inside it, whatever numbers it
            // carried.
            EXPECT_GE(c.Start, 0);
            EXPECT_LE(c.Start + c.Length, c.Source->Length);
        }
        std::string text = c.ToText();
        TOnsetu back;
        back.FromText(text);
        // Compares the two written texts, not rec, since a loaded record need not be spelled the
        // way ToText writes it. The second load is outside the try, so refusing our own text fails
        // the test.
        EXPECT_EQ(back.ToText(), text) << rec;
    }
    // If every record went the same way, the loop would have exercised just one of the two
    // outcomes.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    SetOpenWarningHandler(nullptr);
}
