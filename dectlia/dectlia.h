/*
 * dectlia.h - the public interface of the list-access database library.
 *
 * The DECT stack loads libdectlia.so and calls these functions by name. Everything here is
 * plain C (C99 and C++17 alike): functions with C linkage, records passed by pointer with
 * natural alignment, and a few exported tables and variables. Nothing else is exported.
 */
#ifndef DECTLIA_H
#define DECTLIA_H

#include <stddef.h>
#include <stdint.h>

#if defined(DECTLIA_BUILDING)
#define DECTLIA_API __attribute__((visibility("default")))
#else
#define DECTLIA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct sqlite3;

/* Row callback in SQLite's callback form: callback argument, column count, column texts
 * (a null pointer for SQL NULL), column names. 0 goes on, non-zero stops the statement. */
typedef int (*ifdb_RowCallback)(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* ------------------------------------------------------------------------------------------
 * Connection, command executor, table names
 * ---------------------------------------------------------------------------------------- */

/* Table index: position of a table name in psz_TABLE. */
enum {
    IFDB_TABLE_USER = 0,
    IFDB_TABLE_CLIST = 1,
    IFDB_TABLE_PBOOK = 2,
    IFDB_TABLE_INHOMEDEV = 3,
    IFDB_TABLE_DECTDEV = 4
};

/* The value a row callback stores in the callback result byte to end a walk without an error. */
#define IFDB_SQL_WALK_DONE 101

DECTLIA_API extern struct sqlite3 *pdb_mgnt;
DECTLIA_API extern const char *const psz_TABLE[5];

DECTLIA_API int ifdb_liaInitialize(const char *psz_DbPath);
DECTLIA_API struct sqlite3 *ifdb_liaOpenedDBGet(void);
DECTLIA_API void ifdb_liaDestroy(void);

DECTLIA_API int _ifdb_liaSQLCommandExec(const char *psz_SqlCmd, ifdb_RowCallback pfn_Callback, void *pv_Arg);
DECTLIA_API void _ifdb_SqlCallbackRetValueSet(uint8_t u8_Value);
DECTLIA_API uint8_t _ifdb_SqlCallbackRetValueGet(void);
DECTLIA_API void _ifdb_SqlCallbackRetValueReset(void);
DECTLIA_API int _ifdb_CallbackFuncRetValueGet(void *pv_Dest, int n_Columns, char **ppsz_Values, char **ppsz_Names);
DECTLIA_API int _ifdb_liaLastInsertIdGet(int n_TableIndex);
DECTLIA_API const char *ifdb_liaTableNameGet(unsigned int u32_TableIndex);
DECTLIA_API void ifdb_liaResetPhonebooks(void);
DECTLIA_API void ifdb_liaResetCallerlist(void);

/* Placeholders: they accept their arguments and do nothing. */
DECTLIA_API void ifdb_liaEntryAdd(uintptr_t u_Arg1, uintptr_t u_Arg2);
DECTLIA_API void ifdb_liaEntryGet(uintptr_t u_Arg1, uintptr_t u_Arg2, uintptr_t u_Arg3);
DECTLIA_API void ifdb_liaEntryDelete(uintptr_t u_Arg1, uintptr_t u_Arg2);

/* ------------------------------------------------------------------------------------------
 * Field records: [field id][text][0x00] ... closed by one more 0x00
 * ---------------------------------------------------------------------------------------- */

DECTLIA_API int add_string(int n_Pos, uint8_t *pu8_Buffer, const char *psz_Text, uint8_t u8_FieldId);
DECTLIA_API int _ifdb_liaDataPack(uint8_t *pu8_Buffer, int n_Pos, uint8_t u8_FieldId, const char *pc_Text, int n_Len,
                                  uint8_t u8_Flag);
DECTLIA_API uint16_t add_field_dec_number(uint8_t *pu8_Dest, uint8_t u8_FieldId, int n_Value);
DECTLIA_API uint16_t add_field_string(uint8_t *pu8_Dest, uint8_t u8_FieldId, const char *psz_Text);
/* Reads the field at n_Pos when its id is u8_FieldId: call it at a field id, never at a
 * record's closing 0x00. The text is copied without a bound and without a terminator, so
 * psz_Dest must be a zero-filled area at least one byte longer than the longest text expected.
 * Returns the position after the field, or n_Pos unchanged when the id there differs. */
DECTLIA_API int extract_string(int n_Pos, const uint8_t *pu8_Buffer, char *psz_Dest, uint8_t u8_FieldId);
/* Copies a field's text (pu8_Text points just after the id byte) into psz_Dest: at most u8_Max
 * bytes plus a terminating zero, so psz_Dest needs u8_Max + 1 bytes. Returns the length of the
 * whole text plus 1; the text must be terminated by 0x00. */
DECTLIA_API int parse_string(const uint8_t *pu8_Text, char *psz_Dest, uint8_t u8_Max);
DECTLIA_API int parse_dec_number(const uint8_t *pu8_Text, int *pn_Value);
DECTLIA_API int parse_hex_number(const uint8_t *pu8_Text, unsigned int *pu32_Value);

/* ------------------------------------------------------------------------------------------
 * Text conversion and fitting (UTF-8 <-> Latin-9)
 * ---------------------------------------------------------------------------------------- */

DECTLIA_API extern const uint8_t THREE_DOT; /* 0x85, marks a cut text */

DECTLIA_API unsigned int to_latin9(unsigned int u32_CodePoint);
/* Converts u32_Len bytes of UTF-8 to Latin-9 and terminates the result; returns the bytes
 * written before the zero. pc_Out may be pc_In (in place) and needs u32_Len + 1 bytes either
 * way. U+0000..U+00FF pass through by value, U+00A4..U+00BE included (so U+00BD becomes 0xBD);
 * characters without a Latin-9 byte and malformed sequences are dropped. */
DECTLIA_API int utf8_to_latin9(char *pc_Out, const char *pc_In, unsigned int u32_Len);
/* Returns a newly allocated UTF-8 copy of a Latin-9 text (NULL reads as empty), which the
 * caller releases with free(); NULL with errno ENOMEM when no memory could be had. */
DECTLIA_API char *latin9_to_utf8(const char *psz_Latin9);
DECTLIA_API int _str_utf8_check(const char *pc_Text, int n_Len);
DECTLIA_API void _ifdb_StringTruncate(char *psz_Text, int n_Width);
/* Reads exactly two characters (both, even when the first is a zero) as one hex byte;
 * a character that is not a hex digit counts as 0. */
DECTLIA_API uint8_t _if_db_atoh(const char *pc_Hex);

/* ------------------------------------------------------------------------------------------
 * DECT date/time and event decoding
 * ---------------------------------------------------------------------------------------- */

typedef struct {
    uint8_t u8_Year;   /* within the century, 0..99 */
    uint8_t u8_Month;  /* 1..12 */
    uint8_t u8_Day;    /* 1..31 */
    uint8_t u8_Hour;   /* 0..23 */
    uint8_t u8_Minute; /* 0..59 */
} st_DectTimeDate;

DECTLIA_API void dectlia_parse_timedate(st_DectTimeDate *pst_TimeDate, const uint8_t *pu8_Element, uint8_t u8_Spare);
/* Reads day, month, year, hour and minute from the first ten characters of a zero-terminated
 * digit text; it never reads past the terminating zero, and pairs beyond it give 0. */
DECTLIA_API void dectlia_parse_timedate_from_text(st_DectTimeDate *pst_TimeDate, const char *psz_Text, uint8_t u8_Spare);
DECTLIA_API void dectlia_parse_events_notification(uint8_t *pu8_SubType, uint16_t *pu16_Multiplicity,
                                                   const uint8_t *pu8_Contents, uint8_t u8_Spare);
DECTLIA_API uint8_t dectlia_BCD2Dec(uint8_t u8_Bcd);
DECTLIA_API uint8_t dectlia_Dec2BCD(uint8_t u8_Dec);

/* ------------------------------------------------------------------------------------------
 * Generic counts and caller lists: store, count, delete, read
 * ---------------------------------------------------------------------------------------- */

/* ------------------------------------------------------------------------------------------
 * Phonebook: handsets, positions, cash views, reading
 * ---------------------------------------------------------------------------------------- */

/* Request and result record of the phonebook operations. */
typedef struct {
    uint32_t u32_Reserved1;
    uint32_t u32_Reserved2;
    uint8_t u8_EntryNum;
    uint8_t u8_StartIndex;
    uint8_t u8_EndIndex;
    uint8_t u8_FieldId;
    uint8_t u8_Reserved3;
    uint8_t u8_EntryId;
    uint8_t u8_Position;
    uint8_t u8_Reserved4;
    char sz_SearchText[24];
    uint16_t u16_DataLen;
    uint8_t *pu8_Data;
    uint8_t u8_Result;
} ListAccessParam;

/* How the next read updates a cash view. */
enum { CASH_VIEW_PREPEND = 0, CASH_VIEW_APPEND = 1, CASH_VIEW_REFILL = 2 };

#define LIA_CASH_VIEW_SLOTS 7

/* The entry ids a handset was last shown: slot i holds the id at position u8_Start + i. */
typedef struct {
    uint8_t u8_Start;
    uint8_t u8_End;
    uint8_t u8_EntryIndex[LIA_CASH_VIEW_SLOTS];
    uint8_t u8_NewLetter;
    uint8_t u8_Mode;
} LiaCashView;

/* Phonebook field index: the columns of tbl_pbook in table order. */
enum {
    PB_ID = 0,
    PB_LAST_NAME = 1,
    PB_FIRST_NAME = 2,
    PB_HOME = 3,
    PB_OFFICE = 4,
    PB_MOBILE = 5,
    PB_ACCESS_RIGHT = 6,
    PB_ATTRIBUTE = 7
};

DECTLIA_API extern LiaCashView st_liaCashView[8];
DECTLIA_API extern LiaCashView *pst_CurCashView;
DECTLIA_API extern const char *const psz_PBookFields[8];

DECTLIA_API int ifdb_liaPBookOpen(int n_Handset, uint8_t *pu8_Count);
DECTLIA_API int ifdb_liaPBookEntryNumGet(int n_Handset, uint8_t *pu8_Count);
DECTLIA_API int ifdb_liaPBookEntryTotalNumGet(uint8_t *pu8_Total);
DECTLIA_API LiaCashView *_ifdb_liaCurHSCashViewGet(int n_Handset);
DECTLIA_API void _ifdb_liaPrintCashView(void);
DECTLIA_API char *_ifdb_liaPBookFromHSCreate(int n_Handset, const char *psz_Column);
DECTLIA_API int _ifdb_PositionIndexGet(int n_Handset, int n_EntryId);
DECTLIA_API int _ifdb_EntryIdGet(int n_Handset, int n_Position);
DECTLIA_API int _ifdb_CallbackFuncPosIndexGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);
DECTLIA_API int _ifdb_CallbackFuncEntryIndexGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);

