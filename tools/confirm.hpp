// confirm.hpp - the question liactl asks before a change that cannot be undone (a whole caller
// list deleted, the self-test run on the file itself): --yes answers it; on a terminal the user
// is asked; a script without --yes is refused at once instead of being left waiting.
#pragma once

#include <string>

namespace liactl {

// Goes on when `yes` (--yes) is given or the user answers y or yes on the terminal of standard
// input; otherwise the command ends: refused with exit 2 when standard input is no terminal,
// with exit 1 ("nothing was changed") when the answer was another. `what` says what the change
// does: "this deletes all 3 missed calls of mgnt.db".
void confirm(const std::string &what, bool yes);

}  // namespace liactl
