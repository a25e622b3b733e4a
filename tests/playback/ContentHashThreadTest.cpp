// Under the thread sanitizer: whole files hashed on the job's own thread while the caller
// waits and reads the progress; a hash kept for later only for a file that had settled before
// its read.
#include "WavFixture.h"
#include "files/ContentHash.h"
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

int OpenRead(const std::string& Path) {
    return ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
}

uint64_t HashOf(const testwav::Bytes& Bytes) {
    TContentHasher hasher;
    hasher.Add(Bytes.data(), Bytes.size());
    return hasher.Value();
}

TEST(ContentHashJob, HashesFilesOnItsThreadWhileTheCallerWatches) {
    const testwav::TempDir dir;
    const testwav::Bytes big = testwav::Pattern(2, 16, 3'000'000, 7); // 12 MB: many reads
    const testwav::Bytes small(5, 9);
    const std::string bigPath = dir.Write("big", big), smallPath = dir.Write("small", small);
    // Settled an hour ago: its hash is kept for later; the fresh one's is not.
    std::filesystem::last_write_time(smallPath, std::filesystem::last_write_time(smallPath) - 1h);
    TContentHashJob job({OpenRead(bigPath), -1, OpenRead(smallPath)});
    EXPECT_EQ(job.BytesTotal(), static_cast<int64_t>(big.size() + small.size()));
    int64_t seen = 0;
    while (!job.Wait(1ms)) {
        const int64_t done = job.BytesDone();
        EXPECT_GE(done, seen);
        EXPECT_LE(done, job.BytesTotal());
        seen = done;
    }
    EXPECT_EQ(job.BytesDone(), job.BytesTotal());
    ASSERT_EQ(job.Results().size(), 3u);
    EXPECT_EQ(job.Results()[0].Hash, HashOf(big));
    EXPECT_FALSE(job.Results()[0].Settled);
    EXPECT_FALSE(job.Results()[1].Hash);
    EXPECT_EQ(job.Results()[2].Hash, HashOf(small));
    ASSERT_TRUE(job.Results()[2].Settled);
    EXPECT_EQ(job.Results()[2].Settled->Size, 5);
}

} // namespace
