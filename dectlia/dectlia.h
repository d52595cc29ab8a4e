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

/* Rows of a table by table index; for the phonebook (index 2) the entries that the handset
 * sees, which also makes its cash view the current one. The count byte of
 * ifdb_liaEntryNumOfTableGet holds the count up to 254; IFDB_COUNT_BYTE_MAX (255) stands for
 * "255 or more". ifdb_liaEntryNumOfList returns the whole count (0 on failure). */
#define IFDB_COUNT_BYTE_MAX 255
DECTLIA_API int ifdb_liaEntryNumOfTableGet(unsigned int u32_TableIndex, int n_Handset, uint8_t *pu8_Count);
DECTLIA_API int ifdb_liaEntryNumOfList(int n_TableIndex, int n_Handset);
/* Entries of a caller list by list id (1..7 as ifdb_liaCallerListEntryNumGet), 0 for others. */
DECTLIA_API int ifdb_liaCListNumGet(unsigned int u32_ListId);

/* Call types: the TYPE of a caller-list entry. */
enum {
    CLIST_TYPE_MISSED = 1,
    CLIST_TYPE_OUTGOING = 2,
    CLIST_TYPE_ACCEPTED = 3,
    CLIST_TYPE_MISSED_DOOR = 4,
    CLIST_TYPE_MISSED_OTHER = 5 /* counted among the new missed calls, listed only in all calls */
};

/* List ids of the counts beside the call types 1..4, and the list type of the deletes that
 * addresses every call. */
enum { CLIST_LIST_NEW_MISSED = 6, CLIST_LIST_ALL = 7, CLIST_DELETE_ALL = 255 };

/* One call to store. The library only reads the record and the caller number during the call. */
typedef struct {
    uint8_t u8_Validity;      /* ASCII digit: '0' new, '1' read; anything else is refused */
    uint32_t u32_Type;        /* call type */
    char sz_Device[44];       /* device text; for a door call its name or "dontcare" */
    const char *psz_CallerId; /* caller number; for a door call the door's extension */
    uint32_t u32_Date;        /* Unix time of the call, stored as a signed value */
} st_liaCallerListEntry;

DECTLIA_API int ifdb_liaAddCallerListEntry(const st_liaCallerListEntry *pst_Entry);
/* List ids 1..4 count the calls of that type, 6 the new missed calls (types 1, 4, 5 not yet
 * read), 7 all calls; any other id gives 0. */
DECTLIA_API int ifdb_liaCallerListEntryNumGet(int n_ListId);
/* Position 1 is the newest call of the list; list types 1..4 and 255 (all calls). A position
 * below 1 deletes nothing and gives 0; an unsupported type deletes nothing and gives 1. Every
 * delete renumbers the entries 1..N in the same transaction. */
DECTLIA_API int ifdb_liaDeleteCallerListEntry(int n_Position, int n_ListType);
DECTLIA_API int ifdb_liaDeleteCallerListAll(int n_ListType);
DECTLIA_API int _ifdb_liaCallerlistReorganize(void);

/* Caller-list reads by index window, newest first. Each packed entry is the record
 * [2 date: ddmmyyhhmm00][28 VALIDITY and TYPE][29 "0"][23 name][18..21 number][0x00]; the
 * number's field id is 19 home, 20 office or 21 mobile when a phonebook entry holds it, else
 * 18. Every packed entry is marked as read. The number is packed cut to IFDB_CLIST_NUMBER_MAX
 * bytes and the name to 19 characters, so that no record is longer than IFDB_CLIST_RECORD_MAX
 * bytes (with one-digit VALIDITY and TYPE at most 45 bytes plus the number): a caller provides
 * (last - first + 1) * IFDB_CLIST_RECORD_MAX bytes. *pn_Count receives the number of entries
 * in the list; the result is the number of bytes written. */
#define IFDB_CLIST_NUMBER_MAX 32
#define IFDB_CLIST_RECORD_MAX 97
DECTLIA_API int ifdb_liaAllCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                int n_Unused, int *pn_Count);
DECTLIA_API int ifdb_liaMissedCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                   int n_Unused, int *pn_Count);
DECTLIA_API int ifdb_liaOutgoingCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int n_Unused, int *pn_Count);
DECTLIA_API int ifdb_liaAcceptedCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int n_Unused, int *pn_Count);
DECTLIA_API int ifdb_liaMissedDoorCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                       int n_Unused, int *pn_Count);

/* Size of the name buffer of ifdb_liaSearchLastname: a last name is copied as at most 29 bytes
 * and a terminating zero. */
