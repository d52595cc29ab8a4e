// device.cpp - liactl device add, rename and remove: DECT devices registered, named and removed
// through the library's own functions.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "command.hpp"
#include "database.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct DeviceOptions {
    std::string file;
    int id = 0;
    std::string ipei;
    int type = 1;
    int model = 0;
    std::optional<std::string> name;
};

// Device IDs are the handset numbers of a byte (the entity record's u8_Id).
constexpr int kLastDeviceId = UINT8_MAX;
// The type and the model are bytes of the entity record (u8_Type, u8_Model).
constexpr int kByteMax = UINT8_MAX;
// The IPEI: ten hex digits, the five bytes of the entity record.
constexpr std::size_t kIpeiBytes = sizeof(st_DectDevEntity::au8_Ipei);

bool device_exists(const Database &db, int id) {
    LibraryOutput output = db.quiet();
    std::uint8_t record[IFDB_INAMES_RECORD_MAX + 1] = {};
    int found = 0;
    ifdb_liaInternalNameslistSearchById(id, 0, record, 0, &found);
    return found > 0;
}

void need_device(const Database &db, int id) {
    if (!device_exists(db, id)) throw Failure("there is no DECT device " + std::to_string(id));
}

// The ID of the device registered with this IPEI, or 0. Devices are read through their entity
// record, which holds the IPEI as bytes.
int device_with_ipei(const Database &db, const std::string &ipei) {
    std::uint8_t wanted[kIpeiBytes];
    for (std::size_t i = 0; i < kIpeiBytes; ++i) wanted[i] = _if_db_atoh(ipei.c_str() + 2 * i);
    LibraryOutput output = db.quiet();
    for (int id = 1; id <= kLastDeviceId; ++id) {
        st_DectDevEntity entity{};
        ifdb_liaDectDevEntityGet(id, reinterpret_cast<std::uint8_t *>(&entity));
        if (entity.u8_Id != IFDB_DECTDEV_ID_NONE && std::memcmp(entity.au8_Ipei, wanted, kIpeiBytes) == 0) return id;
    }
    return 0;
}

bool is_ipei(const std::string &ipei) {
    return ipei.size() == 2 * kIpeiBytes &&
           std::all_of(ipei.begin(), ipei.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void rename_device(const Database &db, int id, const std::string &latin9, const std::string &what) {
    db.call(what, [&] { return ifdb_liaUpdateDectDevEntry(id, IFDB_FIELD_NAME, latin9.c_str()) == 0; });
}

int device_add(const DeviceOptions &o, const Globals &g) {
    if (!is_ipei(o.ipei)) throw Failure("--ipei " + o.ipei + ": give the IPEI as ten hexadecimal digits", 2);
    const std::string name = o.name ? text_argument("--name", *o.name, std::string::npos, false, g.text) : "";
    const Database db(o.file, {&schema::kDectdev}, Database::Access::kWrite, g.trace);
    if (device_exists(db, o.id)) throw Failure("DECT device " + std::to_string(o.id) + " exists already");
    if (const int other = device_with_ipei(db, o.ipei))
        throw Failure("--ipei " + o.ipei + ": DECT device " + std::to_string(other) + " is registered with it already");
    db.call("the device could not be added",
            [&] { return ifdb_liaAddDectDevEntry(o.id, o.ipei.c_str(), o.type, o.model) == 0; });
    if (o.name) rename_device(db, o.id, name, "the device could not be named");
    say("liactl: added DECT device " + std::to_string(o.id));
    return 0;
}

int device_rename(const DeviceOptions &o, const Globals &g) {
    const std::string name = text_argument("NAME", o.name.value_or(""), std::string::npos, false, g.text);
    const Database db(o.file, {&schema::kDectdev}, Database::Access::kWrite, g.trace);
    need_device(db, o.id);
    rename_device(db, o.id, name, "the device could not be renamed");
    say("liactl: renamed DECT device " + std::to_string(o.id));
    return 0;
}

int device_remove(const DeviceOptions &o, const Globals &g) {
    const Database db(o.file, {&schema::kDectdev}, Database::Access::kWrite, g.trace);
    need_device(db, o.id);
    db.call("the device could not be removed", [&] { return ifdb_liaDeleteDectDevEntry(o.id) == 1; });
    say("liactl: removed DECT device " + std::to_string(o.id));
    return 0;
}

using DeviceAction = int (*)(const DeviceOptions &, const Globals &);

// A subcommand of device: FILE and ID, with the options it fills.
std::pair<CLI::App *, std::shared_ptr<DeviceOptions>> device_command(CLI::App &device, const char *name,
                                                                     const char *help, DeviceAction action,
                                                                     const Globals &globals, Run &run) {
    auto o = std::make_shared<DeviceOptions>();
    auto *cmd = device.add_subcommand(name, help);
    add_file_argument(*cmd, o->file);
    cmd->add_option("ID", o->id, "the device's ID, its handset number")->required()->check(number_in(1, kLastDeviceId));
    cmd->callback([o, action, &globals, &run] { run = [o, action, &globals] { return action(*o, globals); }; });
    return {cmd, o};
}

}  // namespace

void add_device_commands(CLI::App &parent, const Globals &globals, Run &run) {
    auto *device = parent.add_subcommand("device", "add, rename, remove DECT devices");
    device->alias("dev");
    device->require_subcommand(1);
    const auto [add, added] = device_command(*device, "add", "register a DECT device", device_add, globals, run);
    add->add_option("--ipei", added->ipei, "IPEI, ten hexadecimal digits, not yet registered")->required();
    add->add_option("--type", added->type, "device type, 0 to 255")
        ->check(number_in(0, kByteMax))
        ->capture_default_str();
    add->add_option("--model", added->model, "model code, 0 to 255")
        ->check(number_in(0, kByteMax))
        ->capture_default_str();
    add->add_option("--name", added->name, "name (default: the library's \"$1 ID\", shown as Handset ID)");
    const auto [rename, renamed] =
        device_command(*device, "rename", "give a DECT device a new name", device_rename, globals, run);
    rename->add_option("NAME", renamed->name, "the new name")->required();
    device_command(*device, "remove", "remove a DECT device", device_remove, globals, run);
}

}  // namespace liactl
