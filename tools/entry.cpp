// entry.cpp - the phonebook entries as stored, read through the library's executor: a handset's
// entries in its own order, and one entry by its id.
#include "entry.hpp"

#include <cstdlib>

#include "database.hpp"

namespace liactl {

namespace {

int collect_ids(void *arg, int n, char **values, char **) {
    if (n > 0 && values[0]) static_cast<std::vector<long long> *>(arg)->push_back(std::atoll(values[0]));
    return 0;
}

int collect_entry(void *arg, int n, char **values, char **) {
    auto &entry = *static_cast<std::optional<StoredEntry> *>(arg);
    entry.emplace();
    for (int i = 0; i < n && i < static_cast<int>(kEntryTextCount); ++i)
        entry->texts[static_cast<std::size_t>(i)] = values[i] ? values[i] : "";
    return 0;
}

// The statements name the phonebook's ID and the texts' columns (psz_PBookFields).
static_assert(schema::kPbook.names("ID"));

// "SELECT LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ID=": the entry's texts in the
// order of kEntryTexts.
std::string select_texts() {
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        if (i > 0) select += ", ";
        select += psz_PBookFields[kEntryTexts[i].column];
    }
    select += " FROM ";
    select += schema::kPbook.name;
    select += " WHERE ID=";
    return select;
}

const char *const kUnread = "the phonebook could not be read";

}  // namespace

std::optional<StoredEntry> stored_entry(const Database &db, long long id) {
    std::optional<StoredEntry> entry;
    db.exec((select_texts() + std::to_string(id)).c_str(), collect_entry, &entry, kUnread);
    if (entry) entry->id = id;
    return entry;
}

std::vector<StoredEntry> handset_entries(const Database &db, int handset) {
    std::string order;
    {
        LibraryOutput output = db.quiet();
        order = _ifdb_liaPBookFromHSCreate(handset, psz_PBookFields[PB_ID]);
    }
    std::vector<long long> ids;
    db.exec(("SELECT ID FROM " + order).c_str(), collect_ids, &ids, kUnread);
    std::vector<StoredEntry> entries;
    for (long long id : ids)
        if (std::optional<StoredEntry> entry = stored_entry(db, id)) entries.push_back(std::move(*entry));
    return entries;
}

}  // namespace liactl
