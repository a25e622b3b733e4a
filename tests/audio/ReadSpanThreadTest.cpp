#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/WaveStreem.h"
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace testwav;

// The sound worker and the GUI thread read one source at the same time; each read must see
// its own span, whole.
TEST(ReadSpanThreads, ConcurrentReadsOfOneSourceStayExact) {
    TempDir dir;
    const Bytes samples = Pattern(2, 16, 44100 * 2, 7);
    TWavStream s;
    s.Open(dir.Write("s.wav", Canonical(2, 44100, 16, samples)));
    ASSERT_EQ(s.Length, 2.0L);

    std::atomic<int> failures{0};
    auto reader = [&](int which) {
        Bytes out(44100 * 4);
        for (int round = 0; round < 200; ++round) {
            const Extended start = ((round * 7 + which * 3) % 19) * 1000 / GridRate;
            const Extended got = s.ReadSpan(out.data(), s.Fmt, start, 500 / GridRate);
            const size_t bytes = s.SecToByte(got);
            const size_t from = s.SecToByte(start);
            if (got <= 0 || !std::equal(out.begin(), out.begin() + bytes, samples.begin() + from))
                ++failures;
        }
    };
    std::thread a(reader, 0), b(reader, 1);
    reader(2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}
