// pbook_fixture.hpp - the fixture of every phonebook test (reads, views, edits, deletes):
// fresh views and phonebook state, entries put with bound texts, request records, reads that
// fill a handset's view, the ids a view shows, and a count of the commits made on the
// connection.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fixture.hpp"
#include "ifdb_lia_pbook.hpp"
#include "sql.hpp"

namespace dectlia::test {

using Rows = std::vector<std::vector<std::string>>;

// The phonebook's row counter at 0, as an operation sets it before its statement, for a host's
// walk that counts from its first row; the rest of the phonebook state stays.
inline void start_row_counter() {
    pbook::State state = pbook::state();
    state.u16_RowCounter = 0;
    pbook::restore(state);
}

class PBookFixture : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);
        pst_CurCashView = nullptr;
        pbook::reset_state();
    }

    // A request record (record_of()).
    static std::string request(std::initializer_list<std::pair<int, std::string>> fields) { return record_of(fields); }

    // A parameter record whose data is the request at a page end.
    static ListAccessParam param_for(const PageEnd &req) {
        ListAccessParam p{};
        p.pu8_Data = const_cast<std::uint8_t *>(req.u8());
        return p;
    }

    void put(int id, const char *lname, const char *rights, const char *fname = "") {
        ASSERT_TRUE(sql::run(pdb_mgnt, "INSERT INTO tbl_pbook (ID, LNAME, FNAME, ACCRIGHTS) VALUES (?1, ?2, ?3, ?4)",
                             {std::int64_t{id}, sql::text(lname), sql::text(fname), sql::text(rights)})
                        .ok());
    }

    // Entries first..last, named N<id> with three digits, in one statement.
    void put_range(int first, int last, const char *rights) {
        ASSERT_TRUE(sql::run(pdb_mgnt,
                             "WITH RECURSIVE k(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM k WHERE i < ?2) "
                             "INSERT INTO tbl_pbook (ID, LNAME, FNAME, ACCRIGHTS) "
                             "SELECT i, printf('N%03d', i), '', ?3 FROM k",
                             {std::int64_t{first}, std::int64_t{last}, sql::text(rights)})
                        .ok());
    }

    // A fresh book of three entries with every text set; entry 2 is shared with handset 2.
    void put_abc() {
        exec("DELETE FROM tbl_pbook");
        exec("INSERT INTO tbl_pbook VALUES (1, 'Adam', 'A', 'h1', 'o1', 'm1', '1', NULL), "
             "(2, 'Berg', 'B', 'h2', 'o2', 'm2', '12', NULL), (3, 'Cole', 'C', 'h3', 'o3', 'm3', '1', NULL)");
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);
    }

    std::string rights_of(int id) { return value("SELECT ACCRIGHTS FROM tbl_pbook WHERE ID=" + std::to_string(id)); }

    int count(int handset) {
        std::uint8_t n = 0;
        ifdb_liaPBookEntryNumGet(handset, &n);
        return n;
    }

    // Reads a window of the handset's list, which refills its view after an open.
    void show(int handset, int start, int end) {
        ListAccessParam p{};
        p.u8_StartIndex = static_cast<std::uint8_t>(start);
        p.u8_EndIndex = static_cast<std::uint8_t>(end);
        p.pu8_Data = buffer_;
        ifdb_liaPBookEntryGet(handset, &p);
    }

    // The ids the handset's view shows, in position order.
    std::vector<int> view_ids(int handset) {
        const LiaCashView &v = st_liaCashView[handset - 1];
        std::vector<int> ids;
        for (int p = v.u8_Start; v.u8_Start != 0 && p <= v.u8_End; ++p) ids.push_back(v.u8_EntryIndex[p - v.u8_Start]);
        return ids;
    }

    // From here on, commits_ counts the commits of the library's connection.
    void count_commits() {
        commits_ = 0;
        sqlite3_commit_hook(
            pdb_mgnt,
            [](void *n) {
                ++*static_cast<int *>(n);
                return 0;
            },
            &commits_);
    }

    int commits_ = 0;
    std::uint8_t buffer_[4096] = {};
};

}  // namespace dectlia::test
