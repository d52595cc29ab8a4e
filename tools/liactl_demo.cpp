// liactl_demo.cpp - liactl selftest (the library's phonebook script on a copy of a database)
// and liactl demo (a believable installation in a local folder, shown list by list as
// handset 1 sees it). Everything is written through the library's own functions.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "dectlia.h"
#include "fields.hpp"
#include "input.hpp"
#include "liactl.hpp"

namespace liactl {

namespace {

void copy_file(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) throw Failure("cannot copy " + from + " to " + to);
    out << in.rdbuf();
    out.flush();
    if (!out) throw Failure("cannot copy " + from + " to " + to);
}

// A temporary folder, removed with the files put into it at the end of the scope.
class ScratchDir {
public:
    ScratchDir() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/liactl-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw Failure("cannot create a temporary folder in " + pattern);
        path_ = pattern;
    }
    ~ScratchDir() {
        for (const std::string &file : files_) std::remove(file.c_str());
        rmdir(path_.c_str());
    }
    std::string file(const std::string &name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace

namespace {

// One verdict line of the self-test: "++++ label (line): value ++++" or "---- ... ----".
struct Verdict {
    bool passed = false;
    std::string label;
    long value = 0;
    std::string line;
};

std::optional<Verdict> verdict_of(const std::string &line) {
    if (line.rfind("++++ ", 0) != 0 && line.rfind("---- ", 0) != 0) return std::nullopt;
    Verdict v;
    v.passed = line[0] == '+';
    v.line = line;
    const std::size_t open = line.find(" (", 5);
    const std::size_t colon = line.rfind(": ");
    if (open != std::string::npos) v.label = line.substr(5, open - 5);
    if (colon != std::string::npos) v.value = std::atol(line.c_str() + colon + 2);
    return v;
}

// The samples the script adds, in order: 0 and 1 (steps 5, 6), 2 (step 11), then all eight.
constexpr int kAddedSamples[] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 6, 7};

// Why a failed check fails on any database, or "" when its failure is a real one. The script's
// packing check expects 10 bytes after every sample's last name, which holds only for a last
// name of 6 bytes; and it counts handset 2 after adding an entry through handset 1, which only
// handset 1 sees.
std::string by_design(const Verdict &v, int pack_check, int add_check) {
    if (v.label == "_ifdb_liaDataPack" && pack_check % 2 == 1) {
        const int add = pack_check / 2;
        if (add >= static_cast<int>(std::size(kAddedSamples))) return "";
        const int sample = kAddedSamples[add];
        const std::size_t last = std::strlen(st_PBEntryTestData[sample].sz_LastName);
        if (last != 6 && v.value == static_cast<long>(4 + last))
            return "expects a last name of 6 bytes; sample " + std::to_string(sample) + "'s has " + std::to_string(last);
    }
    if (v.label == "ifdb_liaPBookEntryAdd" && add_check == 2 && v.value == 0)
        return "counts handset 2 after an add through handset 1, which only handset 1 sees";
    return "";
}

int largest_entry_id() {
    long long id = 0;
    LibraryOutput quiet;
    _ifdb_liaSQLCommandExec(
        "SELECT coalesce(max(ID), 0) FROM tbl_pbook",
        [](void *arg, int n, char **values, char **) {
            *static_cast<long long *>(arg) = n > 0 && values[0] ? std::atoll(values[0]) : 0;
            return 0;
        },
        &id);
    return static_cast<int>(id);
}

}  // namespace

int selftest(const std::string &file, bool in_place) {
    std::optional<ScratchDir> scratch;
    std::string target = file;
    if (!in_place) {
        Database check(file);  // the original must be a management database
        scratch.emplace();
        target = scratch->file("mgnt.db");
        copy_file(file, target);
        // An unfinished transaction travels with its journal, as SQLite needs it.
        if (exists(file + "-journal")) copy_file(file + "-journal", scratch->file("mgnt.db-journal"));
    }
    std::string printed;
    {
        Database db(target, kAllTables, true);
        const int before = largest_entry_id();
        check_connection();
        {
            LibraryOutput quiet;
            lia_TestDBStart();
            printed = quiet.stop();
        }
        check_connection();
        if (in_place) {
            // The samples are the entries with ids above those of before; they go again.
            const std::string remove = "DELETE FROM tbl_pbook WHERE ID > " + std::to_string(before);
            LibraryOutput quiet;
            const int ok = _ifdb_liaSQLCommandExec(remove.c_str(), nullptr, nullptr);
            const std::string why = quiet.stop();
            if (!ok) fail_on_connection_error("the self-test's samples could not be removed", why);
        }
    }
    if (printed.find("++++ ") == std::string::npos && printed.find("---- ") == std::string::npos)
        throw Failure("the self-test printed no verdict; it runs once per process and on a database with a phonebook");
    int passed = 0, designed = 0, failed = 0, pack_check = 0, add_check = 0;
    std::vector<std::string> reasons;
    for (std::size_t start = 0; start < printed.size();) {
        std::size_t end = printed.find('\n', start);
        if (end == std::string::npos) end = printed.size();
        const auto v = verdict_of(printed.substr(start, end - start));
        start = end + 1;
        if (!v) continue;
        const std::string why = v->passed ? "" : by_design(*v, pack_check, add_check);
        if (v->label == "_ifdb_liaDataPack") ++pack_check;
        if (v->label == "ifdb_liaPBookEntryAdd") ++add_check;
        if (v->passed) {
            ++passed;
            say(v->line);
        } else if (!why.empty()) {
            ++designed;
            say(v->line + "  (fails by design: " + why + ")");
        } else {
            ++failed;
            say(v->line + "  (FAILED)");
        }
    }
    say("liactl: self-test " + std::string(in_place ? "on " + file + " (samples removed)" : "on a copy of " + file) +
        ": " + std::to_string(passed + designed + failed) + " checks, " + std::to_string(passed) + " passed, " +
        std::to_string(designed) + " failed by design, " + std::to_string(failed) + " failed");
    return failed == 0 ? 0 : 1;
}

// ---- the demo ---------------------------------------------------------------------------------

namespace {

constexpr const char *kMarker = ".liactl-demo";

// Statements of the demo's own installation data, written as the management side would: a few
// devices beyond the default installation, and SIP links for two app slots.
constexpr const char *kInstallation[] = {
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f40\",\"DOOR\",\"Hoftor\",\"d5\",\"yes\",\"yes\",\"yes\")",
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f41\",\"PHONE\",\"Werkstatt\",\"d6\",\"yes\",\"no\",\"no\")",
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f42\",\"SWITCH\",\"Garagentor\",\"**303\",\"yes\",\"yes\",\"no\")",
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f43\",\"LIGHT\",\"Gartenbeleuchtung hinten\",\"**304\",\"yes\",\"yes\","
    "\"no\")",
    "UPDATE tbl_appdev SET SIP_LINK='sip:app_1@base.local' WHERE LNAME='app_1'",
    "UPDATE tbl_appdev SET SIP_LINK='sip:app_2@base.local' WHERE LNAME='app_2'",
};

struct DemoDevice {
    int id;
    const char *ipei;
    const char *name;
};
constexpr DemoDevice kDevices[] = {
    {1, "0123456789", "Wohnzimmer"},
    {2, "01234567AB", "Küche"},
    {3, "0123456CDE", "Büro im Obergeschoss"},
};

struct DemoEntry {
    const char *last, *first, *home, *office, *mobile;
    const char *share;  // handsets beside handset 1 that see it
};
constexpr DemoEntry kEntries[] = {
    {"Müller", "Hans", "0301234567", "", "01711234567", "23"},
    {"Özdemir", "Aylin", "", "0309876543", "", "2"},
    {"Bundesanstalt für Immobilienaufgaben", "", "", "0228370870", "", "3"},
    {"de Vries", "Jan", "", "", "0162555777", ""},
    {"Weiß", "Grete", "0307654321", "", "", "23"},
    {"Ärztehaus am Park", "Praxis", "", "0305550100", "", "2"},
    {"Adler", "Max", "0401112233", "", "", ""},
    {"Albrecht", "Eva", "", "", "01525554444", "3"},
    {"Schmidt-Rottluff", "Karl-Heinz Alexander", "0351223344", "", "", ""},
    {"Becker", "Zoë", "", "", "01609998877", "23"},
};

// 15 March 2024, 09:10 UTC: the demo's calls and pictures lie in the hours after it.
constexpr std::uint32_t kBase = 1710493800;

struct DemoCall {
    int type;
    const char *number;
    const char *device;
    std::uint32_t minutes;  // after kBase
    bool read;
};
constexpr DemoCall kCalls[] = {
    {CLIST_TYPE_MISSED, "0301234567", "", 5, false},
    {CLIST_TYPE_MISSED, "01711234567", "", 62, true},
    {CLIST_TYPE_MISSED, "08912345678", "", 130, false},
    {CLIST_TYPE_OUTGOING, "0309876543", "", 20, true},
    {CLIST_TYPE_OUTGOING, "0162555777", "", 300, true},
    {CLIST_TYPE_ACCEPTED, "0307654321", "", 45, true},
    {CLIST_TYPE_ACCEPTED, "0228370870", "", 400, true},
    {CLIST_TYPE_MISSED_DOOR, "f33", "dontcare", 90, false},
    {CLIST_TYPE_MISSED_DOOR, "f40", "Hoftor", 250, false},
    {CLIST_TYPE_MISSED_OTHER, "0305550100", "", 500, false},
};

struct DemoPicture {
    std::uint32_t minutes;
    const char *name;
};
constexpr DemoPicture kPictures[] = {
    {90, "Eingangstür.jpg"},
    {250, "Hoftor.jpg"},
    {251, "Hoftor Kamera Einfahrt Nord.jpg"},
};

constexpr const char *kShown[] = {"all",   "missed", "outgoing", "accepted", "door",     "phonebook", "names",
                                  "inhome", "doors",  "cameras",  "switches", "pictures", "apps"};

bool under_data(const std::string &dir) {
    char resolved[PATH_MAX];
    const std::string probe = realpath(dir.c_str(), resolved) ? std::string(resolved) : dir;
    return probe == "/data" || probe.rfind("/data/", 0) == 0;
}

bool is_empty_dir(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return false;
    bool empty = true;
    while (const dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    closedir(d);
    return empty;
}

// Empties a folder of pictures that an earlier demo wrote.
void clear_pictures(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] != '.') std::remove((dir + "/" + e->d_name).c_str());
    closedir(d);
}

// Prepares the demo folder: a new one, an empty one, or one an earlier demo made.
void prepare(const std::string &dir) {
    if (under_data(dir)) throw Failure(dir + " is the base station's data folder; the demo never writes there");
    const std::string marker = dir + "/" + kMarker;
    if (exists(dir)) {
        if (!exists(marker) && !is_empty_dir(dir))
            throw Failure(dir + " exists and was not made by liactl demo; name another folder");
        std::remove((dir + "/mgnt.db").c_str());
        std::remove((dir + "/mgnt.db-journal").c_str());
        clear_pictures(dir + "/pictures");
    } else if (mkdir(dir.c_str(), 0777) != 0) {
        throw Failure("cannot create " + dir + ": " + std::strerror(errno));
    }
    mkdir((dir + "/pictures").c_str(), 0777);
    std::ofstream(marker) << "made by liactl demo; liactl demo may replace what is in this folder\n";
}

void store(const DemoCall &call) {
    st_liaCallerListEntry entry{};
    std::strncpy(entry.sz_Device, call.device, sizeof entry.sz_Device - 1);
    entry.u8_Validity = call.read ? '1' : '0';
    entry.u32_Type = static_cast<std::uint32_t>(call.type);
    entry.psz_CallerId = call.number;
    entry.u32_Date = kBase + call.minutes * 60;
    if (ifdb_liaAddCallerListEntry(&entry) != 1) throw Failure(std::string("the demo call from ") + call.number + " was not stored");
}

// Packs the entry as handset 1 sends it (Latin-9), adds it, and shares it with its handsets.
void add_entry(const DemoEntry &e) {
    Request request;
    const std::pair<std::uint8_t, const char *> fields[] = {
        {kLastName, e.last}, {kFirstName, e.first}, {kHome, e.home}, {kOffice, e.office}, {kMobile, e.mobile}};
    for (const auto &[id, text] : fields)
        if (*text) request.field(id, to_handset(text).latin9);
    ListAccessParam param{};
    param.pu8_Data = request.data();
    ifdb_liaPBookEntryAdd(1, &param);
    if (param.u8_Result != 1) throw Failure(std::string("the demo entry ") + e.last + " was not added");
    if (*e.share == '\0') return;
    Request share;
    share.field(kShareWith, e.share);
    ListAccessParam update{};
    update.u8_Position = param.u8_Position;
    update.pu8_Data = share.data();
    if (ifdb_liaPBookEntryUpdate(1, &update) != 1)
        throw Failure(std::string("the demo entry ") + e.last + " was not shared");
}

void write_pictures(const std::string &dir) {
    for (const DemoPicture &picture : kPictures) {
        const std::string name = dir + "/" + std::to_string(kBase + picture.minutes * 60) + "-" + picture.name;
        // The list shows file names only; the content is a stand-in for a camera's JPEG.
        std::ofstream(name, std::ios::binary) << "\xFF\xD8\xFF\xD9";
    }
}

void fill(const std::string &db_path, const std::string &pictures) {
    write_defaults(db_path);
    Database db(db_path);
    LibraryOutput quiet;
    for (const char *statement : kInstallation)
        if (!_ifdb_liaSQLCommandExec(statement, nullptr, nullptr)) throw Failure("the demo installation was not written");
    for (const DemoDevice &device : kDevices) {
        ifdb_liaAddDectDevEntry(device.id, device.ipei, 2, 7);
        ifdb_liaUpdateDectDevEntry(device.id, 32, to_handset(device.name).latin9.c_str());
    }
    for (const DemoEntry &entry : kEntries) add_entry(entry);
    for (const DemoCall &call : kCalls) store(call);
    write_pictures(pictures);
}

}  // namespace

int demo(const std::string &dir, const std::string &color) {
    prepare(dir);
    const std::string db_path = dir + "/mgnt.db";
    const std::string pictures = dir + "/pictures";
    setenv("DECTLIA_PIC_STORAGE", pictures.c_str(), 1);
    create_database(db_path);
    fill(db_path, pictures);
    say("liactl: demo installation in " + db_path + ", pictures in " + pictures);

    Database db(db_path);
    for (const char *list : kShown) {
        say("");
        ShowOptions o;
        o.file = db_path;
        o.list = list;
        o.color = color;
        show_list(o);
    }
    say("");
    say("Try: " + g_program + " show " + db_path + " phonebook --handset 2 --screen");
    return 0;
}

}  // namespace liactl
