// Build step: turns a template description into its ".SBQ" file.
//   tallyra_gen_scheme TEXT LIBRARY OUTPUT
#include "contract/IntfMod.h"
#include "siblings/SchemeTemplate.h"

#include <cstdio>
#include <string>
#include <typeinfo>

// The platform library refers to the type information of the module class (in the sanitizer
// build), which only the static contract library holds: naming it here links it in.
[[maybe_unused]] static const std::type_info& ModuleType = typeid(quantor::TIntfMod);

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEXT LIBRARY OUTPUT\n", argc > 0 ? argv[0] : "tallyra_gen_scheme");
        return 2;
    }
    std::string error;
    if (!siblings::BuildSchemeTemplateFile(argv[1], argv[2], argv[3], error)) {
        std::fprintf(stderr, "tallyra_gen_scheme: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
