// The whole-content hash of sources is XXH64: the same value as xxhsum's for files of every
// length around the hash's 32-byte stripes and 8- and 4-byte tails, whatever pieces the bytes
// come in.
#include "files/ContentHash.h"
#include "RunCommand.h"
#include "WavFixture.h"
#include <gtest/gtest.h>
#include <random>

namespace {

uint64_t XxhsumOf(const std::string& Path) {
    std::string out;
    EXPECT_EQ(testwav::RunCommand("xxhsum -q -H1 '" + Path + "'", out), 0) << out;
    return std::stoull(out.substr(0, out.find(' ')), nullptr, 16);
}

TEST(ContentHash, IsXxh64AsXxhsumGivesItInAnyPieces) {
    const testwav::TempDir dir;
    std::mt19937 rng(27);
    for (const size_t size : {0, 1, 3, 4, 7, 8, 12, 31, 32, 33, 39, 63, 64, 100, 1000003}) {
        SCOPED_TRACE(size);
        testwav::Bytes bytes(size);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        const std::string path = dir.Write("f" + std::to_string(size), bytes);
        const uint64_t expected = XxhsumOf(path);
        for (const size_t piece : {size_t{1}, size_t{5}, size_t{32}, size_t{1000}, size + 1}) {
            SCOPED_TRACE(piece);
            TContentHasher hasher;
            for (size_t at = 0; at < size; at += piece)
                hasher.Add(bytes.data() + at, std::min(piece, size - at));
            EXPECT_EQ(hasher.Value(), expected);
        }
    }
}

} // namespace
