// table_check.cpp - the tables' columns read with PRAGMA table_info through the library's
// executor and compared with the shape the library reads.
#include "table_check.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "database.hpp"

namespace liactl {

namespace {

// What the library expects of one table: its column names by position. An empty name accepts
// any column; "A|B" accepts either name. `types` are the declared types where they are fixed
// (tbl_clist's: earlier versions re-created the caller list with exactly these at every delete).
struct TableShape {
    const char *table;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> types = {};
};

const std::vector<TableShape> kTables = {
    {"tbl_user", {"ID", "", "", "", ""}},
    {"tbl_clist",
     {"ID", "TDATE", "CALLERID", "DEVICE", "VALIDITY", "TYPE"},
     {"integer", "text", "text", "text", "integer", "integer"}},
    {"tbl_pbook", {"ID", "LNAME", "FNAME", "HOME", "OFFICE", "MOBILE", "ACCRIGHTS", "ATTRIBUTE"}},
    {"tbl_inhomedev",
     {"ID", "EXT", "KINDOF", "NAME", "CALLCODE", "SCOPESCREEN|APPSCREEN", "SCOPESCREEN|APPSCREEN", "CAMERA"}},
    {"tbl_dectdev", {"ID", "EXT", "IPEI", "MODEL", "NAME", "STATUS", "TYPE"}},
    {"tbl_appdev", {"ID", "", "", "", "LNAME", "", "", ""}},
};
// Columns of tbl_appdev that the library names but whose place is free.
const std::vector<std::string_view> kAppdevNamed = {"PWD", "NONCE", "SESSIONKEY", "SIP_LINK"};

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool accepts(std::string_view expected, std::string_view actual) {
    if (expected.empty()) return true;
    for (std::size_t start = 0;;) {
        std::size_t bar = expected.find('|', start);
        if (same_name(expected.substr(start, bar - start), actual)) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

// One row of PRAGMA table_info.
struct Column {
    std::string name, type;
    bool primary_key = false;
};

int collect_column(void *arg, int n_columns, char **values, char **names) {
    Column column;
    for (int c = 0; c < n_columns; ++c) {
        const char *v = values[c] ? values[c] : "";
        if (std::strcmp(names[c], "name") == 0) column.name = v;
        if (std::strcmp(names[c], "type") == 0) column.type = v;
        if (std::strcmp(names[c], "pk") == 0) column.primary_key = std::strcmp(v, "1") == 0;
    }
    static_cast<std::vector<Column> *>(arg)->push_back(column);
    return 0;
}

std::string text_of(std::string_view v) { return std::string(v); }

// What is wrong with the columns by their places: their number, names and declared types.
void compare_places(const TableShape &want, const std::vector<Column> &columns, std::vector<std::string> &problems) {
    if (columns.size() != want.columns.size())
        problems.push_back("has " + std::to_string(columns.size()) + " columns, the library expects " +
                           std::to_string(want.columns.size()));
    for (std::size_t i = 0; i < std::min(columns.size(), want.columns.size()); ++i) {
        const std::string place = "column " + std::to_string(i + 1);
        if (!accepts(want.columns[i], columns[i].name))
            problems.push_back(place + " is " + columns[i].name + ", the library expects " + text_of(want.columns[i]));
        if (i < want.types.size() && !same_name(want.types[i], columns[i].type))
            problems.push_back(place + " " + columns[i].name + " is declared " + columns[i].type +
                               ", the library expects " + text_of(want.types[i]));
    }
}

// What is wrong beyond the places: the key, the named columns of tbl_appdev, the two screens
// of tbl_inhomedev.
void compare_rest(const TableShape &want, const std::vector<Column> &columns, std::vector<std::string> &problems) {
    // New rows are numbered by SQLite: the first column must be the integer primary key.
    if (!(columns[0].primary_key && same_name(columns[0].type, "INTEGER")))
        problems.push_back("column 1 " + columns[0].name + " is not the INTEGER PRIMARY KEY");
    if (std::strcmp(want.table, "tbl_appdev") == 0) {
        for (std::string_view named : kAppdevNamed) {
            if (std::none_of(columns.begin(), columns.end(), [&](const Column &c) { return same_name(c.name, named); }))
                problems.push_back("has no column " + text_of(named));
        }
    }
    if (std::strcmp(want.table, "tbl_inhomedev") == 0 && columns.size() >= 7 &&
        same_name(columns[5].name, columns[6].name))
        problems.push_back("columns 6 and 7 must be SCOPESCREEN and APPSCREEN");
}

TableVerdict check_table(const Database &db, const TableShape &want) {
    TableVerdict verdict{want.table, {}, std::nullopt};
    std::vector<Column> columns;
    const std::string pragma = std::string("PRAGMA table_info(") + want.table + ")";
    LibraryOutput output = db.quiet();
    const int ok = _ifdb_liaSQLCommandExec(pragma.c_str(), collect_column, &columns);
    const std::string printed = output.stop();
    if (!ok) {
        verdict.error = db.error();
        const std::string why = last_error_line(printed);
        verdict.problems.push_back(why.empty() ? "cannot be read" : "cannot be read: " + why);
        return verdict;
    }
    if (columns.empty()) {
        verdict.problems.push_back("missing");
        return verdict;
    }
    compare_places(want, columns, verdict.problems);
    compare_rest(want, columns, verdict.problems);
    return verdict;
}

}  // namespace

std::vector<TableVerdict> check_tables(const Database &db, const std::vector<std::string> &tables) {
    std::vector<TableVerdict> verdicts;
    for (const TableShape &shape : kTables) {
        if (std::find(tables.begin(), tables.end(), shape.table) == tables.end()) continue;
        verdicts.push_back(check_table(db, shape));
        if (verdicts.back().error) break;
    }
    return verdicts;
}

}  // namespace liactl
