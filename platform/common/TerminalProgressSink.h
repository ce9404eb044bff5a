#pragma once
// Progress on a terminal. On a tty the line is redrawn in place as
// "title - info [#########-----------] 45%" (only when what it shows changes) and ended with a
// line break on close. On anything else (a log file, a pipe) it writes plain lines only now and
// then: when shown, when the title or information changes, at each further tenth of the maximum,
// and "title: done" on close.
#include "common/ProcessDialog.h"

#include <iosfwd>
#include <map>
#include <string>

namespace common {

class TTerminalProgressSink : public TProgressSink {
public:
    // Standard error; the tty drawing when standard error is a terminal.
    TTerminalProgressSink();
    TTerminalProgressSink(std::ostream& out, bool tty, int barWidth = 30);

    void Show(const TProgressState& state) override;
    void Update(const TProgressState& state) override;
    void Close(const TProgressState& state) override;

    // The bar line that a tty shows for `state`.
    std::string BarLine(const TProgressState& state) const;

private:
    struct Drawn {
        std::string line; // tty: the last line drawn
        std::string text; // plain: title and info last written
        int tenth = -1;   // plain: the last tenth written
    };
    void Draw(const TProgressState& state, bool first);
    std::ostream* out_;
    bool tty_;
    int barWidth_;
    std::map<int, Drawn> drawn_;
};

} // namespace common
