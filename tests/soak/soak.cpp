// soak.cpp - two processes on one management database for a given time, as on the base
// station: the DECT stack (through the library: handsets scroll the phonebook, the caller lists
// and the internal names, calls are stored and deleted with renumbering, entries added, edited
// and deleted, device states set) and the management side (a connection of its own: phonebook
// and device edits, device-list resets, transactions that hold the write lock up to a second),
// with `liactl show` runs beside them. Each side logs every write it was told succeeded.
// Afterwards the file must be intact, no library call may have failed (the other side never
// holds its lock as long as the library waits), and every acknowledged write must be there.
// Prints the operations run, the writes checked and the p50/p99/max latency of each library
// operation under load.
//
//   dectlia_soak --seconds 600 --journal wal --liactl build/liactl
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dectlia.h"
#include "forked_side.hpp"
#include "temp_db.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 5;
    std::string journal = "delete";
    std::string liactl;
    std::string dir;
};

// The longest the management side holds its write lock: half the library's busy timeout.
constexpr int kMaxHoldMs = 1000;
static_assert(kMaxHoldMs < IFDB_BUSY_TIMEOUT_MS);
// The pause of the DECT side between two calls: up to this many milliseconds.
constexpr int kThinkMs = 40;

[[noreturn]] void die(const std::string &why) {
    std::fprintf(stderr, "soak: %s\n", why.c_str());
    std::exit(2);
}

void exec_or_die(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) die(sql + ": " + (error ? error : "?"));
}

// One line appended to a side's log, on disk before the next call: the log is what the side
// was told succeeded.
class Log {
public:
    explicit Log(const std::string &path) : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {
        if (fd_ < 0) die("cannot write " + path);
    }
    ~Log() { close(fd_); }
    void line(const std::string &text) {
        const std::string l = text + "\n";
        if (write(fd_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) die("log write failed");
    }

private:
    int fd_;
};

// ---- the DECT stack --------------------------------------------------------------------------

struct Latencies {
    std::vector<double> ms;
    long failed = 0;  // calls that reported failure
    long errors = 0;  // "Error: " lines the library printed during the calls
};

class Dect {
public:
    Dect(const std::string &db, const std::string &dir, Clock::time_point end, unsigned seed)
        : log_(dir + "/dect.log"), out_(dir + "/dect.out"), end_(end), rng_(seed) {
        if (ifdb_liaInitialize(db.c_str()) != 0) die("the DECT side cannot open the database");
    }

    void run() {
        while (Clock::now() < end_) {
            switch (pick(10)) {
                case 0:
                case 1: timed("phonebook read", [&] { return phonebook_read(); }); break;
                case 2: timed("caller-list read", [&] { return caller_list_read(); }); break;
                case 3: timed("internal names read", [&] { return names_read(); }); break;
                case 4: timed("call store", [&] { return call_store(); }); break;
                case 5: timed("call delete", [&] { return call_delete(); }); break;
                case 6: timed("phonebook add", [&] { return phonebook_add(); }); break;
                case 7: timed("phonebook update", [&] { return phonebook_update(); }); break;
                case 8: timed("phonebook delete", [&] { return phonebook_delete(); }); break;
                default:
                    timed("device status", [&] { return ifdb_liaDectDevStatusSet(1 + pick(3), pick(2)) == 0; });
                    break;
            }
            // Handsets act a few times a second, not back to back.
            usleep(static_cast<useconds_t>(pick(kThinkMs)) * 1000);
        }
        ifdb_liaDestroy();
    }

