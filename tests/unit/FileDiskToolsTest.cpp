#include "FileDiskTools.h"
#include "FileLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

struct ReadCase {
    const char* name;
    std::size_t size;
};

TEST(FileDiskTools, ReadsWholeFilesOfAnySize)
{
    TempDir dir;
    const ReadCase cases[] = {{"empty", 0}, {"one buffer", 4096}, {"one byte more", 4097}, {"large", 3'000'001}};
    for (const ReadCase& c : cases) {
        std::string bytes(c.size, 'x');
        for (std::size_t i = 0; i < bytes.size(); i += 7)
            bytes[i] = static_cast<char>(i % 256);
        const std::string name = dir.Write(c.name, bytes);
        std::string text = "stale";
        EXPECT_TRUE(ReadFileToStr(name, text)) << c.name;
        EXPECT_EQ(text, bytes) << c.name;
    }
}

TEST(FileDiskTools, ReadsHeadOrTail)
{
    TempDir dir;
    const std::string name = dir.Write("f", "0123456789");
    std::string text;
    ReadFileToStr(name, text, 4, false);
    EXPECT_EQ(text, "0123");
    ReadFileToStr(name, text, 4, true);
    EXPECT_EQ(text, "6789");
    ReadFileToStr(name, text, 40, true);
    EXPECT_EQ(text, "0123456789");
    ReadFileToStr(name, text, 0, false);
    EXPECT_EQ(text, "");
}

TEST(FileDiskTools, WhatIsNotARegularFileReadsAsNothing)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    const std::string names[] = {dir.Path("missing"), dir.Path(""), dir.Path("pipe"), "/dev/null"};
    for (const std::string& name : names) {
        std::string text = "stale";
        EXPECT_FALSE(ReadFileToStr(name, text)) << name;
        EXPECT_EQ(text, "") << name;
    }
}

TEST(FileDiskTools, WritesBytesAndKeepsPermissions)
{
    TempDir dir;
    const std::string name = dir.Write("ro.dfm", "old");
    ::chmod(name.c_str(), 0444);
    const std::string bytes = "a\0b\r\n\xff"s;
    EXPECT_TRUE(WriteStrToFile(bytes, name));
    EXPECT_EQ(ReadAll(name), bytes);
    EXPECT_EQ(Permissions(name), 0444u);

    const std::string fresh = dir.Path("new.dfm");
    EXPECT_TRUE(WriteStrToFile("", fresh));
    EXPECT_TRUE(FileExists(fresh));
    EXPECT_EQ(ReadAll(fresh), "");
}

TEST(FileDiskTools, ResetFileAttrReportsOldBits)
{
    TempDir dir;
    const std::string name = dir.Write("f", "x");
    ::chmod(name.c_str(), 0440);
    EXPECT_EQ(ResetFileAttr(name), 0440);
    EXPECT_EQ(Permissions(name), 0640u);
    EXPECT_EQ(ResetFileAttr(dir.Path("missing")), NoFileAttr);
    EXPECT_EQ(ResetFileAttr(dir.Path("")), NoFileAttr);
}

TEST(FileDiskTools, FailedWriteThrowsItsMessage)
{
    TempDir dir;
    try {
        WriteStrToFile("x", dir.Path(""));
        FAIL() << "writing to a folder must fail";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Writing file error!");
    }

    const std::string name = dir.Write("full.dfm", "old");
    ::chmod(name.c_str(), 0444);
    {
        FileSizeLimit full(8);
        EXPECT_THROW(WriteStrToFile(std::string(100, 'y'), name), FileError);
    }
    EXPECT_EQ(Permissions(name), 0444u);
}

} // namespace
