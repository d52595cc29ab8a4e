// liactl - a host of the library for people: creates and checks management databases.
//
// Uses the library only through its public header, as the DECT stack does.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dectlia.h"
#include "schema.hpp"

namespace {

// What the library expects of one table: its column names by position. An empty name accepts
// any column; "A|B" accepts either name. `types` are the declared types where they are fixed
// (the caller-list reorganization re-creates tbl_clist with exactly these).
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
    {"tbl_inhomedev", {"ID", "EXT", "KINDOF", "NAME", "CALLCODE", "SCOPESCREEN|APPSCREEN", "SCOPESCREEN|APPSCREEN",
                       "CAMERA"}},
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

int usage() {
    std::fprintf(stderr,
                 "usage: liactl init FILE    create a management database (never overwrites)\n"
                 "       liactl check FILE   verify the tables and their column order\n");
    return 2;
}

bool exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

int init(const char *path) {
    if (exists(path)) {
        std::fprintf(stderr, "liactl: %s already exists; not overwriting it\n", path);
        return 1;
    }
    if (ifdb_liaInitialize(path) != 0) {
        std::fprintf(stderr, "liactl: cannot create %s\n", path);
        ifdb_liaDestroy();
        return 1;
    }
    // All tables or none: a file that failed half-way is removed, so init can be run again.
    const int ok = _ifdb_liaSQLCommandExec("BEGIN", nullptr, nullptr) &&
                   _ifdb_liaSQLCommandExec(dectlia::schema::kSql, nullptr, nullptr) &&
                   _ifdb_liaSQLCommandExec("COMMIT", nullptr, nullptr);
    ifdb_liaDestroy();
    if (!ok) {
        std::remove(path);
        std::fprintf(stderr, "liactl: could not create the tables in %s\n", path);
        return 1;
    }
    std::printf("liactl: created %s\n", path);
    return 0;
}

int check(const char *path) {
    if (!exists(path)) {
        std::fprintf(stderr, "liactl: %s does not exist\n", path);
        return 1;
    }
    if (ifdb_liaInitialize(path) != 0) {
        std::fprintf(stderr, "liactl: cannot open %s\n", path);
        ifdb_liaDestroy();
        return 1;
    }
    int problems = 0;
    for (const TableShape &want : kTables) {
        std::vector<Column> columns;
        const std::string pragma = std::string("PRAGMA table_info(") + want.table + ")";
        if (!_ifdb_liaSQLCommandExec(pragma.c_str(), collect_column, &columns)) {
            std::printf("%s: cannot be read\n", want.table);
            ++problems;
            continue;
        }
        if (columns.empty()) {
            std::printf("%s: missing\n", want.table);
            ++problems;
            continue;
        }
        bool table_ok = true;
        if (columns.size() != want.columns.size()) {
            std::printf("%s: has %zu columns, the library expects %zu\n", want.table, columns.size(),
                        want.columns.size());
            table_ok = false;
        }
        for (std::size_t i = 0; i < std::min(columns.size(), want.columns.size()); ++i) {
            if (!accepts(want.columns[i], columns[i].name)) {
                std::printf("%s: column %zu is %s, the library expects %.*s\n", want.table, i + 1,
                            columns[i].name.c_str(), static_cast<int>(want.columns[i].size()),
                            want.columns[i].data());
                table_ok = false;
            }
            if (i < want.types.size() && !same_name(want.types[i], columns[i].type)) {
                std::printf("%s: column %zu %s is declared %s, the library expects %.*s\n", want.table, i + 1,
                            columns[i].name.c_str(), columns[i].type.c_str(), static_cast<int>(want.types[i].size()),
                            want.types[i].data());
                table_ok = false;
            }
        }
        // New rows are numbered by SQLite: the first column must be the integer primary key.
        if (!columns.empty() && !(columns[0].primary_key && same_name(columns[0].type, "INTEGER"))) {
            std::printf("%s: column 1 %s is not the INTEGER PRIMARY KEY\n", want.table, columns[0].name.c_str());
            table_ok = false;
        }
        if (std::strcmp(want.table, "tbl_appdev") == 0) {
            for (std::string_view named : kAppdevNamed) {
                if (std::none_of(columns.begin(), columns.end(),
                                 [&](const Column &c) { return same_name(c.name, named); })) {
                    std::printf("%s: has no column %.*s\n", want.table, static_cast<int>(named.size()), named.data());
                    table_ok = false;
                }
            }
        }
        if (std::strcmp(want.table, "tbl_inhomedev") == 0 && columns.size() >= 7 &&
            same_name(columns[5].name, columns[6].name)) {
            std::printf("%s: columns 6 and 7 must be SCOPESCREEN and APPSCREEN\n", want.table);
            table_ok = false;
        }
        if (table_ok) std::printf("%s: ok\n", want.table);
        else ++problems;
    }
    ifdb_liaDestroy();
    if (problems) {
        std::printf("liactl: %s has %d table%s that the library cannot use\n", path, problems, problems == 1 ? "" : "s");
        return 1;
    }
    std::printf("liactl: %s is a usable management database\n", path);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) return usage();
    const std::string_view command = argv[1];
    if (command == "init") return init(argv[2]);
    if (command == "check") return check(argv[2]);
    return usage();
}
