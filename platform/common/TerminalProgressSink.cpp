/*
 * Draws progress as text, either as a bar redrawn in place or as occasional plain lines. Show
 * creates a record per dialog id, Draw compares the new state with that record to decide whether
 * to write, and Close removes it. Update and Close for an id without a record write nothing.
 */
#include "common/TerminalProgressSink.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace common {

namespace {

// Rounds down, so 100 appears only when the position reaches Max: 299 of 300 gives 99. The product
// is taken in 64 bits because Position * 100 can overflow int.
int Percent(const TProgressState& s) {
    if (s.Max <= 0) return 0;
    return static_cast<int>(static_cast<long long>(std::clamp(s.Position, 0, s.Max)) * 100 / s.Max);
}

int Tenth(const TProgressState& s) {
    if (s.Max <= 0) return 0;
    return static_cast<int>(static_cast<long long>(std::clamp(s.Position, 0, s.Max)) * 10 / s.Max);
}

std::string Heading(const TProgressState& s) {
    if (s.Info.empty()) return s.Title;
    if (s.Title.empty()) return s.Info;
    return s.Title + " - " + s.Info;
}

} // namespace

TTerminalProgressSink::TTerminalProgressSink()
    : out_(&std::cerr), tty_(::isatty(STDERR_FILENO) == 1), barWidth_(30) {}

// A width below 1 is raised to 1, which keeps the fill counts in BarLine from going negative.
TTerminalProgressSink::TTerminalProgressSink(std::ostream& out, bool tty, int barWidth)
    : out_(&out), tty_(tty), barWidth_(std::max(barWidth, 1)) {}

std::string TTerminalProgressSink::BarLine(const TProgressState& s) const {
    const int percent = Percent(s);
    // Derived from the whole percent, not the position: 45% of a 30-wide bar is 1350 / 100, so 13
    // marks.
    const int filled = percent * barWidth_ / 100;
    std::string line = Heading(s);
    if (!line.empty()) line += ' ';
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth_ - filled), '-');
    line += "] " + std::to_string(percent) + "%";
    return line;
}

void TTerminalProgressSink::Show(const TProgressState& state) {
    // A dialog shown again starts from a fresh record, so nothing from its earlier run suppresses
    // output.
    drawn_[state.Id] = Drawn{};
    Draw(state, true);
}

void TTerminalProgressSink::Update(const TProgressState& state) {
    Draw(state, false);
}

void TTerminalProgressSink::Close(const TProgressState& state) {
    const auto it = drawn_.find(state.Id);
    if (it == drawn_.end()) return;
    if (tty_)
        *out_ << "\n";
    else
        *out_ << (state.Title.empty() ? std::string("progress") : state.Title) << ": done\n";
    out_->flush();
    drawn_.erase(it);
}

void TTerminalProgressSink::Draw(const TProgressState& state, bool first) {
    const auto it = drawn_.find(state.Id);
    if (it == drawn_.end()) return;
    Drawn& d = it->second;
    if (tty_) {
        const std::string line = BarLine(state);
        if (!first && line == d.line) return;
        // "\r" back to the line start, "\x1b[K" clears what a longer earlier line left.
        *out_ << "\r" << line << "\x1b[K";
        out_->flush();
        d.line = line;
        return;
    }
    const std::string text = Heading(state);
    // Steps from 41% to 49% share tenth 4 and write nothing more; reaching 50% writes a line.
    const int tenth = Tenth(state);
    if (first || text != d.text) {
        *out_ << text << " (" << Percent(state) << "%)\n";
    } else if (tenth > d.tenth) {
        *out_ << (text.empty() ? std::string("progress") : text) << ": " << tenth * 10 << "%\n";
    } else {
        // The stored tenth is kept here: with an unchanged heading, falling from 50% to 30% stays
        // silent until 60% is reached.
        return;
    }
    out_->flush();
    d.text = text;
    d.tenth = tenth;
}

} // namespace common
