// plain_reads.hpp - the list reads written on plain SQLite at its best (statements prepared once,
// bound, stepped, the records packed straight into the buffer, only the statements the answer
// needs) and the databases they read: the benchmarks and readcost set each library read beside
// one of these.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench_db.hpp"

namespace dectlia::bench {

// ---- the phonebook ----------------------------------------------------------------------------

// `entries` (1..255) entries of handset 1 (every third also of handset 2) under 26 initials in
// both cases, names of up to 22 bytes, numbers of up to 19; ids 1..entries scattered over the
// handset order.
inline std::string book(bool order_index, int entries = 255) {
    std::string fill =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(entries) +
        ") "
        "INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
        "SELECT i, char(CASE WHEN i % 2 THEN 65 ELSE 97 END + (i * 7) % 26) || printf('%s-%03d', "
        "substr('ertmannschwarzenberg', 1, 3 + i % 15), i), printf('First%d', i), printf('0301%07d', i), "
        "CASE WHEN i % 3 THEN '' ELSE printf('+49 (0)30 %09d', i) END, printf('0170%07d', i), "
        "CASE WHEN i % 3 = 0 THEN '12' ELSE '1' END FROM k;";
    if (!order_index) fill += "DROP INDEX idx_pbook_order;";
    return fill;
}

// The read on plain SQLite: the window and the entry before it (its initial decides the first
// new-letter flag), packed as the library packs it.
class PhonebookRead {
public:
    explicit PhonebookRead(const Connection &db)
        : db_(db),
          read_(db_.prepare("SELECT ID, LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ACCRIGHTS LIKE "
                            "'%' || ?1 || '%' ORDER BY LNAME COLLATE NOCASE, FNAME, ID LIMIT ?2 OFFSET ?3")),
          count_(db_.prepare("SELECT COUNT(ID) FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || '%'")) {
        sqlite3_bind_int(read_, 1, 1);
        sqlite3_bind_int(count_, 1, 1);
    }
    ~PhonebookRead() {
        sqlite3_finalize(read_);
        sqlite3_finalize(count_);
    }
    PhonebookRead(const PhonebookRead &) = delete;
    PhonebookRead &operator=(const PhonebookRead &) = delete;

    // Entries packed; 0 for a window past the end or an empty list (told apart by the count).
    int read(int start, int end, uint8_t *buffer) {
        const int from = start > 1 ? start - 1 : 1;
        sqlite3_bind_int(read_, 2, end - from + 1);
        sqlite3_bind_int(read_, 3, from - 1);
        int position = from - 1, pos = 0, packed = 0;
        unsigned char last = 0;
        while (sqlite3_step(read_) == SQLITE_ROW) {
            const char *lname = text(1);
            if (++position < start) {
                last = static_cast<unsigned char>(lname[0]);
                continue;
            }
            pos = put_field(buffer, pos, 35, "", 0);
            pos = marked(buffer, pos, 23, lname);
            pos = marked(buffer, pos, 24, text(2));
            for (int c = 3; c <= 5; ++c) {
                const char *number = text(c);
                pos = put_field(buffer, pos, static_cast<uint8_t>(16 + c), number, length(number, 18));
            }
            const bool flag = last == 0 || position == 1 || upper(lname[0]) != upper(static_cast<char>(last));
            if (flag) last = static_cast<unsigned char>(lname[0]);
            pos = put_field(buffer, pos, 45, flag ? "1" : "0", 1);
            buffer[pos++] = 0x00;
            ++packed;
        }
        sqlite3_reset(read_);
        if (packed == 0) {
            sqlite3_step(count_);
            sqlite3_reset(count_);
        }
        return packed;
    }

private:
    const char *text(int column) const {
        const unsigned char *t = sqlite3_column_text(read_, column);
        return t != nullptr ? reinterpret_cast<const char *>(t) : "";
    }
    static int length(const char *t, int max) {
        int n = 0;
        while (n < max && t[n] != '\0') ++n;
        return n;
    }
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
    static int marked(uint8_t *buffer, int pos, uint8_t id, const char *t) {
        if (length(t, 19) <= 18) return put_field(buffer, pos, id, t, length(t, 18));
        pos = put_field(buffer, pos, id, t, 18);
        buffer[pos - 2] = 0x85;
        return pos;
    }

