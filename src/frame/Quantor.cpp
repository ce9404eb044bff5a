// Exports of libquantor.so.
#include <cstdint>

extern "C" {

struct TModuleInfo {
    std::int32_t ID;
    std::int32_t Reserved;
    std::uint32_t HostField;
    const char* Caption;
    const char* EntryName;
};

__attribute__((visibility("default"))) void GetInfo(TModuleInfo* info) {
    if (!info) return;
    info->ID = 120;
    info->Reserved = 0;
    info->Caption = "分部分项模块";
    info->EntryName = "GetInstMod";
}
}