    void report(const std::string &path) const {
        std::ofstream out(path);
        for (const auto &[name, l] : ops_) {
            std::vector<double> ms = l.ms;
            std::sort(ms.begin(), ms.end());
            auto at = [&](double q) {
                return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
            };
            out << name << '\t' << ms.size() << '\t' << l.failed << '\t' << l.errors << '\t' << at(0.5) << '\t'
                << at(0.99) << '\t' << (ms.empty() ? 0.0 : ms.back()) << '\n';
        }
        out << "unmarked\t" << unmarked_ << '\n';
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    template <typename F>
    void timed(const char *name, F call) {
        const auto start = Clock::now();
        lookup_failed_ = false;
        const bool ok = call() && !lookup_failed_;
        Latencies &l = ops_[name];
        l.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        l.errors += error_lines();
        if (!ok) {
            ++l.failed;
            std::fprintf(stderr, "soak: %s failed\n", name);
        }
    }

    int handset() { return 1 + pick(3); }

    // The "Error: " lines the library printed since the last look (standard output is a file).
    long error_lines() {
        std::fflush(stdout);
        std::string line;
        long n = 0;
        out_.clear();
        while (std::getline(out_, line))
            if (line.rfind("Error: ", 0) == 0) ++n;
        out_.clear();
        return n;
    }

    bool phonebook_read() {
        const int h = handset();
        std::uint8_t count = 0;
        if (pick(4) == 0 && ifdb_liaPBookOpen(h, &count) != 1) return false;
        ListAccessParam p{};
        p.u8_StartIndex = static_cast<std::uint8_t>(1 + pick(8));
        p.u8_EndIndex = static_cast<std::uint8_t>(p.u8_StartIndex + 6);
        p.pu8_Data = buffer_.data();
        return ifdb_liaPBookEntryGet(h, &p) == 1;
    }

    // A read reports no failure of its own: a failed query leaves its count short of the list.
    // The calls it delivered are marked as read: those that stay new are counted.
    bool caller_list_read() {
        int count = -1;
        ifdb_liaMissedCallslistReadByIndex(1, 1, 5, buffer_.data(), 0, &count);
        const std::string unmarked = text_of(
            "SELECT count(*) FROM (SELECT VALIDITY FROM tbl_clist WHERE TYPE=1 ORDER BY TDATE DESC LIMIT 5) WHERE "
            "VALIDITY<>1");
        unmarked_ += std::atol(unmarked.c_str());
        return count == calls_;
    }

    bool names_read() {
        int count = -1;
        ifdb_liaInternalNameslistReadByIndex(1, 1, 6, buffer_.data(), 0, &count, 1);
        return count >= 3;  // the management side's resets keep three devices
    }

    bool call_store() {
        const std::string number = "d" + std::to_string(++serial_);
        st_liaCallerListEntry e{};
        e.u8_Validity = '0';
        e.u32_Type = CLIST_TYPE_MISSED;
        std::strcpy(e.sz_Device, "HS1");
        e.psz_CallerId = number.c_str();
        e.u32_Date = static_cast<std::uint32_t>(1700000000 + serial_);  // distinct, so newest first is defined
        if (ifdb_liaAddCallerListEntry(&e) != 1) return false;
        ++calls_;
        log_.line("call " + number);
        return true;
    }

    // The newest missed call goes; the renumbering keeps the rest.
    bool call_delete() {
        if (calls_ == 0) return true;
        const std::string newest = text_of("SELECT CALLERID FROM tbl_clist WHERE TYPE=1 ORDER BY TDATE DESC LIMIT 1");
        if (ifdb_liaDeleteCallerListEntry(1, CLIST_TYPE_MISSED) != 1) return false;
        --calls_;
        log_.line("uncall " + newest);
        return true;
    }

    bool phonebook_add() {
        const int h = handset();
        const std::string name = "D" + std::to_string(++serial_);
        std::string request;
        request += static_cast<char>(23);
        request += name;
        request += '\0';
        request += '\0';
        ListAccessParam p{};
        p.pu8_Data = reinterpret_cast<std::uint8_t *>(request.data());
        ifdb_liaPBookEntryAdd(h, &p);
        if (p.u8_Result != 1) return false;
        log_.line("add " + name);
        return true;
    }

    // Reads the handset's first window, as a handset does before it edits, and picks one of the
    // positions it showed: 0 when the handset has no entries, -1 when a call failed.
    int shown_position(int h) {
        std::uint8_t count = 0;
        if (ifdb_liaPBookEntryNumGet(h, &count) != 1) return -1;
        if (count == 0) return 0;
        ListAccessParam read{};
        read.u8_StartIndex = 1;
        read.u8_EndIndex = 7;
        read.pu8_Data = buffer_.data();
        if (ifdb_liaPBookEntryGet(h, &read) != 1) return -1;
        return 1 + pick(std::min<int>(count, 7));
    }

    // An office number for the entry at a position the handset was shown (the management side
    // edits first names only); logged for the DECT side's own entries, whose only writer it is.
    bool phonebook_update() {
        const int h = handset();
        const int position = shown_position(h);
        if (position <= 0) return position == 0;
        const std::string office = "u" + std::to_string(++serial_);
        std::string request;
        request += static_cast<char>(20);
        request += office;
        request += '\0';
        request += '\0';
        ListAccessParam p{};
        p.u8_Position = static_cast<std::uint8_t>(position);
        p.pu8_Data = reinterpret_cast<std::uint8_t *>(request.data());
        const int id = _ifdb_EntryIdGet(h, p.u8_Position);
        // The management side may have deleted its entry since the read: the update then refuses.
        const bool management =
            text_of("SELECT LNAME FROM tbl_pbook WHERE ID=" + std::to_string(id)).rfind('D', 0) != 0;
        const int result = ifdb_liaPBookEntryUpdate(h, &p);
        if (result != 1) return management;
        const std::string lname = text_of("SELECT LNAME FROM tbl_pbook WHERE ID=" + std::to_string(id));
        if (lname.rfind('D', 0) == 0) log_.line("office " + lname + " " + office);
        return true;
    }

    bool phonebook_delete() {
        const int h = handset();
        const int position = shown_position(h);
        if (position <= 0) return position == 0;
        const int id = _ifdb_EntryIdGet(h, position);
        const std::string lname = text_of("SELECT LNAME FROM tbl_pbook WHERE ID=" + std::to_string(id));
        if (ifdb_liaPBookEntryDelete(h, position) != 1) return lname.rfind('D', 0) != 0;  // see the update
        // An entry of either side that left the table (not only the handset's digit).
        if (!lname.empty() && text_of("SELECT count(*) FROM tbl_pbook WHERE ID=" + std::to_string(id)) == "0")
            log_.line("delete " + lname);
        return true;
    }

    // A lookup of the host's own on the library's connection (the header allows it); a lookup
    // that fails fails the operation it serves.
    std::string text_of(const std::string &sql) {
        sqlite3_stmt *stmt = nullptr;
        std::string value;
        int rc = sqlite3_prepare_v2(pdb_mgnt, sql.c_str(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
            value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            lookup_failed_ = true;
        sqlite3_finalize(stmt);
        return value;
    }

    Log log_;
    std::ifstream out_;
    Clock::time_point end_;
    std::mt19937 rng_;
    std::map<std::string, Latencies> ops_;
    long unmarked_ = 0;
    std::array<std::uint8_t, 8192> buffer_{};
    long serial_ = 0;
    int calls_ = 0;
    bool lookup_failed_ = false;
};

// ---- the management side ---------------------------------------------------------------------

class Management {
public:
    Management(const std::string &db, const std::string &dir, Clock::time_point end, unsigned seed)
        : log_(dir + "/management.log"), end_(end), rng_(seed) {
        if (sqlite3_open(db.c_str(), &db_) != SQLITE_OK) die("the management side cannot open the database");
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Management() { sqlite3_close(db_); }

    long run() {
        long transactions = 0;
        while (Clock::now() < end_) {
            std::vector<std::string> acknowledged;
            if (!step("BEGIN IMMEDIATE")) continue;
            const int n = 1 + pick(3);
            bool ok = true;
            for (int i = 0; i < n && ok; ++i) ok = edit(acknowledged);
            // Mostly short transactions; one in eight holds the lock for up to a second.
            const int hold = pick(8) == 0 ? pick(kMaxHoldMs) : pick(30);
            usleep(static_cast<useconds_t>(hold) * 1000);
            if (ok && step("COMMIT")) {
                for (const std::string &line : acknowledged) log_.line(line);
                ++transactions;
            } else {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            // A pause longer than the library's longest sleep between two tries for the lock.
            usleep(static_cast<useconds_t>(100 + pick(100)) * 1000);
        }
        return transactions;
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    bool step(const std::string &sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::string text_of(const std::string &sql) {
        sqlite3_stmt *stmt = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
            sqlite3_column_text(stmt, 0) != nullptr)
            value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return value;
    }

    // One edit inside the open transaction; the log lines it would earn at the commit.
    bool edit(std::vector<std::string> &acknowledged) {
        const std::string serial = std::to_string(++serial_);
        switch (pick(5)) {
            case 0: {  // an entry for some of the handsets
                const std::string name = "M" + serial;
                static const char *const kRights[] = {"1", "12", "23", "123", "3"};
                if (!step("INSERT INTO tbl_pbook (LNAME, FNAME, ACCRIGHTS) VALUES ('" + name + "', '', '" +
                          kRights[pick(5)] + "')"))
                    return false;
                acknowledged.push_back("add " + name);
                return true;
            }
            case 1: {  // a first name for one of its entries
                const std::string name =
                    text_of("SELECT LNAME FROM tbl_pbook WHERE LNAME GLOB 'M*' ORDER BY random() LIMIT 1");
                if (name.empty()) return true;
                if (!step("UPDATE tbl_pbook SET FNAME='m" + serial + "' WHERE LNAME='" + name + "'")) return false;
                acknowledged.push_back("first " + name + " m" + serial);
                return true;
            }
            case 2: {  // one of its entries goes
                const std::string name =
                    text_of("SELECT LNAME FROM tbl_pbook WHERE LNAME GLOB 'M*' ORDER BY random() LIMIT 1");
                if (name.empty()) return true;
                if (!step("DELETE FROM tbl_pbook WHERE LNAME='" + name + "'")) return false;
                acknowledged.push_back("delete " + name);
                return true;
            }
            case 3: {  // a device's name
                const int id = 1 + pick(3);
                if (!step("UPDATE tbl_dectdev SET NAME='n" + serial + "' WHERE ID=" + std::to_string(id))) return false;
                acknowledged.push_back("device " + std::to_string(id) + " n" + serial);
                return true;
            }
            default:  // the device list reset to its defaults
                if (!step("DELETE FROM tbl_dectdev;" + devices())) return false;
                for (int id = 1; id <= 3; ++id)
                    acknowledged.push_back("device " + std::to_string(id) + " HS" + std::to_string(id));
                return true;
        }
    }

public:
    static std::string devices() {
        std::string sql;
        for (int id = 1; id <= 3; ++id)
            sql += "INSERT INTO tbl_dectdev VALUES(" + std::to_string(id) + ",'" + std::to_string(id) + "','00112233" +
                   std::to_string(40 + id) + "',1,'HS" + std::to_string(id) + "',1,1);";
        return sql;
    }

private:
    sqlite3 *db_ = nullptr;
    Log log_;
    Clock::time_point end_;
    std::mt19937 rng_;
    long serial_ = 0;
};

// ---- the check afterwards --------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> column(sqlite3 *db, const std::string &sql) {
    std::set<std::string> out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) die(sql);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            if (c) row += ' ';
            row += t ? t : "";
        }
        out.insert(row);
    }
    sqlite3_finalize(stmt);
    return out;
}

// Replays both logs and compares what they acknowledged with the file; the writes checked, or -1
// with the differences printed.
long check(const std::string &db_path, const std::string &dir) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) die("cannot reopen the database");
    long problems = 0;
    if (column(db, "PRAGMA integrity_check") != std::set<std::string>{"ok"}) {
        std::fprintf(stderr, "soak: integrity_check is not ok\n");
        ++problems;
    }
    // Every name and number is written once: what was added and not deleted must be there,
    // whichever side deleted it. Each text column has one writer, whose last value must stand.
    std::set<std::string> added, deleted, stored, unstored;
    std::map<std::string, std::string> texts, device_names;
    long writes = 0;
    for (const char *side : {"dect.log", "management.log"}) {
        for (const std::string &line : lines_of(dir + "/" + side)) {
            ++writes;
            std::istringstream in(line);
            std::string kind, a, b;
            in >> kind >> a >> b;
            if (kind == "add") added.insert(a);
            if (kind == "delete") deleted.insert(a);
            if (kind == "first" || kind == "office") texts[a] = kind + " " + b;
            if (kind == "call") stored.insert(a);
            if (kind == "uncall") unstored.insert(a);
            if (kind == "device") device_names[a] = b;
        }
    }
    std::set<std::string> entries, calls;
    for (const std::string &a : added)
        if (deleted.count(a) == 0) entries.insert(a);
    for (const std::string &c : stored)
        if (unstored.count(c) == 0) calls.insert(c);
    auto expect = [&](const char *what, const std::set<std::string> &want, const std::set<std::string> &have) {
        for (const std::string &w : want)
            if (have.count(w) == 0)
                std::fprintf(stderr, "soak: acknowledged %s missing: %s\n", what, w.c_str()), ++problems;
        for (const std::string &h : have)
            if (want.count(h) == 0)
                std::fprintf(stderr, "soak: %s present though deleted: %s\n", what, h.c_str()), ++problems;
    };
    expect("entry", entries, column(db, "SELECT LNAME FROM tbl_pbook WHERE LNAME GLOB '[DM]*'"));
    expect("call", calls, column(db, "SELECT CALLERID FROM tbl_clist WHERE CALLERID GLOB 'd*'"));
    std::set<std::string> want_texts, names;
    for (const auto &[entry, text] : texts)
        if (entries.count(entry) != 0) want_texts.insert(entry + " " + text);
    for (const auto &[id, name] : device_names) names.insert(id + " " + name);
    std::set<std::string> have_texts =
        column(db, "SELECT LNAME, 'first', FNAME FROM tbl_pbook WHERE LNAME GLOB 'M*' AND FNAME <> ''");
    have_texts.merge(
        column(db, "SELECT LNAME, 'office', OFFICE FROM tbl_pbook WHERE LNAME GLOB 'D*' AND OFFICE <> ''"));
    expect("edit", want_texts, have_texts);
    const std::set<std::string> have_names = column(db, "SELECT ID, NAME FROM tbl_dectdev");
    for (const std::string &n : names)
        if (have_names.count(n) == 0)
            std::fprintf(stderr, "soak: acknowledged device name missing: %s\n", n.c_str()), ++problems;
    // The renumbering keeps the calls 1..N.
    if (column(db, "SELECT count(*) = ifnull(max(ID), 0) FROM tbl_clist") != std::set<std::string>{"1"})
        std::fprintf(stderr, "soak: the calls are not numbered 1..N\n"), ++problems;
    sqlite3_close(db);
    return problems == 0 ? writes : -1;
}

Options parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--seconds")
            o.seconds = std::stod(value());
        else if (a == "--journal")
            o.journal = value();
        else if (a == "--liactl")
            o.liactl = value();
        else if (a == "--dir")
            o.dir = value();
        else
            die("usage: dectlia_soak [--seconds N] [--journal delete|wal] [--liactl PATH] [--dir DIR]");
    }
    if (o.seconds <= 0 || o.seconds > 24 * 3600) die("--seconds: from more than 0 up to a day");
    if (o.journal != "delete" && o.journal != "wal") die("--journal: delete or wal");
    return o;
}