    const Connection &db_;
    sqlite3_stmt *read_, *count_;
};

// ---- the caller lists -------------------------------------------------------------------------

// A management database with a phonebook of 255 entries and `calls` missed calls, one minute
// apart: every third call is from a home number of the book, every third from a mobile number,
// the rest from numbers the book does not hold (three lookups each). Opened through the library.
inline std::string calls_fill(int calls) {
    return "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 255) "
           "INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
           "SELECT i, printf('Name%03d', i), 'First', printf('0301%07d', i), printf('0302%07d', i), "
           "printf('0170%07d', i), '1' FROM k;"
           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
           std::to_string(calls) +
           ") INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT 1425560853 + 60 * i, "
           "CASE i % 3 WHEN 0 THEN printf('0301%07d', i) WHEN 1 THEN printf('0170%07d', i) "
           "ELSE printf('0999%07d', i) END, '', 0, 1 FROM k;";
}

// The read on plain SQLite: the list walked to its end for the count, the rows of the window
// named by the bound lookups (home, office, mobile); those of them still new are marked by the
// bound update after the walk, in one transaction, and a window of calls read before writes
// nothing.
class CallsRead {
public:
    explicit CallsRead(const Connection &db)
        : db_(db),
          list_(db_.prepare("SELECT ID, TDATE, CALLERID, VALIDITY, TYPE FROM tbl_clist WHERE TYPE = 1 "
                            "ORDER BY TDATE DESC")),
          mark_(db_.prepare("UPDATE tbl_clist SET VALIDITY = 1 WHERE ID = ?1")),
          begin_(db_.prepare("BEGIN IMMEDIATE")),
          commit_(db_.prepare("COMMIT")) {
        const char *const lookups[] = {"SELECT LNAME FROM tbl_pbook WHERE HOME = ?1",
                                       "SELECT LNAME FROM tbl_pbook WHERE OFFICE = ?1",
                                       "SELECT LNAME FROM tbl_pbook WHERE MOBILE = ?1"};
        for (int i = 0; i < 3; ++i) lookup_[i] = db_.prepare(lookups[i]);
    }
    ~CallsRead() {
        sqlite3_finalize(list_);
        sqlite3_finalize(mark_);
        sqlite3_finalize(begin_);
        sqlite3_finalize(commit_);
        for (sqlite3_stmt *s : lookup_) sqlite3_finalize(s);
    }
    CallsRead(const CallsRead &) = delete;
    CallsRead &operator=(const CallsRead &) = delete;

