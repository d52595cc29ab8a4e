// Column order and missing columns: every list over tables whose columns stand in another order
// or that hold columns of the management side's own gives the records of the plain schema, byte
// for byte, with the same results, counts and printed lines; a table without a column that a
// read needs fails that read (no record; through the executor one "Error:" line naming the
// column) and leaves the reads that do without it as they were.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixture.hpp"
#include "ifdb_lia_pbook.hpp"
#include "schema.hpp"

namespace dectlia::test {
namespace {

// The phonebook state with the row counter at 0, as an operation sets it before its statement:
// a host's walk counts from its first row.
pbook::State with_rows_from_zero() {
    pbook::State state = pbook::state();
    state.u16_RowCounter = 0;
    return state;
}

struct Column {
    std::string name, decl;
};

struct Table {
    std::string name;
    std::vector<Column> columns;  // as the plain schema has them
};

const Table kClist{"tbl_clist",
                   {{"ID", "integer primary key"},
                    {"TDATE", "text"},
                    {"CALLERID", "text"},
                    {"DEVICE", "text"},
                    {"VALIDITY", "integer"},
                    {"TYPE", "integer"}}};
const Table kPbook{"tbl_pbook",
                   {{"ID", "INTEGER PRIMARY KEY"},
                    {"LNAME", "TEXT"},
                    {"FNAME", "TEXT"},
                    {"HOME", "TEXT"},
                    {"OFFICE", "TEXT"},
                    {"MOBILE", "TEXT"},
                    {"ACCRIGHTS", "TEXT"},
                    {"ATTRIBUTE", "TEXT"}}};
const Table kInhome{"tbl_inhomedev",
                    {{"ID", "INTEGER PRIMARY KEY"},
                     {"EXT", "TEXT"},
                     {"KINDOF", "TEXT"},
                     {"NAME", "TEXT"},
                     {"CALLCODE", "TEXT"},
                     {"SCOPESCREEN", "TEXT"},
                     {"APPSCREEN", "TEXT"},
                     {"CAMERA", "TEXT"}}};
const Table kDectdev{"tbl_dectdev",
                     {{"ID", "INTEGER PRIMARY KEY"},
                      {"EXT", "TEXT"},
                      {"IPEI", "TEXT"},
                      {"MODEL", "INTEGER"},
                      {"NAME", "TEXT"},
                      {"STATUS", "INTEGER"},
                      {"TYPE", "INTEGER"}}};

// A column of the management side's own, with a value that shows wherever it is read.
const Column kExtra{"MGNT_NOTE", "TEXT DEFAULT '42'"};

enum class Shape { Reversed, Shuffled, ExtraFirst, ExtraMiddle, ExtraLast };
constexpr Shape kShapes[] = {Shape::Reversed, Shape::Shuffled, Shape::ExtraFirst, Shape::ExtraMiddle, Shape::ExtraLast};

const char *shape_name(Shape s) {
    switch (s) {
        case Shape::Reversed: return "reversed";
        case Shape::Shuffled: return "shuffled";
        case Shape::ExtraFirst: return "extra column first";
        case Shape::ExtraMiddle: return "extra column after the second (TDATE, EXT, LNAME)";
        case Shape::ExtraLast: return "extra column last";
    }
    return "";
}

std::vector<Column> shaped(const Table &table, Shape shape) {
    std::vector<Column> columns = table.columns;
    const std::size_t n = columns.size();
    switch (shape) {
        case Shape::Reversed: std::reverse(columns.begin(), columns.end()); break;
        case Shape::Shuffled:  // column i goes to place (5i + 3) mod n, a permutation for 6, 7 and 8
            for (std::size_t i = 0; i < n; ++i) columns[(5 * i + 3) % n] = table.columns[i];
            break;
        case Shape::ExtraFirst: columns.insert(columns.begin(), kExtra); break;
        case Shape::ExtraMiddle: columns.insert(columns.begin() + 2, kExtra); break;
        case Shape::ExtraLast: columns.push_back(kExtra); break;
    }
    return columns;
}

std::vector<Column> without(const Table &table, const std::string &missing) {
    std::vector<Column> columns;
    for (const Column &c : table.columns)
        if (c.name != missing) columns.push_back(c);
    return columns;
}

// The rows of every database of these tests: per table the columns named and each row's values
// (SQL literals); the IDs are given.
struct Rows {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> values;
};

const std::map<std::string, Rows> kRows = {
    {"tbl_clist",
     {{"ID", "TDATE", "CALLERID", "DEVICE", "VALIDITY", "TYPE"},
      {
          {"1", "'1425560853'", "'0301111'", "''", "0", "1"},
          {"2", "'1425560913'", "'0302222'", "''", "1", "2"},
          {"3", "'1425560973'", "'0170333'", "''", "0", "3"},
          {"4", "'1425561033'", "'f33'", "'dontcare'", "0", "4"},
          {"5", "'1425561093'", "'f99'", "'Hoftür'", "0", "4"},
          {"6", "'1425561153'", "'0309999'", "''", "0", "5"},
          {"7", "'1425561213'", "'0301111'", "''", "0", "1"},
      }}},
    {"tbl_pbook",
     {{"ID", "LNAME", "FNAME", "HOME", "OFFICE", "MOBILE", "ACCRIGHTS", "ATTRIBUTE"},
      {
          {"1", "'Adam'", "'Anna'", "'0301111'", "''", "''", "'1'", "'a'"},
          {"2", "'Meyer'", "'Max'", "''", "'0302222'", "''", "'12'", "'b'"},
          {"3", "'miller'", "'Mia'", "''", "''", "'0170333'", "'1'", "NULL"},
          {"4", "'Xu'", "'Xi'", "'0304444'", "NULL", "''", "'2'", "'c'"},
          {"5", "'Berg-Schwarzenberger'", "'Bertha'", "'030123456789012345678'", "''", "'0175'", "'13'", "'d'"},
          {"6", "'adler'", "'Al'", "''", "''", "''", "'1'", "'e'"},
      }}},
    {"tbl_inhomedev",
     {{"ID", "EXT", "KINDOF", "NAME", "CALLCODE", "SCOPESCREEN", "APPSCREEN", "CAMERA"},
      {
          {"1", "'f33'", "'DOOR'", "'Eingangstür (v)'", "'d1'", "'yes'", "'yes'", "'yes'"},
          {"2", "'f4'", "'DOOR'", "'Hoftür'", "'d2'", "'yes'", "'yes'", "'yes'"},
          {"3", "'f5'", "'DOOR'", "'Garage Seiteneingang hinten'", "'d3'", "'yes'", "'no'", "'no'"},
          {"4", "'f40'", "'PHONE'", "'Küche'", "'d5'", "'yes'", "'yes'", "'no'"},
          {"5", "'f41'", "'PHONE'", "'Hidden'", "'d6'", "'no'", "'yes'", "'no'"},
          {"6", "'f1'", "'LIGHT'", "'Licht'", "'**301'", "'yes'", "'yes'", "'no'"},
          {"7", "'f2'", "'LASTDOOR'", "'Letzte Tür'", "'**302'", "'yes'", "'yes'", "'yes'"},
          {"8", "'f6'", "'SWITCH'", "'Garagentor'", "'**303'", "'yes'", "'yes'", "'no'"},
      }}},
    {"tbl_dectdev",
     {{"ID", "EXT", "IPEI", "MODEL", "NAME", "STATUS", "TYPE"},
      {
          {"1", "'1'", "'0123456789'", "7", "'Mobilteil Wohnzimmer'", "1", "2"},
          {"2", "'5'", "'AABBCCDDEE'", "3", "'$1 2'", "0", "1"},
          {"3", "'3'", "'0011223344'", "9", "'HS3'", "1", "4"},
      }}},
};

bool has(const std::vector<Column> &columns, const std::string &name) {
    return std::any_of(columns.begin(), columns.end(), [&](const Column &c) { return c.name == name; });
}

// The rows of a table, with the values of the columns it has.
void fill(sqlite3 *db, const std::string &table, const std::vector<Column> &columns) {
    const Rows &rows = kRows.at(table);
    for (const std::vector<std::string> &row : rows.values) {
        std::string names, values;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (!has(columns, rows.columns[i])) continue;
            names += (names.empty() ? "" : ",") + rows.columns[i];
            values += (values.empty() ? "" : ",") + row[i];
        }
        exec_sql(db, "INSERT INTO " + table + "(" + names + ") VALUES(" + values + ")");
    }
}

// A management database open in the library: the plain schema, `table` made again with
// `columns` when given, and the rows of every table. The phonebook views and state start empty.
class World {
public:
    World(const std::string &path, const Table *table = nullptr, const std::vector<Column> *columns = nullptr) {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        exec_sql(db, schema::kSql);
        if (table != nullptr) {
            std::string create = "DROP TABLE " + table->name + "; CREATE TABLE " + table->name + " (";
            for (std::size_t i = 0; i < columns->size(); ++i)
                create += (i ? ", " : "") + (*columns)[i].name + " " + (*columns)[i].decl;
            exec_sql(db, create + ")");
        }
        for (const Table *t : {&kClist, &kPbook, &kInhome, &kDectdev})
            fill(db, t->name, t == table ? *columns : t->columns);
        sqlite3_close(db);
        EXPECT_EQ(ifdb_liaInitialize(path.c_str()), 0);
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);
        pst_CurCashView = nullptr;
        pbook::reset_state();
        _ifdb_SqlCallbackRetValueReset();
    }
    ~World() { ifdb_liaDestroy(); }
    World(const World &) = delete;
    World &operator=(const World &) = delete;
};

