// demo.cpp - liactl demo: a believable installation in a local folder, written through the
// library's own functions, then shown list by list as handset 1 sees it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "command.hpp"
#include "database.hpp"
#include "entry.hpp"
#include "files.hpp"
#include "init.hpp"
#include "input.hpp"
#include "report.hpp"
#include "show.hpp"

namespace liactl {

namespace {

constexpr const char *kMarker = ".liactl-demo";

// Statements of the demo's own installation data, written as the management side would: a few
// devices beyond the default installation, and SIP links for two app slots.
constexpr const char *kInstallation[] = {
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f40\",\"DOOR\",\"Hoftor\",\"d5\",\"yes\",\"yes\",\"yes\")",
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f41\",\"PHONE\",\"Werkstatt\",\"d6\",\"yes\",\"no\",\"no\")",
    "INSERT INTO tbl_inhomedev VALUES(NULL,\"f42\",\"SWITCH\",\"Garagentor\",\"**303\",\"yes\",\"yes\",\"no\")",
    ("INSERT INTO tbl_inhomedev VALUES(NULL,\"f43\",\"LIGHT\",\"Gartenbeleuchtung hinten\",\"**304\",\"yes\",\"yes\","
     "\"no\")"),
    "UPDATE tbl_appdev SET SIP_LINK='sip:app_1@base.local' WHERE LNAME='app_1'",
    "UPDATE tbl_appdev SET SIP_LINK='sip:app_2@base.local' WHERE LNAME='app_2'",
};

// The inserts give every column of the in-home devices by position, the updates name two
// columns of the app slots.
static_assert(schema::kInhomedev.columns.size() == 8);
static_assert(schema::kAppdev.names("SIP_LINK") && schema::kAppdev.names("LNAME"));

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
    const char *texts[kEntryTextCount];  // by kEntryTexts: last, first, home, office, mobile
    const char *share;                   // handsets beside handset 1 that see it
};
constexpr DemoEntry kEntries[] = {
    {{"Müller", "Hans", "0301234567", "", "01711234567"}, "23"},
    {{"Özdemir", "Aylin", "", "0309876543", ""}, "2"},
    {{"Bundesanstalt für Immobilienaufgaben", "", "", "0228370870", ""}, "3"},
    {{"de Vries", "Jan", "", "", "0162555777"}, ""},
    {{"Weiß", "Grete", "0307654321", "", ""}, "23"},
    {{"Ärztehaus am Park", "Praxis", "", "0305550100", ""}, "2"},
    {{"Adler", "Max", "0401112233", "", ""}, ""},
    {{"Albrecht", "Eva", "", "", "01525554444"}, "3"},
    {{"Schmidt-Rottluff", "Karl-Heinz Alexander", "0351223344", "", ""}, ""},
    {{"Becker", "Zoë", "", "", "01609998877"}, "23"},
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
    {CLIST_TYPE_MISSED, "0301234567", "", 5, false},       {CLIST_TYPE_MISSED, "01711234567", "", 62, true},
    {CLIST_TYPE_MISSED, "08912345678", "", 130, false},    {CLIST_TYPE_OUTGOING, "0309876543", "", 20, true},
    {CLIST_TYPE_OUTGOING, "0162555777", "", 300, true},    {CLIST_TYPE_ACCEPTED, "0307654321", "", 45, true},
    {CLIST_TYPE_ACCEPTED, "0228370870", "", 400, true},    {CLIST_TYPE_MISSED_DOOR, "f33", "dontcare", 90, false},
    {CLIST_TYPE_MISSED_DOOR, "f40", "Hoftor", 250, false}, {CLIST_TYPE_MISSED_OTHER, "0305550100", "", 500, false},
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

constexpr const char *kShown[] = {"all",    "missed", "outgoing", "accepted", "door",     "phonebook", "names",
                                  "inhome", "doors",  "cameras",  "switches", "pictures", "apps"};

// ---- the folder -------------------------------------------------------------------------------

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

// ---- the installation -------------------------------------------------------------------------

void store(const DemoCall &call) {
    st_liaCallerListEntry entry{};
    std::strncpy(entry.sz_Device, call.device, sizeof entry.sz_Device - 1);
    entry.u8_Validity = call.read ? '1' : '0';
    entry.u32_Type = static_cast<std::uint32_t>(call.type);
    entry.psz_CallerId = call.number;
    entry.u32_Date = kBase + call.minutes * 60;
    if (ifdb_liaAddCallerListEntry(&entry) != 1)
        throw Failure(std::string("the demo call from ") + call.number + " was not stored");
}

// Packs the entry as handset 1 sends it (Latin-9), adds it, and shares it with its handsets.
void add_entry(const DemoEntry &e) {
    Request request;
    for (std::size_t i = 0; i < kEntryTextCount; ++i)
        if (*e.texts[i]) request.field(kEntryTexts[i].id, to_handset(e.texts[i]).latin9);
    ListAccessParam param{};
    param.pu8_Data = request.data();
    ifdb_liaPBookEntryAdd(1, &param);
    const char *last = e.texts[0];
    if (param.u8_Result != 1) throw Failure(std::string("the demo entry ") + last + " was not added");
    if (*e.share == '\0') return;
    Request share;
    share.field(IFDB_FIELD_SHARE_ONE, e.share);
    ListAccessParam update{};
    update.u8_Position = param.u8_Position;
    update.pu8_Data = share.data();
    if (ifdb_liaPBookEntryUpdate(1, &update) != 1)
        throw Failure(std::string("the demo entry ") + last + " was not shared");
}

void add_device(const DemoDevice &device) {
    ifdb_liaAddDectDevEntry(device.id, device.ipei, 2, 7);
    ifdb_liaUpdateDectDevEntry(device.id, IFDB_FIELD_NAME, to_handset(device.name).latin9.c_str());
}

void write_pictures(const std::string &dir) {
    for (const DemoPicture &picture : kPictures) {
        const std::string name = dir + "/" + std::to_string(kBase + picture.minutes * 60) + "-" + picture.name;
        // The list shows file names only; the content is a stand-in for a camera's JPEG.
        std::ofstream(name, std::ios::binary) << "\xFF\xD8\xFF\xD9";
    }
}

void fill(const std::string &db_path, const std::string &pictures, bool trace) {
    write_defaults(db_path, trace);
    const Database db(db_path, kAllTables, Database::Access::kWrite, trace);
    LibraryOutput output = db.quiet();
    for (const char *statement : kInstallation)
        if (!_ifdb_liaSQLCommandExec(statement, nullptr, nullptr))
            throw Failure("the demo installation was not written");
    for (const DemoDevice &device : kDevices) add_device(device);
    for (const DemoEntry &entry : kEntries) add_entry(entry);
    for (const DemoCall &call : kCalls) store(call);
    write_pictures(pictures);
}

int demo(const std::string &dir, const Globals &g) {
    prepare(dir);
    const std::string db_path = dir + "/mgnt.db";
    const std::string pictures = dir + "/pictures";
    setenv("DECTLIA_PIC_STORAGE", pictures.c_str(), 1);
    create_database(db_path, g.trace);
    fill(db_path, pictures, g.trace);
    say("liactl: demo installation in " + db_path + ", pictures in " + pictures);

    const Database db(db_path, kAllTables, Database::Access::kRead, g.trace);
    const Style style = output_style(g.color);
    for (const char *list : kShown) {
        say("");
        ShowOptions o;
        o.file = db_path;
        o.list = list;
        show_list(db, o, style);
    }
    say("");
    say("Try: " + g.program + " show " + db_path + " phonebook --handset 2 --screen");
    return 0;
}

}  // namespace

void add_demo_command(CLI::App &parent, const Globals &globals, Run &run) {
    auto dir = std::make_shared<std::string>("demo");
    auto *cmd = parent.add_subcommand("demo", "make a demo installation, show it as handset 1");
    cmd->add_option("DIR", *dir, "folder for the database and pictures")->capture_default_str();
    cmd->callback([dir, &globals, &run] { run = [dir, &globals] { return demo(*dir, globals); }; });
}

}  // namespace liactl
