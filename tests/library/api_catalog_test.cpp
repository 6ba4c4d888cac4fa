// The catalogue through the exported interface: loading and freeing,
// the directory argument, the shapes of "audiocfg.dat" and the three
// record lookups.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "catalog_fixture.h"

namespace {

using adlib_test::CatalogDescription;
using adlib_test::CatalogTest;
using adlib_test::LoadAndClear;
using adlib_test::MakeRecord;
using adlib_test::PatternRecord;
using adlib_test::SameBytes;
using adlib_test::TempDir;

// A record with bytes behind both NULs, so a lookup that copies only the
// strings instead of the whole record shows.
AudioItemRecord RecordWithJunk(std::uint16_t id, const std::string& name, const std::string& fileName) {
    AudioItemRecord record = MakeRecord(id, name, fileName);
    // These are the last bytes of the two text fields, behind the NUL of any shorter string. A
    // name of 32 characters would lose its last one to 0x7E, so ByName builds that record with
    // MakeRecord alone.
    record.name[31] = static_cast<char>(0x7E);
    record.fileName[255] = static_cast<char>(0x81);
    return record;
}

// Other tests rely on these ids, names and their order: ExpectNothingFound asks for id 10 and
// "first", and the file shapes treat id 30 and "third" as the last record.
CatalogDescription ThreeRecords() {
    return {{RecordWithJunk(10, "first", "first.wav"), RecordWithJunk(20, "second", "second.wav"),
             RecordWithJunk(30, "third", "third.wav")}};
}

// Every lookup finds nothing and leaves its buffer alone.
void ExpectNothingFound() {
    // One buffer goes through all the calls and is compared once at the end, so a write by any of
    // them shows there. Id 10 and "first" belong to ThreeRecords, so a catalogue that outlived its
    // free would answer them.
    const AudioItemRecord pattern = PatternRecord();
    AudioItemRecord item = pattern;
    for (std::int32_t index : {INT_MIN, -1, 0, 1, INT_MAX}) {
        EXPECT_EQ(ADLIB_GetAudioItem(index, &item), 0) << index;
    }
    for (std::int32_t id : {0, 10, 65535}) EXPECT_EQ(ADLIB_GetAudioItemByID(id, &item), 0) << id;
    for (const char* name : {"", "first"}) EXPECT_EQ(ADLIB_GetAudioItemByName(name, &item), 0) << name;
    EXPECT_TRUE(SameBytes(item, pattern));
}

using CatalogLoad = CatalogTest;

TEST_F(CatalogLoad, NothingIsFoundBeforeAnyLoad) {
    ADLIB_FreeAudioItems();  // harmless without a catalogue
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    ExpectNothingFound();
}

TEST_F(CatalogLoad, SecondLoadIsRefusedUntilFreed) {
    ASSERT_EQ(LoadCatalog(ThreeRecords()), ADLIB_OK);
    ASSERT_EQ(ADLIB_GetAudioItemCount(), 3);

    // The second catalogue differs in count and id, one record with id 99 against three starting
    // with id 10, so the checks below can tell which of the two is in memory.
    TempDir other;
    adlib_test::WriteCatalog(other, {{MakeRecord(99, "other", "other.wav")}});
    // The loaded state is tested before the argument, even a null one.
    EXPECT_EQ(ADLIB_LoadAudioItems(other.str().c_str()), ADLIB_ERR_ALREADY_LOADED);
    EXPECT_EQ(ADLIB_LoadAudioItems(nullptr), ADLIB_ERR_ALREADY_LOADED);
    EXPECT_EQ(ADLIB_LoadAudioItems(""), ADLIB_ERR_ALREADY_LOADED);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 3);
    AudioItemRecord item = PatternRecord();
    ASSERT_EQ(ADLIB_GetAudioItem(0, &item), 1);
    EXPECT_EQ(item.id, 10);

    ADLIB_FreeAudioItems();
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    ExpectNothingFound();

    ASSERT_EQ(ADLIB_LoadAudioItems(other.str().c_str()), ADLIB_OK);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 1);
    ASSERT_EQ(ADLIB_GetAudioItem(0, &item), 1);
    EXPECT_EQ(item.id, 99);
}

