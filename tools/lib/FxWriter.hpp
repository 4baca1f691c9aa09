#pragma once
// Writes effect descriptions (".fx"): a 56-byte header with the module and
// connection counts of six sections, then each section's module records
// and connections, all big-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace Fx {

// Module types, as the mixer reads them.
enum ModuleType { SOURCE = 0, LOWRC, LOWFIR, HIGHFIR, BANDFIR, RESON, AMP, ECHO, MIXER, SPLIT };

struct Module {
    int type = SOURCE;
    int head = 0; // graph output fed (1..s); a splitter's two nibbles
    // Parameters in the record's order: rc {a, g}; lowfir/highfir {f};
    // bandfir {low, high}; reson {f, bw, g}; amp {g}; echo {feedback, delay ms}.
    int p[3] = {0, 0, 0};
};

struct Connection {
    uint32_t from = 0, to = 0;
    int output = 1, input = 1;
};

struct Section {
    std::vector<Module> modules;
    std::vector<Connection> connections;
};

// sections[s - 1] serves a mixer of s output channels.
std::vector<uint8_t> Build(const Section sections[6]);

// Compiles a description, one statement a line ('#' starts a comment):
//   section S
//   module KIND [head=H] [key=value ...]   (KIND source, rc a= g=, lowfir f=,
//     highfir f=, bandfir low= high=, reson f= bw= g=, amp g=, echo fb= delay=,
//     mixer, split)
//   connect FROM.OUTPUT TO.INPUT           (module indices in the section)
bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &bytes,
                        std::string &error);

} // namespace Fx
