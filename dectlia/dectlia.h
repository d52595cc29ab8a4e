/*
 * dectlia.h - the public interface of the list-access database library.
 *
 * The DECT stack loads libdectlia.so and calls these functions by name. Everything here is
 * plain C (C99 and C++17 alike): functions with C linkage, records passed by pointer with
 * natural alignment, and a few exported tables and variables. Nothing else is exported.
 *
 * Use. Open the management database with ifdb_liaInitialize (or ifdb_liaOpenedDBGet) before
 * any list operation and close it with ifdb_liaDestroy. Call no phonebook function from inside
 * a row callback of a walk in progress.
 *
 * Threads. Any thread may call the library. Every function that uses the connection or the
 * library's state holds one process-wide lock for its whole call, so that calls from several
 * threads take turns and each returns what it would return alone; the lock is re-entrant, so
 * that a row callback may call the library on its own thread. The functions that touch no state
 * take no lock: the field-record, text and DECT decoder functions, the row callbacks that only
 * copy a row into the caller's buffer (_ifdb_CallbackFuncRetValueGet, _if_db_get_value_cb,
 * _ifdb_CallbackFuncInhomeDevGet, _ifdb_CallbackFuncInhomeDevOrigGet), _ifdb_StringMerge,
 * ifdb_liaTableNameGet, the placeholders and the self-test's printers and request builders.
 * What the calls share is the process's, as before: the one connection pdb_mgnt, the callback
 * result byte, each handset's cash view (st_liaCashView, pst_CurCashView: the view of the
 * handset served last, by whichever thread), the phonebook's row counter and the text
 * _ifdb_liaPBookFromHSCreate returns (valid until the next phonebook call of any thread). A
 * host that runs statements of its own on pdb_mgnt runs them through _ifdb_liaSQLCommandExec,
 * which takes the lock; a row callback waits for no other thread that calls the library.
 *
 * Ownership. Texts and buffers passed in stay the caller's; the library uses them during the
 * call only. It allocates only what these hand over, to be released with free():
 * latin9_to_utf8, _ifdb_PBookEntryInsert, lia_TestPBookEntryCreate and
 * lia_TestPBookUpdateEntryCreate. Pointers it returns otherwise (table names, cash views, the
 * subquery text) point into its own storage.
 *
 * Memory. A failed allocation never ends the host's process. The library works in storage of
 * fixed size and takes from the heap, without throwing, only what lies beyond it: the copies of
 * the statement texts it keeps prepared, a host's result row of more than 15 columns, a
 * phonebook list of more than 200 entries or access rights of more than 15 bytes, and the calls
 * a caller-list read marks as read beyond 16 (or 512 bytes of their times and numbers). When that
 * memory cannot be had, the operation fails as a statement that ran out of SQLite's memory
 * fails ("Error: out of memory" where the executor prints; a read's marking then marks none),
 * and a statement whose text cannot be kept is prepared for its one use. SQLite's message in an
 * "Error: " line is cut after 255 bytes.
 *
 * Buffers. No function is told the size of a buffer it writes: the caller provides the room
 * each one states (the *_RECORD_MAX sizes per entry of a window, the buffer sizes named at the
 * lookups). Field records are [field id][text][0x00] ... closed by one more 0x00; texts for
 * handsets are Latin-9 (ISO/IEC 8859-15), names cut to their field's width with THREE_DOT.
 *
 * Results and output. Operations that run through the command executor (core, counts, caller
 * lists, phonebook) report 1 for success and 0 for failure (counts, ids and positions come as
 * values, as each function states), and a failing statement prints "Error: <SQLite's
 * message>\n" on standard output (so does the door read ifdb_liaInhomeDoorDevRead). The DECT
 * device, in-home and app device functions call SQLite directly: they print nothing on
 * failure and return SQLite's result code (0 success) or what each one states. Other
 * diagnostics are plain lines, "<module>: <message> (<source line>)" and its variants on
 * standard error, and traces on standard output. No line shows a password, nonce or session
 * key.
 *
 * Contracts. Each function has one block directly above it: what it does, then, where they
 * apply, Returns (the result), Writes (what it stores besides its result: through its
 * pointers, in the exported state), Prints (its lines) and Fails (what a failure gives and
 * leaves). A note at the head of a group of functions states what they share; a
 * function's block names the group's note where it follows it.
 *
 * Texts from callers (names, numbers, extensions, access rights, keys, passwords) are bound as
 * SQL parameters: they are stored as given and never change a statement.
 *
 * Settings, environment variables of the host process, read when the function that needs one
 * runs: DECTLIA_DB (the database of ifdb_liaOpenedDBGet, default "/data/mgnt.db"),
 * DECTLIA_PIC_STORAGE (the picture directory, default "/data/pic_storage"),
 * DECTLIA_ADMIN_PASSWORD and DECTLIA_USER_PASSWORD (initial passwords of ifdb_liaResetUserlist;
 * no built-in password).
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

/* Row callback in SQLite's callback form: callback argument (passed through untouched),
 * column count, column texts (a null pointer for SQL NULL), column names; all valid for the
 * call only. 0 goes on, non-zero stops the statement. */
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

/* The value a row callback stores in the callback result byte to end a walk without an error
 * (SQLite's SQLITE_DONE). */
#define IFDB_SQL_WALK_DONE 101

/* How long a statement of the library waits for a lock that another connection (the management
 * side writing the same file) holds, before it fails with SQLITE_BUSY: two seconds. It tries
 * again every half millisecond, so that it takes the first gap between two transactions of a
 * management side that commits one after another (one that pauses 2 ms or more between them,
 * or that takes turns, ifdb_liaMgntConnectionSetup). */
#define IFDB_BUSY_TIMEOUT_MS 2000

/* The one connection to the management database, NULL while none is open. The host may run
 * statements of its own on it (on the library's thread); ifdb_liaDestroy closes it. */
DECTLIA_API extern struct sqlite3 *pdb_mgnt;
/* The five table names by table index (IFDB_TABLE_*). */
DECTLIA_API extern const char *const psz_TABLE[5];

/* Opens the database file psz_DbPath for reading and writing as pdb_mgnt (SQLite creates an
 * empty file when there is none), closing a connection already held first. It neither creates
 * nor checks a table: the tables must exist. The connection waits up to IFDB_BUSY_TIMEOUT_MS
 * for a lock another process holds (its own busy handler; a host that sets another on pdb_mgnt
 * replaces it), holds the turn of ifdb_liaMgntConnectionSetup while one of its operations
 * waits, and keeps the file's journal mode. It takes double-quoted texts in SQL as literals
 * (SQLITE_DBCONFIG_DQS_DML and _DDL on), whatever the SQLite build's default: the caller-list
 * reads (TYPE="1"), the in-home device lists and counts and the intercom phones of the internal
 * names list (KINDOF="DOOR", SCOPESCREEN="yes", EXT LIKE "f3_%") depend on it, and so does any
 * statement of the host's written the same way. It syncs with synchronous EXTRA, so that a
 * write reported done survives a power cut right after it, in a file with a rollback journal
 * as in a WAL file.
 * Returns 0 opened, -1 failed.
 * Writes pdb_mgnt: the new connection, NULL after a failure.
 * Prints nothing.
 * Fails for a NULL path or a failed open. */
DECTLIA_API int ifdb_liaInitialize(const char *psz_DbPath);

/* Gives the library's connection, opening it first when none is held: the file named by the
 * setting DECTLIA_DB, else "/data/mgnt.db", opened as ifdb_liaInitialize opens one.
 * Returns pdb_mgnt.
 * Fails with NULL when that open failed. */
DECTLIA_API struct sqlite3 *ifdb_liaOpenedDBGet(void);

/* Closes pdb_mgnt with the statements the library keeps on it; nothing when no connection is
 * held. A statement the host still has open defers the close until the host finalizes it.
 * Writes pdb_mgnt: NULL. */
DECTLIA_API void ifdb_liaDestroy(void);

/* The command executor: runs psz_SqlCmd (one or more statements separated by ';'; NULL or
 * empty runs nothing and succeeds) on pdb_mgnt, calling pfn_Callback (may be NULL) with
 * pv_Arg for every result row. The text takes no parameters and runs as it stands: never
 * build it from outside texts. It never writes the callback result byte.
 * Returns 1 on success, and also when a statement failed or a callback stopped it while the
 * callback result byte holds IFDB_SQL_WALK_DONE (nothing is printed then); else 0.
 * Prints "Error: %s\n" with SQLite's message on standard output on a failure ("query aborted"
 * for a callback's stop).
 * Fails with 0 and no line when no connection is open. */
DECTLIA_API int _ifdb_liaSQLCommandExec(const char *psz_SqlCmd, ifdb_RowCallback pfn_Callback, void *pv_Arg);

/* The process-wide callback result byte, 0 at load. A row callback that ends a walk without an
 * error stores IFDB_SQL_WALK_DONE and returns non-zero; whoever ran the statement resets the
 * byte right after it. */

/* Sets the callback result byte.
 * Writes the byte: u8_Value. */
DECTLIA_API void _ifdb_SqlCallbackRetValueSet(uint8_t u8_Value);
/* Reads the callback result byte.
 * Returns the byte. */
DECTLIA_API uint8_t _ifdb_SqlCallbackRetValueGet(void);
/* Resets the callback result byte.
 * Writes the byte: 0. */
DECTLIA_API void _ifdb_SqlCallbackRetValueReset(void);

/* Row callback, the first-column copy: copies the row's first value with its zero into pv_Dest
 * without a bound, so pv_Dest must hold the longest value the statement can yield. Several rows
 * overwrite one another (the last stays).
 * Returns 0 after a copy; 4 for a NULL or empty value, which copies nothing and stops the
 * statement as a failure.
 * Writes pv_Dest; a statement without rows leaves it as it was. */
