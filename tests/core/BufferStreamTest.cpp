/*
 * Tests the memory streams. IBufferStream reads from a buffer it either copies or borrows, and it
 * refuses a read larger than what remains without moving. OBufferStream grows its buffer by
 * doubling while keeping ten bytes spare, frees the buffer on Close or Clear, and reallocates on
 * the next write. Each test builds fresh streams, so no state passes between tests.
 */
#include "core/IBufferStream.h"
#include "core/OBufferStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BufferStreamTest, ReadCopiesWholeCountsOrNothing)
{
    struct Case {
        const char* name;
        std::size_t alreadyRead;
        std::size_t count;
        int result;
        std::size_t positionAfter;
        std::string destination;  // after the call; untouched on failure
    };
    // The stream holds "abcdef".
    const std::vector<Case> cases = {
        {"all at once", 0, 6, 6, 6, "abcdef"},
        {"part", 0, 4, 4, 4, "abcd"},
        {"rest exactly", 2, 4, 4, 6, "cdef"},
        {"more than remains", 2, 5, -1, 2, std::string(5, '\0')},
        {"at the end", 6, 1, 0, 6, std::string(1, '\0')},
        {"zero bytes", 3, 0, 0, 3, ""},
    };
    // Each case first consumes alreadyRead bytes with a read that must succeed, then checks one
    // more read. At position 2, asking for 5 of the 4 remaining bytes gives -1 and leaves both the
    // position and the zeroed destination unchanged. At the end, any read gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IBufferStream stream("abcdef", 6, false);
        std::string skipped(c.alreadyRead, '\0');
        ASSERT_EQ(stream.Read(skipped.data(), c.alreadyRead), static_cast<int>(c.alreadyRead));
        std::string out(c.count, '\0');
        EXPECT_EQ(stream.Read(out.data(), c.count), c.result);
        EXPECT_EQ(stream.Position(), c.positionAfter);
        EXPECT_EQ(out, c.destination);
        // The size stays 6 whatever the position, because reading does not shrink the stream.
        EXPECT_EQ(stream.GetSize(), 6u);
    }
}

TEST(BufferStreamTest, CopyingStreamOwnsItsBytesAndBorrowingStreamDoesNot)
{
    std::string block = "12345";
    IBufferStream owning(block.data(), block.size(), true);
    IBufferStream borrowing(block.data(), block.size(), false);
    // The buffer is changed after both streams exist. The copying stream took its bytes at
    // construction and still reads '1', while the borrowing stream sees the 'X'.
    block[0] = 'X';

    char first = 0;
    ASSERT_EQ(owning.Read(&first, 1), 1);
    EXPECT_EQ(first, '1');
    ASSERT_EQ(borrowing.Read(&first, 1), 1);
    EXPECT_EQ(first, 'X');

    owning.Close();
    borrowing.Close();
    // After Close, both kinds report size 0, position 0 and a read of 0, whether or not they owned
    // their bytes.
    for (IBufferStream* stream : {&owning, &borrowing}) {
        EXPECT_EQ(stream->GetSize(), 0u);
        EXPECT_EQ(stream->Position(), 0u);
        EXPECT_EQ(stream->Read(&first, 1), 0);
    }
    // Closing the borrowing stream leaves the caller's buffer alone.
    EXPECT_EQ(block, "X2345");
}

TEST(BufferStreamTest, EmptyInputIsAtItsEnd)
{
    IBufferStream stream(nullptr, 0, true);
    char byte = 0;
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.Read(&byte, 1), 0);
}

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The pattern varies with both index and seed, so a byte that is dropped, doubled or
        // shifted changes the comparison.
        bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    }
    return bytes;
}

TEST(BufferStreamTest, OutputStartsAt65535BytesAndGrowsByDoubling)
{
    OBufferStream stream;
    EXPECT_EQ(stream.Capacity(), 65535u);
    EXPECT_EQ(stream.Length(), 0u);
    EXPECT_EQ(stream.ErrorCode(), 0);
    EXPECT_EQ(stream.ErrorType(), 0);

    // 10 bytes always stay free after the written ones.
    const std::string fits = Pattern(65525, 1);
    // 65525 bytes leave exactly 10 free in 65535, so the capacity holds. One more byte would cut
    // into the reserve, so the capacity doubles to 131070.
    ASSERT_EQ(stream.Write(fits.data(), fits.size()), 65525);
    EXPECT_EQ(stream.Capacity(), 65535u);
    ASSERT_EQ(stream.Write("x", 1), 1);
    EXPECT_EQ(stream.Capacity(), 131070u);
    EXPECT_EQ(std::string(stream.Data(), stream.Length()), fits + "x");
}

TEST(BufferStreamTest, OneLargeWriteKeepsEveryByte)
{
    OBufferStream stream;
    const std::string head = "head";
    const std::string large = Pattern(200000, 7);
    ASSERT_EQ(stream.Write(head.data(), head.size()), 4);
    ASSERT_EQ(stream.Write(large.data(), large.size()), 200000);
    // 200004 bytes plus the 10-byte reserve do not fit in 131070, so one write doubles twice, from
    // 65535 to 262140.
    EXPECT_EQ(stream.Capacity(), 262140u);
    EXPECT_EQ(stream.Length(), 200004u);
    EXPECT_EQ(std::string(stream.Data(), stream.Length()), head + large);
    // A zero-length write with a null pointer returns 0 and adds nothing.
    EXPECT_EQ(stream.Write(nullptr, 0), 0);
    EXPECT_EQ(stream.Length(), 200004u);
}

TEST(BufferStreamTest, CloseAndClearReleaseTheBufferAndALaterWriteStartsAgain)
{
    for (const bool useClear : {false, true}) {
        SCOPED_TRACE(useClear ? "Clear" : "Close");
        OBufferStream stream;
        ASSERT_EQ(stream.Write("abc", 3), 3);
        if (useClear) {
            stream.Clear();
        } else {
            stream.Close();
        }
        EXPECT_EQ(stream.Data(), nullptr);
        EXPECT_EQ(stream.Length(), 0u);
        EXPECT_EQ(stream.Capacity(), 0u);

        ASSERT_EQ(stream.Write("de", 2), 2);
        // After a release, the first write allocates 524288 rather than the constructor's 65535,
        // so a reused stream does not start at its initial size.
        EXPECT_EQ(stream.Capacity(), 524288u);
        EXPECT_EQ(std::string(stream.Data(), stream.Length()), "de");
    }
}

}  // namespace
