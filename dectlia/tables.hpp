// tables.hpp - what the library's statements take from the management tables: for each read,
// the columns it names, in the order of its select list, and the statement texts built from
// those lists and from the tables' description (schema/mgnt.hpp). The reads take a column's
// place in a row from their list, so that a name and its place cannot drift apart; the rows are
// the same whatever order the table keeps its columns in and whatever it adds.
//
// Every name a list holds is one its table's description says the library names: a list that
// holds another does not compile. A column a read names that a file's table lacks fails the
// read's prepare ("no such column: X"). No caller text ever goes into these statements.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "mgnt.hpp"

namespace dectlia::tables {

// Reached only by a compile-time check that fails, which then does not compile (these are no
// constexpr functions).
void not_a_column_of_this_select_list();
void not_a_column_the_library_names();

// The columns a read names, in the order of its select list, and the table they are of.
template <std::size_t N>
struct Columns {
    const schema::Table *table;
    std::array<std::string_view, N> names;

    template <typename... Name>
    consteval explicit Columns(const schema::Table &of, Name... name) : table(&of), names{std::string_view(name)...} {
        for (const std::string_view n : names)
            if (!of.names(n)) not_a_column_the_library_names();
    }

    static constexpr std::size_t size() { return N; }

    // The place of `name` in the list, its index in a row of the list's statement. A name the
    // list does not hold does not compile.
    consteval int at(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) return static_cast<int>(i);
        not_a_column_of_this_select_list();
        return -1;
    }

    // True when `other`, of the same table, begins with this list's columns in this order: rows
    // of both statements hold these columns at the same places.
    template <std::size_t M>
    consteval bool starts(const Columns<M> &other) const {
        if (M < N || table != other.table) return false;
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] != other.names[i]) return false;
        return true;
    }
};
template <typename... Name>
Columns(const schema::Table &, Name...) -> Columns<sizeof...(Name)>;

// A string literal as a template argument.
template <std::size_t N>
struct Literal {
    char text[N]{};
    consteval Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// A statement whose rows hold the columns of `List`, in the list's order.
template <const auto &List>
struct Select {
    std::string_view text;
};

namespace detail {

// One description of a statement text serves to measure it and to write it.
struct Count {
    std::size_t n = 0;
    constexpr void put(std::string_view s) { n += s.size(); }
};
struct Write {
    char *at;
    constexpr void put(std::string_view s) {
        for (const char c : s) *at++ = c;
    }
};

template <typename Sink, typename Names>
constexpr void join(Sink &out, const Names &names, std::string_view separator) {
    bool first = true;
    for (const auto &name : names) {
        if (!first) out.put(separator);
        out.put(name);
        first = false;
    }
}

template <typename Sink>
constexpr void join_columns(Sink &out, const schema::Table &table) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) out.put(",");
        out.put(table.columns[i].name);
    }
}

// "INSERT INTO <table>(<the list's columns, joined by ",">)"
template <typename Sink, typename List>
constexpr void insert_into(Sink &out, const List &list) {
    out.put("INSERT INTO ");
    out.put(list.table->name);
    out.put("(");
    join(out, list.names, ",");
    out.put(")");
}

// "SELECT <the list's columns, joined by ", "> <Rest>"
template <const auto &List, Literal Rest>
struct SelectText {
    template <typename Sink>
    static constexpr void write(Sink &out) {
        out.put("SELECT ");
        join(out, List.names, ", ");
        out.put(" ");
        out.put(Rest.view());
    }
};

// "INSERT INTO <table>(<the list's columns, joined by ",">) <Rest>"
template <const auto &List, Literal Rest>
struct InsertText {
    template <typename Sink>
    static constexpr void write(Sink &out) {
        insert_into(out, List);
        out.put(" ");
        out.put(Rest.view());
    }
};

// "INSERT INTO <table>(<every column of the table, joined by ",">) <Rest>"
template <const schema::Table &T, Literal Rest>
struct InsertEveryText {
    template <typename Sink>
    static constexpr void write(Sink &out) {
        out.put("INSERT INTO ");
        out.put(T.name);
        out.put("(");
        join_columns(out, T);
        out.put(") ");
        out.put(Rest.view());
    }
};

// "INSERT INTO <table>(<the list's columns>) SELECT <the same> FROM <From>"
template <const auto &List, Literal From>
struct CopyText {
    template <typename Sink>
    static constexpr void write(Sink &out) {
        insert_into(out, List);
        out.put(" SELECT ");
        join(out, List.names, ",");
        out.put(" FROM ");
        out.put(From.view());
    }
};

// "CREATE TABLE <table> (<column> <type>[ primary key], ...)", as the description declares it.
template <const schema::Table &T>
struct CreateText {
    template <typename Sink>
    static constexpr void write(Sink &out) {
        out.put("CREATE TABLE ");
        out.put(T.name);
        out.put(" (");
        for (std::size_t i = 0; i < T.columns.size(); ++i) {
            if (i > 0) out.put(", ");
            out.put(T.columns[i].name);
            out.put(" ");
            out.put(T.columns[i].type);
            if (T.columns[i].primary_key()) out.put(" primary key");
        }
        out.put(")");
    }
};

// "<Head><table>": a statement over a whole table.
template <Literal Head, const schema::Table &T>
struct OverText {
    template <typename Sink>
    static constexpr void write(Sink &out) {
        out.put(Head.view());
        out.put(T.name);
    }
};