DECTLIA_API int _ifdb_CallbackFuncRetValueGet(void *pv_Dest, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* Reads the row id of the latest insert on the connection, into whatever table, through the
 * table of n_TableIndex (0..4).
 * Returns the row id; 0 for another index and when that table is empty.
 * Fails with 0 when the query failed (the executor's line). */
DECTLIA_API int _ifdb_liaLastInsertIdGet(int n_TableIndex);

/* The name of a table by its table index.
 * Returns psz_TABLE[u32_TableIndex], or NULL for an index above 4. */
DECTLIA_API const char *ifdb_liaTableNameGet(unsigned int u32_TableIndex);

/* Deletes every row of tbl_pbook through the executor. Nothing else: no default rows, the
 * phonebook's cash views keep the ids they show.
 * Prints the executor's line on a failure. */
DECTLIA_API void ifdb_liaResetPhonebooks(void);
/* Deletes every row of tbl_clist through the executor. Nothing else: no default rows, no
 * renumbering.
 * Prints the executor's line on a failure. */
DECTLIA_API void ifdb_liaResetCallerlist(void);

/* Sets up the management side's own connection pdb_Conn (never pdb_mgnt) to the management
 * database, so that it writes beside the library without making the library's writes fail or
 * lose them: call it once after opening the connection and setting its journal mode. Calling
 * it again replaces the set-up before.
 * - The wait: a statement that meets a lock waits for it up to IFDB_BUSY_TIMEOUT_MS, trying
 *   again every half millisecond, as the library's do. It replaces the connection's busy
 *   handler or busy timeout.
 * - Taking turns: while a library operation waits for the lock, the connection waits at the
 *   start of its next statement outside a transaction (BEGIN, or a statement that is its own
 *   transaction; the protocol below), so that the library takes the gap. It replaces the
 *   connection's trace callback (sqlite3_trace_v2, any mask; a trace set later ends the
 *   turn-taking). It needs the turn file beside the database, which it makes when there is
 *   none; where that cannot be, it only waits.
 * - Durability: synchronous is raised to NORMAL in a WAL file and to FULL with a rollback
 *   journal; a higher setting stays. Below that, the management side's own commits can take the
 *   library's acknowledged writes with them in a power cut: at OFF its checkpoints and
 *   journals reach the disk unsynced, and a cut then loses rows the library had written or
 *   damages the file. Set the journal mode before this call: a file switched to a rollback
 *   journal afterwards needs FULL, which NORMAL is not.
 * The connection keeps an SQL function "dectlia_takes_turns()" (1 while it takes turns through
 * the turn file, 0 while it only waits) whose destructor frees what the set-up allocated when
 * the connection closes; the caller must not replace it.
 *
 * The protocol, for a management side in any language: the turn file is the database file's
 * path followed by "-turn" (for "/data/mgnt.db": "/data/mgnt.db-turn"), made by whichever side
 * needs it first with the database file's permission bits. The library holds a write lock
 * (fcntl, F_WRLCK) on its byte 0 (length 1) while one of its operations waits for the
 * database's lock, and never otherwise. Before each write transaction, outside any
 * transaction and with no statement of its own under way (so that it holds no lock of the
 * database), the management side takes a read lock (F_RDLCK) on the same byte, waiting while
 * the write lock is held but at most IFDB_BUSY_TIMEOUT_MS, and releases it at once; then it
 * begins its transaction. The library takes open-file-description locks (F_OFD_SETLK), which
 * conflict with a peer's classic fcntl locks (Python's fcntl.lockf) and, unlike those, also
 * with another connection of the library's own process; on a kernel without them it takes
 * classic ones, which a management side in its own process cannot see. A side that cannot open
 * or lock the file goes on without the turn.
 * Returns SQLITE_OK (0) when everything is set, else SQLite's result code (below).
 * Fails with SQLITE_MISUSE for NULL; with a code from registering the function (SQLITE_BUSY
 * for a second set-up while a statement of the connection is under way), the connection left
 * as it was; or with one from reading or raising the sync level (the file locked past
 * IFDB_BUSY_TIMEOUT_MS, not a database), the wait and the turn-taking set and the sync level
 * as it was: call it again. */
DECTLIA_API int ifdb_liaMgntConnectionSetup(struct sqlite3 *pdb_Conn);

/* Placeholders: they accept their arguments and do nothing. */

/* Does nothing. */
DECTLIA_API void ifdb_liaEntryAdd(uintptr_t u_Arg1, uintptr_t u_Arg2);
/* Does nothing. */
DECTLIA_API void ifdb_liaEntryGet(uintptr_t u_Arg1, uintptr_t u_Arg2, uintptr_t u_Arg3);
/* Does nothing. */
DECTLIA_API void ifdb_liaEntryDelete(uintptr_t u_Arg1, uintptr_t u_Arg2);

/* ------------------------------------------------------------------------------------------
 * Field records: [field id][text][0x00] ... closed by one more 0x00
 * ---------------------------------------------------------------------------------------- */

/* Writers are not told the buffer's size: the caller provides room for every byte it asks for.
 * Readers stop only at a zero byte. Text bytes pass as they are (0x80..0xFF included). */

/* The field ids of the lists' records and of the phonebook requests; each read and request
 * below says which it packs or takes. */
enum {
    IFDB_FIELD_DATE = 2,            /* twelve digits, day first: calls, pictures */
    IFDB_FIELD_UNKNOWN_NUMBER = 18, /* a caller's number that no phonebook entry holds */
    IFDB_FIELD_HOME = 19,
    IFDB_FIELD_OFFICE = 20,
    IFDB_FIELD_MOBILE = 21,
    IFDB_FIELD_LAST_NAME = 23, /* also the caller's name in the caller lists */
    IFDB_FIELD_FIRST_NAME = 24,
    IFDB_FIELD_CALL_STATE = 28, /* VALIDITY then TYPE */
    IFDB_FIELD_ZERO = 29,       /* the constant "0" of a call */
    IFDB_FIELD_NAME = 32,       /* device and picture name */
    IFDB_FIELD_IDENTIFIER = 33, /* EXT, CALLCODE or a picture's identifier */
    IFDB_FIELD_TYPE = 34,
    IFDB_FIELD_ENTRY = 35,     /* empty; opens a phonebook entry */
    IFDB_FIELD_OWN_ENTRY = 44, /* "1" for the reading handset's own device */
    IFDB_FIELD_NEW_LETTER = 45,
    IFDB_FIELD_SHARE_ALL = 46, /* handsets to share every entry with */
    IFDB_FIELD_SHARE_ONE = 47, /* handsets to share one entry with */
    IFDB_FIELD_DOOR_NAME = 56,
    IFDB_FIELD_DOOR_CODE = 57,
    IFDB_FIELD_DOOR_CAMERA = 58
};

/* Writes one field, [u8_FieldId][psz_Text][0x00], at pu8_Buffer + n_Pos (a NULL text as the
 * empty one).
 * Returns the position after it, n_Pos + length + 2. */
DECTLIA_API int add_string(int n_Pos, uint8_t *pu8_Buffer, const char *psz_Text, uint8_t u8_FieldId);

/* Writes the field id, exactly n_Len bytes of pc_Text (not scanned for a zero; none for n_Len
 * 0 or less) and 0x00 at n_Pos, then, when u8_Flag is exactly 1, one more 0x00 that closes the
 * record.
 * Returns the position after the last byte written. */
DECTLIA_API int _ifdb_liaDataPack(uint8_t *pu8_Buffer, int n_Pos, uint8_t u8_FieldId, const char *pc_Text, int n_Len,
                                  uint8_t u8_Flag);

/* Writes one field at pu8_Dest (the caller adds the position): n_Value as signed decimal (at
 * most 13 bytes in all).
 * Returns the bytes written, not a position. */
DECTLIA_API uint16_t add_field_dec_number(uint8_t *pu8_Dest, uint8_t u8_FieldId, int n_Value);
/* Writes one field at pu8_Dest (the caller adds the position): psz_Text, NULL as empty.
 * Returns the bytes written, not a position: the text's length + 2. */
DECTLIA_API uint16_t add_field_string(uint8_t *pu8_Dest, uint8_t u8_FieldId, const char *psz_Text);

/* Reads the field at n_Pos when its id is u8_FieldId: call it at a field id, never at a
 * record's closing 0x00.
 * Returns the position after the field, or n_Pos unchanged (nothing copied) when the id there
 * differs.
 * Writes the text into psz_Dest without a bound and without a terminator, so psz_Dest must be
 * a zero-filled area at least one byte longer than the longest text expected; an empty field
 * copies nothing. */
DECTLIA_API int extract_string(int n_Pos, const uint8_t *pu8_Buffer, char *psz_Dest, uint8_t u8_FieldId);

/* Copies a field's text (pu8_Text points just after the id byte); the text must be terminated
 * by 0x00.
 * Returns the length of the whole text plus 1, whatever was copied (the next field id lies at
 * the id's position + 1 + the result).
 * Writes at most u8_Max bytes and a terminating zero into psz_Dest, which needs u8_Max + 1
 * bytes. */
DECTLIA_API int parse_string(const uint8_t *pu8_Text, char *psz_Dest, uint8_t u8_Max);

/* Reads a number from the front of a field's text (its first 16 characters; leading blanks
 * skipped): an optional sign and decimal digits. A value beyond the range of the result
 * saturates.
 * Returns what parse_string returns.
 * Writes the number to *pn_Value; a text that does not begin with a number leaves it as it
 * was. */
DECTLIA_API int parse_dec_number(const uint8_t *pu8_Text, int *pn_Value);
/* Reads a number from the front of a field's text (its first 16 characters; leading blanks
 * skipped): hexadecimal digits of either case after an optional 0x or 0X. A value beyond the
 * range of the result saturates.
 * Returns what parse_string returns.
 * Writes the number to *pu32_Value; a text that does not begin with a number leaves it as it
 * was. */
DECTLIA_API int parse_hex_number(const uint8_t *pu8_Text, unsigned int *pu32_Value);

/* ------------------------------------------------------------------------------------------
 * Text conversion and fitting (UTF-8 <-> Latin-9)
 * ---------------------------------------------------------------------------------------- */

DECTLIA_API extern const uint8_t THREE_DOT; /* 0x85, marks a cut text */

/* The field width of a name on a handset: a longer name goes as 18 bytes and THREE_DOT. */
#define IFDB_HANDSET_NAME_WIDTH 19

/* The Latin-9 byte of a code point.
 * Returns U+0000..U+00FF by value, the eight Latin-9 characters beyond them (U+0152, U+0153,
 * U+0160, U+0161, U+0178, U+017D, U+017E, U+20AC) by their bytes; 0x100 for any other. */
DECTLIA_API unsigned int to_latin9(unsigned int u32_CodePoint);

/* Converts u32_Len bytes of UTF-8 to Latin-9 and terminates the result. pc_Out may be pc_In
 * (in place). U+0000..U+00FF pass through by value, U+00A4..U+00BE included (so U+00BD becomes
 * 0xBD); characters without a Latin-9 byte and malformed sequences are dropped (a broken
 * sequence with the bytes it claims), and an incomplete sequence at the end ends the
 * conversion. A zero byte within u32_Len is an ordinary character.
 * Returns the bytes written before the zero.
 * Writes pc_Out, which needs u32_Len + 1 bytes either way. */
DECTLIA_API int utf8_to_latin9(char *pc_Out, const char *pc_In, unsigned int u32_Len);

/* Converts a Latin-9 text (NULL reads as empty) to UTF-8.
 * Returns a newly allocated copy, which the caller releases with free().
 * Fails with NULL and errno ENOMEM when no memory could be had. */
DECTLIA_API char *latin9_to_utf8(const char *psz_Latin9);

/* Tells UTF-8 from Latin-9 by the first n_Len bytes at pc_Text (also past a zero; the caller
 * provides them). It is the library's only test for UTF-8: a name whose only non-ASCII
 * characters lie beyond U+00FF (the euro sign, for one) is not taken for UTF-8 and reaches the
 * handset unconverted.
 * Returns 1 when one of the bytes is 0xC2 or 0xC3, else 0. */
DECTLIA_API int _str_utf8_check(const char *pc_Text, int n_Len);

/* Cuts a text longer than n_Width bytes, in place, to n_Width - 1 bytes and THREE_DOT; a text
 * of at most n_Width bytes stays, and so does any text for a width below 1.
 * Writes psz_Text, an area that must hold n_Width + 1 bytes. */
DECTLIA_API void _ifdb_StringTruncate(char *psz_Text, int n_Width);

/* Reads exactly two characters (both, even when the first is a zero) as one hex byte.
 * Returns the byte; a character that is not a hex digit counts as 0. */
DECTLIA_API uint8_t _if_db_atoh(const char *pc_Hex);

/* ------------------------------------------------------------------------------------------
 * DECT date/time and event decoding
 * ---------------------------------------------------------------------------------------- */

/* Time-date record: plain binary numbers, not BCD. The decoders write only the bytes their
 * input carries and leave the others as the caller set them. */
typedef struct {
    uint8_t u8_Year;   /* within the century, 0..99 */
    uint8_t u8_Month;  /* 1..12 */
    uint8_t u8_Day;    /* 1..31 */
    uint8_t u8_Hour;   /* 0..23 */
    uint8_t u8_Minute; /* 0..59 */
} st_DectTimeDate;

/* The u8_Spare arguments are not read. */

/* Decodes the contents of a DECT time-date element (pu8_Element at the octet after its length):
 * the coding in the top two bits of byte 0 (1 time, 2 date, 3 date and time, 0 nothing), then
 * BCD year, month, day for a date and hour, minute for a time. Reads at most six bytes; no
 * range is checked.
 * Writes only the bytes of *pst_TimeDate that the coding carries. */
DECTLIA_API void dectlia_parse_timedate(st_DectTimeDate *pst_TimeDate, const uint8_t *pu8_Element, uint8_t u8_Spare);

/* Reads day, month, year, hour and minute from the first ten characters of a zero-terminated
 * digit text (day first, as field 2 of the caller-list and picture records); it never reads
 * past the terminating zero. A pair ends at a character that is not a digit (a pair that begins
 * with one gives 0).
 * Writes all five bytes of *pst_TimeDate; pairs beyond the terminating zero give 0. */
DECTLIA_API void dectlia_parse_timedate_from_text(st_DectTimeDate *pst_TimeDate, const char *psz_Text,
                                                  uint8_t u8_Spare);

/* Decodes the contents of an events-notification element when its event type (byte 0) is 3:
 * the sub type (low seven bits of byte 1 when its top bit is set, else byte 2 whole) and the
 * multiplicity (seven bits, or fourteen over two bytes when the first one's top bit is clear).
 * Reads at most five bytes.
 * Writes *pu8_SubType and *pu16_Multiplicity; any other event type writes nothing. */
DECTLIA_API void dectlia_parse_events_notification(uint8_t *pu8_SubType, uint16_t *pu16_Multiplicity,
                                                   const uint8_t *pu8_Contents, uint8_t u8_Spare);

/* Decodes one BCD byte.
 * Returns high digit * 10 + low digit; digits above 9 are not refused (0xFF gives 165). */
DECTLIA_API uint8_t dectlia_BCD2Dec(uint8_t u8_Bcd);
/* Encodes 1..99 in BCD.
 * Returns the BCD byte; 0 and values above 99 give 0. */
DECTLIA_API uint8_t dectlia_Dec2BCD(uint8_t u8_Dec);

/* ------------------------------------------------------------------------------------------
 * Generic counts and caller lists: store, count, delete, read
 * ---------------------------------------------------------------------------------------- */

/* The generic counts count the rows of a table by table index; for the phonebook (index 2) the
 * entries that the handset sees, which also makes its cash view the current one (a handset
 * outside 1..8 gives a failed count). The handset is not used for the other tables. */

/* The count byte of ifdb_liaEntryNumOfTableGet holds the count up to 254; IFDB_COUNT_BYTE_MAX
 * (255) stands for "255 or more". */
#define IFDB_COUNT_BYTE_MAX 255
/* Counts the rows of the table of u32_TableIndex (the handset's entries for the phonebook).
 * Returns 1 counted, 0 failed (also for an index above 4).
 * Writes *pu8_Count: the count up to IFDB_COUNT_BYTE_MAX; 0 when the count failed; left as it
 * was for an index above 4.
 * Prints "dectlia/ifdb_lia: Invalid table (<line>)" on standard error for an index above 4;
 * the executor's line when the statement fails. */
DECTLIA_API int ifdb_liaEntryNumOfTableGet(unsigned int u32_TableIndex, int n_Handset, uint8_t *pu8_Count);
/* Counts the rows of the table of n_TableIndex (the handset's entries for the phonebook), of
 * any number.
 * Returns the whole count; 0 on any failure. */
DECTLIA_API int ifdb_liaEntryNumOfList(int n_TableIndex, int n_Handset);
/* Counts the entries of a caller list by list id, as ifdb_liaCallerListEntryNumGet (1..7).
 * Returns the count; 0 for other ids, without running anything. */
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
    uint8_t u8_Validity;      /* ASCII digit, stored as its value: '0' new, '1' read; a non-digit is refused */
    uint32_t u32_Type;        /* call type */
    char sz_Device[44];       /* device text, up to its zero or all 44 bytes; for a door call its name or "dontcare" */
    const char *psz_CallerId; /* caller number; for a door call the door's extension */
    uint32_t u32_Date;        /* Unix time of the call (UTC), stored as its unsigned decimal text */
} st_liaCallerListEntry;

/* Stores one call: TDATE the decimal u32_Date, CALLERID and DEVICE as given, VALIDITY and TYPE;
 * no renumbering follows.
 * Returns 1 stored; 0 for a NULL record or a non-digit validity (nothing stored, no line).
 * Prints "dectlia/ifdb_lia_clist: Add Caller List: , <the insert with its values> (<line>)" on
 * standard error first.
 * Fails with 0 and the executor's line when the insert fails. */
DECTLIA_API int ifdb_liaAddCallerListEntry(const st_liaCallerListEntry *pst_Entry);

/* Counts the entries of a caller list, of any number: list ids 1..4 the calls of that type, 6
 * the new missed calls (types 1, 4, 5 not yet read), 7 all calls.
 * Returns the count; 0 for any other id, without a statement.
 * Prints the lines "dectlia/ifdb_lia_clist: sz_SqlCom = <statement> (<line>)" and, when
 * counted, "... sz_Num = <count> (<line>)" on standard error.
 * Fails with 0 (and the executor's line) when the count fails. */
DECTLIA_API int ifdb_liaCallerListEntryNumGet(int n_ListId);

/* The deletes take list types 1..4 and 255 (all calls). Every delete renumbers the entries 1..N
 * in their old order in the same transaction, in place: only the rows whose ID changes are
 * written, and the table keeps its columns, indexes and triggers. A delete that changes nothing
 * commits nothing. A list that an earlier version's rebuild left in its work table tbl_test or
 * tmp_tbl_clist comes back first. Both deletes fail alike:
 * - when the entries cannot be numbered, the delete and the renumbering are rolled back and
 *   the result is 0;
 * - when the transaction cannot be begun or committed, or the database itself fails under a
 *   statement (memory, I/O, disk, lock), nothing changes and the result is 0, with the
 *   executor's "Error: %s\n" line;
 * - a delete that is refused gives 0, and the renumbering still runs;
 * - without tbl_clist both fail as a statement on a missing table fails, and no table is
 *   created. */

/* Deletes the entry at n_Position of the list n_ListType (position 1 is the newest call) and
 * renumbers the list as the deletes do.
 * Returns the delete's result: 1 when it ran; 0 for a position below 1, which deletes nothing;
 * 1 for an unsupported type, which deletes nothing (an empty statement).
 * Prints "Delete caller List command = %s\n" with its statement on standard output.
 * Fails as the deletes fail. */
DECTLIA_API int ifdb_liaDeleteCallerListEntry(int n_Position, int n_ListType);
/* Deletes every entry of the list n_ListType and renumbers what is left as the deletes do.
 * Returns the delete's result: 1 when it ran; 1 for an unsupported type too, which deletes
 * nothing (an empty statement).
 * Prints "Delete caller List all command = %s\n" with its statement on standard output.
 * Fails as the deletes fail. */
DECTLIA_API int ifdb_liaDeleteCallerListAll(int n_ListType);

/* Renumbers tbl_clist 1..N in its ID order, in place and in one transaction (joining one already
 * open), as the deletes do; it also removes the work tables tmp_tbl_clist and tbl_test that an
 * earlier version's cut-off rebuild left (their rows never replace the real ones; without
 * tbl_clist they bring the list back).
 * Returns 1 when the entries are numbered 1..N afterwards (also when they were before: nothing
 * is written).
 * Fails with 0 when nothing changed, with the executor's line for a statement that failed (no
 * such table) or a BEGIN or COMMIT that failed. */
DECTLIA_API int _ifdb_liaCallerlistReorganize(void);

/* The caller-list reads by index window, newest first (TDATE as text, descending). What every
 * one of them does:
 * - The window n_First..n_Last is 1-based and inclusive (a first below 1 packs from the first
 *   entry); n_Handset and n_Unused are not used.
 * - Each packed entry is the record [2 date: ddmmyyhhmm00][28 VALIDITY and TYPE][29 "0"]
 *   [23 name][18..21 number][0x00]; the date is in the process's local time (TZ), TDATE read as
 *   a 64-bit time, so calls after 2038-01-19 03:14:07 UTC show their own date. NULL columns
 *   read as empty texts.
 * - The number's field id is 19 home, 20 office or 21 mobile when a phonebook entry holds it,
 *   else 18, and always 18 for a door call. The name of a door call, its device text or, when
 *   that is "dontcare", the door's name found by ifdb_liaSearchDoorname, goes in Latin-9
 *   (converted when UTF-8); any other call takes the last name of the phonebook entry that
 *   holds the number, as stored.
 * - The number is packed cut to IFDB_CLIST_NUMBER_MAX bytes and the name to 19 characters, so
 *   that no record is longer than IFDB_CLIST_RECORD_MAX bytes (with one-digit VALIDITY and TYPE
 *   at most 45 bytes plus the number): a caller provides (last - first + 1) *
 *   IFDB_CLIST_RECORD_MAX bytes.
 * - Every packed entry, and only those, is marked as read (VALIDITY 1), after the walk and in
 *   one write transaction: one commit per read, none when every packed entry was read already;
 *   field 28 shows the VALIDITY from before the read. The marking waits for another writer's
 *   lock like any write (up to IFDB_BUSY_TIMEOUT_MS); one that fails (locked longer) prints the
 *   executor's line and changes nothing, and the records are given all the same.
 * - The reads find the columns by name, in any column order of the table: the lists of all
 *   calls and of missed door calls take ID, TDATE, CALLERID, VALIDITY, TYPE and DEVICE, the
 *   others do without DEVICE.
 * Each returns the number of bytes written and writes the number of entries in its list to
 * *pn_Count. A failing query prints the executor's line and gives what was packed and seen
 * before; a table without one of the columns fails the read ("Error: no such column:
 * <name>"), which packs nothing and counts 0. */
#define IFDB_CLIST_NUMBER_MAX 32
#define IFDB_CLIST_RECORD_MAX 97
/* Reads a window of all calls (every type), as the caller-list reads do.
 * Returns the bytes written.
 * Writes the records into pu8_Buffer, the entries of the list to *pn_Count, and VALIDITY 1 of
 * the packed entries to the table.
 * Prints the executor's line when the query or the marking fails.
 * Fails as the caller-list reads fail. */
DECTLIA_API int ifdb_liaAllCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                int n_Unused, int *pn_Count);
/* Reads a window of the missed calls (TYPE 1), as the caller-list reads do.
 * Returns the bytes written.
 * Writes the records into pu8_Buffer, the entries of the list to *pn_Count, and VALIDITY 1 of
 * the packed entries to the table.
 * Prints the executor's line when the query or the marking fails.
 * Fails as the caller-list reads fail. */
