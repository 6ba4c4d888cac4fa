// Names that only Windows gives a meaning to, opened for real: drive paths,
// drive-relative names, "\\"-prefixed names and directories given with and
// without their trailing backslash. Every clip here is a probe file, so a
// load reports ADLIB_ERR_UNSUPPORTED_FORMAT when the path opened the file
// and ADLIB_ERR_OPEN_FAILED when it opened nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adlib.h"
#include "catalog/audio_catalog.h"
#include "catalog_fixture.h"

namespace {

namespace fs = std::filesystem;
using adlib_test::LoadAndClear;

// Makes `folder` the current directory for as long as it lives.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentDirectory() { fs::current_path(previous_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    fs::path previous_;
};

class DrivePath : public adlib_test::CatalogTest {
protected:
    void SetUp() override {
        catalogueDir_ = dir_.str();
        ASSERT_GE(catalogueDir_.size(), 3u);
        ASSERT_EQ(catalogueDir_.substr(1, 2), ":\\") << "temporary folders lie on a drive: " << catalogueDir_;
        adlib_test::WriteCatalog(dir_, {{}, std::nullopt, {}, std::nullopt});
        adlib_test::WriteProbeFile(dir_, "sub\\in-catalogue.wav");
        elsewhere_ = other_.str();
        adlib_test::WriteProbeFile(other_, "elsewhere.wav");
    }

    std::string catalogueDir_;
    adlib_test::TempDir other_;
    std::string elsewhere_;
};

TEST_F(DrivePath, AbsoluteNamesOpenUnchangedWhateverTheDirectory) {
    ASSERT_EQ(ADLIB_LoadAudioItems(catalogueDir_.c_str()), ADLIB_OK);
    const std::string drivePath = elsewhere_ + "\\elsewhere.wav";
    const std::string cases[] = {
        drivePath,
        "\\\\?\\" + drivePath,  // the long-path form: two backslashes lead it
        "\\\\.\\" + drivePath,  // the device form
        drivePath.substr(0, 2) + "/" + (elsewhere_.substr(3) + "/elsewhere.wav"),
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadAndClear(name.c_str()), ADLIB_ERR_UNSUPPORTED_FORMAT);
    }
    // Relative, so completed: the catalogue folder has no such file.
    EXPECT_EQ(LoadAndClear("elsewhere.wav"), ADLIB_ERR_OPEN_FAILED);
}

TEST_F(DrivePath, DriveRelativeNameOpensFromTheCurrentFolderOfThatDrive) {
    ASSERT_EQ(ADLIB_LoadAudioItems(catalogueDir_.c_str()), ADLIB_OK);
    CurrentDirectory inside(other_.path());
    const std::string driveRelative = elsewhere_.substr(0, 2) + "elsewhere.wav";  // "C:elsewhere.wav"
    EXPECT_EQ(LoadAndClear(driveRelative.c_str()), ADLIB_ERR_UNSUPPORTED_FORMAT);
    // Behind the catalogue directory the same name would open nothing.
    EXPECT_EQ(LoadAndClear((catalogueDir_ + "\\" + driveRelative).c_str()), ADLIB_ERR_OPEN_FAILED);
}

TEST_F(DrivePath, ServerShareNamesArePassedOnUnchanged) {
    adlib::AudioCatalog catalog;
    ASSERT_EQ(catalog.Load(catalogueDir_.c_str()), ADLIB_OK);
    char path[ADLIB_PATH_BUFFER];
    for (const char* name : {"\\\\server\\share\\voice\\a.wav", "\\\\server\\share", "C:a.wav", "C:\\a.wav"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(catalog.CompleteClipPath(name, path));
        EXPECT_STREQ(path, name);
    }
}

TEST_F(DrivePath, DirectoryWithOrWithoutBackslashCompletesRelativeNames) {
    for (const std::string& directory : {catalogueDir_, catalogueDir_ + "\\"}) {
        SCOPED_TRACE(directory);
        ASSERT_EQ(ADLIB_LoadAudioItems(directory.c_str()), ADLIB_OK);
        EXPECT_EQ(LoadAndClear("sub\\in-catalogue.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
        EXPECT_EQ(LoadAndClear("sub/in-catalogue.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
        EXPECT_EQ(LoadAndClear("in-catalogue.wav"), ADLIB_ERR_OPEN_FAILED);
        ADLIB_FreeAudioItems();
    }
}

TEST_F(DrivePath, RelativeNameIsCompletedAgainstTheDriveDirectoryNotTheCurrentOne) {
    CurrentDirectory inside(other_.path());
    ASSERT_EQ(ADLIB_LoadAudioItems(catalogueDir_.c_str()), ADLIB_OK);
    EXPECT_EQ(LoadAndClear("elsewhere.wav"), ADLIB_ERR_OPEN_FAILED);
    EXPECT_EQ(LoadAndClear("sub\\in-catalogue.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
}

}  // namespace
