// Reading a file at any offset, and telling which parts of it were never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatformTestSupport.h"
#include "platform/FileReader.h"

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
