/*
 * Exercises the MD5 class: one-shot hashing of bytes or of a FILE*, incremental update followed by
 * finalize, and hex output in narrow and wide form. It also checks the messages written to stderr
 * when calls come in the wrong order, and that such calls leave the digest unchanged. The stream
 * cases compare against the one-shot digest of the same bytes rather than fixed strings.
 */
#include "util/MD5.h"

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

TEST(MD5, KnownDigests)
{
    struct Case {
        std::string data;
        const char* want;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    // The last case holds an embedded zero, so the length comes from size(), not strlen.
    for (const Case& c : cases) {
        EXPECT_EQ(MD5(c.data.data(), c.data.size()).hex_digest(), c.want) << c.data;
    }
}

TEST(MD5, IncrementalUpdatesMatchOneShot)
{
    // A default-constructed digest stays open until finalize. Until then hex_digest returns an
    // empty string, as the misuse test shows.
    MD5 digest;
    digest.update("a", 1);
    digest.update("bc", 2);
    digest.finalize();
    EXPECT_EQ(digest.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
    // 33 wide characters: 32 hex digits plus the terminator.
    wchar_t wide[33];
    digest.hex_digest_w(wide);
    EXPECT_EQ(std::wstring(wide), L"900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, StreamIsReadToTheEndAndClosed)
{
    TempDir dir;
    const auto path = dir.Path() / "package.bin";
    std::string content;
    // 5000 bytes span many 64-byte blocks. Because 7 and 256 share no factor, i*7 cycles through
    // every byte value.
    for (int i = 0; i < 5000; ++i) {
        content += static_cast<char>(i * 7);
    }
    std::ofstream(path, std::ios::binary) << content;
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // The descriptor is read before construction because the constructor closes the stream, after
    // which fileno could not be called on it.
    const int fd = fileno(stream);
    MD5 fromFile(stream);
    EXPECT_EQ(fromFile.hex_digest(), MD5(content.data(), content.size()).hex_digest());
    // fcntl fails with -1 on a descriptor that is no longer open.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // the descriptor was closed
}

TEST(MD5, MisuseIsReportedOnStandardErrorAndChangesNothing)
{
    // The data constructor finalizes at once, so the update and finalize that follow are rejected.
    MD5 digest("abc", 3);
    testing::internal::CaptureStderr();
    digest.update("x", 1);
    digest.finalize();
    const std::string misuse = testing::internal::GetCapturedStderr();
    EXPECT_EQ(misuse,
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
    EXPECT_EQ(digest.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");

    MD5 open;
    // The buffer is prefilled to show hex_digest_w writes nothing before finalize. Only one
    // message is expected, so hex_digest_w prints nothing of its own.
    wchar_t wide[33] = L"untouched";
    testing::internal::CaptureStderr();
    const std::string early = open.hex_digest();
    open.hex_digest_w(wide);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n");
    EXPECT_EQ(early, "");
    EXPECT_EQ(std::wstring(wide), L"untouched");
}

TEST(MD5, UnreadableStreamNeverYieldsADigest)
{
    TempDir dir;
    const auto path = dir.Path() / "write-only";
    std::ofstream(path) << "data";
    MD5 nullStream(static_cast<std::FILE*>(nullptr));
    // Mode "w" truncates the file and opens it for writing only. The stream exists, but every read
    // from it fails.
    MD5 failedRead(std::fopen(path.c_str(), "w"));  // reading a write-only stream fails
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullStream.hex_digest(), "");
    EXPECT_EQ(failedRead.hex_digest(), "");
    // Both digests stay unfinalized, so hex_digest prints its complaint. The captured text is
    // dropped; only the empty results matter.
    testing::internal::GetCapturedStderr();
}

}  // namespace