// What one read gave: its result, its count, the bytes it packed and what it printed.
struct Seen {
    int result = 0;
    int count = 0;
    std::string bytes, out, err;
    bool operator==(const Seen &) const = default;
};

std::string printable(const std::string &s) {
    std::string p;
    for (const unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            p += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            p += hex;
        }
    }
    return p;
}

void PrintTo(const Seen &s, std::ostream *os) {
    *os << "{result " << s.result << ", count " << s.count << ", bytes \"" << printable(s.bytes) << "\", out \""
        << printable(s.out) << "\", err \"" << printable(s.err) << "\"}";
}

using Reads = std::vector<std::pair<std::string, Seen>>;

// Runs one read into a buffer of 0xEE bytes, capturing what it prints: `read` sets the result and
// the count and gives the number of bytes of the buffer that count; one that gives none may
// set the bytes itself (what a read leaves elsewhere).
template <typename F>
Seen observe(F read) {
    std::uint8_t buffer[2048];
    std::memset(buffer, 0xEE, sizeof buffer);
    Seen seen;
    Capture capture;
    const std::size_t n = read(buffer, seen);
    capture.stop();
    if (n > 0) seen.bytes = bytes(buffer, n);
    seen.out = capture.out();
    seen.err = lines_of(capture.err());
    return seen;
}