#define IFDB_CLIST_NAME_BUFFER 30
/* Looks up the last name of the phonebook entry whose home, office or mobile number (tried in
 * this order) is psz_Number; psz_Name (IFDB_CLIST_NAME_BUFFER bytes) must be empty on entry.
 * On a match *pn_FieldId receives 19, 20 or 21; otherwise it is left as it was. An empty
 * number matches no entry. Returns the result of the last query run (1 success, 0 failure). */
DECTLIA_API int ifdb_liaSearchLastname(const char *psz_Number, char *psz_Name, int *pn_FieldId);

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

/* Requests. The add, the update, the whole-phonebook copy and the share read the field record
 * in pu8_Data ([field id][text][0x00] ..., then 0x00) from its first byte; they are not told
 * its length, so a request without its closing 0x00 cannot be guarded: the reader runs on
 * until it meets one. A field id an operation does not take is skipped with its text; when
 * an id comes twice the later text wins. A null pu8_Data reads as an empty request.
 *   add:    19, 20, 23, 24 at most 29 bytes each, 21 at most 49 bytes
 *   update: 19, 20, 21, 23, 24 at most 18 bytes each; 47 (at most 18 bytes) shares the entry
 *           with the handsets of its digits instead and ends the reading
 *   copy and share: 46, at most 18 bytes: the handsets to share every entry with
 * Longer texts are cut, and still skipped whole. */

/* Entry ids of the phonebook are 1..LIA_PBOOK_MAX_ENTRY_ID; an add never creates a larger one. */
#define LIA_PBOOK_MAX_ENTRY_ID 200
/* Entries of the delete list and the id list of the exported collecting row visitors. */
#define LIA_PBOOK_LIST_MAX 100

/* The entry an add inserts: texts zero-terminated (a text that fills its field is cut to one
 * byte less). */
typedef struct {
    uint8_t au8_Reserved[4];
    char sz_FirstName[30];
    char sz_LastName[30];
    char sz_Home[30];
    char sz_Office[30];
    char sz_Mobile[50];
    char sz_AccessRights[10];
} st_PBookEntryRecord;

/* Adds the request's entry for the handset alone (its digit as access rights), with an id of
 * at most LIA_PBOOK_MAX_ENTRY_ID that no entry has and no handset's cash view shows; with no
 * such id nothing is inserted and u8_Result is 0. Writes u8_Result, u8_EntryId, u8_EntryNum
 * (the handset's count) and u8_Position (255 when the entry is not in the list). */
DECTLIA_API void ifdb_liaPBookEntryAdd(int n_Handset, ListAccessParam *param_listaccess);
/* The insert statement of an entry: a newly allocated block of at least 512 bytes that begins
 * with the zero-terminated statement text (its values are parameters) and carries copies of
 * the record's texts; release it with free(). NULL for a NULL record or when no memory is left.
 * Only ifdb_liaPBookEntryAdd runs it. */
DECTLIA_API char *_ifdb_PBookEntryInsert(const st_PBookEntryRecord *pst_Entry);
/* Updates the given fields of the entry at u8_Position, or shares it (field 47). Returns 1 and
 * sets u8_Result 1 on success; 0 when the handset has no entries, the request has no field, or
 * the entry does not exist (any more). Writes u8_EntryNum and u8_EntryId. */
DECTLIA_API int ifdb_liaPBookEntryUpdate(int n_Handset, ListAccessParam *param_listaccess);
/* Adds the handset digits of psz_AccRights to the access rights of entry n_EntryId (n_Handset
 * is not used); 1 when the access rights were written back, 0 when the entry does not exist or
 * has empty access rights, or a statement failed. */
DECTLIA_API int _ifdb_PBookEntryCopy(int n_Handset, const char *psz_AccRights, int n_EntryId);
/* Writes each digit 1..8 of psz_Source that psz_Target lacks over the first byte of psz_Target
 * (among its first n_Size - 1) that is not such a digit, keeping the text terminated; never
 * writes beyond n_Size bytes. 1 when a digit was added, else 0. */
DECTLIA_API int _ifdb_StringMerge(char *psz_Target, const char *psz_Source, int n_Size);

/* Deletes the entry at a position of the handset's list: the row when the handset is its only
 * holder, else only the handset's digit. 1 on success; 0 for a position without an entry (also
 * one the cash view still shows after a delete), an id above LIA_PBOOK_MAX_ENTRY_ID, or a
 * failure. */
DECTLIA_API int ifdb_liaPBookEntryDelete(int n_Handset, int n_Position);
/* Row visitor: stores the length of the first column (modulo 256) as the access-right length. */
DECTLIA_API int _ifdb_CallbackAccRightCounterUpdate(void *pv_Unused, int n_Columns, char **ppsz_Values,
                                                    char **ppsz_Names);
