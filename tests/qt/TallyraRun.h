#pragma once
// Runs the built tallyra program the way a user does, for the window tests.
#include <string>

namespace qttest {

struct TallyraResult {
    int ExitCode = -1;
    std::string Out; // standard output
    std::string Err; // standard error
};

// Runs "tallyra ARGS" in `folder`, with the user's home and configuration folders inside it,
// the application folder the build's, and `env` in its environment: env's arguments, the
// options first ("-u NAME" unsets), then "NAME=value" settings.
TallyraResult RunTallyra(const std::string& folder, const std::string& args, const std::string& env = {});

} // namespace qttest