// A read by index window: its result is the number of bytes packed.
template <typename F>
Seen window(F read) {
    return observe([&](std::uint8_t *b, Seen &s) {
        s.count = -1;
        s.result = read(b, &s.count);
        return static_cast<std::size_t>(std::max(s.result, 0));
    });
}

std::string container_text(const st_InhomeDevContainer &c) {
    std::string text = std::to_string(c.n_Count) + ":";
    for (int i = 0; i < c.n_Count && i < IFDB_CONTAINER_ENTRIES; ++i) {
        const st_InhomeDevEntry &e = c.st_Entry[i];
        text += std::to_string(e.n_Id) + "|" + e.sz_CallCode + "|" + e.sz_Kind + "|" + std::to_string(e.u8_Camera) +
                "|" + e.sz_Name + ";";
    }
    return text;
}

// An app list or the lookup by extension: the container's count as the result, its entries as
// the bytes.
template <typename F>
Seen container(F get) {
    return observe([&](std::uint8_t *, Seen &s) {
        const st_InhomeDevContainer c = get();
        s.result = c.n_Count;
        s.bytes = container_text(c);
        return std::size_t{0};
    });
}

// ---- the reads of each table --------------------------------------------------------------------

// The lists that do without DEVICE first: a failing read marks nothing, so that what follows
// it reads the same VALIDITY in every case.
Reads clist_reads() {
    using ReadFn = int (*)(int, int, int, uint8_t *, int, int *);
    const std::pair<const char *, ReadFn> lists[] = {
        {"missed", ifdb_liaMissedCallslistReadByIndex},     {"outgoing", ifdb_liaOutgoingCallslistReadByIndex},
        {"accepted", ifdb_liaAcceptedCallslistReadByIndex}, {"door", ifdb_liaMissedDoorCallslistReadByIndex},
        {"all", ifdb_liaAllCallslistReadByIndex},           {"all again", ifdb_liaAllCallslistReadByIndex},
    };
    Reads reads;
    for (const auto &[label, fn] : lists)
        reads.emplace_back(label, window([fn](uint8_t *b, int *c) { return fn(0, 1, 10, b, 0, c); }));
    return reads;
}

