// transfer.cpp - liactl phonebook export and import (in progress).
#include "liactl.hpp"

namespace liactl {
int pbook_export(const TransferOptions &) { throw Failure("export is not built yet"); }
int pbook_import(const TransferOptions &) { throw Failure("import is not built yet"); }
}  // namespace liactl
