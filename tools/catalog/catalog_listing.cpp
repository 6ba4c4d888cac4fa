/*
 * Writes catalogue records as tab-separated lines, and parses such lines back, either as a
 * catalogue or as a voice's manifest. ParseListing splits the text into lines and fields, ItemOf
 * turns one line's fields into an item, and RecordOf checks the id and the strings before it fills
 * a record. A faulty line adds one error and parsing goes on with the next, so one run reports the
 * faults of many lines. The caller must therefore look at the errors before it uses the items,
 * which hold just the lines that passed.
 */
#include "catalog/catalog_listing.h"

#include <cstring>

#include "catalog/clip_file_name.h"
#include "catalog/manifest_settings.h"
#include "catalog/text_escape.h"
#include "rules/limits.h"
#include "rules/name_rules.h"

namespace adlib_tool {

const char kListingHeader[] = "# id\tname\tfileName\n";

namespace {

std::string FieldOf(const char* field, std::size_t size) {
    // The search is bounded by the field's size, so a field with no NUL is taken whole and not
    // read past its end.
    const void* nul = std::memchr(field, '\0', size);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : size);
}

// Done when a line holds no raw control byte; else the first, described.
// The hint names a form the reader takes: \xNN for a control byte, but a
// NUL has none, since a name or file name ends at its first NUL.
Done CheckControlBytes(std::string_view line) {
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == 0) {
            std::string text = "a NUL byte at column " + std::to_string(i + 1) +
                               ": no field can hold one (a name or file name ends at its first NUL); delete it";
            std::size_t nuls = 0;
            for (char c : line) nuls += c == '\0';
            // Plain Latin text in UTF-16 has a NUL in about every second byte, well over the third
            // asked for here: "ab" is 4 bytes with 2 NULs, and 2 * 3 >= 4. This catches UTF-16
            // without a byte-order mark, which ParseListing cannot tell at the start.
            if (nuls * 3 >= line.size()) text += ". This line looks like UTF-16 text: save the file as UTF-8";
            return Failed(text);
        }
        // Tabs pass because they separate the fields. Bytes from 0x80 up pass too, so UTF-8 names
        // may stand unescaped.
        if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) {
            std::string text = "control byte 0x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
            text += " at column " + std::to_string(i + 1) + " (write it as \\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
            return Failed(text + ")");
        }
    }
    return {};
}

// Checks one string field after unescaping.
Done CheckString(const char* what, const std::string& bytes, std::size_t maxBytes, bool mayBeEmpty) {
    if (!mayBeEmpty && bytes.empty()) return Failed(std::string(what) + " is empty");
    if (bytes.size() > maxBytes)
        return Failed(std::string(what) + " has " + std::to_string(bytes.size()) + " bytes; at most " +
                      std::to_string(maxBytes) + " fit");
    // CheckControlBytes sees a line before it is unescaped, where \x00 is four ordinary
    // characters; the NUL shows up here.
    if (bytes.find('\0') != std::string::npos)
        return Failed(std::string(what) + " holds \\x00, which would end it early");
    return {};
}

// A listing's id is plain decimal digits, stricter than a '#' reference;
// the id stored is the key the library reads from '#' and those digits,
// so the reference written as in the listing reaches the item.
Result<std::uint16_t> ParseId(std::string_view text) {
    if (text.empty()) return Failed("the id is empty");
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return Failed("the id \"" + EscapeBytes(text) + "\" is not a decimal number");
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Checked after each digit, so a long run of digits returns before value can overflow:
        // "65536" fails at its last digit, as 6553 * 10 + 6 is above 65535. Leading zeros do no
        // harm.
        if (value > adlib::kMaxItemId)
            return Failed("the id " + EscapeBytes(text) + " is above " + std::to_string(adlib::kMaxItemId));
    }
    return static_cast<std::uint16_t>(adlib::ParseDecimalKey(std::string(text).c_str()));
}

// "#7<TAB>name<TAB>file", "# 7<TAB>..." or "#+7<TAB>...": a comment line
// whose first field reads as an id after the '#', with three fields.
bool IsItemBehindHash(std::string_view line) {
    const std::size_t firstTab = line.find('\t');
    if (firstTab == std::string_view::npos) return false;
    const std::size_t secondTab = line.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos || line.find('\t', secondTab + 1) != std::string_view::npos) return false;
    // The caller has made sure that line[0] is '#', so the scan starts behind it. The line of
    // kListingHeader also has three fields, but an 'i' follows its space, so it brings no warning.
    std::size_t at = 1;
    while (at < firstTab && line[at] == ' ') ++at;
    if (at < firstTab && (line[at] == '+' || line[at] == '-')) ++at;
    return at < firstTab && line[at] >= '0' && line[at] <= '9';
}

