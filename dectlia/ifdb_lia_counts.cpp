// ifdb_lia_counts.cpp - the generic counts of the database core: the rows of a table chosen by
// its table index (for the phonebook the entries one handset sees) and the entries of a caller
// list chosen by its list id. Statements name only the library's own tables.
#include "call_lock.hpp"
#include "ifdb_lia.hpp"
#include "ifdb_lia_clist.hpp"
#include "ifdb_lia_pbook.hpp"

namespace dectlia::core {
namespace {
namespace stmt {
// The rows of a table, by table index (the phonebook's count is the handset's, in the phonebook).
constexpr auto kCountOf = kPerTable<"SELECT COUNT(ID) FROM ">;
}  // namespace stmt
}  // namespace

sql::Result<int> table_count(unsigned index, int handset) {
    if (index >= stmt::kCountOf.size()) {
        kModule.say("Invalid table");
        return {0, sql::Outcome::refusal()};
    }
    if (index == IFDB_TABLE_PBOOK) {
        // Counted as the phonebook counts: the handset's view becomes the current one.
        pbook::Call call;
        sql::Result<int> n{0, sql::Outcome::refusal()};
        if (call.serve(handset) != nullptr) n = pbook::entry_count(handset);
        call.publish();
        return n;
    }
    return query_int(stmt::kCountOf[index]);
}

}  // namespace dectlia::core

using namespace dectlia;

extern "C" {

// The count byte cannot hold more than 255: 255 stands for "255 or more".
DECTLIA_API int ifdb_liaEntryNumOfTableGet(unsigned int u32_TableIndex, int n_Handset, uint8_t *pu8_Count) {
    const CallLock lock;
    const sql::Result<int> count = core::table_count(u32_TableIndex, n_Handset);
    if (u32_TableIndex > IFDB_TABLE_DECTDEV) return 0;  // "Invalid table": the count byte stays as it was
    if (pu8_Count != nullptr) {
        const int n = count.value < 0 ? 0 : count.value;
        *pu8_Count = static_cast<uint8_t>(n < IFDB_COUNT_BYTE_MAX ? n : IFDB_COUNT_BYTE_MAX);
    }
    return sql::one_or_zero(count.outcome);
}

DECTLIA_API int ifdb_liaEntryNumOfList(int n_TableIndex, int n_Handset) {
    const CallLock lock;
    return core::table_count(static_cast<unsigned int>(n_TableIndex), n_Handset).value;
}

DECTLIA_API int ifdb_liaCListNumGet(unsigned int u32_ListId) {
    const CallLock lock;
    if (u32_ListId < 1 || u32_ListId > CLIST_LIST_ALL) return 0;
    return clist::entry_count(static_cast<int>(u32_ListId)).value;
}

}  // extern "C"