DECTLIA_API int ifdb_liaPBookEntryGet(int n_Handset, ListAccessParam *param_listaccess);
DECTLIA_API int _ifdb_CallbackPBookEntryGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);
DECTLIA_API int ifdb_liaPBookEntryBeginningWithLetterSearch(int n_Handset, ListAccessParam *param_listaccess);

/* ------------------------------------------------------------------------------------------
 * Lists read by index window: DECT devices, internal names, in-home devices
 * ---------------------------------------------------------------------------------------- */

/* State a list read shares with its row visitors for one call. */
typedef struct {
    int n_Handset;       /* number of the reading handset */
    uint8_t *pu8_Buffer; /* output buffer */
    int n_Pos;           /* write position: bytes written so far */
    int n_First;         /* first index of the window, 1-based, inclusive */
    int n_Last;          /* last index of the window, inclusive */
    int n_Index;         /* running index: every row seen, packed or not */
} ifdb_ReadCursor;

/* Buffer sizes of the window reads. The reads are not told the size of their buffer: a caller
 * provides room for (last - first + 1) records of the list's largest size (plus one byte after
 * the last door of ifdb_liaInhomeDoorDevRead). Texts the management side writes freely (EXT,
 * TYPE, CALLCODE, CAMERA) are packed cut to IFDB_LIST_TEXT_MAX bytes; names are fitted. */