DECTLIA_API int ifdb_liaMissedCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                   int n_Unused, int *pn_Count);
/* Reads a window of the outgoing calls (TYPE 2), as the caller-list reads do.
 * Returns the bytes written.
 * Writes the records into pu8_Buffer, the entries of the list to *pn_Count, and VALIDITY 1 of
 * the packed entries to the table.
 * Prints the executor's line when the query or the marking fails.
 * Fails as the caller-list reads fail. */
DECTLIA_API int ifdb_liaOutgoingCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int n_Unused, int *pn_Count);
/* Reads a window of the accepted calls (TYPE 3), as the caller-list reads do.
 * Returns the bytes written.
 * Writes the records into pu8_Buffer, the entries of the list to *pn_Count, and VALIDITY 1 of
 * the packed entries to the table.
 * Prints the executor's line when the query or the marking fails.
 * Fails as the caller-list reads fail. */
DECTLIA_API int ifdb_liaAcceptedCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int n_Unused, int *pn_Count);
/* Reads a window of the missed door calls (TYPE 4), as the caller-list reads do.
 * Returns the bytes written.
 * Writes the records into pu8_Buffer, the entries of the list to *pn_Count, and VALIDITY 1 of
 * the packed entries to the table.
 * Prints the executor's line when the query or the marking fails.
 * Fails as the caller-list reads fail. */