TEST_F(CatalogLoad, NullOrEmptyDirectoryIsRefusedAndKeepsTheDirectory) {
    adlib_test::WriteProbeFile(dir_, "probe.wav");
    // No catalogue here: the load fails, but the directory is taken.
    ASSERT_EQ(ADLIB_LoadAudioItems(dir_.str().c_str()), ADLIB_ERR_OPEN_FAILED);
    // The probe's result is the sign that it was found: ADLIB_ERR_UNSUPPORTED_FORMAT is a verdict
    // on the bytes of a file, so the relative name must have been completed with the directory
    // that holds it. The tests below use the probe in the same way.
    ASSERT_EQ(LoadAndClear("probe.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);

    EXPECT_EQ(ADLIB_LoadAudioItems(nullptr), ADLIB_ERR_INVALID_PATH);
    EXPECT_EQ(ADLIB_LoadAudioItems(""), ADLIB_ERR_INVALID_PATH);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    // The same verdict after both refusals means that neither nullptr nor the empty string
    // replaced the stored directory.
    EXPECT_EQ(LoadAndClear("probe.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
}

TEST_F(CatalogLoad, MissingCatalogueFileStillSetsTheDirectory) {
    TempDir empty;
    adlib_test::WriteProbeFile(empty, "probe.wav");
    // A folder where the file should be is no catalogue either.
    TempDir folderInstead;
    std::filesystem::create_directory(folderInstead.path() / "audiocfg.dat");
    adlib_test::WriteProbeFile(folderInstead, "probe.wav");

    // No free lies between the two passes, so if the first failed load counted as loaded, the
    // second would return ADLIB_ERR_ALREADY_LOADED instead of ADLIB_ERR_OPEN_FAILED.
    for (const TempDir* dir : {&empty, &folderInstead}) {
        SCOPED_TRACE(dir->str());
        EXPECT_EQ(ADLIB_LoadAudioItems(dir->str().c_str()), ADLIB_ERR_OPEN_FAILED);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
        ExpectNothingFound();
        // Relative clip names now complete with the failed load's directory.
        EXPECT_EQ(LoadAndClear("probe.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
    }
    // Nothing stays loaded: the next load is not refused.
    EXPECT_EQ(LoadCatalog(ThreeRecords()), ADLIB_OK);
}

TEST_F(CatalogLoad, DirectoryFormsThatOpenTheSameFile) {
    adlib_test::WriteCatalog(dir_, ThreeRecords());
    adlib_test::WriteProbeFile(dir_, "probe.wav");
    const std::string host = dir_.str();
    // Backslashes are the catalogue's own separator; a trailing slash gets
    // a backslash behind it, which the host treats as a doubled separator.
    for (const std::string& directory :
         {host, host + "\\", host + "/", adlib_test::BackslashForm(host), adlib_test::BackslashForm(host) + "\\"}) {
        SCOPED_TRACE(directory);
        ASSERT_EQ(ADLIB_LoadAudioItems(directory.c_str()), ADLIB_OK);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 3);
        EXPECT_EQ(LoadAndClear("probe.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
        // Without this the next form would be refused with ADLIB_ERR_ALREADY_LOADED before its
        // spelling was looked at.
        ADLIB_FreeAudioItems();
    }
}

TEST_F(CatalogLoad, DirectoryLengthLimitIsExact) {
    // With "audiocfg.dat" and its NUL behind it, the stored directory and
    // its backslash fill the 260-byte path buffer at 247 characters.
    const std::string longest = adlib_test::MakeDirectoryOfLength(dir_, 246);
    adlib_test::WriteCatalog(dir_, ThreeRecords());
    std::filesystem::copy_file(dir_.path() / "audiocfg.dat", std::filesystem::path(longest) / "audiocfg.dat");

    // Both forms end up as 247 characters: the first gets a backslash added to its 246, the second
    // brings its own. With the 12 characters of "audiocfg.dat" and the NUL that makes 247 + 12 + 1
    // = 260.
    for (const std::string& accepted : {longest, longest + "\\"}) {
        SCOPED_TRACE(accepted.size());
        ASSERT_EQ(ADLIB_LoadAudioItems(accepted.c_str()), ADLIB_OK);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 3);
        ADLIB_FreeAudioItems();
    }

    TempDir previous;
    adlib_test::WriteProbeFile(previous, "probe.wav");
    ASSERT_EQ(ADLIB_LoadAudioItems(previous.str().c_str()), ADLIB_ERR_OPEN_FAILED);
    // One character more no longer fits: 247 and a backslash make 248, and 248 + 12 + 1 = 261. The
    // second form reaches 248 with its own backslash, and the third has 1246 characters. Expecting
    // ADLIB_ERR_INVALID_PATH and not ADLIB_ERR_OPEN_FAILED shows that the length decides, not a
    // missing directory.
    for (const std::string& refused : {longest + "d", longest + "d\\", longest + std::string(1000, 'd')}) {
        SCOPED_TRACE(refused.size());
        EXPECT_EQ(ADLIB_LoadAudioItems(refused.c_str()), ADLIB_ERR_INVALID_PATH);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
        // The directory is still the one before the refused call.
        EXPECT_EQ(LoadAndClear("probe.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
    }
}

struct FileShape {
    const char* what;
    CatalogDescription description;
    std::int32_t expectedCount;
};

// Whatever records a shape holds are the first ones of ThreeRecords in their order, which the
// comparison by index in the test below needs. Behind the records an entry may give the count to
// state, extra bytes and the file's size. For the cut third record the size is 2 + 870 - 1 = 871:
// behind the count lie two records of 290 bytes and 289 bytes of a third, so 2 are expected
// although the count says 3.
std::vector<FileShape> FileShapes() {
    const std::vector<AudioItemRecord> three = ThreeRecords().records;
    const std::vector<AudioItemRecord> two(three.begin(), three.begin() + 2);
    return {
        {"count 0 alone", {{}, 0}, 0},
        {"empty file", {{}, 0, {}, 0}, 0},
        {"one byte", {{}, 3, {}, 1}, 0},
        {"three records", {three}, 3},
        {"bytes behind the last record", {three, std::nullopt, std::vector<unsigned char>(1000, 0x41)}, 3},
        {"count 0 before records", {three, 0}, 0},
        {"count below the records", {three, 1}, 1},
        {"count 3, two records", {two, 3}, 2},
        {"count 3, third record cut", {three, std::nullopt, {}, 2 + 290 * 3 - 1}, 2},
        {"count 65535, one record", {{three[0]}, 65535}, 1},
        {"count 65535, record cut", {{three[0]}, 65535, {}, 2 + 289}, 0},
    };
}

TEST_F(CatalogLoad, CountIsTheWholeRecordsTheFileHolds) {
    const std::vector<AudioItemRecord> written = ThreeRecords().records;
    for (const FileShape& shape : FileShapes()) {
        SCOPED_TRACE(shape.what);
        ASSERT_EQ(LoadCatalog(shape.description), ADLIB_OK);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), shape.expectedCount);
        for (std::int32_t i = 0; i < shape.expectedCount; ++i) {
            AudioItemRecord item = PatternRecord();
            ASSERT_EQ(ADLIB_GetAudioItem(i, &item), 1);
            EXPECT_TRUE(SameBytes(item, written[static_cast<std::size_t>(i)])) << i;
        }
        // Nothing beyond the counted records is reachable by any lookup.
        const AudioItemRecord pattern = PatternRecord();
        AudioItemRecord item = pattern;
        EXPECT_EQ(ADLIB_GetAudioItem(shape.expectedCount, &item), 0);
        // The third record's bytes may still be in the file, as with a count of 1 before three
        // records. A search that ran past the count would find them.
        if (shape.expectedCount < 3) {
            EXPECT_EQ(ADLIB_GetAudioItemByID(30, &item), 0);
            EXPECT_EQ(ADLIB_GetAudioItemByName("third", &item), 0);
        }
        EXPECT_TRUE(SameBytes(item, pattern));
        // Loaded, even with no record: a second load is refused.
        EXPECT_EQ(ADLIB_LoadAudioItems(dir_.str().c_str()), ADLIB_ERR_ALREADY_LOADED);
        // Needed even after a catalogue of no records, since the next shape could not be loaded
        // otherwise.
        ADLIB_FreeAudioItems();
    }
}

using CatalogLookup = CatalogTest;

TEST_F(CatalogLookup, ByIndexCopiesWholeRecordsInFileOrder) {
    const CatalogDescription description = ThreeRecords();
    ASSERT_EQ(LoadCatalog(description), ADLIB_OK);
    for (std::int32_t index : {0, 1, 2}) {
        // A fresh pattern for each index, so that a byte the copy leaves out keeps the pattern's
        // value instead of the record's or the previous record's.
        AudioItemRecord item = PatternRecord();
        ASSERT_EQ(ADLIB_GetAudioItem(index, &item), 1) << index;
        EXPECT_TRUE(SameBytes(item, description.records[static_cast<std::size_t>(index)])) << index;
    }
    const AudioItemRecord pattern = PatternRecord();
    AudioItemRecord item = pattern;
    for (std::int32_t index : {INT_MIN, -1, 3, 4, INT_MAX}) EXPECT_EQ(ADLIB_GetAudioItem(index, &item), 0) << index;
    EXPECT_TRUE(SameBytes(item, pattern));
}

TEST_F(CatalogLookup, ById) {
    // Id 5 occurs twice, and the first in file order is the one to be found. Id 0 is an ordinary
    // id, not a mark for an unused record. 256 differs from it only in the upper byte, so
    // comparing the low bytes alone would return "zero" for it.
    const std::vector<AudioItemRecord> records = {
        RecordWithJunk(5, "five", "five.wav"),       RecordWithJunk(65535, "max", "max.wav"),
        RecordWithJunk(5, "five again", "dup.wav"), RecordWithJunk(0, "zero", "zero.wav"),
        RecordWithJunk(256, "hi", "hi.wav"),
    };
    ASSERT_EQ(LoadCatalog({records}), ADLIB_OK);
    // The argument has 32 bits and the stored id 16, so several misses are chosen that would
    // become hits if the argument were cut to 16 bits: 65541 would turn into 5, -1 and INT_MAX
    // into 65535, and 65536, -65536 and INT_MIN into 0.
    const struct {
        std::int32_t id;
        int expectedIndex;  // -1: nothing found
    } cases[] = {
        {5, 0},  {65535, 1}, {0, 3},      {256, 4},      {1, -1},      {-1, -1},
        {65541, -1}, {65536, -1}, {-65536, -1}, {INT_MIN, -1}, {INT_MAX, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const AudioItemRecord pattern = PatternRecord();
        AudioItemRecord item = pattern;
        EXPECT_EQ(ADLIB_GetAudioItemByID(c.id, &item), c.expectedIndex >= 0 ? 1 : 0);
        const AudioItemRecord& expected =
            c.expectedIndex >= 0 ? records[static_cast<std::size_t>(c.expectedIndex)] : pattern;
        EXPECT_TRUE(SameBytes(item, expected));
    }
}

TEST_F(CatalogLookup, ByName) {
    const std::string thirtyTwo = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    const std::vector<AudioItemRecord> records = {
        RecordWithJunk(1, "MixedCase", "mixed.wav"),
        RecordWithJunk(2, "mixedcase", "later.wav"),  // same name up to case: never found
        RecordWithJunk(3, "\xC4rger", "upper-umlaut.wav"),
        RecordWithJunk(4, "", "empty.wav"),
        RecordWithJunk(5, "", "second-empty.wav"),
        MakeRecord(6, thirtyTwo, "no-nul.wav"),  // a name field with no NUL
        RecordWithJunk(7, "x[y@", "brackets.wav"),
    };
    ASSERT_EQ(LoadCatalog({records}), ADLIB_OK);
    // The letters A to Z match in either case, and the whole name has to match, so one character
    // more or less is a miss. The empty name is a name like any other and finds the first of the
    // two records that carry it. The name of 32 characters is found neither in full nor cut to 31.
    const struct {
        std::string name;
        int expectedIndex;  // -1: nothing found
    } cases[] = {
        {"MixedCase", 0},
        {"MIXEDCASE", 0},
        {"mixedcase", 0},
        {"mIxEdCaSe", 0},
        {"MixedCase ", -1},
        {"MixedCas", -1},
        {"Mixed", -1},
        {"\xC4rger", 2},
        {"\xC4RGER", 2},
        {"\xE4rger", -1},  // bytes above 0x7F have no case partner
        {"", 3},
        {"X[Y@", 6},
        {"x{y@", -1},  // 0x5B and 0x7B differ by 0x20 but are no letters
        {"x[y`", -1},  // nor are 0x40 and 0x60
        {thirtyTwo, -1},
        {thirtyTwo.substr(0, 31), -1},
        {"unknown", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioItemRecord pattern = PatternRecord();
        AudioItemRecord item = pattern;
        EXPECT_EQ(ADLIB_GetAudioItemByName(c.name.c_str(), &item), c.expectedIndex >= 0 ? 1 : 0);
        const AudioItemRecord& expected =
            c.expectedIndex >= 0 ? records[static_cast<std::size_t>(c.expectedIndex)] : pattern;
        EXPECT_TRUE(SameBytes(item, expected));
    }
}

TEST_F(CatalogLookup, RecordsWithoutNulAreStillCopiedWhole) {
    AudioItemRecord noNul;
    // Fills both text fields to their last byte, so neither has a NUL. The id is set afterwards
    // because the fill covers it too.
    std::memset(&noNul, 'z', sizeof noNul);
    noNul.id = 42;
    ASSERT_EQ(LoadCatalog({{noNul}}), ADLIB_OK);

    AudioItemRecord item = PatternRecord();
    ASSERT_EQ(ADLIB_GetAudioItem(0, &item), 1);
    EXPECT_TRUE(SameBytes(item, noNul));
    // Refilled, because the lookup by index has just left the expected bytes in this buffer.
    item = PatternRecord();
    ASSERT_EQ(ADLIB_GetAudioItemByID(42, &item), 1);
    EXPECT_TRUE(SameBytes(item, noNul));

    const AudioItemRecord pattern = PatternRecord();
    item = pattern;
    // The full 32 characters and the 31 that would remain with a NUL in the last place both miss:
    // this record is reached by index and by id, but not by name.
    EXPECT_EQ(ADLIB_GetAudioItemByName(std::string(32, 'z').c_str(), &item), 0);
    EXPECT_EQ(ADLIB_GetAudioItemByName(std::string(31, 'z').c_str(), &item), 0);
    EXPECT_TRUE(SameBytes(item, pattern));
}

}  // namespace
