// clist_fixture.hpp - what the caller-list tests share: a management database with the zone
// fixed to Central European Time, calls and phonebook entries put in by plain SQL, quiet window
// reads and counts, and the packed record of one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace dectlia::test {

using Rows = std::vector<std::vector<std::string>>;

// One packed caller-list entry.
inline std::string record(const std::string &date, const std::string &state, const std::string &name, int number_id,
                          const std::string &number) {
    return field(2, date) + field(28, state) + field(29, "0") + field(23, name) + field(number_id, number) + '\0';
}

// 14:07:33 on 5 March 2015 in the fixed zone (CET, UTC+1), and a summer time in CEST.
constexpr int kMarch5 = 1425560853;
constexpr int kJuly1 = 1435744800;

using ReadFn = int (*)(int, int, int, uint8_t *, int, int *);

class ClistTest : public DbTest {
protected:
    // A call with TDATE as text, as the library stores it.
    void call(long long date, const std::string &number, int type, int validity = 0, const std::string &device = "") {
        exec("INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES('" + std::to_string(date) + "','" +
             number + "','" + device + "'," + std::to_string(validity) + "," + std::to_string(type) + ")");
    }
    void person(const std::string &lname, const std::string &home, const std::string &office,
                const std::string &mobile) {
        exec("INSERT INTO tbl_pbook(LNAME,FNAME,HOME,OFFICE,MOBILE,ACCRIGHTS) VALUES('" + lname + "','','" + home +
             "','" + office + "','" + mobile + "','1')");
    }

    // Reads a window quietly; `out` receives the bytes written.
    static int read(ReadFn fn, int first, int last, std::string &out, int &count) {
        const WindowRead r = read_window([=](uint8_t *buf, int *n) { return fn(1, first, last, buf, 0, n); });
        out = r.bytes;
        count = r.count;
        return r.result;
    }
    std::string read_all(ReadFn fn = ifdb_liaAllCallslistReadByIndex) {
        std::string out;
        int count = 0;
        read(fn, 1, 1000, out, count);
        return out;
    }

    // A count by list id, its diagnostic lines kept out of the test's output.
    int counted(int list_id) {
        Capture quiet;
        return ifdb_liaCallerListEntryNumGet(list_id);
    }

    Rows clist_rows() { return rows("SELECT ID, TDATE, CALLERID FROM tbl_clist ORDER BY ID"); }
    // The declared columns of tbl_clist and whether a work table is left.
    Rows columns() { return rows("SELECT name, type FROM pragma_table_info('tbl_clist') ORDER BY cid"); }
    std::string work_tables() {
        return value("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('tmp_tbl_clist','tbl_test')");
    }

    FixedZone zone_;  // Central European Time with its summer time
};

inline const Rows kDeclared = {{"ID", "INTEGER"},  {"TDATE", "TEXT"},       {"CALLERID", "TEXT"},
                               {"DEVICE", "TEXT"}, {"VALIDITY", "INTEGER"}, {"TYPE", "INTEGER"}};

}  // namespace dectlia::test
