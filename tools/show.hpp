// show.hpp - liactl show: one list read through the library's own read function, as the DECT
// stack reads it for a handset, decoded into a table, JSON or the framed block of a handset's
// display. The demo shows its lists through it too.
#pragma once

#include <optional>
#include <string>

#include "render.hpp"

namespace liactl {

class Database;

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
};

// Reads and prints one list on the open database. Returns the exit code.
int show_list(const Database &db, const ShowOptions &options, const Style &style);
// The app devices: login names and SIP links, never their secrets (apps.cpp).
int show_apps(const Database &db, const ShowOptions &options, const Style &style);

}  // namespace liactl
