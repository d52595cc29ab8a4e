/* The public header compiles as C99, and the records the host passes by pointer have the
 * agreed layout (natural alignment, fields in the agreed order) in both data models the base
 * station's software is built for: 64-bit pointers (x86-64, AArch64) and 32-bit (armhf). A
 * host built with another compiler than the library reads the same bytes only if these hold. */
#include <stddef.h>
#include <stdio.h>

#include "dectlia.h"

/* One expectation: what the compiler gives, and the agreed value with 64-bit and 32-bit pointers. */
struct expectation {
    const char *psz_What;
    size_t actual, lp64, ilp32;
};

/* The # operator turns the macro's arguments into the check's name, so AT(LiaCashView, u8_End, 1,
   1) gives "offset of LiaCashView.u8_End", and offsetof supplies what this very build gives for
   it. */
#define AT(rec, field, lp64, ilp32) \
    { "offset of " #rec "." #field, offsetof(rec, field), lp64, ilp32 }
#define SIZE(rec, lp64, ilp32) \
    { "size of " #rec, sizeof(rec), lp64, ilp32 }
/* The null pointer is never followed, since sizeof only looks at the type of its operand. One n
   serves both models, so this suits only fields whose size does not depend on the pointer width,
   such as character arrays. */
#define FIELD_SIZE(rec, field, n) \
    { "size of " #rec "." #field, sizeof(((rec *)0)->field), n, n }

/* The two columns part where a pointer comes into a record. In ListAccessParam, u16_DataLen ends
   at byte 42, so pu8_Data starts at 48 when aligned to 8 and at 44 when aligned to 4. u8_Result
   follows at 56 or 48, and padding at the end rounds the sizes to 64 and 52. */
static const struct expectation expected[] = {
    SIZE(void *, 8, 4),
    SIZE(int, 4, 4),

    AT(ListAccessParam, u32_Reserved2, 4, 4),
    AT(ListAccessParam, u8_EntryNum, 8, 8),
    AT(ListAccessParam, u8_StartIndex, 9, 9),
    AT(ListAccessParam, u8_EndIndex, 10, 10),
    AT(ListAccessParam, u8_FieldId, 11, 11),
    AT(ListAccessParam, u8_Reserved3, 12, 12),
    AT(ListAccessParam, u8_EntryId, 13, 13),
    AT(ListAccessParam, u8_Position, 14, 14),
    AT(ListAccessParam, u8_Reserved4, 15, 15),
    AT(ListAccessParam, sz_SearchText, 16, 16),
    FIELD_SIZE(ListAccessParam, sz_SearchText, 24),
    AT(ListAccessParam, u16_DataLen, 40, 40),
    AT(ListAccessParam, pu8_Data, 48, 44),
    AT(ListAccessParam, u8_Result, 56, 48),
    SIZE(ListAccessParam, 64, 52),

    AT(LiaCashView, u8_End, 1, 1),
    AT(LiaCashView, u8_EntryIndex, 2, 2),
    AT(LiaCashView, u8_NewLetter, 9, 9),
    AT(LiaCashView, u8_Mode, 10, 10),
    SIZE(LiaCashView, 11, 11),
    {"size of st_liaCashView", sizeof(st_liaCashView), 8 * 11, 8 * 11},

    AT(st_liaCallerListEntry, u32_Type, 4, 4),
    AT(st_liaCallerListEntry, sz_Device, 8, 8),
    FIELD_SIZE(st_liaCallerListEntry, sz_Device, 44),
    AT(st_liaCallerListEntry, psz_CallerId, 56, 52),
    AT(st_liaCallerListEntry, u32_Date, 64, 56),
    SIZE(st_liaCallerListEntry, 72, 60),

    AT(st_PBookEntryRecord, sz_FirstName, 4, 4),
    AT(st_PBookEntryRecord, sz_LastName, 34, 34),
    AT(st_PBookEntryRecord, sz_Home, 64, 64),
    AT(st_PBookEntryRecord, sz_Office, 94, 94),
    AT(st_PBookEntryRecord, sz_Mobile, 124, 124),
    AT(st_PBookEntryRecord, sz_AccessRights, 174, 174),
    SIZE(st_PBookEntryRecord, 184, 184),

    AT(st_PBEntry, sz_LastName, 19, 19),
    AT(st_PBEntry, sz_Home, 38, 38),
    AT(st_PBEntry, sz_Office, 57, 57),
    AT(st_PBEntry, sz_Mobile, 76, 76),
    AT(st_PBEntry, u8_NewLetter, 95, 95),
    AT(st_PBEntry, u8_Spare, 96, 96),
    SIZE(st_PBEntry, 97, 97),
    {"size of st_PBEntryTestData", sizeof(st_PBEntryTestData), 8 * 97, 8 * 97},

    AT(st_DectTimeDate, u8_Month, 1, 1),
    AT(st_DectTimeDate, u8_Day, 2, 2),
    AT(st_DectTimeDate, u8_Hour, 3, 3),
    AT(st_DectTimeDate, u8_Minute, 4, 4),
    SIZE(st_DectTimeDate, 5, 5),

    AT(st_DectDevEntity, ac_Ext, 1, 1),
    AT(st_DectDevEntity, au8_Ipei, 6, 6),
    AT(st_DectDevEntity, u8_Model, 11, 11),
    AT(st_DectDevEntity, ac_Name, 12, 12),
    AT(st_DectDevEntity, u8_Status, 32, 32),
    AT(st_DectDevEntity, u8_Type, 33, 33),
    SIZE(st_DectDevEntity, 34, 34),

    AT(st_InhomeDevEntry, sz_CallCode, 4, 4),
    AT(st_InhomeDevEntry, sz_Kind, 24, 24),
    AT(st_InhomeDevEntry, u8_Camera, 44, 44),
    AT(st_InhomeDevEntry, sz_Name, 45, 45),
    SIZE(st_InhomeDevEntry, 96, 96),
    AT(st_InhomeDevContainer, n_Count, 15 * 96, 15 * 96),
    SIZE(st_InhomeDevContainer, 15 * 96 + 4, 15 * 96 + 4),

    AT(ifdb_ReadCursor, pu8_Buffer, 8, 4),
    AT(ifdb_ReadCursor, n_Pos, 16, 8),
    AT(ifdb_ReadCursor, n_First, 20, 12),
    AT(ifdb_ReadCursor, n_Last, 24, 16),
    AT(ifdb_ReadCursor, n_Index, 28, 20),
    SIZE(ifdb_ReadCursor, 32, 24),
};

int main(void) {
    /* Any pointer size other than 8 selects the 32-bit column; were it not 4 either, the first row
       of the table would fail and say so. */
    const int lp64 = sizeof(void *) == 8;
    int failures = 0;
    /* Declared outside the loop because the success message uses its final value as the number of
       checks. */
    size_t i;
    for (i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        const struct expectation *e = &expected[i];
        const size_t want = lp64 ? e->lp64 : e->ilp32;
        if (e->actual != want) {
            /* size_t differs in width between the two models, so the values are cast to match %u;
               the sizes here are far below its limit. */
            fprintf(stderr, "layout check failed: %s is %u, expected %u with %d-bit pointers\n", e->psz_What,
                    (unsigned)e->actual, (unsigned)want, lp64 ? 64 : 32);
            /* The loop goes on after a mismatch, so one run lists every wrong offset; a single
               shifted field usually moves those behind it too. */
            ++failures;
        }
    }
    if (failures == 0) printf("header layout: %u checks passed (%d-bit pointers)\n", (unsigned)i, lp64 ? 64 : 32);
    /* The status is 0 or 1 and not the number of failures, because POSIX passes on only the low 8
       bits and 256 failures would look like success. */
    return failures == 0 ? 0 : 1;
}