// A phonebook read of handset 1: its result, the entries packed and the bytes packed.
Seen pbook_read(int (*fn)(int, ListAccessParam *), int start, int end, char letter = 0) {
    return observe([&](std::uint8_t *b, Seen &s) {
        ListAccessParam param{};
        param.u8_StartIndex = static_cast<uint8_t>(start);
        param.u8_EndIndex = static_cast<uint8_t>(end);
        param.u8_FieldId = 23;
        param.sz_SearchText[0] = letter;
        param.pu8_Data = b;
        s.result = fn(1, &param);
        s.count = param.u8_EntryNum;
        return std::size_t{param.u16_DataLen};
    });
}

Reads pbook_reads() {
    Reads reads;
    reads.emplace_back("open", observe([](std::uint8_t *, Seen &s) {
                           std::uint8_t count = 0;
                           s.result = ifdb_liaPBookOpen(1, &count);
                           s.count = count;
                           return std::size_t{0};
                       }));
    reads.emplace_back("window 1..7", pbook_read(ifdb_liaPBookEntryGet, 1, 7));
    reads.emplace_back("window 3..4", pbook_read(ifdb_liaPBookEntryGet, 3, 4));
    reads.emplace_back("letter m", pbook_read(ifdb_liaPBookEntryBeginningWithLetterSearch, 0, 0, 'm'));
    // The host's own walks with the exported visitors over "select *" rows.
    reads.emplace_back("host entry walk", observe([](std::uint8_t *b, Seen &s) {
                           ListAccessParam param{};
                           param.u8_StartIndex = 2;
                           param.u8_EndIndex = 3;
                           param.pu8_Data = b;
                           pbook::restore(with_rows_from_zero());
                           s.result =
                               _ifdb_liaSQLCommandExec("SELECT * FROM tbl_pbook WHERE ACCRIGHTS LIKE '%1%' ORDER BY ID",
                                                       _ifdb_CallbackPBookEntryGet, &param);
                           _ifdb_SqlCallbackRetValueReset();
                           s.count = pbook::state().u16_RowCounter;
                           return std::size_t{param.u16_DataLen};
                       }));
    reads.emplace_back("host delete walk", observe([](std::uint8_t *b, Seen &s) {
                           std::uint16_t words[LIA_PBOOK_LIST_MAX] = {};
                           pbook::restore(with_rows_from_zero());
                           s.result = _ifdb_liaSQLCommandExec("SELECT * FROM tbl_pbook ORDER BY ID",
                                                              _ifdb_CallbackPbookDelete, words);
                           s.count = pbook::state().u16_RowCounter;
                           std::memcpy(b, words, sizeof words);
                           return sizeof words;
                       }));
    reads.emplace_back("whole delete", observe([](std::uint8_t *, Seen &s) {
                           s.result = ifdb_liaPBookDelete(1);
                           s.bytes = query_value(pdb_mgnt, "SELECT group_concat(ID || ':' || ACCRIGHTS, ' ') FROM "
                                                           "(SELECT ID, ACCRIGHTS FROM tbl_pbook ORDER BY ID)");
                           return std::size_t{0};
                       }));
    return reads;
}

// The internal names list read by a handset over a window, with or without the phones.
Seen internal_names(int handset, int first, int last, int phones) {
    return window([=](uint8_t *b, int *c) {
        return ifdb_liaInternalNameslistReadByIndex(handset, first, last, b, 0, c, phones);
    });
}