// Runs `liactl show` once on a list; true when it exited with 0.
bool liactl_show(const std::string &liactl, const std::string &db, const char *list) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(liactl.c_str(), liactl.c_str(), "show", db.c_str(), list, "--handset", "2", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    const Options o = parse(argc, argv);
    std::string dir = o.dir;
    bool own_dir = false;
    if (dir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dectlia-soak-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) die("cannot make a temporary folder");
        dir = pattern;
        own_dir = true;
    }
    const std::string db_path = dir + "/mgnt.db";
    if (const std::string why = dectlia::test::make_database(
            db_path,
            Management::devices() + "INSERT INTO tbl_pbook (LNAME, FNAME, ACCRIGHTS) VALUES ('Adler', 'Jan', '123');");
        !why.empty())
        die(why);
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) die("cannot open " + db_path);
        exec_or_die(db, "PRAGMA journal_mode = " + o.journal);
        sqlite3_close(db);
    }

    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    using dectlia::test::ForkedSide;
    ForkedSide dect([&](ForkedSide::Child &) {
        // The library's lines go to a file: an "Error: " line among them is a failed statement.
        const int out = open((dir + "/dect.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        const int err = open((dir + "/dect.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        Dect side(db_path, dir, end, 1);
        side.run();
        side.report(dir + "/dect.stats");
        std::fflush(stdout);
        return 0;
    });
    ForkedSide management([&](ForkedSide::Child &) {
        Management side(db_path, dir, end, 2);
        const long transactions = side.run();
        std::ofstream(dir + "/management.stats") << transactions << '\n';
        return 0;
    });

    long shows = 0, shows_failed = 0;
    // Lists whose show writes nothing (a caller list's show restores the marks it made).
    static const char *const kLists[] = {"phonebook", "names"};
    while (!o.liactl.empty() && Clock::now() < end) {
        if (!liactl_show(o.liactl, db_path, kLists[shows % 2])) ++shows_failed;
        ++shows;
        usleep(200 * 1000);
    }
    int failed_children = 0;
    for (ForkedSide *side : {&dect, &management})
        if (side->finish() != 0) ++failed_children;

    long operations = 0, failures = 0, error_lines = 0, unmarked = 0;
    std::printf("soak figures (%s journal, %.0f s):\n", o.journal.c_str(), o.seconds);
    std::printf("  %-22s %8s %7s %7s %9s %9s %9s\n", "library operation", "runs", "failed", "errors", "p50 ms",
                "p99 ms", "max ms");
    for (const std::string &line : lines_of(dir + "/dect.stats")) {
        std::istringstream in(line);
        std::string name;
        std::getline(in, name, '\t');
        if (name == "unmarked") {
            in >> unmarked;
            continue;
        }
        long n = 0, failed = 0, errors = 0;
        double p50 = 0, p99 = 0, max = 0;
        in >> n >> failed >> errors >> p50 >> p99 >> max;
        operations += n;
        failures += failed;
        error_lines += errors;
        std::printf("  %-22s %8ld %7ld %7ld %9.2f %9.2f %9.2f\n", name.c_str(), n, failed, errors, p50, p99, max);
    }
    const auto transactions = lines_of(dir + "/management.stats");
    const long writes = check(db_path, dir);
    std::printf("  library operations %ld, failed %ld, \"Error: \" lines %ld, delivered calls left unmarked %ld; "
                "management transactions %s; liactl show runs %ld, failed %ld; acknowledged writes checked %ld\n",
                operations, failures, error_lines, unmarked, transactions.empty() ? "?" : transactions[0].c_str(),
                shows, shows_failed, writes);
    const bool ok = failed_children == 0 && failures == 0 && error_lines == 0 && unmarked == 0 && shows_failed == 0 &&
                    writes >= 0 && operations > 0;
    if (!ok) std::printf("soak: FAILED (files kept in %s)\n", dir.c_str());
    if (ok && own_dir) std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