// One item line's fields (three or more), checked as ParseListing says;
// the failure is the line's one error. The line number is the caller's.
Result<ListedItem> ItemOf(const std::vector<std::string_view>& fields, bool manifest) {
    ListedItem item;
    const std::string name = UnescapeBytes(fields[1]);
    std::string fileName;
    if (manifest) {
        item.source = UnescapeBytes(fields[2]);
        if (item.source.empty()) return Failed("the source is empty");
        if (item.source.find('\0') != std::string::npos)
            return Failed("the source holds \\x00, which no file name can");
        if (fields.size() >= 4 && !fields[3].empty())
            fileName = UnescapeBytes(fields[3]);
        else if (name.empty())
            return Failed("the name is empty, so the file name (the fourth field) must be given");
        else
            fileName = name + ".wav";
    } else {
        fileName = UnescapeBytes(fields[2]);
    }
    // The id goes in as raw text and the two strings unescaped, so the length limits count real
    // bytes. A file name made from the item's name passes the same checks as a given one.
    Result<AudioItemRecord> record = RecordOf(fields[0], name, fileName);
    if (!record.ok()) return record.failure();
    item.record = record.value();
    if (!manifest) return item;
    if (Done usable = CheckVoiceFileName(fileName); !usable.ok()) return usable.failure();
    // Settings start at index 4, which a message calls field 5, since people count the columns
    // from 1.
    for (std::size_t column = 4; column < fields.size(); ++column) {
        if (fields[column].empty()) continue;  // a trailing or doubled tab
        if (Done setting = ParseSettingColumn(fields[column], item.settings); !setting.ok())
            return Failed("field " + std::to_string(column + 1) + ": " + setting.message());
    }
    return item;
}

}  // namespace

std::string ListingLine(const AudioItemRecord& record) {
    return std::to_string(record.id) + '\t' + EscapeBytes(FieldOf(record.name, sizeof record.name)) + '\t' +
           EscapeBytes(FieldOf(record.fileName, sizeof record.fileName)) + '\n';
}

Result<AudioItemRecord> RecordOf(std::string_view idText, const std::string& name, const std::string& fileName) {
    const Result<std::uint16_t> id = ParseId(idText);
    if (!id.ok()) return id.failure();
    if (Done sound = CheckString("the name", name, adlib::kMaxNameLength, true); !sound.ok()) return sound.failure();
    if (Done sound = CheckString("the file name", fileName, adlib::kMaxFileNameLength, false); !sound.ok())
        return sound.failure();
    // The braces zero the whole record. The copies below bring no terminator, so the zeros left
    // behind each string end it. The checks above must come first, as they bound what is copied.
    AudioItemRecord record{};
    record.id = id.value();
    std::memcpy(record.name, name.data(), name.size());
    std::memcpy(record.fileName, fileName.data(), fileName.size());
    return record;
}

Listing ParseListing(std::string_view text, ListingKind kind) {
    const bool manifest = kind == ListingKind::Manifest;
    Listing listing;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    bool reportedTooMany = false;
    // A byte-order mark, which some editors put before UTF-8 text, is no
    // part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    // Reported once for the whole file; otherwise nearly each line would fail on its NUL bytes.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
        listing.errors.push_back({1, "the file is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as "
                                     "UTF-8"});
        return listing;
    }
    // A last line without a line feed is still read, and a line feed at the very end makes no
    // extra empty line. For "a\nb" start goes 0, 2, 4 and stops, as 4 is past the size of 3.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // The CR must go before CheckControlBytes runs, which would report it as control byte
        // 0x0D.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '#' && IsItemBehindHash(line))
            listing.warnings.push_back({lineNumber, "this line starts with '#', so it is skipped as a comment; "
                                                    "write an item's id as digits alone, without '#'"});
        if (line.empty() || line[0] == '#') continue;

        const auto fail = [&](const std::string& message) { listing.errors.push_back({lineNumber, message}); };
        // Runs before the split, so a line of UTF-16 text gets the hint about its encoding and not
        // a complaint about its number of fields.
        if (Done clean = CheckControlBytes(line); !clean.ok()) {
            fail(clean.message());
            continue;
        }
        std::vector<std::string_view> fields;
        // Empty fields are kept, since a field's position gives its meaning: "7<TAB>a<TAB>" makes
        // three fields, the last one empty. In a manifest, an empty fourth field asks for the
        // default file name.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (!manifest && fields.size() != 3) {
            fail("expected 3 tab-separated fields (id, name, fileName)");
            continue;
        }
        if (manifest && fields.size() < 3) {
            fail("expected 3 or more tab-separated fields (id, name, source, then fileName if not name.wav, "
                 "then settings)");
            continue;
        }
        Result<ListedItem> item = ItemOf(fields, manifest);
        if (!item.ok()) {
            fail(item.message());
            continue;
        }
        // Tested after ItemOf, so faulty lines beyond the limit still get their own errors, while
        // the excess itself is reported once, at the first good item too many.
        if (listing.items.size() == adlib::kMaxItemCount) {
            if (!reportedTooMany)
                fail("more than " + std::to_string(adlib::kMaxItemCount) + " items: this is item " +
                     std::to_string(adlib::kMaxItemCount + 1));
            reportedTooMany = true;
            continue;
        }
        // A warning and not an error, because a file name may legally look like a setting; the
        // item is kept.
        if (manifest && fields.size() >= 4 && LooksLikeSetting(fields[3]))
            listing.warnings.push_back(
                {lineNumber, "the fourth field \"" + EscapeBytes(fields[3]) +
                                 "\" is taken as the clip's file name; to give settings with the default file name, "
                                 "leave the fourth field empty"});
        item.value().line = lineNumber;
        listing.items.push_back(std::move(item.value()));
    }
    return listing;
}

std::vector<AudioItemRecord> ListedRecords(const Listing& listing) {
    std::vector<AudioItemRecord> records;
    records.reserve(listing.items.size());
    for (const ListedItem& item : listing.items) records.push_back(item.record);
    return records;
}

}  // namespace adlib_tool