Reads dectdev_reads() {
    Reads reads;
    reads.emplace_back("internal names", internal_names(5, 1, 10, 0));
    reads.emplace_back("internal names with phones", internal_names(5, 1, 10, 1));
    reads.emplace_back("window 2..2", internal_names(1, 2, 2, 0));
    reads.emplace_back("search 1",
                       window([](uint8_t *b, int *c) { return ifdb_liaInternalNameslistSearchById(1, 0, b, 0, c); }));
    reads.emplace_back("entity 2", observe([](std::uint8_t *b, Seen &s) {
                           s.result = ifdb_liaDectDevEntityGet(2, b);
                           return sizeof(st_DectDevEntity);
                       }));
    return reads;
}

Reads inhome_reads() {
    Reads reads;
    using List = int (*)(uint8_t *, int *);
    const std::pair<const char *, List> lists[] = {
        {"in-home", [](uint8_t *b, int *c) { return ifdb_liaInhomelistReadByIndex(1, 1, 10, b, 0, c); }},
        {"doors", [](uint8_t *b, int *c) { return ifdb_liaInhomeDoorlistReadByIndex(1, 1, 10, b, 0, c, 0); }},
        {"doors and last", [](uint8_t *b, int *c) { return ifdb_liaInhomeDoorlistReadByIndex(1, 1, 10, b, 0, c, 1); }},
        {"cameras", [](uint8_t *b, int *c) { return ifdb_liaInhomeCameralistReadByIndex(1, 1, 10, b, 0, c); }},
        {"switches and lights",
         [](uint8_t *b, int *c) { return ifdb_liaInhomeSwitchlistReadByIndex(1, 2, 3, b, 0, c, 1); }},
    };
    for (const auto &[label, fn] : lists) reads.emplace_back(label, window(fn));
    reads.emplace_back("internal names", internal_names(1, 1, 10, 0));
    reads.emplace_back("internal names with phones", internal_names(1, 1, 10, 1));

    reads.emplace_back("app doors and last", container([] { return ifdb_liaSSSInhomeDoorListReadByIndex(1); }));
    reads.emplace_back("app cameras", container([] { return ifdb_liaSSSInhomeCameraListReadByIndex(); }));
    reads.emplace_back("by extension", container([] {
                           st_InhomeDevContainer c{};
                           ifdb_inhomedevReadByExt("f4", &c);
                           return c;
                       }));
    reads.emplace_back("door read", observe([](std::uint8_t *b, Seen &s) {
                           ifdb_liaInhomeDoorDevRead(b, 0, &s.count);
                           return std::size_t{128};
                       }));
    reads.emplace_back("host door walk", observe([](std::uint8_t *b, Seen &s) {
                           ifdb_ReadCursor cursor{0, b, 0, 0, 0, 0};
                           s.result = _ifdb_liaSQLCommandExec("select * from tbl_inhomedev ORDER BY ID",
                                                              _ifdb_CallbackFuncInhomeDevGet, &cursor);
                           s.count = cursor.n_Index;
                           return static_cast<std::size_t>(cursor.n_Pos);
                       }));
    return reads;
}

struct TableReads {
    const Table *table;
    Reads (*reads)();
};
const TableReads kTables[] = {
    {&kClist, clist_reads}, {&kPbook, pbook_reads}, {&kDectdev, dectdev_reads}, {&kInhome, inhome_reads}};

class ColumnOrderTest : public ::testing::Test {
protected:
    // The reads of one table on a database whose `table` has `columns` (the plain schema without).
    Reads run(const TableReads &t, const std::vector<Column> *columns = nullptr) {
        World world(dir_.file("mgnt" + std::to_string(++made_) + ".db"), columns ? t.table : nullptr, columns);
        return t.reads();
    }

    void expect_same(const Reads &plain, const Reads &seen) {
        ASSERT_EQ(plain.size(), seen.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(seen[i].first, plain[i].first);
            EXPECT_EQ(seen[i].second, plain[i].second) << seen[i].first;
        }
    }

    TempDir dir_;
    int made_ = 0;
};