/* Removes the first occurrence of the handset's digit from the access rights of entry
 * n_EntryId; 1 when they were written back, 0 when they could not be read or written. */
DECTLIA_API int _ifdb_liaAccessRightRemove(int n_Handset, int n_EntryId);
/* Deletes every entry of the handset's list as ifdb_liaPBookEntryDelete does, in one
 * transaction; returns the result of the last step (of the collecting statement when the
 * handset has no entries), 0 when the transaction could not be committed. */
DECTLIA_API int ifdb_liaPBookDelete(int n_Handset);
/* Row visitor over "SELECT * FROM tbl_pbook": stores, for the row at the running row index,
 * the word (id << 8) | shared into pv_List (uint16_t[LIA_PBOOK_LIST_MAX]); rows beyond the list
 * are counted but not stored, and an id that does not fit a byte is stored as 0. */
DECTLIA_API int _ifdb_CallbackPbookDelete(void *pv_List, int n_Columns, char **ppsz_Values, char **ppsz_Names);
/* Shares every entry of the handset's list with the handsets of field 46, in one transaction.
 * u8_Result: the collecting statement's result (0 when the transaction could not be
 * committed); u8_EntryNum: the entries collected. */
DECTLIA_API void ifdb_liaPBookCopy(int n_Handset, ListAccessParam *param_listaccess);
/* Row visitor over "SELECT ID ...": stores the id of the row at the running row index into
 * pv_List (uint8_t[LIA_PBOOK_LIST_MAX]), with the bounds of _ifdb_CallbackPbookDelete. */
DECTLIA_API int _ifdb_CallbackFuncEntryIdsGet(void *pv_List, int n_Columns, char **ppsz_Values, char **ppsz_Names);
/* For every field 46: shares every entry of the handset's list with its handsets; u8_Result 1
 * (0 when the transaction could not be committed), u8_EntryNum the handset's count. */
DECTLIA_API void ifdb_liaPBookUpdate(int n_Handset, ListAccessParam *param_listaccess);
/* Shares every entry of the handset's list with the handsets of psz_AccRights; 1, or 0 when
 * the transaction could not be committed. */
DECTLIA_API int _ifdb_PBookAccessRightUpdate(int n_Handset, const char *psz_AccRights);

/* ------------------------------------------------------------------------------------------
 * Picture list
 * ---------------------------------------------------------------------------------------- */

/* The pictures are the entries of the picture directory other than "." and "..": the directory
 * named by the setting DECTLIA_PIC_STORAGE, else "/data/pic_storage". Position 1 is the
 * greatest file name. A read packs one record of at most IFDB_PICTURE_RECORD_MAX bytes per
 * picture of the window (name, identifier, "8", empty, date in local time) and stores the
 * number of pictures through pn_Count when the directory could be read. */
#define IFDB_PICTURE_RECORD_MAX 51

DECTLIA_API int ifdb_liaImagelistNumOf(void);
DECTLIA_API int ifdb_liaImagelistReadByIndex(int n_Unused1, int n_First, int n_Last, uint8_t *pu8_Buffer, int n_Unused2,
                                             int *pn_Count);

/* ------------------------------------------------------------------------------------------
 * App devices and user accounts
 * ---------------------------------------------------------------------------------------- */

/* The app slots of tbl_appdev hold each app's login name, password, nonce and session key.
 * These functions store and return them as they are: the stored passwords stay readable to the
 * host, whose login of the apps needs them. The library never prints any of these values.
 *
 * The reads by slot ID copy the stored value into a buffer of IFDB_APPDEV_VALUE_SIZE bytes
 * (a longer value is cut to one byte less) and return its length, or 0 when the query failed,
 * no slot has the ID (the buffer is left as passed) or the value is NULL or empty. The sets
 * return SQLite's result code (0 also when no slot has the ID). */
#define IFDB_APPDEV_VALUE_SIZE 256

DECTLIA_API int ifdb_liaAppdevNameGet(int n_Id, char *psz_Name);
DECTLIA_API int ifdb_liaAppdevPasswordGet(int n_Id, char *psz_Password);
DECTLIA_API int ifdb_liaAppdevNonceGet(int n_Id, char *psz_Nonce);
DECTLIA_API int ifdb_liaAppdevSessionKeyGet(int n_Id, char *psz_SessionKey);
DECTLIA_API int ifdb_liaAppdevNonceSet(int n_Id, const char *psz_Nonce);
DECTLIA_API int ifdb_liaAppdevSessionKeySet(int n_Id, const char *psz_SessionKey);
/* The password of the app with this login name, at most 23 bytes into a 24-byte buffer;
 * 0 when one was found, 1 when not (the buffer is then empty). */