DECTLIA_API int ifdb_liaMissedDoorCallslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                       int n_Unused, int *pn_Count);

/* Size of the name buffer of ifdb_liaSearchLastname: a last name is copied as at most 29 bytes
 * and a terminating zero. */
#define IFDB_CLIST_NAME_BUFFER 30
/* Looks up the last name of the phonebook entry whose home, office or mobile number (tried in
 * this order) is psz_Number. An empty or NULL number matches no entry and runs no query.
 * Returns the result of the last query run: 1 success (also without a number), 0 failure; an
 * entry with an empty last name also ends its query as one.
 * Writes the name as stored into psz_Name (IFDB_CLIST_NAME_BUFFER bytes, which must be empty on
 * entry); with several entries the last one the database returns wins. On a match
 * *pn_FieldId receives 19, 20 or 21; otherwise it is left as it was.
 * Prints the executor's line when a query fails. */
DECTLIA_API int ifdb_liaSearchLastname(const char *psz_Number, char *psz_Name, int *pn_FieldId);

/* ------------------------------------------------------------------------------------------
 * Phonebook: handsets, positions, cash views, reading
 * ---------------------------------------------------------------------------------------- */

/* The phonebook is one table shared by all handsets 1..8. A handset sees the entries whose
 * access rights (ACCRIGHTS, a text of handset digits such as "13") hold its digit, in its own
 * list in the handset order: last name without regard to ASCII case, then first name, then id.
 * A position is the 1-based place of an entry in that list; positions start at 1. The
 * ifdb_liaPBook functions given a handset outside 1..8 change nothing: they return 0 (a count
 * of 0; the add sets u8_Result 0), the copy and share leave the record as it was.
 *
 * The exported phonebook row visitors that count rows count in the phonebook's row counter,
 * which every phonebook operation sets to 0 before its statement: a walk the host runs with
 * one of them counts on from where the latest operation left it. */

/* Request and result record of the phonebook operations: the caller's, as is pu8_Data. */
typedef struct {
    uint32_t u32_Reserved1;
    uint32_t u32_Reserved2;
    uint8_t u8_EntryNum;   /* out: an entry count, as each operation says */
    uint8_t u8_StartIndex; /* in: first position of a read window; written by the letter search */
    uint8_t u8_EndIndex;   /* in: last position of a read window, inclusive; likewise */
    uint8_t u8_FieldId;    /* in: the field the letter search applies to, 23 (last name) */
    uint8_t u8_Reserved3;
    uint8_t u8_EntryId;  /* out: id of the entry added or updated; after a refill read the view's last position */
    uint8_t u8_Position; /* in: position to update; out: position of the entry added or found */
    uint8_t u8_Reserved4;
    char sz_SearchText[24]; /* in: the letter search takes its first byte */
    uint16_t u16_DataLen;   /* out: bytes a read packed into pu8_Data */
    uint8_t *pu8_Data;      /* in: the request record of an edit; out: the records of a read */
    uint8_t u8_Result;      /* out: 1 or 0, as each operation says */
} ListAccessParam;

/* How the next read updates a cash view. Prepend and append, the modes of a view never opened,
 * shift a view of seven ids by one at a one-entry scroll step (and append fills an empty view
 * from a read of 1..7); any other read places the ids of its first seven entries by position,
 * as refill always does. Refill is the mode after an open, an add, a delete or a letter search,
 * and a read changes the mode only while it is not refill. */
enum { CASH_VIEW_PREPEND = 0, CASH_VIEW_APPEND = 1, CASH_VIEW_REFILL = 2 };

#define LIA_CASH_VIEW_SLOTS 7

/* The entry ids a handset was last shown: slot i holds the id at position u8_Start + i, for
 * positions up to u8_End. Only reads fill a view (the open and the whole-phonebook delete empty
 * it): until the handset's next read it shows the ids of the last one, an entry deleted since
 * included, and the lookups by position answer from it. An id above 255 is never cached (its
 * slot holds 0). */
