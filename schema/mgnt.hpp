// mgnt.hpp - the tables schema/mgnt.sql creates, described once for the library and the host
// tool: each table's name, its columns in the file's order with their declared types, and how
// the library uses each column.
//
// The management side owns the schema: it may add columns, indexes and triggers, and order the
// columns its own way. For the library to use a file's table, the table needs the columns the
// library names (kNamed), anywhere; where the library's default rows fill a table by position
// (INSERT without a column list), the table also needs exactly these columns, the filled ones
// (kFilled) at their places here. A test checks that schema/mgnt.sql creates exactly these
// tables and columns; the library's select lists are checked against them when it is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dectlia::schema {

// How the library uses a column (flags; a column without any is the management side's alone).
enum : std::uint8_t {
    kPrimaryKey = 1,  // the table's INTEGER PRIMARY KEY, which numbers new rows
    kNamed = 2,       // the library names it in its statements
    kFilled = 4,      // the library's default rows give it a value by position
};

struct Column {
    const char *name;
    const char *type;  // as declared in schema/mgnt.sql (SQLite takes it without case)
    std::uint8_t use;

    constexpr bool primary_key() const { return (use & kPrimaryKey) != 0; }
    constexpr bool named() const { return (use & kNamed) != 0; }
    constexpr bool filled() const { return (use & kFilled) != 0; }
};

struct Table {
    const char *name;
    std::span<const Column> columns;

    // The place of the column `name` (ASCII case ignored, as SQLite compares column names), or
    // -1 for a name the table does not have.
    constexpr int place(std::string_view column) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (same_name(columns[i].name, column)) return static_cast<int>(i);
        return -1;
    }
    // True when the library names `column` of this table in its statements.
    constexpr bool names(std::string_view column) const {
        const int at = place(column);
        return at >= 0 && columns[static_cast<std::size_t>(at)].named();
    }
    // True when the library's default rows fill the table by position: a file's table must have
    // exactly these columns, each filled one at its place.
    constexpr bool filled_by_position() const {
        for (const Column &c : columns)
            if (c.filled()) return true;
        return false;
    }

    static constexpr bool same_name(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
            const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
            if (x != y) return false;
        }
        return true;
    }
};

namespace detail {

// Management user accounts; the reset's default rows fill every column by position.
inline constexpr Column kUser[] = {
    {"ID", "INTEGER", kPrimaryKey | kNamed | kFilled},
    {"LOGIN", "TEXT", kFilled},
    {"PASSWORD", "TEXT", kFilled},
    {"ACCESSLEVEL", "INTEGER", kFilled},
    {"ACCESS", "TEXT", kFilled},
};

// The caller list; a table an earlier version's rebuild left is made again with these types.
inline constexpr Column kClist[] = {
    {"ID", "integer", kPrimaryKey | kNamed},
    {"TDATE", "text", kNamed},
    {"CALLERID", "text", kNamed},
    {"DEVICE", "text", kNamed},
    {"VALIDITY", "integer", kNamed},
    {"TYPE", "integer", kNamed},
};

// The phonebook; ATTRIBUTE is the management side's (it is named in psz_PBookFields only).
inline constexpr Column kPbook[] = {
    {"ID", "INTEGER", kPrimaryKey | kNamed},
    {"LNAME", "TEXT", kNamed},
    {"FNAME", "TEXT", kNamed},
    {"HOME", "TEXT", kNamed},
    {"OFFICE", "TEXT", kNamed},
    {"MOBILE", "TEXT", kNamed},
    {"ACCRIGHTS", "TEXT", kNamed},
    {"ATTRIBUTE", "TEXT", 0},
};

// The in-home devices; the default installation names its columns.
inline constexpr Column kInhomedev[] = {
    {"ID", "INTEGER", kPrimaryKey | kNamed},
    {"EXT", "TEXT", kNamed},
    {"KINDOF", "TEXT", kNamed},
    {"NAME", "TEXT", kNamed},
    {"CALLCODE", "TEXT", kNamed},
    {"SCOPESCREEN", "TEXT", kNamed},
    {"APPSCREEN", "TEXT", kNamed},
    {"CAMERA", "TEXT", kNamed},
};

// The registered DECT devices; ID is the handset number, given by the caller.
inline constexpr Column kDectdev[] = {
    {"ID", "INTEGER", kPrimaryKey | kNamed},
    {"EXT", "TEXT", kNamed},
    {"IPEI", "TEXT", kNamed},
    {"MODEL", "INTEGER", kNamed},
    {"NAME", "TEXT", kNamed},
    {"STATUS", "INTEGER", kNamed},
    {"TYPE", "INTEGER", kNamed},
};

// The app devices; the reset's default slots give id (a new one), LNAME and ONLINE by position,
// and NULL to the others.
inline constexpr Column kAppdev[] = {
    {"id", "INTEGER", kPrimaryKey | kNamed | kFilled},
    {"PWD", "TEXT", kNamed},
    {"NONCE", "TEXT", kNamed},
    {"SESSIONKEY", "TEXT", kNamed},
    {"LNAME", "TEXT", kNamed | kFilled},
    {"ONLINE", "INTEGER", kFilled},
    {"SIP_LINK", "TEXT", kNamed},
    {"DEVINFO", "TEXT", 0},
};

}  // namespace detail

inline constexpr Table kUser{"tbl_user", detail::kUser};
inline constexpr Table kClist{"tbl_clist", detail::kClist};
inline constexpr Table kPbook{"tbl_pbook", detail::kPbook};
inline constexpr Table kInhomedev{"tbl_inhomedev", detail::kInhomedev};
inline constexpr Table kDectdev{"tbl_dectdev", detail::kDectdev};
inline constexpr Table kAppdev{"tbl_appdev", detail::kAppdev};

// Every table, in the order schema/mgnt.sql creates them.
inline constexpr const Table *kTables[] = {&kUser, &kClist, &kPbook, &kInhomedev, &kDectdev, &kAppdev};

}  // namespace dectlia::schema