TEST_F(ColumnOrderTest, EveryListReadsThePlainRecordsWhateverTheColumnOrder) {
    for (const TableReads &t : kTables) {
        const Reads plain = run(t);
        for (const Shape shape : kShapes) {
            SCOPED_TRACE(t.table->name + ", " + shape_name(shape));
            const std::vector<Column> columns = shaped(*t.table, shape);
            expect_same(plain, run(t, &columns));
        }
    }
}

// The plain transcripts hold the records their rows describe, so that two transcripts that are
// wrong alike cannot pass for right.
TEST_F(ColumnOrderTest, ThePlainTranscriptsHoldTheRecordsTheRowsDescribe) {
    const Reads calls = run(kTables[0]);
    ASSERT_EQ(calls[1].first, "outgoing");
    EXPECT_EQ(calls[1].second.bytes.substr(14),
              field(28, "12") + field(29, "0") + field(23, "Meyer") + field(20, "0302222") + '\0');
    ASSERT_EQ(calls[3].first, "door");
    EXPECT_NE(calls[3].second.bytes.find(field(23, "Hoft\xFCr") + field(18, "f99")), std::string::npos);
    EXPECT_NE(calls[3].second.bytes.find(field(23, "Eingangst\xFCr (v)") + field(18, "f33")), std::string::npos);
    EXPECT_EQ(calls[4].second.count, 7);

    const Reads entries = run(kTables[1]);
    ASSERT_EQ(entries[1].first, "window 1..7");
    EXPECT_EQ(entries[1].second.count, 5);
    EXPECT_EQ(
        entries[1].second.bytes.find(field(35, "") + field(23, "Adam") + field(24, "Anna") + field(19, "0301111") +
                                     field(20, "") + field(21, "") + field(45, "1") + '\0'),
        0u);
    EXPECT_NE(entries[1].second.bytes.find(field(23, "Berg-Schwarzenber\x85") + field(24, "Bertha") +
                                           field(19, "030123456789012345")),
              std::string::npos);

    const Reads devices = run(kTables[2]);
    EXPECT_EQ(devices[0].second.bytes.find(field(32, "Mobilteil Wohnzimm\x85") + field(33, "1") + field(34, "2") +
                                           field(35, "") + field(44, "0") + '\0'),
              0u);
    EXPECT_NE(devices[0].second.bytes.find(field(32, "$1 2") + field(33, "5") + field(34, "1") + field(35, "") +
                                           field(44, "1")),
              std::string::npos);
    EXPECT_NE(devices[0].second.out.find("Entry = 2|5|AABBCCDDEE|3|$1 2|0|1\n"), std::string::npos);

    const Reads inhome = run(kTables[3]);
    ASSERT_EQ(inhome[10].first, "door read");
    const std::string doors = field(56, "Hoft\xC3\xBCr") + field(57, "d2") + field(58, "yes") +
                              field(56, "Garage Seiteneingang hinten") + field(57, "d3") + field(58, "no") + '\0';
    EXPECT_EQ(inhome[10].second.bytes.substr(0, doors.size()), doors);
    EXPECT_EQ(inhome[10].second.count, 2);
}

// The reset writes the default installation into the columns of their names, in any order and
// beside columns of the management side's own.
TEST_F(ColumnOrderTest, TheDefaultInstallationLandsInItsColumnsInAnyOrder) {
    const std::string named =
        "SELECT ID, EXT, KINDOF, NAME, CALLCODE, SCOPESCREEN, APPSCREEN, CAMERA FROM tbl_inhomedev ORDER BY ID";
    std::vector<std::vector<std::string>> plain;
    {
        World world(dir_.file("plain.db"));
        ifdb_liaResetInhomeDevicelist();
        plain = query_rows(pdb_mgnt, named);
        ASSERT_EQ(plain.size(), 8u);
    }
    for (const Shape shape : kShapes) {
        SCOPED_TRACE(shape_name(shape));
        const std::vector<Column> columns = shaped(kInhome, shape);
        World world(dir_.file("shaped" + std::to_string(static_cast<int>(shape)) + ".db"), &kInhome, &columns);
        ifdb_liaResetInhomeDevicelist();
        EXPECT_EQ(query_rows(pdb_mgnt, named), plain);
    }
}