typedef struct {
    uint8_t u8_Start; /* position of slot 0; 0 when the view holds nothing */
    uint8_t u8_End;   /* position of the last id held */
    uint8_t u8_EntryIndex[LIA_CASH_VIEW_SLOTS];
    uint8_t u8_NewLetter; /* new-letter flag (0 or 1) of the entry a read packed last */
    uint8_t u8_Mode;      /* CASH_VIEW_* */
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

/* The cash views of handsets 1..8, st_liaCashView[h - 1], all zero at load. */
DECTLIA_API extern LiaCashView st_liaCashView[8];
/* The view of the handset that the latest phonebook call served; NULL before the first. */
DECTLIA_API extern LiaCashView *pst_CurCashView;
/* The column names of tbl_pbook by phonebook field index (PB_*). */
DECTLIA_API extern const char *const psz_PBookFields[8];

/* Opens a handset's phonebook; then, when pu8_Count is not NULL, counts its entries as
 * ifdb_liaPBookEntryNumGet does.
 * Returns the count's result; 0 without pu8_Count.
 * Writes the handset's view, cleared (empty, refill mode) and made the current one, and
 * *pu8_Count as ifdb_liaPBookEntryNumGet writes it. */
DECTLIA_API int ifdb_liaPBookOpen(int n_Handset, uint8_t *pu8_Count);

/* Counts the entries the handset sees.
 * Returns 1 counted, 0 failed.
 * Writes the count, modulo 256, into *pu8_Count (0 on failure), and makes the handset's view
 * the current one. */
DECTLIA_API int ifdb_liaPBookEntryNumGet(int n_Handset, uint8_t *pu8_Count);

/* Counts every entry once, whichever handsets see it.
 * Returns 1 counted, 0 failed.
 * Writes the count, modulo 256, into *pu8_Total (0 on failure). */
DECTLIA_API int ifdb_liaPBookEntryTotalNumGet(uint8_t *pu8_Total);

/* The handset's cash view; pst_CurCashView stays as it is.
 * Returns the view, NULL outside 1..8. */
DECTLIA_API LiaCashView *_ifdb_liaCurHSCashViewGet(int n_Handset);

/* Shows the current view.
 * Prints one line "dectlia/ifdb_lia_pbook: sz_Info = [<position>]: u8_EntryIndex[<slot>] =
 * <id> (<line>)" per id the current view holds, on standard error; nothing for an empty view. */
DECTLIA_API void _ifdb_liaPrintCashView(void);

/* Builds the subquery "(SELECT <psz_Column> FROM tbl_pbook WHERE ACCRIGHTS LIKE '%<h>%' ORDER
 * BY ...)" of the handset's list in handset order. psz_Column goes into the text as it stands
 * (NULL gives "ID"): pass a name of psz_PBookFields, never an outside text.
 * Returns the text, in library storage that the next call overwrites (valid until the next
 * phonebook call of any thread). */
DECTLIA_API char *_ifdb_liaPBookFromHSCreate(int n_Handset, const char *psz_Column);

/* Finds the position of entry n_EntryId in the handset's list (a walk in handset order).
 * Returns the position.
 * Fails with 0xFFFF when the handset does not see the entry or the query failed. */
DECTLIA_API int _ifdb_PositionIndexGet(int n_Handset, int n_EntryId);

/* Finds the id of the entry at n_Position of the handset's list: from its view when the view
 * holds the position, else by one query.
 * Returns the id; 0 when no entry stands there, for a position below 1 and for a handset
 * outside 1..8.
 * Writes pst_CurCashView: the handset's view becomes the current one.
 * Prints "From entry index: position, <n>" first and "Cash view, <slot>" when the view answers,
 * both on standard error with the module and line. */
DECTLIA_API int _ifdb_EntryIdGet(int n_Handset, int n_Position);

/* Row visitor of the position lookup over rows whose first column is the ID; pv_Arg points to
 * the int id sought. Counts the row in the row counter.
 * Returns 101 (stop) at the id sought, 0 at any other row; 4 for an empty ID.
 * Writes the callback result byte: IFDB_SQL_WALK_DONE at the id sought, 0 at any other row.
 * Prints "strlen is 0" in the module form for an empty ID. */
DECTLIA_API int _ifdb_CallbackFuncPosIndexGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* Row visitor for the host (the library does not use it): counts the row in the row counter.
 * Returns 101 (stop) when the count reaches the int at pv_Arg, else 0.
 * Writes the callback result byte: IFDB_SQL_WALK_DONE when it stops. */
DECTLIA_API int _ifdb_CallbackFuncEntryIndexGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* Room a window read of the phonebook needs per position of the window. */
#define IFDB_PBOOK_RECORD_MAX 106
/* Reads the entries at positions u8_StartIndex..u8_EndIndex of the handset's list into pu8_Data,
 * one record per entry: [35 ""][23 last name][24 first name][19 home][20 office][21 mobile]
 * [45 "1" or "0"][0x00]. Names longer than 18 bytes go as 17 bytes and THREE_DOT, numbers as
 * their first 18 bytes; texts as stored, NULL as empty. Field 45 is "1" where a new initial
 * begins (the first byte of the last name differs, ASCII case aside, from the entry before).
 * The caller provides IFDB_PBOOK_RECORD_MAX (106) bytes per position of the window.
 * Returns 1, also for a window beyond the list or one that ends before it starts (nothing
 * packed); 0 when the statement failed (what was packed stays). A handset without entries: the
 * result that of the count. A start of 0: nothing is read, result 0.
 * Writes u8_EntryNum (entries packed), u16_DataLen (bytes packed) and u8_Result, equal to the
 * result. The handset's view follows the read: a refill holds the ids of the window's first
 * seven entries, and in refill mode u8_EntryId receives the view's last position (0 when
 * nothing was packed). A handset without entries: u8_EntryNum 0, nothing else changes. A start
 * of 0: u8_EntryNum, u16_DataLen and u8_Result 0.
 * Prints the executor's line when the statement fails. */
DECTLIA_API int ifdb_liaPBookEntryGet(int n_Handset, ListAccessParam *param_listaccess);

/* Row visitor of the window read over "SELECT * FROM tbl_pbook ..." rows of a handset's list
 * in handset order, pv_Arg the parameter record: counts the row and packs the rows of the
 * window at u16_DataLen as ifdb_liaPBookEntryGet does. The columns ID, LNAME, FNAME, HOME,
 * OFFICE and MOBILE are found by their names (ASCII case aside), wherever the row holds them.
 * Outside the library's read it changes no view's slots.
 * Returns 0 within the window; 4 (stop) at the first row past the window, and for a row without
 * one of the columns, so that the walk fails.
 * Writes the callback result byte: IFDB_SQL_WALK_DONE at the first row past the window;
 * cleared by a row without one of the columns, which is neither counted nor packed. */
DECTLIA_API int _ifdb_CallbackPBookEntryGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* Finds the first entry of the handset's list whose last name begins with the first byte of
 * sz_SearchText (u8_FieldId must be 23) and reads seven entries from it into pu8_Data as
 * ifdb_liaPBookEntryGet does (742 bytes). The byte is compared exactly, ASCII letters without
 * case; any other byte, a Latin-9 letter, '%' or '_', matches only itself.
 * Returns the read's result when an entry is found (0 when the entries could not be read);
 * otherwise 0.
 * Writes a 0 into sz_SearchText[1]. When an entry is found: u8_Position and u8_StartIndex its
 * position, u8_EndIndex that + 6 (one byte), the view refilled, u8_EntryId and the rest as the
 * read leaves them. When no entry begins so or a lookup (the entry or its position) failed:
 * u8_EntryNum 0.
 * Prints "Wrong field id\n" or "Searched char is empty\n" on standard error (u8_EntryNum then
 * untouched). */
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

/* The functions of the DECT devices (tbl_dectdev) and of the in-home devices (tbl_inhomedev)
 * run their statements on pdb_mgnt directly: a failure prints nothing unless a function says
 * otherwise. The reads by index take a window n_First..n_Last, 1-based and inclusive (a first
 * below 1 packs from the first row), over the rows in table order; n_Unused is not used;
 * *pn_Count receives the number of all rows the read selects, and the result is the number of
 * bytes written. The statements name the columns they take, so the rows read the same in any
 * column order; a table without one of them fails the statement as a failure of its function
 * does: the DECT device reads take ID, EXT, IPEI, MODEL, NAME, STATUS and TYPE, the handset
 * lists NAME and CALLCODE, the app lists and ifdb_inhomedevReadByExt ID, CALLCODE, KINDOF, NAME
 * and CAMERA, the door read NAME, CALLCODE and CAMERA. */

/* The u8_Id of a device entity record when no device has the requested ID. */
#define IFDB_DECTDEV_ID_NONE 0xFF

/* Device entity record, 34 bytes, written whole by ifdb_liaDectDevEntityGet for a device
 * that exists; numbers as their low 8 bits. */
typedef struct {
    uint8_t u8_Id;       /* IFDB_DECTDEV_ID_NONE when no device has the requested ID */
    char ac_Ext[5];      /* not terminated when 5 bytes long */
    uint8_t au8_Ipei[5]; /* five binary bytes from the ten hex digits; a missing or other digit counts as 0 */
    uint8_t u8_Model;
    char ac_Name[20]; /* not terminated when 20 bytes long */
    uint8_t u8_Status;
    uint8_t u8_Type;
} st_DectDevEntity;

/* Adds device n_Id: EXT its decimal ID, IPEI psz_Ipei (ten hex digits), the type and model,
 * NAME "$1 <id>" and STATUS 1.
 * Returns 0 added, else SQLite's result code.
 * Fails for an existing ID, which is refused and whose row stays. */
DECTLIA_API int ifdb_liaAddDectDevEntry(int n_Id, const char *psz_Ipei, int n_Type, int n_Model);

/* Removes device n_Id.
 * Returns 1 when the statement ran (also when it removed nothing), 0 when it failed. */
DECTLIA_API int ifdb_liaDeleteDectDevEntry(int n_Id);
/* Removes every device whose STATUS is 0.
 * Returns 1 when the statement ran (also when it removed nothing), 0 when it failed. */
DECTLIA_API int ifdb_liaDeleteDectDevEntryZombies(void);

/* Counts the devices.
 * Returns the number of devices; 0 when the count failed. */
DECTLIA_API int ifdb_liaDectDevEntryNumOf(void);

/* Removes every device; no default rows follow. */
DECTLIA_API void ifdb_liaResetDECTDevicelist(void);

/* Sets NAME (selector IFDB_FIELD_NAME, 32), EXT (IFDB_FIELD_IDENTIFIER, 33) or TYPE
 * (IFDB_FIELD_TYPE, 34) of device n_Id to psz_Text: the field ids the device's record packs
 * them as.
 * Returns 0 when the update ran (also for an unknown ID, which changes nothing), else SQLite's
 * result code; any other selector runs nothing and returns 1 (SQLITE_ERROR). */
DECTLIA_API int ifdb_liaUpdateDectDevEntry(int n_Id, int n_Field, const char *psz_Text);

/* Sets STATUS of every device.
 * Returns 0 when the update ran, else SQLite's result code. */
DECTLIA_API int ifdb_liaDectDevStatusSetAll(int n_Status);
/* Sets STATUS of device n_Id.
 * Returns 0 when the update ran (also for an unknown ID, which changes nothing), else SQLite's
 * result code. */
DECTLIA_API int ifdb_liaDectDevStatusSet(int n_Id, int n_Status);

/* Reads device n_Id as its entity record.
 * Returns 0, always.
 * Writes the st_DectDevEntity of the device into the 34 bytes at pu8_Buffer (any alignment);
 * when no device has the ID only byte 0 is written, IFDB_DECTDEV_ID_NONE (0xFF). */
DECTLIA_API int ifdb_liaDectDevEntityGet(int n_Id, uint8_t *pu8_Buffer);

/* Counts the devices, and with n_WithPhones non-zero also the intercom phones on the handset
 * screen (KINDOF "PHONE", SCOPESCREEN "yes").
 * Returns the count.
 * Fails with what a failing count counted before it failed. */
DECTLIA_API int ifdb_liaInternalNameslistNumOf(int n_WithPhones);

/* Reads a window of the internal names list: the devices, then with n_WithPhones non-zero the
 * phones, numbered on. Each entry is [32 name][33 EXT][34 TYPE][35 ""][44 own][0x00], at most
 * IFDB_INAMES_RECORD_MAX bytes: a device's name as stored, fitted to 19 bytes (18 and
 * THREE_DOT), field 44 "1" when its EXT read as a number is n_Handset, else "0"; a phone's name
 * converted to Latin-9 and fitted to 19, CALLCODE in field 33, "9" in 34 and "0" in 44.
 * Returns the bytes written.
 * Writes the records into pu8_Buffer and the entries of the list to *pn_Count.
 * Prints the trace lines "s<first>,e<last>-><index>" and "Entry = <its columns>" for every
 * device on standard output.
 * Fails with 0 and a count of 0 when the device query fails; a failing phone query keeps the
 * devices. */
DECTLIA_API int ifdb_liaInternalNameslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int n_Unused, int *pn_Count, int n_WithPhones);

