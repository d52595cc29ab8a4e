// liactl.hpp - what the parts of liactl share: the failure that ends a command with one error
// line, the session on a management database (the library's connection, with what the library
// prints kept out of the tool's own output), and the commands that main() dispatches to.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace liactl {

// Ends a command: main() prints "liactl: <what>" on standard error and exits with `code`.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string &what, int code = 1) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// What the exit codes mean: the one place that says it, shown by --help and the manual page.
inline constexpr const char *kExitCodes =
    "Exit status:\n"
    "  0  done (check: the file is usable; selftest: only the checks that fail by design failed)\n"
    "  1  failed: the file is missing, damaged, locked by another process or read-only, the\n"
    "     library refused the change, a check found a problem, or an import left contacts out\n"
    "  2  bad arguments: an unknown command or option, or a value refused (one line names the\n"
    "     argument and the rule)";

// How texts of the command line are taken, for the help of the commands that store them.
inline constexpr const char *kTextRules =
    "Texts are UTF-8 (--latin1: Latin-1 bytes) and are stored in Latin-9, as handsets show\n"
    "them. A text with characters Latin-9 lacks (emoji, most scripts, also \u00bd \u00a4 and five\n"
    "more that Latin-9 replaced) is refused naming them; --lossy stores the rest and says\n"
    "what was left out.";

// The name the tool was started by, for hints that show a command to run next.
extern std::string g_program;

// "liactl 1.0.0 (library libdectlia.so.1, SQLite 3.x.y)"
std::string version_text();

// When set, whatever the library prints while the tool calls it (its row visitors' trace lines,
// its diagnostics) goes on to standard error; otherwise it is kept out of sight.
extern bool g_trace;

// Keeps what the library prints on standard output and standard error while it lives, so that
// the tool's own output stays readable. Guards nest: only the outermost one captures.
class LibraryOutput {
public:
    LibraryOutput();
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput &) = delete;
    LibraryOutput &operator=(const LibraryOutput &) = delete;

    // Stops capturing and returns what the library printed (both streams, in order); with
    // tracing on, it has also gone to standard error. Later calls return "".
    std::string stop();

private:
    bool outer_ = false;
    bool active_ = false;
    long start_ = 0;  // where this guard's text begins in the capture
    int saved_out_ = -1, saved_err_ = -1;
};

// The text of the last "Error: ..." line the library's command executor printed, or "".
std::string last_error_line(const std::string &printed);

// Text settings of the commands that store texts: the arguments are Latin-1 (--latin1); the
// characters Latin-9 lacks are left out with a warning instead of refusing the text (--lossy).
extern bool g_latin1;
extern bool g_lossy;

// A text argument as the Latin-9 bytes a handset shows, refused (exit 2, one line naming the
// argument and the rule) when it is not UTF-8, holds characters Latin-9 lacks (unless --lossy),
// ends up empty (unless it may), or is longer than the `max` bytes stored for it.
std::string text_argument(const std::string &name, const std::string &value, std::size_t max, bool may_be_empty);
// A number argument: dial characters only, at most `max` of them.
std::string number_argument(const std::string &name, const std::string &value, std::size_t max);

// Who holds a lock on the database file and of which kind ("process 12 holds a reserved lock:
// ..."), or "" when no other process holds one.
std::string lock_holder(const std::string &path);
// Fails with "cannot write FILE: read-only" when the file or the folder of its journal cannot be
// written.
void need_writable(const std::string &path);
// The connection's error after a library call, said for a user (a lock, a read-only or damaged
// file named as such), or nothing when the last call went well.
// `hint` adds "(liactl check tells more)" to a damaged file's line.
std::optional<std::string> connection_error(bool hint = true);
std::string explain(int code, const std::string &message, bool hint = true);
// Ends the command with the connection's error, else with `what` and the executor's line.
[[noreturn]] void fail_on_connection_error(const std::string &what, const std::string &printed);
// Ends the command when the connection reports an error.
void check_connection();

// True when `path` names an existing file system entry.
bool exists(const std::string &path);

// The tables of the management database, in their fixed order.
extern const std::vector<std::string> kAllTables;

