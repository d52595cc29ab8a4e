// lists.hpp - the lists liactl show reads by window, each as the library gives it: how it is
// counted and read through the library's own functions, which tables it works on, how big its
// records may be, and how a record is decoded into a table row, a JSON object and the lines
// of a handset's display.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database.hpp"
#include "records.hpp"
#include "render.hpp"

namespace liactl {

using Json = nlohmann::ordered_json;

// What one read needs and what it tells besides its records.
struct Context {
    int handset = 1;
    int selector = 1;
    int count = 0;        // what the list's count function says
    int dect_count = 0;   // internal names: the DECT devices, before the intercom phones
    bool failed = false;  // the read reported a failure
    bool raw = false;     // stored texts as they are
};

// One entry as shown: table cells, its JSON object and its lines on a handset's display.
struct Shown {
    std::vector<std::string> cells;
    Json json;
    std::vector<ScreenLine> screen;
};

// Reads the window first..last into `buffer`, the number of rows through `rows`; the bytes
// written.
using Reader = std::function<int(Context &, int first, int last, std::uint8_t *buffer, int &rows)>;
using Decoder = std::function<Shown(const Record &, int position, const Context &)>;

struct ListDef {
    const char *name;
    const char *title;
    const char *help;
    Tables tables;  // what the read works on
    std::vector<TableColumn> columns;
    std::function<int(Context &)> count;
    Reader read;
    Decoder decode;
    std::size_t record_max;   // room the read needs per entry of the window
    bool marks_read = false;  // the read marks its entries as read in the database
};

// Every list read by window, in the order the help names them.
const std::vector<ListDef> &lists();
// The list of that name, or nullptr.
const ListDef *find_list(const std::string &name);

}  // namespace liactl