/* Packs device n_Id as one internal names record (field 44 "1" when its EXT equals its ID).
 * Returns the bytes written.
 * Writes the record into pu8_Buffer, the third argument, and *pn_Found: 1 when the device
 * exists, 0 when not or on a failure.
 * Prints the device's "Entry = ..." trace line. */
DECTLIA_API int ifdb_liaInternalNameslistSearchById(int n_Id, int n_Unused1, uint8_t *pu8_Buffer, int n_Unused2,
                                                    int *pn_Found);

#define IFDB_CONTAINER_ENTRIES 15

/* One device of an app list. Texts are zero-terminated, cut to their array less one byte
 * without a mark. */
typedef struct {
    int n_Id;
    char sz_CallCode[20];
    char sz_Kind[20];  /* KINDOF */
    uint8_t u8_Camera; /* 1 when CAMERA is exactly "yes" */
    char sz_Name[50];  /* NAME as stored (UTF-8) */
} st_InhomeDevEntry;

/* Result of the app lists and target of ifdb_inhomedevReadByExt; rows beyond
 * IFDB_CONTAINER_ENTRIES are dropped. */
typedef struct {
    st_InhomeDevEntry st_Entry[IFDB_CONTAINER_ENTRIES];
    int n_Count;
} st_InhomeDevContainer;

/* The in-home handset lists, each a count and a read by index (n_Handset is not used). A read
 * packs each device as [32 name in Latin-9, fitted to 19][33 CALLCODE][34 "9"][35 ""][44 "0"]
 * [0x00], at most IFDB_INHOME_RECORD_MAX bytes, and writes the records into pu8_Buffer and
 * the number of all rows it selects to *pn_Count. The reads list only devices with SCOPESCREEN
 * "yes"; the door, camera and switch counts do not test it, so they may count more than their
 * reads list. The door lists leave out every EXT that matches "f3_%" (f3 and at least one more
 * character, case aside); the camera lists do not. */

/* Counts every in-home device with SCOPESCREEN "yes".
 * Returns the count. */
DECTLIA_API int ifdb_liaInhomelistNumOf(void);
/* Reads a window of the in-home list: every device with SCOPESCREEN "yes".
 * Returns the bytes written. */
DECTLIA_API int ifdb_liaInhomelistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int n_Unused,
                                              int *pn_Count);
/* Counts the doors: KINDOF "DOOR", with selector 1 also "LASTDOOR", EXT not "f3_%".
 * Returns the count. */
DECTLIA_API int ifdb_liaInhomeDoorlistNumOf(int n_Selector);
/* Reads a window of the door list: KINDOF "DOOR", with selector 1 also "LASTDOOR", EXT not
 * "f3_%", SCOPESCREEN "yes".
 * Returns the bytes written. */
DECTLIA_API int ifdb_liaInhomeDoorlistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                  int n_Unused, int *pn_Count, int n_Selector);
/* Counts the cameras: KINDOF "DOOR" or "LASTDOOR" with CAMERA "yes".
 * Returns the count. */
DECTLIA_API int ifdb_liaInhomeCameralistNumOf(void);
/* Reads a window of the camera list: KINDOF "DOOR" or "LASTDOOR" with CAMERA "yes",
 * SCOPESCREEN "yes".
 * Returns the bytes written. */
DECTLIA_API int ifdb_liaInhomeCameralistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                    int n_Unused, int *pn_Count);
/* Counts the switches: KINDOF "SWITCH", with selector 1 also "LIGHT".
 * Returns the count. */
DECTLIA_API int ifdb_liaInhomeSwitchlistNumOf(int n_Selector);
/* Reads a window of the switch list: KINDOF "SWITCH", with selector 1 also "LIGHT",
 * SCOPESCREEN "yes".
 * Returns the bytes written. */
DECTLIA_API int ifdb_liaInhomeSwitchlistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                    int n_Unused, int *pn_Count, int n_Selector);

/* The app lists: every matching device with APPSCREEN "yes", returned by value (no window, in
 * spite of the names). Each row prints "Entry = <n> -> <id>|<callcode>|<kind>|<name>" on
 * standard output. */

/* Gives the app door list: the doors, with selector 1 also the last door, without EXT "f3_%".
 * Returns the container; an empty list or a failure gives a count of 0.
 * Prints "get doorlist" (no line end) first, then the line of every row. */
DECTLIA_API st_InhomeDevContainer ifdb_liaSSSInhomeDoorListReadByIndex(int n_Selector);
/* Gives the app camera list: the doors and last doors with CAMERA "yes".
 * Returns the container; an empty list or a failure gives a count of 0.
 * Prints the line of every row. */
DECTLIA_API st_InhomeDevContainer ifdb_liaSSSInhomeCameraListReadByIndex(void);

/* Adds the devices whose EXT is exactly psz_Ext after the n_Count entries already in
 * *pst_Container (set n_Count to 0 for a fresh result).
 * Returns the count afterwards.
 * Writes the entries and n_Count of *pst_Container.
 * Prints an "Entry = ..." line per row.
 * Fails with 0 and "pst_Container = NULL!\n" for a NULL container, and with 0 and "sqlite3
 * error:%d\n" (SQLite's result code) on a failure, both on standard output. */
DECTLIA_API int ifdb_inhomedevReadByExt(const char *psz_Ext, st_InhomeDevContainer *pst_Container);

/* Finds the device of KINDOF "LASTDOOR" (the last one delivered when there are several).
 * Returns its ID, of any length; 0 when there is none or the query failed.
 * Prints the value callback's trace line. */
DECTLIA_API int ifdb_liaLastDoorGet(void);

/* Finds the name of a door by its extension, as the caller lists name a door call.
 * Returns SQLite's result code (0 also when no device matched).
 * Writes psz_Name (IFDB_CLIST_NAME_BUFFER bytes, emptied first): NAME of the device whose EXT
 * is psz_Ext, at most 29 bytes as stored (UTF-8). When none has it and psz_Ext begins with the
 * byte 0x1E, "Eingangst\xFCr (v)" in Latin-9; else the name stays empty.
 * Prints the value callback's trace line. */
DECTLIA_API int ifdb_liaSearchDoorname(const char *psz_Ext, char *psz_Name);

/* Packs every door (KINDOF "DOOR", SCOPESCREEN "yes", EXT not "f3_%", by ID) into pu8_Buffer
 * as [56 name][57 CALLCODE][58 CAMERA]: a name of up to 78 bytes whole, a longer one as 78
 * bytes and THREE_DOT, as stored. The records are not closed one by one; one 0x00 follows the
 * last (without doors nothing is written). Runs through the executor. n_Unused is not used.
 * Writes the records and *pn_Count, the number of doors.
 * Prints the executor's line on a failure.
 * Fails keeping what was packed. */
DECTLIA_API void ifdb_liaInhomeDoorDevRead(uint8_t *pu8_Buffer, int n_Unused, int *pn_Count);

/* Replaces every in-home device by the default installation of eight devices (texts in
 * UTF-8), as one transaction: the delete and the eight inserts each run whatever the one
 * before gave (an insert the database refuses leaves its device out).
 * Fails when the database itself fails (memory, I/O, full disk, lock) or the process dies in
 * the middle: the installation then stays as it was. */
DECTLIA_API void ifdb_liaResetInhomeDevicelist(void);

/* Door-device row visitors over "select *" rows of tbl_inhomedev, pv_Cursor an
 * ifdb_ReadCursor: each packs [56 name][57 CALLCODE][58 CAMERA] at n_Pos and a 0x00 after them
 * that n_Pos does not count, and adds 1 to n_Index. CALLCODE and CAMERA are cut to
 * IFDB_LIST_TEXT_MAX bytes. NAME, CALLCODE and CAMERA are found by their names, wherever the
 * row holds them; a row without one of them packs nothing, clears the callback result byte and
 * returns 1, so that the walk fails. */

/* Packs the row's door, the name whole up to 18 bytes, a longer one cut there and THREE_DOT
 * added, as the door-device row visitors do.
 * Returns 0; 1 for a row without one of the columns. */
DECTLIA_API int _ifdb_CallbackFuncInhomeDevGet(void *pv_Cursor, int n_Columns, char **ppsz_Values, char **ppsz_Names);
/* Packs the row's door, the name whole up to 78 bytes, a longer one cut there and THREE_DOT
 * added, as the door-device row visitors do.
 * Returns 0; 1 for a row without one of the columns. */
DECTLIA_API int _ifdb_CallbackFuncInhomeDevOrigGet(void *pv_Cursor, int n_Columns, char **ppsz_Values,
                                                   char **ppsz_Names);

/* Row visitor, the value callback: copies the first column into a buffer sized by the column
 * name: LNAME 24 bytes, NAME 30, PWD 24, any other 3; the buffer must have that size. The last
 * row wins.
 * Returns 0; 1 (stop) for a NULL value, which copies nothing.
 * Writes at most one byte less than the size into pv_Buffer, always terminated.
 * Prints "_if_db_get_value_cb argv[0]:'<value>' azColName[0]:'<column>' max
 * BufferSize:<size>" on standard output, the value left out for PWD. */
