// The tab-separated listing of a catalogue: one item a line,
// "id<TAB>name<TAB>fileName", strings shown as text_escape.h shows them.
// `adlib list --format tsv` writes it and `adlib make-catalog` reads it.
// A voice's manifest, which `adlib build` reads, is the same text with a
// recording in the third column: "id<TAB>name<TAB>source[<TAB>fileName]".
#ifndef ADLIB_TOOLS_CATALOG_CATALOG_LISTING_H
#define ADLIB_TOOLS_CATALOG_CATALOG_LISTING_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "adlib.h"
#include "base/result.h"
#include "catalog/manifest_settings.h"

namespace adlib_tool {

// The comment line that heads a listing; readers skip it like any '#' line.
extern const char kListingHeader[];

std::string ListingLine(const AudioItemRecord& record);

struct ListingError {
    std::size_t line;  // counted from 1
    std::string message;
};

// What the lines hold: a catalogue's records, or a manifest's, each with
// the recording it is made from.
enum class ListingKind { Catalog, Manifest };

// One line that holds an item.
struct ListedItem {
    AudioItemRecord record{};
    std::size_t line = 0;   // counted from 1
    std::string source;     // a manifest's: the recording, unescaped; empty in a catalogue's
    LineSettings settings;  // a manifest's: what the line sets (manifest_settings.h)
};

struct Listing {
    std::vector<ListedItem> items;  // in the order of their lines
    std::vector<ListingError> errors;
    // Lines that are legal but likely a slip: a comment line that holds an
    // item whose id was written as a '#' reference ("#7<TAB>name<TAB>file"),
    // which is skipped like every comment.
    std::vector<ListingError> warnings;
};

// Reads a listing. A UTF-8 byte-order mark at the start is skipped (a
// UTF-16 one is an error); blank lines and lines whose first byte is '#'
// are skipped; a line may end in CR LF. Every other line must hold an id from
// 0 to 65535 in decimal digits, a name of at most 31 bytes and a file name
// of 1 to 255 bytes, counted after unescaping, with no raw control byte
// and no \x00; at most 65535 items. Each fault is one error.
//
// A manifest line has a source (not empty, no \x00) in the third column
// and the file name in an optional fourth; without it, or with it empty,
// the file name is the name plus ".wav", so the name must then not be
// empty. Any further columns are key=value settings (manifest_settings.h);
// empty ones are skipped. A manifest's file
// names are also where its clips are written, so each must pass
// CheckVoiceFileName (clip_file_name.h).
Listing ParseListing(std::string_view text, ListingKind kind = ListingKind::Catalog);

// The items' records, in their order: the catalogue the listing makes.
std::vector<AudioItemRecord> ListedRecords(const Listing& listing);

// The record of one line's fields, unescaped, checked as a line's are, for
// a record given some other way (`adlib add`); the failure is the first
// fault.
Result<AudioItemRecord> RecordOf(std::string_view idText, const std::string& name, const std::string& fileName);

}  // namespace adlib_tool

#endif
