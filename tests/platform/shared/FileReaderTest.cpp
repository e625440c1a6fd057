// Reading and writing a file at any offset, reading one mapped whole, and telling which parts
// of a file were never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatformTestSupport.h"
#include "platform/FileReader.h"
#include "platform/FileWriter.h"
#include "platform/MappedFile.h"

using namespace platformtest;
using qv::platform::CFileReader;

TEST(FileReader, ReadsAtOffsetsAndReportsTheEnd) {
    ScratchDir dir;
    const std::string path = dir / "书 1.pdf";
    std::string data;
    for (int i = 0; i < 100000; ++i) data += static_cast<char>('a' + i % 26);
    WriteText(path, data);

    CFileReader file;
    ASSERT_FALSE(file.Open(path, CFileReader::Access::kSequential));
    for (std::uint64_t offset : {0ull, 1ull, 4095ull, 65536ull, 99990ull}) {
        char buffer[10] = {};
        ASSERT_FALSE(file.ReadAt(offset, buffer, sizeof buffer)) << offset;
        EXPECT_EQ(std::string(buffer, sizeof buffer), data.substr(offset, 10)) << offset;
    }
    char buffer[10];
    EXPECT_EQ(file.ReadAt(99995, buffer, sizeof buffer), std::errc::io_error);  // ends first
    EXPECT_TRUE(file.MayHoldData(0, 10));
    EXPECT_FALSE(file.MayHoldData(100000, 10));  // past the end

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ReadAt(0, buffer, 1), std::errc::bad_file_descriptor);
    EXPECT_EQ(file.Open(dir / "missing.pdf"), std::errc::no_such_file_or_directory);
}

TEST(FileWriter, WritesAtOffsetsKeepsWhatIsThereAndGrows) {
    ScratchDir dir;
    const std::string path = dir / "书 2.pdf";
    WriteText(path, "0123456789");
    qv::platform::CFileWriter file;
    ASSERT_FALSE(file.Open(path));
    ASSERT_FALSE(file.WriteAt(2, "ab", 2));
    ASSERT_FALSE(file.WriteAt(12, "xy", 2));  // past the end: a gap of zeros
    CFileReader reader;                       // while the writer holds it open
    ASSERT_FALSE(reader.Open(path));
    char back[2] = {};
    ASSERT_FALSE(reader.ReadAt(2, back, 2));
    EXPECT_EQ(std::string(back, 2), "ab");
    file.Close();
    EXPECT_EQ(ReadText(path), std::string("01ab456789\0\0xy", 14));
    EXPECT_EQ(file.WriteAt(0, "a", 1), std::errc::bad_file_descriptor);

    ASSERT_FALSE(file.Open(dir / "new.bin"));  // made when missing
    ASSERT_FALSE(file.WriteAt(0, "z", 1));
    file.Close();
    EXPECT_EQ(ReadText(dir / "new.bin"), "z");
    EXPECT_TRUE(file.Open(dir / "no folder/new.bin"));
    EXPECT_FALSE(file.IsOpen());
}

// A file kept open tells when its name has gone (deleted) or moved on (replaced).
TEST(FileWriter, KnowsWhetherItsPathStillNamesIt) {
    ScratchDir dir;
    const std::string path = dir / "书.pdf";
    qv::platform::CFileWriter writer;
    CFileReader reader;
    EXPECT_FALSE(writer.StillAt(path));  // nothing open
    ASSERT_FALSE(writer.Open(path));
    ASSERT_FALSE(reader.Open(path));
    EXPECT_TRUE(writer.StillAt(path));
    EXPECT_TRUE(reader.StillAt(path));
    EXPECT_FALSE(writer.StillAt(dir / "other.pdf"));

#ifndef _WIN32  // Windows refuses to replace a file that is open
    WriteText(dir / "new.pdf", "other bytes");
    std::filesystem::rename(PathOf(dir / "new.pdf"), PathOf(path));
    EXPECT_FALSE(writer.StillAt(path));
    EXPECT_FALSE(reader.StillAt(path));
    ASSERT_FALSE(writer.Open(path));
    ASSERT_FALSE(reader.Open(path));

    // On Windows a deleted file that is still open keeps its name until the last handle
    // goes (the check then asks whether the delete is pending, which Wine does not tell).
    std::filesystem::remove(PathOf(path));
    EXPECT_FALSE(writer.StillAt(path));
    EXPECT_FALSE(reader.StillAt(path));
#endif
}

#ifndef _WIN32
TEST(FileReader, HoleOfASparseFileHoldsNoData) {
    ScratchDir dir;
    const std::string path = dir / "sparse.bin";
    {
        std::ofstream out(PathOf(path), std::ios::binary);
        out.seekp(4 << 20);
        out << "tail";
    }
    CFileReader file;
    ASSERT_FALSE(file.Open(path));
    EXPECT_FALSE(file.MayHoldData(0, 1 << 20));
    EXPECT_TRUE(file.MayHoldData(0, (4 << 20) + 4));
}
#endif

TEST(MappedFile, MapsRegularFilesOnly) {
    ScratchDir dir;
    WriteText(dir / "安装程序.bin", "signed bytes");
    WriteText(dir / "empty.bin", "");
    std::filesystem::create_directory(PathOf(dir / "folder"));

    qv::platform::CMappedFile file;
    ASSERT_FALSE(file.Open(dir / "安装程序.bin"));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "signed bytes");

    ASSERT_FALSE(file.Open(dir / "empty.bin"));  // opening again drops the first mapping
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(file.data(), nullptr);

    EXPECT_EQ(file.Open(dir / "folder"), std::errc::invalid_argument);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(dir / "missing.bin"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(file.IsOpen());
}