DECTLIA_API int _if_db_get_value_cb(void *pv_Buffer, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* ------------------------------------------------------------------------------------------
 * Phonebook editing: add, update, share, delete, whole-phonebook delete and copy
 * ---------------------------------------------------------------------------------------- */

/* Requests. The add, the update, the whole-phonebook copy and the share read the field record
 * in pu8_Data ([field id][text][0x00] ..., then 0x00) from its first byte; they are not told
 * its length, so a request without its closing 0x00 cannot be guarded: the reader runs on
 * until it meets one. A field id an operation does not take is skipped with its text; when
 * an id comes twice the later text wins. A null pu8_Data reads as an empty request.
 *   add:    19, 20, 23, 24 at most LIA_PBOOK_ADD_TEXT_MAX bytes each, 21 at most
 *           LIA_PBOOK_ADD_MOBILE_MAX bytes
 *   update: 19, 20, 21, 23, 24 at most LIA_PBOOK_UPDATE_TEXT_MAX bytes each; 47 (as many)
 *           shares the entry with the handsets of its digits instead and ends the reading
 *   copy and share: 46, at most LIA_PBOOK_UPDATE_TEXT_MAX bytes: the handsets to share every
 *           entry with
 * Longer texts are cut, and still skipped whole. */

/* What an add stores of a request's names, home and office numbers (29), and of its mobile
 * number (49); what an update stores of each of its texts (18). In bytes of Latin-9. */
#define LIA_PBOOK_ADD_TEXT_MAX 29
#define LIA_PBOOK_ADD_MOBILE_MAX 49
#define LIA_PBOOK_UPDATE_TEXT_MAX 18

/* Entry ids of the phonebook are 1..LIA_PBOOK_MAX_ENTRY_ID; an add never creates a larger one. */
#define LIA_PBOOK_MAX_ENTRY_ID 200
/* Entries of the delete list and the id list of the exported collecting row visitors. The
 * library's own whole-phonebook operations take lists of any length. */
#define LIA_PBOOK_LIST_MAX 100

/* The entry an add inserts: texts zero-terminated (a text that fills its field is cut to one
 * byte less). */
typedef struct {
    uint8_t au8_Reserved[4];
    char sz_FirstName[LIA_PBOOK_ADD_TEXT_MAX + 1];
    char sz_LastName[LIA_PBOOK_ADD_TEXT_MAX + 1];
    char sz_Home[LIA_PBOOK_ADD_TEXT_MAX + 1];
    char sz_Office[LIA_PBOOK_ADD_TEXT_MAX + 1];
    char sz_Mobile[LIA_PBOOK_ADD_MOBILE_MAX + 1];
    char sz_AccessRights[10];
} st_PBookEntryRecord;

/* Adds the request's entry for the handset alone (its digit as access rights), with an id of
 * at most LIA_PBOOK_MAX_ENTRY_ID that no entry has and no handset's cash view shows: the
 * database's next id when it qualifies, else the lowest free one. Empty and duplicate entries
 * are added like any other.
 * Writes u8_Result, u8_EntryId, u8_EntryNum (the handset's count) and u8_Position (255 when
 * the entry is not in the list); when u8_Result is 0 the other three describe no new entry.
 * The handset's view goes to refill mode in every case.
 * Prints "Adding New Phone Book Entry [<last> <first> <home> <office> <mobile>]\n" on standard
 * output; for a NULL record only "Can't add phonebookentry, param_listaccess == NULL" (no line
 * end).
 * Fails with u8_Result 0: with no such id nothing is inserted. */
DECTLIA_API void ifdb_liaPBookEntryAdd(int n_Handset, ListAccessParam *param_listaccess);

/* Builds the insert statement of an entry: a newly allocated block of at least 512 bytes that
 * begins with the zero-terminated statement text (its values are parameters) and carries
 * copies of the record's texts. Only ifdb_liaPBookEntryAdd runs it.
 * Returns the block; release it with free().
 * Fails with NULL for a NULL record or when no memory is left. */
DECTLIA_API char *_ifdb_PBookEntryInsert(const st_PBookEntryRecord *pst_Entry);

/* Updates the given fields of the entry at u8_Position, or shares it (field 47). The row is one
 * for all the handsets that see it: the new values show in each of their lists, where the
 * entry may move. With field 47 names and numbers stay, also those given before field 47.
 * Returns 1 on success; 0 when the handset has no entries, the request has no field, or the
 * entry does not exist (any more) or is no longer in the handset's list (its digit taken out
 * by a delete since the handset's last read; nothing changed, also with field 47). With field
 * 47 the result is that of _ifdb_PBookEntryCopy.
 * Writes u8_Result 1 on success (with field 47 the result); u8_EntryNum (the handset's count)
 * and u8_EntryId, the entry found as _ifdb_EntryIdGet finds it. A handset without entries
 * leaves u8_Result.
 * Prints the lines of _ifdb_EntryIdGet; "No valid entry index is found.\n" on standard error
 * for an entry no longer in the handset's list; "Entry number is 0. Cannot update" in the
 * module form for a handset without entries; with field 47
 * "ppsz_DataString[PB_ACCESS_RIGHT] = <text>", then the lines of _ifdb_PBookEntryCopy. */
DECTLIA_API int ifdb_liaPBookEntryUpdate(int n_Handset, ListAccessParam *param_listaccess);

/* Adds the handset digits of psz_AccRights to the access rights of entry n_EntryId (n_Handset
 * is not used), merged as _ifdb_StringMerge does.
 * Returns 1 when the access rights were written back (also unchanged, when no digit was new).
 * Fails with 0 when the entry does not exist ("Error: access right is empty" in the module
 * form), has empty access rights (the executor's line), or a statement failed. */
DECTLIA_API int _ifdb_PBookEntryCopy(int n_Handset, const char *psz_AccRights, int n_EntryId);

/* Writes each digit 1..8 of psz_Source that psz_Target lacks over the first byte of psz_Target
 * (among its first n_Size - 1) that is not such a digit, keeping the text terminated; never
 * writes beyond n_Size bytes.
 * Returns 1 when a digit was added, else 0. */
DECTLIA_API int _ifdb_StringMerge(char *psz_Target, const char *psz_Source, int n_Size);

/* Deletes the entry at a position of the handset's list, found as _ifdb_EntryIdGet finds it
 * (with its lines): the row when the handset is its only holder (access rights of at most one
 * character), else only the handset's digit.
 * Returns 1 on success; 0 for a position without an entry (also one the cash view still shows
 * after a delete), an id above LIA_PBOOK_MAX_ENTRY_ID, or a failure.
 * Writes the view's mode: refill after a delete that reached the database.
 * Prints on standard error "No valid entry index is found.\n", "Error: Out of the range of
 * phone book number\n", or in the module form "sz_SqlCmd = <the delete>" and "Deleted entry
 * from DB, <id>", "Deleted entry from access right reference counter", "ERROR: getting access
 * right fails" or "Error: remove access right". */
DECTLIA_API int ifdb_liaPBookEntryDelete(int n_Handset, int n_Position);

/* Row visitor: stores the length of the first column (modulo 256) as the access-right length.
 * Writes the access-right length. */
DECTLIA_API int _ifdb_CallbackAccRightCounterUpdate(void *pv_Unused, int n_Columns, char **ppsz_Values,
                                                    char **ppsz_Names);

/* Removes the first occurrence of the handset's digit from the access rights of entry
 * n_EntryId and writes them back, also when the digit was not there. A row whose last digit
 * goes stays in the table.
 * Returns 1 when written.
 * Fails with 0 when they could not be read (no such entry, empty access rights) or written. */
DECTLIA_API int _ifdb_liaAccessRightRemove(int n_Handset, int n_EntryId);

/* Deletes every entry of the handset's list as ifdb_liaPBookEntryDelete does, in one
 * transaction, for any number of entries and any ids; a step that is refused leaves the others
 * done.
 * Returns the result of the last step (of the collecting statement when the handset has no
 * entries).
 * Writes the handset's view: emptied when it had entries and the delete was kept.
 * Prints nothing of its own but the executor's lines.
 * Fails with 0, with nothing changed, when the transaction could not be begun or committed or
 * the database itself failed under a step (memory, I/O, disk, lock). */
DECTLIA_API int ifdb_liaPBookDelete(int n_Handset);

/* Row visitor over "SELECT * FROM tbl_pbook": stores, for the row at the running row index,
 * the word (id << 8) | shared into pv_List (uint16_t[LIA_PBOOK_LIST_MAX]); rows beyond the list
 * are counted but not stored, and an id that does not fit a byte is stored as 0. ID and
 * ACCRIGHTS are found by their names.
 * Returns 0; 1 for a row without one of them, which stores and counts nothing and clears the
 * callback result byte, so that the walk fails. */
DECTLIA_API int _ifdb_CallbackPbookDelete(void *pv_List, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* Shares every entry of the handset's list with the handsets of field 46, in one transaction
 * (without field 46 every entry is written back unchanged). No view changes.
 * Writes u8_Result, the collecting statement's result, and u8_EntryNum, the entries collected,
 * modulo 256.
 * Fails with u8_Result 0, with nothing changed, when the transaction could not be begun or
 * committed or the database itself failed under a step (a share that is refused leaves the
 * others done). */
DECTLIA_API void ifdb_liaPBookCopy(int n_Handset, ListAccessParam *param_listaccess);

/* Row visitor over "SELECT ID ...": stores the id of the row at the running row index into
 * pv_List (uint8_t[LIA_PBOOK_LIST_MAX]), with the bounds of _ifdb_CallbackPbookDelete. */
DECTLIA_API int _ifdb_CallbackFuncEntryIdsGet(void *pv_List, int n_Columns, char **ppsz_Values, char **ppsz_Names);

/* For every field 46: shares every entry of the handset's list with its handsets, all in one
 * transaction.
 * Writes u8_Result 1 and u8_EntryNum, the handset's count. Without field 46 the record is not
 * written.
 * Fails with u8_Result 0, with nothing changed, when the transaction could not be begun or
 * committed or the database itself failed under a share (the request's later fields are then
 * not read). */
DECTLIA_API void ifdb_liaPBookUpdate(int n_Handset, ListAccessParam *param_listaccess);

/* Shares every entry of the handset's list, taken by id from the table (not by position through
 * a view that may be stale), with the handsets of psz_AccRights, in one transaction.
 * Returns 1.
 * Fails with 0, with nothing changed, when the transaction could not be begun or committed or
 * the database itself failed under a share. */
DECTLIA_API int _ifdb_PBookAccessRightUpdate(int n_Handset, const char *psz_AccRights);

/* ------------------------------------------------------------------------------------------
 * Picture list
 * ---------------------------------------------------------------------------------------- */

/* The pictures are the entries of the picture directory other than "." and "..", whatever
 * their kind: the directory named by the setting DECTLIA_PIC_STORAGE, else "/data/pic_storage",
 * read afresh by every call. Everything comes from the file names ("<Unix time>-<name>"); no
 * picture is opened and the database is not touched. Position 1 is the greatest file name. */
#define IFDB_PICTURE_RECORD_MAX 51

/* Counts the pictures.
 * Returns the number of pictures.
 * Fails with 0 and "listdir: can't open dir\n" on standard error when the directory cannot be
 * opened. */
DECTLIA_API int ifdb_liaImagelistNumOf(void);

/* Packs the pictures of the window n_First..n_Last (1-based, inclusive) into pu8_Buffer, at most
 * IFDB_PICTURE_RECORD_MAX bytes each: [32 name][33 identifier][34 "8"][35 ""][2 date][0x00].
 * The name is what follows the first "-" (the whole file name without one), converted to
 * Latin-9 when it is UTF-8 and fitted to 19 characters; the identifier the number before the
 * "-" as "%08x" (its low 32 bits), "ffffffff" without a "-"; the date the number the file name
 * begins with as a Unix time, in local time, "%d%m%y%H%M%S". The two n_Unused arguments are
 * not used.
 * Returns the bytes written.
 * Writes the records, and the number of pictures to *pn_Count (which may be NULL).
 * Fails when the directory cannot be read: it reports "if_liadb: can't open pic_storage\n"
 * through perror, returns 0 and leaves *pn_Count as it was. */
DECTLIA_API int ifdb_liaImagelistReadByIndex(int n_Unused1, int n_First, int n_Last, uint8_t *pu8_Buffer, int n_Unused2,
                                             int *pn_Count);

/* ------------------------------------------------------------------------------------------
 * App devices and user accounts
 * ---------------------------------------------------------------------------------------- */

/* The app slots of tbl_appdev hold each app's login name, password, nonce and session key.
 * These functions store and return them as they are: the stored passwords stay readable to the
 * host, whose login of the apps needs them. The library never prints a password, nonce or
 * session key.
 *
 * The reads by slot ID copy the stored value into a buffer of IFDB_APPDEV_VALUE_SIZE bytes
 * (a longer value is cut to one byte less) and return its length, or 0 when the query failed,
 * no slot has the ID (the buffer is left as passed) or the value is NULL or empty. The sets
 * return SQLite's result code (0 also when no slot has the ID). */
#define IFDB_APPDEV_VALUE_SIZE 256

/* Reads the login name (LNAME) of app slot n_Id, as the reads by slot ID do.
 * Returns its length; 0 when there is none to give.
 * Writes the name into psz_Name (IFDB_APPDEV_VALUE_SIZE bytes). */
DECTLIA_API int ifdb_liaAppdevNameGet(int n_Id, char *psz_Name);
/* Reads the password (PWD) of app slot n_Id, as the reads by slot ID do.
 * Returns its length; 0 when there is none to give.
 * Writes the password into psz_Password (IFDB_APPDEV_VALUE_SIZE bytes). */
DECTLIA_API int ifdb_liaAppdevPasswordGet(int n_Id, char *psz_Password);
/* Reads the nonce (NONCE) of app slot n_Id, as the reads by slot ID do.
 * Returns its length; 0 when there is none to give.
 * Writes the nonce into psz_Nonce (IFDB_APPDEV_VALUE_SIZE bytes). */
DECTLIA_API int ifdb_liaAppdevNonceGet(int n_Id, char *psz_Nonce);
/* Reads the session key (SESSIONKEY) of app slot n_Id, as the reads by slot ID do.
 * Returns its length; 0 when there is none to give.
 * Writes the key into psz_SessionKey (IFDB_APPDEV_VALUE_SIZE bytes). */
DECTLIA_API int ifdb_liaAppdevSessionKeyGet(int n_Id, char *psz_SessionKey);
/* Stores psz_Nonce as the nonce of app slot n_Id.
 * Returns SQLite's result code (0 also when no slot has the ID). */
DECTLIA_API int ifdb_liaAppdevNonceSet(int n_Id, const char *psz_Nonce);
/* Stores psz_SessionKey as the session key of app slot n_Id.
 * Returns SQLite's result code (0 also when no slot has the ID). */
DECTLIA_API int ifdb_liaAppdevSessionKeySet(int n_Id, const char *psz_SessionKey);

/* The two lookups empty the caller's buffer of IFDB_APPDEV_LOOKUP_SIZE bytes first and copy at
 * most one byte less (the last matching row wins); each prints the value callback's trace line
 * on standard output, without the password. */
#define IFDB_APPDEV_LOOKUP_SIZE 24
/* Looks up the password of the app with this login name.
 * Returns 0 when one was found, 1 when not.
 * Writes the password into psz_Password (IFDB_APPDEV_LOOKUP_SIZE bytes), empty when none was
 * found.
 * Prints the value callback's trace line, without the password. */
DECTLIA_API int ifdb_liaGetPwdForLastname(const char *psz_LoginName, char *psz_Password);
/* Looks up the login name of the app with this SIP link.
 * Returns 0 when one was found, 1 when not or when the query failed.
 * Writes the login name into psz_LoginName (IFDB_APPDEV_LOOKUP_SIZE bytes), emptied first.
 * Prints the value callback's trace line. */
DECTLIA_API int ifdb_liaGetLnameForApp(const char *psz_SipLink, char *psz_LoginName);

/* Replaces all app slots by the four default slots app_1 to app_4 (login names only), as one
 * transaction.
 * Fails as ifdb_liaResetInhomeDevicelist fails: old slots or new ones. */
DECTLIA_API void ifdb_liaResetAppUserlist(void);

/* Replaces all management accounts, the host's included, by "admin" and "user", each with
 * access level 255, the access text
 * "DECT/h1&DECT/h2&DECT/h3&DECT/h4&DECT/h5&DECT/h6&DECT/h7&DECT/h8&DECT/h9" and the initial
 * password of its setting, DECTLIA_ADMIN_PASSWORD or DECTLIA_USER_PASSWORD, read from the
 * environment when the reset runs. There is no built-in password: an account whose setting is
 * missing or empty is left out. One transaction.
 * Prints a line on standard error that names the setting of an account left out.
 * Fails as ifdb_liaResetInhomeDevicelist fails: old accounts or new ones. */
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

/* Runs the phonebook script on handsets 1 and 2 once per process (later calls do nothing). It
 * works on the open management database and leaves it changed: handset 1 ends with the eight
 * samples, handset 2 without entries (an entry other handsets share keeps their digits).
 * Prints a trace of every step and a verdict line ("++++" or "----") for every check. One
 * check always prints "----": after an add through handset 1 it expects handset 2 to see the
 * entry. */
DECTLIA_API void lia_TestDBStart(void);

/* The single steps of the script. Each prints its header ("\n===== Testing ... =======") and
 * closing line on standard output; a sample index outside 0..7 packs and adds nothing. */

/* Gets the phonebook's total.
 * Prints "Total number: %d\n" on standard error. */
DECTLIA_API void lia_TestTotalNumGet(void);
/* Opens the handset's phonebook.
 * Returns its count.
 * Prints the count. */
DECTLIA_API int lia_TestOpenHandset(int n_Handset);
/* Counts the handset's phonebook.
 * Returns its count.
 * Prints the count. */
DECTLIA_API int lia_TestHandsetEntryNumGet(int n_Handset);
/* Reads the handset's entries n_First..n_Last, a few at a time so that every read fits the
 * step's 512-byte data buffer.
 * Prints the entries. */
DECTLIA_API void lia_TestEntryDataGet(int n_Handset, int n_First, int n_Last);
/* Updates the entry at n_Position with the last name, first name and home number of sample
 * n_Sample.
 * Prints that position. */
DECTLIA_API void lia_TestEntryUpdate(int n_Handset, int n_Position, int n_Sample);
/* Shares entry n_EntryId with handset n_Target (its digit; a number outside 1..8 adds no one).
 * Prints the handset's entry at position n_EntryId. */
DECTLIA_API void lia_TestEntryCopy(int n_Handset, int n_Target, int n_EntryId);
/* Deletes the entry at n_Position.
 * Prints "Cannot delete entry 1.\n" on standard error when that fails. */
DECTLIA_API void lia_TestEntryDelete(int n_Handset, int n_Position);
/* Adds sample n_Sample through handset 1, whatever n_Handset says. */
DECTLIA_API void lia_TestEntryAdd(int n_Handset, int n_Sample);
/* Searches the handset's list for the first last name that begins with the first character of
 * psz_Letter (u8_FieldId 23).
 * Prints "found position: %d\n" with 1 or 0, then the handset's entries. */
DECTLIA_API void lia_TestEntryWithBeginningLetterSearch(int n_Handset, const char *psz_Letter);

/* Checks a number: n_Value against n_Expected.
 * Prints on standard output "++++ %s (%d): %d ++++\n" when they are equal, else
 * "---- %s (%d): %d ----\n", with the label, n_Line and n_Value. */
DECTLIA_API void lia_TestDBNumberResult(int n_Value, int n_Expected, const char *psz_Label, int n_Line);
/* Checks a text: psz_Value against psz_Expected, byte for byte (NULL as empty).
 * Prints on standard output "++++ %s(%d): %s ++++\n" when they are equal, else
 * "---- %s(%d): %s ----\n", with the label, n_Line and psz_Value. */
DECTLIA_API void lia_TestDBStringResult(const char *psz_Value, const char *psz_Expected, const char *psz_Label,
                                        int n_Line);

/* Packs a sample into a new parameter record with a new, cleared 512-byte data buffer: field 35
 * and all five texts, as for an add. Texts go as at most 18 bytes.
 * Returns the record; the caller releases pu8_Data and the record with free().
 * Prints two verdict lines on the data length, the second expecting a six-character last name.
 * Fails with NULL for a NULL sample or when memory is short. */
DECTLIA_API ListAccessParam *lia_TestPBookEntryCreate(const st_PBEntry *pst_Entry);
/* Packs a sample into a new parameter record with a new, cleared 512-byte data buffer: field 35
 * and the first n_Fields of last name, first name, home, office and mobile number, the last of
 * them closing the record, as for an update or search. Texts go as at most 18 bytes.
 * Returns the record; the caller releases pu8_Data and the record with free().
 * Fails with NULL for a NULL sample or when memory is short. */
DECTLIA_API ListAccessParam *lia_TestPBookUpdateEntryCreate(const st_PBEntry *pst_Entry, int n_Fields);

/* Decodes n_Count entry records (each closed by 0x00) from pu8_Data: fields 19, 20, 21, 23 and
 * 24 cut to 18 characters, field 45 into u8_NewLetter, others skipped.
 * Returns n_Count; 0 for NULL arguments or a count below 1.
 * Writes pst_Entries (n_Count records, cleared by the caller). */
DECTLIA_API int _parse_contacts_list(st_PBEntry *pst_Entries, const uint8_t *pu8_Data, int n_Count);

#ifdef __cplusplus
}
#endif

#endif /* DECTLIA_H */
