// list_read.cpp - the helpers the window reads share: the small row visitors, the walk of
// in-home rows as internal names records, the date of field 2 and the row counter.
#include "list_read.hpp"

#include <ctime>

#include "ifdb_lia.hpp"
#include "sql.hpp"
#include "text.hpp"

namespace dectlia::list_read {

int noop_visitor(void *, int, char **, char **) { return 0; }

int count_reader(void *arg, int n, char **values, char **) {
    *static_cast<int *>(arg) = text::to_int(sql::column_text(n, values, 0));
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
            add_name(cursor, name, record::kFieldName, text::Conversion::Latin9);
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

bool format_date(std::int64_t seconds, Seconds given, std::span<char, kDateText> out) noexcept {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return false;
    // The year within its century, 0..99 also before the year 0, as %y gives it (tm_year counts
    // from 1900, and takes no sum with it that could overflow).
    const int year = (local.tm_year % 100 + 100) % 100;
    const int parts[] = {local.tm_mday, local.tm_mon + 1, year,
                         local.tm_hour, local.tm_min,     given == Seconds::Given ? local.tm_sec : 0};
    char *at = out.data();
    for (const int v : parts) {
        *at++ = static_cast<char>('0' + v / 10);
        *at++ = static_cast<char>('0' + v % 10);
    }
    *at = '\0';
    return true;
}

void count_rows(std::string_view text, int &count) {
    sql::Query rows(text);
    while (rows.next()) ++count;
}

}  // namespace dectlia::list_read