#define IFDB_LIST_TEXT_MAX 32
/* Internal names (DECT devices and intercom phones), one entry, ifdb_liaInternalNameslistSearchById too. */
#define IFDB_INAMES_RECORD_MAX 95
/* In-home, door, camera and switch lists read by index. */
#define IFDB_INHOME_RECORD_MAX 64
/* ifdb_liaInhomeDoorDevRead: per door, for every door it reads, plus the final 0x00; the doors
 * it reads are among those counted by ifdb_liaInhomeDoorlistNumOf(0). */
#define IFDB_DOORDEV_RECORD_MAX 149

/* Device entity record, 34 bytes. */
typedef struct {
    uint8_t u8_Id;       /* 0xFF when no device has the requested ID */
    char ac_Ext[5];      /* not terminated when 5 bytes long */
    uint8_t au8_Ipei[5]; /* five binary bytes */
    uint8_t u8_Model;
    char ac_Name[20]; /* not terminated when 20 bytes long */
    uint8_t u8_Status;
    uint8_t u8_Type;
} st_DectDevEntity;

/* Add and update return 0 on success, else SQLite's result code; an update selector other than
 * 32 (NAME), 33 (EXT) or 34 (TYPE) runs nothing and returns 1 (SQLITE_ERROR). */
DECTLIA_API int ifdb_liaAddDectDevEntry(int n_Id, const char *psz_Ipei, int n_Type, int n_Model);
DECTLIA_API int ifdb_liaDeleteDectDevEntry(int n_Id);
DECTLIA_API int ifdb_liaDeleteDectDevEntryZombies(void);
DECTLIA_API int ifdb_liaDectDevEntryNumOf(void);
DECTLIA_API void ifdb_liaResetDECTDevicelist(void);
DECTLIA_API int ifdb_liaUpdateDectDevEntry(int n_Id, int n_Field, const char *psz_Text);
DECTLIA_API int ifdb_liaDectDevStatusSetAll(int n_Status);
DECTLIA_API int ifdb_liaDectDevStatusSet(int n_Id, int n_Status);
DECTLIA_API int ifdb_liaDectDevEntityGet(int n_Id, uint8_t *pu8_Buffer);
DECTLIA_API int ifdb_liaInternalNameslistNumOf(int n_WithPhones);
DECTLIA_API int ifdb_liaInternalNameslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int n_Unused, int *pn_Count, int n_WithPhones);
DECTLIA_API int ifdb_liaInternalNameslistSearchById(int n_Id, int n_Unused1, uint8_t *pu8_Buffer, int n_Unused2,
                                                    int *pn_Found);

