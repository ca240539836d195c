/*
 * Tests the binary form of ProtoValue. Each value is a one-byte type tag followed by its payload:
 * a base-128 varint, 8 little-endian bytes for a real, a byte-length prefix for binary and
 * UTF-16LE strings, or a count followed by entries for arrays and maps. Each case is checked byte
 * for byte on writing and again on reading back. The tests then cover how the reader handles cut
 * input, the nesting cap shared by reader and writer, varint forms, and a record shaped like a
 * download task's resume record.
 */
#include "core/IProtoValueStream.h"
#include "core/OProtoValueStream.h"
#include "core/ProtoValueBinary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Type = ProtoValue::Type;

// "06 01 02" -> the bytes 06 01 02.
std::string Bytes(const std::string& hex)
{
    std::istringstream in(hex);
    std::string bytes;
    unsigned value = 0;
    // Reads whitespace-separated hex tokens until one fails to parse, so an empty string gives no
    // bytes.
    while (in >> std::hex >> value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!hex.empty()) {
            hex.push_back(' ');
        }
        // Writes the high nibble first, then the low one, as in "7F".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

std::string HexOf(const ProtoValue& value)
{
    std::string bytes;
    // A failed Serialize is reported as a test failure, but the hex of whatever was written is
    // still returned.
    EXPECT_TRUE(Serialize(value, bytes));
    return Hex(bytes);
}

ProtoValue MapOf(const std::wstring& key, const ProtoValue& value)
{
    ProtoValue map;
    // Indexing a null ProtoValue by key makes it a map.
    map[key] = value;
    return map;
}

ProtoValue ArrayOf(std::vector<ProtoValue> elements)
{
    ProtoValue array(Type::Array);
    for (ProtoValue& element : elements) {
        array.Append(std::move(element));
    }
    return array;
}

ProtoValue Nested(int depth)
{
    ProtoValue value;
    for (int i = 0; i < depth; ++i) {
        ProtoValue outer;
        // Append on a null value makes it an array, so Nested(2) is two arrays around a null and
        // serializes as 05 01 05 01 00.
        outer.Append(std::move(value));
        value = std::move(outer);
    }
    return value;
}

TEST(ProtoValueBinaryTest, ValuesHaveTheirExactBytesBothWays)
{
    struct Case {
        const char* name;
        ProtoValue value;
        std::string hex;
    };
    // Integers go into the varint as their 64-bit two's-complement value without zigzag, so -1
    // takes ten bytes. String lengths count bytes, not characters: "ab" has length 04. U+1D11E is
    // written as the surrogate pair D834 DD1E.
    const std::vector<Case> cases = {
        {"null", ProtoValue(), "00"},
        {"integer 0", ProtoValue(0), "01 00"},
        {"integer 127", ProtoValue(127), "01 7F"},
        {"integer 128", ProtoValue(128), "01 80 01"},
        {"integer 300", ProtoValue(300), "01 AC 02"},
        {"integer -1", ProtoValue(-1), "01 FF FF FF FF FF FF FF FF FF 01"},
        {"integer min", ProtoValue(std::numeric_limits<std::int64_t>::min()), "01 80 80 80 80 80 80 80 80 80 01"},
        {"real 1.0", ProtoValue(1.0), "02 00 00 00 00 00 00 F0 3F"},
        {"real -2.5", ProtoValue(-2.5), "02 00 00 00 00 00 00 04 C0"},
        {"binary", ProtoValue("ab", 2), "03 02 61 62"},
        {"empty binary", ProtoValue(Type::Binary), "03 00"},
        {"string", ProtoValue(L"ab"), "04 04 61 00 62 00"},
        {"empty string", ProtoValue(L""), "04 00"},
        {"string outside ASCII", ProtoValue(L"诺瓦"), "04 04 FA 8B E6 74"},
        {"string outside the BMP", ProtoValue(std::wstring(1, L'\x1D11E')), "04 04 34 D8 1E DD"},
        {"string with a zero", ProtoValue(L"a\0b", 3), "04 06 61 00 00 00 62 00"},
        {"map", MapOf(L"s", 5), "06 01 02 73 00 01 05"},
        {"array", ArrayOf({1, L"a"}), "05 02 01 01 04 02 61 00"},
        {"map keys in UTF-16 order",
         [] {
             // U+10000 is stored as D800 DC00, which sorts before FFFF by UTF-16 unit even though
             // it is the larger code point, so its entry is written first.
             ProtoValue map;
             map[std::wstring(1, L'\xFFFF')] = 0;
             map[std::wstring(1, L'\x10000')] = ProtoValue();
             return map;
         }(),
         "06 02 04 00 D8 00 DC 00 02 FF FF 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexOf(c.value), c.hex);

        // Reading back from the expected bytes rather than the serialized ones checks the reader
        // independently of the writer.
        const std::string bytes = Bytes(c.hex);
        IProtoValueStream stream(bytes.data(), bytes.size(), false);
        ProtoValue read;
        // ReadValue returns the number of bytes it consumed, which here must be the whole input.
        EXPECT_EQ(stream.ReadValue(read), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(read.GetType(), c.value.GetType());
        EXPECT_EQ(HexOf(read), c.hex);
    }
}

TEST(ProtoValueBinaryTest, EmptyContainersReadBackAsNull)
{
    for (const Type type : {Type::Array, Type::Map}) {
        const ProtoValue empty(type);
        std::string bytes;
        ASSERT_TRUE(Serialize(empty, bytes));
        EXPECT_EQ(Hex(bytes), type == Type::Array ? "05 00" : "06 00");
        ProtoValue read;
        EXPECT_TRUE(Deserialize(bytes, read));
        // An empty array or map writes a zero count but reads back as null, so the container type
        // does not survive a round trip.
        EXPECT_EQ(read.GetType(), Type::Null);
    }
}

TEST(ProtoValueBinaryTest, ReaderHandlesTruncatedAndMalformedRecords)
{
    struct Case {
        const char* name;
        std::string input;
        std::int64_t result;
        std::string valueHex;  // of the value read, when result > 0
    };
    // A container cut between entries ends early and keeps what it read. A value cut inside a
    // length, a scalar or a key is an error. For example, "06 02 02 61 00 01 01 02 62 00" consumes
    // all 10 bytes, including the second key "b" with no value, and keeps only "a". A map that
    // ends up empty reads as null, and an odd string length consumes its bytes but keeps only
    // whole UTF-16 units.
    const std::vector<Case> cases = {
        {"empty input", "", 0, ""},
        {"unknown type", "07", -1, ""},
        {"integer without payload", "01", -1, ""},
        {"varint of eleven bytes", "01 FF FF FF FF FF FF FF FF FF FF 01", -1, ""},
        {"varint cut short", "01 80 80", -1, ""},
        {"real cut short", "02 00 00 00", -1, ""},
        {"string declares 10 bytes, 4 remain", "04 0A 61 00 62 00", -1, ""},
        {"binary declares 2^63 bytes", "03 80 80 80 80 80 80 80 80 80 01", -1, ""},
        {"string length missing", "04", -1, ""},
        {"odd string length drops the last byte", "04 03 61 00 62", 5, "04 02 61 00"},
        {"lone surrogate survives", "04 04 00 D8 41 00", 6, "04 04 00 D8 41 00"},
        {"trailing bytes are left alone", "00 FF FF", 1, "00"},
        {"map cut after a key ends the map", "06 02 02 61 00 01 01 02 62 00", 10, "06 01 02 61 00 01 01"},
        {"map cut before a key ends the map", "06 03 02 61 00 01 01", 7, "06 01 02 61 00 01 01"},
        {"map cut at its first key reads as null", "06 01", 2, "00"},
        {"map key bytes missing", "06 01 04 61 00", -1, ""},
        {"map count missing", "06", -1, ""},
        {"map key is cut at its first zero unit", "06 01 06 61 00 00 00 62 00 01 01", 11, "06 01 02 61 00 01 01"},
        {"later duplicate key wins", "06 02 02 61 00 01 01 02 61 00 01 02", 12, "06 01 02 61 00 01 02"},
        {"array cut at an element ends the array", "05 03 01 01 01 02", 6, "05 02 01 01 01 02"},
        {"array element cut inside is an error", "05 02 01 01 04", -1, ""},
        {"array in a map cut short", "06 01 02 61 00 05 02 00", 8, "06 01 02 61 00 05 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Bytes(c.input);
        IProtoValueStream stream(bytes.data(), bytes.size(), false);
        ProtoValue read(L"untouched");
        EXPECT_EQ(stream.ReadValue(read), c.result);
        if (c.result > 0) {
            EXPECT_EQ(stream.Position(), static_cast<std::size_t>(c.result));
            EXPECT_EQ(HexOf(read), c.valueHex);
        } else {
            // On failure the read rewinds to 0 and the target keeps its previous string, so a
            // failed read never half-fills a value.
            EXPECT_EQ(stream.Position(), 0u);
            EXPECT_EQ(read.string(), L"untouched");
        }
    }
}

TEST(ProtoValueBinaryTest, DeserializeReplacesTheTargetOnlyOnSuccess)
{
    ProtoValue target;
    EXPECT_FALSE(Deserialize("", target));
    EXPECT_EQ(target.GetType(), Type::Null);

    target = MapOf(L"old", 1);
    // A failed Deserialize leaves the old map as it was. The successful one replaces it entirely
    // rather than merging.
    EXPECT_FALSE(Deserialize(Bytes("04 0A 61 00"), target));
    EXPECT_TRUE(target.HasKey(L"old"));

    EXPECT_TRUE(Deserialize(Bytes("06 01 02 73 00 01 05"), target));
    EXPECT_FALSE(target.HasKey(L"old"));
    EXPECT_EQ(target.Get(L"s").integer(), 5);
}

TEST(ProtoValueBinaryTest, NestingIsCappedOnBothSides)
{
    // The reader and writer caps must be equal, or the writer could accept a value that the reader
    // then refuses.
    ASSERT_EQ(IProtoValueStream::kMaxNesting, OProtoValueStream::kMaxNesting);
    const int limit = IProtoValueStream::kMaxNesting;

    std::string deepest;
    // Nested(limit) is the deepest value either side accepts. One more level makes Serialize fail
    // and leave its output string untouched.
    ASSERT_TRUE(Serialize(Nested(limit), deepest));
    ProtoValue read;
    EXPECT_TRUE(Deserialize(deepest, read));
    EXPECT_EQ(read[0][0].GetType(), Type::Array);

    std::string unchanged = "kept";
    EXPECT_FALSE(Serialize(Nested(limit + 1), unchanged));
    EXPECT_EQ(unchanged, "kept");

    std::string tooDeep;
    // limit + 1 array headers around a null go one level past the cap on the reading side.
    for (int i = 0; i <= limit; ++i) {
        tooDeep += Bytes("05 01");
    }
    tooDeep += Bytes("00");
    EXPECT_FALSE(Deserialize(tooDeep, read));

    // Hostile depth far beyond the cap fails cleanly instead of recursing.
    const std::string level = Bytes("06 01 02 61 00");
    std::string hostile;
    // 100000 levels of five bytes each give 500000 bytes of input.
    for (int i = 0; i < 100000; ++i) {
        hostile += level;
    }
    EXPECT_FALSE(Deserialize(hostile, read));
}

TEST(ProtoValueBinaryTest, VarintsUseTheShortestForm)
{
    struct Case {
        std::uint64_t value;
        std::string hex;
    };
    // Seven bits go in each byte, low group first, with the high bit set on every byte but the
    // last. 300 is 0b1_0010_1100: its low seven bits 0x2C plus the continuation bit give AC, and
    // the remaining 2 gives 02.
    const std::vector<Case> cases = {
        {0, "00"},
        {1, "01"},
        {127, "7F"},
        {128, "80 01"},
        {300, "AC 02"},
        {16383, "FF 7F"},
        {16384, "80 80 01"},
        {1ULL << 63, "80 80 80 80 80 80 80 80 80 01"},
        {std::numeric_limits<std::uint64_t>::max(), "FF FF FF FF FF FF FF FF FF 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        OProtoValueStream out;
        const int written = out.WriteVarint(c.value);
        EXPECT_EQ(Hex(std::string(out.Data(), out.Length())), c.hex);
        EXPECT_EQ(written, static_cast<int>(out.Length()));

        const std::string bytes = Bytes(c.hex);
        IProtoValueStream in(bytes.data(), bytes.size(), false);
        std::uint64_t value = 0;
        EXPECT_EQ(in.ReadVarint(value), written);
        EXPECT_EQ(value, c.value);
    }

    // A longer form is still read; a read that fails leaves the position.
    const std::string padded = Bytes("80 80 00");
    IProtoValueStream in(padded.data(), padded.size(), false);
    std::uint64_t value = 99;
    // A padded zero is still accepted: three bytes are read and the value is 0. The next read, at
    // the end, returns 0.
    EXPECT_EQ(in.ReadVarint(value), 3);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(in.ReadVarint(value), 0);

    const std::string cut = Bytes("00 80");
    IProtoValueStream cutIn(cut.data(), cut.size(), false);
    EXPECT_EQ(cutIn.ReadVarint(value), 1);
    // A lone 80 promises another byte that is not there, so the read gives -1 and the position
    // stays at 1.
    EXPECT_EQ(cutIn.ReadVarint(value), -1);
    EXPECT_EQ(cutIn.Position(), 1u);
}

TEST(ProtoValueBinaryTest, LengthPrefixedBytes)
{
    OProtoValueStream out;
    // WriteBytes returns the prefix byte plus the data bytes, 1 + 3 here. The empty call writes
    // just the 00 prefix.
    EXPECT_EQ(out.WriteBytes("xyz", 3), 4);
    EXPECT_EQ(out.WriteBytes(nullptr, 0), 1);
    const std::string bytes(out.Data(), out.Length());
    EXPECT_EQ(Hex(bytes), "03 78 79 7A 00");

    IProtoValueStream in(bytes.data(), bytes.size(), false);
    std::uint64_t length = 0;
    // With a null destination, ReadBytes only reports the declared length. It returns 0 and
    // consumes nothing.
    EXPECT_EQ(in.ReadBytes(nullptr, length), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(in.Position(), 0u);

    std::string destination = "old";
    EXPECT_EQ(in.ReadBytes(&destination, length), 4);
    EXPECT_EQ(destination, "xyz");
    // This reads the empty entry written by WriteBytes(nullptr, 0): one byte consumed, and the
    // destination is cleared.
    EXPECT_EQ(in.ReadBytes(&destination, length), 1);
    EXPECT_EQ(destination, "");
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(in.ReadBytes(&destination, length), 0);

    const std::string tooLong = Bytes("05 61 62");
    IProtoValueStream shortIn(tooLong.data(), tooLong.size(), false);
    // A declared length of 5 with only 2 bytes remaining fails with -1 and leaves the position at
    // 0.
    EXPECT_EQ(shortIn.ReadBytes(&destination, length), -1);
    EXPECT_EQ(shortIn.Position(), 0u);
}

// A record shaped like a download task's resume record.
ProtoValue TaskRecord()
{
    ProtoValue record;
    record[L"ft"] = 1700000000;
    record[L"fs"] = 734003200;
    record[L"fh"] = L"0cc175b9c0f1b6a831c399e269772661";
    record[L"ps"] = 0;
    record[L"ct"] = 93512;
    for (std::int64_t start : {0LL, 5242880LL, 104857600LL}) {
        ProtoValue range;
        range[L"start"] = start;
        range[L"end"] = start + 1310719;
        // Appending to the missing "gl" entry creates it as an array holding three ranges.
        record[L"gl"].Append(range);
    }
    record[L"log"][L"name"] = L"诺瓦星阵\\nvinstaller.exe";
    record[L"log"][L"speed"] = 1234.5;
    return record;
}

TEST(ProtoValueBinaryTest, TaskRecordRoundTripsByteForByte)
{
    const ProtoValue record = TaskRecord();
    std::string bytes;
    ASSERT_TRUE(Serialize(record, bytes));
    // Seven entries, the first key "ct" (keys are stored in order).
    EXPECT_EQ(Hex(bytes.substr(0, 7)), "06 07 04 63 00 74 00");

    ProtoValue read;
    ASSERT_TRUE(Deserialize(bytes, read));
    EXPECT_EQ(read.Get(L"fs").integer(), 734003200);
    EXPECT_EQ(read.Get(L"fh").string(), L"0cc175b9c0f1b6a831c399e269772661");
    ASSERT_EQ(read.Get(L"gl").Size(), 3u);
    EXPECT_EQ(read.Get(L"gl")[2].Get(L"end").integer(), 104857600 + 1310719);
    EXPECT_EQ(read.Get(L"log").Get(L"name").string(), L"诺瓦星阵\\nvinstaller.exe");

    std::string again;
    ASSERT_TRUE(Serialize(read, again));
    // Serializing the value that was read gives identical bytes, so key order, reals and non-ASCII
    // strings all survive a round trip unchanged.
    EXPECT_EQ(again, bytes);
}

}  // namespace
