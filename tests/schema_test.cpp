// The schema file and its description: schema/mgnt.sql creates exactly the tables and columns
// that schema/mgnt.hpp describes, in its order, with their declared types and keys.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "mgnt.hpp"
#include "schema.hpp"

namespace dectlia::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(Schema, TheFileCreatesExactlyTheDescribedTablesAndColumns) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    exec_sql(db, schema::kSql);

    Rows tables;
    for (const schema::Table *table : schema::kTables) tables.push_back({table->name});
    EXPECT_EQ(query_rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), tables);

    // Declared types compare without case, as SQLite takes them (and as table_info gives them).
    auto upper = [](std::string text) {
        for (char &c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        return text;
    };
    for (const schema::Table *table : schema::kTables) {
        Rows columns;
        for (const schema::Column &c : table->columns)
            columns.push_back({c.name, upper(c.type), c.primary_key() ? "1" : "0"});
        EXPECT_EQ(query_rows(db, std::string("SELECT name, upper(type), pk FROM pragma_table_info('") + table->name +
                                     "') ORDER BY cid"),
                  columns)
            << table->name;
    }
    sqlite3_close(db);
}

}  // namespace
}  // namespace dectlia::test
