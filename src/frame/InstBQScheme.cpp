// The host's pricing-scheme slots (57 to 61), forwarded to the main window.
#include "frame/InstBQ.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

namespace quantor {

bool TInstBQ::ExportSchemeStream(rtl::TStream* Stream, std::intptr_t) {
    TBQMainForm* form = MainForm();
    if (!form || !Stream) return false;
    // The window may put something into item and isDivision, but both are dropped here: the host
    // gets just the stream and the bool.
    return GuardedValue(false, [&] {
        iodata::TBQItem* item = nullptr;
        int isDivision = 0;
        return form->ExportSchemeStream(Stream, item, isDivision);
    });
}

bool TInstBQ::ApplySchemeStream(rtl::TStream* Stream, int Scope, int Kind, std::uint8_t Mode) {
    TBQMainForm* form = MainForm();
    // Kind is only a gate and is not passed on: 1 and 2 go through, while 0 or 3 returns false
    // before the window is called.
    if (!form || (Kind != 1 && Kind != 2)) return false;
    return GuardedValue(
        false, [&] { return form->ApplySchemeStream(Stream, Scope, Mode, true, "应用组价方案", false, 0); });
}

int TInstBQ::ApplySchemeRecord(const std::string& Code, const std::string& Name,
                               const std::string& Characteristics, const std::string& WorkContents,
                               const std::string& Unit, const std::string& Remark, int UnusedA, int UnusedB,
                               int Level, std::uint8_t Scope) {
    TBQMainForm* form = MainForm();
    // Tender states 1 and 2 refuse the record with the same 0 as a missing window, so the caller
    // cannot tell these cases apart.
    if (!form || !TreeMan || TreeMan->TenderState == 1 || TreeMan->TenderState == 2) return 0;
    return GuardedValue(false,
                        [&] {
                            return form->ApplySchemeRecord(Code, Name, Characteristics, WorkContents, Unit,
                                                           Remark, UnusedA, UnusedB, Level, Scope);
                        })
               ? 1
               : 0;
}

int TInstBQ::ReadSchemeStream(int Kind, rtl::TStream* Stream, iodata::TIoMemTreeExList*& Tree,
                              TResSumList*& ResSums) {
    TBQMainForm* form = MainForm();
    // Without a window, Tree and ResSums are left untouched, so a caller that reads them after a 0
    // must have set both pointers beforehand.
    if (!form) return 0;
    return GuardedValue(0, [&] { return form->ReadSchemeStream(Kind, Stream, Tree, ResSums); });
}

void TInstBQ::SetFocusedBQPrice(double Price) {
    if (TreeMan) GuardedCall([&] { TreeMan->SetDirectBqPrice(Price); });
}

} // namespace quantor
