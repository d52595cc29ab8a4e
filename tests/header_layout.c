/* The public header compiles as C99, and the records the host passes by pointer have the
 * agreed layout on this platform (natural alignment, fields in the agreed order). */
#include <stddef.h>
#include <stdio.h>

#include "dectlia.h"

static int failures = 0;

#define CHECK(cond)                                              \
    do {                                                         \
        if (!(cond)) {                                           \
            fprintf(stderr, "layout check failed: %s\n", #cond); \
            ++failures;                                          \
        }                                                        \
    } while (0)

int main(void) {
    CHECK(offsetof(ListAccessParam, u8_EntryNum) == 8);
    CHECK(offsetof(ListAccessParam, u8_StartIndex) == 9);
    CHECK(offsetof(ListAccessParam, u8_EndIndex) == 10);
    CHECK(offsetof(ListAccessParam, u8_FieldId) == 11);
    CHECK(offsetof(ListAccessParam, u8_EntryId) == 13);
    CHECK(offsetof(ListAccessParam, u8_Position) == 14);
    CHECK(offsetof(ListAccessParam, sz_SearchText) == 16);
    CHECK(sizeof(((ListAccessParam *)0)->sz_SearchText) == 24);
    CHECK(offsetof(ListAccessParam, u16_DataLen) == 40);
    CHECK(offsetof(ListAccessParam, pu8_Data) % sizeof(void *) == 0);
    CHECK(offsetof(ListAccessParam, pu8_Data) >= 42);
#if defined(__x86_64__) || defined(__aarch64__)
    CHECK(offsetof(ListAccessParam, pu8_Data) == 48);
    CHECK(offsetof(ListAccessParam, u8_Result) == 56);
    CHECK(sizeof(ListAccessParam) == 64);
#endif

    CHECK(sizeof(LiaCashView) == 11);
    CHECK(offsetof(LiaCashView, u8_EntryIndex) == 2);
    CHECK(offsetof(LiaCashView, u8_NewLetter) == 9);
    CHECK(offsetof(LiaCashView, u8_Mode) == 10);
    CHECK(sizeof(st_liaCashView) / sizeof(st_liaCashView[0]) == 8);

    CHECK(sizeof(st_DectTimeDate) == 5);
    CHECK(offsetof(st_DectTimeDate, u8_Month) == 1);
    CHECK(offsetof(st_DectTimeDate, u8_Minute) == 4);

    CHECK(sizeof(st_DectDevEntity) == 34);
    CHECK(offsetof(st_DectDevEntity, ac_Ext) == 1);
    CHECK(offsetof(st_DectDevEntity, au8_Ipei) == 6);
    CHECK(offsetof(st_DectDevEntity, u8_Model) == 11);
    CHECK(offsetof(st_DectDevEntity, ac_Name) == 12);
    CHECK(offsetof(st_DectDevEntity, u8_Status) == 32);
    CHECK(offsetof(st_DectDevEntity, u8_Type) == 33);

    CHECK(offsetof(st_InhomeDevEntry, sz_CallCode) == 4);
    CHECK(offsetof(st_InhomeDevEntry, sz_Kind) == 24);
    CHECK(offsetof(st_InhomeDevEntry, u8_Camera) == 44);
    CHECK(offsetof(st_InhomeDevEntry, sz_Name) == 45);
    CHECK(sizeof(st_InhomeDevEntry) == 96);
    CHECK(offsetof(st_InhomeDevContainer, n_Count) == 15 * 96);
    CHECK(sizeof(st_InhomeDevContainer) == 15 * 96 + 4);

    if (failures == 0) printf("header layout: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
