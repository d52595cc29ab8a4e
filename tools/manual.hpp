// manual.hpp - the manual page (roff) and the bash completion of liactl, both written from the
// command tree and its help texts, so that neither can drift from what the tool takes.
#pragma once

namespace CLI {
class App;
}

namespace liactl {

void print_manpage(const CLI::App &app);
void print_completion(CLI::App &app);

}  // namespace liactl
