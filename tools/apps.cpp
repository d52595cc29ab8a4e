// apps.cpp - liactl show apps: the app slots with their login names and SIP links, and the
// login name the library finds by each SIP link. Secrets of the app devices are never read.
#include <cstdlib>

#include "database.hpp"
#include "lists.hpp"
#include "report.hpp"
#include "show.hpp"

namespace liactl {

namespace {

struct AppSlot {
    int id = 0;
    std::string sip_link;
};

int collect_slot(void *arg, int n, char **values, char **) {
    AppSlot slot;
    slot.id = n > 0 && values[0] ? std::atoi(values[0]) : 0;
    slot.sip_link = n > 1 && values[1] ? values[1] : "";
    static_cast<std::vector<AppSlot> *>(arg)->push_back(slot);
    return 0;
}

// Texts of the app slots are written by the management side in UTF-8; shown as they are.
std::string printable(const std::string &utf8) {
    std::string text;
    for (char c : utf8) text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return text;
}

struct AppRow {
    int id;
    std::string login, sip, found;
};

// The statement below names these columns of the app slots' description.
static_assert(schema::kAppdev.names("id") && schema::kAppdev.names("SIP_LINK"));

std::vector<AppRow> read_apps(const Database &db) {
    std::vector<AppSlot> slots;
    // Only the key and the SIP link are selected: passwords, nonces and session keys stay put.
    const std::string select = std::string("SELECT id, SIP_LINK FROM ") + schema::kAppdev.name + " ORDER BY id";
    db.exec(select.c_str(), collect_slot, &slots, "the app devices cannot be read");
    std::vector<AppRow> rows;
    LibraryOutput output = db.quiet();
    for (const AppSlot &slot : slots) {
        char login[IFDB_APPDEV_VALUE_SIZE] = "";
        ifdb_liaAppdevNameGet(slot.id, login);
        char found[IFDB_APPDEV_LOOKUP_SIZE] = "";
        if (!slot.sip_link.empty()) ifdb_liaGetLnameForApp(slot.sip_link.c_str(), found);
        rows.push_back({slot.id, login, slot.sip_link, found});
    }
    db.check();
    return rows;
}

void print_json(const std::vector<AppRow> &rows) {
    Json entries = Json::array();
    for (const AppRow &row : rows)
        entries.push_back({{"id", row.id},
                           {"login_name", row.login},
                           {"sip_link", row.sip.empty() ? Json(nullptr) : Json(row.sip)},
                           {"found_by_sip_link", row.found.empty() ? Json(nullptr) : Json(row.found)}});
    const Json doc = {{"list", "apps"}, {"title", "App devices"}, {"count", rows.size()}, {"entries", entries}};
    say(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

void print_rows(const std::vector<AppRow> &rows, const Style &style) {
    if (rows.empty()) {
        say("App devices: none");
        return;
    }
    say("App devices: " + std::to_string(rows.size()));
    Table table;
    table.columns = {{"ID", true}, {"Login name", false, 8}, {"SIP link", false, 8}, {"Found by SIP link", false, 8}};
    for (const AppRow &row : rows)
        table.rows.push_back({std::to_string(row.id), printable(row.login), printable(row.sip),
                              row.sip.empty() ? "" : (row.found.empty() ? "-" : printable(row.found))});
    print_table(table, style);
}

}  // namespace

int show_apps(const Database &db, const ShowOptions &o, const Style &style) {
    if (o.screen) throw Failure("the app devices are no handset list; show them as a table or with --json", 2);
    const std::vector<AppRow> rows = read_apps(db);
    if (o.json)
        print_json(rows);
    else
        print_rows(rows, style);
    return 0;
}

}  // namespace liactl
