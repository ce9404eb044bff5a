#include "tree/GuardedCall.h"

#include "common/Dialogs.h"

#include <string>

namespace quantor {

void ReportCommandException(const char* What) noexcept {
    try {
        common::ShowErrorMsg(std::string("操作失败: ") + (What ? What : "未知错误"));
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

} // namespace quantor
