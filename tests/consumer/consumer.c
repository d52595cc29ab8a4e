/* A host built outside the tree against an installed dectlia: it opens a management database,
 * stores a phonebook entry with SQLite on the library's own connection, reads it back as
 * handset 1 through a ListAccessParam record, and registers and reads back a DECT device. */
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include "dectlia.h"

/* Prints the packed records in pu8_Data as "id=text" fields, each record closed by " ;". */
static void print_records(const uint8_t *pu8_Data, int n_Len) {
    int n_Pos = 0;
    while (n_Pos < n_Len) {
        char sz_Text[64];
        const uint8_t u8_Id = pu8_Data[n_Pos];
        if (u8_Id == 0) {
            printf(" ;");
            ++n_Pos;
            continue;
        }
        n_Pos += 1 + parse_string(&pu8_Data[n_Pos + 1], sz_Text, sizeof sz_Text - 1);
        printf(" %u=%s", u8_Id, sz_Text);
    }
    printf("\n");
}

int main(int argc, char **argv) {
    uint8_t au8_Data[256];
    ListAccessParam st_Param;
    st_DectDevEntity st_Dev;
    uint8_t u8_Count = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: consumer DATABASE\n");
        return 2;
    }
    if (ifdb_liaInitialize(argv[1]) != 0) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    if (sqlite3_exec(pdb_mgnt,
                     "INSERT INTO tbl_pbook (LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS, ATTRIBUTE) "
                     "VALUES ('Berger', 'Anna', '0301234', '', '0170555', '13', '')",
                     NULL, NULL, NULL) != SQLITE_OK) {
        fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(pdb_mgnt));
        return 1;
    }

    ifdb_liaPBookOpen(1, &u8_Count);
    printf("phonebook of handset 1: %u entries\n", u8_Count);
    memset(&st_Param, 0, sizeof st_Param);
    st_Param.u8_StartIndex = 1;
    st_Param.u8_EndIndex = 1;
    st_Param.pu8_Data = au8_Data;
    if (ifdb_liaPBookEntryGet(1, &st_Param) != 1) {
        fprintf(stderr, "phonebook read failed\n");
        return 1;
    }
    printf("read %u entry, %u bytes, result %u:", st_Param.u8_EntryNum, st_Param.u16_DataLen, st_Param.u8_Result);
    print_records(au8_Data, st_Param.u16_DataLen);

    if (ifdb_liaAddDectDevEntry(3, "0123456789", 1, 7) != 0 || ifdb_liaUpdateDectDevEntry(3, 32, "Kitchen") != 0) {
        fprintf(stderr, "device add failed\n");
        return 1;
    }
    memset(&st_Dev, 0, sizeof st_Dev);
    ifdb_liaDectDevEntityGet(3, (uint8_t *)&st_Dev);
    printf("device %u ext %.5s ipei %02X%02X%02X%02X%02X model %u name %.20s\n", st_Dev.u8_Id, st_Dev.ac_Ext,
           st_Dev.au8_Ipei[0], st_Dev.au8_Ipei[1], st_Dev.au8_Ipei[2], st_Dev.au8_Ipei[3], st_Dev.au8_Ipei[4],
           st_Dev.u8_Model, st_Dev.ac_Name);

    ifdb_liaDestroy();
    return 0;
}