DECTLIA_API int ifdb_liaGetPwdForLastname(const char *psz_LoginName, char *psz_Password);
/* The login name of the app with this SIP link, at most 23 bytes into a 24-byte buffer;
 * 0 when one was found, 1 when not or when the query failed. */
DECTLIA_API int ifdb_liaGetLnameForApp(const char *psz_SipLink, char *psz_LoginName);
/* Replaces all app slots by the four default slots app_1 to app_4. */
DECTLIA_API void ifdb_liaResetAppUserlist(void);
/* Replaces all management accounts by "admin" and "user", each with the initial password of
 * its setting, DECTLIA_ADMIN_PASSWORD or DECTLIA_USER_PASSWORD, read from the environment when
 * the reset runs. An account whose setting is missing or empty is left out, with a line on
 * standard error that names the setting. */
DECTLIA_API void ifdb_liaResetUserlist(void);

/* ------------------------------------------------------------------------------------------
 * Phonebook self-test
 * ---------------------------------------------------------------------------------------- */

/* A sample entry, also the record into which packed phonebook entries are decoded. */
typedef struct {
    char sz_FirstName[19]; /* zero-terminated, zero-filled */
    char sz_LastName[19];
    char sz_Home[19];
    char sz_Office[19];
    char sz_Mobile[19];
    uint8_t u8_NewLetter; /* the entry's new-letter flag, 0 or 1 */
    uint8_t u8_Spare;
} st_PBEntry;

/* The eight sample entries of the script. */
DECTLIA_API extern st_PBEntry st_PBEntryTestData[8];

/* Runs the phonebook script on handsets 1 and 2 once per process (later calls do nothing),
 * printing a trace of every step and a verdict line ("++++" or "----") for every check. It
 * works on the open management database and leaves it changed: handset 1 ends with the eight
 * samples, handset 2 without entries. */
DECTLIA_API void lia_TestDBStart(void);
/* The single steps of the script; a sample index outside 0..7 packs and adds nothing. */
DECTLIA_API void lia_TestTotalNumGet(void);
DECTLIA_API int lia_TestOpenHandset(int n_Handset);
DECTLIA_API int lia_TestHandsetEntryNumGet(int n_Handset);
/* Reads and prints the handset's entries n_First..n_Last, a few at a time so that every read
 * fits the step's 512-byte data buffer. */
DECTLIA_API void lia_TestEntryDataGet(int n_Handset, int n_First, int n_Last);
DECTLIA_API void lia_TestEntryUpdate(int n_Handset, int n_Position, int n_Sample);
DECTLIA_API void lia_TestEntryCopy(int n_Handset, int n_Target, int n_EntryId);
DECTLIA_API void lia_TestEntryDelete(int n_Handset, int n_Position);
/* Adds sample n_Sample through handset 1, whatever n_Handset says. */
DECTLIA_API void lia_TestEntryAdd(int n_Handset, int n_Sample);
/* Searches the handset's list for the first last name that begins with the first character of
 * psz_Letter (u8_FieldId 23), then prints the handset's entries. */
DECTLIA_API void lia_TestEntryWithBeginningLetterSearch(int n_Handset, const char *psz_Letter);
DECTLIA_API void lia_TestDBNumberResult(int n_Value, int n_Expected, const char *psz_Label, int n_Line);
DECTLIA_API void lia_TestDBStringResult(const char *psz_Value, const char *psz_Expected, const char *psz_Label,
                                        int n_Line);
/* Pack a sample into a new parameter record with a new, cleared 512-byte data buffer: for an
 * add all fields, for an update or search field 35 and the first n_Fields of last name, first
 * name, home, office and mobile number. The caller releases pu8_Data and the record with
 * free(); NULL for a NULL sample or when memory is short. */
DECTLIA_API ListAccessParam *lia_TestPBookEntryCreate(const st_PBEntry *pst_Entry);
DECTLIA_API ListAccessParam *lia_TestPBookUpdateEntryCreate(const st_PBEntry *pst_Entry, int n_Fields);
/* Decodes n_Count entry records from pu8_Data into pst_Entries (cleared by the caller), each
 * text cut to 18 characters; returns the number of records decoded. */
DECTLIA_API int _parse_contacts_list(st_PBEntry *pst_Entries, const uint8_t *pu8_Data, int n_Count);

#ifdef __cplusplus
}
#endif

#endif /* DECTLIA_H */