template <typename Text>
consteval std::size_t length() {
    Count count;
    Text::write(count);
    return count.n;
}

// The text with a terminating zero, built when the library is compiled.
template <typename Text>
inline constexpr auto kText = [] {
    std::array<char, length<Text>() + 1> out{};
    Write writer{out.data()};
    Text::write(writer);
    return out;
}();

template <typename Text>
constexpr std::string_view text() {
    return std::string_view(kText<Text>.data(), kText<Text>.size() - 1);
}

}  // namespace detail

// The statement "SELECT <columns of List> <Rest>".
template <const auto &List, Literal Rest>
constexpr Select<List> select() {
    return Select<List>{detail::text<detail::SelectText<List, Rest>>()};
}

// "INSERT INTO <table of List>(<columns of List>) <Rest>".
template <const auto &List, Literal Rest>
constexpr std::string_view insert() {
    return detail::text<detail::InsertText<List, Rest>>();
}

// "INSERT INTO <table>(<every column of the table, in its order>) <Rest>": values given by the
// description's order, which land in their columns in a file's table of any order.
template <const schema::Table &T, Literal Rest>
constexpr std::string_view insert_every() {
    return detail::text<detail::InsertEveryText<T, Rest>>();
}

// "INSERT INTO <table of List>(<columns of List>) SELECT <the same> FROM <From>".
template <const auto &List, Literal From>
constexpr std::string_view copy_from() {
    return detail::text<detail::CopyText<List, From>>();
}

// The table as the description declares it: "CREATE TABLE <table> (<column> <type>, ...)".
template <const schema::Table &T>
constexpr std::string_view create() {
    return detail::text<detail::CreateText<T>>();
}

// "<Head><table>", such as "SELECT COUNT(ID) FROM tbl_user".
template <Literal Head, const schema::Table &T>
constexpr std::string_view over() {
    return detail::text<detail::OverText<Head, T>>();
}

// Every text above ends with a zero right after its view (kText), so that its data() serves as a
// C text too.

// Where the columns of `list` stand in a row whose column names are `names` (as a row callback
// receives them): place i receives the row's index of the list's column i, the first column of
// that name, ASCII case ignored. False, with `at` undefined, when the row lacks one of them.
// For rows of statements the library does not build (the host's own "select *").
template <std::size_t N>
bool locate(const Columns<N> &list, int n_columns, char *const *names, std::array<int, N> &at) {
    auto same = [](std::string_view a, const char *b) {
        std::size_t i = 0;
        for (; i < a.size(); ++i) {
            const char x = a[i], y = b[i];
            if (y == '\0') return false;
            const char lx = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
            const char ly = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
            if (lx != ly) return false;
        }
        return b[i] == '\0';
    };
    for (std::size_t i = 0; i < N; ++i) {
        at[i] = -1;
        for (int c = 0; c < n_columns && names != nullptr; ++c) {
            if (names[c] != nullptr && same(list.names[i], names[c])) {
                at[i] = c;
                break;
            }
        }
        if (at[i] < 0) return false;
    }
    return true;
}

// ---- tbl_clist --------------------------------------------------------------------------------
namespace clist {
// A packed call: its date, number, read flag and type, and the ID that marks it as read.
inline constexpr Columns kCall{schema::kClist, "ID", "TDATE", "CALLERID", "VALIDITY", "TYPE"};
// ... and the device text that names a door call, for the lists that hold door calls.
inline constexpr Columns kDoorCall{schema::kClist, "ID", "TDATE", "CALLERID", "VALIDITY", "TYPE", "DEVICE"};
static_assert(kCall.starts(kDoorCall), "a call's columns stand at the same places in both lists");
// What storing a call writes: every column but the ID, which SQLite gives.
inline constexpr Columns kStored{schema::kClist, "TDATE", "CALLERID", "DEVICE", "VALIDITY", "TYPE"};
}  // namespace clist

// ---- tbl_pbook --------------------------------------------------------------------------------
namespace pbook {
// A packed entry: its id (for the cash view), names and numbers.
inline constexpr Columns kEntry{schema::kPbook, "ID", "LNAME", "FNAME", "HOME", "OFFICE", "MOBILE"};
// An entry a whole-phonebook delete works through: its id and its access rights.
inline constexpr Columns kHolders{schema::kPbook, "ID", "ACCRIGHTS"};
}  // namespace pbook

// ---- tbl_dectdev ------------------------------------------------------------------------------
namespace dectdev {
// A device as its trace line, its internal names record and its entity record take it.
inline constexpr Columns kDevice{schema::kDectdev, "ID", "EXT", "IPEI", "MODEL", "NAME", "STATUS", "TYPE"};
}  // namespace dectdev

// ---- tbl_inhomedev ----------------------------------------------------------------------------
namespace inhome {
// A device of a handset list (an internal names record): its name and call code.
inline constexpr Columns kListed{schema::kInhomedev, "NAME", "CALLCODE"};
// A container entry of the app lists and the lookup by extension.
inline constexpr Columns kEntry{schema::kInhomedev, "ID", "CALLCODE", "KINDOF", "NAME", "CAMERA"};
// A door-device record.
inline constexpr Columns kDoor{schema::kInhomedev, "NAME", "CALLCODE", "CAMERA"};
}  // namespace inhome

}  // namespace dectlia::tables
