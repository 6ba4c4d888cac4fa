/*
 * Settles the id, name and clip file name of an item about to be added or replaced. Whichever of
 * id and name is missing is taken from the existing record that the other one finds, and the file
 * name then follows from the option given, the replaced record or the name, in that order. Nothing
 * is changed in the records.
 */
#include "voice/added_item.h"

#include "adlib.hpp"
#include "catalog/catalog_listing.h"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

Result<AddedItemNames> NameAddedItem(const std::vector<AudioItemRecord>& records, bool replace,
                             const std::optional<std::string>& id, const std::optional<std::string>& name,
                             const std::optional<std::string>& fileName) {
    if (!id && !name) return Failed("give --id or --name (or both) of the item to add");
    // Past this check, a missing id or name implies --replace, which the lookups below rely on.
    if ((!id || !name) && !replace)
        return Failed(std::string("a new item needs both --id and --name; ") +
                       "--replace finds the item it replaces by either alone");
    AddedItemNames names;
    names.id = id.value_or("");
    names.name = name ? UnescapeBytes(*name) : std::string();
    // The item that the one given names, when only one is given.
    const AudioItemRecord* replaced = nullptr;
    if (!name) {
        // The id is checked as a listing checks it; the name here is a stand-in.
        const Result<AudioItemRecord> parsed = RecordOf(*id, "x", "x.wav");
        // Parsing gives the numeric id to compare with the records; names.id keeps the text as
        // given.
        if (!parsed.ok()) return parsed.failure();
        for (const AudioItemRecord& record : records)
            if (record.id == parsed.value().id) {
                replaced = &record;
                break;
            }
        if (!replaced)
            return Failed("--id " + *id + ": no item has this id, so --replace has nothing to replace; "
                           "give --name too to add a new item");
        names.name = std::string(adlib::FieldText(replaced->name));
    } else if (!id) {
        for (const AudioItemRecord& record : records)
            if (FoldName(adlib::FieldText(record.name)) == FoldName(names.name)) {
                replaced = &record;
                break;
            }
        if (!replaced)
            return Failed("--name " + *name + ": no item has this name, so --replace has nothing to replace; "
                           "give --id too to add a new item");
        names.id = std::to_string(replaced->id);
    }
    // Both id and folded name must match. If item 5 is renamed to "Bye", no record matches and its
    // file becomes "Bye.wav" unless --file says otherwise. An id that does not parse is not
    // reported here.
    if (!replaced && replace && id && name) {
        // The same item given by both, its name unchanged: it keeps its file.
        const Result<AudioItemRecord> parsed = RecordOf(*id, "x", "x.wav");
        if (parsed.ok())
            for (const AudioItemRecord& record : records)
                if (record.id == parsed.value().id && FoldName(adlib::FieldText(record.name)) == FoldName(names.name)) {
                    replaced = &record;
                    break;
                }
    }
    if (fileName)
        names.fileName = UnescapeBytes(*fileName);
    else if (replaced)
        names.fileName = std::string(adlib::FieldText(replaced->fileName));
    else if (names.name.empty())
        return Failed("the name is empty, so --file must name the clip's file");
    else
        names.fileName = names.name + ".wav";
    return names;
}

}  // namespace adlib_tool