// One table as liactl check sees it: "ok" or what is wrong with it.
struct TableVerdict {
    std::string table;
    std::vector<std::string> problems;  // empty: the library can use the table
    std::optional<std::string> error;   // the table could not be read: why, for one line
};

// The library's connection to a management database for one command. Opening checks that the
// file exists and that the tables the command needs are there in the shape the library reads;
// otherwise it fails with one line that names the first problem. A command that `writes` fails
// first when the file cannot be written. Closing ends the connection.
class Database {
public:
    explicit Database(const std::string &path, const std::vector<std::string> &needed = kAllTables,
                      bool writes = false);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Checks the given tables on the open connection (liactl check, and the start of every command).
std::vector<TableVerdict> check_tables(const std::vector<std::string> &tables);

// Creates the tables of the schema in a new file; never overwrites. Fails when it cannot.
void create_database(const std::string &path);

// Writes the default installation through the library's own resets (init --defaults): the
// in-home devices, the four app slots and the two user accounts.
void write_defaults(const std::string &path);

// ---- output style -------------------------------------------------------------------------

struct Style {
    bool terminal = false;  // standard output is a terminal
    bool color = false;     // use colours (terminal by default, or when asked)
    std::size_t width = 80; // columns to fit the output to on a terminal
};
Style output_style(const std::string &color_choice);

// ---- show -----------------------------------------------------------------------------------

struct ShowOptions {
    std::string file;
    std::string list;
    int handset = 1;
    int from = 1;
    std::optional<int> to;
    int selector = 1;
    bool json = false;
    bool raw = false;
    bool screen = false;
    bool mark_read = false;
    std::string pictures;
    std::string color = "auto";
};

// Names of the lists `show` knows, with a one-line description each.
std::vector<std::pair<std::string, std::string>> list_names();
// The tables a list is read from, checked before it is shown.
std::vector<std::string> list_tables(const std::string &list);
// Reads and prints one list; the database must be open. Returns the exit code.
int show_list(const ShowOptions &options);
// liactl show: opens the database, shows the list.
int show(const ShowOptions &options);

// ---- handset and DECT stack actions ---------------------------------------------------------

struct CallOptions {
    std::string file;
    std::string type = "missed";
    std::string number;
    std::optional<std::string> device;
    std::string at;  // "YYYY-MM-DD HH:MM[:SS]" local time; empty: now
    bool read = false;
};
int calls_add(const CallOptions &options);
int calls_delete(const std::string &file, const std::string &list, int position, bool all);

struct EntryOptions {
    std::string file;
    int handset = 1;
    int position = 0;
    std::optional<std::string> last, first, home, office, mobile;
    std::string with;  // handset digits to share with
};
int pbook_add(const EntryOptions &options);
int pbook_edit(const EntryOptions &options);
int pbook_share(const EntryOptions &options);
int pbook_delete(const EntryOptions &options);

struct DeviceOptions {
    std::string file;
    int id = 0;
    std::string ipei;
    int type = 1;
    int model = 0;
    std::optional<std::string> name;
};
int device_add(const DeviceOptions &options);
int device_rename(const DeviceOptions &options);
int device_remove(const DeviceOptions &options);

// ---- phonebook export and import ------------------------------------------------------------

struct TransferOptions {
    std::string file;
    int handset = 1;
    std::string format = "vcard";
    std::string output;  // export: "" is standard output
    std::string input;   // import: "-" is standard input
    std::string share_with;
    bool dry_run = false;
};
int pbook_export(const TransferOptions &options);
int pbook_import(const TransferOptions &options);

// ---- self-test and demo ---------------------------------------------------------------------

int selftest(const std::string &file, bool in_place);
// liactl check: the tables' shape, the file's integrity (quick, or complete with `full`) and the
// locks of other processes.
int check(const std::string &path, bool full);
int demo(const std::string &dir, const std::string &color);

// "phonebook full: 200 of 200 ids in use (ids are shared by all handsets)"
std::string phonebook_full(int in_use);

// Prints the tool's own line on standard output / standard error.
void say(const std::string &line);
void warn(const std::string &line);

}  // namespace liactl