#define IFDB_CONTAINER_ENTRIES 15

/* One device of an app list. */
typedef struct {
    int n_Id;
    char sz_CallCode[20];
    char sz_Kind[20];
    uint8_t u8_Camera; /* 1 when CAMERA is exactly "yes" */
    char sz_Name[50];
} st_InhomeDevEntry;

/* Result of the app lists and target of ifdb_inhomedevReadByExt. */
typedef struct {
    st_InhomeDevEntry st_Entry[IFDB_CONTAINER_ENTRIES];
    int n_Count;
} st_InhomeDevContainer;

DECTLIA_API int ifdb_liaInhomelistNumOf(void);
DECTLIA_API int ifdb_liaInhomelistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int n_Unused,
                                              int *pn_Count);
DECTLIA_API int ifdb_liaInhomeDoorlistNumOf(int n_Selector);
DECTLIA_API int ifdb_liaInhomeDoorlistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                  int n_Unused, int *pn_Count, int n_Selector);
DECTLIA_API int ifdb_liaInhomeCameralistNumOf(void);
DECTLIA_API int ifdb_liaInhomeCameralistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                    int n_Unused, int *pn_Count);
DECTLIA_API int ifdb_liaInhomeSwitchlistNumOf(int n_Selector);
DECTLIA_API int ifdb_liaInhomeSwitchlistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                    int n_Unused, int *pn_Count, int n_Selector);
DECTLIA_API st_InhomeDevContainer ifdb_liaSSSInhomeDoorListReadByIndex(int n_Selector);
DECTLIA_API st_InhomeDevContainer ifdb_liaSSSInhomeCameraListReadByIndex(void);
DECTLIA_API int ifdb_inhomedevReadByExt(const char *psz_Ext, st_InhomeDevContainer *pst_Container);
DECTLIA_API int ifdb_liaLastDoorGet(void);
DECTLIA_API int ifdb_liaSearchDoorname(const char *psz_Ext, char *psz_Name);
DECTLIA_API void ifdb_liaInhomeDoorDevRead(uint8_t *pu8_Buffer, int n_Unused, int *pn_Count);
DECTLIA_API void ifdb_liaResetInhomeDevicelist(void);
DECTLIA_API int _ifdb_CallbackFuncInhomeDevGet(void *pv_Cursor, int n_Columns, char **ppsz_Values, char **ppsz_Names);
DECTLIA_API int _ifdb_CallbackFuncInhomeDevOrigGet(void *pv_Cursor, int n_Columns, char **ppsz_Values,
                                                   char **ppsz_Names);
/* Copies the first column into a buffer sized by the column name: LNAME 24 bytes, NAME 30, PWD 24,
 * any other 3 (at most one byte less is copied, always terminated). */
DECTLIA_API int _if_db_get_value_cb(void *pv_Buffer, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* ------------------------------------------------------------------------------------------
 * Phonebook editing: add, update, share, delete, whole-phonebook delete and copy
 * ---------------------------------------------------------------------------------------- */

/* ------------------------------------------------------------------------------------------
 * Picture list
 * ---------------------------------------------------------------------------------------- */

/* ------------------------------------------------------------------------------------------
 * App devices and user accounts
 * ---------------------------------------------------------------------------------------- */

/* ------------------------------------------------------------------------------------------
 * Phonebook self-test
 * ---------------------------------------------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* DECTLIA_H */
