// tables.hpp - what the library knows of the management tables: for each read, the columns it
// names, in the order of its select list. The reads' statements are built from these lists and
// take a column's place in a row from them, so that a name and its place cannot drift apart;
// the rows are the same whatever order the table keeps its columns in and whatever it adds.
//
// The management side owns the schema: nothing here describes a whole table, only what the
// library's reads take from it. A column a read names that the table lacks fails the read's
// prepare ("no such column: X"). No caller text ever goes into these statements.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace dectlia::tables {

// Reached only by a compile-time lookup of a name that a select list does not hold, which then
// does not compile (it is no constexpr function).
void not_a_column_of_this_select_list();

// The columns a read names, in the order of its select list.
template <std::size_t N>
struct Columns {
    std::array<std::string_view, N> names;

    template <typename... Name>
    constexpr explicit Columns(Name... name) : names{std::string_view(name)...} {}

    static constexpr std::size_t size() { return N; }

    // The place of `name` in the list, its index in a row of the list's statement. A name the
    // list does not hold does not compile.
    consteval int at(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) return static_cast<int>(i);
        not_a_column_of_this_select_list();
        return -1;
    }

    // True when `other` begins with this list's columns in this order: rows of both
    // statements hold these columns at the same places.
    template <std::size_t M>
    consteval bool starts(const Columns<M> &other) const {
        if (M < N) return false;
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] != other.names[i]) return false;
        return true;
    }
};
template <typename... Name>
Columns(Name...) -> Columns<sizeof...(Name)>;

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

inline constexpr std::string_view kSelect = "SELECT ";
inline constexpr std::string_view kComma = ", ";

template <const auto &List, Literal Rest>
consteval std::size_t select_length() {
    std::size_t n = kSelect.size() + 1 + Rest.view().size();
    for (std::size_t i = 0; i < List.size(); ++i) n += List.names[i].size() + (i > 0 ? kComma.size() : 0);
    return n;
}

// "SELECT <the list's columns, joined by ", "> <Rest>" and a terminating zero.
template <const auto &List, Literal Rest>
inline constexpr auto kText = [] {
    std::array<char, select_length<List, Rest>() + 1> out{};
    std::size_t at = 0;
    auto put = [&](std::string_view s) {
        for (const char c : s) out[at++] = c;
    };
    put(kSelect);
    for (std::size_t i = 0; i < List.size(); ++i) {
        if (i > 0) put(kComma);
        put(List.names[i]);
    }
    put(" ");
    put(Rest.view());
    return out;
}();

}  // namespace detail

// The statement "SELECT <columns of List> <rest>", built when the library is compiled.
template <const auto &List, Literal Rest>
constexpr Select<List> select() {
    constexpr auto &text = detail::kText<List, Rest>;
    return Select<List>{std::string_view(text.data(), text.size() - 1)};
}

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
inline constexpr Columns kCall{"ID", "TDATE", "CALLERID", "VALIDITY", "TYPE"};
// ... and the device text that names a door call, for the lists that hold door calls.
inline constexpr Columns kDoorCall{"ID", "TDATE", "CALLERID", "VALIDITY", "TYPE", "DEVICE"};
static_assert(kCall.starts(kDoorCall), "a call's columns stand at the same places in both lists");
}  // namespace clist

// ---- tbl_pbook --------------------------------------------------------------------------------
namespace pbook {
// A packed entry: its id (for the cash view), names and numbers.
inline constexpr Columns kEntry{"ID", "LNAME", "FNAME", "HOME", "OFFICE", "MOBILE"};
// An entry a whole-phonebook delete works through: its id and its access rights.
inline constexpr Columns kHolders{"ID", "ACCRIGHTS"};
}  // namespace pbook

// ---- tbl_dectdev ------------------------------------------------------------------------------
namespace dectdev {
// A device as its trace line, its internal names record and its entity record take it.
inline constexpr Columns kDevice{"ID", "EXT", "IPEI", "MODEL", "NAME", "STATUS", "TYPE"};
}  // namespace dectdev

// ---- tbl_inhomedev ----------------------------------------------------------------------------
namespace inhome {
// A device of a handset list (an internal names record): its name and call code.
inline constexpr Columns kListed{"NAME", "CALLCODE"};
// A container entry of the app lists and the lookup by extension.
inline constexpr Columns kEntry{"ID", "CALLCODE", "KINDOF", "NAME", "CAMERA"};
// A door-device record.
inline constexpr Columns kDoor{"NAME", "CALLCODE", "CAMERA"};
}  // namespace inhome

}  // namespace dectlia::tables
