#pragma once
// The operations of the bill contract (TIntfBQ and its bases) that a host or a sibling calls
// with plain arguments, by name: a host's script, a test or a tool calls "SumFormworkSupport"
// or "ClearPrices 2" without knowing the slot. Each entry names its slot, the kinds of its
// arguments and runs the call on a module object, answering the result as text.
//
// Argument kinds, one letter each: 'i' a whole number, 'd' a number, 'b' a Boolean (1, 0,
// true, false, yes, no), 's' a text; '*' as the last letter: any number of further texts
// (a list of item IDs).
#include <string>
#include <string_view>
#include <vector>

namespace quantor {

class TIntfBQ;

struct TBQCall {
    const char* Name;
    int Slot;
    const char* Args;  // the argument kinds
    const char* Usage; // the arguments as a user reads them
    // Runs the call; the answer as text ("done" for an operation without result). False with
    // Error set when an argument does not read as its kind.
    bool (*Run)(TIntfBQ& Module, const std::vector<std::string>& Args, std::string& Answer,
                std::string& Error);
};

// Every callable operation, in slot order.
const std::vector<TBQCall>& BQCalls();
// The operation of that name (case-insensitive), or nullptr.
const TBQCall* FindBQCall(std::string_view Name);
// Empty when Args fit the operation's kinds, else what is wrong.
std::string CheckBQCallArgs(const TBQCall& Call, const std::vector<std::string>& Args);

} // namespace quantor
