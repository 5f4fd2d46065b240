// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tarsel/com/Exception.h"
#include "tarsel/com/FileHandler.h"
#include "tarsel/com/Win32ResourceHandler.h"
#include "tarsel/com/testing/TestFiles.h"

// Compiled into this test program from tests/resources/resources.list.
namespace tarsel::com::resources {
// Declared by hand, so the name and namespace must match the compiled-in definition, or the
// program does not link.
ModuleHandle dataHandlerTest();
}

namespace {

namespace fs = boost::filesystem;
using tarsel::com::FileHandler;
using tarsel::com::IDataHandler;
using tarsel::com::Win32ResourceHandler;
using tarsel::com::exceptions::IllegalStateException;
using tarsel::com::testing::fileText;
using tarsel::com::testing::TempFolder;

// The resources' source files are read from the source tree at run time, to compare them with the
// embedded bytes.
const fs::path resourceFolder = fs::path(GRIDWELL_SOURCE_DIR) / "tarsel/com/tests/resources";

// Reads from the stream's current position to its end and leaves it there, so a second call on the
// same stream gives nothing. Stream buffer iterators pass white space through unchanged.
std::string rest(std::istream& in) { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }

TEST(Win32ResourceHandler, FindsAnEmbeddedResourceByTypeAndId) {
    auto module = tarsel::com::resources::dataHandlerTest();
    struct Case {
        int id;
        const char* file;
    };
    // Only the low 16 bits of an id count: 8 + 0x10000 is 65544, whose low 16 bits are 8 again, so
    // the last two cases find the same resource.
    for (Case c : {Case{7, "tiny.png"}, Case{8, "bytes.bin"}, Case{8 + 0x10000, "bytes.bin"}}) {
        auto handler = Win32ResourceHandler::create(module, c.id);
        ASSERT_TRUE(handler);
        auto stream = handler->getDataStream();
        ASSERT_TRUE(stream);
        const std::string expected = fileText((resourceFolder / c.file).string());
        // `fileText` answers an unreadable file with an empty string; without this check, a wrong
        // path could pass against an empty stream.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rest(*stream), expected) << c.id;  // every byte, NUL, CR and LF included
    }
    auto png = Win32ResourceHandler::create(module, 7)->getDataStream();
    // These 8 bytes are the PNG signature. Its CR LF and lone LF would not survive a line-end
    // conversion.
    EXPECT_EQ(rest(*png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(Win32ResourceHandler, MissingOrEmptyResourceThrows) {
    auto module = tarsel::com::resources::dataHandlerTest();
    struct Case {
        tarsel::com::ModuleHandle module;
        int id;
        const char* message;
    };
    // The number in brackets tells the cases apart: 1814 where the id is not found under the type,
    // 0 for an empty resource, 6 for a null module.
    for (Case c : {Case{module, 11, "loading win32 reource: 11 failed.(1814)"},
                   Case{module, 10, "loading win32 reource: 10 failed.(1814)"},  // only under another type
                   Case{module, 9, "loading win32 reource: 9 failed.(0)"},       // an empty file
                   Case{module, -1, "loading win32 reource: -1 failed.(1814)"},
                   Case{nullptr, 7, "loading win32 reource: 7 failed.(6)"}}) {
        try {
            Win32ResourceHandler::create(c.module, c.id);
            // Reached only when `create` returns; without it, a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no exception for " << c.id;
        } catch (const IllegalStateException& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.file, "tarsel/com/Win32ResourceHandler.cpp");
        }
    }
}

TEST(Win32ResourceHandler, ThePluginModuleIsLinkedIn) {
    auto module = tarsel::com::resources::plugin();
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->name, "plugin");
    EXPECT_THROW(Win32ResourceHandler::create(module, 1), IllegalStateException);
}

TEST(DataHandlers, EveryCallGivesTheSameStream) {
    TempFolder dir("gw-data");
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before a handler opens it.
    std::ofstream((dir.path / "f").string(), std::ios::binary) << "0123456789";
    std::shared_ptr<IDataHandler> handlers[] = {
        Win32ResourceHandler::create(tarsel::com::resources::dataHandlerTest(), 8),
        FileHandler::create((dir.path / "f").string())};
    for (auto& handler : handlers) {
        auto first = handler->getDataStream();
        auto second = handler->getDataStream();
        EXPECT_EQ(first.get(), second.get());
        char half[5];
        first->read(half, 5);
        // Both pointers share one read position: 5 bytes read through the first leave the second
        // at 5.
        EXPECT_EQ(second->tellg(), std::streampos(5));
    }
}

TEST(FileHandler, ReadsFilesAsTheyAre) {
    TempFolder dir("gw-data");
    // The length is given because the NUL would otherwise end the string after 4 of its 9 bytes.
    const std::string content("a\r\nb\0c\x1a\n\r", 9);
    std::ofstream((dir.path / "data.bin").string(), std::ios::binary) << content;
    std::filesystem::create_symlink(dir.path / "data.bin", dir.path / "link.bin");

    for (const char* name : {"data.bin", "link.bin"}) {
        auto handler = FileHandler::create((dir.path / name).string());
        ASSERT_TRUE(handler) << name;
        EXPECT_EQ(rest(*handler->getDataStream()), content) << name;
    }
    // A missing file gives a null handler, not an exception, and so does a link whose target is
    // missing.
    EXPECT_FALSE(FileHandler::create((dir.path / "missing").string()));
    std::filesystem::create_symlink(dir.path / "missing", dir.path / "dangling");
    EXPECT_FALSE(FileHandler::create((dir.path / "dangling").string()));

    // A folder exists but is no file: the reader sees the failure.
    auto folder = FileHandler::create(dir.path.string());
    ASSERT_TRUE(folder);
    auto stream = folder->getDataStream();
    char c;
    EXPECT_FALSE(stream->read(&c, 1));
}

TEST(FileHandler, StreamOutlivesTheHandler) {
    TempFolder dir("gw-data");
    std::ofstream((dir.path / "f").string(), std::ios::binary) << "kept";
    std::shared_ptr<std::istream> stream;
    {
        auto handler = FileHandler::create((dir.path / "f").string());
        // The stream is kept by its own shared pointer, so it must stay open and readable once the
        // handler is destroyed at the end of this block.
        stream = handler->getDataStream();
    }
    EXPECT_EQ(rest(*stream), "kept");
}

}  // namespace
