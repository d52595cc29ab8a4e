// The phonebook's request readers on fuzzed pu8_Data records (closed with 0x00, as their
// contract asks) against a temporary database: the add, the update, the whole-phonebook copy
// and the share. Afterwards the phonebook holds only rows such requests can make: ids 1..200,
// texts no longer than their fields, access rights of handset digits alone, no table more or
// less. Each request runs inside a transaction of the fuzzer's own that is rolled back, so
// every input meets the same phonebook.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dectlia.h"
#include "fuzz_util.hpp"
#include "ifdb_lia_pbook.hpp"
#include "fuzz_db.hpp"

namespace {

int query_int(const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(pdb_mgnt, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

constexpr const char *kRowsNoRequestMakes =
    "SELECT count(*) FROM tbl_pbook WHERE ID < 1 OR ID > 200 OR length(CAST(LNAME AS BLOB)) > 29 OR "
    "length(CAST(FNAME AS BLOB)) > 29 OR length(CAST(HOME AS BLOB)) > 29 OR length(CAST(OFFICE AS BLOB)) > 29 OR "
    "length(CAST(MOBILE AS BLOB)) > 49 OR ACCRIGHTS GLOB '*[^1-8]*' OR length(ACCRIGHTS) > 8";

int g_rows = 0;
int g_tables = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const std::string path =
        fuzz::make_database("INSERT INTO tbl_pbook VALUES(NULL,'Meyer','Eva','0301234','','0171','12',NULL);"
                            "INSERT INTO tbl_pbook VALUES(NULL,'adler','Jan','','0401','','1',NULL);"
                            "INSERT INTO tbl_pbook VALUES(NULL,'Zander','','','','','2',NULL);"
                            "INSERT INTO tbl_pbook VALUES(NULL,'Bauer','Max','','','','123',NULL);"
                            "INSERT INTO tbl_pbook VALUES(NULL,'Kurz','Ida','','','','8',NULL);");
    FUZZ_CHECK(ifdb_liaInitialize(path.c_str()) == 0);
    g_rows = query_int("SELECT count(*) FROM tbl_pbook");
    g_tables = query_int("SELECT count(*) FROM sqlite_master");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned op = data[0] & 3;
    const int handset = ((data[0] >> 2) & 7) + 1;

    // The request as the host hands it: the fuzzed fields, then a 0x00 that ends a text left
    // open and the 0x00 that closes the record.
    fuzz::Area record(size - 2 + 2);
    std::memcpy(record.u8(), data + 2, size - 2);
    record.u8()[size - 2] = 0;
    record.u8()[size - 1] = 0;

    dectlia::pbook::reset_state();
    std::memset(st_liaCashView, 0, sizeof st_liaCashView);
    pst_CurCashView = nullptr;
    FUZZ_CHECK(sqlite3_exec(pdb_mgnt, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);

    ListAccessParam param{};
    param.u8_Position = data[1];
    param.pu8_Data = record.u8();
    switch (op) {
        case 0: ifdb_liaPBookEntryAdd(handset, &param); break;
        case 1: ifdb_liaPBookEntryUpdate(handset, &param); break;
        case 2: ifdb_liaPBookCopy(handset, &param); break;
        default: ifdb_liaPBookUpdate(handset, &param); break;
    }

    FUZZ_CHECK(query_int(kRowsNoRequestMakes) == 0);
    const int rows = query_int("SELECT count(*) FROM tbl_pbook");
    FUZZ_CHECK(rows == g_rows || (op == 0 && rows == g_rows + 1));
    FUZZ_CHECK(query_int("SELECT count(*) FROM sqlite_master") == g_tables);
    FUZZ_CHECK(_ifdb_SqlCallbackRetValueGet() == 0);
    FUZZ_CHECK(sqlite3_exec(pdb_mgnt, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK);
    return 0;
}
