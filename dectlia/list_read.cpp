// list_read.cpp - the helpers the window reads share: the small row visitors, the walk of
// in-home rows as internal names records, the handset name writer and the row counter.
#include "list_read.hpp"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "ifdb_lia.hpp"
#include "sql.hpp"
#include "text.hpp"

namespace dectlia::list_read {

int noop_visitor(void *, int, char **, char **) { return 0; }

int count_reader(void *arg, int n, char **values, char **) {
    *static_cast<int *>(arg) = core::to_int(sql::column_text(n, values, 0));
    return 0;
}

sql::Outcome read_inhome_rows(tables::Select<tables::inhome::kListed> statement, ifdb_ReadCursor &cursor) {
    constexpr int kName = tables::inhome::kListed.at("NAME"), kCallCode = tables::inhome::kListed.at("CALLCODE");
    sql::Query rows(statement.text);
    while (rows.next()) {
        if (in_window(cursor)) {
            const char *name = rows.text(kName);
            const char *call_code = rows.text(kCallCode);
            if (!rows.ok()) break;  // a text SQLite could not give: no record from part of a row
            add_handset_name(cursor, name, record::kFieldName);
            add_bounded(cursor, call_code, record::kFieldIdentifier);
            add(cursor, "9", record::kFieldType);
            add(cursor, "", record::kFieldEntry);
            add(cursor, "0", record::kFieldOwnEntry);
            end_record(cursor);
        }
        ++cursor.n_Index;
    }
    return rows.outcome();
}

void add_handset_name(ifdb_ReadCursor &cursor, const char *name, std::uint8_t id) {
    // The conversion takes the whole name, in a zero-filled area of at least width + 1 bytes as
    // the fitting expects: on the stack for any real name, on the heap for an outsized one.
    std::array<char, 256> fixed{};
    std::string outsized;
    const std::size_t length = std::strlen(name);
    std::span<char> area(fixed);
    if (length >= fixed.size()) {
        outsized.assign(length + 1, '\0');
        area = std::span<char>(outsized);
    }
    std::memcpy(area.data(), name, length);
    text::fit_name(area, static_cast<int>(record::kNameWidth));
    add(cursor, area.data(), id);
}

void count_rows(std::string_view text, int &count) {
    sql::Query rows(text);
    while (rows.next()) ++count;
}

}  // namespace dectlia::list_read