    int read(int first, int last, uint8_t *buffer, int &count) {
        int index = 0, pos = 0, fresh = 0;
        sqlite3_int64 marks[64];
        while (sqlite3_step(list_) == SQLITE_ROW) {
            if (++index < first || index > last) continue;
            const std::time_t when = sqlite3_column_int64(list_, 1);
            std::tm local{};
            localtime_r(&when, &local);
            char date[64];
            std::snprintf(date, sizeof date, "%02d%02d%02d%02d%02d00", local.tm_mday, local.tm_mon + 1,
                          local.tm_year % 100, local.tm_hour, local.tm_min);
            pos = put_field(buffer, pos, 2, date, 12);
            const char state[2] = {static_cast<char>('0' + sqlite3_column_int(list_, 3)),
                                   static_cast<char>('0' + sqlite3_column_int(list_, 4))};
            pos = put_field(buffer, pos, 28, state, 2);
            pos = put_field(buffer, pos, 29, "0", 1);
            const char *number = reinterpret_cast<const char *>(sqlite3_column_text(list_, 2));
            char name[30] = {};
            int id = 18;
            for (int i = 0; i < 3 && id == 18; ++i) {
                sqlite3_bind_text(lookup_[i], 1, number, -1, SQLITE_STATIC);
                while (sqlite3_step(lookup_[i]) == SQLITE_ROW) {
                    const unsigned char *lname = sqlite3_column_text(lookup_[i], 0);
                    if (lname == nullptr || *lname == '\0') break;
                    std::snprintf(name, sizeof name, "%s", reinterpret_cast<const char *>(lname));
                }
                sqlite3_reset(lookup_[i]);
                if (name[0] != '\0') id = 19 + i;
            }
            constexpr std::size_t kWidth = IFDB_HANDSET_NAME_WIDTH;
            if (std::strlen(name) > kWidth) name[kWidth - 1] = static_cast<char>(0x85), name[kWidth] = '\0';
            pos = put_field(buffer, pos, 23, name, static_cast<int>(std::strlen(name)));
            pos = put_field(buffer, pos, static_cast<uint8_t>(id), number, static_cast<int>(std::strlen(number)));
            if (sqlite3_column_int(list_, 3) == 0 && fresh < 64) marks[fresh++] = sqlite3_column_int64(list_, 0);
            buffer[pos++] = 0x00;
        }
        sqlite3_reset(list_);
        if (fresh > 0) {
            sqlite3_step(begin_);
            sqlite3_reset(begin_);
            for (int i = 0; i < fresh; ++i) {
                sqlite3_bind_int64(mark_, 1, marks[i]);
                sqlite3_step(mark_);
                sqlite3_reset(mark_);
            }
            sqlite3_step(commit_);
            sqlite3_reset(commit_);
        }
        count = index;
        return pos;
    }

private:
    const Connection &db_;
    sqlite3_stmt *list_, *mark_, *begin_, *commit_, *lookup_[3] = {};
};

// ---- the internal names ---------------------------------------------------------------------

// Eight devices, names of 4 to 28 bytes, and the default in-home installation with one more
// intercom phone on screen.
inline std::string devices() {
    std::string fill;
    const char *const names[] = {"$1 1",
                                 ("K\xc3\xbc"
                                  "che"),
                                 "Arbeitszimmer Oben1",
                                 "Kinderzimmer Links 2",
                                 "Schlafzimmer im Dachgeschoss",
                                 "Garage",
                                 "Keller",
                                 "$1 8"};
    for (int i = 1; i <= 8; ++i)
        fill += "INSERT INTO tbl_dectdev VALUES(" + std::to_string(i) + ", '" + std::to_string(i) +
                "', '0123456789', " + std::to_string(i % 4 + 1) + ", '" + names[i - 1] + "', 1, " +
                std::to_string(i % 3 + 1) + ");";
    return fill;
}

inline const char *text(sqlite3_stmt *stmt, int column) {
    const unsigned char *t = sqlite3_column_text(stmt, column);
    return t != nullptr ? reinterpret_cast<const char *>(t) : "";
}

// A name of up to 19 bytes whole, a longer one as 18 bytes and THREE_DOT.
inline int fitted(uint8_t *buffer, int pos, uint8_t id, const char *name) {
    constexpr int kWidth = IFDB_HANDSET_NAME_WIDTH;
    const int n = static_cast<int>(strnlen(name, kWidth + 1));
    if (n <= kWidth) return put_field(buffer, pos, id, name, n);
    pos = put_field(buffer, pos, id, name, kWidth);
    buffer[pos - 2] = 0x85;
    return pos;
}

// An in-home row in the window: the name converted to Latin-9 (the two-byte forms this data
// holds) and fitted, the call code, "9", empty and "0".
inline int inhome_record(sqlite3_stmt *rows, uint8_t *buffer, int pos) {
    char name[64];
    int n = 0;
    for (const char *s = text(rows, 3); *s != '\0' && n < 63; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if ((c == 0xC2 || c == 0xC3) && s[1] != '\0') {
            name[n++] = static_cast<char>(c == 0xC3 ? static_cast<unsigned char>(s[1]) + 0x40 : s[1]);
            ++s;
        } else {
            name[n++] = *s;
        }
    }
    name[n] = '\0';
    pos = fitted(buffer, pos, 32, name);
    const char *code = text(rows, 4);
    pos = put_field(buffer, pos, 33, code, static_cast<int>(std::strlen(code)));
    pos = put_field(buffer, pos, 34, "9", 1);
    pos = put_field(buffer, pos, 35, "", 0);
    pos = put_field(buffer, pos, 44, "0", 1);
    buffer[pos++] = 0x00;
    return pos;
}

// Steps the in-home rows, packing those up to index `last`; returns the write position.
inline int inhome_rows(sqlite3_stmt *rows, int last, uint8_t *buffer, int pos, int &index) {
    while (sqlite3_step(rows) == SQLITE_ROW)
        if (++index <= last) pos = inhome_record(rows, buffer, pos);
    sqlite3_reset(rows);
    return pos;
}

// The internal names of handset 1, window 1..10: the DECT devices, then the intercom phones on
// screen, with the library's trace lines; returns the write position, `index` the list's length.
inline int internal_names(sqlite3_stmt *devices, sqlite3_stmt *phones, uint8_t *buffer, int &index) {
    int pos = 0;
    index = 0;
    while (sqlite3_step(devices) == SQLITE_ROW) {
        const char *ext = text(devices, 1), *name = text(devices, 4), *type = text(devices, 6);
        std::printf("s%d,e%d->%d\n", 1, 10, ++index);
        std::printf("Entry = %d|%s|%s|%d|%s|%d|%d\n", sqlite3_column_int(devices, 0), ext, text(devices, 2),
                    sqlite3_column_int(devices, 3), name, sqlite3_column_int(devices, 5), std::atoi(type));
        if (index > 10) continue;
        pos = fitted(buffer, pos, 32, name);
        pos = put_field(buffer, pos, 33, ext, static_cast<int>(std::strlen(ext)));
        pos = put_field(buffer, pos, 34, type, static_cast<int>(std::strlen(type)));
        pos = put_field(buffer, pos, 35, "", 0);
        pos = put_field(buffer, pos, 44, std::atoi(ext) == 1 ? "1" : "0", 1);
        buffer[pos++] = 0x00;
    }
    sqlite3_reset(devices);
    return inhome_rows(phones, 10, buffer, pos, index);
}
constexpr const char *kDevicesSql = "SELECT ID, EXT, IPEI, MODEL, NAME, STATUS, TYPE FROM tbl_dectdev";
constexpr const char *kPhonesSql = "SELECT * FROM tbl_inhomedev WHERE KINDOF = 'PHONE' AND SCOPESCREEN = 'yes'";

}  // namespace dectlia::bench