// A read fails as its path fails; the other reads of the table stay as they were.
TEST_F(ColumnOrderTest, AMissingColumnFailsTheReadsThatNeedItAndNoOther) {
    // The executor's one line naming the column; a direct read fails without a line.
    auto executor = [](const std::string &column) {
        return Seen{0, 0, "", "Error: no such column: " + column + "\n", ""};
    };
    const Seen direct{0, 0, "", "", ""};
    struct Case {
        const TableReads *reads;
        std::string missing;
        std::map<std::string, Seen> failed;  // by read; any other read gives the plain one
    };
    const std::string untouched_door(128, '\xEE');
    // Built by appending, not as a literal before a temporary string (GCC 12's false -Wrestrict at -O3).
    std::string no_entity(1, '\xFF');
    no_entity.append(sizeof(st_DectDevEntity) - 1, '\xEE');
    const Case cases[] = {
        {&kTables[0],
         "DEVICE",
         {{"door", executor("DEVICE")}, {"all", executor("DEVICE")}, {"all again", executor("DEVICE")}}},
        {&kTables[0],
         "VALIDITY",
         {{"missed", executor("VALIDITY")},
          {"outgoing", executor("VALIDITY")},
          {"accepted", executor("VALIDITY")},
          {"door", executor("VALIDITY")},
          {"all", executor("VALIDITY")},
          {"all again", executor("VALIDITY")}}},
        {&kTables[1],
         "MOBILE",
         {{"window 1..7", Seen{0, 0, "", "Error: no such column: MOBILE\n", ""}},
          {"window 3..4", Seen{0, 0, "", "Error: no such column: MOBILE\n", ""}},
          {"letter m", Seen{0, 0, "", "Error: no such column: MOBILE\n", ""}},
          {"host entry walk", Seen{0, 0, "", "Error: query aborted\n", ""}}}},
        {&kTables[2],
         "NAME",
         {{"internal names", direct},
          {"internal names with phones", direct},
          {"window 2..2", direct},
          {"search 1", direct},
          {"entity 2", Seen{0, 0, no_entity, "", ""}}}},
        {&kTables[3],
         "CALLCODE",
         {{"in-home", direct},
          {"doors", direct},
          {"doors and last", direct},
          {"cameras", direct},
          {"switches and lights", direct},
          {"app doors and last", Seen{0, 0, "0:", "get doorlist", ""}},
          {"app cameras", Seen{0, 0, "0:", "", ""}},
          {"by extension", Seen{0, 0, "0:", "sqlite3 error:1\n", ""}},
          {"door read", Seen{0, 0, untouched_door, "Error: no such column: CALLCODE\n", ""}},
          {"host door walk", Seen{0, 0, "", "Error: query aborted\n", ""}}}},
        {&kTables[3],
         "CAMERA",
         {{"cameras", direct},
          {"app doors and last", Seen{0, 0, "0:", "get doorlist", ""}},
          {"app cameras", Seen{0, 0, "0:", "", ""}},
          {"by extension", Seen{0, 0, "0:", "sqlite3 error:1\n", ""}},
          {"door read", Seen{0, 0, untouched_door, "Error: no such column: CAMERA\n", ""}},
          {"host door walk", Seen{0, 0, "", "Error: query aborted\n", ""}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reads->table->name + " without " + c.missing);
        const Reads plain = run(*c.reads);
        const std::vector<Column> columns = without(*c.reads->table, c.missing);
        const Reads seen = run(*c.reads, &columns);
        ASSERT_EQ(seen.size(), plain.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const std::string &label = seen[i].first;
            const auto failed = c.failed.find(label);
            // An internal names read whose phones fail keeps its devices, as without phones.
            if (c.reads->table == &kInhome && label == "internal names with phones" && c.missing == "CALLCODE")
                EXPECT_EQ(seen[i].second, plain[i - 1].second) << label;
            else
                EXPECT_EQ(seen[i].second, failed != c.failed.end() ? failed->second : plain[i].second) << label;
        }
    }
}

}  // namespace
}  // namespace dectlia::test
