// table_check.cpp - the tables' columns read with PRAGMA table_info through the library's
// executor and compared with the tables' one description (schema/mgnt.hpp).
#include "table_check.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "database.hpp"

namespace liactl {

namespace {

// What liactl check asks of a table is read from its description (schema/mgnt.hpp): the
// columns of the plain schema, as many and in its order. In a table that the library's default
// rows fill by position only the count is fixed and, at their places, the columns the library
// both names and fills; the other columns it names may stand anywhere there. The primary key
// must be the INTEGER PRIMARY KEY at its place. Two things the description does not say are the
// tool's own: the caller list's declared types are fixed (earlier versions re-created the caller
// list with exactly these at every delete), and the in-home devices' two screens may stand in
// either order.
const schema::Table &kFixedTypes = schema::kClist;
constexpr std::string_view kScreens[] = {"SCOPESCREEN", "APPSCREEN"};
static_assert(schema::kInhomedev.place(kScreens[0]) >= 0 && schema::kInhomedev.place(kScreens[1]) >= 0);

bool same_name(std::string_view a, std::string_view b) { return schema::Table::same_name(a, b); }

bool is_screen(const schema::Table &table, const schema::Column &column) {
    return &table == &schema::kInhomedev &&
           std::any_of(std::begin(kScreens), std::end(kScreens), [&](std::string_view s) { return s == column.name; });
}

// The names a column at this place of the description may have; empty: any.
std::vector<std::string_view> accepted(const schema::Table &table, const schema::Column &column) {
    if (table.filled_by_position() && !(column.named() && column.filled())) return {};
    if (is_screen(table, column)) return {std::begin(kScreens), std::end(kScreens)};
    return {column.name};
}

// "A|B" for a message.
std::string alternatives(const std::vector<std::string_view> &names) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty()) text += "|";
        text += name;
    }
    return text;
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

// What is wrong with the columns by their places: their number, names and declared types.
void compare_places(const schema::Table &want, const std::vector<Column> &columns, std::vector<std::string> &problems) {
    if (columns.size() != want.columns.size())
        problems.push_back("has " + std::to_string(columns.size()) + " columns, the library expects " +
                           std::to_string(want.columns.size()));
    for (std::size_t i = 0; i < std::min(columns.size(), want.columns.size()); ++i) {
        const std::string place = "column " + std::to_string(i + 1);
        const std::vector<std::string_view> names = accepted(want, want.columns[i]);
        if (!names.empty() && std::none_of(names.begin(), names.end(),
                                           [&](std::string_view name) { return same_name(name, columns[i].name); }))
            problems.push_back(place + " is " + columns[i].name + ", the library expects " + alternatives(names));
        if (&want == &kFixedTypes && !same_name(want.columns[i].type, columns[i].type))
            problems.push_back(place + " " + columns[i].name + " is declared " + columns[i].type +
                               ", the library expects " + want.columns[i].type);
    }
}

// What is wrong beyond the places: the key, and the named columns whose place is free.
void compare_rest(const schema::Table &want, const std::vector<Column> &columns, std::vector<std::string> &problems) {
    // New rows are numbered by SQLite: the key must be the integer primary key.
    for (std::size_t i = 0; i < want.columns.size() && i < columns.size(); ++i) {
        if (!want.columns[i].primary_key()) continue;
        if (!(columns[i].primary_key && same_name(columns[i].type, "INTEGER")))
            problems.push_back("column " + std::to_string(i + 1) + " " + columns[i].name +
                               " is not the INTEGER PRIMARY KEY");
    }
    for (const schema::Column &named : want.columns) {
        if (!named.named() || !accepted(want, named).empty()) continue;
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const Column &c) { return same_name(c.name, named.name); }))
            problems.push_back(std::string("has no column ") + named.name);
    }
}

// The in-home devices' two screens, in either order at their places, must both be there.
void compare_screens(const schema::Table &want, const std::vector<Column> &columns,
                     std::vector<std::string> &problems) {
    if (&want != &schema::kInhomedev) return;
    const auto first = static_cast<std::size_t>(want.place(kScreens[0]));
    const auto second = static_cast<std::size_t>(want.place(kScreens[1]));
    if (columns.size() > std::max(first, second) && same_name(columns[first].name, columns[second].name))
        problems.push_back("columns " + std::to_string(first + 1) + " and " + std::to_string(second + 1) + " must be " +
                           std::string(kScreens[0]) + " and " + std::string(kScreens[1]));
}

TableVerdict check_table(const Database &db, const schema::Table &want) {
    TableVerdict verdict{want.name, {}, std::nullopt};
    std::vector<Column> columns;
    const std::string pragma = std::string("PRAGMA table_info(") + want.name + ")";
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
    compare_screens(want, columns, verdict.problems);
    return verdict;
}

}  // namespace

std::vector<TableVerdict> check_tables(const Database &db, const Tables &tables) {
    std::vector<TableVerdict> verdicts;
    for (const schema::Table *table : schema::kTables) {
        if (std::find(tables.begin(), tables.end(), table) == tables.end()) continue;
        verdicts.push_back(check_table(db, *table));
        if (verdicts.back().error) break;
    }
    return verdicts;
}

}  // namespace liactl
